/*
 * Turns a downloaded release archive into an unpacked tree in a new folder, or throws and removes
 * what it made. stageVerifiedUpdate drives it in a fixed order: size, digest and signature are
 * checked through one open descriptor, then that descriptor feeds the unpacking, and at the end
 * the main program must be present. Unpacking reaches the disk through folder descriptors below
 * the staging folder, one path part at a time, so an entry's name is not resolved as a whole path.
 * Errors leave as exceptions, and the small owner types close descriptors and delete the folder on
 * the way out.
 */
#include "services/update/update_archive.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/update/release_key.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brintle {

namespace {

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

[[noreturn]] void unreadable()
{
    fail(tr(QString::fromUtf8(kUpdateUnreadable)));
}

[[noreturn]] void unsafeEntry()
{
    fail(tr(QString::fromUtf8(kUpdateUnsafeEntry)));
}

[[noreturn]] void tooLarge()
{
    fail(tr(QString::fromUtf8(kUpdateTooLarge)));
}

[[noreturn]] void notStaged(int error)
{
    fail(trf(QString::fromUtf8(kUpdateNotStaged),
             {{QStringLiteral("reason"), QString::fromLocal8Bit(std::strerror(error))}}));
}

// Sole owner of one descriptor; -1 stands for none, and since 0 is a valid descriptor the test is
// for >= 0.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        // The old descriptor moves into `other` and is closed when that dies, for a temporary at
        // the end of the statement.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

QByteArray readSignature(const QString &archivePath)
{
    const Fd fd(
        ::open(QFile::encodeName(archivePath + QStringLiteral(".sig")).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        fail(tr(QString::fromUtf8(kUpdateNotSigned)));
    // One byte more than a signature, so a file that is too long fills the buffer and fails the
    // exact length test below without being read whole.
    QByteArray signature(kReleaseSignatureBytes + 1, '\0');
    qsizetype have = 0;
    while (have < signature.size()) {
        const ssize_t got = ::read(fd.get(), signature.data() + have, size_t(signature.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += got;
    }
    if (have != kReleaseSignatureBytes)
        fail(tr(QString::fromUtf8(kUpdateNotSigned)));
    signature.truncate(have);
    return signature;
}

// The archive opened once; what is checked here is what gets unpacked.
Fd openVerified(const QString &archivePath, const UpdateAsset &asset, const QByteArray &publicKey)
{
    const QByteArray signature = readSignature(archivePath);
    Fd fd(::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info{};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        unreadable();
    const QString mismatch = QStringLiteral("The download did not match its checksum, so it was not installed.");
    // A listed size of 0 means the list gave none, and then the digest decides. An empty file is
    // refused here also because mmap fails for length 0.
    if (!asset.sha256 || (asset.size >= 1 && info.st_size != asset.size) || info.st_size == 0)
        fail(tr(mismatch));

    const auto size = size_t(info.st_size);
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED)
        unreadable();
    const auto *bytes = static_cast<const unsigned char *>(mapped);
    unsigned char digest[crypto_hash_sha256_BYTES];
    // toHex gives lower-case text and the comparison is exact, so asset.sha256 must be lower-case
    // too, as UpdateAsset::fromJson makes it.
    const bool digestOk = sodium_init() >= 0 && crypto_hash_sha256(digest, bytes, size) == 0
        && QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex() == asset.sha256->toLatin1();
    // Tested only after the digest matched. Both results are kept until the mapping is released,
    // since fail() would leave without munmap.
    const bool signatureOk =
        digestOk && verifyReleaseSignature(QByteArrayView(bytes, qsizetype(size)), signature, publicKey);
    ::munmap(mapped, size);
    if (!digestOk)
        fail(tr(mismatch));
    if (!signatureOk)
        fail(tr(QString::fromUtf8(kUpdateNotSigned)));
    if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        unreadable();
    return fd;
}

// The entry's path as folder names below the staging folder; refuses anything that is not a
// plain relative path inside the top folder.
std::vector<std::string> partsOf(const char *pathname)
{
    if (!pathname || pathname[0] == '/' || pathname[0] == '\0')
        unsafeEntry();
    // Empty and "." parts are dropped: "./brintle//bin/brintle" gives brintle, bin, brintle, and
    // "brintle/" gives brintle alone.
    std::vector<std::string> parts;
    const std::string path(pathname);
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            unsafeEntry();
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // An entry for "./" alone leaves no parts and is refused, so an archive must begin at its top
    // folder.
    if (parts.empty() || parts.front() != kArchiveTopFolder)
        unsafeEntry();
    return parts;
}

// A link must lead to somewhere below its own folder, so no chain of links can leave the tree.
void checkLinkTarget(const char *target)
{
    if (!target || target[0] == '\0' || target[0] == '/')
        unsafeEntry();
    const std::string text(target);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        // Whole parts are compared: "a..b" passes, while "lib/../x" is refused although it would
        // end up inside.
        if (text.compare(start, end - start, "..") == 0)
            unsafeEntry();
        start = end + 1;
    }
}

// The folder holding the entry's last part, made where missing. Nothing that exists there may
// be a link: O_NOFOLLOW on every step.
Fd openParent(int root, const std::vector<std::string> &parts)
{
    // A duplicate, so the loop can close each folder it leaves while the caller's root stays open.
    // With a single part the duplicate itself is the result.
    Fd current(::dup(root));
    if (current.get() < 0)
        notStaged(errno);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char *name = parts[i].c_str();
        int next = ::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // An archive may list a file before its folder. The folder made here is opened with the
        // same flags, and a later entry for it sets its mode.
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(current.get(), name, 0755) != 0)
                notStaged(errno);
            next = ::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // A link or a file stands where a folder is needed: that comes from the archive, not
            // from the disk.
            if (errno == ELOOP || errno == ENOTDIR)
                unsafeEntry();
            notStaged(errno);
        }
        current = Fd(next);
    }
    return current;
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            notStaged(errno);
        }
        data += written;
        size -= size_t(written);
    }
}

