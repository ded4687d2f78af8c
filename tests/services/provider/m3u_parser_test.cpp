/*
 * Feeds playlists to the parser and compares the catalogs that come out. Information and option
 * lines gather details, and the next address line turns them into one item, so an address both
 * makes an item and ends the reach of what came before it. checkPlaylistBody refuses web pages
 * ahead of parsing, while parseM3uUtf8 and m3uParseJob take bytes and parseM3u takes text. The
 * later tests use playlists big enough to be split over threads and check that order, numbering
 * and the report of finished bytes still hold.
 */
#include "services/provider/m3u_parser.h"

#include "l10n/added_texts.h"
#include "services/provider/provider_error.h"

#include <nlohmann/json.hpp>

#include "support/media_builders.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace brintle;
using brintle::test::idsOf;
using brintle::test::namesOf;

namespace {

// Names are compared exactly, case included, and the first match wins. An item without any headers
// and one that lacks just this header both give nullopt.
std::optional<QString> header(const MediaItem &item, const QString &name)
{
    if (!item.hdr)
        return std::nullopt;
    for (const auto &[n, v] : *item.hdr)
        if (n == name)
            return v;
    return std::nullopt;
}

} // namespace

TEST(M3uParserTest, GuideAddressFromTheHeader)
{
    struct Case {
        const char *label;
        QByteArray text;
        std::optional<QString> guide;
    };
    const Case cases[] = {
        {"byte-order mark and two addresses", "\xEF\xBB\xBF#EXTM3U url-tvg=\" http://a/g.xml , http://b/g.xml\"\n",
         QStringLiteral("http://a/g.xml")},
        {"x-tvg-url when url-tvg is absent", "#EXTM3U x-tvg-url=\"http://x/e.xml\"\n",
         QStringLiteral("http://x/e.xml")},
        {"url-tvg wins over x-tvg-url", "#EXTM3U x-tvg-url=\"http://x\" url-tvg=\"http://u\"\n",
         QStringLiteral("http://u")},
        {"unquoted value is not read", "#EXTM3U url-tvg=http://u\n", std::nullopt},
        {"a later non-empty header replaces",
         "#EXTM3U url-tvg=\"http://1\"\n#EXTM3U url-tvg=\"\"\n#EXTM3U url-tvg=\"http://2\"\n",
         QStringLiteral("http://2")},
        {"no header", "http://s/1\n", std::nullopt},
    };
    // The guide is optional, so a missing address must come out as nullopt; an empty string would
    // fail the comparison.
    for (const auto &c : cases)
        EXPECT_EQ(parseM3uUtf8(c.text)->guideUrl, c.guide) << c.label;
}

TEST(M3uParserTest, TitlesAndNames)
{
    struct Case {
        const char *label;
        QByteArray entries; // the entry under test comes last
        QString name;
    };
    // Four bare addresses put the entry under test in fifth place, so its made-up name must be
    // "Channel 5", counted from 1.
    const QByteArray four = "http://s/1\nhttp://s/2\nhttp://s/3\nhttp://s/4\n";
    // The name is the title if it is not blank, then tvg-name, then a number. A tvg-name that is
    // present but empty still counts and leaves the name empty. Numbering needs an information
    // line: a bare address gets an empty name.
    const Case cases[] = {
        {"title after the comma", "#EXTINF:-1 tvg-name=\"Sport 1\",Sport One\nhttp://s/x\n",
         QStringLiteral("Sport One")},
        {"tvg-name when the title is blank", "#EXTINF:-1 tvg-name=\"Sport 1\",   \nhttp://s/x\n",
         QStringLiteral("Sport 1")},
        {"tvg-name raw, untrimmed", "#EXTINF:-1 tvg-name=\" Padded \",\nhttp://s/x\n", QStringLiteral(" Padded ")},
        {"empty tvg-name stays empty", "#EXTINF:-1 tvg-name=\"\",\nhttp://s/x\n", QString()},
        {"numbered when nothing names it", four + "#EXTINF:-1,\nhttp://s/5\n", QStringLiteral("Channel 5")},
        {"no comma at all", four + "#EXTINF:-1 tvg-id=\"x\"\nhttp://s/5\n", QStringLiteral("Channel 5")},
        {"comma inside quotes does not start the title",
         "#EXTINF:-1 group-title=\"A, B\" tvg-name=\"N\",Real\nhttp://s/x\n", QStringLiteral("Real")},
        {"address without information line", "http://s/x\n", QString()},
        {"title keeps later commas", "#EXTINF:-1,News, Weather\nhttp://s/x\n", QStringLiteral("News, Weather")},
        {"non-UTF-8 byte becomes the replacement character", "#EXTINF:-1,Caf\xE9\nhttp://s/x\n",
         QStringLiteral("Caf") + QChar(0xFFFD)},
    };
    for (const auto &c : cases) {
        const CatalogPtr catalog = parseM3uUtf8(c.entries);
        // Ends the test here if nothing was read, because back() on an empty list is undefined.
        ASSERT_FALSE(catalog->live->empty()) << c.label;
        // Qt treats a null QString and an empty one as equal, so the cases expecting QString()
        // accept either.
        EXPECT_EQ(catalog->live->back()->name, c.name) << c.label;
    }
}

