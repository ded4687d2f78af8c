#pragma once

// A TCP server on a loopback address that hands every connection to a function, for
// behaviour real servers do not show on request: a head and then silence, bytes that are
// not TLS, a connection that is never answered.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brintle::test {

class SocketServer
{
public:
    // Runs on a thread of its own per connection; the socket is closed after it returns.
    using Handler = std::function<void(int fd, SocketServer &server)>;

    // port 0 takes any free port. Throws when the address cannot be bound.
    SocketServer(const QString &address, int port, Handler handler);
    ~SocketServer();
    SocketServer(const SocketServer &) = delete;
    SocketServer &operator=(const SocketServer &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] int accepted() const { return m_accepted; }

    // For handlers: blocks until the server is being destroyed or `limit` passed.
    void waitForStop(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Reads up to the end of the request head (or until the peer stops sending).
    static QByteArray readRequestHead(int fd);
    static void sendAll(int fd, const QByteArray &bytes);

private:
    void acceptLoop();

    int m_listener = -1;
    int m_port = 0;
    Handler m_handler;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<int> m_open;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

// An address and port where connection attempts get no answer at all: the listen queue is
// kept full, so new attempts wait until their own time limit.
class UnansweredPort
{
public:
    explicit UnansweredPort(const QString &address = QStringLiteral("127.0.0.1"), int port = 0);
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort &) = delete;
    UnansweredPort &operator=(const UnansweredPort &) = delete;

    [[nodiscard]] int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// A port on `address` where nothing listens (connections to it are refused).
[[nodiscard]] int unusedPort(const QString &address = QStringLiteral("127.0.0.1"));

} // namespace brintle::test
