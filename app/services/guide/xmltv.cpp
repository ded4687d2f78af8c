/*
 * Gets guides from bytes, files or text into XmltvData and merges several of them. Bytes and files
 * are wrapped as sources that push pieces into a sink, and readXmltvInRuns drives these;
 * parseXmltv() instead feeds one XmltvReader directly. Gzip is recognised by its first bytes, not
 * by a name or type. Failures that are found here surface as XmltvError with a translated
 * sentence.
 */
#include "services/guide/xmltv.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/guide/xmltv_reader.h"
#include "services/guide/xmltv_runs.h"

#include <QIODevice>

#include <QtConcurrent>

#include <algorithm>

namespace brintle {

using xmltv_detail::XmltvReader;

const XmltvDataPtr &emptyXmltv()
{
    static const XmltvDataPtr empty = std::make_shared<const XmltvData>();
    return empty;
}

XmltvWindow guideWindowAround(const QDateTime &now, const QTimeZone &zone)
{
    constexpr qint64 hourMs = 3600LL * 1000;
    // startOfDay also finds the day's start where a clock change skips midnight.
    const qint64 dayStart = now.toTimeZone(zone).date().startOfDay(zone).toMSecsSinceEpoch();
    // At 15:00 the window opens at 15:00 the day before and, with no clock change near, closes at
    // 04:00 two days later.
    return {now.toMSecsSinceEpoch() - 24 * hourMs, dayStart + 52 * hourMs};
}

bool isGzip(const QByteArray &bytes)
{
    // Two bytes decide, but three must be present, which is why parseXmltvFileJob() peeks at
    // three.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F
        && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

QString decodeXmltvBytes(const QByteArray &bytes, const XmltvLimits &limits)
{
    if (!isGzip(bytes)) {
        // Plain bytes can be measured up front; for gzip the limit is applied to the output while
        // it inflates.
        if (bytes.size() > limits.maxDocumentBytes)
            throw XmltvError(tr(QString::fromUtf8(kGuideTooLarge)));
        return QString::fromUtf8(bytes);
    }
    QByteArray inflated;
    xmltv_detail::inflateGzip(bytes, limits.maxDocumentBytes,
                              [&](const char *data, qsizetype size) { inflated.append(data, size); });
    return QString::fromUtf8(inflated);
}

XmltvDataPtr parseXmltvBytesJob(const XmltvJob &job)
{
    const QByteArray &bytes = job.bytes;
    if (isGzip(bytes)) {
        return xmltv_detail::readXmltvInRuns(
            [&](const xmltv_detail::XmltvSink &sink) {
                xmltv_detail::inflateGzip(bytes, job.limits.maxDocumentBytes, sink);
            },
            job.fromMs, job.toMs, job.limits);
    }
    return xmltv_detail::readXmltvInRuns(
        [&](const xmltv_detail::XmltvSink &sink) {
            // Pieces of 1 MiB, the last one shorter; empty input calls the sink not once.
            constexpr qsizetype kPiece = qsizetype(1) << 20;
            for (qsizetype at = 0; at < bytes.size(); at += kPiece)
                sink(bytes.constData() + at, std::min(kPiece, bytes.size() - at));
        },
        job.fromMs, job.toMs, job.limits);
}

XmltvDataPtr parseXmltvFileJob(QIODevice &file, qint64 fromMs, qint64 toMs, const XmltvLimits &limits)
{
    // A sequential device cannot seek back, and gzip bytes are inflated from memory, so both are
    // read whole. peek() leaves the position alone, so readAll() still includes those three bytes.
    if (file.isSequential() || isGzip(file.peek(3)))
        return parseXmltvBytesJob({file.readAll(), fromMs, toMs, limits});
    const qint64 origin = file.pos();
    return xmltv_detail::readXmltvInRuns(
        [&](const xmltv_detail::XmltvSink &sink) {
            // One buffer is refilled for each read, so a piece is valid for the sink only during
            // its call.
            QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
            // Going back to the origin lets the source be run again from the same place, even when
            // the file was not at position 0.
            if (!file.seek(origin))
                throw XmltvError(tr(QString::fromUtf8(kGuideUnreadable)));
            for (;;) {
                const qint64 got = file.read(piece.data(), piece.size());
                if (got < 0)
                    throw XmltvError(tr(QString::fromUtf8(kGuideUnreadable)));
                if (got == 0)
                    return;
                sink(piece.constData(), got);
            }
        },
        fromMs, toMs, limits);
}

QFuture<XmltvDataPtr> parseXmltvAway(XmltvJob job)
{
    // The job moves into the task, which therefore owns its bytes until the parse is done.
    return QtConcurrent::run([job = std::move(job)] { return parseXmltvBytesJob(job); });
}

XmltvDataPtr parseXmltv(const QString &text, const QDateTime &from, const QDateTime &to, const XmltvLimits &limits)
{
    // The whole text goes through one reader on the calling thread.
    XmltvReader reader(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), limits);
    const QByteArray utf8 = text.toUtf8();
    reader.feed(utf8.constData(), utf8.size());
    return reader.finish();
}

std::optional<QDateTime> parseXmltvTime(QStringView text)
{
    const auto ms = xmltv_detail::parseTimeMs(text.trimmed());
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

XmltvDataPtr mergeXmltv(const std::vector<XmltvDataPtr> &guides)
{
    if (guides.empty())
        return emptyXmltv();
    // A single guide is shared as it is, without copying.
    if (guides.size() == 1)
        return guides.front();
    QHash<QString, ProgrammeList> lists;
    auto merged = std::make_shared<XmltvData>();
    // The pointers are followed unchecked, so no entry may be null.
    for (const XmltvDataPtr &guide : guides) {
        for (auto it = guide->programmes.cbegin(); it != guide->programmes.cend(); ++it) {
            ProgrammeList &list = lists[it.key()];
            // Copied, because the source guides are shared and const. Programmes add up across
            // guides and duplicates stay, whereas for a display name the first guide wins.
            list.insert(list.end(), it.value()->begin(), it.value()->end());
        }
        for (auto it = guide->names.cbegin(); it != guide->names.cend(); ++it) {
            if (!merged->names.contains(it.key()))
                merged->names.insert(it.key(), it.value());
        }
    }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Each part may be sorted while their concatenation is not; equal starts keep the order of
        // the guides.
        std::stable_sort(it->begin(), it->end(),
                         [](const Programme &a, const Programme &b) { return a.start < b.start; });
        merged->programmes.insert(it.key(), std::make_shared<const ProgrammeList>(std::move(*it)));
    }
    return merged;
}

} // namespace brintle
