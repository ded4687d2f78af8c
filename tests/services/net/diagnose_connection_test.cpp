#include "services/net/http_client.h"

#include "support/await_task.h"
#include "support/fake_dns.h"
#include "support/http_test_server.h"
#include "support/socket_server.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::FakeDns;
using brintle::test::HttpTestServer;

namespace {

// Each report line must match its pattern; times vary, so they are matched as numbers.
void expectReport(const QString &report, const QStringList &patterns)
{
    const QStringList lines = report.split(QLatin1Char('\n'));
    // Guards the indexed access below. A fatal failure leaves only this helper, so the calling
    // test goes on to its next case.
    ASSERT_EQ(lines.size(), patterns.size()) << report.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        // Anchored at both ends, so extra text in a line fails. Patterns are regular expressions:
        // literal brackets in the expected messages need escaping.
        const QRegularExpression pattern(QLatin1Char('^') + patterns.at(i) + QLatin1Char('$'));
        EXPECT_TRUE(pattern.match(lines.at(i)).hasMatch())
            << "line " << i << ": " << lines.at(i).toStdString() << "\n  expected: " << patterns.at(i).toStdString();
    }
}

TEST(DiagnoseConnectionTest, ReportsEachStepForWorkingRefusedAndUnknownServers)
{
    HttpTestServer server;
    std::string seenTarget;
    server.routes().Get("/", [&](const httplib::Request &req, httplib::Response &res) {
        // The target includes any query, so comparing it with "/" later also proves that the
        // account was not sent.
        seenTarget = req.target;
        res.set_content("hello", "text/plain");
    });
    const int port = server.listen();
    // Nothing listens on this port, so the connection is refused at once instead of running into
    // the 10 s limit.
    const int refused = brintle::test::unusedPort();
    FakeDns dns;
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.1")};
    dns.ipv4[QStringLiteral("closed.test")] = {QStringLiteral("127.0.0.1")};
    const auto client = makeHttpClient({.resolver = dns.resolver(), .connectTimeout = 10s});
    // For a name that exists but has only an IPv4 entry. A name unknown to the resolver gives the
    // other text, so the report can tell the two situations apart.
    const QString noV6 = QStringLiteral("DNS IPv6: Host lookup failed \\(No address associated with hostname\\)");
    const QString unknown = QStringLiteral("Host lookup failed \\(Name or service not known\\)");

    struct Case {
        const char *label;
        QString url;
        QStringList patterns;
    };
    // The first two cases expect five lines, the third four, as it finds no address to connect to.
    // It also shows that a secure address without a port is reported with 443.
    const QList<Case> cases = {
        {"a working server, the account left out of every line",
         QStringLiteral("http://provider.test:%1/player_api.php?username=me&password=hunter2").arg(port),
         {QStringLiteral("Host: provider.test:%1").arg(port), QStringLiteral("DNS IPv4: 127.0.0.1"), noV6,
          QStringLiteral("Connect 127.0.0.1: ok in \\d+ ms"), QStringLiteral("HTTP GET /: 200")}},
        {"a refused port",
         QStringLiteral("http://closed.test:%1/get.php").arg(refused),
         {QStringLiteral("Host: closed.test:%1").arg(refused), QStringLiteral("DNS IPv4: 127.0.0.1"), noV6,
          QStringLiteral("Connect 127.0.0.1: failed after \\d+ ms, Connection failed \\(Connection refused\\)"),
          QStringLiteral("HTTP GET /: failed, Could not connect to the server: Connection refused \\(errno = 111, "
                         "address = 127.0.0.1, port = %1\\)\\. \\(Connection refused\\)")
              .arg(refused)}},
        {"a secure address whose host is unknown, without a port",
         QStringLiteral("https://nowhere.test/player_api.php"),
         {QStringLiteral("Host: nowhere.test:443"), QStringLiteral("DNS IPv4: ") + unknown,
          QStringLiteral("DNS IPv6: ") + unknown,
          QStringLiteral("HTTP GET /: failed, The address could not be found \\(failed host lookup: 'nowhere.test'\\): "
                         "Name or service not known\\. \\(Name or service not known\\)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString report = awaitTask(diagnoseConnection(c.url, *client));
        expectReport(report, c.patterns);
        // Checked apart from the patterns, so that loosening one of them later cannot let the
        // password into the report unnoticed.
        EXPECT_FALSE(report.contains(QStringLiteral("hunter2")));
    }
    // Only the first case reaches this server, so the value after the loop is still the one from
    // that request.
    EXPECT_EQ(seenTarget, "/") << "the test asks for the root without the account";
}

TEST(DiagnoseConnectionTest, SlowStepsEndAtTheirLimits)
{
    const brintle::test::UnansweredPort silent(QStringLiteral("127.0.0.1"));
    FakeDns dns;
    dns.ipv4[QStringLiteral("slow.test")] = {QStringLiteral("127.0.0.1")};
    // This limit, not the 300 ms for the GET below, ends the HTTP step: connecting gives up after
    // 200 ms, which is why both failing lines say 0.2 s.
    const auto client = makeHttpClient({.resolver = dns.resolver(), .connectTimeout = 200ms});
    const QString report = awaitTask(diagnoseConnection(QStringLiteral("http://slow.test:%1/").arg(silent.port()),
                                                        *client, {.connect = 200ms, .get = 300ms}));
    expectReport(report,
                 {QStringLiteral("Host: slow.test:%1").arg(silent.port()), QStringLiteral("DNS IPv4: 127.0.0.1"),
                  QStringLiteral("DNS IPv6: Host lookup failed \\(No address associated with hostname\\)"),
                  QStringLiteral("Connect 127.0.0.1: failed after \\d+ ms, Connection timed out after 0.2 s"),
                  QStringLiteral("HTTP GET /: failed, Connection timed out after 0.2 s \\(address = 127.0.0.1, "
                                 "port = %1\\)\\.")
                      .arg(silent.port())});
}

} // namespace
