// release-sign COMMAND [--key FILE] ...
//   keygen                    make a new key pair: the secret key goes to FILE (mode 0600, never
//                             inside a git working tree, never overwritten); the public key, to
//                             build with as BRINTLE_UPDATE_PUBLIC_KEY, is printed on stdout
//   sign [--url BASE] ARCHIVE write ARCHIVE.sig (the detached Ed25519 signature of the archive's
//                             bytes) and print the two asset entries of the release list
//   public-key                print the public key of FILE again
// FILE defaults to $BRINTLE_RELEASE_KEY, else $XDG_CONFIG_HOME/brintle-release/secret.key (or
// ~/.config/...). Exits 0 on success; on failure prints the reason on stderr and exits 1.
#include <sodium.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An error whose text is meant for the user: main prints it after the program's name and exits
// with 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads errno, so it has to be called before anything else, such as a close or unlink, can change
// it.
std::string systemError(const std::string &what, const fs::path &path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// sodium_bin2hex also writes a closing zero, which needs room and is then removed: 32 bytes take a
// buffer of 65 and give 64 digits.
std::string hexOf(const unsigned char *bytes, size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

fs::path defaultKeyPath()
{
    // A variable that is set but empty counts as not set, here and for the two below.
    if (const char *set = std::getenv("BRINTLE_RELEASE_KEY"); set && *set)
        return set;
    fs::path config;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        throw Failure("neither HOME nor XDG_CONFIG_HOME is set; give the key file with --key");
    return config / "brintle-release" / "secret.key";
}

// The working tree that holds `folder`, if any: a secret key there is one commit away from
// being published.
std::optional<fs::path> workingTreeOf(const fs::path &folder)
{
    // weakly_canonical resolves links and accepts a folder that does not exist yet, so a link into
    // a repository is noticed and keygen can ask before creating anything. The walk ends at the
    // root, which is its own parent. A .git that is a file counts as well, as linked worktrees
    // have one.
    for (fs::path at = fs::weakly_canonical(folder);; at = at.parent_path()) {
        std::error_code ignored;
        if (fs::exists(at / ".git", ignored))
            return at;
        if (at == at.parent_path())
            return std::nullopt;
    }
}

// Holds the key in memory and wipes it on destruction, also when an exception unwinds the stack.
// Copying is forbidden so that no second copy is left behind, which is why read fills an object
// the caller owns instead of returning one.
class SecretKey
{
public:
    SecretKey() { sodium_memzero(m_bytes, sizeof m_bytes); }
    ~SecretKey() { sodium_memzero(m_bytes, sizeof m_bytes); }
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;

    unsigned char *bytes() { return m_bytes; }
    // libsodium's Ed25519 secret key is 64 bytes, the 32-byte seed followed by the public key, so
    // this points at byte 32.
    [[nodiscard]] const unsigned char *publicKey() const { return m_bytes + crypto_sign_SECRETKEYBYTES - 32; }

    static void read(const fs::path &path, SecretKey &key)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Failure(systemError("cannot open the secret key", path));
        struct stat info{};
        // The mask covers all group and other bits: mode 0600 passes, 0640 is refused. Asking the
        // open descriptor rather than the path means the file checked is the file read.
        if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
            ::close(fd);
            throw Failure("the secret key " + path.string()
                          + " may be read by other users; allow only its owner (chmod 600) and make a new key "
                            "if others could have read it");
        }
        // Room for 128 hex digits, the newline and a closing zero. The read takes 129 bytes at
        // most.
        char text[crypto_sign_SECRETKEYBYTES * 2 + 2] = {};
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        size_t decoded = 0;
        // Newlines are skipped. With no end pointer given, sodium_hex2bin fails on any other
        // character that is not a hex digit; text that is too short passes it but is caught by the
        // decoded count below.
        const int parsed = length > 0
            ? sodium_hex2bin(key.bytes(), crypto_sign_SECRETKEYBYTES, text, size_t(length), "\n", &decoded, nullptr)
            : -1;
        // Wiped before the checks, so the throw cannot leave the key's text on the stack.
        sodium_memzero(text, sizeof text);
        if (parsed != 0 || decoded != crypto_sign_SECRETKEYBYTES)
            throw Failure(path.string() + " is not a release secret key");
    }

private:
    unsigned char m_bytes[crypto_sign_SECRETKEYBYTES];
};

// One write may take only part of the data, so this loops until nothing is left. An interrupted
// call is repeated; a result of zero counts as failure, since it would otherwise loop forever.
void writeAll(int fd, const void *data, size_t size, const fs::path &path)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw Failure(systemError("cannot write", path));
        bytes += written;
        size -= size_t(written);
    }
}

