#pragma once

#include "services/sync/sync_api.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brintle {

class PreferencesStore;
class SecureKeyStore;

struct SyncStateOptions {
    // A run this long after the first change while none is pending.
    std::chrono::milliseconds changeDelay{45000};
    // A run every so often while signed in with automatic sync on.
    std::chrono::milliseconds period{600000};
    // How long closing the window waits for its last run.
    std::chrono::milliseconds closeLimit{5000};
    // The time a run ends at; empty: now.
    std::function<QDateTime()> clock;
    // Handed to every client; tests give theirs a shorter answer limit.
    SyncApiOptions api;
};

// Whether this device is signed in to the user's sync server, and the runs it starts: shortly
// after a change, every ten minutes, when the window goes away or comes back, and on request.
// Runs and sign-ins never overlap: a trigger that comes during one is dropped, and the next run
// picks up what it would have carried. The token lives only in the secure key store and in the
// client; passwords are never kept.
class SyncState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY updated FINAL)
    Q_PROPERTY(bool autoSync READ autoSync NOTIFY updated FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY updated FINAL)
    Q_PROPERTY(QString server READ server NOTIFY updated FINAL)
    Q_PROPERTY(QString email READ email NOTIFY updated FINAL)
    Q_PROPERTY(QString error READ errorText NOTIFY updated FINAL)
    Q_PROPERTY(QDateTime lastSync READ lastSyncTime NOTIFY updated FINAL)
    Q_PROPERTY(bool keptFavorites READ keptFavorites NOTIFY updated FINAL)

public:
    // Runs after a sync wrote local preferences, so the other state objects read them again.
    using Applied = std::function<void()>;

    static constexpr const char *kTokenKey = "sync:token";

    SyncState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
              SyncStateOptions options = {}, QObject *parent = nullptr);

    // Reads the saved account and its token; with both, this device is signed in.
    QCoro::Task<> init();

    // A client that holds a token: what the page and every automatic trigger go by.
    [[nodiscard]] bool signedIn() const { return m_client && m_client->token().has_value(); }
    [[nodiscard]] bool autoSync() const { return m_auto; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const QString &server() const { return m_server; }
    [[nodiscard]] const QString &email() const { return m_email; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }
    [[nodiscard]] const std::optional<QDateTime> &lastSync() const { return m_lastSync; }
    [[nodiscard]] QDateTime lastSyncTime() const { return m_lastSync.value_or(QDateTime()); }
    [[nodiscard]] bool keptFavorites() const { return m_keptFavorites; }
    [[nodiscard]] std::chrono::milliseconds closeLimit() const { return m_options.closeLimit; }
    // A run is due after a change.
    [[nodiscard]] bool changePending() const { return m_changeTimer.isActive(); }
    // The device name every sign-in sends.
    [[nodiscard]] static QString device();

    void setOnApplied(Applied onApplied) { m_onApplied = std::move(onApplied); }
    [[nodiscard]] const Applied &onApplied() const { return m_onApplied; }

    // Something synced changed here: a quiet run 45 s after the first change.
    void changed();
    // The window went away or came back: a quiet run.
    void lifecycle();
    // One run unless signed out or busy; a quiet run keeps the last error until it ends.
    QCoro::Task<> syncNow(bool quiet = false);
    // Signs in, or creates the account, then runs the first sync; none, or the error text.
    QCoro::Task<std::optional<QString>> signIn(QString server, QString email, QString password, bool create);
    void setAuto(bool on);
    // Ends the sign-in here; server, e-mail, the automatic flag and all data stay.
    QCoro::Task<> signOut();
    // Deletes the account on the server, then signs out; none, or the server's sentence.
    QCoro::Task<std::optional<QString>> deleteAccount(QString password);
    QCoro::Task<std::optional<QString>> changePassword(QString oldPassword, QString newPassword);

Q_SIGNALS:
    void updated();

private:
    // Starts the periodic timer anew when signed in with automatic sync on.
    void arm();
    [[nodiscard]] QDateTime now() const;
    // Deletes the token; a keychain that fails is ignored.
    static QCoro::Task<> forgetToken(std::shared_ptr<SecureKeyStore> keys);

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<SecureKeyStore> m_keys;
    SyncStateOptions m_options;

    QString m_server;
    QString m_email;
    bool m_auto = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastSync;
    bool m_keptFavorites = false;
    Applied m_onApplied;
    // Shared with the run or request that uses it, so a sign-out during one leaves it valid.
    std::shared_ptr<SyncApi> m_client;
    QTimer m_changeTimer;
    QTimer m_periodic;
};

} // namespace brintle
