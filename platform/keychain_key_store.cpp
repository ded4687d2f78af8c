/*
 * Carries out keychain reads, writes and removals as coroutines that share one path, run(). It
 * starts a QtKeychain job and suspends until the job finishes or the give-up time passes, then
 * hands back an Outcome that the public methods reduce to a value or a bool. m_available is the
 * state they share: run() clears it when no keychain answers, nothing here sets it again, and from
 * then on the public methods return before any job is created.
 */
#include "keychain_key_store.h"

#include "engine/plugin_registry.h"
#include "engine/ui_engine.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcKeychain, "brintle.keychain")

namespace brintle {

namespace {

// Settles once: when the job finishes or when the give-up time passes, whichever comes first.
class JobWaiter final : public QObject
{
    Q_OBJECT

public:
    // Stays false when the timer settles first, which is how run() tells a timeout from an answer.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;

    void settle() { Q_EMIT settled(); }

Q_SIGNALS:
    void settled();
};

} // namespace

struct KeychainKeyStore::Outcome {
    bool answered = false; // false: no answer within the give-up time
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

KeychainKeyStore::KeychainKeyStore(QString service, std::chrono::milliseconds giveUpAfter, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_giveUpAfter(giveUpAfter)
{}

// The arguments are taken by value because the coroutine outlives the call that started it;
// references could dangle once it suspends.
QCoro::Task<KeychainKeyStore::Outcome> KeychainKeyStore::run(Op op, QString key, QString value)
{
    QKeychain::Job *job = nullptr;
    switch (op) {
    case Op::read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Op::write: {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service);
        writeJob->setTextData(value);
        job = writeJob;
        break;
    }
    case Op::remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // A job that never answers stays alive, unowned, until it does: deleting it while the keychain
    // call is in flight would leave the call pointing at freed memory.
    job->setAutoDelete(true);
    // Without a keychain the job has to fail rather than store the secret in plain text.
    job->setInsecureFallback(false);
    job->setKey(key);

    // The waiter is the context object of both connections below. When the coroutine ends and the
    // waiter goes, Qt drops them, so a job that answers late reaches nobody instead of a dead
    // pointer.
    auto waiter = std::make_shared<JobWaiter>();
    QObject::connect(job, &QKeychain::Job::finished, waiter.get(), [w = waiter.get()](QKeychain::Job *done) {
        w->finished = true;
        w->error = done->error();
        // The text is the secret after a successful read, the error message after a failure, and
        // empty after a successful write or removal.
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done);
            reader && done->error() == QKeychain::NoError)
            w->text = reader->textData();
        else if (done->error() != QKeychain::NoError)
            w->text = done->errorString();
        w->settle();
    });
    QTimer::singleShot(m_giveUpAfter, waiter.get(), [w = waiter.get()] { w->settle(); });

    // The wait is created before the job starts, so it is in place by the time the job reports.
    auto settled = qCoro(waiter.get(), &JobWaiter::settled);
    job->start();
    co_await std::move(settled);

    Outcome outcome;
    outcome.answered = waiter->finished;
    outcome.error = waiter->error;
    outcome.text = waiter->text;
    if (!outcome.answered) {
        qCWarning(lcKeychain) << "the keychain did not answer; secrets are unavailable for this run";
    } else if (outcome.error == QKeychain::NoBackendAvailable || outcome.error == QKeychain::NotImplemented
               || outcome.error == QKeychain::OtherError) {
        qCWarning(lcKeychain) << "no keychain:" << outcome.text << "- secrets are unavailable for this run";
    } else {
        // Errors such as a missing entry or a refused access come from a working keychain. They go
        // to the caller and leave the store available.
        co_return outcome;
    }
    outcome.text.clear();
    // Several calls may be waiting when the keychain fails; only the first to get here emits the
    // signal.
    if (m_available) {
        m_available = false;
        Q_EMIT availabilityLost();
    }
    co_return outcome;
}

QCoro::Task<std::optional<QString>> KeychainKeyStore::read(QString key)
{
    if (!m_available)
        co_return std::nullopt;
    const Outcome outcome = co_await run(Op::read, std::move(key), {});
    // A missing entry and a failed access look the same to the caller: no value.
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        co_return std::nullopt;
    co_return outcome.text;
}

QCoro::Task<bool> KeychainKeyStore::write(QString key, QString value)
{
    if (!m_available)
        co_return false;
    const Outcome outcome = co_await run(Op::write, std::move(key), std::move(value));
    co_return (outcome.answered && outcome.error == QKeychain::NoError);
}

QCoro::Task<bool> KeychainKeyStore::remove(QString key)
{
    if (!m_available)
        co_return false;
    const Outcome outcome = co_await run(Op::remove, std::move(key), {});
    // An entry that was not there counts as removed, so removing a key twice succeeds both times.
    co_return outcome.answered && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
}

void registerSecureKeyStore(PluginRegistrar *registrar)
{
    registrar->provide<SecureKeyStore>(std::make_shared<KeychainKeyStore>());
}

} // namespace brintle

#include "keychain_key_store.moc"
