/*
 * Maps a regular file for reading and lets a reader give its pages back while it moves through
 * them. The constructor closes the descriptor once the mapping stands, since the mapping outlives
 * it. An empty file is not mapped, because mmap refuses a length of zero, and letGo then does
 * nothing.
 */
#include "mapped_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &path)
{
    throw std::runtime_error("Can't read " + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace

MappedFile::MappedFile(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        // Closing may change errno, which fail turns into the message.
        errno = error;
        fail(path);
    }
    m_size = std::size_t(info.st_size);
    if (m_size > 0) {
        void *mapped = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            errno = error;
            fail(path);
        }
        m_data = static_cast<const char *>(mapped);
    }
    ::close(fd);
}

void MappedFile::letGo(QByteArrayView part) const
{
    if (!m_data || part.data() < m_data || part.data() + part.size() > m_data + m_size)
        return;
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Offsets in the mapping, which begins on a page: only the pages wholly inside the part.
    const auto from = (std::size_t(part.data() - m_data) + page - 1) / page * page;
    // With 4096-byte pages, a part covering offsets 5000 to 13000 gives from 8192 and to 12288, so
    // one page is dropped.
    const auto to = std::size_t(part.data() + part.size() - m_data) / page * page;
    if (to > from)
        ::madvise(const_cast<char *>(m_data) + from, to - from, MADV_DONTNEED);
}
