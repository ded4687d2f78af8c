#pragma once

#include "services/guide/xmltv.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle::xmltv_detail {

// Epoch milliseconds of an XMLTV time (ASCII only, leading blanks already trimmed).
[[nodiscard]] std::optional<qint64> parseTimeMs(const char *begin, const char *end);
[[nodiscard]] std::optional<qint64> parseTimeMs(QStringView trimmed);

// Inflates gzip data (several members in a row too) and hands out the bytes in pieces.
// Throws XmltvError: too large past `maxBytes`, unreadable when corrupt or cut short.
void inflateGzip(const QByteArray &gzip, qint64 maxBytes, const std::function<void(const char *, qsizetype)> &sink);

// What one reader kept, before the lists are sorted: channel ids (lower case) in the order
// first met, with their programmes in document order, and the names first met.
struct XmltvPart {
    QHash<QString, QString> names;
    std::vector<QString> ids;
    std::vector<ProgrammeList> lists;
};

// Joins parts read from consecutive stretches of one document, in document order, into the
// guide one reader would have made of the whole.
[[nodiscard]] XmltvDataPtr joinXmltvParts(std::vector<XmltvPart> parts);

// Reads a guide document fed in pieces of any size, keeping only the programmes of the window.
// Nothing but the window's programmes, the names and one element's text is held at a time.
class XmltvReader
{
public:
    XmltvReader(qint64 fromMs, qint64 toMs, const XmltvLimits &limits);
    ~XmltvReader();
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // UTF-8 bytes; a character may be split across pieces; malformed bytes read as U+FFFD.
    void feed(const char *data, qsizetype size);
    // Ends the document; throws XmltvError when it is malformed or was too large.
    [[nodiscard]] XmltvDataPtr finish();
    // As finish, leaving the lists unsorted for joining with other parts.
    [[nodiscard]] XmltvPart finishPart();
    // Reads one stretch of a larger document: stray elements count in a total shared with the
    // readers of the other stretches, and a failure is not logged, since its place in the
    // stretch is not its place in the document.
    void readStretch(std::atomic<qint64> *strays);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace brintle::xmltv_detail
