/*
 * Checks how XMLTV guides are read: time stamps, the time window, channels and texts, gzip and
 * UTF-8 decoding, limits, merging and parsing on a worker. Small builders produce XML fragments,
 * which go in as decoded text through parseXmltv or as raw bytes through parseXmltvBytesJob, the
 * reader fed piece by piece, or parseXmltvAway. The tests then look up programmes by lower-case
 * channel id and compare titles, UTC times and the map from display name to channel id. Failures
 * are compared by their exact sentence, because a guide that breaks a rule must fail whole instead
 * of coming back in part. The interface language outlives a single test, so the one test that
 * changes it has to set it back.
 */
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/guide/xmltv.h"
#include "services/guide/xmltv_reader.h"
#include "text_util.h"

#include "support/failure_of.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::failureOf;

namespace {

// Sizes are passed explicitly in both directions because gzip data contains zero bytes, which
// would end a C string early. The returned array holds its own copy, so the temporary string may
// go.
QByteArray gzipBytes(const QByteArray &plain, int level = 6)
{
    const std::string zipped = testprovider::gzipBytes(std::string_view(plain.constData(), plain.size()), level);
    return {zipped.data(), static_cast<qsizetype>(zipped.size())};
}

// Takes ISO text without an offset. Such text is first read as local time, and setTimeSpec then
// relabels the same clock reading as UTC without shifting it, so the result does not depend on the
// time zone of the machine.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// A window from 2000 to 2100, wide enough that tests about other rules lose nothing to it. One
// failure case uses a programme from 1990 precisely because it falls outside.
const QDateTime kEarly = utc("2000-01-01T00:00:00");
const QDateTime kLate = utc("2100-01-01T00:00:00");

// Supplies the root element and hands over decoded text, so byte decoding and gzip play no part in
// tests that use it.
XmltvDataPtr parseAll(const QString &body)
{
    return parseXmltv(QStringLiteral("<tv>") + body + QStringLiteral("</tv>"), kEarly, kLate);
}

// The values go into the XML unescaped, so inner may hold markup but must be well formed where a
// successful parse is expected. The four-argument arg() fills all places in one pass, so a percent
// sign followed by a digit inside a value is not replaced again. Note that inner comes before
// channel in the parameters but after it in the XML.
QString programme(const QString &start, const QString &stop, const QString &inner = QStringLiteral("<title>T</title>"),
                  const QString &channel = QStringLiteral("a"))
{
    return QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3\">%4</programme>")
        .arg(start, stop, channel, inner);
}

QByteArray repeated(const QByteArray &piece, qsizetype times)
{
    return piece.repeated(times);
}

// Answers an empty list for an unknown channel, so a missing channel shows up as size 0 and not as
// a bad dereference. The id must be given in lower case, as the guide stores it. The reference
// points into the guide, which has to outlive it.
const ProgrammeList &listOf(const XmltvDataPtr &guide, const char *id)
{
    static const ProgrammeList none;
    auto it = guide->programmes.constFind(QString::fromUtf8(id));
    return it == guide->programmes.constEnd() ? none : **it;
}

} // namespace

struct TimeCase {
    const char *label;
    const char *text;
    const char *expected; // ISO UTC, or nullptr for none
};

