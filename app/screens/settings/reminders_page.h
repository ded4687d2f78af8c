#pragma once

#include "services/guide/reminders.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// When a reminder's programme starts, as its row says it: "Today 20:15" on the day of `now`,
// otherwise day and month without leading zeros ("3/3 20:15"); both days and the clock are read
// in `zone`. Not translated.
[[nodiscard]] QString reminderWhen(const Reminder &reminder, const QDateTime &now, const QTimeZone &zone, bool use24h);

// The reminders as the reminders page lists them, in AppState's order (by start). Rows of the
// same reminders change in place, so the row that has the focus keeps it.
class ReminderRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RemindersPageModel")

public:
    struct Row {
        Reminder reminder;
        // The channel's name, "  ·  " and when it starts.
        QString line;
        bool operator==(const Row &) const = default;
    };
    enum Roles { ProgrammeRole = Qt::UserRole + 1, LineRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

// The "Reminders" page: how early reminders come, what the user can expect of them on this
// device, and the reminders waiting, each with its remove button. It holds nothing of its own:
// the rows are read from AppState and SettingsState again whenever either changes.
class RemindersPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)

    // The stored lead in minutes, and the choices of the row that sets it (maps of `value` and
    // English `label`).
    Q_PROPERTY(int lead READ lead NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList leadOptions READ leadOptions CONSTANT FINAL)
    // The information tile, translated.
    Q_PROPERTY(QString infoTitle READ infoTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString infoSubtitle READ infoSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(brintle::ReminderRows *reminders READ reminders CONSTANT FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)

public:
    static constexpr int kLeads[] = {1, 5, 10, 15, 30};

    explicit RemindersPageModel(QObject *parent = nullptr);
    ~RemindersPageModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    // The wall clock and the zone the rows' days and times are read in; empty or invalid: the
    // system's.
    void setClock(std::function<QDateTime()> clock);
    void setZone(const QTimeZone &zone);

    [[nodiscard]] int lead() const;
    [[nodiscard]] QVariantList leadOptions() const;
    [[nodiscard]] QString infoTitle() const;
    [[nodiscard]] QString infoSubtitle() const;
    [[nodiscard]] ReminderRows *reminders() { return &m_rows; }
    [[nodiscard]] bool empty() const { return m_rows.rowCount() == 0; }

    // Stores another lead and schedules every reminder again with it; the stored one does nothing.
    Q_INVOKABLE void setLead(int minutes);
    // Removes the reminder of `row` and cancels its notification. Answers the row to focus
    // next: the one that moved into its place, the one before it at the end, -1 when none is left.
    Q_INVOKABLE int remove(int row);

    // What the invokables start, for code that awaits them.
    QCoro::Task<> chooseLead(int minutes);
    QCoro::Task<> removeReminder(int row);

Q_SIGNALS:
    void changed();
    void appChanged();
    void settingsChanged();

private:
    [[nodiscard]] QDateTime now() const;
    void rebuild();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_appWatch;
    QMetaObject::Connection m_settingsWatch;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone;
    ReminderRows m_rows;
};

} // namespace brintle
