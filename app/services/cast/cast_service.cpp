/*
 * Runs the device search and the single cast session behind the cast sheet. A play opens a link
 * when the chosen device is not the current one, sends the stream over it, and from then on the
 * receiver's status messages drive the paused state and the media session id. A session ends
 * either through stop, which tells the receiver and waits for the link to close, or through reset,
 * when the link itself reports its end. Search and play share one error text, and changed() tells
 * the screens to read the state again.
 */
#include "cast_service.h"

#include "engine/plugins/dns_sd.h"

#include <QJsonArray>

#include <exception>
#include <stdexcept>

namespace brintle {

CastController::CastController(QObject *parent) : QObject(parent)
{
    // Both defaults read the members when they are called, not now, so a search backend or trust
    // store set later is still used.
    m_search = [this] { return searchNetwork(); };
    m_linkFactory = [this](const CastDevice &device) {
        return std::make_unique<RealLink>(device, RealLink::kHeartbeat, m_trust);
    };
}

CastController::~CastController() = default;

CastController &CastController::instance()
{
    // Never destroyed: a cast may outlive every screen, and its socket must not go after Qt did.
    static auto *controller = new CastController;
    return *controller;
}

QCoro::Task<std::vector<CastDevice>> CastController::searchNetwork()
{
    // The local copy keeps the search backend alive while the coroutine is suspended, even if
    // setDnsSd replaces the member meanwhile.
    const std::shared_ptr<DnsSd> dnsSd = m_dnsSd;
    if (!dnsSd)
        throw std::runtime_error("this system has no search for devices on the network");
    const QList<DnsSdService> found = co_await dnsSd->browse(QStringLiteral("_googlecast._tcp"), m_timings.search);
    co_return castDevicesFrom(found);
}

QCoro::Task<> CastController::scan()
{
    // A second caller returns at once; it does not wait for the search already running.
    if (m_scanning)
        co_return;
    m_scanning = true;
    m_error.reset();
    Q_EMIT changed();
    try {
        // Calls a copy, because setSearch may replace the member while the search is suspended,
        // and a lambda coroutine needs its closure to stay alive until it finishes.
        const Search search = m_search;
        std::vector<CastDevice> found = co_await search();
        m_devices = std::move(found);
    } catch (const std::exception &failure) {
        m_error = QStringLiteral("Could not search the network: ") + QString::fromUtf8(failure.what());
    }
    m_scanning = false;
    Q_EMIT changed();
}

// Replaces any current session with a new one on the device. An exception from launch passes
// through to play, which cleans up with stop; the link is already in m_link by then, so stop finds
// it and closes it.
QCoro::Task<> CastController::openLink(CastDevice device)
{
    // Ends the old session without a signal, since play announces the outcome itself.
    co_await stop(false);
    std::unique_ptr<CastLink> link = m_linkFactory(device);
    CastLink *raw = link.get();
    m_link = std::move(link);
    m_device = device;
    co_await raw->launch(m_timings.launch);
    // Launching suspends, and a stop in that time empties m_link. Comparing the pointers detects
    // this, so play does not go on with a session that is gone.
    if (m_link.get() != raw)
        throw std::runtime_error("the session ended while it started");
    // Connected only after the launch, so a link that fails to start is reported by its exception
    // alone and not by a reset as well.
    connect(raw, &CastLink::message, this, &CastController::onMessage);
    connect(raw, &CastLink::ended, this, [this, raw] {
        // An end reported by a link that is no longer the current one must not clear the newer
        // session.
        if (m_link.get() == raw)
            reset();
    });
}

QCoro::Task<bool> CastController::play(CastDevice device, bool live, QString poster, QString title, QString url)
{
    m_error.reset();
    m_connecting = true;
    Q_EMIT changed();
    try {
        // Devices are compared by service name only, so a receiver found again under another host
        // or port keeps its running link.
        if (!m_link || !m_device || m_device->serviceName != device.serviceName)
            co_await openLink(device);
        m_title = title;
        m_paused = false;
        // The old id belongs to the previous stream. Until a status message brings the new one,
        // togglePause does nothing and stop sends no STOP.
        m_mediaSessionId.reset();
        ++m_requestId;
        // The address only ever goes to the device the user chose, over its own link.
        m_link->send(QLatin1String(castns::kMedia), castLoadMessage(url, title, poster, live, m_requestId));
        m_connecting = false;
        Q_EMIT changed();
        co_return true;
    } catch (const CastIdentityChanged &) {
        // This handler must stand before the general one: CastIdentityChanged is itself a
        // std::exception, and its specific text would be lost otherwise.
        m_error = QStringLiteral("Did not cast to ") + device.displayName
            + QStringLiteral(
                      ": it is not the device you cast to before (its identity changed). Nothing was sent to it.");
    } catch (const std::exception &) {
        // The failure's text is not shown: it adds nothing the user can act on.
    }
    // Still empty unless a more specific text was set above.
    if (!m_error)
        m_error =
            QStringLiteral("Could not cast to ") + device.displayName + QStringLiteral(". Is it on the same Wi-Fi?");
    m_connecting = false;
    // The cleanup stands after the try because co_await is not allowed inside a catch handler.
    // stop leaves m_error alone, so the text set above survives it.
    co_await stop(false);
    Q_EMIT changed();
    co_return false;
}

void CastController::onMessage(const QJsonObject &message)
{
    if (message.value(QStringLiteral("type")).toString() != QLatin1String("MEDIA_STATUS"))
        return;
    const QJsonArray status = message.value(QStringLiteral("status")).toArray();
    if (status.isEmpty())
        return;
    // Only the first status entry is read; the controller follows one media session.
    const QJsonObject first = status.first().toObject();
    const QJsonValue session = first.value(QStringLiteral("mediaSessionId"));
    if (session.isDouble())
        m_mediaSessionId = static_cast<qint64>(session.toDouble());
    const QString state = first.value(QStringLiteral("playerState")).toString();
    // Every state other than PAUSED counts as not paused, BUFFERING and IDLE included.
    const bool paused = state == QLatin1String("PAUSED");
    if (paused != m_paused) {
        m_paused = paused;
        Q_EMIT changed();
    }
    // A stream that fails to play sets the error but keeps the session, so another stream can be
    // loaded over the same link.
    if (state == QLatin1String("IDLE")
        && first.value(QStringLiteral("idleReason")).toString() == QLatin1String("ERROR")) {
        m_error = QStringLiteral("The device could not play this stream.");
        Q_EMIT changed();
    }
}

void CastController::togglePause()
{
    if (!m_link || !m_mediaSessionId)
        return;
    ++m_requestId;
    // m_paused is not changed here. It follows the receiver's next status message, so the sheet
    // shows what the device does and not what was asked of it.
    m_link->send(QLatin1String(castns::kMedia),
                 QJsonObject{{QStringLiteral("type"), m_paused ? QStringLiteral("PLAY") : QStringLiteral("PAUSE")},
                             {QStringLiteral("mediaSessionId"), *m_mediaSessionId},
                             {QStringLiteral("requestId"), m_requestId}});
}

QCoro::Task<> CastController::stop(bool notify)
{
    // Taken out of the member before anything suspends: code that runs while the link closes sees
    // no session, and the local pointer keeps the link alive until close has finished.
    std::unique_ptr<CastLink> link = std::move(m_link);
    // Without this, an ended() sent during the close would still reach the controller.
    if (link)
        disconnect(link.get(), nullptr, this, nullptr);
    // Closing the connection alone leaves the receiver playing the stream, and the stream's
    // address carries the provider's login.
    if (link && m_mediaSessionId) {
        // Must come before the resets below, which clear the session id that STOP has to name.
        ++m_requestId;
        link->send(QLatin1String(castns::kMedia),
                   QJsonObject{{QStringLiteral("type"), QStringLiteral("STOP")},
                               {QStringLiteral("mediaSessionId"), *m_mediaSessionId},
                               {QStringLiteral("requestId"), m_requestId}});
    }
    // Cleared before the wait, so a session begun while the old link closes does not lose its
    // state afterwards.
    m_device.reset();
    m_title.reset();
    m_mediaSessionId.reset();
    m_paused = false;
    if (link)
        co_await link->close();
    if (notify)
        Q_EMIT changed();
}

// Drops the session after the link has ended by itself. Unlike stop it sends no STOP and does not
// call close, since the receiver's side is already gone.
void CastController::reset()
{
    if (m_link) {
        disconnect(m_link.get(), nullptr, this, nullptr);
        // The link may be the sender of the signal that got here: it goes once that returns.
        m_link.release()->deleteLater();
    }
    m_device.reset();
    m_title.reset();
    m_mediaSessionId.reset();
    m_paused = false;
    Q_EMIT changed();
}

} // namespace brintle
