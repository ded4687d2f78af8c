// Merged playlists and the free-playlist index against the test provider on 127.0.0.1.
#include "services/net/http_client.h"
#include "services/provider/demo_catalog.h"
#include "services/provider/free_playlists.h"
#include "services/provider/m3u_parser.h"

#include <nlohmann/json.hpp>

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/media_builders.h"
#include "support/provider_suite.h"

#include "catalog_generator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::failureOf;
using brintle::test::idsOf;
using brintle::test::namesOf;
namespace tp = brintle::testprovider;

namespace {

// The class passes itself to its base as a template argument, so the base can reach the static
// providerOptions without a virtual call.
class FreePlaylistsTest : public test::ProviderSuite<FreePlaylistsTest>
{
public:
    static tp::ServerOptions providerOptions()
    {
        tp::ServerOptions options;
        options.catalog = tp::CatalogSpec{300, 10, 2, 3};
        return options;
    }

protected:
    // Country playlist addresses of the index, as many as asked for.
    static QStringList countryPlaylists(std::size_t count)
    {
        // Stops at the count asked for, but returns fewer addresses if the country table is
        // shorter, so a test that needs an exact number should check the size.
        QStringList out;
        for (const auto &country : tp::countries()) {
            if (std::size_t(out.size()) == count)
                break;
            QString code = QString::fromLatin1(country.code.data(), qsizetype(country.code.size())).toLower();
            // The country code is gb but the playlist path uses uk; without the swap this address
            // would differ from the one the index gives.
            if (code == QLatin1String("gb"))
                code = QStringLiteral("uk");
            out.append(provider().baseUrl() + QStringLiteral("/iptv/countries/") + code + QStringLiteral(".m3u"));
        }
        return out;
    }
};

} // namespace

TEST(MergeCatalogsTest, SharedAddressesKeepTheFirstCopyAndIdsNameTheirPlaylist)
{
    const CatalogPtr first = parseM3uUtf8("#EXTM3U x-tvg-url=\"http://g/1.xml\"\n"
                                          "#EXTINF:-1 group-title=\"News\",A\nhttp://s/a\n"
                                          "#EXTINF:-1 group-title=\"News\",B\nhttp://s/b\n"
                                          "#EXTINF:-1 group-title=\"Films\",F\nhttp://s/movie/f.mp4\n");
    const CatalogPtr second = parseM3uUtf8("#EXTM3U url-tvg=\"http://g/2.xml\"\n"
                                           "#EXTINF:-1 group-title=\"News\",B again\nhttp://s/b\n"
                                           "#EXTINF:-1 group-title=\"Sport\",C\nhttp://s/c\n"
                                           "#EXTINF:-1 group-title=\"Films\",F2\nhttp://s/movie/g.mp4\n");
    // "B again" has the address of B in the first playlist and is dropped. C keeps its place in
    // its own playlist, so its id is "1-1" and not "1-0": dropping an item does not renumber the
    // ones after it.
    const CatalogPtr merged = mergeCatalogs({first, second});
    EXPECT_EQ(idsOf(*merged->live), (QStringList{"0-0", "0-1", "1-1"}));
    EXPECT_EQ(merged->live->at(1)->name, "B");
    // The second part of an id counts over all kinds of item. F is the third entry of its playlist
    // and the first film, and gets "0-2".
    EXPECT_EQ(idsOf(*merged->movies), (QStringList{"0-2", "1-2"}));
    // Both playlists have a News group, which becomes one category, placed where it was first
    // seen.
    ASSERT_EQ(merged->liveCategories->size(), 2u);
    EXPECT_EQ(merged->liveCategories->at(0).id, "News");
    EXPECT_EQ(merged->liveCategories->at(1).id, "Sport");
    ASSERT_EQ(merged->movieCategories->size(), 1u);
    // Both playlists name a guide; the first one's is kept.
    EXPECT_EQ(merged->guideUrl, "http://g/1.xml");
    EXPECT_TRUE(merged->series->empty() && merged->seriesCategories->empty());
}