// Each text is read twice, once by parseXmltvTime alone and once as the start attribute of a
// programme, so the two paths cannot drift apart. The offset is subtracted to reach UTC: 19:30 at
// -0230 becomes 22:00, and 00:30 on 1 March at +0100 becomes 23:30 on 28 February. Fields past
// their range carry over instead of failing, while text without twelve leading digits is refused.
TEST(XmltvTimeTest, ReadsEveryWrittenFormAndAgreesInsideADocument)
{
    const TimeCase cases[] = {
        {"seconds and offset after a blank", "20250307193000 +0100", "2025-03-07T18:30:00"},
        {"no seconds, no offset", "202503071930", "2025-03-07T19:30:00"},
        {"negative offset with minutes", "20250307193000 -0230", "2025-03-07T22:00:00"},
        {"offset without a blank", "20250307193000+0100", "2025-03-07T18:30:00"},
        {"no seconds with offset", "202503071930 +0100", "2025-03-07T18:30:00"},
        {"outer blanks and a tab", "  20250307193000\t+0100 ", "2025-03-07T18:30:00"},
        {"trailing zone name ignored", "20250307193000 +0000 UTC", "2025-03-07T19:30:00"},
        {"short offset is no offset", "20250307193000 +01", "2025-03-07T19:30:00"},
        {"thirteenth digit ignored", "2025030719307", "2025-03-07T19:30:00"},
        {"minute 60 carries to the next hour", "202503071960", "2025-03-07T20:00:00"},
        {"second 60 carries into the new year", "20251231235960", "2026-01-01T00:00:00"},
        {"month 13 carries into the next year", "20251301000000", "2026-01-01T00:00:00"},
        {"offset crosses midnight", "20250301003000 +0100", "2025-02-28T23:30:00"},
        {"dashes and a colon", "2025-03-07 19:30", nullptr},
        {"too short", "2025030719", nullptr},
        {"empty", "", nullptr},
        {"letters", "yyyymmddhhmm", nullptr},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.label);
        const auto direct = parseXmltvTime(QString::fromUtf8(c.text));
        // The stop lies at the very end of the window, after all the valid starts in the table, so
        // only an unreadable start can make the programme disappear.
        const auto guide = parseAll(programme(QString::fromUtf8(c.text), QStringLiteral("21000101000000")));
        if (!c.expected) {
            EXPECT_FALSE(direct.has_value());
            // Looks at the map itself and not at listOf, so an empty list left behind under the
            // channel would also fail.
            EXPECT_TRUE(guide->programmes.isEmpty()) << "a bad time skips the programme";
            continue;
        }
        ASSERT_TRUE(direct.has_value());
        EXPECT_EQ(*direct, utc(c.expected));
        // Comparing two QDateTime values compares moments, so a local time for the same moment
        // would pass the line before. The time spec needs its own check.
        EXPECT_EQ(direct->timeSpec(), Qt::UTC);
        // Stops the test before front() is called on an empty list, which would be undefined.
        ASSERT_EQ(listOf(guide, "a").size(), 1u);
        EXPECT_EQ(listOf(guide, "a").front().start, utc(c.expected));
    }
}

TEST(XmltvTimeTest, NonAsciiBlankBeforeTheOffsetInAnAttribute)
{
    // U+00A0 between the time and the offset: still a blank.
    const QString start = QStringLiteral("20250307193000") + QChar(0xA0) + QStringLiteral("+0100");
    // With the offset applied the programme runs from 18:30 to 19:30 UTC. Were the offset lost
    // after the unusual blank, the start would read as 19:30 and the check on it would fail.
    const auto guide = parseAll(programme(start, QStringLiteral("20250307203000 +0100")));
    ASSERT_EQ(listOf(guide, "a").size(), 1u);
    EXPECT_EQ(listOf(guide, "a").front().start, utc("2025-03-07T18:30:00"));
}

// Both edges are exclusive: a programme stays if it stops after the window begins and starts
// before the window ends. With a window from 12:00 to 20:00, one stopping at 12:00 goes and one
// stopping at 12:01 stays; one starting at 20:00 goes and one starting at 19:59 stays.
TEST(XmltvWindowTest, KeepsWhatOverlapsTheWindowOnly)
{
    const QString body = programme("20250307110000", "20250307120000", "<title>ends at start</title>")
        + programme("20250307110000", "20250307120100", "<title>ends a minute in</title>")
        + programme("20250307195900", "20250307210000", "<title>starts a minute before end</title>")
        + programme("20250307200000", "20250307210000", "<title>starts at end</title>")
        + programme("20250307090000", "20250307230000", "<title>spans the window</title>");
    const auto guide = parseXmltv("<tv>" + body + "</tv>", utc("2025-03-07T12:00:00"), utc("2025-03-07T20:00:00"));
    QStringList titles;
    for (const Programme &p : listOf(guide, "a"))
        titles << p.title;
    // The programme spanning the window was written last but starts at 09:00, so its first place
    // also shows the sorting by start.
    EXPECT_EQ(titles, (QStringList{"spans the window", "ends a minute in", "starts a minute before end"}));
}