// Frees the reader on every way out of unpack. The descriptor given to archive_read_open_fd is not
// closed by it and stays with the caller's Fd.
struct ArchiveReader {
    archive *handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
    ArchiveReader() = default;
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;
};

void unpack(int archiveFd, int root, const ArchiveLimits &limits)
{
    ArchiveReader reader;
    archive *a = reader.handle;
    if (!a || archive_read_support_filter_gzip(a) != ARCHIVE_OK || archive_read_support_format_tar(a) != ARCHIVE_OK
        || archive_read_open_fd(a, archiveFd, std::size_t{64} * 1024) != ARCHIVE_OK)
        unreadable();

    int entries = 0;
    qint64 bytes = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Warnings are let through; ARCHIVE_FAILED and ARCHIVE_FATAL lie below ARCHIVE_WARN and
        // refuse the archive.
        if (status < ARCHIVE_WARN)
            unreadable();
        // Folders and links count too: with a limit of 20000 the 20001st entry refuses the
        // archive.
        if (++entries > limits.maxEntries)
            tooLarge();
        const std::vector<std::string> parts = partsOf(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        const mode_t perm = archive_entry_perm(entry);
        // A hard link names another file by path and would share it with whatever that is.
        if (archive_entry_hardlink(entry) || (perm & (S_ISUID | S_ISGID)) != 0)
            unsafeEntry();
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            unsafeEntry();

        const Fd parent = openParent(root, parts);
        const char *name = parts.back().c_str();
        if (type == AE_IFDIR) {
            // The folder may exist already, made by openParent or by an earlier entry; the open
            // that follows makes sure it is a folder and no link.
            if (::mkdirat(parent.get(), name, 0755) != 0 && errno != EEXIST)
                notStaged(errno);
            const Fd folder(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.get() < 0) {
                if (errno == ELOOP || errno == ENOTDIR)
                    unsafeEntry();
                notStaged(errno);
            }
            // The owner keeps the right to change it, so the next update can replace it.
            if (::fchmod(folder.get(), (perm & 0755) | 0700) != 0)
                notStaged(errno);
            continue;
        }
        if (type == AE_IFLNK) {
            checkLinkTarget(archive_entry_symlink(entry));
            if (::symlinkat(archive_entry_symlink(entry), parent.get(), name) != 0) {
                if (errno == EEXIST)
                    unsafeEntry();
                notStaged(errno);
            }
            continue;
        }
        // The declared size is tested before the file is created. Subtracting keeps a sum from
        // overflowing: with 1024 MiB allowed and 1000 written, an entry of 25 MiB is refused.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.maxBytes - bytes)
            tooLarge();
        // O_EXCL refuses a second entry of the same name, so nothing unpacked earlier is written
        // over or written through.
        const Fd file(::openat(parent.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            if (errno == EEXIST || errno == ELOOP)
                unsafeEntry();
            notStaged(errno);
        }
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = archive_read_data_block(a, &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read < ARCHIVE_WARN)
                unreadable();
            bytes += qint64(size);
            if (bytes > limits.maxBytes)
                tooLarge();
            if (::lseek(file.get(), offset, SEEK_SET) != offset)
                notStaged(errno);
            writeAll(file.get(), static_cast<const char *>(block), size);
        }
        // Sparse files end in a hole that no block wrote.
        if (archive_entry_size_is_set(entry) && ::ftruncate(file.get(), archive_entry_size(entry)) != 0)
            notStaged(errno);
        // The archive's mode is cut to 0755 and the owner keeps read and write: 0777 becomes 0755,
        // 0444 becomes 0644. fchmod is not subject to the umask.
        if (::fchmod(file.get(), (perm & 0755) | 0600) != 0)
            notStaged(errno);
    }
}

