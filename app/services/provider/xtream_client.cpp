/*
 * Runs the requests of one player API account and hands the answers to the parsers. Requests go
 * through getBytes, which builds the address from the login, waits for the answer and turns a
 * status other than 200 into a ProviderError. A sign-in stores the account and clock offset in the
 * shared state, and timeshiftUrl later reads the offset from there, so addresses built before a
 * sign-in use an offset of zero. The list fetch returns raw bodies for parseCatalog; the per-title
 * calls parse their answers here.
 */
#include "services/provider/xtream_client.h"

#include "services/net/http_client.h"
#include "services/net/net_config.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcXtream, "brintle.xtream")

namespace brintle {

namespace {

// Built outside the coroutines: GCC 12 cannot copy an initializer list into a coroutine frame.
QList<std::pair<QString, QString>> parameters(const QString &key, const QString &value)
{
    QList<std::pair<QString, QString>> list;
    list.append({key, value});
    return list;
}

} // namespace

XtreamClient::XtreamClient(const QString &base, const QString &username, const QString &password)
    : XtreamClient(base, username, password, appHttp())
{}

XtreamClient::XtreamClient(const QString &base, const QString &username, const QString &password, HttpClient &http,
                           std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>(State{XtreamLogin(base, username, password), &http, limit, {}, {}}))
{}

// Static, with its parameters by value: a coroutine keeps copies of those in its frame, so nothing
// here depends on the client or the caller's variables after the first suspension.
QCoro::Task<QByteArray> XtreamClient::getBytes(std::shared_ptr<const State> state, QString action, Parameters extra,
                                               qint64 maxBodyBytes, std::shared_ptr<HttpBodyBudget> budget)
{
    HttpRequest request;
    request.url = state->login.apiUrl(action, extra);
    request.headers = NetConfig::headers();
    request.maxBodyBytes = maxBodyBytes;
    request.bodyBudget = std::move(budget);
    setProgressLimits(request, state->limit);
    // The state holds a plain pointer to the HTTP client, which must therefore outlive the calls
    // as well.
    const HttpResponse response = co_await state->http->send(std::move(request));
    if (response.status != 200) {
        qCInfo(lcXtream) << "player API" << (action.isEmpty() ? QStringLiteral("sign-in") : action) << "answered"
                         << response.status;
        throw ProviderError("Server returned " + std::to_string(response.status));
    }
    co_return response.body;
}

QCoro::Task<> XtreamClient::authenticate()
{
    return signIn(m_state);
}

QCoro::Task<> XtreamClient::signIn(std::shared_ptr<State> state)
{
    // An empty action makes apiUrl leave that parameter out, which is what marks the sign-in
    // request.
    const QByteArray body = co_await getBytes(state, QString(), Parameters(), kBodyCapDefault);
    const auto signIn = readSignIn(body);
    if (!signIn)
        throw ProviderError("Invalid credentials");
    state->account = signIn->account;
    state->clockOffset = signIn->clockOffset;
}

QCoro::Task<XtreamBodies> XtreamClient::fetchRaw(qint64 budget)
{
    return fetchLists(m_state, budget);
}

QCoro::Task<XtreamBodies> XtreamClient::fetchLists(std::shared_ptr<const State> state, qint64 budget)
{
    // One budget object goes to all six requests and is kept alive by their copies of the pointer.
    const auto shared = std::make_shared<HttpBodyBudget>(budget);
    // Tasks start at once, so the six requests overlap; they are then collected in order.
    std::vector<QCoro::Task<QByteArray>> requests;
    requests.reserve(kXtreamListCount);
    // The loop index is the XtreamList value, so bodies[i] ends up where parseCatalog looks for
    // that list.
    for (std::size_t i = 0; i < kXtreamListCount; ++i) {
        requests.push_back(getBytes(state, QString::fromLatin1(xtreamListAction(static_cast<XtreamList>(i))),
                                    Parameters(), kBodyCapList, shared));
    }
    XtreamBodies bodies;
    std::exception_ptr firstFailure;
    for (std::size_t i = 0; i < kXtreamListCount; ++i) {
        // A failure must not end the loop, because the later tasks still have to be awaited; if
        // lists 1 and 3 fail, the error of list 1 is the one rethrown.
        try {
            bodies[i] = co_await std::move(requests[i]);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return bodies;
}

QCoro::Task<TmdbInfoPtr> XtreamClient::vodInfo(QString filmId)
{
    auto state = m_state;
    const QByteArray body = co_await getBytes(state, QStringLiteral("get_vod_info"),
                                              parameters(QStringLiteral("vod_id"), filmId), kBodyCapDefault);
    co_return parseInfo(body);
}

QCoro::Task<TmdbInfoPtr> XtreamClient::seriesInfo(QString seriesId)
{
    auto state = m_state;
    const QByteArray body = co_await getBytes(state, QStringLiteral("get_series_info"),
                                              parameters(QStringLiteral("series_id"), seriesId), kBodyCapDefault);
    co_return parseInfo(body);
}

QCoro::Task<std::vector<Episode>> XtreamClient::episodes(QString seriesId)
{
    // Copied before the await because the login is needed after it, when this client may already
    // be gone.
    auto state = m_state;
    const QByteArray body = co_await getBytes(state, QStringLiteral("get_series_info"),
                                              parameters(QStringLiteral("series_id"), seriesId), kBodyCapDefault);
    co_return parseEpisodes(state->login, body);
}

QCoro::Task<std::vector<EpgEntry>> XtreamClient::shortEpg(QString streamId)
{
    auto state = m_state;
    Parameters extra = parameters(QStringLiteral("stream_id"), streamId);
    // Asks for three entries; parseShortEpg keeps however many the answer holds.
    extra.append({QStringLiteral("limit"), QStringLiteral("3")});
    const QByteArray body = co_await getBytes(state, QStringLiteral("get_short_epg"), extra, kBodyCapDefault);
    co_return parseShortEpg(body);
}

QString XtreamClient::timeshiftUrl(const QString &streamId, const QDateTime &start,
                                   std::chrono::milliseconds duration) const
{
    return m_state->login.timeshiftUrl(streamId, start, duration, m_state->clockOffset);
}

} // namespace brintle
