#pragma once

#include "services/diagnostics/crash_report.h"

#include <QObject>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace brintle {

// The message for a run that ended inside a playback. `fallback` is "software" when the
// caller has just switched decoding to software because of this crash; `decoderWasSoftware`
// tells whether it already was.
[[nodiscard]] QString crashNoticeMessage(const CrashReport &report, const std::optional<QString> &fallback,
                                         bool decoderWasSoftware);

// Behind the dialog raised once after a start when the previous run ended in a playback.
class CrashNotice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCrashNotice")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString message READ message CONSTANT FINAL)
    Q_PROPERTY(QString lastRecordedLabel READ lastRecordedLabel CONSTANT FINAL)
    Q_PROPERTY(QString tail READ tail CONSTANT FINAL)
    Q_PROPERTY(QString copyLabel READ copyLabel CONSTANT FINAL)
    Q_PROPERTY(QString copiedText READ copiedText CONSTANT FINAL)
    Q_PROPERTY(QString okLabel READ okLabel CONSTANT FINAL)

public:
    CrashNotice(CrashReport report, const std::optional<QString> &fallback, bool decoderWasSoftware,
                QObject *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString lastRecordedLabel() const;
    [[nodiscard]] QString tail() const { return m_report.tail(); }
    [[nodiscard]] QString copyLabel() const;
    [[nodiscard]] QString copiedText() const;
    [[nodiscard]] QString okLabel() const;

    // Puts the whole report, not only its tail, on the clipboard.
    Q_INVOKABLE void copyLog() const;
    // Gives the log lines their line height; a text edit has no property for it.
    Q_INVOKABLE void spaceLines(QQuickTextDocument *document) const;
    // Called by the dialog once it is gone.
    Q_INVOKABLE void markClosed();

Q_SIGNALS:
    void closed();

private:
    CrashReport m_report;
    QString m_message;
};

// Shows the crash notice over the window of `context` and completes when it was closed.
QCoro::Task<> showCrashNotice(QQuickItem *context, CrashReport report, std::optional<QString> fallback,
                              bool decoderWasSoftware);

} // namespace brintle
