/*
 * Carries one sync account through its life: init restores it from the preferences and the
 * keychain, signIn replaces it, signOut and deleteAccount end it, and in between syncNow does the
 * runs that the timers, lifecycle and the page ask for. Whether m_client is set decides if a run
 * may start; coroutines work on their own copy of that pointer, so a sign-out can drop the member
 * while they wait. m_busy is raised before a run or sign-in first waits, which keeps the two
 * apart. Because a coroutine can outlast this object, a QPointer tells it after a wait whether
 * members may still be touched.
 */
#include "state/sync_state.h"

#include "engine/plugins/preferences_store.h"
#include "engine/plugins/secure_key_store.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "services/sync/sync_engine.h"
#include "state/synced_values.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSyncState, "brintle.syncstate", QtInfoMsg)

namespace brintle {

namespace {

const QString kServerKey = QStringLiteral("syncServer");
const QString kEmailKey = QStringLiteral("syncEmail");
const QString kAutoKey = QStringLiteral("syncAuto");
// Milliseconds since the epoch, written by syncNow and read by init. signOut removes this key
// alone of the four.
const QString kLastKey = QStringLiteral("syncLast");

// A saved value of another type counts as none: the sync account is not worth a failed start.
template<typename T, typename Read>
std::optional<T> readSaved(const PreferencesStore &prefs, Read read)
{
    try {
        return read(prefs);
    } catch (const PreferencesError &) {
        return std::nullopt;
    }
}

} // namespace

SyncState::SyncState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                     SyncStateOptions options, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_keys(std::move(keys)), m_options(std::move(options))
{
    // Single shot: it is started by a change, not by its own timeout, so a quiet device causes no
    // runs through it. The periodic timer below repeats until stopped.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(m_options.changeDelay);
    connect(&m_changeTimer, &QTimer::timeout, this,
            [this] { detach(syncNow(true), QStringLiteral("sync after a change")); });
    m_periodic.setInterval(m_options.period);
    connect(&m_periodic, &QTimer::timeout, this, [this] { detach(syncNow(true), QStringLiteral("periodic sync")); });
}

QString SyncState::device()
{
    return QStringLiteral("Brintle on Linux");
}

QDateTime SyncState::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QCoro::Task<> SyncState::init()
{
    QPointer<SyncState> self(this);
    const PreferencesStore &prefs = *m_prefs;
    m_server = readSaved<QString>(prefs, [](const auto &p) { return p.getString(kServerKey); }).value_or(QString());
    m_email = readSaved<QString>(prefs, [](const auto &p) { return p.getString(kEmailKey); }).value_or(QString());
    // Automatic sync counts as on when nothing usable was saved.
    m_auto = readSaved<bool>(prefs, [](const auto &p) { return p.getBool(kAutoKey); }).value_or(true);
    m_lastSync.reset();
    if (const std::optional<qint64> last = readSaved<qint64>(prefs, [](const auto &p) { return p.getInt(kLastKey); }))
        m_lastSync = QDateTime::fromMSecsSinceEpoch(*last).toLocalTime();

    std::optional<QString> token;
    // Without a server a token has no use, so the keychain is not asked at all.
    if (!m_server.isEmpty()) {
        try {
            QCoro::Task<std::optional<QString>> reading = m_keys->read(QString::fromLatin1(kTokenKey));
            token = co_await std::move(reading);
        } catch (const std::exception &) {
            // A keychain that fails to answer leaves the device signed out.
        }
        if (!self)
            co_return;
    }
    // The client is built only from a server and a token together. An address that SyncApi refuses
    // leaves m_client empty, while m_server keeps its text for the page.
    m_client.reset();
    if (!m_server.isEmpty() && token) {
        try {
            m_client = std::make_shared<SyncApi>(m_server, token, m_options.api);
        } catch (const SyncException &) {
            qCInfo(lcSyncState) << "the saved sync server is no longer a valid address; signed out";
        }
    }
    // Comes after the client is settled, since arm goes by signedIn().
    arm();
    Q_EMIT updated();
}

void SyncState::arm()
{
    // Stopping first makes this serve both ways: it ends the timer when signed out or switched
    // off, and otherwise counts a full period from now.
    m_periodic.stop();
    if (signedIn() && m_auto)
        m_periodic.start();
}

void SyncState::changed()
{
    // A pending timer is not restarted, so steady changes cannot put the run off. With the default
    // delay, changes at 0 s, 20 s and 44 s share one run at 45 s.
    if (signedIn() && m_auto && !m_changeTimer.isActive())
        m_changeTimer.start();
}

void SyncState::lifecycle()
{
    if (signedIn() && m_auto)
        detach(syncNow(true), QStringLiteral("sync on leaving or coming back"));
}

QCoro::Task<> SyncState::syncNow(bool quiet)
{
    if (!m_client || m_busy)
        co_return;
    QPointer<SyncState> self(this);
    const std::shared_ptr<SyncApi> client = m_client;
    m_busy = true;
    if (!quiet)
        m_error.reset();
    Q_EMIT updated();

    // The outcome is only noted in these three and dealt with after the try block, because a
    // handler may not contain co_await and a refused token has to be removed with one.
    std::optional<SyncReport> report;
    std::optional<SyncException> refused;
    std::optional<QString> broke;
    try {
        // The engine refers to the client without owning it; the local shared pointer keeps it
        // alive until the run ends. The callback checks self because the run may finish after this
        // object is gone.
        SyncEngine engine(*client, m_prefs, readableSyncedValue, [self] {
            if (self && self->m_onApplied)
                self->m_onApplied();
        });
        QCoro::Task<SyncReport> running = engine.run();
        report = co_await std::move(running);
    } catch (const SyncException &failure) {
        refused = failure;
    } catch (const std::exception &failure) {
        // This text reaches the page through m_error, so secrets and addresses are taken out
        // first.
        broke = redactUrls(redactSecrets(QString::fromUtf8(failure.what())));
    }
    if (!self)
        co_return;
    // A sign-out during the run ended this account here; its outcome no longer concerns the page.
    const bool sameSignIn = m_client == client;
    // After a sign-out m_client is empty and differs from the copy, so none of the branches
    // applies and only m_busy is cleared below.
    if (sameSignIn && report) {
        m_keptFavorites = report->keptFavorites;
        m_lastSync = now();
        m_prefs->setInt(kLastKey, m_lastSync->toMSecsSinceEpoch());
        m_error.reset();
    } else if (sameSignIn && refused) {
        m_error = refused->message();
        if (refused->unauthorized()) {
            // Server, e-mail, the last sync, the automatic flag and the base stay, so signing in
            // again is a matter of the password.
            m_client.reset();
            // Both timers stop before the wait. m_busy stays set during it, so no signIn can store
            // a new token that this removal would then delete.
            m_periodic.stop();
            m_changeTimer.stop();
            QCoro::Task<> forgetting = forgetToken(m_keys);
            co_await std::move(forgetting);
            if (!self)
                co_return;
        }
    } else if (sameSignIn && broke) {
        m_error = QStringLiteral("Sync stopped: ") + *broke;
    }
    m_busy = false;
    Q_EMIT updated();
}

// Static and given its own share of the key store, so it can finish after the SyncState is
// destroyed.
QCoro::Task<> SyncState::forgetToken(std::shared_ptr<SecureKeyStore> keys)
{
    try {
        QCoro::Task<bool> removing = keys->remove(QString::fromLatin1(kTokenKey));
        co_await std::move(removing);
    } catch (const std::exception &) {
        // Signed out here all the same: the server no longer takes it.
    }
}

QCoro::Task<std::optional<QString>> SyncState::signIn(QString server, QString email, QString password, bool create)
{
    if (m_busy)
        co_return std::nullopt;
    QPointer<SyncState> self(this);
    m_busy = true;
    m_error.reset();
    Q_EMIT updated();

    std::shared_ptr<SyncApi> client;
    QString confirmed;
    std::optional<QString> refused;
    // Holds a failure other than a SyncException until m_busy is cleared and the page told; it is
    // then rethrown to the caller.
    std::exception_ptr broke;
    try {
        // The new client stays local until the server accepts it, so a failed attempt leaves an
        // existing sign-in untouched.
        client = std::make_shared<SyncApi>(server, std::nullopt, m_options.api);
        // Only creating an account asks for the server's state first; "closed" takes the same path
        // as a refusal by the server.
        if (create) {
            QCoro::Task<QString> asking = client->health();
            if (co_await std::move(asking) == QLatin1String("closed"))
                throw SyncException(QStringLiteral("This server is not accepting new accounts."));
        }
        QCoro::Task<QString> signing = client->signIn(email, password, create, device());
        confirmed = co_await std::move(signing);
    } catch (const SyncException &failure) {
        refused = failure.message();
    } catch (...) {
        broke = std::current_exception();
    }
    if (!self)
        co_return refused;
    if (broke || refused) {
        m_busy = false;
        if (refused)
            m_error = refused;
        Q_EMIT updated();
        if (broke)
            std::rethrow_exception(broke);
        co_return refused;
    }

    // What this device agreed on with another account or server says nothing about this one.
    const QString base = client->base();
    // Must run before the members are overwritten below, as they still name the previous account.
    // Signing in again to the same server and e-mail after a refused token keeps the base.
    if (base != m_server || confirmed != m_email) {
        QCoro::Task<> forgetting = SyncEngine::forget(m_prefs);
        co_await std::move(forgetting);
    }
    m_client = client;
    m_server = base;
    m_email = confirmed;
    m_prefs->setString(kServerKey, m_server);
    m_prefs->setString(kEmailKey, m_email);
    bool kept = false;
    // A keychain failure does not fail the sign-in: the client holds the token in memory, but the
    // next init will not find it.
    try {
        QCoro::Task<bool> writing = m_keys->write(QString::fromLatin1(kTokenKey), *client->token());
        kept = co_await std::move(writing);
    } catch (const std::exception &) {
        kept = false;
    }
    if (!self)
        co_return std::nullopt;
    if (!kept)
        qCInfo(lcSyncState) << "the keychain did not keep the sync sign-in; it lasts until the program ends";
    arm();
    // Cleared before the first sync, since syncNow returns at once while m_busy is set.
    m_busy = false;
    Q_EMIT updated();
    // Not quiet, so old errors are cleared first and the text returned below is this run's own.
    QCoro::Task<> first = syncNow(false);
    co_await std::move(first);
    if (!self)
        co_return std::nullopt;
    // A copy: g++ 12 moves from a member named in co_return.
    std::optional<QString> left = m_error;
    co_return left;
}

void SyncState::setAuto(bool on)
{
    m_auto = on;
    m_prefs->setBool(kAutoKey, on);
    arm();
    Q_EMIT updated();
}

QCoro::Task<> SyncState::signOut()
{
    QPointer<SyncState> self(this);
    // Emptied before the first wait, so signedIn() is false at once and a run under way finds its
    // account ended.
    const std::shared_ptr<SyncApi> client = std::move(m_client);
    m_client.reset();
    m_periodic.stop();
    m_changeTimer.stop();
    const std::shared_ptr<SecureKeyStore> keys = m_keys;
    if (client) {
        QCoro::Task<> telling = client->signOut();
        co_await std::move(telling);
    }
    // Done before the check of self, so the token is removed even when this object went away while
    // the server was being told.
    QCoro::Task<> forgetting = forgetToken(keys);
    co_await std::move(forgetting);
    if (!self)
        co_return;
    QCoro::Task<> forgettingBase = SyncEngine::forget(m_prefs);
    co_await std::move(forgettingBase);
    m_lastSync.reset();
    m_prefs->remove(kLastKey);
    m_error.reset();
    Q_EMIT updated();
}

QCoro::Task<std::optional<QString>> SyncState::deleteAccount(QString password)
{
    if (!m_client)
        co_return std::nullopt;
    QPointer<SyncState> self(this);
    const std::shared_ptr<SyncApi> client = m_client;
    std::optional<QString> refused;
    try {
        QCoro::Task<> deleting = client->deleteAccount(password);
        co_await std::move(deleting);
    } catch (const SyncException &failure) {
        refused = failure.message();
    }
    // A refusal leaves the sign-in as it was.
    if (refused || !self)
        co_return refused;
    QCoro::Task<> leaving = signOut();
    co_await std::move(leaving);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SyncState::changePassword(QString oldPassword, QString newPassword)
{
    if (!m_client)
        co_return std::nullopt;
    // No member is touched after the wait, so no QPointer is needed. A refusal goes to the caller
    // only, not into m_error.
    const std::shared_ptr<SyncApi> client = m_client;
    std::optional<QString> refused;
    try {
        QCoro::Task<> changing = client->changePassword(oldPassword, newPassword);
        co_await std::move(changing);
    } catch (const SyncException &failure) {
        refused = failure.message();
    }
    co_return refused;
}

} // namespace brintle
