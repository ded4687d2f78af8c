#pragma once

#include "provider_server.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brintle::test {

// The test-provider program as a separate process, for a test fixture: start() runs it on a
// free port and reads its first line; stop() (also the destructor) sends SIGTERM.
class TestProviderProcess
{
public:
    // Extra command-line arguments, e.g. {"--live", "500", "--fault", "get_live_streams=500"}.
    explicit TestProviderProcess(QStringList arguments = {});
    ~TestProviderProcess();
    TestProviderProcess(const TestProviderProcess &) = delete;
    TestProviderProcess &operator=(const TestProviderProcess &) = delete;

    // False, with error() telling why, when the program does not announce itself in time.
    bool start(int timeoutMs = 30000);
    // SIGTERM and wait; the exit code, or -1 when the program had to be killed.
    int stop(int timeoutMs = 10000);

    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    [[nodiscard]] QString user() const { return m_user; }
    [[nodiscard]] QString pass() const { return m_pass; }
    [[nodiscard]] int port() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }

    // The program's request log (GET /_log) and its controls.
    [[nodiscard]] std::vector<testprovider::LoggedRequest> requests() const;
    void clearRequests();
    // kind as on the command line ("500", "slow:200", "none" to clear); false when refused.
    bool setFault(const QString &route, const QString &kind);
    void clearFaults();

    [[nodiscard]] static QString programPath();

private:
    QStringList m_arguments;
    QProcess m_process;
    QString m_baseUrl, m_user, m_pass, m_error;
};

// Switches a fault on by its command-line form (route "auth", kind "500", "slow:200", "none" to
// clear); false when the route or the kind is not known.
[[nodiscard]] bool setFault(testprovider::ProviderServer &server, const std::string &route, std::string_view kind);

// Reads of a stream address from its start (a GET without a range, or from byte 0): the times a
// player opened it, not its seeks.
[[nodiscard]] int opensOf(const std::vector<testprovider::LoggedRequest> &log, const QString &url);

// The same server on threads of the test process itself: faults and the request log are
// reached directly, without HTTP.
class InProcessProvider
{
public:
    explicit InProcessProvider(testprovider::ServerOptions options = {});

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] testprovider::ProviderServer &server() { return *m_server; }
    [[nodiscard]] QString baseUrl() const { return QString::fromStdString(m_server->baseUrl()); }
    [[nodiscard]] QString user() const { return QString::fromStdString(m_server->user()); }
    [[nodiscard]] QString pass() const { return QString::fromStdString(m_server->pass()); }

private:
    std::unique_ptr<testprovider::ProviderServer> m_server;
    bool m_started = false;
};

} // namespace brintle::test
