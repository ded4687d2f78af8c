/*
 * Checks that a guide cut into runs and read on several threads gives just what one pass over the
 * whole document gives, in data and in failures. Helpers build guides, plain or gzipped, and hand
 * them over in small pieces. One helper reads with a single reader and serves as the yardstick;
 * another reads in runs and can report how many were joined, where 0 means that the document was
 * read again whole. The last test looks at the prolog scan, which finds what each run has to
 * repeat.
 */
#include "l10n/added_texts.h"
#include "services/guide/xmltv.h"
#include "services/guide/xmltv_reader.h"
#include "services/guide/xmltv_runs.h"

#include "guide_generator.h"
#include "text_util.h"

#include "support/failure_of.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace brintle;
using namespace brintle::xmltv_detail;
using brintle::test::failureOf;

namespace {

constexpr std::int64_t kGuideStart = 1767225600; // 2026-01-01
constexpr qint64 kFrom = 0;
constexpr qint64 kTo = 4102444800000; // 2100
// Small runs, so a guide of a few hundred kilobytes is read in dozens of them.
constexpr qsizetype kRunBytes = 4096;

QByteArray generated(int channels, int days)
{
    const std::string guide = testprovider::xmltvGuide(channels, days, kGuideStart, 7);
    return {guide.data(), qsizetype(guide.size())};
}

QByteArray gzipped(const QByteArray &plain)
{
    const std::string zipped = testprovider::gzipBytes(std::string_view(plain.constData(), plain.size()), 6);
    return {zipped.data(), qsizetype(zipped.size())};
}

// The source keeps only a reference, so the bytes must outlive it. Pieces of a 4000-byte document
// are 1531, 1531 and 938 long.
XmltvSource piecesOf(const QByteArray &bytes)
{
    return [&bytes](const XmltvSink &sink) {
        // An odd size, so pieces end anywhere: inside tags, names and characters.
        constexpr qsizetype kPiece = 1531;
        for (qsizetype at = 0; at < bytes.size(); at += kPiece)
            sink(bytes.constData() + at, std::min(kPiece, bytes.size() - at));
    };
}

// The yardstick for the tests below: the whole document goes to one reader in one piece, with no
// cuts and no joining.
XmltvDataPtr oneReading(const QByteArray &bytes, const XmltvLimits &limits = {}, qint64 from = kFrom, qint64 to = kTo)
{
    XmltvReader reader(from, to, limits);
    reader.feed(bytes.constData(), bytes.size());
    return reader.finish();
}

// The joined counter receives the number of runs that were put together. Callers that check it set
// it to -1 first, so a counter left untouched fails their checks.
XmltvDataPtr inRuns(const QByteArray &bytes, int *joined = nullptr, const XmltvLimits &limits = {}, qint64 from = kFrom,
                    qint64 to = kTo)
{
    return readXmltvInRuns(piecesOf(bytes), from, to, limits,
                           {.runBytes = kRunBytes, .threads = 4, .runsJoined = joined});
}

// Equal counts together with every expected key being present mean that both guides hold the same
// channels. The lists are compared by position, so the order of programmes with equal starts
// counts as well.
void expectSameGuide(const XmltvData &actual, const XmltvData &expected)
{
    EXPECT_EQ(actual.names, expected.names);
    ASSERT_EQ(actual.programmes.size(), expected.programmes.size());
    for (auto it = expected.programmes.cbegin(); it != expected.programmes.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(actual.programmes.contains(it.key()));
        const ProgrammeList &got = *actual.programmes.value(it.key());
        const ProgrammeList &want = **it;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].title, want[i].title) << i;
            EXPECT_EQ(got[i].start, want[i].start) << i;
            EXPECT_EQ(got[i].stop, want[i].stop) << i;
            EXPECT_EQ(got[i].desc, want[i].desc) << i;
        }
    }
}