// The window begins exactly 24 hours before now and ends 52 hours after the start of the local
// day. For Berlin at 23:30 UTC on 6 March, the local day is 7 March and began at 23:00 UTC, so the
// end is 03:00 UTC on 9 March. In the clock change case, adding 52 hours on the wall clock would
// give 02:00 UTC instead of the expected 03:00.
TEST(XmltvWindowTest, ADayBackToFiftyTwoHoursAfterTheLocalDayBegan)
{
    struct Case {
        const char *name;
        const char *now;  // UTC
        const char *zone; // IANA id
        const char *to;   // UTC
    };
    const Case cases[] = {
        {"midday in UTC", "2025-03-07T12:00:00", "UTC", "2025-03-09T04:00:00"},
        {"just after midnight", "2025-03-07T00:00:01", "UTC", "2025-03-09T04:00:00"},
        {"just before midnight", "2025-03-07T23:59:59", "UTC", "2025-03-09T04:00:00"},
        // 00:30 in Berlin is still the evening before in UTC: the local day counts.
        {"local day ahead of UTC", "2025-03-06T23:30:00", "Europe/Berlin", "2025-03-09T03:00:00"},
        {"local day behind UTC", "2025-03-07T03:00:00", "America/New_York", "2025-03-08T09:00:00"},
        // Elapsed hours: the clocks go forward in Berlin two days later, the end does not move.
        {"clock change ahead", "2025-03-28T10:00:00", "Europe/Berlin", "2025-03-30T03:00:00"},
        // Santiago skipped its midnight that day: the day began at 01:00 local (04:00 UTC).
        {"midnight skipped", "2022-09-11T12:00:00", "America/Santiago", "2022-09-13T08:00:00"},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        // The zones come from the time zone data available to Qt. Without the zone the comparison
        // would mean nothing, so the test stops here and names it.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const XmltvWindow window = guideWindowAround(utc(c.now), zone);
        EXPECT_EQ(window.fromMs, utc(c.now).addSecs(-24LL * 3600).toMSecsSinceEpoch()) << c.name;
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(window.toMs, QTimeZone::utc()), utc(c.to)) << c.name;
    }
}

// Ids and display names are lower-cased, and display names are trimmed too. A channel is found at
// a deeper level as well, but a display name counts only as its direct child, though markup inside
// the name is joined into its text. A channel without an id, or one whose tag carries a prefix,
// adds no name, and the undeclared prefix does not fail the document.
TEST(XmltvParseTest, ChannelsAndNames)
{
    const auto guide = parseAll(
        "<channel id=\"BBC1.uk\"><display-name> BBC One </display-name><display-name>BBC 1</display-name>"
        "<x><display-name>Nested Name</display-name></x></channel>"
        "<channel id=\"other\"><display-name>bbc one</display-name><display-name>Other</display-name></channel>"
        "<channel><display-name>No Id</display-name></channel>"
        "<x:channel id=\"prefixed\"><display-name>Prefixed</display-name></x:channel>"
        "<group><channel id=\"Deep\"><display-name>Deep <b>Name</b></display-name></channel></group>"
        + programme("20250307110000", "20250307120000", "<title>t</title>", "BBC1.uk")
        + programme("20250307120000", "20250307130000", "<title>t</title>", "bbc1.UK")
        + programme("20250307130000", "20250307140000", "<title>t</title>", ""));
    // Maps display name to channel id. Two channels claim the same first name once case is folded,
    // and the earlier one keeps it; the later one is still reachable by its other name.
    const QHash<QString, QString> names{
        {"bbc one", "bbc1.uk"}, {"bbc 1", "bbc1.uk"}, {"other", "other"}, {"deep name", "deep"}};
    EXPECT_EQ(guide->names, names);
    EXPECT_EQ(listOf(guide, "bbc1.uk").size(), 2u);
    EXPECT_EQ(listOf(guide, "").size(), 1u) << "an empty channel attribute is still a channel";
    // The two keys are the folded id, under which both spellings met, and the empty id. Channels
    // that are declared but have no programme get no entry.
    EXPECT_EQ(guide->programmes.size(), 2);
}

// The fields inner and title are QString because some inputs are built at run time. An empty desc
// optional means the guide must hold no description, which is also the answer for one made of
// blanks.
struct TextCase {
    const char *label;
    QString inner;
    QString title;
    std::optional<QString> desc;
};

