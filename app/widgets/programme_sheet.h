#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "services/guide/xmltv.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class QQuickItem;

namespace brintle {

class AppState;
class SettingsState;

// The day a programme starts on as the sheet names it: "Today", "Tomorrow", "Yesterday" by the
// calendar date of `now`'s local day and the days beside it, else like "Mon 10/3". Calendar
// dates rather than now ± 24 hours, which name the wrong day around a daylight-saving change.
[[nodiscard]] QString programmeDay(const QDateTime &time, const QDateTime &now);

// What the reminder row says while a programme has a reminder (`has`) or not.
struct ReminderRow {
    bool has = false;
    QString title;
    QString detail;

    [[nodiscard]] static ReminderRow of(bool has, int lead, const QDateTime &start, bool use24h);
};

enum class SheetRowKind { reminder, catchUp, live };

struct SheetRow {
    SheetRowKind kind = SheetRowKind::live;
    QString icon;
    QString title;
    QString detail;
};

// Behind ProgrammeSheet.qml: the programme's texts and rows, worked out once at opening from the
// clock and the state; only the reminder row follows the state while the sheet is open. A row's
// action asks the view to close first, then does what it says.
class ProgrammeSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showProgrammeSheet")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString whenLine READ whenLine CONSTANT FINAL)
    Q_PROPERTY(QString description READ description CONSTANT FINAL)
    Q_PROPERTY(bool hasDescription READ hasDescription CONSTANT FINAL)
    Q_PROPERTY(bool showReminder READ showReminder CONSTANT FINAL)
    Q_PROPERTY(bool showCatchUp READ showCatchUp CONSTANT FINAL)
    Q_PROPERTY(bool showLive READ showLive CONSTANT FINAL)
    Q_PROPERTY(QString catchUpTitle READ catchUpTitle CONSTANT FINAL)
    Q_PROPERTY(QString catchUpDetail READ catchUpDetail CONSTANT FINAL)
    Q_PROPERTY(QString liveTitle READ liveTitle CONSTANT FINAL)
    Q_PROPERTY(QString liveDetail READ liveDetail CONSTANT FINAL)
    // "reminder", "catchUp" or "live": the row that takes the focus when the sheet opens.
    Q_PROPERTY(QString firstFocus READ firstFocus CONSTANT FINAL)
    Q_PROPERTY(bool reminderSet READ reminderSet NOTIFY reminderChanged FINAL)
    Q_PROPERTY(QString reminderTitle READ reminderTitle NOTIFY reminderChanged FINAL)
    Q_PROPERTY(QString reminderDetail READ reminderDetail NOTIFY reminderChanged FINAL)

public:
    using Clock = std::function<QDateTime()>;

    // `context` is the place the sheet was opened from: notices go there.
    ProgrammeSheetModel(AppState *state, SettingsState *settings, MediaItemPtr channel, Programme programme,
                        MediaList channels, QQuickItem *context, const Clock &clock = {}, QObject *parent = nullptr);
    ~ProgrammeSheetModel() override;

    // Where the live and catch-up rows open the player.
    void setNavigator(Navigator *navigator) { m_navigator = navigator; }

    [[nodiscard]] const QString &title() const { return m_programme.title; }
    [[nodiscard]] const QString &whenLine() const { return m_whenLine; }
    [[nodiscard]] QString description() const;
    [[nodiscard]] bool hasDescription() const { return m_programme.desc.has_value() && !m_programme.desc->isEmpty(); }
    [[nodiscard]] bool onNow() const { return m_onNow; }
    [[nodiscard]] bool past() const { return m_past; }
    [[nodiscard]] bool future() const { return !m_onNow && !m_past; }
    [[nodiscard]] bool showReminder() const { return future(); }
    [[nodiscard]] bool showCatchUp() const { return m_catchUp; }
    [[nodiscard]] bool showLive() const { return !m_past || !m_catchUp; }
    [[nodiscard]] QString catchUpTitle() const;
    [[nodiscard]] QString catchUpDetail() const;
    [[nodiscard]] QString liveTitle() const;
    [[nodiscard]] QString liveDetail() const;
    [[nodiscard]] QString firstFocus() const;
    [[nodiscard]] const ReminderRow &reminder() const { return m_reminder; }
    [[nodiscard]] bool reminderSet() const { return m_reminder.has; }
    [[nodiscard]] const QString &reminderTitle() const { return m_reminder.title; }
    [[nodiscard]] const QString &reminderDetail() const { return m_reminder.detail; }
    // The shown rows top to bottom; the first takes the focus.
    [[nodiscard]] std::vector<SheetRow> rows() const;

    // Runs a row's action ("reminder", "catchUp" or "live") after asking the view to close.
    Q_INVOKABLE void activate(const QString &row);

Q_SIGNALS:
    void reminderChanged();
    void closeRequested();

private:
    void readReminder();
    QCoro::Task<> toggleReminder();

    QPointer<AppState> m_state;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    MediaItemPtr m_channel;
    Programme m_programme;
    MediaList m_channels;
    QPointer<QQuickItem> m_context;
    bool m_onNow = false;
    bool m_past = false;
    bool m_catchUp = false;
    bool m_canCatchUp = false;
    int m_minutes = 0;
    bool m_use24h = true;
    QString m_whenLine;
    ReminderRow m_reminder;
};

// Opens the sheet of one programme of `channel` over the window of `context`; `channels` is the
// list it was picked from, handed on as the play queue. Ends when the sheet has closed.
QCoro::Task<> showProgrammeSheet(QQuickItem *context, ScreenObjects objects, MediaItemPtr channel, Programme programme,
                                 MediaList channels, ProgrammeSheetModel::Clock clock = {});

} // namespace brintle