void checkProgram(int root)
{
    struct stat info{};
    const std::string program = std::string(kArchiveTopFolder) + "/bin/brintle";
    if (::fstatat(root, program.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
        || (info.st_mode & S_IXUSR) == 0)
        fail(tr(QString::fromUtf8(kUpdateIncomplete)));
}

// The staging folder with everything in it; kept only when released.
class StagingFolder
{
public:
    explicit StagingFolder(const QString &appFolder)
    {
        const QFileInfo app(appFolder);
        // /opt/brintle gives /opt/.brintle.staging-XXXXXX; mkdtemp replaces the six X in place, so
        // `pattern` then holds the real name.
        QByteArray pattern = QFile::encodeName(app.path() + QStringLiteral("/.") + app.fileName()) + ".staging-XXXXXX";
        // mkdtemp: a new name of our own with mode 0700, so nobody can change the files
        // between their unpacking and their use.
        if (!::mkdtemp(pattern.data()))
            notStaged(errno);
        m_path = pattern.toStdString();
        m_fd = Fd(::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (m_fd.get() < 0) {
            // The destructor does not run when a constructor throws, so the folder is removed by
            // hand; errno is saved first because removing may change it.
            const int error = errno;
            remove();
            notStaged(error);
        }
    }
    ~StagingFolder()
    {
        if (!m_path.empty())
            remove();
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    [[nodiscard]] int fd() const { return m_fd.get(); }
    // Emptying m_path is what makes the destructor leave the folder alone.
    QString release() { return QFile::decodeName(QByteArray::fromStdString(std::exchange(m_path, {}))); }

private:
    void remove()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string m_path;
    Fd m_fd;
};

} // namespace

QString stageVerifiedUpdate(const QString &archivePath, const UpdateAsset &asset, const QByteArray &publicKey,
                            const QString &appFolder, const ArchiveLimits &limits)
{
    // Comes first, so an archive that fails its checks leads to no folder at all.
    const Fd archive = openVerified(archivePath, asset, publicKey);
    StagingFolder staging(appFolder);
    unpack(archive.get(), staging.fd(), limits);
    checkProgram(staging.fd());
    return staging.release();
}

} // namespace brintle
