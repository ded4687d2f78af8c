#pragma once

#include "cast_link.h"
#include "cast_messages.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class CastTrust;
class DnsSd;

// The times casting waits; tests shorten them.
struct CastTimings {
    std::chrono::milliseconds launch{12000}; // until the receiver runs its player
    std::chrono::milliseconds search{4000};  // one search of the network
};

// Sends what the player plays to a receiver on the local network, one receiver at a time, and
// keeps what the cast sheet shows: the devices of the last search, the device cast to, the last
// error. One controller lives as long as the process; nothing ends a session when screens close.
class CastController : public QObject
{
    Q_OBJECT

public:
    using Search = std::function<QCoro::Task<std::vector<CastDevice>>()>;
    using LinkFactory = std::function<std::unique_ptr<CastLink>(const CastDevice &)>;

    explicit CastController(QObject *parent = nullptr);
    ~CastController() override;

    [[nodiscard]] static CastController &instance();

    // The network search the default `search` runs; none makes every search fail.
    void setDnsSd(std::shared_ptr<DnsSd> dnsSd) { m_dnsSd = std::move(dnsSd); }
    void setSearch(Search search) { m_search = std::move(search); }
    void setLinkFactory(LinkFactory factory) { m_linkFactory = std::move(factory); }
    void setTimings(CastTimings timings) { m_timings = timings; }
    // Where receivers' certificates are pinned and consents kept; without one the default links
    // pin nothing and the sheet asks nothing.
    void setTrust(std::shared_ptr<CastTrust> trust) { m_trust = std::move(trust); }
    [[nodiscard]] const std::shared_ptr<CastTrust> &trust() const { return m_trust; }
    [[nodiscard]] CastTimings timings() const { return m_timings; }

    // Searches the network; nothing while a search runs. A failure keeps the earlier devices.
    QCoro::Task<> scan();
    // Starts the receiver on `device` when it is not the one cast to, and loads the stream
    // there. False, with `error` set and the session ended, when that fails.
    QCoro::Task<bool> play(CastDevice device, bool live, QString poster, QString title, QString url);
    // Asks the receiver to pause or to play; nothing before it reported a media session.
    void togglePause();
    QCoro::Task<> stop(bool notify = true);

    [[nodiscard]] const std::vector<CastDevice> &devices() const { return m_devices; }
    [[nodiscard]] bool scanning() const { return m_scanning; }
    [[nodiscard]] const std::optional<CastDevice> &device() const { return m_device; }
    [[nodiscard]] const std::optional<QString> &title() const { return m_title; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] bool connecting() const { return m_connecting; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] std::optional<qint64> mediaSessionId() const { return m_mediaSessionId; }
    [[nodiscard]] bool linked() const { return m_link != nullptr; }

    // The default search: the network's cast receivers, each once.
    QCoro::Task<std::vector<CastDevice>> searchNetwork();

Q_SIGNALS:
    void changed();

private:
    void onMessage(const QJsonObject &message);
    void reset();
    QCoro::Task<> openLink(CastDevice device);

    std::shared_ptr<DnsSd> m_dnsSd;
    Search m_search;
    LinkFactory m_linkFactory;
    std::shared_ptr<CastTrust> m_trust;
    CastTimings m_timings;
    std::vector<CastDevice> m_devices;
    bool m_scanning = false;
    std::optional<CastDevice> m_device;
    std::optional<QString> m_title;
    std::optional<QString> m_error;
    bool m_connecting = false;
    bool m_paused = false;
    std::optional<qint64> m_mediaSessionId;
    int m_requestId = 1;
    std::unique_ptr<CastLink> m_link;
};

} // namespace brintle