int keygen(const fs::path &path)
{
    // Made absolute first, since a bare file name has an empty parent path, which could be neither
    // searched nor created.
    const fs::path absolute = fs::absolute(path);
    if (const auto tree = workingTreeOf(absolute.parent_path()))
        throw Failure(absolute.string() + " is inside the git working tree " + tree->string()
                      + "; keep the secret key outside every repository");
    // A folder made here is for the key alone.
    if (fs::create_directories(absolute.parent_path()))
        fs::permissions(absolute.parent_path(), fs::perms::owner_all);

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    SecretKey secret;
    crypto_sign_keypair(publicKey, secret.bytes());
    std::string text = hexOf(secret.bytes(), crypto_sign_SECRETKEYBYTES) + "\n";

    // O_EXCL makes the check for an existing file and the creation one step. Mode 0600 is what
    // SecretKey::read insists on later.
    const int fd = ::open(absolute.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        sodium_memzero(text.data(), text.size());
        if (errno == EEXIST)
            throw Failure(absolute.string() + " already exists; a key is never overwritten");
        throw Failure(systemError("cannot create", absolute));
    }
    // A failure removes the unfinished file; left in place, it would block the next attempt
    // through O_EXCL. The sync comes before the public key is printed, so nobody builds with a key
    // whose secret half has not been flushed.
    try {
        writeAll(fd, text.data(), text.size(), absolute);
        if (::fsync(fd) != 0)
            throw Failure(systemError("cannot write", absolute));
    } catch (...) {
        sodium_memzero(text.data(), text.size());
        ::close(fd);
        ::unlink(absolute.c_str());
        throw;
    }
    sodium_memzero(text.data(), text.size());
    ::close(fd);

    const std::string hex = hexOf(publicKey, sizeof publicKey);
    // Only the hex goes to stdout, so a script can capture it; the advice goes to stderr.
    std::printf("%s\n", hex.c_str());
    std::fprintf(stderr,
                 "Secret key written to %s. Keep it safe and never commit it.\n"
                 "Build releases with: cmake -DBRINTLE_UPDATE_PUBLIC_KEY=%s ...\n",
                 absolute.c_str(), hex.c_str());
    return 0;
}

// The archive's bytes, mapped for reading.
class MappedFile
{
public:
    // A constructor that throws gets no destructor call, so each failing path closes the
    // descriptor itself. After success the mapping no longer needs it.
    explicit MappedFile(const fs::path &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Failure(systemError("cannot open", path));
        struct stat info{};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw Failure(path.string() + " is not a file");
        }
        m_size = size_t(info.st_size);
        if (m_size > 0) {
            m_data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (m_data == MAP_FAILED) {
                m_data = nullptr;
                ::close(fd);
                throw Failure(systemError("cannot read", path));
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(m_data, m_size);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    [[nodiscard]] const unsigned char *data() const
    {
        // Gives an empty file a valid address to go with its size of zero.
        static const unsigned char nothing = 0;
        return m_data ? static_cast<const unsigned char *>(m_data) : &nothing;
    }
    [[nodiscard]] size_t size() const { return m_size; }

private:
    void *m_data = nullptr;
    size_t m_size = 0;
};

// Writes the signature beside the archive and prints the release entries. The same mapping serves
// signing, verifying and the digest, so the archive is opened once.
int sign(const fs::path &keyPath, const fs::path &archive, const std::string &urlBase)
{
    SecretKey secret;
    SecretKey::read(keyPath, secret);
    const MappedFile bytes(archive);

    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(), secret.bytes());
    // Catches a key file whose seed and public half do not belong together, before anything is
    // written.
    if (crypto_sign_verify_detached(signature, bytes.data(), bytes.size(), secret.publicKey()) != 0)
        throw Failure("the signature made does not verify; the key file is damaged");

    fs::path sigPath = archive;
    sigPath += ".sig";
    // The signature is completed under another name, such as app.tar.sig.new, and then renamed
    // over app.tar.sig, so a failure part way leaves an earlier signature untouched. A leftover
    // .new file makes the open below fail.
    fs::path temporary = sigPath;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Failure(systemError("cannot create", temporary));
    try {
        writeAll(fd, signature, sizeof signature, temporary);
        if (::fsync(fd) != 0)
            throw Failure(systemError("cannot write", temporary));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), sigPath.c_str()) != 0) {
        // The message is built before unlink, which may change errno.
        const std::string error = systemError("cannot write", sigPath);
        ::unlink(temporary.c_str());
        throw Failure(error);
    }

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    // Without --url the entry carries the bare file name as its address.
    const auto urlOf = [&](const std::string &name) { return urlBase.empty() ? name : urlBase + "/" + name; };
    // Folders are dropped: dist/app.tar is listed as app.tar.
    const std::string name = archive.filename().string();
    const nlohmann::json assets = nlohmann::json::array({
        {{"name", name},
         {"browser_download_url", urlOf(name)},
         {"size", bytes.size()},
         {"digest", "sha256:" + hexOf(digest, sizeof digest)}},
        {{"name", name + ".sig"}, {"browser_download_url", urlOf(name + ".sig")}, {"size", sizeof signature}},
    });
    std::printf("%s\n", assets.dump(2).c_str());
    std::fprintf(stderr, "Signature written to %s.\n", sigPath.c_str());
    return 0;
}

int printPublicKey(const fs::path &keyPath)
{
    SecretKey secret;
    SecretKey::read(keyPath, secret);
    std::printf("%s\n", hexOf(secret.publicKey(), crypto_sign_PUBLICKEYBYTES).c_str());
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: release-sign keygen [--key FILE]\n"
                 "       release-sign sign [--key FILE] [--url BASE] ARCHIVE\n"
                 "       release-sign public-key [--key FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    std::optional<fs::path> keyPath;
    std::string urlBase;
    std::vector<std::string> rest;
    // Options may stand before or after the archive, and a repeated one replaces the earlier
    // value. Everything else lands in rest, whose size each command checks below.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc)
            keyPath = argv[++i];
        else if (arg == "--url" && i + 1 < argc)
            urlBase = argv[++i];
        else
            rest.push_back(arg);
    }
    try {
        // Has to succeed before any key is made or used. It returns 1 when the library is already
        // set up, so only negative values are failures.
        if (sodium_init() < 0)
            throw Failure("libsodium could not start");
        // The default is worked out only when --key is absent, so a given key file works even with
        // HOME unset.
        const fs::path key = keyPath ? *keyPath : defaultKeyPath();
        if (command == "keygen" && rest.empty())
            return keygen(key);
        if (command == "sign" && rest.size() == 1)
            return sign(key, rest.front(), urlBase);
        if (command == "public-key" && rest.empty())
            return printPublicKey(key);
        return usage();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "release-sign: %s\n", error.what());
        return 1;
    }
}
