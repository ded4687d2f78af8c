// The test provider's generators: catalog lists, playlist, guide and free index. Benchmarks and
// other tests rely on them being deterministic, realistic and quick.
#include "catalog_generator.h"
#include "free_index.h"
#include "guide_generator.h"
#include "provider_details.h"
#include "text_util.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>

using namespace brintle::testprovider;
using Json = nlohmann::json;

namespace {

// Every byte of a UTF-8 character outside ASCII is 0x80 or more, such as C3 A9 for é. The cast is
// needed because char may be signed, and such bytes would then be negative and never match.
bool hasNonAscii(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Elapsed time, not processor time. The steady clock isn't moved by changes to the system time.
double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(TestProviderCatalog, SameSpecGivesSameBytesAndAnotherSeedOthers)
{
    const CatalogSpec spec{300, 400, 60, 5};
    const auto a = playerApiLists(spec);
    const auto b = playerApiLists(spec);
    // Only the seed differs, so any difference comes from it and not from the sizes.
    const auto c = playerApiLists(CatalogSpec{300, 400, 60, 6});
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << kListActions[i];
    // Only the live and film lists have to differ. The category lists are left out, as another
    // seed needn't change them.
    EXPECT_NE(a[1], c[1]);
    EXPECT_NE(a[3], c[3]);
    EXPECT_EQ(m3uPlaylist(spec), m3uPlaylist(spec));
}

TEST(TestProviderCatalog, ListsLookLikeARealProvidersCatalog)
{
    // The seed is fixed, so the counts are the same on each run and the limits below can't fail by
    // chance. The catalog is large so that rare features turn up often enough to count.
    const GeneratedCatalog cat = generateCatalog(CatalogSpec{2000, 3000, 500, 1});
    const auto lists = playerApiLists(cat);
    // Item lists are at the odd places: live, films, series. Their category lists come just before
    // them.
    const Json live = Json::parse(lists[1]);
    const Json films = Json::parse(lists[3]);
    const Json series = Json::parse(lists[5]);
    ASSERT_EQ(live.size(), 2000U);
    ASSERT_EQ(films.size(), 3000U);
    ASSERT_EQ(series.size(), 500U);

    // Addresses are written with escaped slashes, as PHP servers do.
    EXPECT_NE(lists[1].find(R"("stream_icon":"http:\/\/127.0.0.1:8080\/images\/live\/)"), std::string::npos);

    std::map<std::string, int> qualities;
    std::set<std::string> prefixes;
    // Sets of category ids, so a name repeated within one category doesn't count as listed twice.
    std::map<std::string, std::set<std::string>> categoriesOfName;
    int nonAscii = 0, withGuide = 0, archived = 0, noLogo = 0;
    // The space in front keeps "News FHD" from being counted as HD, and the end anchor ignores
    // such letters inside a name.
    const QRegularExpression quality(" (HD|FHD|4K|SD)$");
    // Takes the three styles of country marker: "|UK| News", "UK: News" and "UK - News" all give
    // UK.
    const QRegularExpression prefix("^\\|?([A-Z]{2})(\\||:| -)");
    for (const Json &ch : live) {
        const std::string name = ch.at("name");
        const QString qname = QString::fromStdString(name);
        if (const auto m = quality.match(qname); m.hasMatch())
            ++qualities[m.captured(1).toStdString()];
        if (const auto m = prefix.match(qname); m.hasMatch())
            prefixes.insert(m.captured(1).toStdString());
        categoriesOfName[name].insert(ch.at("category_id").get<std::string>());
        // True adds 1 and false 0, here and in the sums below.
        nonAscii += hasNonAscii(name);
        // The guide id may be null or empty for a channel without a guide, so the type is checked
        // before the text is read.
        withGuide += ch.at("epg_channel_id").is_string() && !ch.at("epg_channel_id").get<std::string>().empty();
        archived += ch.at("tv_archive") == 1;
        noLogo += !ch.at("stream_icon").is_string() || ch.at("stream_icon").get<std::string>().empty();
    }
    // A quality that never occurred is created with 0 by the lookup, and so fails the check.
    for (const char *q : {"HD", "FHD", "4K", "SD"})
        EXPECT_GT(qualities[q], 20) << q;
    EXPECT_GE(prefixes.size(), 15U);
    EXPECT_GT(nonAscii, 100);
    EXPECT_GT(withGuide, 1600);
    EXPECT_GT(archived, 200);
    EXPECT_GT(noLogo, 100);
    // About one channel in twenty is listed again in another category.
    const auto duplicated = std::count_if(categoriesOfName.begin(), categoriesOfName.end(),
                                          [](const auto &entry) { return entry.second.size() > 1; });
    // One in twenty of 2,000 is about 100 names, and the limits allow from half to double that.
    EXPECT_GT(duplicated, 50);
    EXPECT_LT(duplicated, 200);

    int withYear = 0, unrated = 0, textRating = 0, numberRating = 0, commas = 0, filmsNonAscii = 0;
    std::set<std::string> extensions;
    // A year from 1900 to 2099 in brackets, anywhere in the name.
    const QRegularExpression year(R"(\((19|20)\d{2}\))");
    for (const Json &f : films) {
        const std::string name = f.at("name");
        withYear += year.match(QString::fromStdString(name)).hasMatch();
        commas += name.find(',') != std::string::npos;
        filmsNonAscii += hasNonAscii(name);
        const Json &rating = f.at("rating");
        // The groups overlap: a rating of "0" counts as unrated and as text, so the three sums may
        // pass 3,000.
        unrated += rating == "" || rating == "0";
        textRating += rating.is_string();
        numberRating += rating.is_number();
        extensions.insert(f.at("container_extension").get<std::string>());
    }
    EXPECT_GT(withYear, 2300);
    EXPECT_GT(unrated, 300);
    EXPECT_GT(numberRating, 100);
    EXPECT_GT(textRating, 2000);
    EXPECT_GT(commas, 100);
    EXPECT_GT(filmsNonAscii, 20);
    // Exactly these four, with the empty one for films that name no container. A new extension in
    // the generator must be added here.
    EXPECT_EQ(extensions, (std::set<std::string>{"", "avi", "mkv", "mp4"}));

    for (const Json &s : series) {
        EXPECT_FALSE(s.at("plot").get<std::string>().empty());
        EXPECT_TRUE(s.at("backdrop_path").is_array());
    }
    // Category names carry country or language markers and some letters outside ASCII.
    bool accented = false;
    // The category lists stand at the even places. One accented name in any of them is enough.
    for (std::size_t list : {0U, 2U, 4U})
        for (const Json &c : Json::parse(lists[list]))
            accented = accented || hasNonAscii(c.at("category_name").get<std::string>());
    EXPECT_TRUE(accented);
}

TEST(TestProviderCatalog, PlaylistCarriesTheSameCatalog)
{
    const GeneratedCatalog cat = generateCatalog(CatalogSpec{1000, 500, 0, 2});
    // Base address, user and password. They appear again in the header and in every stream address
    // below.
    const Links links{"http://127.0.0.1:9", "u", "p"};
    const std::string m3u = m3uPlaylist(cat, links);
    std::istringstream in(m3u);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              R"(#EXTM3U url-tvg="http://127.0.0.1:9/xmltv.php?username=u&password=p" )"
              R"(x-tvg-url="http://127.0.0.1:9/xmltv.php?username=u&password=p")");
    // Live categories only. Films are checked by name and address, not by group.
    std::map<std::string, std::string> groups;
    for (const auto &c : cat.liveCategories)
        groups[std::to_string(c.id)] = c.name;
    // Each value runs to its closing quote, and the last group takes the rest of the line. A name
    // with a comma, such as "One, Two", therefore stays whole.
    const QRegularExpression info(
        R"re(^#EXTINF:-1 tvg-id="([^"]*)" tvg-name="([^"]*)" tvg-logo="([^"]*)" group-title="([^"]*)",(.*)$)re");
    std::size_t entry = 0;
    int options = 0;
    // An entry is an info line, sometimes a player option, then the address. Each pass must read
    // all of it, or the next one would take an address for an info line.
    while (std::getline(in, line)) {
        const auto match = info.match(QString::fromStdString(line));
        ASSERT_TRUE(match.hasMatch()) << line;
        const auto m = [&](int i) { return match.captured(i).toStdString(); };
        const std::string name = m(2);
        EXPECT_EQ(m(5), name);
        std::getline(in, line);
        if (line.rfind("#EXTVLCOPT:http-user-agent=", 0) == 0) {
            ++options;
            std::getline(in, line);
        }
        // All channels come first, then the films. With 1,000 channels, entry 1,000 is films[0].
        if (entry < cat.channels.size()) {
            const Channel &ch = cat.channels[entry];
            EXPECT_EQ(name, ch.name);
            EXPECT_EQ(m(1), ch.epgId);
            EXPECT_EQ(m(4), groups[std::to_string(ch.categoryId)]);
            EXPECT_EQ(line, "http://127.0.0.1:9/live/u/p/" + std::to_string(ch.id) + ".ts");
        } else {
            const Film &f = cat.films[entry - cat.channels.size()];
            EXPECT_EQ(name, f.name);
            EXPECT_EQ(line, movieUrl(links, f));
        }
        ++entry;
    }
    // A playlist that stops early would pass every check in the loop, so the total is checked too.
    EXPECT_EQ(entry, 1500U);
    EXPECT_GT(options, 10);
}

TEST(TestProviderCatalog, LargeCatalogIsMadeQuickly)
{
    // 20,000 live, 80,000 films and 15,000 series, as people try large libraries; the limit is
    // loose because this build is sanitised.
    std::array<std::string, 6> lists;
    std::string m3u;
    // Generating, writing the lists and writing the playlist are timed together. The results are
    // declared outside so they can be checked after the clock has stopped.
    const double took = secondsOf([&] {
        const GeneratedCatalog cat = generateCatalog(CatalogSpec{20000, 80000, 15000, 1});
        lists = playerApiLists(cat);
        m3u = m3uPlaylist(cat);
    });
    EXPECT_LT(took, 20.0);
    std::size_t films = 0;
    // Counts films by searching the text, which avoids building the parsed form of a very large
    // list. It depends on the generator writing no space after the colon.
    for (auto at = lists[3].find(R"("stream_type":"movie")"); at != std::string::npos;
         at = lists[3].find(R"("stream_type":"movie")", at + 1))
        ++films;
    EXPECT_EQ(films, 80000U);
    // 20,000 channels and 80,000 films make 100,000 entries of more than 150 bytes on average, so
    // over 15 MB. Series aren't counted here.
    EXPECT_GT(m3u.size(), 100000U * 150);
    std::cout << "large catalog: " << took << " s, lists "
              << (lists[1].size() + lists[3].size() + lists[5].size()) / 1e6 << " MB, playlist " << m3u.size() / 1e6
              << " MB\n";
}

TEST(TestProviderGuide, GuideIsWellFormedAndCoversEveryDay)
{
    const GeneratedCatalog cat = generateCatalog(CatalogSpec{150, 0, 0, 4});
    const std::int64_t start = 1709769600; // 2024-03-07 00:00 UTC
    // Starts 5,000 seconds into the day, at 01:23:20, and asks for 2 days. The guide must still
    // begin at midnight, as checked below.
    const std::string xml = xmltvGuide(cat, GuideSpec{start + 5000, 2, 0, 4});
    const auto channels = guideChannels(cat);
    // Makes sure that there is something to compare, as the later checks would also agree on two
    // empty sides.
    ASSERT_GT(channels.size(), 50U);

    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    // Start and stop of each programme by channel id, in the order they stand in the guide. They
    // stay text, since all are written in the same form.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> times;
    std::set<std::string> declared;
    bool nonAscii = false;
    std::string channel;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("channel")) {
            declared.insert(reader.attributes().value("id").toString().toStdString());
        } else if (reader.name() == QLatin1String("programme")) {
            channel = reader.attributes().value("channel").toString().toStdString();
            times[channel].emplace_back(reader.attributes().value("start").toString().toStdString(),
                                        reader.attributes().value("stop").toString().toStdString());
        } else if (reader.name() == QLatin1String("title")) {
            // readElementText moves the reader on to the closing tag, and the loop continues from
            // there. Once one such title is found, later ones are no longer read.
            nonAscii = nonAscii || hasNonAscii(reader.readElementText().toStdString());
        }
    }
    // The loop also ends on a syntax error, so without this check half a guide would be judged as
    // if it were whole.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // Ids are kept in a set, so equal sizes also show that no two channels share one.
    EXPECT_EQ(declared.size(), channels.size());
    EXPECT_EQ(times.size(), channels.size());
    EXPECT_TRUE(nonAscii);
    for (const auto &[id, list] : times) {
        ASSERT_TRUE(declared.count(id)) << id;
        // Back to back from midnight of the first day to midnight after the last.
        EXPECT_EQ(list.front().first, "20240307000000 +0000") << id;
        EXPECT_EQ(list.back().second, "20240309000000 +0000") << id;
        // Each programme starts the moment the one before it stops, which rules out gaps and
        // overlaps.
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_EQ(list[i].first, list[i - 1].second) << id;
    }
    // Packing and unpacking must give back the same bytes.
    EXPECT_EQ(gunzipBytes(gzipBytes(xml)), xml);
}

TEST(TestProviderGuide, ShortGuideAgreesWithTheFullGuide)
{
    const GeneratedCatalog cat = generateCatalog(CatalogSpec{30, 0, 0, 9});
    const std::int64_t now = 1709836200; // 2024-03-07 18:30 UTC
    // Some channels have no guide id, so the first one that has one is used.
    const Channel &ch =
        *std::find_if(cat.channels.begin(), cat.channels.end(), [](const Channel &c) { return !c.epgId.empty(); });
    const auto gc = guideChannels(cat);
    const GuideChannel &g =
        *std::find_if(gc.begin(), gc.end(), [&](const GuideChannel &x) { return x.id == ch.epgId; });
    std::vector<Programme> day;
    // The 9 repeats the catalog's seed. With another one the programmes worked out here would not
    // match those of the short guide.
    programmesOfDay(g, dayFloor(now), 9, [&](const Programme &p) { day.push_back(p); });
    // The start belongs to a programme and the stop doesn't, so at the moment of change only the
    // new one is running.
    const auto running =
        std::find_if(day.begin(), day.end(), [&](const Programme &p) { return p.start <= now && now < p.stop; });
    ASSERT_NE(running, day.end());

    // Asks for 2 entries, and the first has to be the programme running now, not the first of the
    // day.
    const Json epg = Json::parse(shortEpgJson(cat, ch.id, 2, now)).at("epg_listings");
    ASSERT_EQ(epg.size(), 2U);
    // Titles are sent in base64 and times as text, so both are converted before comparing.
    EXPECT_EQ(epg[0].at("title"), base64(running->title));
    EXPECT_EQ(epg[0].at("start_timestamp"), std::to_string(running->start));
    EXPECT_EQ(epg[0].at("channel_id"), ch.epgId);
    // An unknown channel gives an empty list and not an error.
    EXPECT_TRUE(Json::parse(shortEpgJson(cat, 99999, 3, now)).at("epg_listings").empty());
}

TEST(TestProviderGuide, BenchmarkSizedGuideIsAboutAHundredMegabytes)
{
    std::string xml;
    // 2,000 channels over 7 days.
    const double took = secondsOf([&] { xml = xmltvGuide(2000, 7, 1709769600); });
    std::size_t channels = 0;
    for (std::size_t at = xml.find("<channel id="); at != std::string::npos; at = xml.find("<channel id=", at + 1))
        ++channels;
    EXPECT_EQ(channels, 2000U);
    // The limits leave room for changes to the texts but catch a guide that is no longer near its
    // benchmark size.
    EXPECT_GT(xml.size(), 70U * 1000 * 1000);
    EXPECT_LT(xml.size(), 160U * 1000 * 1000);
    EXPECT_LT(took, 30.0);
    std::cout << "guide 2,000 x 7: " << xml.size() / 1e6 << " MB in " << took << " s\n";
}

TEST(TestProviderFreeIndex, CountriesAndPlaylistsFollowTheIndexLayout)
{
    const Json countriesList = Json::parse(freeCountriesJson());
    int valid = 0;
    bool gb = false;
    for (const Json &c : countriesList) {
        // The types are checked as well as the names, since the list contains entries on purpose
        // that lack a usable name or code.
        if (c.contains("name") && c.contains("code") && c.at("name").is_string() && c.at("code").is_string()) {
            ++valid;
            gb = gb || c.at("code") == "GB";
        }
    }
    EXPECT_EQ(valid, static_cast<int>(countries().size()));
    EXPECT_TRUE(gb);
    EXPECT_EQ(countriesList.size(), countries().size() + 2); // two entries a reader must skip

    const GeneratedCatalog cat = generateCatalog(CatalogSpec{600, 0, 0, 1});
    const std::string base = "http://127.0.0.1:9";
    // mustContain is looked at only when the list exists. Keys are matched exactly, so "fr" is
    // found and "FR" isn't.
    const struct {
        const char *label;
        FreeListKind kind;
        std::string key;
        bool exists;
        std::string mustContain;
    } cases[] = {
        {"United Kingdom as the index names it", FreeListKind::Country, "uk", true, ".uk\""},
        {"gb is not a file of the index", FreeListKind::Country, "gb", false, ""},
        {"upper case code", FreeListKind::Country, "FR", false, ""},
        {"France", FreeListKind::Country, "fr", true, ".fr\""},
        {"language", FreeListKind::Language, "deu", true, ".de\""},
        {"language without channels", FreeListKind::Language, "bul", true, ""},
        {"unknown language", FreeListKind::Language, "xxx", false, ""},
        {"category", FreeListKind::Category, "news", true, "group-title=\"News\""},
        {"category of the fixed list", FreeListKind::Category, "legislative", true, ""},
        {"unknown category", FreeListKind::Category, "cats", false, ""},
    };
    for (const auto &c : cases) {
        const auto list = freePlaylist(cat, c.kind, c.key, base);
        // A key outside the index gives no value at all, unlike a known key without channels,
        // which still gives a playlist.
        ASSERT_EQ(list.has_value(), c.exists) << c.label;
        if (!list)
            continue;
        EXPECT_EQ(list->rfind("#EXTM3U\n", 0), 0U) << c.label;
        EXPECT_NE(list->find(c.mustContain), std::string::npos) << c.label;
        std::istringstream in(*list);
        std::string line;
        // Drops the header, so that the loop starts on the first info line.
        std::getline(in, line);
        while (std::getline(in, line)) {
            EXPECT_EQ(line.rfind("#EXTINF:-1 ", 0), 0U) << c.label << ": " << line;
            std::getline(in, line);
            if (line.rfind("#EXTVLCOPT:", 0) == 0)
                std::getline(in, line);
            // Every address must lead back to the given base, so that a reader never leaves the
            // test server.
            EXPECT_EQ(line.rfind(base + "/free/", 0), 0U) << c.label << ": " << line;
        }
    }
}

} // namespace