TEST(M3uParserTest, CommaInsideQuotesKeepsTheGroup)
{
    const CatalogPtr catalog = parseM3uUtf8("#EXTM3U\n#EXTINF:-1 group-title=\"A, B\",Ch\nhttp://s/1\n");
    ASSERT_EQ(catalog->live->size(), 1u);
    EXPECT_EQ(catalog->live->front()->cat, "A, B");
    EXPECT_EQ(catalog->live->front()->name, "Ch");
}

TEST(M3uParserTest, PlayerOptionsBecomeHeadersOfTheNextEntryOnly)
{
    // Options count whether they stand before or after the information line: entry one takes X
    // from above it and Y from below. The third entry has options but no information line at all.
    const CatalogPtr catalog = parseM3uUtf8("#EXTM3U\n"
                                            "#EXTVLCOPT:http-user-agent=X\n"
                                            "#EXTINF:-1,One\n"
                                            "#EXTVLCOPT: HTTP-Referrer = Y \n"
                                            "#KODIPROP:inputstream=adaptive\n"
                                            "http://s/1\n"
                                            "#EXTINF:-1,Two\n"
                                            "http://s/2\n"
                                            "#EXTVLCOPT:http-origin=http://o\n"
                                            "#EXTVLCOPT:http-referer=first\n"
                                            "#EXTVLCOPT:http-referrer=second\n"
                                            "#EXTVLCOPT:http-user-agent=\n"
                                            "#EXTVLCOPT:network-caching=1000\n"
                                            "http://s/3\n");
    ASSERT_EQ(catalog->live->size(), 3u);
    const MediaItem &one = *catalog->live->at(0);
    EXPECT_EQ(header(one, "User-Agent"), "X");
    EXPECT_EQ(header(one, "Referer"), "Y");
    // An entry without options has no header list at all, not an empty one.
    EXPECT_FALSE(catalog->live->at(1)->hdr.has_value());
    const MediaItem &three = *catalog->live->at(2);
    ASSERT_TRUE(three.hdr);
    // Both spellings, referer and referrer, set the one Referer header, and the later value
    // replaces the earlier. The empty user agent and the caching option leave no header behind.
    EXPECT_EQ(*three.hdr, (HeaderList{{"Origin", "http://o"}, {"Referer", "second"}}));
}

TEST(M3uParserTest, HeaderValuesThatCouldSplitARequestAreDropped)
{
    // A lone carriage return ends the line, so what follows it never reaches the header value.
    const CatalogPtr split = parseM3uUtf8("#EXTVLCOPT:http-user-agent=A\rX-Evil: 1\nhttp://s/1\n");
    for (const auto &item : *split->live) {
        // The conditional yields a list by value, and the loop keeps that copy alive until it
        // ends.
        for (const auto &[name, value] : item->hdr ? *item->hdr : HeaderList()) {
            EXPECT_FALSE(value.contains(QLatin1Char('\r')) || value.contains(QLatin1String("X-Evil")))
                << name.toStdString();
        }
    }
    // Any other control character drops the value.
    const CatalogPtr catalog = parseM3uUtf8("#EXTVLCOPT:http-referrer=ok\x01no\n"
                                            "#EXTVLCOPT:http-origin=http://fine\n"
                                            "http://s/1\n");
    ASSERT_EQ(catalog->live->size(), 1u);
    // Just the bad value is dropped; the entry and its other header stay.
    EXPECT_EQ(catalog->live->front()->hdr, (HeaderList{{"Origin", "http://fine"}}));
}

