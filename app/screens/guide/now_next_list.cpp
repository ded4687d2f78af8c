/*
 * Serves a list model with one row per channel, whose guide lines are worked out when read and not
 * stored. A row calls shown, which records a request under the channel's id and starts fetch; when
 * that ends, the entries go into the record and rowsChanged makes views read again. linesOf then
 * turns the entries and the clock's time into text. Requests are kept by id and not by row, so
 * they outlast a change of channels and serve every row with the same id.
 */
#include "screens/guide/now_next_list.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

namespace brintle {

NowNextList::NowNextList(AppState *app, SettingsState *settings, Clock clock, QObject *parent)
    : QAbstractListModel(parent), m_clock(std::move(clock)), m_channels(std::make_shared<const MediaList>())
{
    setStates(app, settings);
}

void NowNextList::setStates(AppState *app, SettingsState *settings)
{
    m_app = app;
    if (settings == m_settings)
        return;
    // The former settings must be let go before the new ones are stored, or their changes would
    // still refresh this list.
    disconnect(m_settingsChanged);
    m_settings = settings;
    // The clock setting changes how every line reads.
    if (m_settings) {
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0), index(rowCount() - 1), {NowRole, NextRole});
        });
    }
}

NowNextList::~NowNextList() = default;

void NowNextList::setChannels(MediaListPtr channels)
{
    // m_channels is never left null, because rowCount and data dereference it unchecked.
    if (!channels)
        channels = std::make_shared<const MediaList>();
    // A reset makes views rebuild their rows, so an equal list is dropped here.
    if (channels == m_channels || *channels == *m_channels)
        return;
    beginResetModel();
    m_channels = std::move(channels);
    endResetModel();
}

void NowNextList::shown(int row)
{
    if (row < 0 || row >= rowCount() || !m_app)
        return;
    const MediaItemPtr &channel = (*m_channels)[static_cast<size_t>(row)];
    if (m_requests.contains(channel->id))
        return;
    // Recorded before the fetch starts, so a row built again while the reply is pending doesn't
    // ask twice.
    m_requests.insert(channel->id, std::make_shared<Request>());
    detach(fetch(channel->id, channel), QStringLiteral("short guide"));
}

// Both arguments are taken by value, so they live in the coroutine while it waits, even if the
// channel list is replaced.
QCoro::Task<> NowNextList::fetch(QString id, MediaItemPtr channel)
{
    const QPointer<NowNextList> self(this);
    std::vector<EpgEntry> entries;
    try {
        // Tied to the list: a request still waiting when the list goes is never sent.
        auto asking = m_app->details().epg(*channel, QPointer<QObject>(this));
        entries = co_await std::move(asking);
    } catch (...) {
        // A failed short guide reads as an empty one.
        entries.clear();
    }
    if (!self)
        co_return;
    if (const auto request = m_requests.value(id)) {
        request->entries = std::move(entries);
        // A failed request is marked done too: its row goes from "…" to "No guide data", and shown
        // doesn't ask again for that id.
        request->done = true;
    }
    rowsChanged(id);
}

void NowNextList::rowsChanged(const QString &id)
{
    // Goes on after a match, since several rows may carry the same id.
    for (int row = 0; row < rowCount(); ++row) {
        if ((*m_channels)[static_cast<size_t>(row)]->id == id)
            Q_EMIT dataChanged(index(row), index(row), {NowRole, NextRole, MutedRole});
    }
}

NowNextList::Lines NowNextList::linesOf(int row) const
{
    Lines lines;
    if (row < 0 || row >= rowCount())
        return lines;
    const auto request = m_requests.value((*m_channels)[static_cast<size_t>(row)]->id);
    if (!request || !request->done) {
        lines.now = QStringLiteral("…");
        return lines;
    }
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const EpgEntry *current = nullptr;
    const EpgEntry *next = nullptr;
    // One pass in stored order, without sorting. With programmes at 10:00–11:00, 11:00–12:00 and
    // 12:00–13:00 and the clock at 10:30, the first is current and the second is next; the third
    // starts later too, but next is already taken.
    for (const EpgEntry &entry : request->entries) {
        if (!current && entry.isNow(now))
            current = &entry;
        if (!next && entry.start > now)
            next = &entry;
    }
    // Without a current programme the next line stays empty, even if a later one was found, and
    // the row stays muted.
    if (!current) {
        lines.now = brintle::tr(QStringLiteral("No guide data"));
        return lines;
    }
    const bool h24 = m_settings ? m_settings->use24h() : true;
    lines.muted = false;
    lines.now = fmtTime(current->start, h24) + QChar(0x2013) + fmtTime(current->stop, h24) + QStringLiteral("  ")
        + current->title;
    if (next)
        lines.next = QStringLiteral("Next ") + fmtTime(next->start, h24) + QStringLiteral("  ") + next->title;
    return lines;
}

QString NowNextList::nowLine(int row) const
{
    return linesOf(row).now;
}

QString NowNextList::nextLine(int row) const
{
    return linesOf(row).next;
}

int NowNextList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_channels->size());
}

QVariant NowNextList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MediaItemPtr &item = (*m_channels)[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole:
        return item->name;
    case ChannelRole:
        return QVariant::fromValue(item);
    case NowRole:
        return linesOf(index.row()).now;
    case NextRole:
        return linesOf(index.row()).next;
    case MutedRole:
        return linesOf(index.row()).muted;
    default:
        return {};
    }
}

QHash<int, QByteArray> NowNextList::roleNames() const
{
    return {{NameRole, "name"},
            {ChannelRole, "channel"},
            {NowRole, "nowLine"},
            {NextRole, "nextLine"},
            {MutedRole, "muted"}};
}

} // namespace brintle
