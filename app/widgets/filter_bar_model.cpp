/*
 * Drives a filter bar: a text field whose typing is held back by a timer, a chip that counts the
 * filters in force, and the entry to the filter sheet. The filter itself lives in AppState, and
 * live() picks between the channel filter and the one stored under the list's name. Typing runs
 * through typed and the timer into applyText, while changes made elsewhere arrive in stateChanged.
 * Both paths end in syncField, which copies the filter's text back to the field. While the timer
 * runs the field is ahead of the filter and must not be overwritten.
 */
#include "widgets/filter_bar_model.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "widgets/filter_sheet_model.h"

#include <QQuickItem>

namespace brintle {

FilterBarModel::FilterBarModel(QObject *parent) : QObject(parent), m_list(FilterSheetModel::liveList())
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(kTypingWaitMs);
    // A single-shot timer is already inactive when timeout fires, so the syncField call at the end
    // is not held back. The text is applied before it; the other way round, the field would fall
    // back to the old filter text.
    connect(&m_wait, &QTimer::timeout, this, [this] {
        Q_EMIT waitingChanged();
        applyText(m_fieldText);
        syncField();
    });
    // The chip texts are translated when read, so a new language is announced as a filter change
    // to have them read again.
    connect(L10n::instance(), &L10n::changed, this, &FilterBarModel::filterChanged);
}

FilterBarModel::~FilterBarModel() = default;

void FilterBarModel::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    // Otherwise the former state's changes would still reach stateChanged.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::changed, this, &FilterBarModel::stateChanged);
    // stateChanged compares against this value. Left over from the former state, it could make an
    // empty filter look like one just cleared and drop the typing.
    m_wasEmpty = filterEmpty();
    Q_EMIT appStateChanged();
    Q_EMIT filterChanged();
    syncField();
}

void FilterBarModel::setList(const QString &list)
{
    if (list == m_list)
        return;
    // The waiting text was meant for the old list; if the timer fired after the switch, applyText
    // would write it into the new list's filter.
    cancelWait();
    m_list = list;
    m_wasEmpty = filterEmpty();
    Q_EMIT listChanged();
    Q_EMIT filterChanged();
    syncField();
}

void FilterBarModel::setNoun(const QString &noun)
{
    if (noun == m_noun)
        return;
    m_noun = noun;
    // The hint is made from the list and the noun together, so a new noun is announced like a new
    // list.
    Q_EMIT listChanged();
    Q_EMIT filterChanged();
}

void FilterBarModel::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged();
    // countText depends on the count as well as on the filter, so both signals go out.
    Q_EMIT filterChanged();
}

void FilterBarModel::setTypingWait(int ms)
{
    if (ms == m_wait.interval())
        return;
    // A wait already running starts over with the new length.
    m_wait.setInterval(ms);
    Q_EMIT typingWaitChanged();
}

bool FilterBarModel::live() const
{
    return m_list == FilterSheetModel::liveList();
}

bool FilterBarModel::on() const
{
    if (!m_state)
        return false;
    return live() ? m_state->views().channelFilter().active() : m_state->views().vodFilter(m_list).active();
}

int FilterBarModel::filterCount() const
{
    if (!m_state)
        return 0;
    return live() ? m_state->views().channelFilter().count() : m_state->views().vodFilter(m_list).count();
}

QString FilterBarModel::chipText() const
{
    const int n = filterCount();
    // With three filters the chip reads "Filters · 3"; with none it is the bare translated word.
    return n > 0 ? QStringLiteral("Filters · ") + QString::number(n) : brintle::tr(QStringLiteral("Filters"));
}

QString FilterBarModel::chipLabel() const
{
    const int n = filterCount();
    return n > 0 ? QStringLiteral("Filters, ") + QString::number(n) + QStringLiteral(" on")
                 : brintle::tr(QStringLiteral("Filters"));
}

QString FilterBarModel::countText() const
{
    // The count shows only while the filter is active; otherwise the text is empty.
    return on() ? QString::number(m_count) : QString();
}

