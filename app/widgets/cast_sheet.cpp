/*
 * Shows the cast controller's state in a sheet and turns the sheet's actions into controller
 * calls. The model keeps no copy of that state: a change only emits changed, and the view reads
 * the getters again. A chosen row goes through pick and, when the address carries secrets the
 * device has no consent for, waits for allowDevice or refuseDevice; castTo then starts the cast.
 * showCastSheet starts a search, builds the model and hands its ownership to the popup.
 */
#include "cast_sheet.h"

#include "controls/popup_layer.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/cast/cast_trust.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"

#include <memory>

namespace brintle {

CastSheetModel::CastSheetModel(CastController *controller, CastRequest request, StartedAction onStarted,
                               QObject *parent)
    : QObject(parent), m_controller(controller), m_request(std::move(request)), m_onStarted(std::move(onStarted))
{
    connect(controller, &CastController::changed, this, &CastSheetModel::changed);
    // Some texts are translated when they are read, so a change of language must make the view
    // read them again.
    connect(L10n::instance(), &L10n::changed, this, &CastSheetModel::changed);
}

bool CastSheetModel::casting() const
{
    // The controller is held by a QPointer, so the first test also covers one destroyed while the
    // sheet is open.
    return m_controller && m_controller->linked() && m_controller->device();
}

QString CastSheetModel::castingTo() const
{
    if (!casting())
        return {};
    return brintle::trf(QStringLiteral("Casting to {name}"),
                        {{QStringLiteral("name"), m_controller->device()->displayName}});
}

QString CastSheetModel::castTitle() const
{
    return m_controller ? m_controller->title().value_or(QString()) : QString();
}

bool CastSheetModel::paused() const
{
    return m_controller && m_controller->paused();
}

QString CastSheetModel::error() const
{
    return m_controller ? m_controller->error().value_or(QString()) : QString();
}

bool CastSheetModel::scanning() const
{
    return m_controller && m_controller->scanning();
}

bool CastSheetModel::connecting() const
{
    return m_controller && m_controller->connecting();
}

QString CastSheetModel::busyText() const
{
    // Connecting takes precedence when a search runs at the same time.
    if (connecting())
        return QStringLiteral("Connecting...");
    return scanning() ? brintle::tr(QStringLiteral("Looking for devices...")) : QString();
}

QVariantList CastSheetModel::devices() const
{
    QVariantList rows;
    if (!m_controller)
        return rows;
    // The current device is recognised by its serviceName, not by the name shown.
    const std::optional<CastDevice> &current = m_controller->device();
    for (const CastDevice &device : m_controller->devices()) {
        rows.append(QVariantMap{
            {QStringLiteral("name"), device.displayName},
            {QStringLiteral("host"), device.host},
            {QStringLiteral("selected"), current && current->serviceName == device.serviceName},
        });
    }
    return rows;
}

bool CastSheetModel::noneFound() const
{
    // An error keeps this false, so the sheet does not also claim that there are no devices.
    return m_controller && !m_controller->scanning() && m_controller->devices().empty() && !m_controller->error();
}

QString CastSheetModel::consentQuestion() const
{
    if (!m_asking)
        return {};
    return brintle::trf(QString::fromUtf8(kCastLoginConsent), {{QStringLiteral("name"), m_asking->displayName}});
}

void CastSheetModel::pick(int index)
{
    if (!m_controller || m_controller->connecting())
        return;
    const std::vector<CastDevice> &list = m_controller->devices();
    // The index comes from the view, and the list may have changed since its rows were drawn. The
    // negative test must precede the cast to size_t.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    const CastDevice &device = list[static_cast<size_t>(index)];
    const std::shared_ptr<CastTrust> &trust = m_controller->trust();
    // The device waits in m_asking, and nothing is cast until allowDevice runs. An address without
    // secrets or a device with consent goes straight on.
    if (trust && carriesSecrets(m_request.url) && !trust->consented(device.serviceName)) {
        m_asking = device;
        Q_EMIT changed();
        return;
    }
    m_asking.reset();
    detach(castTo(device), QStringLiteral("cast"));
}

void CastSheetModel::allowDevice()
{
    if (!m_asking || !m_controller)
        return;
    // Copied out because the reset empties the optional. Clearing it before the cast means a
    // second answer finds no question and cannot start another cast.
    const CastDevice device = *m_asking;
    m_asking.reset();
    if (const std::shared_ptr<CastTrust> &trust = m_controller->trust())
        trust->consent(device.serviceName);
    Q_EMIT changed();
    detach(castTo(device), QStringLiteral("cast"));
}

void CastSheetModel::refuseDevice()
{
    if (!m_asking)
        return;
    m_asking.reset();
    Q_EMIT changed();
}

QCoro::Task<> CastSheetModel::castTo(CastDevice device)
{
    // The sheet may close while play is awaited and take this model with it, so after the
    // suspension only the guarded self may be used.
    QPointer<CastSheetModel> self(this);
    QPointer<CastController> controller = m_controller;
    // Copied into the coroutine's frame, so the texts outlast the model.
    const CastRequest request = m_request;
    const bool started =
        co_await controller->play(std::move(device), request.live, request.poster, request.title, request.url);
    // When the sheet is already gone, the callback is skipped.
    if (started && self && self->m_onStarted)
        self->m_onStarted(*self);
}

void CastSheetModel::togglePause()
{
    if (m_controller)
        m_controller->togglePause();
}

void CastSheetModel::stopCasting()
{
    if (m_controller)
        detach(m_controller->stop(), QStringLiteral("cast stop"));
}

void CastSheetModel::searchAgain()
{
    if (m_controller && !m_controller->scanning())
        detach(m_controller->scan(), QStringLiteral("cast search"));
}

QCoro::Task<> showCastSheet(QQuickItem *context, bool live, CastSheetModel::StartedAction onStarted, QString poster,
                            QString title, QString url, CastController *controller)
{
    if (!controller)
        controller = &CastController::instance();
    detach(controller->scan(), QStringLiteral("cast search"));
    auto model = std::make_unique<CastSheetModel>(
        controller, CastRequest{std::move(url), std::move(title), live, std::move(poster)}, std::move(onStarted));
    QVariantMap properties;
    // Must be taken before the model is moved into openPopup, which leaves the unique_ptr null;
    // the object itself stays at the same address, so the pointer remains right.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    auto opening = openPopup(context, Popup::Kind::Cast, std::move(properties), std::move(model));
    co_await std::move(opening);
}

} // namespace brintle
