/*
 * Runs one diagnosis at a time as a detached coroutine and publishes its text through `finished`,
 * which fires when a run starts as well as when it ends.
 */
#include "screens/setup/connection_test.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/net/http_client.h"
#include "services/net/redact.h"

#include <exception>

namespace brintle {

ConnectionTest::ConnectionTest(QUrl url, HttpClient *client, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_client(client)
{}

QString ConnectionTest::title() const
{
    return brintle::trf(QStringLiteral("Connection to {host}"), {{QStringLiteral("host"), m_url.host()}});
}

void ConnectionTest::start()
{
    if (m_running)
        return;
    m_running = true;
    m_report.clear();
    // Both `running` and `report` notify through this signal, so bindings see the busy state and
    // the emptied report at once.
    Q_EMIT finished();
    detach(run(), QStringLiteral("connection test"));
}

QCoro::Task<> ConnectionTest::run()
{
    // The object can be destroyed during the await; members are touched afterwards only once this
    // guard has been checked.
    QPointer<ConnectionTest> self(this);
    const HttpClient &client = m_client ? *m_client : appHttp();
    QString report;
    try {
        auto checking = diagnoseConnection(m_url.toString(), client);
        report = co_await std::move(checking);
    } catch (const std::exception &e) {
        // Joined with the error's own text, so it stays English like the report itself.
        report = QStringLiteral("The check failed: ") + redactSecrets(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_report = report;
    m_running = false;
    Q_EMIT finished();
}

} // namespace brintle