TEST(MergeCatalogsTest, ItemsWithoutAddressAreKeyedByPlaylistAndId)
{
    MediaItem bare;
    bare.id = QStringLiteral("7");
    bare.name = QStringLiteral("No address");
    bare.arch = 3;
    bare.src = QStringLiteral("x");
    const CatalogPtr one = makeCatalog({}, {}, {}, {makeItem(bare)}, {}, {});
    // The same catalog goes in twice. With no address to compare, its item cannot be matched as a
    // duplicate, so both copies stay and the playlist number keeps their ids apart.
    const CatalogPtr merged = mergeCatalogs({one, one, emptyCatalog()});
    EXPECT_EQ(idsOf(*merged->live), (QStringList{"0-7", "1-7"}));
    // The item went in with an archive of 3 and a source of "x"; merging resets both.
    EXPECT_EQ(merged->live->front()->arch, 0);
    EXPECT_FALSE(merged->live->front()->src);
    EXPECT_FALSE(merged->guideUrl);
    // No playlists at all still gives a catalog that can be read, not a null pointer.
    EXPECT_TRUE(mergeCatalogs({})->live->empty());
}

TEST_F(FreePlaylistsTest, TwelveAddressesLoadAsTwoBatchesOfSixOneAfterTheOther)
{
    // The answers are slowed so that requests stay open long enough for their start and end times
    // to show which ones overlap.
    fault("free", "slow:300");
    const QStringList urls = countryPlaylists(12);
    ASSERT_EQ(urls.size(), 12);
    const CatalogPtr catalog = awaitTask(loadMergedPlaylists(urls), 60s);
    EXPECT_GT(catalog->live->size(), 0u);

    auto requests = server().requests();
    // The server logs other routes as well; just the playlist requests may count towards the
    // twelve.
    std::erase_if(requests, [](const tp::LoggedRequest &r) { return r.route != "free"; });
    ASSERT_EQ(requests.size(), 12u);
    // Finds the batch from the position in the address list: 0 to 5 give 0, and 6 to 11 give 1.
    // The logged path has no host, hence the comparison by ending. A request that fits no address
    // gives -1.
    const auto batchOf = [&](const tp::LoggedRequest &r) {
        for (qsizetype i = 0; i < urls.size(); ++i)
            if (urls[i].endsWith(QString::fromStdString(r.path)))
                return int(i / 6);
        return -1;
    };
    // The minimums start very high and the maximums at zero, so the first request seen replaces
    // them.
    double firstEnd = 1e18, firstLastEnd = 0, secondStart = 1e18, firstLastStart = 0;
    for (const auto &r : requests) {
        ASSERT_NE(batchOf(r), -1) << r.path;
        if (batchOf(r) == 0) {
            firstEnd = std::min(firstEnd, r.endMs);
            firstLastEnd = std::max(firstLastEnd, r.endMs);
            firstLastStart = std::max(firstLastStart, r.startMs);
        } else {
            secondStart = std::min(secondStart, r.startMs);
        }
    }
    // If the latest start among the six comes before the earliest end, there is a moment at which
    // all six are open.
    EXPECT_LT(firstLastStart, firstEnd) << "the first six run at the same time";
    EXPECT_GE(secondStart, firstLastEnd) << "the second batch starts after the first finished";

    // Every channel of every playlist, with ids naming the playlist it came from.
    EXPECT_TRUE(catalog->live->front()->id.startsWith(QLatin1String("0-")));
    // An id beginning with "11-" belongs to the twelfth playlist, so the numbering runs on across
    // batches and does not restart at 0 in the second one.
    EXPECT_TRUE(std::any_of(catalog->live->begin(), catalog->live->end(),
                            [](const MediaItemPtr &i) { return i->id.startsWith(QLatin1String("11-")); }));
}

TEST_F(FreePlaylistsTest, AllFailingNamesTheCountAndTheFirstFailure)
{
    fault("free", "404");
    // The count is the number of addresses asked for, and one failure text follows it, not twelve.
    EXPECT_EQ(failureOf(loadMergedPlaylists(countryPlaylists(12)), 60s),
              "None of the 12 playlists could be loaded. Playlist returned 404");
}

