/*
 * Makes or adopts a folder for updates and keeps it open for the object's lifetime. The
 * constructor creates it, opens it, checks its owner and narrows its mode, in that order, and
 * throws a sentence for the user when a step fails.
 */
#include "services/update/private_folder.h"

#include "l10n/l10n.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brintle {

namespace {

[[noreturn]] void refuse(const QString &path)
{
    throw std::runtime_error(trf(QStringLiteral("Brintle cannot use the folder {path} for updates: it is a link or "
                                                "belongs to someone else."),
                                 {{QStringLiteral("path"), path}})
                                 .toStdString());
}

[[noreturn]] void failed(const QString &path, int error)
{
    throw std::runtime_error(
        trf(QStringLiteral("The folder {path} could not be used for updates ({reason})."),
            {{QStringLiteral("path"), path}, {QStringLiteral("reason"), QString::fromLocal8Bit(std::strerror(error))}})
            .toStdString());
}

} // namespace

// Cleaning also drops a trailing slash, with which the system would follow a link despite
// O_NOFOLLOW.
PrivateFolder::PrivateFolder(const QString &path) : m_path(QDir::cleanPath(path))
{
    const QByteArray native = QFile::encodeName(m_path);
    const QString parent = QFileInfo(m_path).path();
    if (!QDir().mkpath(parent))
        failed(parent, EACCES);
    // An existing entry is no error yet; the open and the checks below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        failed(m_path, errno);

    // O_NOFOLLOW: a link planted where the folder goes is refused, not followed.
    m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            refuse(m_path);
        failed(m_path, errno);
    }
    struct stat info{};
    // The open descriptor is examined, not the path, so the folder checked is the folder used.
    if (::fstat(m_fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(m_fd);
        refuse(m_path);
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(m_fd, 0700) != 0) {
        // Saved first because close may change errno. The destructor does not run when a
        // constructor throws, hence the close by hand.
        const int error = errno;
        ::close(m_fd);
        failed(m_path, error);
    }
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace brintle
