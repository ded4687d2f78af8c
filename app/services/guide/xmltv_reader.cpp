/*
 * Reads a guide as a stream. feed() takes bytes split anywhere, holds back an unfinished UTF-8
 * sequence, replaces malformed bytes and hands the rest to expat, whose callbacks fill names and
 * programme lists in a State. finishPart() ends the document and moves those tables out;
 * joinXmltvParts() combines one or more parts into sorted, shared data. inflateGzip() stands apart
 * and pushes its output into a sink. Callbacks do not throw their refusals: they note a sentence
 * and stop expat, and State::parse() throws once XML_Parse has returned.
 */
#include "services/guide/xmltv_reader.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"

#include <QHash>
#include <QLoggingCategory>

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcXmltvReader, "brintle.xmltv")

namespace brintle::xmltv_detail {

namespace {

constexpr qsizetype kInflatePiece = qsizetype(256) * 1024;
constexpr qsizetype kFeedPiece = qsizetype(1024) * 1024;

// Days from 1970-01-01 in the Gregorian calendar. The year is taken to begin in March, which puts
// the leap day last, so one formula serves each month. 1970-01-01 counts as year 1969: era 4, year
// 369 of the era, day 306, which is day 135080 of the era; 584388 + 135080 - 719468 = 0.
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    // Division cuts towards zero, so negative years are shifted to round down: -1 belongs to era
    // -1.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Fields past their range carry over (month 13 is January next year, minute 60 the next hour).
qint64 utcMs(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    const qint64 m0 = month - 1;
    // Rounds down for months below 1 as well: month 0 gives a carry of -1 and so December of the
    // year before.
    const qint64 carry = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
    // The day is added to the first of the month, so day 32 of January lands on 1 February.
    const qint64 days = daysFromCivil(year + carry, m0 - carry * 12 + 1, 1) + day - 1;
    return (((days * 24 + hour) * 60 + minute) * 60 + second) * 1000;
}

// Reads twelve digits (year, month, day, hour, minute), optional seconds and an optional offset;
// what follows is ignored. Without an offset the time counts as UTC. "20240101120000 +0100" gives
// 11:00 UTC. Digits are not checked against the calendar, as utcMs() carries them over. Callers
// remove leading spaces, since the first character must be a digit.
template<typename Ch, typename IsSpace>
std::optional<qint64> parseTimeCore(const Ch *p, const Ch *end, IsSpace isSpace)
{
    // Answers no at the end of the text, so the digit tests below double as length checks.
    auto isDigit = [&](const Ch *q) { return q < end && *q >= '0' && *q <= '9'; };
    auto number = [](const Ch *q, int n) {
        qint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 10 + (q[i] - '0');
        return v;
    };
    for (int i = 0; i < 12; ++i) {
        if (!isDigit(p + i))
            return std::nullopt;
    }
    qint64 seconds = 0;
    const Ch *q = p + 12;
    // Seconds count only as a pair; a single thirteenth digit stays unread and then stands in the
    // way of an offset.
    if (isDigit(q) && isDigit(q + 1)) {
        seconds = number(q, 2);
        q += 2;
    }
    qint64 ms = utcMs(number(p, 4), number(p + 4, 2), number(p + 6, 2), number(p + 8, 2), number(p + 10, 2), seconds);
    while (q < end && isSpace(*q))
        ++q;
    if (q < end && (*q == '+' || *q == '-') && isDigit(q + 1) && isDigit(q + 2) && isDigit(q + 3) && isDigit(q + 4)) {
        const qint64 minutes = number(q + 1, 2) * 60 + number(q + 3, 2);
        // The offset says how far local time is ahead of UTC, so it is taken off: +0100 subtracts
        // 60 minutes, -0530 adds 330.
        ms -= (*q == '-' ? -1 : 1) * minutes * 60'000;
    }
    return ms;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Takes the sentence untranslated; translation happens only here, when the error is thrown.
[[noreturn]] void fail(const char *sentence)
{
    throw XmltvError(tr(QString::fromUtf8(sentence)));
}

// Length of `data` without a trailing multi-byte sequence that the next piece may complete.
qsizetype completePrefix(const char *data, qsizetype size)
{
    // Looks for the lead byte among the last three, since a sequence has at most four bytes. Data
    // ending in E2 82 has its lead two back and needs three, so both bytes are held back; ending
    // in E2 82 AC it is complete.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? size - back : size;
    }
    // Three continuation bytes without a lead among them: either a four-byte sequence has just
    // ended or the bytes are malformed, and waiting would help neither.
    return size;
}

// Strict UTF-8 check (no overlong forms, no surrogates), quick over ASCII runs.
bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end) {
        while (end - p >= 8) {
            // Copied rather than read through a cast pointer, because p need not be aligned. One
            // mask then tests the high bits of eight bytes together.
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // The loop above can stop exactly at the end, where *p must not be read.
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        // Range of the second byte, narrowed for four leads: E0 and F0 exclude overlong forms, ED
        // excludes surrogates, and F4 excludes values above U+10FFFF.
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, as it keeps p[1] and the later bytes within the data; a
        // sequence cut off at the end is invalid.
        if (end - p <= extra || p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

// Cuts ASCII spaces from the raw bytes first, so that long padding is not converted, and leaves
// other Unicode spaces to trimmed().
QString textOf(const std::string &utf8)
{
    qsizetype from = 0;
    auto to = static_cast<qsizetype>(utf8.size());
    while (from < to && isAsciiSpace(utf8[from]))
        ++from;
    while (to > from && isAsciiSpace(utf8[to - 1]))
        --to;
    return QString::fromUtf8(utf8.data() + from, to - from).trimmed();
}

// Text that is kept for long holds no spare room: UTF-8 that is not ASCII converts into
// fewer characters than the bytes it was sized for.
QString keptText(QString text)
{
    text.squeeze();
    return text;
}

} // namespace

std::optional<qint64> parseTimeMs(const char *begin, const char *end)
{
    return parseTimeCore(begin, end, isAsciiSpace);
}

// The UTF-16 form, for text that may hold spaces beyond ASCII between the time and its offset.
std::optional<qint64> parseTimeMs(QStringView trimmed)
{
    const char16_t *p = trimmed.utf16();
    return parseTimeCore(p, p + trimmed.size(), [](char16_t c) { return QChar(c).isSpace(); });
}

// Inflates through one fixed buffer, so the caller decides whether the whole output is ever held.
// The pointer given to the sink is valid only during that call.
void inflateGzip(const QByteArray &gzip, qint64 maxBytes, const std::function<void(const char *, qsizetype)> &sink)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        fail(kGuideUnreadable);
    // Releases zlib's memory on every way out, including an exception thrown by the sink.
    struct End {
        z_stream *zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    std::vector<char> out(kInflatePiece);
    qint64 total = 0;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.constData()));
    zs.avail_in = static_cast<uInt>(gzip.size());
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(out.size()) - zs.avail_out;
        total += produced;
        // Tested before the sink runs, so the sink never receives more than maxBytes in total.
        // Output of exactly that size passes.
        if (total > maxBytes)
            fail(kGuideTooLarge);
        if (produced > 0)
            sink(out.data(), produced);
        if (rc == Z_STREAM_END) {
            // Another gzip member may follow; anything else after the end is ignored.
            if (zs.avail_in >= 2 && zs.next_in[0] == 0x1F && zs.next_in[1] == 0x8B) {
                // The reset keeps the input position, so the next round reads the following
                // member; total runs on, and the limit covers all members together.
                inflateReset(&zs);
                continue;
            }
            return;
        }
        // No progress and no input left: the stream stopped before its end marker.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            qCWarning(lcXmltvReader) << "gzip data ends early after" << total << "bytes";
            fail(kGuideUnreadable);
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            qCWarning(lcXmltvReader) << "gzip data does not inflate:" << rc;
            fail(kGuideUnreadable);
        }
    }
}

