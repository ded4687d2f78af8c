/*
 * Gives tests a provider in two ways, as a child program driven over HTTP and as a server object
 * inside the test process. For the child, start() has to succeed first: the one line the program
 * prints holds the address, user and password, and the log and fault calls send their requests to
 * that address. The free functions work on a server object and on a request log, so they need no
 * HTTP.
 */
#include "test_provider.h"

#include "program_run.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QUrl>

#include <algorithm>

#include <csignal>

namespace brintle::test {

namespace {

// With these limits a provider that stops answering ends the call with a failed result instead of
// holding up the test.
httplib::Client controlClient(const QString &baseUrl)
{
    httplib::Client client(baseUrl.toStdString());
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(10));
    return client;
}

} // namespace

TestProviderProcess::TestProviderProcess(QStringList arguments) : m_arguments(std::move(arguments)) {}

TestProviderProcess::~TestProviderProcess()
{
    stop();
}

QString TestProviderProcess::programPath()
{
    return builtProgram(QStringLiteral("test-provider"));
}

bool TestProviderProcess::start(int timeoutMs)
{
    // Only standard output is left to read, so a message on the error channel can't be taken for
    // the address line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(programPath(), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + m_arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(programPath(), m_process.errorString());
        return false;
    }
    // The time starts anew here: with 30000 the program has up to 30 s to start and then 30 s more
    // to print its line.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()
            || !m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // A program may print its line and exit at once, or print it just as the time runs
            // out; the line still counts.
            if (m_process.canReadLine())
                break;
            // Built before stop(), whose signal could change the exit code.
            m_error =
                QStringLiteral("test-provider did not announce its address (exit code %1)").arg(m_process.exitCode());
            stop();
            return false;
        }
    }
    const QStringList parts = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
    if (parts.size() != 3 || !parts[0].startsWith(QLatin1String("http://127.0.0.1:"))) {
        m_error = QStringLiteral("unexpected first line: %1").arg(parts.join(QLatin1Char(' ')));
        stop();
        return false;
    }
    m_baseUrl = parts[0];
    m_user = parts[1];
    m_pass = parts[2];
    return true;
}

int TestProviderProcess::stop(int timeoutMs)
{
    // Also reached on a second stop() and in the destructor after one, so stopping twice only
    // reports the same result again.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // Dying of the signal without handling it is not a normal exit and gives -1 as well.
    if (m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit)
        return m_process.exitCode();
    m_process.kill();
    m_process.waitForFinished(timeoutMs);
    return -1;
}

int TestProviderProcess::port() const
{
    // Gives -1 until start() has read an address.
    return QUrl(m_baseUrl).port();
}

std::vector<testprovider::LoggedRequest> TestProviderProcess::requests() const
{
    auto client = controlClient(m_baseUrl);
    const auto res = client.Get("/_log");
    // A failed request and an empty log look the same to the caller.
    if (!res || res->status != 200)
        return {};
    return testprovider::parseJsonLines(res->body);
}

void TestProviderProcess::clearRequests()
{
    auto client = controlClient(m_baseUrl);
    client.Delete("/_log");
}

bool TestProviderProcess::setFault(const QString &route, const QString &kind)
{
    auto client = controlClient(m_baseUrl);
    const httplib::Params params{{"route", route.toStdString()}, {"kind", kind.toStdString()}};
    const auto res = client.Post("/_fault", httplib::Headers{}, params);
    return res && res->status == 204;
}

void TestProviderProcess::clearFaults()
{
    auto client = controlClient(m_baseUrl);
    client.Delete("/_fault");
}

InProcessProvider::InProcessProvider(testprovider::ServerOptions options)
    : m_server(std::make_unique<testprovider::ProviderServer>(std::move(options)))
{
    // A failed start does not throw, so a test checks started() before it uses the server.
    m_started = m_server->start();
}

bool setFault(testprovider::ProviderServer &server, const std::string &route, std::string_view kind)
{
    // Route "auth" and kind "500" become "auth=500", the form the parser reads; when it refuses,
    // the server is left as it was.
    const auto parsed = testprovider::parseFaultSwitch(route + "=" + std::string(kind));
    if (!parsed)
        return false;
    server.setFault(parsed->first, parsed->second);
    return true;
}

int opensOf(const std::vector<testprovider::LoggedRequest> &log, const QString &url)
{
    // Only the path is compared, so the host and query of `url` play no part.
    const std::string path = QUrl(url).path().toStdString();
    return int(std::count_if(log.begin(), log.end(), [&](const testprovider::LoggedRequest &request) {
        if (request.method != "GET" || request.path != path)
            return false;
        const std::string range = request.header("Range");
        // "bytes=0-499" counts as an open, "bytes=500-" as a seek.
        return range.empty() || range.starts_with("bytes=0-");
    }));
}

} // namespace brintle::test
