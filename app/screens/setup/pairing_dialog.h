#pragma once

#include "models/media.h"
#include "services/pairing/pairing_io.h"

#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

namespace brintle {

// A QR code of `text`, drawn to fill the item: black square modules on white with a margin of
// `margin` pixels. The smallest code that holds the text, with the lowest error correction
// (a screen shows it sharp, and a smaller code reads from further away).
class QrCode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged FINAL)
    // Modules per side; 0 when there is no text or it does not fit in a code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged FINAL)

public:
    explicit QrCode(QQuickItem *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    [[nodiscard]] int modules() const { return m_width; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void marginChanged();

private:
    QString m_text;
    qreal m_margin = 10;
    int m_width = 0;
    std::vector<bool> m_dark;
};

// Starts the session the dialog shows; none when the device has no address to offer.
using PairingStarter = std::function<QCoro::Task<std::unique_ptr<PairingSession>>()>;

// The "Set up from your phone" dialog: it starts a pairing session as it opens, shows its
// address and PIN, and ends with the first source a phone sends. The session lives exactly as
// long as the dialog: whenever the dialog ends, also while the session still starts, the
// session is closed.
class PairingDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showPairingDialog")
    Q_PROPERTY(Phase phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(QString url READ url NOTIFY changed FINAL)
    Q_PROPERTY(QString pin READ pin NOTIFY changed FINAL)

public:
    // Capitalised, as QML reads them (PairingDialogModel.Running).
    enum class Phase : std::uint8_t { Starting, Running, Failed };
    Q_ENUM(Phase)

    explicit PairingDialogModel(PairingStarter start, QObject *parent = nullptr);
    ~PairingDialogModel() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString url() const;
    [[nodiscard]] QString pin() const;
    // The source that ended the dialog; none while there is none.
    [[nodiscard]] const std::optional<Source> &result() const { return m_result; }
    [[nodiscard]] PairingSession *session() const { return m_session.get(); }

    // Starts the session; once.
    void start();
    // The dialog ended, for whatever reason.
    Q_INVOKABLE void dialogClosed();

Q_SIGNALS:
    void changed();
    // A phone sent a source: the dialog closes with it.
    void closeRequested();
    // The result is set.
    void finished();

private:
    QCoro::Task<> run();
    void take(const Source &source);

    PairingStarter m_start;
    std::unique_ptr<PairingSession> m_session;
    std::optional<Source> m_result;
    Phase m_phase = Phase::Starting;
    bool m_started = false;
    bool m_ended = false;
};

// The session the dialog starts in the program: on the device's home-network address, for the
// usual lifetime.
[[nodiscard]] PairingStarter devicePairing();

// Shows the dialog over the window of `context`, modal, and not closed by a tap outside it.
// Answers the source a phone sent, or none when the user cancelled.
QCoro::Task<std::optional<Source>> showPairingDialog(QQuickItem *context, PairingStarter start = devicePairing());

} // namespace brintle