TEST_F(FreePlaylistsTest, FailedPlaylistsAreLeftOutAndCountOnlyLoadedOnes)
{
    const QStringList good = countryPlaylists(1);
    // The good address stands third, yet its items are numbered from "0-", because the two that
    // fail before it take no number.
    const QStringList urls{QStringLiteral("not an address"),
                           provider().baseUrl() + QStringLiteral("/iptv/countries/zz.m3u"), good[0]};
    const CatalogPtr catalog = awaitTask(loadMergedPlaylists(urls), 60s);
    ASSERT_FALSE(catalog->live->empty());
    EXPECT_TRUE(catalog->live->front()->id.startsWith(QLatin1String("0-")));
}

TEST_F(FreePlaylistsTest, TimeLimitAppliesToEachDownload)
{
    fault("free", "head-stall");
    MergedPlaylistOptions options;
    // The 60 seconds below are the test's own patience; this limit has to end the stalled
    // downloads long before that.
    options.limit = 300ms;
    const std::string message = failureOf(loadMergedPlaylists(countryPlaylists(2), options), 60s);
    EXPECT_TRUE(message.starts_with("None of the 2 playlists could be loaded. ")) << message;
    // The wording of the timeout is left open; the test asks just that some reason follows the
    // fixed sentence.
    EXPECT_GT(message.size(), std::string("None of the 2 playlists could be loaded. ").size()) << message;
}

TEST_F(FreePlaylistsTest, CountriesComeFromTheIndex)
{
    const FreePlaylists index(provider().baseUrl());
    const FreeListsPtr lists = awaitTask(index.loadFreeCountries());
    // The built-in fallback has exactly 12 countries, so a longer list proves that the answer came
    // from the index.
    ASSERT_GT(lists->size(), 12u);
    const QStringList names = namesOf(*lists);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The order is plain QString comparison, which the copy sorted here reproduces.
    EXPECT_EQ(names, sorted);
    const auto uk = std::find_if(lists->begin(), lists->end(), [](const FreeList &l) { return l.id == "country-gb"; });
    ASSERT_NE(uk, lists->end());
    EXPECT_EQ(uk->url, provider().baseUrl() + QStringLiteral("/iptv/countries/uk.m3u"));
    EXPECT_FALSE(names.contains(QStringLiteral("Nowhere")));
}

TEST_F(FreePlaylistsTest, CountriesFallBackWhenTheIndexFails)
{
    const FreePlaylists index(provider().baseUrl());
    for (const char *kind : {"500", "array", "object", "not-json", "head-stall"}) {
        // Removes the fault of the round before, so that each kind is tested alone.
        server().clearFaults();
        fault("countries", kind);
        // The short limit lets the stalled answer fail within the round.
        const FreeListsPtr lists = awaitTask(index.loadFreeCountries(nullptr, 500ms));
        // A pointer comparison: a failure hands out the shared fallback list itself, not a copy of
        // it.
        EXPECT_EQ(lists, index.fallbackCountries()) << kind;
    }
    const FreeLists &fallback = *index.fallbackCountries();
    ASSERT_EQ(fallback.size(), 12u);
    EXPECT_EQ(fallback.front().name, "Australia");
    EXPECT_EQ(fallback.back().name, "United States");
    EXPECT_EQ(fallback.back().url, provider().baseUrl() + QStringLiteral("/iptv/countries/us.m3u"));
}

TEST(FreeListsTest, CountriesFromTheIndexAnswer)
{
    const FreePlaylists index(QStringLiteral("https://index.example"));
    // One entry has a number for its code, one has no name, and two are not objects. They are
    // passed over one by one, and the United Kingdom between them is still read.
    const auto json = nlohmann::json::parse(R"([{"name":"Numeric","code":7},{"code":"FR"},
        {"name":"United Kingdom","code":"GB","languages":["eng"]},"text",null])");
    const FreeLists lists = index.freeCountriesFrom(json);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].id, "country-gb");
    EXPECT_EQ(lists[0].description, "Free channels from United Kingdom");
    EXPECT_EQ(lists[0].url, "https://index.example/iptv/countries/uk.m3u");
    EXPECT_FALSE(lists[0].large);

    // An answer that is not an array gives an empty list and does not throw.
    EXPECT_TRUE(index.freeCountriesFrom(nlohmann::json::object()).empty());
    const auto mixedCase = nlohmann::json::parse(R"([{"name":"alpha","code":"a"},{"name":"Zeta","code":"z"},
        {"name":"Beta","code":"b"}])");
    // Capitals sort before small letters, so "Zeta" comes before "alpha"; a sort that ignored case
    // would give alpha, Beta, Zeta.
    EXPECT_EQ(namesOf(index.freeCountriesFrom(mixedCase)), (QStringList{"Beta", "Zeta", "alpha"}));
}

