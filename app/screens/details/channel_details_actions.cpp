// What the channel page's buttons and rows do.
#include "screens/details/channel_details_screen.h"

#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/channel_sheet.h"
#include "widgets/collections_sheet.h"
#include "widgets/programme_sheet.h"

namespace brintle {

// Returns false when the app, the navigator or the channel is missing, and otherwise whatever
// openItem reports. The callers in this class drop the result.
bool ChannelDetailsModel::playLive(const MediaItemPtr &channel) const
{
    if (!m_app || !m_navigator || !channel)
        return false;
    // The shown list itself is the queue: a library of 20,000 channels is no reason to copy it.
    const CatalogPtr &shown = m_app->views().shown();
    // With no catalogue or no live list the queue is empty, and the channel is still opened.
    const MediaList &queue = shown && shown->live ? *shown->live : *emptyList();
    return m_navigator->openItem(channel, queue);
}

void ChannelDetailsModel::act(QQuickItem *context, const QString &id)
{
    if (!m_app || !m_item)
        return;
    if (id == QLatin1String("live")) {
        (void)playLive(m_item);
    } else if (id == QLatin1String("start")) {
        // m_now is -1 when nothing is on air, and must be tested before it indexes m_rows.
        if (m_now >= 0 && m_navigator)
            (void)m_navigator->openCatchUp(m_item, m_rows[static_cast<size_t>(m_now)].programme);
    } else if (id == QLatin1String("favorite")) {
        m_app->toggleFavorite(*m_item);
    } else if (id == QLatin1String("collection")) {
        detach(showCollectionsSheet(context, m_item, m_app), QStringLiteral("collections from the channel page"));
    } else if (id == QLatin1String("options")) {
        detach(showChannelSheet(context, m_item, false, m_app, m_navigator),
               QStringLiteral("channel sheet from its page"));
    }
}

ChannelDetailsModel::Press ChannelDetailsModel::press(QQuickItem *context, int index)
{
    if (!m_app || !m_settings || !m_item || index < 0 || index >= static_cast<int>(m_rows.size()))
        return Press::nothing;
    // What the row showed when it was built is what it does.
    const Row &row = m_rows[static_cast<size_t>(index)];
    // The programme on air goes to the live channel even when catch-up could replay it; "start" is
    // the way to its beginning.
    if (row.now) {
        (void)playLive(m_item);
        return Press::live;
    }
    // Asked with the time of the last rebuild, as the marks were, so a page left open does not
    // judge its rows by a later clock.
    if (m_app->details().catchUpFor(*m_item, row.programme, m_builtAt)) {
        if (m_navigator)
            (void)m_navigator->openCatchUp(m_item, row.programme);
        return Press::catchUp;
    }
    // A row marked as a reminder lands here too, since the start time decides and not the mark. A
    // finished programme without catch-up falls through to nothing.
    if (row.programme.start > m_builtAt) {
        const CatalogPtr &shown = m_app->views().shown();
        MediaList channels = shown && shown->live ? *shown->live : MediaList();
        detach(showProgrammeSheet(context, {m_app, m_settings, m_navigator}, m_item, row.programme, std::move(channels),
                                  m_clock),
               QStringLiteral("programme sheet from the channel page"));
        return Press::sheet;
    }
    return Press::nothing;
}

void ChannelDetailsModel::openChannel(bool copies, int index)
{
    // An index outside the chosen list opens nothing.
    const MediaList &list = copies ? m_copies : m_similar;
    if (index >= 0 && index < static_cast<int>(list.size()))
        (void)playLive(list[static_cast<size_t>(index)]);
}

} // namespace brintle