// Everything expat's callbacks work on. depth counts the open elements, with the root at 1, and
// each open channel or programme remembers its own depth; an element is its direct child when it
// lies one deeper. listIds[i] names the channel of lists[i], and listIndex leads from id to i.
struct XmltvReader::State {
    enum class Target { none, displayName, title, desc };

    struct OpenChannel {
        int depth;
        QString id;
    };
    struct OpenProgramme {
        int depth;
        // Programmes outside the window are still put on the stack with this false, so their end
        // tags match and their children are skipped.
        bool keep;
        bool sawTitle = false;
        bool sawDesc = false;
        // An index and not a pointer, because lists may move its elements when it grows.
        qsizetype list = -1;
        qint64 start = 0;
        qint64 stop = 0;
        QString title;
        std::optional<QString> desc;
    };

    qint64 fromMs;
    qint64 toMs;
    XmltvLimits limits;
    XML_Parser parser = nullptr;
    // The first reason for refusing the guide, or null; parse() throws it.
    const char *failure = nullptr;

    qint64 fed = 0;
    qint64 parsed = 0;    // bytes handed to the parser
    qint64 quietFrom = 0; // where the bytes after the last start or end tag begin
    // Start of a UTF-8 sequence whose remaining bytes are expected with the next feed().
    std::string carry;
    std::string scratch;

