/*
 * Words the notice about a crashed playback and shows it as a popup. The message is chosen once,
 * when the notice is built, from the report and the decoder facts the caller passes in;
 * showCrashNotice then hands the notice to the popup and waits for it.
 */
#include "screens/startup/crash_notice.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace brintle {

// The order of the checks matters: a fallback of "software" wins over decoderWasSoftware, and both
// count only for a crash during startup. A later crash names the last step instead, whatever the
// decoder arguments say.
QString crashNoticeMessage(const CrashReport &report, const std::optional<QString> &fallback, bool decoderWasSoftware)
{
    if (report.duringStartup()) {
        if (fallback == QLatin1String("software"))
            return brintle::tr(QStringLiteral(
                "Brintle closed while starting playback, so Safe playback is now on: software decoding, which is "
                "slower but works on more devices. You can change it in Settings > Playback > Decoder."));
        if (decoderWasSoftware)
            return brintle::tr(QStringLiteral("Brintle closed while starting playback, even with software decoding."));
        return brintle::tr(QStringLiteral("Brintle closed while starting playback."));
    }
    return QStringLiteral("Brintle closed unexpectedly during playback (step: ") + report.lastStep()
        + QStringLiteral("). Nothing was changed.");
}

// The message is made from m_report, as the parameter has been moved from by then. This needs
// m_report to be declared before m_message in the class.
CrashNotice::CrashNotice(CrashReport report, const std::optional<QString> &fallback, bool decoderWasSoftware,
                         QObject *parent)
    : QObject(parent),
      m_report(std::move(report)),
      m_message(crashNoticeMessage(m_report, fallback, decoderWasSoftware))
{}

QString CrashNotice::title() const
{
    return brintle::tr(QStringLiteral("Playback closed unexpectedly"));
}

QString CrashNotice::lastRecordedLabel() const
{
    return brintle::tr(QStringLiteral("Last recorded:"));
}

QString CrashNotice::copyLabel() const
{
    return brintle::tr(QStringLiteral("Copy log"));
}

QString CrashNotice::copiedText() const
{
    return brintle::tr(QStringLiteral("Copied"));
}

QString CrashNotice::okLabel() const
{
    return brintle::tr(QStringLiteral("OK"));
}

void CrashNotice::copyLog() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_report.text());
}

void CrashNotice::spaceLines(QQuickTextDocument *document) const
{
    if (!document || !document->textDocument())
        return;
    QTextCursor cursor(document->textDocument());
    cursor.select(QTextCursor::Document);
    // The format carries only the line height, 135 percent of normal, so merging leaves other
    // block settings alone. It reaches the blocks present at the call, so the text must be in the
    // document first.
    QTextBlockFormat format;
    format.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

void CrashNotice::markClosed()
{
    Q_EMIT closed();
}

QCoro::Task<> showCrashNotice(QQuickItem *context, CrashReport report, std::optional<QString> fallback,
                              bool decoderWasSoftware)
{
    auto notice = std::make_unique<CrashNotice>(std::move(report), fallback, decoderWasSoftware);
    QVariantMap properties;
    // The raw pointer is taken before ownership moves to openPopup; moving the unique_ptr leaves
    // the object at the same address.
    properties.insert(QStringLiteral("notice"), QVariant::fromValue(notice.get()));
    // The dialog's bindings read the notice until the dialog itself is gone.
    co_await openPopup(context, Popup::Kind::CrashNotice, std::move(properties), std::move(notice));
}

} // namespace brintle
