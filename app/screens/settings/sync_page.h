#pragma once

#include "models/media.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/sync_state.h")

class QQuickItem;

namespace brintle {

class AppState;
class SyncState;

// Asks for the password of a source that arrived through sync without one. A non-empty
// password saved in the dialog goes to AppState, which stores it on this device and loads the
// source when it is the active one; Cancel, an empty password or a closed screen change nothing.
QCoro::Task<> askSourcePassword(QQuickItem *context, AppState *app, Source source);

// What the sync page shows of the sync state, taken at one moment.
struct SyncSnapshot {
    bool signedIn = false;
    bool busy = false;
    std::optional<QString> error;
    std::optional<QDateTime> lastSync;
    bool keptFavorites = false;
    QString server;
    QString email;
    bool autoSync = true;

    [[nodiscard]] static SyncSnapshot of(const SyncState &sync);
};

// One entry of the sync page, top to bottom.
struct SyncRow {
    enum class Kind { paragraph, header, error, note, info, action, toggle };

    QString id;
    Kind kind = Kind::paragraph;
    // English for headers and info rows (their controls translate it), translated for the rest.
    QString title;
    QString subtitle;
    // An info row's value; shown as it is.
    QString value;
    QString icon;
    bool enabled = true;
    // Drawn in the accent colour: a dangerous action.
    bool accent = false;
    // A switch row's state.
    bool on = false;

    friend bool operator==(const SyncRow &, const SyncRow &) = default;
};

// How long ago the last sync was: "just now" under 45 seconds (and for a time ahead of `now`),
// then whole minutes below the hour, whole hours up to 23, then whole days.
[[nodiscard]] QString syncAgo(const QDateTime &last, const QDateTime &now);
// The server as the page shows it: without a leading "http://" or "https://".
[[nodiscard]] QString syncServerShown(const QString &server);
// The server as the account dialog starts with it: without a leading "https://" only, so a
// plain http address stays recognisable as one.
[[nodiscard]] QString syncServerTyped(const QString &server);
// The page's rows for this state, signed in or out, at the time `now`.
[[nodiscard]] std::vector<SyncRow> syncPageRows(const SyncSnapshot &state, const QDateTime &now);

// The rows as the page's list shows them. A row that keeps its id changes in place, and rows
// that come or go are inserted or removed alone, so the row with the focus keeps it.
class SyncRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SyncPageModel")

public:
    // SyncRow::Kind, for QML.
    enum Kind { Paragraph, Header, Error, Note, Info, Action, Toggle };
    Q_ENUM(Kind)
    enum Roles {
        IdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        SubtitleRole,
        ValueRole,
        IconRole,
        EnabledRole,
        AccentRole,
        OnRole
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const std::vector<SyncRow> &rows() const { return m_rows; }
    // The row with this id, or null.
    [[nodiscard]] const SyncRow *find(const QString &id) const;
    void setRows(std::vector<SyncRow> rows);

private:
    std::vector<SyncRow> m_rows;
};

// The "Sync" settings page: signing in to the user's own sync server or creating an account
// there, when the device last synced, syncing at once, automatic sync, the password, signing
// out and deleting the account. It keeps nothing of its own: the rows are built again from the
// sync state whenever it changes, and every action goes through the state's operations.
class SyncPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SyncState *sync READ sync WRITE setSync NOTIFY syncChanged FINAL)
    Q_PROPERTY(brintle::SyncRows *rows READ rows CONSTANT FINAL)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed FINAL)

public:
    explicit SyncPageModel(QObject *parent = nullptr);
    ~SyncPageModel() override;

    [[nodiscard]] SyncState *sync() const;
    void setSync(SyncState *sync);
    [[nodiscard]] SyncRows *rows() { return &m_rows; }
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    // The wall clock the last sync's age is counted to; empty: the system's.
    void setClock(std::function<QDateTime()> clock);

    // What the row `id` does; a row that is disabled (or gone) does nothing. `context` is the
    // row, which the dialogs open over.
    Q_INVOKABLE void activate(const QString &id, QQuickItem *context);
    // The first row that takes the focus (an action that is on, or the switch); -1 for none.
    Q_INVOKABLE [[nodiscard]] int firstFocusable() const;

    // The account dialog: signs in, or creates the account with `create`; ends when it closes.
    static QCoro::Task<> account(QQuickItem *context, SyncState *sync, bool create);
    // What the rows start, for code that awaits them.
    QCoro::Task<> changePassword(QQuickItem *context);
    QCoro::Task<> deleteAccount(QQuickItem *context);
    QCoro::Task<> signOut(QQuickItem *context);

Q_SIGNALS:
    void changed();
    void syncChanged();
    // The rows switched between signed in and out, or one of the page's dialogs ended: the
    // row that had the focus may be gone.
    void settle();

private:
    void rebuild();
    QCoro::Task<> ended(QCoro::Task<> dialog);

    QPointer<SyncState> m_sync;
    std::function<QDateTime()> m_clock;
    SyncRows m_rows;
    bool m_signedIn = false;
};

// One of the sync page's dialogs while it is open (the account, password or delete dialog): its
// fields, its last error and whether its request runs. The request takes the fields as typed;
// the sync state and the server judge them. Success ends the dialog (`done`); a refusal is
// shown and the dialog stays. An answer that arrives after the dialog closed is dropped, and the
// typed passwords are cleared when it closes.
class SyncDialog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the sync page")
    Q_PROPERTY(Kind kind READ kind CONSTANT FINAL)
    Q_PROPERTY(bool create READ create CONSTANT FINAL)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged FINAL)
    // The password, or the current one when changing it.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool working READ working NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool passwordShown READ passwordShown NOTIFY stateChanged FINAL)

public:
    enum class Kind { account, password, remove };
    Q_ENUM(Kind)

    SyncDialog(Kind kind, SyncState *sync, bool create = false, QObject *parent = nullptr);
    ~SyncDialog() override;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool create() const { return m_create; }
    [[nodiscard]] const QString &server() const { return m_server; }
    void setServer(const QString &server);
    [[nodiscard]] const QString &email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] const QString &newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &password);
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] bool passwordShown() const { return m_passwordShown; }
    [[nodiscard]] bool isClosed() const { return m_closed; }

    // Runs the dialog's request; nothing while one runs or once closed.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void togglePasswordShown();
    // The dialog closed, by its buttons, Back or a click outside.
    Q_INVOKABLE void close();

    // The request as submit runs it, for code that awaits it.
    QCoro::Task<> run();

Q_SIGNALS:
    // The request succeeded: the dialog closes with a positive answer.
    void done();
    void fieldsChanged();
    void stateChanged();

private:
    Kind m_kind;
    QPointer<SyncState> m_sync;
    bool m_create;
    QString m_server;
    QString m_email;
    QString m_password;
    QString m_newPassword;
    QString m_error;
    bool m_working = false;
    bool m_passwordShown = false;
    bool m_closed = false;
};

} // namespace brintle
