/*
 * Shows the stored reminders as rows of text and lets the user remove one or choose how early they
 * fire. AppState supplies the reminders and SettingsState the clock format and lead; a change in
 * either, or in the language, runs rebuild(). That formats all rows again, and ReminderRows turns
 * the difference into removals, updates or a reset. Edits go through the app's reminder book
 * instead of touching the rows directly.
 */
#include "screens/settings/reminders_page.h"

#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

namespace {

// The lead of a page shown without settings, as the settings' own default.
constexpr int kDefaultLead = 5;

} // namespace

// Both dates are taken in the given zone, so "Today" means that zone's day. With now at 23:30 UTC
// on 6 March and a zone two hours ahead, it is already 7 March there, and a start on the 7th reads
// "Today". Other days are written day first: 9 March gives "9/3 " and the time.
QString reminderWhen(const Reminder &reminder, const QDateTime &now, const QTimeZone &zone, bool use24h)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(reminder.at, zone);
    const QDate day = start.date();
    const QString clock = fmtTime(start, use24h, zone);
    if (day == now.toTimeZone(zone).date())
        return QStringLiteral("Today ") + clock;
    return QStringLiteral("%1/%2 ").arg(day.day()).arg(day.month()) + clock;
}

int ReminderRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReminderRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case ProgrammeRole:
        return row.reminder.title;
    case LineRole:
        return row.line;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReminderRows::roleNames() const
{
    return {{ProgrammeRole, "programme"}, {LineRole, "line"}};
}

void ReminderRows::setRows(std::vector<Row> rows)
{
    auto same = [](const Row &a, const Row &b) { return ReminderBook::same(a.reminder, b.reminder); };
    // Reminders gone from a list that is otherwise the same leave as rows of their own, so the
    // rows that stay keep their items and their focus.
    std::size_t kept = 0;
    // Walks the old rows once, advancing in the new list at each match. Old A, B, C and new A, C
    // give kept = 2, the whole new list, so B can simply be removed. New A, D gives 1, and an
    // added or reordered reminder likewise falls short and resets the model.
    for (const Row &row : m_rows)
        if (kept < rows.size() && same(row, rows[kept]))
            ++kept;
    if (kept != rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The index stays put after a removal, because the next row has moved into that place.
    for (std::size_t i = 0; i < m_rows.size();) {
        if (i < rows.size() && same(m_rows[i], rows[i])) {
            ++i;
            continue;
        }
        beginRemoveRows({}, int(i), int(i));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
        endRemoveRows();
    }
    // Both lists now hold the same reminders in the same order, so they can be compared by index.
    // A line can still differ, for instance when its date has become "Today".
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

RemindersPageModel::RemindersPageModel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &RemindersPageModel::rebuild);
}

RemindersPageModel::~RemindersPageModel() = default;

void RemindersPageModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_appWatch);
    m_app = app;
    if (m_app)
        m_appWatch = connect(m_app, &AppState::changed, this, &RemindersPageModel::rebuild);
    Q_EMIT appChanged();
    rebuild();
}

void RemindersPageModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_settingsWatch);
    m_settings = settings;
    if (m_settings)
        m_settingsWatch = connect(m_settings, &SettingsState::changed, this, &RemindersPageModel::rebuild);
    Q_EMIT settingsChanged();
    rebuild();
}

// An empty function brings back the system time, see now().
void RemindersPageModel::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    rebuild();
}

void RemindersPageModel::setZone(const QTimeZone &zone)
{
    m_zone = zone;
    rebuild();
}

QDateTime RemindersPageModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void RemindersPageModel::rebuild()
{
    std::vector<ReminderRows::Row> rows;
    if (m_app) {
        // An unset or invalid zone means the system's, asked for again on each rebuild.
        const QTimeZone zone = m_zone.isValid() ? m_zone : QTimeZone::systemTimeZone();
        // Read once, so that all rows are judged against the same moment.
        const QDateTime at = now();
        // Without settings the 24-hour clock is used.
        const bool use24h = !m_settings || m_settings->use24h();
        for (const Reminder &reminder : m_app->lists().reminders())
            rows.push_back(
                {reminder, reminder.name + QStringLiteral("  \u00B7  ") + reminderWhen(reminder, at, zone, use24h)});
    }
    m_rows.setRows(std::move(rows));
    Q_EMIT changed();
}

// The settings win over the app's own value; the constant serves only when both are missing.
int RemindersPageModel::lead() const
{
    if (m_settings)
        return m_settings->reminderLead();
    return m_app ? m_app->reminderLead() : kDefaultLead;
}

QVariantList RemindersPageModel::leadOptions() const
{
    QVariantList options;
    for (const int minutes : kLeads)
        options.append(
            QVariantMap{{QStringLiteral("value"), minutes},
                        {QStringLiteral("label"), QString::number(minutes) + QStringLiteral(" min before")}});
    return options;
}

// The desktop notifier shows a notification only while Brintle runs: the promise that one
// arrives when it is closed would be wrong here, whatever the notifier reports.
QString RemindersPageModel::infoTitle() const
{
    return brintle::tr(QStringLiteral("On this device a reminder shows as a banner while Brintle is open."));
}

QString RemindersPageModel::infoSubtitle() const
{
    return brintle::tr(QStringLiteral("Phones, iPads and Macs can also send a notification when it is closed."));
}

QCoro::Task<> RemindersPageModel::chooseLead(int minutes)
{
    // Choosing the lead already stored does nothing, which spares a rescheduling.
    if (!m_settings || !m_app || minutes == m_settings->reminderLead())
        co_return;
    // Stored before the rescheduling starts, so the new lead is in the settings by then.
    m_settings->set(QStringLiteral("reminderLead"), minutes);
    QPointer<AppState> app = m_app;
    auto scheduling = app->reminderBook().reschedule();
    co_await std::move(scheduling);
}

void RemindersPageModel::setLead(int minutes)
{
    detach(chooseLead(minutes), QStringLiteral("reminder lead"));
}

QCoro::Task<> RemindersPageModel::removeReminder(int row)
{
    if (!m_app || row < 0 || row >= m_rows.rowCount())
        co_return;
    // Copied, because removing the reminder rebuilds the rows and a reference into them would
    // dangle during the wait.
    const Reminder reminder = m_rows.rows()[std::size_t(row)].reminder;
    auto removing = m_app->reminderBook().remove(reminder);
    co_await std::move(removing);
}

// Returns the row that should be current afterwards, or -1 for a bad row or an empty list.
int RemindersPageModel::remove(int row)
{
    if (!m_app || row < 0 || row >= m_rows.rowCount())
        return -1;
    // The list changes before the first wait, so the rows are already the new ones on return.
    detach(removeReminder(row), QStringLiteral("reminder removal"));
    const int left = m_rows.rowCount();
    // The row below moves up into the gap, so the number stays the same unless the last row went:
    // removing row 2 of three leaves two rows and gives min(2, 1) = 1.
    return left == 0 ? -1 : std::min(row, left - 1);
}

} // namespace brintle
