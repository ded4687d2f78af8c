/*
 * Runs an httplib server's blocking loop on a second thread, while the test's thread keeps the
 * address and port that url() builds from. listen() binds first and starts the thread afterwards,
 * so the port is known before serving begins.
 */
#include "support/http_test_server.h"

#include <chrono>
#include <stdexcept>

namespace brintle::test {

HttpTestServer::HttpTestServer(std::unique_ptr<httplib::Server> server) : m_server(std::move(server)) {}

HttpTestServer::~HttpTestServer()
{
    // stop() makes listen_after_bind() return, which lets the join end. If listen() never started
    // a thread, there is nothing to join.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

int HttpTestServer::listen(const QString &address, int port)
{
    const std::string host = address.toStdString();
    if (port == 0)
        port = m_server->bind_to_any_port(host);
    else if (!m_server->bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot bind the test server to " + host);
    m_address = address;
    m_port = port;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // httplib's stop() is lost on a server that has not started its loop yet, and the
    // destructor would then wait for ever.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running())
        throw std::runtime_error("the test server did not start");
    return port;
}

QString HttpTestServer::url(const QString &path) const
{
    // An IPv6 address needs brackets to keep its colons apart from the port's: ::1 becomes [::1].
    const QString host =
        m_address.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_address + QLatin1Char(']') : m_address;
    const bool secure = dynamic_cast<const httplib::SSLServer *>(m_server.get()) != nullptr;
    // The path goes in last, so a %1 inside it is not taken for a placeholder.
    return QStringLiteral("%1://%2:%3%4")
        .arg(secure ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(m_port)
        .arg(path);
}

} // namespace brintle::test
