/*
 * Talks to a loopback port over a plain IPv4 socket and keeps the bytes as they arrive. All
 * reading goes through readWhile(), which appends to m_received and notes how the connection
 * ended; readFor() and readUntil() only give it different stop conditions. head() and body() split
 * that same buffer, which grows from read to read.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brintle::test {

RawConnection::RawConnection(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is saved before close(), which could overwrite it. A failed connect leaves m_fd at -1,
    // so later sends return false and reads return at once.
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        m_error = errno;
        close();
    }
}

RawConnection::~RawConnection()
{
    close();
}

bool RawConnection::send(const std::string &bytes)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would by default
    // end the test program. A partial send counts as a failure.
    return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawConnection::get(const std::string &target)
{
    return send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

void RawConnection::readFor(std::chrono::milliseconds wait)
{
    readWhile([] { return true; }, wait);
}

bool RawConnection::readUntil(std::string_view text, std::chrono::milliseconds limit)
{
    // The whole buffer is searched before each read, so text that already arrived returns at once
    // and text split over two reads is still found.
    readWhile([&] { return m_received.find(text) == std::string::npos; }, limit);
    return m_received.find(text) != std::string::npos;
}

void RawConnection::readWhile(const std::function<bool()> &more, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    char buf[65536];
    while (m_fd >= 0 && !m_peerClosed && m_error == 0 && more()) {
        // Each poll gets only the time left to one fixed deadline, so a peer that trickles bytes
        // cannot stretch the limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0)
            m_received.append(buf, static_cast<std::size_t>(n));
        else if (n == 0)
            m_peerClosed = true;
        else
            m_error = errno;
    }
}

void RawConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 stored, a second close, such as the destructor's after an explicit one, does
    // nothing.
    m_fd = -1;
}

std::string RawConnection::head() const
{
    // The 4 is the length of the separator, which stays with the head: "A\r\n\r\nhi" gives end 1,
    // a head of 5 bytes and the body "hi". Until the separator arrives, everything counts as head.
    const auto end = m_received.find("\r\n\r\n");
    return end == std::string::npos ? m_received : m_received.substr(0, end + 4);
}

std::string RawConnection::body() const
{
    const auto end = m_received.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : m_received.substr(end + 4);
}

} // namespace brintle::test
