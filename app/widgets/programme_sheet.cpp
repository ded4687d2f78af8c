/*
 * Works out what the sheet for one guide programme says and carries out the row the user picks.
 * The constructor reads the clock once and fixes the time flags and the when-line; the texts and
 * rows are derived from those fields on request. The reminder row is the exception: readReminder
 * computes it again when the state or the language changes. A pick goes through activate, which
 * copies what it needs, asks the view to close and then hands over to the navigator or to the
 * detached changeReminder. showProgrammeSheet builds the model, gives it the navigator and then
 * passes its ownership to the popup.
 */
#include "widgets/programme_sheet.h"

#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <array>

namespace brintle {

namespace {

// Joining texts of the when-line and the rows' second lines, English in every language.
const QString kDot = QStringLiteral("  ·  ");

// Takes Qt's day numbers, 1 for Monday to 7 for Sunday. An invalid date gives 0, which the clamp
// turns into Monday, so at() cannot throw.
QString weekday(int day)
{
    static const std::array<const char *, 7> names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return tr(QString::fromLatin1(names.at(std::clamp(day, 1, 7) - 1)));
}

QString channelName(const MediaItemPtr &channel)
{
    return channel ? channel->name : QString();
}

// The reminder row's action, after the sheet has gone: it holds nothing of the sheet.
QCoro::Task<> changeReminder(QPointer<AppState> state, MediaItemPtr channel, Programme programme,
                             QPointer<QQuickItem> context, QPointer<ToastHost> notices, bool has, bool use24h)
{
    QString notice;
    // `has` is what the row showed when it was picked, so the action matches the text the user saw
    // even if the state has changed since.
    if (has) {
        const ReminderList &list = state->lists().reminders();
        const qint64 at = programme.start.toMSecsSinceEpoch();
        // A reminder is identified by channel key and start time in milliseconds; the title plays
        // no part. When none matches, it is already gone and the coroutine ends without a notice.
        const auto found =
            std::ranges::find_if(list, [&](const Reminder &r) { return r.ch == channel->key() && r.at == at; });
        if (found == list.end())
            co_return;
        auto removing = state->reminderBook().remove(*found);
        co_await std::move(removing);
        notice = brintle::tr(QStringLiteral("Reminder removed"));
    } else {
        auto adding = state->reminderBook().add(*channel, programme);
        const ReminderBook::Added added = co_await std::move(adding);
        // Three outcomes: not added, added with a system notification, or added for display inside
        // the app only. The last one tells the user how to get more.
        if (!added.added)
            notice = brintle::tr(QStringLiteral("That programme has already started"));
        else if (added.system)
            notice = QStringLiteral("Reminder set for ") + fmtTime(programme.start, use24h);
        else
            notice = brintle::tr(QStringLiteral("Reminder set. It shows in the app while it is open (allow "
                                                "notifications to get it when it is closed)"));
    }
    // Checked after the awaits, because the place the sheet was opened from can disappear while
    // the coroutine is suspended.
    if (notices && context)
        notices->show(context, notice);
}

} // namespace

QString programmeDay(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return brintle::tr(QStringLiteral("Today"));
    if (day == today.addDays(1))
        return brintle::tr(QStringLiteral("Tomorrow"));
    if (day == today.addDays(-1))
        return brintle::tr(QStringLiteral("Yesterday"));
    // Day before month, unpadded and without a year: 4 December ends in "4/12".
    return weekday(day.dayOfWeek()) + QLatin1Char(' ') + QString::number(day.day()) + QLatin1Char('/')
        + QString::number(day.month());
}

ReminderRow ReminderRow::of(bool has, int lead, const QDateTime &start, bool use24h)
{
    if (has)
        return {true, brintle::tr(QStringLiteral("Remove the reminder")),
                QStringLiteral("You will be told %1 min before it starts").arg(lead)};
    return {false, brintle::tr(QStringLiteral("Remind me")),
            QStringLiteral("A notification %1 min before %2").arg(lead).arg(fmtTime(start, use24h))};
}

ProgrammeSheetModel::ProgrammeSheetModel(AppState *state, SettingsState *settings, MediaItemPtr channel,
                                         Programme programme, MediaList channels, QQuickItem *context,
                                         const Clock &clock, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_settings(settings),
      m_channel(std::move(channel)),
      m_programme(std::move(programme)),
      m_channels(std::move(channels)),
      m_context(context)
{
    // An empty clock means the system time. This single reading serves the flags, the catch-up
    // check and the day name, so they cannot disagree across a minute or midnight.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    // The start belongs to the programme and the stop does not: for 20:00 to 21:00, 20:00 is on
    // now and 21:00 is already past. With neither flag set the programme lies in the future.
    m_onNow = m_programme.start <= now && m_programme.stop > now;
    m_past = m_programme.stop <= now;
    // Two separate questions: whether the channel has catch-up at all, and whether this programme
    // can be had from it at `now`. liveDetail uses the first to explain a no to the second.
    m_canCatchUp = m_state && m_channel && m_state->details().canCatchUp(*m_channel);
    m_catchUp = m_state && m_channel && m_state->details().catchUpFor(*m_channel, m_programme, now);
    // Whole minutes, rounded down: 150 s gives 2, and 59 s gives 0, which leaves the duration out
    // of the when-line below.
    m_minutes = static_cast<int>(m_programme.start.secsTo(m_programme.stop) / 60);
    m_use24h = m_settings ? m_settings->use24h() : true;

    m_whenLine = channelName(m_channel) + kDot + programmeDay(m_programme.start, now) + QStringLiteral("  ")
        + fmtTime(m_programme.start, m_use24h) + QStringLiteral(" to ") + fmtTime(m_programme.stop, m_use24h);
    if (m_minutes >= 1)
        m_whenLine += kDot + QString::number(m_minutes) + QStringLiteral(" min");
    if (m_onNow)
        m_whenLine += kDot + QStringLiteral("on now");

    if (m_state)
        connect(m_state, &AppState::changed, this, &ProgrammeSheetModel::readReminder);
    // m_reminder stores text that is already translated, so a new language needs a fresh read just
    // as a state change does.
    connect(L10n::instance(), &L10n::changed, this, &ProgrammeSheetModel::readReminder);
    // Must come after m_use24h is set, since the row's detail formats the start time with it.
    readReminder();
}

ProgrammeSheetModel::~ProgrammeSheetModel() = default;

QString ProgrammeSheetModel::description() const
{
    return hasDescription() ? *m_programme.desc
                            : brintle::tr(QStringLiteral("The guide has no description for this programme."));
}

QString ProgrammeSheetModel::catchUpTitle() const
{
    return m_onNow ? brintle::tr(QStringLiteral("Watch from the start"))
                   : brintle::tr(QStringLiteral("Watch from the archive"));
}

QString ProgrammeSheetModel::catchUpDetail() const
{
    const int days = m_channel ? m_channel->arch : 0;
    // One day gives "1 day of", seven give "7 days of". The suffix and the name go in through one
    // arg() call, so a channel name that contains something like "%2" is not taken for a
    // placeholder.
    return QStringLiteral("The provider keeps %1 day%2 of %3")
        .arg(days)
        .arg(days == 1 ? QString() : QStringLiteral("s"), channelName(m_channel));
}

QString ProgrammeSheetModel::liveTitle() const
{
    if (!m_past)
        return m_onNow ? brintle::tr(QStringLiteral("Watch live"))
                       : QStringLiteral("Watch ") + channelName(m_channel) + QStringLiteral(" now");
    return brintle::trf(QStringLiteral("Watch {name} now"), {{QStringLiteral("name"), channelName(m_channel)}});
}

QString ProgrammeSheetModel::liveDetail() const
{
    if (!m_past)
        return {};
    // m_canCatchUp is true only with a channel, so m_channel can be dereferenced here.
    if (m_canCatchUp)
        return QStringLiteral("This programme is older than the %1 days the provider keeps").arg(m_channel->arch);
    return brintle::tr(QStringLiteral("This channel has no catch-up"));
}

// Has to follow the order of rows(), whose first entry takes the focus. Falling back to "live" is
// sound: without the reminder and catch-up rows the programme is on now or past without catch-up,
// and showLive holds in both cases.
QString ProgrammeSheetModel::firstFocus() const
{
    if (showReminder())
        return QStringLiteral("reminder");
    return showCatchUp() ? QStringLiteral("catchUp") : QStringLiteral("live");
}

// Never empty. A past programme gets exactly one row, catch-up if it is available and live
// otherwise; a future one gets the reminder and live rows at least.
std::vector<SheetRow> ProgrammeSheetModel::rows() const
{
    std::vector<SheetRow> out;
    if (showReminder())
        out.push_back({SheetRowKind::reminder,
                       m_reminder.has ? QStringLiteral("notifications_active") : QStringLiteral("notifications_none"),
                       m_reminder.title, m_reminder.detail});
    if (showCatchUp())
        out.push_back({SheetRowKind::catchUp, QStringLiteral("history"), catchUpTitle(), catchUpDetail()});
    if (showLive())
        out.push_back({SheetRowKind::live, QStringLiteral("live_tv"), liveTitle(), liveDetail()});
    return out;
}

void ProgrammeSheetModel::readReminder()
{
    const bool has = m_state && m_channel && m_state->reminderBook().has(*m_channel, m_programme);
    const int lead = m_state ? m_state->reminderLead() : 5;
    ReminderRow row = ReminderRow::of(has, lead, m_programme.start, m_use24h);
    // The state announces changes of many kinds, so the view is told only when something in the
    // row differs.
    if (row.has == m_reminder.has && row.title == m_reminder.title && row.detail == m_reminder.detail)
        return;
    m_reminder = std::move(row);
    Q_EMIT reminderChanged();
}

void ProgrammeSheetModel::activate(const QString &row)
{
    // Everything the action needs is taken first: the sheet and this object go as it closes.
    const QPointer<QQuickItem> context = m_context;
    const QPointer<AppState> state = m_state;
    const QPointer<SettingsState> settings = m_settings;
    const QPointer<Navigator> navigator = m_navigator;
    const MediaItemPtr channel = m_channel;
    const Programme programme = m_programme;
    const MediaList channels = m_channels;
    const bool has = m_reminder.has;
    const bool use24h = m_use24h;
    // The toast host is looked up while the context is still in place, before the view is asked to
    // close.
    const QPointer<ToastHost> notices = context ? ToastHost::of(context) : nullptr;
    // Without these the pick does nothing and the sheet stays open.
    if (!state || !settings || !channel)
        return;
    // A directly connected view may react inside this emit and destroy the model, so from here on
    // only the local copies may be used, no members.
    Q_EMIT closeRequested();
    if (!context)
        return;
    // An unknown row name, or a player row without a navigator, just closes the sheet.
    if (row == QLatin1String("reminder")) {
        detach(changeReminder(state, channel, programme, context, notices, has, use24h),
               QStringLiteral("programme reminder"));
    } else if (row == QLatin1String("catchUp") && navigator) {
        navigator->openCatchUp(channel, programme);
    } else if (row == QLatin1String("live") && navigator) {
        navigator->openItem(channel, channels);
    }
}

QCoro::Task<> showProgrammeSheet(QQuickItem *context, ScreenObjects objects, MediaItemPtr channel, Programme programme,
                                 MediaList channels, ProgrammeSheetModel::Clock clock)
{
    auto model = std::make_unique<ProgrammeSheetModel>(objects.app, objects.settings, std::move(channel),
                                                       std::move(programme), std::move(channels), context, clock);
    // Needed before the popup opens, as activate ignores the live and catch-up rows without a
    // navigator.
    model->setNavigator(objects.navigator);
    QVariantMap properties;
    // The raw pointer is taken while `model` still owns the object; the move into openPopup below
    // leaves `model` null.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    // Built before it is awaited: GCC 12 destroys a temporary inside co_await twice.
    auto opening = openPopup(context, Popup::Kind::Programme, std::move(properties), std::move(model));
    co_await std::move(opening);
}

} // namespace brintle
