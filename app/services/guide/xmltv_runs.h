#pragma once

#include "services/guide/xmltv.h"

#include <functional>
#include <optional>

namespace brintle::xmltv_detail {

using XmltvSink = std::function<void(const char *, qsizetype)>;
// Hands the whole document to the sink in pieces, from the start each time it is called;
// throws XmltvError when the bytes cannot be had.
using XmltvSource = std::function<void(const XmltvSink &)>;

struct XmltvRunOptions {
    // About this many bytes go to each run; a run ends where the next channel or programme begins.
    qsizetype runBytes = qsizetype(256) << 10;
    // Threads reading runs; below two, the document is read on the calling thread.
    int threads = 0; // 0: the machine's ideal count, at most 8
    // When set, told how many runs made the guide: 1 when it never grew past one, 0 when it
    // was read again as a whole.
    int *runsJoined = nullptr;
};

// Reads a guide as one reader would, cutting it into runs read at once on worker threads.
// Anything that makes the runs unsafe or fails in any of them reads the whole document again
// on one thread, so results and failures are exactly those of one reading.
[[nodiscard]] XmltvDataPtr readXmltvInRuns(const XmltvSource &source, qint64 fromMs, qint64 toMs,
                                           const XmltvLimits &limits, const XmltvRunOptions &options = {});

// The bytes before the first child of the root (declaration, comments, a doctype without an
// internal subset, the root's start tag), when they are all there and safe to repeat in front
// of every run; nothing when more bytes are needed or the start cannot be repeated.
struct XmltvProlog {
    qsizetype size = 0;  // bytes up to and with the root's start tag
    QByteArray rootName; // to close each run but the last
    bool unsafe = false; // the document cannot be read in runs
};
[[nodiscard]] XmltvProlog scanXmltvProlog(const char *data, qsizetype size);

} // namespace brintle::xmltv_detail