// Title and description are trimmed and read from direct children of the programme only. The first
// element of each kind decides even when it is empty: an empty title followed by a second one
// still gives the placeholder title.
TEST(XmltvParseTest, TitleAndDescription)
{
    // Exactly 300 units pass unchanged. One more and the text is cut to 297 units plus three dots,
    // which makes 300 again.
    const QString d300(300, QChar('d'));
    const QString d301 = d300 + QStringLiteral("e");
    // The emoji takes two UTF-16 units, at positions 296 and 297. A plain cut after 297 units
    // would keep its first half alone, so the cut moves back to 296 and the result is 299 units
    // long.
    const QString emoji = QString(296, QChar('x')) + QString::fromUtf8("\U0001F600") + QString(10, QChar('y'));
    const TextCase cases[] = {
        {"plain", "<title> News </title><desc> Daily. </desc>", "News", QStringLiteral("Daily.")},
        {"no title", "<desc>d</desc>", "Untitled", QStringLiteral("d")},
        {"title of spaces", "<title>   </title>", "Untitled", std::nullopt},
        {"empty title and desc", "<title/><desc>  \n </desc>", "Untitled", std::nullopt},
        {"first title and desc win", "<title></title><title>Second</title><desc>A</desc><desc>B</desc>", "Untitled",
         QStringLiteral("A")},
        {"title deeper than a child is not read", "<x><title>Deep</title></x>", "Untitled", std::nullopt},
        {"text of nested elements, entities and CDATA joined", "<title>A &amp; <b>B</b> <![CDATA[<C>]]>&#233;</title>",
         QString::fromUtf8("A & B <C>é"), std::nullopt},
        {"description of 300 stays whole", "<title>t</title><desc>" + d300 + "</desc>", "t", d300},
        {"description of 301 is cut", "<title>t</title><desc>" + d301 + "</desc>", "t",
         QString(297, QChar('d')) + QStringLiteral("...")},
        {"cut never splits a surrogate pair", "<title>t</title><desc>" + emoji + "</desc>", "t",
         QString(296, QChar('x')) + QStringLiteral("...")},
        {"non-ASCII title", QString::fromUtf8("<title>نشرة الأخبار</title>"), QString::fromUtf8("نشرة الأخبار"),
         std::nullopt},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.label);
        const auto guide = parseAll(programme("20250307110000", "20250307120000", c.inner));
        ASSERT_EQ(listOf(guide, "a").size(), 1u);
        const Programme &p = listOf(guide, "a").front();
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.desc, c.desc);
    }
}

// A missing channel attribute drops the programme, unlike an empty one, which counts as a channel
// of its own. An empty stop or an unreadable start drops just that programme and leaves the others
// readable.
TEST(XmltvParseTest, SkipsProgrammesItCannotPlaceAndSortsTheRest)
{
    const auto guide = parseAll("<programme start=\"20250307110000\" stop=\"20250307120000\"><title>no channel</title>"
                                "</programme>"
                                + programme("20250307110000", "", "<title>no stop</title>")
                                + programme("soon", "20250307120000", "<title>bad start</title>")
                                + programme("20250307150000", "20250307160000", "<title>15</title>")
                                + programme("20250307090000", "20250307100000", "<title>9</title>")
                                + programme("20250307120000 +0200", "20250307130000", "<title>10</title>"));
    QStringList titles;
    for (const Programme &p : listOf(guide, "a"))
        titles << p.title;
    // The middle programme is written as 12:00 at +0200, which is 10:00 UTC, and the titles name
    // the UTC hours.
    EXPECT_EQ(titles, (QStringList{"9", "10", "15"}));
    EXPECT_EQ(guide->programmes.size(), 1);
}

TEST(XmltvParseTest, NeverLoadsExternalEntitiesAndIgnoresTheDeclaredEncoding)
{
    // The title holds é as two UTF-8 bytes while the declaration names ISO-8859-1; obeying the
    // declaration would turn them into two characters. The entity points at a path in the source
    // tree, so text loaded from there would show up in the title. The expected title shows the
    // entity adding nothing and the blank before it trimmed.
    const QByteArray doc =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
        "<!DOCTYPE tv [<!ENTITY ext SYSTEM \"file://" BRINTLE_SOURCE_DIR "/tests/fixtures/SOURCES.md\">]>"
        "<tv><programme start=\"20250307110000\" stop=\"20250307120000\" channel=\"a\">"
        "<title>Caf\xC3\xA9 &ext;</title></programme></tv>";
    const auto guide = parseXmltvBytesJob({doc, kEarly.toMSecsSinceEpoch(), kLate.toMSecsSinceEpoch()});
    ASSERT_EQ(listOf(guide, "a").size(), 1u);
    EXPECT_EQ(listOf(guide, "a").front().title, QString::fromUtf8("Café"));
}