    int depth = 0;
    qint64 otherElements = 0;
    // When set, stray elements are counted here instead of in otherElements, so readers given the
    // same counter share one limit.
    std::atomic<qint64> *sharedOthers = nullptr;
    std::vector<OpenChannel> channels;
    std::vector<OpenProgramme> programmes;
    Target target = Target::none;
    // Depth of the element whose text is being collected, or -1 when there is none.
    int captureDepth = -1;
    std::string text;

    QHash<QString, QString> names;
    QHash<QString, qsizetype> listIndex;
    std::vector<QString> listIds;
    std::vector<ProgrammeList> lists;
    // Channel attribute as last written, and its list: a run of programmes for one channel skips
    // the lower-casing and the lookup.
    std::string lastChannelRaw;
    qsizetype lastList = -1;

    void stop(const char *sentence)
    {
        // Expat may still call a handler after the stop, such as the end of an empty element, so
        // the first reason is kept.
        if (!failure)
            failure = sentence;
        // XML_FALSE makes the stop final; XML_Parse then returns an error, which parse() tells
        // apart by failure being set.
        XML_StopParser(parser, XML_FALSE);
    }

    // Finds or creates the list for a channel. Spellings that differ only in case share one list,
    // as the id is lower-cased.
    qsizetype listFor(const char *raw)
    {
        if (lastList >= 0 && lastChannelRaw == raw)
            return lastList;
        const QString id = QString::fromUtf8(raw).toLower();
        auto it = listIndex.constFind(id);
        qsizetype index;
        if (it == listIndex.constEnd()) {
            index = static_cast<qsizetype>(lists.size());
            listIndex.insert(id, index);
            listIds.push_back(id);
            lists.emplace_back();
        } else {
            index = *it;
        }
        lastChannelRaw = raw;
        lastList = index;
        return index;
    }

    static std::optional<qint64> attrTime(const char *value)
    {
        // A missing attribute is handled as empty text, which then fails the twelve-digit test.
        if (!value)
            value = "";
        const char *end = value + std::strlen(value);
        for (const char *p = value; p < end; ++p) {
            // A byte beyond ASCII may belong to a Unicode space, so the slower path through
            // QString decides; plain ASCII needs no conversion.
            if (static_cast<unsigned char>(*p) >= 0x80)
                return parseTimeMs(QString::fromUtf8(value, end - value).trimmed());
        }
        while (value < end && isAsciiSpace(*value))
            ++value;
        return parseTimeMs(value, end);
    }

