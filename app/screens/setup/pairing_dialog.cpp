/*
 * Draws a text as a QR code and runs the dialog in which a phone sends a source. showPairingDialog
 * starts the model, hands it to the popup and waits; run() awaits the starter and keeps the
 * session, whose sourceReceived signal leads to take(). take() stores the source, then emits
 * finished, which copies it out for the waiting coroutine, and closeRequested. Once m_ended is
 * set, a session still starting is dropped and a late source is ignored.
 */
#include "screens/setup/pairing_dialog.h"

#include "controls/popup_layer.h"
#include "services/diagnostics/detach.h"

#include <QPainter>
#include <QPointer>
#include <QVariantMap>

#include <qrencode.h>

#include <cmath>
#include <exception>

namespace brintle {

QrCode::QrCode(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Modules meet edge to edge: smoothing would grey their borders.
    setAntialiasing(false);
}

void QrCode::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cleared before encoding, so an empty text or a failed encoding leaves 0 modules and paint()
    // stops after the white ground.
    m_width = 0;
    m_dark.clear();
    if (!text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        // Version 0: the smallest that holds the text.
        if (QRcode *code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)) {
            m_width = code->width;
            m_dark.resize(std::size_t(m_width) * std::size_t(m_width));
            // The encoder gives one byte per module, row by row; only the lowest bit says dark,
            // the others describe the module's role.
            for (std::size_t i = 0; i < m_dark.size(); ++i)
                m_dark[i] = (code->data[i] & 1) != 0;
            QRcode_free(code);
        }
    }
    update();
    Q_EMIT textChanged();
}

void QrCode::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    update();
    Q_EMIT marginChanged();
}

void QrCode::paint(QPainter *painter)
{
    const QRectF whole(0, 0, width(), height());
    painter->fillRect(whole, Qt::white);
    if (m_width <= 0)
        return;
    const qreal side = std::min(width(), height()) - 2 * m_margin;
    if (side <= 0)
        return;
    // A 200 by 200 item with margin 10 has side 180; 25 modules make a step of 7.2, so the first
    // edges 10, 17.2, 24.4 and 31.6 round to 10, 17, 24 and 32.
    const qreal step = side / m_width;
    // Each module's edges fall on whole pixels, so neighbours leave no seam between them.
    const auto edge = [&](int i) { return std::round(m_margin + i * step); };
    for (int y = 0; y < m_width; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!m_dark[std::size_t(y) * std::size_t(m_width) + std::size_t(x)])
                continue;
            painter->fillRect(QRectF(QPointF(edge(x), edge(y)), QPointF(edge(x + 1), edge(y + 1))), Qt::black);
        }
    }
}

PairingDialogModel::PairingDialogModel(PairingStarter start, QObject *parent)
    : QObject(parent), m_start(std::move(start))
{}

PairingDialogModel::~PairingDialogModel()
{
    // Set before close(), so take() ignores a source that arrives while the session closes.
    m_ended = true;
    if (m_session)
        m_session->close();
}

QString PairingDialogModel::url() const
{
    return m_session ? m_session->url() : QString();
}

QString PairingDialogModel::pin() const
{
    return m_session ? m_session->pin() : QString();
}

void PairingDialogModel::start()
{
    if (m_started)
        return;
    m_started = true;
    detach(run(), QStringLiteral("pairing session"));
}

QCoro::Task<> PairingDialogModel::run()
{
    // The model can be destroyed during the await, so no member is touched after it until this
    // pointer has been checked.
    QPointer<PairingDialogModel> self(this);
    std::unique_ptr<PairingSession> session;
    bool failed = false;
    try {
        auto starting = m_start ? m_start() : devicePairing()();
        session = co_await std::move(starting);
    } catch (const std::exception &) {
        // The dialog says what to do instead; the failure names nothing the user could act on.
        failed = true;
    }
    // Ended while the session started: it goes at once (with the pointer that holds it).
    if (!self || self->m_ended)
        co_return;
    if (failed || !session) {
        m_phase = Phase::Failed;
        Q_EMIT changed();
        co_return;
    }
    // Stored before changed is emitted, because url() and pin() read from it.
    m_session = std::move(session);
    connect(m_session.get(), &PairingSession::sourceReceived, this, &PairingDialogModel::take);
    m_phase = Phase::Running;
    Q_EMIT changed();
}

void PairingDialogModel::take(const Source &source)
{
    // The first source wins; a second phone's form in the moment before the dialog closes is
    // answered but ignored.
    if (m_result || m_ended)
        return;
    m_result = source;
    Q_EMIT finished();
    Q_EMIT closeRequested();
}

void PairingDialogModel::dialogClosed()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_session)
        m_session->close();
}

PairingStarter devicePairing()
{
    return [] { return startPairing(PairingOptions{}); };
}

QCoro::Task<std::optional<Source>> showPairingDialog(QQuickItem *context, PairingStarter start)
{
    auto model = std::make_unique<PairingDialogModel>(std::move(start));
    auto result = std::make_shared<std::optional<Source>>();
    PairingDialogModel *raw = model.get();
    // The result has its own shared storage because the model belongs to the popup from here on
    // and may be gone when the wait ends.
    QObject::connect(raw, &PairingDialogModel::finished, raw, [result, raw] { *result = raw->result(); });
    raw->start();
    QVariantMap properties;
    properties.insert(QStringLiteral("pairing"), QVariant::fromValue(static_cast<QObject *>(raw)));
    auto opening = openPopup(context, Popup::Kind::Pairing, std::move(properties), std::move(model));
    co_await std::move(opening);
    co_return *result;
}

} // namespace brintle