// Three leading bytes are needed to count as gzip, so the two-byte input is decoded as text: 0x1F
// is a valid character by itself, and 0x8B is a lone continuation byte that becomes U+FFFD. Bad
// UTF-8 is replaced and does not fail the decoding.
TEST(XmltvBytesTest, GzipDetectionAndDecoding)
{
    EXPECT_TRUE(isGzip(QByteArray("\x1F\x8B\x08", 3)));
    EXPECT_FALSE(isGzip(QByteArray("\x1F\x8B", 2)));
    EXPECT_FALSE(isGzip(QByteArray("<tv/>")));
    EXPECT_EQ(decodeXmltvBytes(QByteArray("\x1F\x8B", 2)), QString(QChar(0x1F)) + QChar(0xFFFD));
    EXPECT_EQ(decodeXmltvBytes(gzipBytes("<tv>\xC3\xA9</tv>")), QString::fromUtf8("<tv>é</tv>"));
    EXPECT_EQ(decodeXmltvBytes("<tv>\xE9</tv>"), QStringLiteral("<tv>") + QChar(0xFFFD) + QStringLiteral("</tv>"));
    // Gzip allows several members one after another, and a decoder that stopped after the first
    // would return only the opening tag.
    const QByteArray twoMembers = gzipBytes("<tv>") + gzipBytes("</tv>");
    EXPECT_EQ(decodeXmltvBytes(twoMembers), QStringLiteral("<tv></tv>"));
}

TEST(XmltvBytesTest, PlainGzipAndPieceByPieceReadTheSame)
{
    // The literal is split before "ber" because b and e are hexadecimal digits and would otherwise
    // be taken into the escape. The byte 0xE9 announces a three-byte sequence, but a blank
    // follows, so it must become one U+FFFD and the blank must survive.
    const QByteArray doc =
        "<tv><channel id=\"x\"><display-name>\xC3\x9C"
        "ber \xE2\x82\xAC</display-name></channel>"
        "<programme start=\"20250307110000\" stop=\"20250307120000\" channel=\"x\">"
        "<title>\xF0\x9F\x98\x80 Bad \xE9 byte</title><desc>S\xC3\xA3o Paulo</desc></programme></tv>";
    const qint64 from = kEarly.toMSecsSinceEpoch();
    const qint64 to = kLate.toMSecsSinceEpoch();
    const auto plain = parseXmltvBytesJob({doc, from, to});
    xmltv_detail::XmltvReader reader(from, to, {});
    // Single bytes put a piece boundary inside each multi-byte character and each tag, so the
    // reader has to carry unfinished state from one feed to the next. The guide is taken with
    // finish() after the last byte.
    for (char byte : doc)
        reader.feed(&byte, 1);
    const auto pieces = reader.finish();
    const auto zipped = parseXmltvBytesJob({gzipBytes(doc), from, to});
    for (const auto &guide : {plain, pieces, zipped}) {
        ASSERT_EQ(listOf(guide, "x").size(), 1u);
        EXPECT_EQ(listOf(guide, "x").front().title,
                  QString::fromUtf8("\xF0\x9F\x98\x80 Bad ") + QChar(0xFFFD) + QStringLiteral(" byte"));
        EXPECT_EQ(listOf(guide, "x").front().desc, QString::fromUtf8("São Paulo"));
        EXPECT_EQ(guide->names.value(QString::fromUtf8("über €")), QStringLiteral("x"));
    }
}

// Empty limits mean the defaults of XmltvLimits. The sentence must match the error text exactly.
struct FailureCase {
    const char *label;
    QByteArray bytes;
    XmltvLimits limits;
    const char *sentence;
};

