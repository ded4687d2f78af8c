/*
 * Answers questions about a media item by asking the client that the context finds for it; without
 * a client the answer is empty, null or false and no request is made. Only the short guide goes
 * through the request gate, where a place is taken before the request and given back after it,
 * whether it succeeded or failed.
 */
#include "state/provider_details.h"

#include "services/net/http_client.h"
#include "services/provider/xtream_client.h"

#include <chrono>

namespace brintle {

ProviderDetails::ProviderDetails(Context context, int shortGuideLimit)
    : m_context(std::move(context)), m_shortGuide(shortGuideLimit, RequestGate::Order::newestFirst)
{}

QCoro::Task<std::vector<EpgEntry>> ProviderDetails::epg(const MediaItem &channel, QPointer<QObject> caller)
{
    const std::shared_ptr<XtreamClient> client = m_context.clientOf(channel);
    if (!client)
        co_return std::vector<EpgEntry>();
    // Copied before the first wait, since the referenced channel may be gone when the coroutine
    // goes on.
    const QString id = channel.id;
    // A part that goes while the request waits lets its waiters go without a place; one that
    // goes while the request runs is not told that it ended.
    const std::weak_ptr<int> alive = m_alive;
    RequestGate *gate = &m_shortGuide;
    auto entering = gate->enter(std::move(caller));
    if (!co_await std::move(entering))
        throw HttpError(HttpErrorKind::cancelled, QStringLiteral("The request was cancelled."));
    // Held rather than thrown at once, because the place in the gate has to be given back after a
    // failure too.
    std::exception_ptr failure;
    std::vector<EpgEntry> entries;
    try {
        auto asking = client->shortEpg(id);
        entries = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The gate is a member, so the pointer to it is only good while m_alive still lives.
    if (!alive.expired())
        gate->leave();
    if (failure)
        std::rethrow_exception(failure);
    co_return entries;
}

bool ProviderDetails::canCatchUp(const MediaItem &channel) const
{
    return channel.kind == MediaKind::live && channel.arch > 0 && m_context.clientOf(channel) != nullptr;
}

bool ProviderDetails::catchUpFor(const MediaItem &channel, const Programme &programme,
                                 const std::optional<QDateTime> &now) const
{
    if (!canCatchUp(channel))
        return false;
    const QDateTime at = now.value_or(m_context.now());
    // With arch 7 and the time 10 May 20:00, the oldest point is 3 May 20:00; a programme that
    // began exactly then is already out. The cast keeps the multiplication in 64 bits.
    const QDateTime oldest = at.addSecs(-qint64(channel.arch) * 24 * 3600);
    return programme.start <= at && programme.start > oldest;
}

std::optional<QString> ProviderDetails::catchUpUrl(const MediaItem &channel, const Programme &programme) const
{
    if (!canCatchUp(channel))
        return std::nullopt;
    // The length comes from the programme's own times: 20:00 to 20:45 gives 2,700,000 ms. Whether
    // it has started is not tested here, only in catchUpFor.
    const std::chrono::milliseconds length(programme.start.msecsTo(programme.stop));
    return m_context.clientOf(channel)->timeshiftUrl(channel.id, programme.start, length);
}

QCoro::Task<TmdbInfoPtr> ProviderDetails::providerInfo(const MediaItem &item) const
{
    if (item.kind == MediaKind::live || item.id.startsWith(QLatin1String("ep")))
        co_return TmdbInfoPtr();
    const std::shared_ptr<XtreamClient> client = m_context.clientOf(item);
    if (!client)
        co_return TmdbInfoPtr();
    const bool series = item.kind == MediaKind::series;
    const QString id = item.id;
    try {
        auto asking = series ? client->seriesInfo(id) : client->vodInfo(id);
        TmdbInfoPtr info = co_await std::move(asking);
        co_return info;
    } catch (...) {
        co_return TmdbInfoPtr();
    }
}

QCoro::Task<std::vector<Episode>> ProviderDetails::episodes(const MediaItem &series) const
{
    const std::shared_ptr<XtreamClient> client = m_context.clientOf(series);
    if (!client)
        co_return std::vector<Episode>();
    auto asking = client->episodes(series.id);
    co_return co_await std::move(asking);
}

} // namespace brintle
