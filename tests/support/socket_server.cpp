/*
 * Gives tests sockets that misbehave on request: a server whose handler owns each raw connection,
 * a port whose full queue leaves attempts hanging, and a port nobody listens on. All three get
 * their socket from one bind helper, which reports the port the kernel chose. In the server an
 * accept thread starts a worker per connection, and the mutex guards the list of open descriptors
 * that the destructor shuts down to unblock handlers. Handlers that wait rather than read are
 * woken through the condition variable.
 */
#include "support/socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brintle::test {

namespace {

// Fills `storage` for a numeric IPv4 or IPv6 address; returns the length used.
socklen_t socketAddress(const QString &address, int port, sockaddr_storage &storage)
{
    storage = {};
    const QByteArray text = address.toLatin1();
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(quint16(port));
        return sizeof(sockaddr_in);
    }
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(quint16(port));
        return sizeof(sockaddr_in6);
    }
    throw std::invalid_argument("not a numeric address: " + address.toStdString());
}

int boundSocket(const QString &address, int port, int &boundPort)
{
    sockaddr_storage storage;
    const socklen_t length = socketAddress(address, port, storage);
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        // Saved first, because close() may overwrite errno before the message is built.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("cannot bind " + address.toStdString() + ":" + std::to_string(port) + ": "
                                 + std::strerror(err));
    }
    // Asking the socket gives the real port even when `port` was 0.
    socklen_t size = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size);
    boundPort = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&storage)->sin_port
                                                   : reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
    return fd;
}

} // namespace

SocketServer::SocketServer(const QString &address, int port, Handler handler) : m_handler(std::move(handler))
{
    m_listener = boundSocket(address, port, m_port);
    // A throwing constructor runs no destructor, so the listener is closed here.
    if (::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        throw std::runtime_error("listen failed");
    }
    m_acceptor = std::thread([this] { acceptLoop(); });
}

SocketServer::~SocketServer()
{
    {
        // The flag changes under the mutex, so a handler entering waitForStop() cannot miss the
        // wake-up. Shutting the sockets down ends blocked reads and sends, while closing them
        // stays with the workers.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    // Once the acceptor has ended, m_workers no longer grows and can be walked without the lock.
    // Holding it here would deadlock, as each worker takes it to finish.
    m_acceptor.join();
    ::close(m_listener);
    for (std::thread &worker : m_workers)
        worker.join();
}

void SocketServer::acceptLoop()
{
    while (!m_stopping) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a peer that gave up early is no reason to stop; other errors
            // end the loop.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        ++m_accepted;
        std::lock_guard lock(m_mutex);
        // Checked again under the lock: a connection accepted after the destructor went through
        // m_open would never be shut down, and its handler could hold up the join.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_open.push_back(fd);
        m_workers.emplace_back([this, fd] {
            m_handler(fd, *this);
            // Removal and close share one lock, so the destructor never shuts down a descriptor
            // number already reused elsewhere.
            std::lock_guard workerLock(m_mutex);
            std::erase(m_open, fd);
            ::close(fd);
        });
    }
}

void SocketServer::waitForStop(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(lock, limit, [this] { return m_stopping.load(); });
}

QByteArray SocketServer::readRequestHead(int fd)
{
    QByteArray head;
    char buffer[4096];
    // Searches all bytes so far, so an end mark split between two reads is found. Bytes received
    // after the mark stay in the result.
    while (!head.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, n);
    }
    return head;
}

void SocketServer::sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // kill the test. A partial send of 4 bytes out of 10 continues at offset 4 with 6 left.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

UnansweredPort::UnansweredPort(const QString &address, int port)
{
    m_listener = boundSocket(address, port, m_port);
    ::listen(m_listener, 0);
    sockaddr_storage storage;
    // Uses m_port, since `port` may have been 0.
    const socklen_t length = socketAddress(address, m_port, storage);
    // A backlog of 0 still queues a connection or two; these take those places.
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Non-blocking: the answer is "in progress"; the connection lands in the queue regardless.
        (void)::connect(fd, reinterpret_cast<sockaddr *>(&storage), length);
        m_fillers.push_back(fd);
    }
    // Gives the connections time to settle in the queue before a test tries the port.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredPort::~UnansweredPort()
{
    for (const int fd : m_fillers)
        ::close(fd);
    ::close(m_listener);
}

int unusedPort(const QString &address)
{
    int port = 0;
    const int fd = boundSocket(address, 0, port);
    ::close(fd);
    return port;
}

} // namespace brintle::test