// Two sentences are told apart. Breaking a limit on document or text size gives kGuideTooLarge;
// broken XML, broken gzip, too much nesting and too many stray elements give kGuideUnreadable.
// Good programmes ahead of the broken part do not rescue a guide.
TEST(XmltvFailureTest, BadOrOversizedGuidesFailWholeWithTheirSentence)
{
    // The root is left open on purpose so that cases can append their own broken tail; the closed
    // version is the next constant.
    const QByteArray good = "<tv>" + programme("20250307110000", "20250307120000").toUtf8();
    const QByteArray document = good + "</tv>";
    const QByteArray zipped = gzipBytes(document);
    QByteArray corrupt = zipped;
    // Changes two neighbouring bytes in the middle of the stream, leaving the gzip header as it
    // was, so the data is still recognised as gzip and has to fail while it is being unpacked.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    corrupt[corrupt.size() / 2 + 1] = static_cast<char>(corrupt[corrupt.size() / 2 + 1] ^ 0x55);
    // Caps of 1 MiB for the document and 4096 for text, low enough for small inputs to cross them.
    const XmltvLimits small{.maxDocumentBytes = 1 << 20, .maxTextBytes = 4096};
    // Packs 8 MiB of blanks into a far smaller array, so the 1 MiB cap can only trip if it is
    // applied to the unpacked bytes.
    const QByteArray bomb = gzipBytes("<tv>" + QByteArray(8 << 20, ' ') + "</tv>", 9);
    // Each entity from b to g repeats the one before it ten times, so g stands for a million
    // copies of a. The document itself is tiny, which means the text limit has to count expanded
    // text.
    const QByteArray laughs =
        "<!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
        "<tv><programme start=\"20250307110000\" stop=\"20250307120000\" channel=\"a\">"
        "<title>&g;</title></programme></tv>";
    // 8 MiB of start tags that never close, and over a million empty elements: both cost
    // the parser memory or time out of all proportion to what a guide keeps.
    const QByteArray nested = gzipBytes("<tv>" + repeated("<a>", (8 << 20) / 3), 9);
    // At four bytes each, the 1,100,000 elements unpack to about 4.4 MB. The expected sentence is
    // the unreadable one, so under the default limits the bound on elements has to act, not a size
    // cap.
    const QByteArray empties = gzipBytes("<tv>" + repeated("<a/>", 1'100'000) + "</tv>", 9);
    const XmltvLimits few{.maxOtherElements = 10};
    // Several inputs with endless text or an endless attribute never close it. If the limit were
    // checked only once the element or attribute is complete, they would end as unreadable instead
    // of too large. The case with eleven stray elements is one past its bound of ten.
    const FailureCase cases[] = {
        {"unclosed element", "<tv><programme>", {}, kGuideUnreadable},
        {"malformed tail after good programmes", good + "<programme></tv>", {}, kGuideUnreadable},
        {"not XML at all", "Not found", {}, kGuideUnreadable},
        {"empty body", "", {}, kGuideUnreadable},
        {"two gzip magic bytes read as text", QByteArray("\x1F\x8B", 2), {}, kGuideUnreadable},
        {"undefined entity", "<tv><x>&nbsp;</x></tv>", {}, kGuideUnreadable},
        {"truncated gzip", zipped.left(zipped.size() - 12), {}, kGuideUnreadable},
        {"gzip cut inside the data", zipped.left(zipped.size() / 2), {}, kGuideUnreadable},
        {"corrupt gzip", corrupt, {}, kGuideUnreadable},
        {"gzip bomb", bomb, small, kGuideTooLarge},
        {"plain document over the cap", "<tv>" + QByteArray(2 << 20, ' ') + "</tv>", small, kGuideTooLarge},
        {"endless title", good.left(good.indexOf("T</title>")) + QByteArray(64 << 10, 'T'), small, kGuideTooLarge},
        {"endless text elsewhere", "<tv><category>" + QByteArray(64 << 10, 'c') + "</category></tv>", small,
         kGuideTooLarge},
        {"endless text in a programme outside the window",
         ("<tv>" + programme("19900101000000", "19900101010000", "<desc>" + QString(64 << 10, u'd') + "</desc>")
          + "</tv>")
             .toUtf8(),
         small, kGuideTooLarge},
        {"endless text over several pieces",
         "<tv><category>" + QByteArray(3 << 20, 'c') + "</category></tv>",
         {.maxTextBytes = 4096},
         kGuideTooLarge},
        {"endless attribute",
         "<tv><programme title=\"" + QByteArray(3 << 20, 'a'),
         {.maxTextBytes = 4096},
         kGuideTooLarge},
        {"entity expansion", laughs, small, kGuideTooLarge},
        {"HTTP error text", "500 Internal Server Error", {}, kGuideUnreadable},
        {"nested bomb", nested, {}, kGuideUnreadable},
        {"deep nesting after good programmes", good + "<credits>" + repeated("<actor>", 40), {}, kGuideUnreadable},
        {"empty-element bomb", empties, {}, kGuideUnreadable},
        {"stray elements past a small bound", "<tv>" + repeated("<x/>", 11) + "</tv>", few, kGuideUnreadable},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Passing the call as a lambda lets failureOf run it and return the text of the error.
        EXPECT_EQ(failureOf<XmltvError>([&] {
                      return parseXmltvBytesJob(
                          {c.bytes, kEarly.toMSecsSinceEpoch(), kLate.toMSecsSinceEpoch(), c.limits});
                  }),
                  c.sentence);
    }
    // Decoding alone must keep to the same cap and report the same sentences as the whole job.
    EXPECT_EQ(failureOf<XmltvError>([&] { return decodeXmltvBytes(bomb, small); }), kGuideTooLarge);
    // Twelve bytes are the eight-byte gzip trailer and the last four bytes before it.
    EXPECT_EQ(failureOf<XmltvError>([&] { return decodeXmltvBytes(zipped.left(zipped.size() - 12)); }),
              kGuideUnreadable);
    // The window is one millisecond long in 1970, so the programme is not kept. The empty answer
    // shows that the document raises no error, which means the failures above come from the damage
    // and the limits.
    EXPECT_EQ(failureOf<XmltvError>([&] { return parseXmltvBytesJob({document, 0, 1}); }), "")
        << "the good document reads";
}

