#pragma once

#include "services/cast/cast_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>
#include <optional>

namespace brintle {

class CastSheetModel;

// What the sheet casts, fixed while it is open.
struct CastRequest {
    QString url;
    QString title;
    bool live = false;
    QString poster;
};

// Behind CastSheet.qml: the cast controller's state as the sheet's rows, rebuilt whenever the
// controller changes, and the rows' actions. The sheet outlives nothing: casting goes on after
// it closes, and it shows the running cast when opened again.
class CastSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showCastSheet")
    // The row of the running cast: shown while a session and its device exist.
    Q_PROPERTY(bool casting READ casting NOTIFY changed FINAL)
    Q_PROPERTY(QString castingTo READ castingTo NOTIFY changed FINAL)
    Q_PROPERTY(QString castTitle READ castTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool paused READ paused NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed FINAL)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed FINAL)
    // "Connecting..." or "Looking for devices...", empty while neither runs.
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed FINAL)
    // {name, host, selected} per device of the last search.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed FINAL)
    Q_PROPERTY(bool noneFound READ noneFound NOTIFY changed FINAL)
    // The question asked once per device before a stream address that carries the provider
    // login first goes to it; empty while nothing is asked.
    Q_PROPERTY(QString consentQuestion READ consentQuestion NOTIFY changed FINAL)

public:
    // Runs when casting started, with the sheet, which it may close.
    using StartedAction = std::function<void(CastSheetModel &sheet)>;

    CastSheetModel(CastController *controller, CastRequest request, StartedAction onStarted, QObject *parent = nullptr);

    [[nodiscard]] bool casting() const;
    [[nodiscard]] QString castingTo() const;
    [[nodiscard]] QString castTitle() const;
    [[nodiscard]] bool paused() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] bool connecting() const;
    [[nodiscard]] QString busyText() const;
    [[nodiscard]] QVariantList devices() const;
    [[nodiscard]] bool noneFound() const;
    [[nodiscard]] QString consentQuestion() const;

    // A device row: casts the request there, once the user agreed to send that device the login
    // the address carries; rows do not react while connecting.
    Q_INVOKABLE void pick(int index);
    // The answers to the consent question: the first remembers the device and casts.
    Q_INVOKABLE void allowDevice();
    Q_INVOKABLE void refuseDevice();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void stopCasting();
    // "Search again": nothing while a search runs.
    Q_INVOKABLE void searchAgain();
    // Asks the view to close the sheet.
    void close() { Q_EMIT closeRequested(); }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    QCoro::Task<> castTo(CastDevice device);

    QPointer<CastController> m_controller;
    CastRequest m_request;
    StartedAction m_onStarted;
    std::optional<CastDevice> m_asking;
};

// Starts a search (without waiting for it) and shows the sheet "Cast to TV" over the window of
// `context`; ends when the sheet has closed. Without `controller` the process's own is used.
QCoro::Task<> showCastSheet(QQuickItem *context, bool live, CastSheetModel::StartedAction onStarted, QString poster,
                            QString title, QString url, CastController *controller = nullptr);

} // namespace brintle
