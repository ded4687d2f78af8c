// The catalog-probe program, run as users run it.
#include "l10n/added_texts.h"
#include "services/provider/m3u_parser.h"
#include "support/program_run.h"
#include "support/test_provider.h"

#include "catalog_generator.h"
#include "faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using brintle::test::builtProgram;
using brintle::test::InProcessProvider;
using brintle::test::ProgramRun;
using brintle::test::runProgram;
namespace tp = brintle::testprovider;

namespace {

// Each call is a run of its own, so one run hands nothing to the next but the files and the
// provider that the test set up.
ProgramRun probe(const QStringList &arguments)
{
    return runProgram(builtProgram(QStringLiteral("catalog-probe")), arguments);
}

// The asserts end only this helper, not the test that called it, so a failed write is reported and
// the test then goes on to run the probe. The file is closed when the helper returns, so all its
// bytes are on disk before the probe opens it.
void writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Checks a successful run as a whole: the three item counts, the three category counts and the
// time taken. Call it for runs that should succeed only.
void expectCounts(const ProgramRun &run, std::size_t live, std::size_t movies, std::size_t series, std::size_t liveCats,
                  std::size_t movieCats, std::size_t seriesCats)
{
    // Must come before the parse, which throws on output that isn't JSON. A failed run is then
    // reported with its error text instead of an exception.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json.at("live"), live);
    EXPECT_EQ(json.at("movie"), movies);
    EXPECT_EQ(json.at("series"), series);
    EXPECT_EQ(json.at("categories").at("live"), liveCats);
    EXPECT_EQ(json.at("categories").at("movie"), movieCats);
    EXPECT_EQ(json.at("categories").at("series"), seriesCats);
    EXPECT_GE(json.at("ms").get<int>(), 0);
    // Output that is empty can't get here, because the parse above would have thrown, so back()
    // has a character to read.
    EXPECT_EQ(run.out.back(), '\n');
}

} // namespace

TEST(CatalogProbeTest, SavedBodiesWithAMissingFile)
{
    // The spec is channels, films, series and seed: here 30, 50, 10 and seed 3.
    const tp::GeneratedCatalog generated = tp::generateCatalog(tp::CatalogSpec{30, 50, 10, 3});
    // Six bodies in the order of kListActions: category lists at 0, 2 and 4, item lists at 1, 3
    // and 5. The loop runs while i + 1 < 6, so it writes 0 to 4 and leaves out only the series
    // list at 5.
    const auto lists = tp::playerApiLists(generated);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No series file: the series list counts as empty.
    for (std::size_t i = 0; i + 1 < lists.size(); ++i)
        writeFile(dir.filePath(QString::fromLatin1(tp::kListActions[i].data(), qsizetype(tp::kListActions[i].size()))
                               + ".json"),
                  lists[i]);
    // Series are expected to be 0 but their categories are not, since the series category file was
    // written.
    expectCounts(probe({"xtream-dir", dir.path()}), generated.channels.size(), generated.films.size(), 0,
                 generated.liveCategories.size(), generated.filmCategories.size(), generated.seriesCategories.size());
}