TEST(FreeListsTest, LanguagesCategoriesAndSourceNames)
{
    const FreePlaylists index(QStringLiteral("http://i"));
    const FreeLists &languages = *index.freeLanguages();
    ASSERT_EQ(languages.size(), 35u);
    EXPECT_EQ(languages.front().id, "lang-eng");
    EXPECT_EQ(languages.front().description, "Free channels in English");
    EXPECT_EQ(languages.front().url, "http://i/iptv/languages/eng.m3u");
    EXPECT_EQ(languages.back().name, "Bulgarian");

    const FreeLists &categories = *index.freeCategories();
    ASSERT_EQ(categories.size(), 28u);
    const auto legislative =
        std::find_if(categories.begin(), categories.end(), [](const FreeList &l) { return l.id == "cat-legislative"; });
    ASSERT_NE(legislative, categories.end());
    // The shown name is not derived from the id: "legislative" is listed as "Government and
    // parliament", and the description uses that name in small letters.
    EXPECT_EQ(legislative->name, "Government and parliament");
    EXPECT_EQ(legislative->description, "Free channels tagged government and parliament");
    EXPECT_EQ(legislative->url, "http://i/iptv/categories/legislative.m3u");
    EXPECT_EQ(categories.back().id, "cat-general");
    // Repeated calls give the same pointer, so the list is not built again for each caller.
    EXPECT_EQ(index.freeLanguages(), index.freeLanguages());

    const FreeList sports{QStringLiteral("cat-sports"), QStringLiteral("Sports"), {}, {}, false};
    EXPECT_EQ(freeSourceName({sports}), "Free: Sports");
    // A single list lends its name; other numbers give a count. Repeats are counted as they come,
    // so three copies of one list make 3.
    EXPECT_EQ(freeSourceName({sports, sports, sports}), "Free channels (3 lists)");
    EXPECT_EQ(freeSourceName({}), "Free channels (0 lists)");
}

TEST(DemoCatalogTest, NewCatalogEachCallWithTheSameContent)
{
    const CatalogPtr a = demoCatalog();
    const CatalogPtr b = demoCatalog();
    // Compares pointers: each call builds its own catalog, although the items in them are equal.
    ASSERT_NE(a, b);
    ASSERT_EQ(a->live->size(), 3u);
    ASSERT_EQ(a->movies->size(), 3u);
    // The bound relies on the two size checks above, which end the test if a list is shorter or
    // longer.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a->live->at(i)->toJson(), b->live->at(i)->toJson());
        EXPECT_EQ(a->movies->at(i)->toJson(), b->movies->at(i)->toJson());
        EXPECT_TRUE(a->live->at(i)->url->endsWith(QLatin1String(".m3u8")));
        EXPECT_TRUE(a->movies->at(i)->url->endsWith(QLatin1String(".mp4")));
    }
    // Ids count from 0 and shown names from 1, so the third channel is "l2" and "Demo Channel 3".
    EXPECT_EQ(a->live->at(2)->id, "l2");
    EXPECT_EQ(a->live->at(2)->name, "Demo Channel 3");
    EXPECT_EQ(a->movies->at(1)->name, "Elephants Dream");
    EXPECT_EQ(a->movies->at(1)->rating, "7.0");
    EXPECT_EQ(a->movies->at(1)->plot, "Blender Foundation open movie (demo content).");
    EXPECT_EQ(a->liveCategories->front().name, "Demo Channels");
    EXPECT_EQ(a->movieCategories->front().name, "Open Movies");
    EXPECT_FALSE(a->guideUrl);
    EXPECT_NE(a->live->at(0)->url, a->live->at(1)->url);
}
