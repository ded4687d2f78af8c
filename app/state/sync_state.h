#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace brintle {

// The sync state the boot provides as the fourth state object. This one never signs in: there is
// no sync account yet, so every trigger does nothing, but the boot wires it exactly as the full
// one will be wired.
class SyncState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY updated FINAL)
    Q_PROPERTY(bool autoSync READ autoSync NOTIFY updated FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY updated FINAL)

public:
    // Runs after a sync wrote local preferences, so the other state objects read them again.
    using Applied = std::function<void()>;

    explicit SyncState(QObject *parent = nullptr);

    // Reads the saved account; with none there is nothing to read.
    QCoro::Task<> init();

    [[nodiscard]] bool signedIn() const { return false; }
    [[nodiscard]] bool autoSync() const { return m_autoSync; }
    [[nodiscard]] bool busy() const { return false; }

    void setOnApplied(Applied onApplied) { m_onApplied = std::move(onApplied); }
    [[nodiscard]] const Applied &onApplied() const { return m_onApplied; }

    // Something synced changed locally; a signed-in state would sync a little later.
    void changed();
    // One sync run; signed out, it ends at once.
    QCoro::Task<> syncNow(bool quiet = false);

    // The application came back to the foreground, or left it.
    void resumed();
    void paused();

Q_SIGNALS:
    void updated();
    void appResumed();
    void appPaused();

private:
    bool m_autoSync = true;
    Applied m_onApplied;
};

} // namespace brintle