TEST(CatalogProbeTest, FailuresPrintTheSentenceAndExitNonZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Well-formed JSON, but an object where a list belongs. It is the only file in the folder, and
    // the run must fail on it and not on the five that are absent.
    writeFile(dir.filePath("get_vod_streams.json"), R"({"1":{"stream_id":1}})");
    const ProgramRun damaged = probe({"xtream-dir", dir.path()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.err, "The provider's film list is not a list.\n");
    EXPECT_TRUE(damaged.out.empty());

    // A missing file counts as an empty list, but a missing folder is an error.
    const ProgramRun missingDir = probe({"xtream-dir", dir.filePath("nowhere")});
    EXPECT_EQ(missingDir.exitCode, 1);
    EXPECT_NE(missingDir.err.find("does not exist"), std::string::npos);

    // A playlist that is not a readable file names the file and why.
    for (const QString &path : {dir.filePath("nowhere.m3u"), dir.path()}) {
        // The second path is the folder itself: it exists, yet it can't be read as a playlist.
        const ProgramRun unreadable = probe({"m3u", path});
        EXPECT_EQ(unreadable.exitCode, 1) << path.toStdString();
        // rfind from position 0 is a "starts with" check. The reason after the colon is left open.
        EXPECT_EQ(unreadable.err.rfind("Can't read " + path.toStdString() + ": ", 0), 0u) << unreadable.err;
    }

    // Wrong usage exits with 2, a failed job with 1. The cases are no command, an unknown command,
    // and two known commands with too few arguments.
    for (const QStringList &arguments :
         {QStringList{}, QStringList{"m3u-nothing"}, QStringList{"xtream", "http://x"}, QStringList{"m3u"}}) {
        const ProgramRun bad = probe(arguments);
        EXPECT_EQ(bad.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(bad.err.find("usage: catalog-probe"), std::string::npos);
    }
}

TEST(CatalogProbeTest, SignsInAndLoadsFromAProvider)
{
    tp::ServerOptions options;
    options.catalog = tp::CatalogSpec{25, 40, 8, 9};
    InProcessProvider provider(options);
    ASSERT_TRUE(provider.started());
    // The expected counts come from the catalog the server itself holds, so they follow the spec
    // above when it is changed.
    const tp::GeneratedCatalog &generated = provider.server().catalog();
    expectCounts(probe({"xtream", provider.baseUrl(), provider.user(), provider.pass()}), generated.channels.size(),
                 generated.films.size(), generated.shows.size(), generated.liveCategories.size(),
                 generated.filmCategories.size(), generated.seriesCategories.size());

    const ProgramRun refused = probe({"xtream", provider.baseUrl(), provider.user(), "wrong"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Invalid credentials\n");
}

TEST(CatalogProbeTest, PlaylistFilesAndAddresses)
{
    // No series, because the playlist runs below expect 0 series and 0 series categories.
    const tp::GeneratedCatalog generated = tp::generateCatalog(tp::CatalogSpec{30, 50, 0, 4});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bytes = tp::m3uPlaylist(generated);
    writeFile(dir.filePath("a.m3u"), bytes);
    // A playlist names a category only through its entries, so the expected category counts come
    // from the parser and not from the generator's lists.
    const brintle::CatalogPtr expected = brintle::parseM3uUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const std::size_t live = expected->live->size(), films = expected->movies->size();
    const std::size_t liveCats = expected->liveCategories->size(), filmCats = expected->movieCategories->size();
    // The parser supplies the expected numbers, so it is first held against the generator.
    // Otherwise an entry lost by the parser would be missing on both sides and go unnoticed.
    ASSERT_EQ(live, generated.channels.size());
    ASSERT_EQ(films, generated.films.size());
    expectCounts(probe({"m3u", dir.filePath("a.m3u")}), live, films, 0, liveCats, filmCats, 0);
    // The same playlist twice: the second copy adds nothing.
    expectCounts(probe({"m3u", dir.filePath("a.m3u"), dir.filePath("a.m3u")}), live, films, 0, liveCats, filmCats, 0);

    tp::ServerOptions options;
    // The same spec as the file above gives the same catalog, so the counts taken from the file
    // also hold for the served playlist.
    options.catalog = tp::CatalogSpec{30, 50, 0, 4};
    InProcessProvider provider(options);
    ASSERT_TRUE(provider.started());
    const QString playlist =
        provider.baseUrl() + "/get.php?username=" + provider.user() + "&password=" + provider.pass() + "&type=m3u_plus";
    // Repeats must also be dropped when both copies are downloaded.
    expectCounts(probe({"m3u", playlist, playlist}), live, films, 0, liveCats, filmCats, 0);

    // Both addresses fail, so the sentence gives the number tried and one reason, not a line for
    // each.
    const ProgramRun missing =
        probe({"m3u", provider.baseUrl() + "/iptv/countries/zz.m3u", provider.baseUrl() + "/nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "None of the 2 playlists could be loaded. Playlist returned 404\n");
}

// Small hostile answers, each of which once read as success or said the wrong thing.
TEST(CatalogProbeTest, HostileFixturesGiveTheirOwnSentence)
{
    tp::ServerOptions options;
    options.catalog = tp::CatalogSpec{5, 0, 0, 1};
    InProcessProvider provider(options);
    ASSERT_TRUE(provider.started());
    const QString playlist =
        provider.baseUrl() + "/get.php?username=" + provider.user() + "&password=" + provider.pass() + "&type=m3u_plus";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a file and returns its path, so the table below can create its inputs in place.
    const auto file = [&](const char *name, const std::string &bytes) {
        writeFile(dir.filePath(name), bytes);
        return dir.filePath(name);
    };
    const std::string twoChannels = "#EXTM3U\n#EXTINF:-1,One\nhttp://s/1\n#EXTINF:-1,Two\nhttp://s/2\n";
    std::string crOnly = twoChannels;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    // Byte order mark of little-endian UTF-16. The loop then adds a zero byte after each
    // character, so 'O' becomes 4F 00. That is valid only while the text is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (const char c : twoChannels)
        utf16 += std::string{c, '\0'};
    // 100,000 elements opened inside each other and never closed, to strain a reader that goes
    // deeper with each level.
    std::string nested = "<tv>";
    for (int i = 0; i < 100'000; ++i)
        nested += "<a>";
    // The opposite shape: flat, closed and well formed, about 4.4 MB of empty elements. It has to
    // be refused although no tag is missing.
    std::string empties = "<tv>";
    for (int i = 0; i < 1'100'000; ++i)
        empties += "<a/>";
    empties += "</tv>";
    // A folder of its own, so xtream-dir finds just this one list. Both numbers are valid JSON but
    // too large for a double, which ends near 1.8e308, and the channel must still be counted.
    QDir(dir.path()).mkpath("lists");
    writeFile(dir.filePath("lists/get_live_streams.json"),
              R"([{"stream_id":1,"name":"Far","rating":1e400,"added":-1e999}])");

    // One run of the probe. An empty sentence means success, and only then is live compared.
    struct Case {
        const char *label;
        QStringList arguments;
        const char *fault;    // on get.php, or nullptr
        std::string sentence; // on stderr; empty: the probe succeeds
        std::size_t live = 0;
    };
    const Case cases[] = {
        {"nested bomb", {"xmltv", file("nested.xml", nested)}, nullptr, brintle::kGuideUnreadable},
        {"empty-element bomb", {"xmltv", file("empties.xml", empties)}, nullptr, brintle::kGuideUnreadable},
        {"HTML page as playlist",
         {"m3u", file("page.m3u", "\n  <html><body>Not found</body></html>")},
         nullptr,
         brintle::kPlaylistIsWebPage},
        {"UTF-16 playlist", {"m3u", file("wide.m3u", utf16)}, nullptr, "", 2},
        {"CR-only playlist", {"m3u", file("cr.m3u", crOnly)}, nullptr, "", 2},
        {"empty playlist file", {"m3u", file("empty.m3u", "")}, nullptr, "", 0},
        {"1e400 in a list", {"xtream-dir", dir.filePath("lists")}, nullptr, "", 1},
        {"bad status line", {"m3u", playlist}, "not-http", brintle::kAnswerNotHttp},
        {"cut body", {"m3u", playlist}, "cut-body", brintle::kAnswerBrokeOff},
        {"broken chunking", {"m3u", playlist}, "bad-chunks", brintle::kAnswerBrokeOff},
        {"HTML page with status 200 from the server", {"m3u", playlist}, "not-json", brintle::kPlaylistIsWebPage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fault stays on the server until it is cleared, so without this a case would inherit
        // the one before it.
        provider.server().clearFaults();
        // The result is dereferenced unchecked, so a fault named in the table must be one
        // parseFault knows.
        if (c.fault)
            provider.server().setFault("get.php", *tp::parseFault(c.fault));
        const ProgramRun run = probe(c.arguments);
        if (c.sentence.empty()) {
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(nlohmann::json::parse(run.out).at("live"), c.live);
        } else if (c.arguments.front() == "xmltv") {
            // The guide command reports its error as JSON on standard output, while the other
            // commands print the bare sentence on standard error.
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(nlohmann::json::parse(run.out, nullptr, false).value("error", ""), c.sentence);
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, c.sentence + "\n");
        }
    }
}