TEST(M3uParserTest, KindsGroupsAndCategories)
{
    // A path with /movie/ or /series/ makes an item a film, and the match heeds case, so /MOVIE/
    // stays a live channel. Episodes go among the films, which is why the series lists stay empty.
    const CatalogPtr catalog = parseM3uUtf8("#EXTM3U\n"
                                            "#EXTINF:-1 group-title=\"News\",N1\nhttp://p/live/1.ts\n"
                                            "#EXTINF:-1 group-title=\"   \",Blank\nhttp://p/live/2.ts\n"
                                            "#EXTINF:-1 group-title=\"News\",Film\nhttp://p/movie/u/p/3.mp4\n"
                                            "#EXTINF:-1 group-title=\" News \",N2\nhttp://p/live/4.ts\n"
                                            "#EXTINF:-1,Episode\nhttp://p/series/u/p/5.mkv\n"
                                            "#EXTINF:-1,Upper\nhttp://p/MOVIE/6.mp4\n"
                                            "#EXTINF:-1 group-title=\"Other\",Named other\nhttp://p/7\n");
    EXPECT_EQ(namesOf(*catalog->live), (QStringList{"N1", "Blank", "N2", "Upper", "Named other"}));
    EXPECT_EQ(namesOf(*catalog->movies), (QStringList{"Film", "Episode"}));
    // Group names are trimmed, so " News " joins "News". A blank group falls into "Other",
    // together with a group that is really called that.
    EXPECT_EQ(idsOf(*catalog->liveCategories), (QStringList{"News", "Other"}));
    EXPECT_EQ(idsOf(*catalog->movieCategories), (QStringList{"News", "Other"}));
    EXPECT_EQ(catalog->live->at(1)->cat, "Other");
    EXPECT_TRUE(catalog->seriesCategories->empty());
    EXPECT_TRUE(catalog->series->empty());
    // Ids count all entries from 0, whatever their kind: Film is the third entry, so it is "2"
    // although it is the first film.
    EXPECT_EQ(catalog->movies->at(0)->id, "2");
    EXPECT_EQ(catalog->movies->at(0)->kind, MediaKind::movie);
}

TEST(M3uParserTest, ItemFields)
{
    const CatalogPtr catalog = parseM3uUtf8("#EXTINF:-1 tvg-id=\"bbc.uk\" tvg-logo=\" http://i/l.png\" "
                                            "tvg-id=\"later.uk\" catchup=\"default\" catchup-days=\"7\",BBC\n"
                                            "  http://s/bbc  \n"
                                            "#EXTINF:-1,Plain\nhttp://s/plain\n");
    ASSERT_EQ(catalog->live->size(), 2u);
    const MediaItem &bbc = *catalog->live->at(0);
    EXPECT_EQ(bbc.id, "0");
    EXPECT_EQ(bbc.url, "http://s/bbc");
    // Attribute values keep their blanks, unlike the address line, which is trimmed.
    EXPECT_EQ(bbc.poster, " http://i/l.png");
    // When an attribute is repeated, the last one wins.
    EXPECT_EQ(bbc.epg, "later.uk");
    // The catchup attributes have no effect on the archive, even with 7 days given.
    EXPECT_EQ(bbc.arch, 0);
    EXPECT_FALSE(bbc.rating || bbc.plot || bbc.src || bbc.hdr);
    const MediaItem &plain = *catalog->live->at(1);
    EXPECT_EQ(plain.id, "1");
    EXPECT_FALSE(plain.poster || plain.epg);
}

TEST(M3uParserTest, EveryAddressLineIsKeptWhateverItsScheme)
{
    const QByteArray text = "#EXTM3U\n"
                            "#EXTINF:-1,A\nrtmp://r/live/a\n"
                            "#EXTINF:-1,B\nrtsp://r/b\n"
                            "#EXTINF:-1,C\nmmsh://r/c\n"
                            "#EXTINF:-1,D\nhtp//mistyped/d\n"
                            "#EXTINF:-1,E\nudp://@239.0.0.1:1234\n"
                            "#EXTINF:-1,Dup\nrtmp://r/live/a\n";
    const CatalogPtr catalog = parseM3uUtf8(text);
    // The last entry repeats the address of the first and is kept; parsing does not remove
    // duplicates, while mergeCatalogs does.
    EXPECT_EQ(namesOf(*catalog->live), (QStringList{"A", "B", "C", "D", "E", "Dup"}));
    EXPECT_EQ(catalog->live->at(3)->url, "htp//mistyped/d");
}

