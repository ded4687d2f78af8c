#pragma once

#include "engine/plugins/local_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace brintle {

class PluginRegistrar;

// Local notifications over the freedesktop notification service (D-Bus). The service can only
// show a notification now, so this object keeps the schedule itself by the wall clock: its timer
// never sleeps longer than the re-check interval, and it looks again whenever the program becomes
// active, so a suspend or a clock change delays a notification by one interval at most. The program
// cannot be started from a notification here; choosing one while it runs delivers its payload.
class DesktopNotifications final : public QObject, public LocalNotifications
{
    Q_OBJECT

public:
    // Wall-clock milliseconds since the epoch; tests put in their own.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds kRecheck{20000};
    static constexpr std::chrono::milliseconds kCallTimeout{5000};

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), Clock clock = {},
                                  std::chrono::milliseconds recheck = kRecheck, QObject *parent = nullptr);

    QCoro::Task<bool> initialize(ChosenHandler onChosen) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> schedule(int id, QString title, QString body, QString payload, QDateTime at) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<> cancelAll() override;
    [[nodiscard]] std::optional<QString> launchPayload() const override { return std::nullopt; }

    // Shows every waiting notification whose moment has come.
    void showDue();
    [[nodiscard]] int waitingCount() const { return static_cast<int>(m_waiting.size()); }

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Waiting {
        QString title;
        QString body;
        QString payload;
        qint64 at = 0;
    };

    [[nodiscard]] qint64 now() const;
    void arm();
    void show(int id, const Waiting &waiting);
    void close(uint serverId);
    void forget(int id);

    QDBusConnection m_bus;
    Clock m_clock;
    std::chrono::milliseconds m_recheck;
    QTimer m_timer;
    bool m_ready = false;
    bool m_bodyMarkup = false;
    ChosenHandler m_onChosen;
    std::map<int, Waiting> m_waiting;
    // A Notify call in flight per id, by call number: a reply whose number was withdrawn is closed.
    QHash<int, quint64> m_sending;
    quint64 m_sendCount = 0;
    QHash<int, uint> m_shown;        // our id -> the service's id
    QHash<uint, QString> m_payloads; // the service's id of our notifications -> payload
};

void registerLocalNotifications(PluginRegistrar *registrar);

} // namespace brintle