    void openProgramme(const char **attrs)
    {
        const char *channel = nullptr;
        const char *start = nullptr;
        const char *stopAt = nullptr;
        // Expat passes names and values in turn, ended by a null name.
        for (const char **a = attrs; *a; a += 2) {
            if (std::strcmp(a[0], "channel") == 0)
                channel = a[1];
            else if (std::strcmp(a[0], "start") == 0)
                start = a[1];
            else if (std::strcmp(a[0], "stop") == 0)
                stopAt = a[1];
        }
        OpenProgramme open{.depth = depth, .keep = false};
        if (channel) {
            const auto begins = attrTime(start);
            const auto ends = begins ? attrTime(stopAt) : std::nullopt;
            // Keeps what overlaps the window, both ends exclusive: for 100 to 200, a programme
            // from 50 to 100 is out, 50 to 101 is in and 200 to 250 is out. An unreadable start or
            // stop leaves ends empty and drops the programme.
            if (ends && fromMs < *ends && *begins < toMs) {
                open.keep = true;
                open.start = *begins;
                open.stop = *ends;
                open.list = listFor(channel);
            }
        }
        programmes.push_back(std::move(open));
    }

    void closeProgramme()
    {
        OpenProgramme &open = programmes.back();
        if (open.keep) {
            // Lists grow in the order of the end tags and are sorted only in joinXmltvParts(). A
            // blank title becomes "Untitled", while a blank or absent description stays unset.
            lists[open.list].push_back(Programme{
                .title = open.title.isEmpty() ? QStringLiteral("Untitled") : std::move(open.title),
                .start = QDateTime::fromMSecsSinceEpoch(open.start, Qt::UTC),
                .stop = QDateTime::fromMSecsSinceEpoch(open.stop, Qt::UTC),
                .desc = std::move(open.desc),
            });
        }
        programmes.pop_back();
    }

    // Text is handed over only while an element of interest is open: with no handler, expat
    // skips the rest without a call per run. A run that never ends is still caught, as bytes
    // with no event in between.
    void capture(Target what)
    {
        target = what;
        captureDepth = depth;
        text.clear();
        XML_SetCharacterDataHandler(parser, &State::onText);
    }

    // Stores the collected text when its element closes. onEnd() calls this before it pops
    // anything, so back() is still the owner of the text.
    void deliver()
    {
        switch (target) {
        case Target::displayName: {
            const QString name = textOf(text).toLower();
            // The first channel to use a display name keeps it.
            if (!names.contains(name))
                names.insert(name, channels.back().id);
            break;
        }
        case Target::title: {
            programmes.back().title = keptText(textOf(text));
            break;
        }
        case Target::desc: {
            QString desc = textOf(text);
            // 300 characters stay whole; 301 become 297 and three dots, 300 again.
            if (desc.size() > 300) {
                // Never leave half of a surrogate pair at the cut.
                const qsizetype cut = desc.at(296).isHighSurrogate() ? 296 : 297;
                desc = desc.left(cut) + QStringLiteral("...");
            }
            if (!desc.isEmpty())
                programmes.back().desc = keptText(std::move(desc));
            break;
        }
        case Target::none:
            break;
        }
        target = Target::none;
        captureDepth = -1;
        text.clear();
        // Back to no handler, so text outside the wanted elements costs no calls.
        XML_SetCharacterDataHandler(parser, nullptr);
    }

    // Text, or one token that never ends, between two tags is bounded like the text of one
    // element: the parser would hold an unfinished token whole.
    bool tagSeen()
    {
        const auto at = static_cast<qint64>(XML_GetCurrentByteIndex(parser));
        // Measures from the end of the previous tag to the start of this one, so comments and
        // other markup without tags count as well.
        if (at - quietFrom > limits.maxTextBytes) {
            stop(kGuideTooLarge);
            return false;
        }
        quietFrom = at + XML_GetCurrentByteCount(parser);
        return true;
    }

