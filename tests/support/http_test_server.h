#pragma once

// A cpp-httplib server (plain or TLS) on a loopback address, serving on a thread of its own
// from construction to destruction.

#include <httplib.h>

#include <QString>

#include <memory>
#include <thread>

namespace brintle::test {

class HttpTestServer
{
public:
    explicit HttpTestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>());
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // Add routes before listen().
    [[nodiscard]] httplib::Server &routes() { return *m_server; }

    // Binds `address` (port 0: any free port) and starts serving; returns the port.
    // Throws when the address cannot be bound.
    int listen(const QString &address = QStringLiteral("127.0.0.1"), int port = 0);

    // "https://..." for a TLS server.
    [[nodiscard]] QString url(const QString &path = QStringLiteral("/")) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    QString m_address;
    int m_port = 0;
};

} // namespace brintle::test
