#include "layouts/short_guides.h"

#include "services/diagnostics/detach.h"
#include "services/net/http_client.h"
#include "state/app_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace brintle {

namespace {

// Asks for one channel's short guide. None comes back when the request was dropped before it
// was sent because its caller went away; any other failure reads as an empty guide.
QCoro::Task<> askGuide(QPointer<ShortGuides> store, QPointer<AppState> app, MediaItem channel, QPointer<QObject> caller,
                       std::function<void(std::optional<std::vector<EpgEntry>>)> done)
{
    std::optional<std::vector<EpgEntry>> entries;
    try {
        auto asking = app->details().epg(channel, caller);
        entries = co_await std::move(asking);
    } catch (const HttpError &error) {
        if (error.kind() != HttpErrorKind::cancelled || caller)
            entries.emplace();
    } catch (...) {
        entries.emplace();
    }
    if (store)
        done(std::move(entries));
}

} // namespace

ShortGuides::ShortGuides(QObject *parent) : QObject(parent) {}

ShortGuides::~ShortGuides() = default;

const ShortGuides::Guide *ShortGuides::guideOf(const QString &channelId) const
{
    const auto found = m_guides.constFind(channelId);
    return found == m_guides.constEnd() || !found->guide.done ? nullptr : &found->guide;
}

const ShortGuides::Guide &ShortGuides::epgFor(AppState *app, const MediaItem &channel, QObject *caller)
{
    if (const auto found = m_guides.constFind(channel.id); found != m_guides.constEnd())
        return found->guide;
    Request &request = m_guides[channel.id];
    request.ticket = ++m_tickets;
    if (!app) {
        request.guide.done = true;
        return request.guide;
    }
    const QString id = channel.id;
    const quint64 ticket = request.ticket;
    detach(askGuide(this, app, channel, caller ? caller : this,
                    [this, id, ticket](std::optional<std::vector<EpgEntry>> entries) {
                        arrived(id, ticket, std::move(entries));
                    }),
           QStringLiteral("short guide"));
    // An answer at once (no player API) changed the entry in place.
    return m_guides[id].guide;
}

void ShortGuides::arrived(const QString &id, quint64 ticket, std::optional<std::vector<EpgEntry>> entries)
{
    const auto found = m_guides.find(id);
    if (found == m_guides.end() || found->ticket != ticket)
        return;
    if (entries) {
        found->guide.done = true;
        found->guide.entries = std::move(*entries);
    } else {
        // Dropped unasked: the next caller that shows the channel asks again.
        m_guides.erase(found);
    }
    ++m_revision;
    if (!m_notice) {
        m_notice = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_notice = false;
                Q_EMIT changed();
            },
            Qt::QueuedConnection);
    }
}

} // namespace brintle
