#pragma once

#include <QDateTime>
#include <QException>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace brintle {

// One programme of a guide; start and stop are in UTC.
struct Programme {
    QString title;
    QDateTime start;
    QDateTime stop;
    std::optional<QString> desc;
};

using ProgrammeList = std::vector<Programme>;
using ProgrammeListPtr = std::shared_ptr<const ProgrammeList>;

// A parsed guide: programmes by lower-case channel id, sorted by start, and the
// lower-case display names that lead to a channel id.
struct XmltvData {
    QHash<QString, ProgrammeListPtr> programmes;
    QHash<QString, QString> names;
};

using XmltvDataPtr = std::shared_ptr<const XmltvData>;

// The one shared empty guide.
[[nodiscard]] const XmltvDataPtr &emptyXmltv();

// A guide job that failed; the message is a finished sentence for the user, already
// translated into the interface language.
class XmltvError : public QException
{
public:
    explicit XmltvError(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }
    void raise() const override { throw *this; }
    [[nodiscard]] XmltvError *clone() const override { return new XmltvError(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Guides come from the network: these bound what one can cost before it is refused.
struct XmltvLimits {
    qint64 maxDocumentBytes = qint64(1) << 30; // after inflating
    qint64 maxTextBytes = qint64(1) << 20;     // text of one element, in UTF-8
    // A guide nests a few levels (tv, programme, credits, actor); deeper is a bomb.
    int maxDepth = 16;
    // Elements outside every channel and programme (the root, stray markup). A real guide has a
    // handful; a million empty ones cost the parser about a second, so past that it is a bomb.
    qint64 maxOtherElements = 1'000'000;
};

// The window of programmes the application keeps, in ms since the epoch.
struct XmltvWindow {
    qint64 fromMs = 0;
    qint64 toMs = 0;
};
// A day back, and ahead to 52 hours after the start of the local day: a guide loaded once a day
// then still covers tomorrow's evening and the night after it, which the guide screens read.
[[nodiscard]] XmltvWindow guideWindowAround(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

// What crosses to the worker: plain values only.
struct XmltvJob {
    QByteArray bytes;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    XmltvLimits limits;
};

// Inflates (when gzip), decodes and parses a guide as one stream, a large one in runs on several
// threads with the results and failures of one reading; throws XmltvError.
[[nodiscard]] XmltvDataPtr parseXmltvBytesJob(const XmltvJob &job);
// The same from an open file, plain or gzip; a plain file is read in pieces, never held whole.
[[nodiscard]] XmltvDataPtr parseXmltvFileJob(QIODevice &file, qint64 fromMs, qint64 toMs,
                                             const XmltvLimits &limits = {});
// Runs parseXmltvBytesJob on the thread pool; the future carries an XmltvError on failure.
[[nodiscard]] QFuture<XmltvDataPtr> parseXmltvAway(XmltvJob job);

[[nodiscard]] bool isGzip(const QByteArray &bytes);
// Inflates gzip bytes and decodes UTF-8, malformed bytes becoming U+FFFD; throws XmltvError.
[[nodiscard]] QString decodeXmltvBytes(const QByteArray &bytes, const XmltvLimits &limits = {});
// Throws XmltvError when the text is not a well-formed document or too large.
[[nodiscard]] XmltvDataPtr parseXmltv(const QString &text, const QDateTime &from, const QDateTime &to,
                                      const XmltvLimits &limits = {});
[[nodiscard]] std::optional<QDateTime> parseXmltvTime(QStringView text);
[[nodiscard]] XmltvDataPtr mergeXmltv(const std::vector<XmltvDataPtr> &guides);

} // namespace brintle