// Hours count from the guide's start in UTC and each programme lasts one: hour 1 gives the start
// 20260101010000 +0000 and a stop one hour later.
QByteArray programmeXml(const QByteArray &channel, qint64 startHour, const QByteArray &inner)
{
    const auto stamp = [](qint64 hour) {
        return QDateTime::fromSecsSinceEpoch(kGuideStart + hour * 3600, Qt::UTC)
                   .toString(QStringLiteral("yyyyMMddHHmmss"))
                   .toUtf8()
            + " +0000";
    };
    return "<programme start=\"" + stamp(startHour) + "\" stop=\"" + stamp(startHour + 1) + "\" channel=\"" + channel
        + "\">" + inner + "</programme>\n";
}

// Channels taking turns, each one's programmes latest first, names given twice and channels
// declared between programmes: every list is spread over many runs and must be put together
// and sorted as one reading does.
QByteArray interleaved()
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<tv>\n";
    for (int hour = 400; hour > 0; --hour) {
        const QByteArray id = "Ch" + QByteArray::number(hour % 7);
        // Every 50th hour declares a channel: at 400 it is Ch1 with Name 1, and at 50 it is Ch1
        // again with Name 2. The two declarations lie far apart and must still end up as one
        // reading leaves them.
        if (hour % 50 == 0) {
            doc += "<channel id=\"" + id + "\"><display-name>Name " + QByteArray::number(hour % 3)
                + "</display-name></channel>\n";
        }
        doc += programmeXml(id, hour,
                            "<title>Show " + QByteArray::number(hour % 11) + " \xC3\xA9</title><desc>Hour "
                                + QByteArray::number(hour) + "</desc>");
        // The same start twice in a list: which comes first is the document's order.
        if (hour % 9 == 0)
            doc += programmeXml(id, hour, "<title>Twin " + QByteArray::number(hour) + "</title>");
    }
    return doc + "</tv>\n";
}

} // namespace

TEST(XmltvRunsTest, ReadsAGuideInRunsExactlyAsOneReadingDoes)
{
    const QByteArray guide = generated(24, 2);
    const QByteArray mixed = interleaved();
    const qint64 dayMs = 86'400'000;
    struct Case {
        const char *label;
        QByteArray bytes;
        qint64 from;
        qint64 to;
    };
    const Case cases[] = {
        {"generated guide, whole", guide, kFrom, kTo},
        {"generated guide, a window", guide, kGuideStart * 1000 + dayMs / 2, kGuideStart * 1000 + dayMs},
        {"channels taking turns", mixed, kFrom, kTo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int joined = -1;
        const XmltvDataPtr runs = inRuns(c.bytes, &joined, {}, c.from, c.to);
        EXPECT_GT(joined, 10) << "read in many runs";
        expectSameGuide(*runs, *oneReading(c.bytes, {}, c.from, c.to));
    }

    // The gzip and file paths read the same guide the same way.
    const XmltvDataPtr expected = oneReading(guide);
    const QByteArray zipped = gzipped(guide);
    int joined = -1;
    const XmltvDataPtr fromGzip =
        readXmltvInRuns([&](const XmltvSink &sink) { inflateGzip(zipped, qint64(1) << 30, sink); }, kFrom, kTo, {},
                        {.runBytes = kRunBytes, .threads = 3, .runsJoined = &joined});
    EXPECT_GT(joined, 10);
    expectSameGuide(*fromGzip, *expected);
    // The jobs below get zipped and plain input through the same call, with nothing to say which
    // it is, so they have to tell the two apart themselves.
    expectSameGuide(*parseXmltvBytesJob({zipped, kFrom, kTo}), *expected);
    expectSameGuide(*parseXmltvBytesJob({guide, kFrom, kTo}), *expected);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(guide), guide.size());
    // Writing leaves the position at the end, where a read would find nothing.
    ASSERT_TRUE(file.seek(0));
    expectSameGuide(*parseXmltvFileJob(file, kFrom, kTo), *expected);
    QTemporaryFile zippedFile;
    ASSERT_TRUE(zippedFile.open());
    ASSERT_EQ(zippedFile.write(zipped), zipped.size());
    ASSERT_TRUE(zippedFile.seek(0));
    expectSameGuide(*parseXmltvFileJob(zippedFile, kFrom, kTo), *expected);
}