TEST(XmltvFailureTest, BoundsLeaveARealGuideAlone)
{
    // Channels, programmes and what they hold are never counted as stray elements, and the
    // usual nesting (credits, ratings) stays well inside the depth bound.
    QString body = QStringLiteral("<channel id=\"a\"><display-name>A</display-name><icon src=\"x\"/></channel>");
    // The twenty programmes are identical, and all of them are expected back: reading does not
    // remove duplicates.
    for (int i = 0; i < 20; ++i) {
        body += programme(QStringLiteral("20250307100000"), QStringLiteral("20250307103000"),
                          QStringLiteral("<title>T</title><credits><actor role=\"r\">N</actor></credits>"
                                         "<rating system=\"s\"><value>12</value></rating>"));
    }
    // The deepest path is tv, programme, credits, actor, which is exactly the four levels allowed.
    // Each programme holds five inner elements, a hundred in all, so counting them as strays would
    // break the bound of one at once.
    const XmltvLimits tight{.maxDepth = 4, .maxOtherElements = 1};
    const XmltvDataPtr guide =
        parseXmltv(QStringLiteral("<tv>") + body + QStringLiteral("</tv>"), kEarly, kLate, tight);
    EXPECT_EQ(listOf(guide, "a").size(), 20u);
    EXPECT_EQ(guide->names.value(QStringLiteral("a")), QStringLiteral("a"));
}

// Lists of the same channel are joined and sorted by start again, and the noon programme found in
// both guides stays twice. For a display name that both guides use, the guide given first decides
// the channel, so the order of the parts matters.
TEST(XmltvMergeTest, MergesByChannelKeepingEveryCopy)
{
    const auto first = parseAll("<channel id=\"a\"><display-name>Shared</display-name></channel>"
                                + programme("20250307100000", "20250307110000", "<title>ten</title>")
                                + programme("20250307120000", "20250307130000", "<title>noon</title>"));
    const auto second = parseAll("<channel id=\"b\"><display-name>Shared</display-name><display-name>B</display-name>"
                                 "</channel>"
                                 + programme("20250307090000", "20250307100000", "<title>nine</title>")
                                 + programme("20250307120000", "20250307130000", "<title>noon</title>")
                                 + programme("20250307090000", "20250307100000", "<title>b nine</title>", "b"));
    const auto merged = mergeXmltv({first, second});
    QStringList titles;
    for (const Programme &p : listOf(merged, "a"))
        titles << p.title;
    EXPECT_EQ(titles, (QStringList{"nine", "ten", "noon", "noon"}));
    EXPECT_EQ(listOf(merged, "b").size(), 1u);
    EXPECT_EQ(merged->names, (QHash<QString, QString>{{"shared", "a"}, {"b", "b"}}));
    EXPECT_EQ(listOf(first, "a").size(), 2u) << "the parts stay as they were";

    // Merging nothing gives the empty guide, so callers need no special case for it.
    EXPECT_EQ(mergeXmltv({}), emptyXmltv());
    EXPECT_TRUE(emptyXmltv()->programmes.isEmpty() && emptyXmltv()->names.isEmpty());
    EXPECT_EQ(mergeXmltv({second}), second) << "one guide is answered as itself";
}

