#pragma once

#include "engine/plugins/wake_lock.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace brintle {

class PluginRegistrar;

// The wake lock over the desktop's org.freedesktop.ScreenSaver service: Inhibit when switched
// on, UnInhibit with the cookie it gave when switched off. Calls do not wait; a switch that
// flips while an Inhibit is still unanswered releases the cookie as soon as it arrives, so the
// service never holds two inhibitions of ours. Without the service nothing happens.
class ScreensaverInhibit final : public QObject, public WakeLock
{
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 5000;

    explicit ScreensaverInhibit(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ScreensaverInhibit() override;

    void setAwake(bool on) override;
    [[nodiscard]] bool awake() const override { return m_wanted; }

private:
    void sync();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call is on its way
    std::optional<uint> m_cookie;
};

void registerWakeLock(PluginRegistrar *registrar);

} // namespace brintle