QString FilterBarModel::hint() const
{
    return filterTitle(m_list, m_noun);
}

QString FilterBarModel::filterText() const
{
    if (!m_state)
        return {};
    return live() ? m_state->views().channelFilter().text() : m_state->views().vodFilter(m_list).text();
}

bool FilterBarModel::filterEmpty() const
{
    if (!m_state)
        return true;
    return live() ? m_state->views().channelFilter() == ChannelFilter::empty()
                  : m_state->views().vodFilter(m_list) == VodFilter::empty();
}

void FilterBarModel::applyText(const QString &text)
{
    if (!m_state)
        return;
    // The filter current now, not the one of the last keystroke: the sheet may have changed it.
    if (live())
        m_state->setChannelFilter(m_state->views().channelFilter().copyWith({.text = text}));
    else
        m_state->setVodFilter(m_list, m_state->views().vodFilter(m_list).copyWith({.text = text}));
}

void FilterBarModel::typed(const QString &text)
{
    m_fieldText = text;
    Q_EMIT fieldTextChanged();
    // Read before start(), which restarts a running timer, so only the first key of a burst
    // signals. With a wait of 300 ms, keys at 0, 100 and 200 ms lead to one applyText at 500 ms.
    const bool was = m_wait.isActive();
    m_wait.start();
    if (!was)
        Q_EMIT waitingChanged();
}

void FilterBarModel::cancelWait()
{
    if (!m_wait.isActive())
        return;
    m_wait.stop();
    Q_EMIT waitingChanged();
}

void FilterBarModel::clear()
{
    // Comes first, so that a pending keystroke cannot bring the old text back after the clear and
    // syncField is free to run.
    cancelWait();
    if (m_state) {
        if (live())
            m_state->setChannelFilter(ChannelFilter::empty());
        else
            m_state->setVodFilter(m_list, VodFilter::empty());
    }
    // Needed even when the filter was empty already: text typed but not yet applied is still in
    // the field, and this removes it.
    syncField();
}

void FilterBarModel::applySpoken(const QString &text)
{
    // Without this, text typed just before would be applied later and replace the spoken one.
    cancelWait();
    applyText(text);
    syncField();
}

VoiceInput::NameSource FilterBarModel::voiceNames() const
{
    if (!m_state)
        return {};
    const CatalogPtr &shown = m_state->views().shown();
    std::vector<MediaListPtr> lists;
    if (live())
        lists = {shown->live};
    else if (m_list == u"series")
        lists = {shown->series};
    else if (m_list == u"movie")
        lists = {shown->movies};
    else
        lists = {shown->movies, shown->series};
    // Copied because the recents are appended to it, after the favorites.
    MediaList first = m_state->lists().favoriteItems();
    const MediaList &recents = m_state->lists().recents();
    first.insert(first.end(), recents.begin(), recents.end());
    // The closure owns its names and list pointers, so it uses neither this model nor the state
    // when called later. likelyNames runs only at that call.
    return [first = std::move(first), lists = std::move(lists)] { return likelyNames(first, lists); };
}

void FilterBarModel::openSheet(QQuickItem *context)
{
    if (m_state)
        detach(showFilterSheet(context, m_state, m_list, m_noun), QStringLiteral("filter sheet"));
}

void FilterBarModel::stateChanged()
{
    // Only the step from filled to empty cancels the wait. If an empty filter were enough, any
    // unrelated state change would drop the first word being typed, which is not in the filter
    // yet.
    const bool empty = filterEmpty();
    // Cleared elsewhere (the sheet's "Clear all", another bar): the clear wins over the typing.
    if (empty && !m_wasEmpty)
        cancelWait();
    m_wasEmpty = empty;
    Q_EMIT filterChanged();
    syncField();
}

void FilterBarModel::syncField()
{
    // The timeout handler calls this again once the typed text is applied.
    if (m_wait.isActive())
        return;
    const QString text = filterText();
    if (text == m_fieldText)
        return;
    m_fieldText = text;
    Q_EMIT fieldTextChanged();
}

} // namespace brintle