TEST(XmltvSampleTest, RealGzipGuideOnAWorker)
{
    QFile file(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/fixtures/iptv-org-epg.epgshare01.online.content.xml.gz"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(isGzip(bytes));

    // The job runs on a worker and its answer comes through a future. The wide window keeps the
    // whole sample, which makes the total of 203 programmes independent of the day the test runs.
    auto all = parseXmltvAway({bytes, kEarly.toMSecsSinceEpoch(), kLate.toMSecsSinceEpoch()});
    all.waitForFinished();
    const XmltvDataPtr guide = all.result();
    EXPECT_EQ(guide->names,
              (QHash<QString, QString>{{"aljazeera arabic", "aljazeera.arabic.net"},
                                       {"aljazeera english", "aljazeera.english.net"}}));
    const ProgrammeList &arabic = listOf(guide, "aljazeera.arabic.net");
    const ProgrammeList &english = listOf(guide, "aljazeera.english.net");
    EXPECT_EQ(arabic.size() + english.size(), 203u);
    ASSERT_FALSE(arabic.empty());
    EXPECT_EQ(arabic.front().title, QString::fromUtf8("نشرة الأخبار"));
    EXPECT_EQ(arabic.front().start, utc("2025-02-07T23:00:00"));
    EXPECT_EQ(arabic.front().stop, utc("2025-02-08T00:00:00"));
    EXPECT_EQ(english.back().title, QString::fromUtf8("101 East : Bhutan’s Climate Crisis"));

    // The application's own window around a moment inside the guide keeps far less.
    const XmltvWindow window = guideWindowAround(utc("2025-02-10T12:00:00"), QTimeZone::utc());
    const auto around = parseXmltvBytesJob({bytes, window.fromMs, window.toMs});
    const auto kept = static_cast<qsizetype>(listOf(around, "aljazeera.english.net").size());
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, static_cast<qsizetype>(english.size()));
    // Checks the same exclusive edges as the window test, now in milliseconds and on the sample.
    for (const Programme &p : listOf(around, "aljazeera.english.net")) {
        EXPECT_GT(p.stop.toMSecsSinceEpoch(), window.fromMs);
        EXPECT_LT(p.start.toMSecsSinceEpoch(), window.toMs);
    }

    // Cuts the trailer and the end of the packed data while the gzip header stays. The error
    // arises on the worker and reaches the caller through result(), which also waits for the job
    // to end.
    QByteArray truncated = bytes.left(bytes.size() - 100);
    auto failed = parseXmltvAway({truncated, kEarly.toMSecsSinceEpoch(), kLate.toMSecsSinceEpoch()});
    EXPECT_EQ(failureOf<XmltvError>([&] { return failed.result(); }), kGuideUnreadable);
}

TEST(XmltvFailureTest, SentenceComesInTheInterfaceLanguage)
{
    // Has to come before the job is started, and the language has to stay until result() has
    // answered, since the worker may still be running until then.
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    auto failed = parseXmltvAway({"<tv>", kEarly.toMSecsSinceEpoch(), kLate.toMSecsSinceEpoch()});
    const std::string sentence = failureOf<XmltvError>([&] { return failed.result(); });
    // Put back before the comparison, so the tests that follow find English again whatever this
    // one finds. The sentence is already held in a string of its own and does not change with the
    // language.
    L10n::use(QStringLiteral("en"));
    EXPECT_EQ(sentence, "No se pudo leer la guía de programación.");
}