    static void onStart(void *data, const XML_Char *name, const XML_Char **attrs)
    {
        auto *s = static_cast<State *>(data);
        // Raised before the checks, because the code below compares against the depth of the
        // element now opening.
        ++s->depth;
        if (!s->tagSeen())
            return;
        // Refused at once: the parser keeps every open tag, so depth costs memory however little is kept.
        if (s->depth > s->limits.maxDepth)
            return s->stop(kGuideUnreadable);
        // An error or log-in page sent with success would read as a guide without programmes.
        if (s->depth == 1 && qstricmp(name, "html") == 0)
            return s->stop(kGuideIsWebPage);
        const bool capturing = s->captureDepth >= 0;
        // Programmes and channels are tracked even while text is being collected, so the stacks
        // stay in step with their end tags.
        if (std::strcmp(name, "programme") == 0) {
            s->openProgramme(attrs);
        } else if (std::strcmp(name, "channel") == 0) {
            for (const char **a = attrs; *a; a += 2) {
                if (std::strcmp(a[0], "id") == 0) {
                    // A channel without an id is not put on the stack, so its display names lead
                    // nowhere.
                    s->channels.push_back({s->depth, QString::fromUtf8(a[1]).toLower()});
                    break;
                }
            }
        } else if (s->channels.empty() && s->programmes.empty()) {
            // fetch_add returns the count before adding, hence the + 1 to match ++otherElements.
            // Relaxed order is enough, as only the number matters and no other data depends on it.
            const qint64 count =
                s->sharedOthers ? s->sharedOthers->fetch_add(1, std::memory_order_relaxed) + 1 : ++s->otherElements;
            if (count > s->limits.maxOtherElements)
                return s->stop(kGuideUnreadable);
        } else if (capturing) {
            // Markup inside a collected element starts no collection of its own; its text joins
            // the outer element's, since the handler stays set.
            return;
        } else if (std::strcmp(name, "title") == 0 || std::strcmp(name, "desc") == 0) {
            // Only a direct child of a kept programme counts, so a title nested in some other
            // element is not taken.
            if (s->programmes.empty() || s->programmes.back().depth != s->depth - 1 || !s->programmes.back().keep)
                return;
            OpenProgramme &open = s->programmes.back();
            // Only "title" and "desc" get here, so the first letter tells them apart. The first of
            // each wins, even when it turns out blank.
            bool &seen = name[0] == 't' ? open.sawTitle : open.sawDesc;
            if (!seen) {
                seen = true;
                s->capture(name[0] == 't' ? Target::title : Target::desc);
            }
        } else if (std::strcmp(name, "display-name") == 0) {
            // Unlike a title, each display name of a channel is collected, so several names can
            // lead to one id.
            if (!s->channels.empty() && s->channels.back().depth == s->depth - 1)
                s->capture(Target::displayName);
        }
    }

    static void onEnd(void *data, const XML_Char *)
    {
        auto *s = static_cast<State *>(data);
        if (!s->tagSeen())
            return;
        // The order matters: deliver() needs the channel or programme still on its stack, and the
        // depth comparisons need depth not yet lowered.
        if (s->captureDepth == s->depth)
            s->deliver();
        if (!s->channels.empty() && s->channels.back().depth == s->depth)
            s->channels.pop_back();
        if (!s->programmes.empty() && s->programmes.back().depth == s->depth)
            s->closeProgramme();
        --s->depth;
    }

    static void onText(void *data, const XML_Char *chars, int len)
    {
        auto *s = static_cast<State *>(data);
        // Expat may split the text of one element over several calls, so the runs are joined.
        s->text.append(chars, static_cast<size_t>(len));
        if (static_cast<qint64>(s->text.size()) > s->limits.maxTextBytes)
            s->stop(kGuideTooLarge);
    }