TEST(XmltvRunsTest, WhatRunsCannotReadIsReadAgainWhole)
{
    const QByteArray body = interleaved().mid(qsizetype(std::strlen("<?xml version=\"1.0\"?>\n<tv>\n")));
    const QByteArray programmes = body.left(body.lastIndexOf("</tv>"));
    // Text that looks like the start of a programme, long enough that a cut is guessed in it.
    const QByteArray lookalikes = QByteArray("<programme channel=\"x\">").repeated(600);
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    // These documents break what cutting relies on. Entities are declared only at the top, out of
    // sight of later runs. The 600 lookalikes are 13,800 bytes, more than three runs of 4096, so
    // cuts fall inside the comment or CDATA at what seems a programme. The 200,000 icons are
    // 3,000,000 bytes without a programme to cut at. Nested programmes look like those of the root
    // level once they are cut out of their group.
    const Case cases[] = {
        {"entities declared in the doctype",
         "<!DOCTYPE tv [<!ENTITY show \"Declared show\">]><tv>" + programmes
             + programmeXml("late", 500, "<title>&show;</title>") + "</tv>"},
        {"a comment across the cuts", "<tv>" + programmes + "<!-- " + lookalikes + " -->" + programmes + "</tv>"},
        {"CDATA across the cuts",
         "<tv>" + programmes + programmeXml("c", 1, "<desc><![CDATA[" + lookalikes + "]]></desc>") + programmes
             + "</tv>"},
        {"programmes nested below the root",
         "<tv>" + programmes + "<group>" + programmes + "</group>" + programmes + "</tv>"},
        {"no place to cut for megabytes",
         "<tv>" + programmes + QByteArray("<icon src=\"x\"/>").repeated(200'000) + programmes + "</tv>"},
        {"a stray root child with the programmes inside",
         "<tv>" + programmes + "<x>" + QByteArray("<programme/>").repeated(800) + "</x></tv>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int joined = -1;
        const XmltvDataPtr runs = inRuns(c.bytes, &joined);
        EXPECT_EQ(joined, 0) << "read again as a whole";
        expectSameGuide(*runs, *oneReading(c.bytes));
    }
}

TEST(XmltvRunsTest, AFaultInAnyRunFailsWithTheSentenceOfOneReading)
{
    const QByteArray guide = generated(12, 2);
    const qsizetype late = guide.size() * 3 / 4;
    const qsizetype lateClose = guide.indexOf("</programme>", late);
    const qsizetype lateTitle = guide.indexOf("</title>", late);
    const QByteArray endless = guide.left(lateTitle) + QByteArray(64 << 10, 'x') + guide.mid(lateTitle);
    const QByteArray strays = guide.left(guide.indexOf("<programme ")) + QByteArray("<x/>").repeated(30)
        + guide.mid(guide.indexOf("<programme "));
    QByteArray spreadStrays = guide;
    for (qsizetype at = spreadStrays.indexOf("</programme>", 1); at > 0 && at < spreadStrays.size();
         at = spreadStrays.indexOf("</programme>", at + 10000)) {
        // The 12 is the length of the closing tag, so the stray lands right after a programme.
        // Strays are at least 10,000 bytes apart, so a run of 4096 bytes sees one at most; the
        // limit of 20 is passed only when the counts of the runs are added up.
        spreadStrays.insert(at + 12, "<x/>");
    }
    // The endless title gets 65,536 extra bytes against a limit of 16,384, and the single stretch
    // holds 30 strays against a limit of 20.
    const XmltvLimits tight{.maxTextBytes = 16 << 10, .maxOtherElements = 20};
    struct Case {
        const char *label;
        QByteArray bytes;
        XmltvLimits limits;
        const char *sentence;
    };
    const Case cases[] = {
        {"mismatched end tag late",
         guide.left(lateClose) + "</programm>" + guide.mid(lateClose + 12),
         {},
         kGuideUnreadable},
        {"character that may not appear, late",
         guide.left(lateTitle) + "&#0;" + guide.mid(lateTitle),
         {},
         kGuideUnreadable},
        {"cut short inside a programme", guide.left(late), {}, kGuideUnreadable},
        {"junk after the root", guide + "<tv/>", {}, kGuideUnreadable},
        {"deep nesting late",
         guide.left(lateClose) + QByteArray("<a>").repeated(40) + guide.mid(lateClose),
         {},
         kGuideUnreadable},
        {"endless title late", endless, tight, kGuideTooLarge},
        {"stray elements in one stretch", strays, tight, kGuideUnreadable},
        {"stray elements a few in every run", spreadStrays, tight, kGuideUnreadable},
        {"document over the cap", guide, {.maxDocumentBytes = guide.size() / 2}, kGuideTooLarge},
        {"a web page sent as the guide",
         "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Sign in</title></head><body><p>Sign in</p></body></html>",
         {},
         kGuideIsWebPage},
        {"a web page in capitals", "<HTML><BODY>Not found</BODY></HTML>", {}, kGuideIsWebPage},
        {"good guide", guide, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The good guide expects an empty text, which is what failureOf gives when nothing is
        // thrown; it shows that the other cases fail for their own fault and not for the guide
        // they are made from.
        EXPECT_EQ(failureOf<XmltvError>([&] { return oneReading(c.bytes, c.limits); }), c.sentence);
        EXPECT_EQ(failureOf<XmltvError>([&] { return inRuns(c.bytes, nullptr, c.limits); }), c.sentence);
    }

    // A gzip stream that breaks off after many runs were read.
    const QByteArray zipped = gzipped(guide);
    // The break shows only near the end of the stream, so what was read before it must not be
    // returned as a shorter guide.
    const QByteArray broken = zipped.left(zipped.size() * 9 / 10);
    EXPECT_EQ(failureOf<XmltvError>([&] {
                  return readXmltvInRuns([&](const XmltvSink &sink) { inflateGzip(broken, qint64(1) << 30, sink); },
                                         kFrom, kTo, {}, {.runBytes = kRunBytes, .threads = 4});
              }),
              kGuideUnreadable);
}

TEST(XmltvRunsTest, FindsTheStartEveryRunRepeats)
{
    struct Case {
        const char *label;
        QByteArray bytes;
        qsizetype size;
        QByteArray root;
        bool unsafe;
    };
    // Each > or [ inside the comment or a quoted value is a trap: a scan that took the first one
    // at face value would end the prolog too early or see an internal subset where there is none.
    const QByteArray full = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made > here -->\n"
                            "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv a=\"x > y\" b='[z]'>";
    // The size runs up to the end of the root's start tag, so it is 4 for a bare tv. Size 0
    // without unsafe means that the start is not complete yet; with unsafe it means that this
    // start cannot be repeated before each run, as with an internal subset, an empty root or text
    // before the root.
    const Case cases[] = {
        {"declaration, comment, doctype and root", full + "<channel/>", full.size(), "tv", false},
        {"a bare root", "<tv>", 4, "tv", false},
        {"the root not yet whole", R"(<?xml version="1.0"?><tv a="x >)", 0, "", false},
        {"a comment not yet closed", "<!-- a long comment that goes on", 0, "", false},
        {"an internal subset", "<!DOCTYPE tv [<!ENTITY a \"b\">]><tv>", 0, "", true},
        {"an empty root", "<tv generator=\"x\"/>", 0, "", true},
        {"text before the root", "Not found <tv>", 0, "", true},
        {"CDATA before the root", "<![CDATA[x]]><tv>", 0, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const XmltvProlog prolog = scanXmltvProlog(c.bytes.constData(), c.bytes.size());
        EXPECT_EQ(prolog.size, c.size);
        EXPECT_EQ(prolog.rootName, c.root);
        EXPECT_EQ(prolog.unsafe, c.unsafe);
    }
}
