/*
 * Works out what the preview beside the guide shows: the size of its video, the channel's name and
 * logo, and the title, times and description of one programme. The setters store inputs and
 * signal; the getters compute their answer anew from those inputs, the settings and the clock.
 * Title, time line and description all go through shown(), which prefers a programme chosen from
 * outside to the one on now. The layout setting, read through view(), decides sizes and how much
 * text appears.
 */
#include "screens/guide/guide_preview.h"

#include "active_theme.h"
#include "navigation/navigator.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "screens/guide/guide_screen.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <algorithm>

namespace brintle {

GuidePreviewModel::GuidePreviewModel(QObject *parent) : QObject(parent) {}

GuidePreviewModel::~GuidePreviewModel() = default;

void GuidePreviewModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

void GuidePreviewModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

// Both connections are dropped and made again whichever input was replaced, so no state is
// connected twice. The settings matter as well as the guide, since the hour format and the layout
// come from them.
void GuidePreviewModel::connectInputs()
{
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &GuidePreviewModel::changed);
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &GuidePreviewModel::changed);
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

QVariant GuidePreviewModel::channelVariant() const
{
    return m_channel ? QVariant::fromValue(m_channel) : QVariant();
}

// A value that holds no item converts to null, which clears the channel: name and logo become
// empty and the title falls back to the missing-guide text.
void GuidePreviewModel::setChannelVariant(const QVariant &channel)
{
    setChannel(channel.value<MediaItemPtr>());
}

void GuidePreviewModel::setChannel(MediaItemPtr channel)
{
    if (channel == m_channel)
        return;
    m_channel = std::move(channel);
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

QVariant GuidePreviewModel::programmeVariant() const
{
    return GuideScreenModel::programmeVariant(m_programme);
}

void GuidePreviewModel::setProgrammeVariant(const QVariant &programme)
{
    setProgramme(GuideScreenModel::programmeOf(programme));
}

// Signals even when the same programme is set again, unlike setChannel(). An empty value hands the
// choice back to whatever is on now.
void GuidePreviewModel::setProgramme(std::optional<Programme> programme)
{
    m_programme = std::move(programme);
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

QVariantList GuidePreviewModel::channelsVariant() const
{
    return mediaVariants(m_channels);
}

void GuidePreviewModel::setChannelsVariant(const QVariantList &channels)
{
    MediaList list;
    for (const QVariant &entry : channels)
        if (auto item = entry.value<MediaItemPtr>())
            list.push_back(std::move(item));
    setChannels(std::move(list));
}

// No text or size here is computed from this list, so changed() is not signalled.
void GuidePreviewModel::setChannels(MediaList channels)
{
    if (channels == m_channels)
        return;
    m_channels = std::move(channels);
    Q_EMIT inputsChanged();
}

void GuidePreviewModel::setWindowWidth(qreal width)
{
    // The comparison is relative, so rounding noise from layout does not start another round of
    // updates.
    if (qFuzzyCompare(width, m_windowWidth))
        return;
    m_windowWidth = width;
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void GuidePreviewModel::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(height, m_windowHeight))
        return;
    m_windowHeight = height;
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void GuidePreviewModel::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(width, m_availableWidth))
        return;
    m_availableWidth = width;
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

// The clock decides which programme is on now, so the texts must be read again.
void GuidePreviewModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    Q_EMIT changed();
}

QDateTime GuidePreviewModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool GuidePreviewModel::use24h() const
{
    return m_settings ? m_settings->use24h() : true;
}

GuideView GuidePreviewModel::view() const
{
    return parseGuideView(m_settings ? m_settings->guideView() : QString());
}

GuideVideoSize GuidePreviewModel::videoSize() const
{
    // An available width of 0 or less counts as not set and the window's width is used. With a
    // window of 1200 and 900 available, 900 less the margins goes to guideVideoSize(); the floor
    // of 0 keeps a very narrow space from giving a negative width.
    const qreal width = m_availableWidth > 0 ? std::min(m_windowWidth, m_availableWidth) : m_windowWidth;
    return guideVideoSize(view(), std::max(0.0, width - kMargins), m_windowHeight);
}

qreal GuidePreviewModel::videoWidth() const
{
    return videoSize().width;
}

qreal GuidePreviewModel::videoHeight() const
{
    return videoSize().height;
}

QString GuidePreviewModel::fit() const
{
    return theater() ? QStringLiteral("contain") : QStringLiteral("cover");
}

QString GuidePreviewModel::channelName() const
{
    return m_channel ? m_channel->name : QString();
}

QString GuidePreviewModel::logo() const
{
    return m_channel ? m_channel->poster.value_or(QString()) : QString();
}

// One pass finds the first programme on now and the first that starts later, both in list order,
// so "next" is the nearest one only if the list is sorted by start. Without an app state or a
// channel only a chosen programme can show.
GuidePreviewModel::Shown GuidePreviewModel::shown() const
{
    Shown out;
    const ProgrammeListPtr programmes = m_app && m_channel ? m_app->programmesFor(*m_channel) : nullptr;
    std::optional<Programme> current;
    const QDateTime at = now();
    if (programmes) {
        for (const Programme &p : *programmes) {
            // At 20:30 exactly, a programme from 20:00 to 20:30 is over and one starting at 20:30
            // is current. The strict test below keeps that same one from also being "next".
            if (!current && p.start <= at && at < p.stop)
                current = p;
            if (!out.next && p.start > at)
                out.next = p;
        }
    }
    // A chosen programme wins over the current one. If it is one at 22:00 while it is 20:10, it is
    // shown but "next" is cleared below, because the following programme was found from the clock
    // and not from the choice.
    out.programme = m_programme ? m_programme : current;
    // "Next" belongs to what is on now only.
    const bool isCurrent = out.programme && out.programme->start <= at && at < out.programme->stop;
    if (!isCurrent)
        out.next.reset();
    return out;
}

QString GuidePreviewModel::title() const
{
    const Shown s = shown();
    return s.programme ? s.programme->title : brintle::tr(QStringLiteral("No guide data"));
}

// Width is tested first: a preview that is not wide gets the heading size in any layout, and only
// a wide one tells compact from the rest.
int GuidePreviewModel::titleSize() const
{
    if (!wide())
        return TypeScale::heading;
    return view() == GuideView::compact ? TypeScale::title : TypeScale::display;
}

int GuidePreviewModel::titleLines() const
{
    return view() == GuideView::compact ? 2 : 4;
}

// In 24-hour form with a programme on now this reads like "20:00 – 20:30   Next 20:30 News". The
// "Next" part goes through translation as one sentence, so a language can reorder time and title.
QString GuidePreviewModel::timeLine() const
{
    const Shown s = shown();
    if (!s.programme)
        return {};
    const bool h24 = use24h();
    QString line = fmtTime(s.programme->start, h24) + QStringLiteral(" – ") + fmtTime(s.programme->stop, h24);
    if (s.next)
        line += brintle::trf(
            QStringLiteral("   Next {time} {title}"),
            {{QStringLiteral("time"), fmtTime(s.next->start, h24)}, {QStringLiteral("title"), s.next->title}});
    return line;
}

// The layout is tested before shown() is called, which saves walking the programme list when no
// description is wanted.
QString GuidePreviewModel::description() const
{
    if (view() != GuideView::large)
        return {};
    const Shown s = shown();
    return s.programme ? s.programme->desc.value_or(QString()) : QString();
}

void GuidePreviewModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