    void parse(const char *data, qsizetype size, bool last)
    {
        if (failure)
            return;
        // Counts what expat receives, after any replacement of malformed bytes, so it is
        // comparable with the byte positions that tagSeen() takes from expat.
        parsed += size;
        if (XML_Parse(parser, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            // When failure is set, a handler stopped the parse and the document is not known to be
            // malformed, so nothing is logged and that reason stands. A reader with a shared
            // counter does not log either.
            if (!failure && !sharedOthers) {
                qCWarning(lcXmltvReader) << "guide is not well-formed:" << XML_ErrorString(XML_GetErrorCode(parser))
                                         << "at line" << XML_GetCurrentLineNumber(parser);
            }
            if (!failure)
                failure = kGuideUnreadable;
        } else if (parsed - quietFrom > limits.maxTextBytes) {
            // An endless token or text raises no tag event, so tagSeen() would not catch it; the
            // bytes since the last tag are therefore measured after each piece too.
            failure = kGuideTooLarge;
        }
        if (failure)
            fail(failure);
    }

    // Hands valid UTF-8 to the parser, replacing malformed bytes.
    void parseValid(const char *data, qsizetype size, bool last)
    {
        if (isValidUtf8(data, size))
            return parse(data, size, last);
        // Decoding and encoding again turns malformed bytes into U+FFFD; expat would refuse the
        // document over them. The copy is made only when the check fails.
        const QByteArray fixed = QString::fromUtf8(data, size).toUtf8();
        parse(fixed.constData(), fixed.size(), last);
    }
};

XmltvReader::XmltvReader(qint64 fromMs, qint64 toMs, const XmltvLimits &limits) : m_state(std::make_unique<State>())
{
    m_state->fromMs = fromMs;
    m_state->toMs = toMs;
    m_state->limits = limits;
    // The encoding is fixed to UTF-8 whatever the declaration says; no external entity is ever loaded.
    m_state->parser = XML_ParserCreate("UTF-8");
    if (!m_state->parser)
        throw std::bad_alloc();
    // Expat keeps this raw pointer for its callbacks, so the State must stay at its address for as
    // long as the parser is used.
    XML_SetUserData(m_state->parser, m_state.get());
    XML_SetElementHandler(m_state->parser, &State::onStart, &State::onEnd);
    XML_SetParamEntityParsing(m_state->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmltvReader::~XmltvReader()
{
    XML_ParserFree(m_state->parser);
}

void XmltvReader::feed(const char *data, qsizetype size)
{
    // Pieces of bounded size keep the copies made for malformed bytes small.
    while (size > kFeedPiece) {
        feed(data, kFeedPiece);
        data += kFeedPiece;
        size -= kFeedPiece;
    }
    State &s = *m_state;
    s.fed += size;
    // Counts the bytes as received, before any are replaced; a document of exactly the limit
    // passes.
    if (s.fed > s.limits.maxDocumentBytes)
        fail(kGuideTooLarge);
    if (!s.carry.empty()) {
        // Joined in scratch and not in carry, because the last line of this method writes carry
        // from the joined data. scratch also keeps its memory for the next piece.
        s.scratch.assign(s.carry);
        s.scratch.append(data, static_cast<size_t>(size));
        s.carry.clear();
        data = s.scratch.data();
        size = static_cast<qsizetype>(s.scratch.size());
    }
    const qsizetype whole = completePrefix(data, size);
    // Zero when the piece holds nothing but the start of a sequence; it then waits in carry.
    if (whole > 0)
        s.parseValid(data, whole, false);
    s.carry.assign(data + whole, static_cast<size_t>(size - whole));
}

// Ends the document and moves the tables out, so it is called once, after the last feed(). Lists
// are still in document order here.
XmltvPart XmltvReader::finishPart()
{
    State &s = *m_state;
    const std::string tail = std::move(s.carry);
    // Needed even with an empty tail: only the final call makes expat report elements left open. A
    // sequence still unfinished can no longer be completed and becomes U+FFFD.
    s.parseValid(tail.data(), static_cast<qsizetype>(tail.size()), true);
    // Trimmed here, on the thread that read them: the room freed serves its next stretch.
    for (ProgrammeList &list : s.lists)
        list.shrink_to_fit();
    return {std::move(s.names), std::move(s.listIds), std::move(s.lists)};
}

// A single reading takes the same way as several parts, so sorting and sharing are done in one
// place.
XmltvDataPtr XmltvReader::finish()
{
    std::vector<XmltvPart> parts;
    parts.push_back(finishPart());
    return joinXmltvParts(std::move(parts));
}

// Call this before the first feed(), or strays already seen stay out of the shared count. The
// counter is not owned and must last until the reading ends.
void XmltvReader::readStretch(std::atomic<qint64> *strays)
{
    m_state->sharedOthers = strays;
}

// Parts must come in document order: the first name wins, and programmes with equal starts keep
// the order of their parts. The first pass adds up the sizes, the second moves the lists into
// place.
XmltvDataPtr joinXmltvParts(std::vector<XmltvPart> parts)
{
    auto data = std::make_shared<XmltvData>();
    // Where each channel's list goes, and how long it ends up, so every list is sized once.
    QHash<QString, qsizetype> index;
    std::vector<QString> ids;
    std::vector<std::size_t> sizes;
    for (XmltvPart &part : parts) {
        for (size_t i = 0; i < part.ids.size(); ++i) {
            const auto at = index.constFind(part.ids[i]);
            if (at == index.constEnd()) {
                index.insert(part.ids[i], static_cast<qsizetype>(ids.size()));
                ids.push_back(part.ids[i]);
                sizes.push_back(part.lists[i].size());
            } else {
                sizes[static_cast<size_t>(*at)] += part.lists[i].size();
            }
        }
    }
    std::vector<ProgrammeList> lists(ids.size());
    for (XmltvPart &part : parts) {
        if (data->names.isEmpty()) {
            data->names = std::move(part.names);
        } else {
            // The first stretch that names a channel wins, as in one reading.
            for (auto it = part.names.cbegin(); it != part.names.cend(); ++it) {
                if (!data->names.contains(it.key()))
                    data->names.insert(it.key(), it.value());
            }
        }
        for (size_t i = 0; i < part.ids.size(); ++i) {
            const auto at = static_cast<size_t>(index.value(part.ids[i]));
            ProgrammeList &list = lists[at];
            ProgrammeList &from = part.lists[i];
            // When one part holds all of a channel's programmes, its list is taken over whole
            // without moving single elements.
            if (list.empty() && from.size() == sizes[at]) {
                list = std::move(from);
                continue;
            }
            // Reserves the final length at the first part; for later parts the room is already
            // there and the call does nothing.
            list.reserve(sizes[at]);
            list.insert(list.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
            // Swapping with an empty list frees the memory at once, where clear() would keep it
            // until the parts are destroyed.
            ProgrammeList().swap(from);
        }
    }
    data->programmes.reserve(static_cast<qsizetype>(lists.size()));
    for (size_t i = 0; i < lists.size(); ++i) {
        ProgrammeList &list = lists[i];
        auto byStart = [](const Programme &a, const Programme &b) { return a.start < b.start; };
        // The check avoids the sort, and the working memory it may use, for lists that are already
        // in order.
        if (!std::is_sorted(list.begin(), list.end(), byStart))
            std::stable_sort(list.begin(), list.end(), byStart);
        data->programmes.insert(ids[i], std::make_shared<const ProgrammeList>(std::move(list)));
    }
    return data;
}

} // namespace brintle::xmltv_detail