TEST(M3uParserTest, MessyInputNeverFails)
{
    struct Case {
        const char *label;
        QByteArray text;
        std::size_t live;
    };
    // The count follows the address lines: an information line alone gives 0, and an address after
    // a broken quote or option still gives 1. The case with a NUL passes its length, 27, because a
    // QByteArray made from a plain literal would stop at the NUL.
    const Case cases[] = {
        {"empty", "", 0},
        {"only a header", "#EXTM3U", 0},
        {"information line without address", "#EXTM3U\n#EXTINF:-1,Orphan\n", 0},
        {"last line without line feed", "#EXTINF:-1,A\nhttp://s/1", 1},
        {"unterminated quote", "#EXTINF:-1 tvg-name=\"open,Title\nhttp://s/1\n", 1},
        {"option without equals", "#EXTVLCOPT:http-user-agent\nhttp://s/1\n", 1},
        {"only blank lines and comments", "\n\r\n  \n#EXTGRP:x\n# comment\n", 0},
        {"NUL and high bytes", QByteArray("#EXTINF:-1,\xFF\xFE\0x\nhttp://s/\x80\n", 27), 1},
        {"lone carriage returns end lines", "#EXTINF:-1,A\rhttp://s/1\r\n", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseM3uUtf8(c.text)->live->size(), c.live) << c.label;
}

// Writes the byte-order mark and then each 16-bit unit as two bytes. Splitting the unit by shift
// and mask gives the same bytes on any machine, and a character outside the basic plane goes out
// as its two surrogates.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

TEST(M3uParserTest, LineEndsAndEncodingsGiveTheSameChannels)
{
    const QString playlist = QStringLiteral("#EXTM3U\n#EXTINF:-1 group-title=\"Új\",Élet\nhttp://s/1\n"
                                            "#EXTINF:-1,Zwei\nhttp://s/2\n");
    QString crOnly = playlist;
    crOnly.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString crLf = playlist;
    crLf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // The big-endian case is made from the text with carriage returns, so it tests the encoding
    // and the two-character line end together.
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"line feeds", playlist.toUtf8()},
        {"carriage returns only", crOnly.toUtf8()},
        {"carriage return and line feed", crLf.toUtf8()},
        {"UTF-16 little-endian with its mark", utf16(playlist, true)},
        {"UTF-16 big-endian with its mark", utf16(crLf, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NO_THROW(checkPlaylistBody(c.bytes));
        // The job is called directly, so it runs on this thread and its result can be compared at
        // once.
        const CatalogPtr catalog = m3uParseJob(c.bytes)();
        EXPECT_EQ(namesOf(*catalog->live), (QStringList{QStringLiteral("Élet"), QStringLiteral("Zwei")}));
        EXPECT_EQ(catalog->live->back()->url, QStringLiteral("http://s/2"));
        EXPECT_EQ(catalog->live->front()->cat, QStringLiteral("Új"));
    }
}

TEST(M3uParserTest, AWebPageIsNoPlaylist)
{
    const QByteArray page = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
    // A page is recognised by markup at its very start, after any byte-order mark and white space.
    // An XML error body is refused as well, and so are pages in either UTF-16 byte order.
    const QByteArray refused[] = {
        page,
        "\xEF\xBB\xBF \r\n\t" + page,
        "<?xml version=\"1.0\"?><error>Forbidden</error>",
        utf16(QStringLiteral("  ") + QString::fromLatin1(page), true),
        utf16(QString::fromLatin1(page), false),
    };
    for (const QByteArray &body : refused) {
        // The bodies may hold unprintable bytes, so a failure shows the first twelve in
        // hexadecimal.
        SCOPED_TRACE(body.left(12).toHex().toStdString());
        try {
            checkPlaylistBody(body);
            ADD_FAILURE() << "accepted";
        } catch (const ProviderError &e) {
            EXPECT_STREQ(e.what(), kPlaylistIsWebPage);
        }
    }
    // Markup later in a line does not make a page. An empty body passes too: this check looks for
    // web pages, not for missing channels.
    const QByteArray accepted[] = {"", "#EXTM3U\n", "http://s/1 <not markup>\n", "\xFF\xFE", "\xFF\xFE#\0"};
    for (const QByteArray &body : accepted)
        EXPECT_NO_THROW(checkPlaylistBody(body)) << body.toHex().toStdString();
}

TEST(M3uParserTest, TextAndBytesGiveTheSameCatalog)
{
    // The text begins with a byte-order mark as a character, which turns into the three-byte UTF-8
    // mark for the other parser. Both must skip it, or the header line would not be recognised.
    const QString text = QStringLiteral("\uFEFF#EXTM3U\r\n#EXTINF:-1 group-title=\"Új\",Élet\r\nhttp://s/ü\r\n");
    const CatalogPtr fromText = parseM3u(text);
    const CatalogPtr fromBytes = parseM3uUtf8(text.toUtf8());
    ASSERT_EQ(fromText->live->size(), 1u);
    EXPECT_EQ(fromText->live->front()->toJson(), fromBytes->live->front()->toJson());
    EXPECT_EQ(fromText->live->front()->cat, QStringLiteral("Új"));
}

TEST(M3uParserTest, RealPlaylistWithCarriageReturnsAndPlayerOptions)
{
    QFile file(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/fixtures/iptv-org-2026-02-12.streams.fr_bfm.m3u"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    // Guards the fixture: if its line ends were ever converted, the checks for stray carriage
    // returns below would prove nothing.
    ASSERT_TRUE(body.contains("\r\n"));
    const CatalogPtr catalog = m3uParseJob(body)();
    ASSERT_EQ(catalog->live->size(), 15u);
    EXPECT_TRUE(catalog->movies->empty());
    // No entry in this playlist ends up in a named group, so a single category holds them all.
    EXPECT_EQ(idsOf(*catalog->liveCategories), QStringList{"Other"});
    for (const auto &item : *catalog->live) {
        EXPECT_FALSE(item->url->contains(QLatin1Char('\r'))) << item->name.toStdString();
        EXPECT_FALSE(item->name.contains(QLatin1Char('\r')));
        const auto agent = header(*item, "User-Agent");
        ASSERT_TRUE(agent) << item->name.toStdString();
        EXPECT_TRUE(agent->startsWith("Mozilla/5.0") && agent->endsWith("Safari/537.36")) << agent->toStdString();
    }
    const MediaItem &first = *catalog->live->front();
    EXPECT_EQ(first.name, "BFM 2 (1080p)");
    // The guide id is optional and equals "" only when it holds a value, so this tells an empty
    // attribute from an absent one.
    EXPECT_EQ(first.epg, "");
    EXPECT_EQ(first.url, "https://ncdn-live-bfm.pfd.sfr.net/shls/LIVE$BFM2/index.m3u8?end=END&start=LIVE");
    EXPECT_EQ(catalog->live->at(10)->name, QStringLiteral("BFM Nice Côte d'Azur (1080p)"));
    EXPECT_EQ(catalog->live->back()->epg, "BFMTV.fr@SD");
}

TEST(M3uParserTest, LargePlaylistKeepsOrderNumbersAndOptions)
{
    // Large enough that the lines are read and the items built on several threads; player
    // options before an entry, a header line and a new group late in the file must come out
    // as one reading in order gives them.
    constexpr int kEntries = 200'000;
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < kEntries; ++i) {
        // The single guide address stands deep in the file, so it is found only if header lines
        // are read everywhere and not just at the top.
        if (i == 150'000)
            text += "#EXTM3U url-tvg=\"http://g/late.xml\"\n";
        if (i % 7 == 0)
            text += "#EXTVLCOPT:http-user-agent=UA" + QByteArray::number(i) + "\n";
        // From entry 190,000 on, odd entries use the new group "Late"; the others cycle through
        // G0, G1 and G2.
        const QByteArray group = i >= 190'000 && i % 2 ? QByteArray("Late") : "G" + QByteArray::number(i % 3);
        // Every fifth entry has neither group nor title and must come out as "Other" with a
        // numbered name, which shows that the count stays right across the parts.
        text += i % 5 == 0 ? QByteArray("#EXTINF:-1,\n")
                           : "#EXTINF:-1 group-title=\"" + group + "\",N" + QByteArray::number(i) + "\n";
        text += (i % 4 == 0 ? "http://s/movie/" : "http://s/live/") + QByteArray::number(i) + "\n";
    }
    const CatalogPtr catalog = parseM3uUtf8(text);
    ASSERT_EQ(catalog->size(), std::size_t(kEntries));
    std::size_t live = 0, movies = 0;
    for (int i = 0; i < kEntries; ++i) {
        // Films and channels were split into two lists, so two positions move forward on their
        // own. Entry 4 is the second film, for example, and entry 5 the fourth channel.
        const MediaItem &item = *(i % 4 == 0 ? catalog->movies->at(movies++) : catalog->live->at(live++));
        ASSERT_EQ(item.id, QString::number(i));
        ASSERT_EQ(item.name, i % 5 == 0 ? QStringLiteral("Channel %1").arg(i + 1) : QStringLiteral("N%1").arg(i));
        ASSERT_EQ(item.cat,
                  i % 5 == 0                  ? QStringLiteral("Other")
                      : i >= 190'000 && i % 2 ? QStringLiteral("Late")
                                              : QStringLiteral("G%1").arg(i % 3));
        // Options belong to one entry, so an agent that slipped to a neighbour at a seam between
        // two parts would show here.
        ASSERT_EQ(header(item, "User-Agent"), i % 7 == 0 ? std::optional(QStringLiteral("UA%1").arg(i)) : std::nullopt);
    }
    // Categories stand in the order their group first appears over all entries, films included.
    // Entry 0 is a film without a group, so "Other" comes first even among the live categories;
    // entries 1, 2 and 3 then bring G1, G2 and G0.
    EXPECT_EQ(idsOf(*catalog->liveCategories), (QStringList{"Other", "G1", "G2", "G0", "Late"}));
    EXPECT_EQ(catalog->guideUrl, QStringLiteral("http://g/late.xml"));
}

// The reading says which bytes it is done with so that a caller can let them go: every byte is
// said once, and only when nothing more is read from it (here the part is overwritten at once,
// so a part said too early would change the catalog).
TEST(M3uParserTest, BytesAreSaidDoneOnceAndOnlyWhenRead)
{
    QByteArray text = "#EXTM3U url-tvg=\"http://g/a.xml\"\n";
    for (int i = 0; i < 60'000; ++i)
        text += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"G" + QByteArray::number(i % 9)
            + "\",Name " + QByteArray::number(i) + "\nhttp://s/live/" + QByteArray::number(i) + ".ts\n";
    const QString utf16Text = QStringLiteral("#EXTINF:-1 group-title=\"Új\",Élet\nhttp://s/ü\n");
    QByteArray utf16Bytes = "\xFF\xFE";
    // The units are copied as they lie in memory, which matches the FF FE mark on a little-endian
    // machine. The size counts units, hence the doubling.
    utf16Bytes.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);

    for (const QByteArray &original : {text, utf16Bytes}) {
        // Parsed without a callback and before anything is overwritten, as the measure for the
        // second reading.
        const CatalogPtr expected = parseM3uUtf8(original);
        QByteArray scratch = original;
        // A copied QByteArray shares its bytes with the source. Without its own copy, the
        // overwriting below would reach the original as well.
        scratch.detach();
        std::mutex mutex;
        std::vector<std::pair<qsizetype, qsizetype>> said;
        const CatalogPtr catalog = parseM3uUtf8(scratch, [&](QByteArrayView part) {
            // Parts may be reported from several threads at once, so the list needs the lock.
            const std::lock_guard lock(mutex);
            // Stores the part as an offset into the buffer. constData is used because it never
            // makes the array detach, so the address stays the one the parser was given.
            said.emplace_back(part.data() - scratch.constData(), part.size());
            std::memset(const_cast<char *>(part.data()), 'x', std::size_t(part.size()));
        });
        // Parts can be reported in any order; sorting by offset lines them up for the walk below.
        std::sort(said.begin(), said.end());
        qsizetype covered = 0;
        for (const auto &[from, size] : said) {
            // Each part must begin where the one before ended: (0, 100) followed by (100, 50)
            // moves the mark to 100 and then to 150. A higher start is a gap, a lower one an
            // overlap.
            EXPECT_EQ(from, covered) << "a gap or an overlap";
            covered = from + size;
        }
        // The parts must reach the very end, and the byte-order mark counts among the bytes.
        EXPECT_EQ(covered, original.size());
        ASSERT_EQ(catalog->size(), expected->size());
        // Items are compared by their JSON, so a field read from bytes already overwritten with x
        // would differ.
        for (std::size_t i = 0; i < catalog->live->size(); ++i)
            ASSERT_EQ(catalog->live->at(i)->toJson(), expected->live->at(i)->toJson()) << i;
        EXPECT_EQ(idsOf(*catalog->liveCategories), idsOf(*expected->liveCategories));
        EXPECT_EQ(catalog->guideUrl, expected->guideUrl);
    }
}
