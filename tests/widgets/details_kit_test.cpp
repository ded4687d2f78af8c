// The details kit: what loadDetails joins from the metadata stand-in and the test provider on
// 127.0.0.1, and the tables behind its pieces (initials, facts, shelf columns, trailer address).
#include "widgets/details_kit.h"

#include "engine/plugins/url_launcher.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;

namespace {

// Stands in for the user's browser, which has no local counterpart.
class RecordingLauncher : public UrlLauncher
{
public:
    // Records the address instead of opening it and reports success, so Trailers::open can return
    // true without a browser.
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Fixture in which one test server plays both the provider and the metadata service. Requests to
// both sides land in one log, where they are told apart by route.
class LoadDetailsTest : public test::AppStateFixture
{
protected:
    // The hosts and the limit are set in the constructor, ahead of the first state() call in a
    // test body. The 400 ms limit keeps the test with a stalled service short.
    LoadDetailsTest()
    {
        m_harness.options().metadataHost = m_provider.baseUrl();
        m_harness.options().metadataImageHost = m_provider.baseUrl();
        m_harness.options().metadataLimit = 400ms;
    }

    // Binds the settings on first use only; later calls just change the key, so a test can switch
    // between having a key and having none.
    void useKey(const QString &key)
    {
        if (!m_settings)
            bindSettingsAndProfiles();
        m_settings->set("tmdbKey", key);
    }

    // Counts the requests to one route since the log was last cleared. Tests clear it after adding
    // their source, so that the loading requests don't count.
    std::size_t asked(const std::string &route)
    {
        const auto log = m_provider.server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [&](const auto &r) { return r.route == route; }));
    }

    // A catalog title under another name: the provider knows it by id, the stand-in by name.
    static MediaItemPtr renamed(const MediaItemPtr &item, const QString &name)
    {
        // Changes the name on a copy, leaving the id and the catalog's own item as they were.
        MediaItem copy = *item;
        copy.name = name;
        return makeItem(std::move(copy));
    }
};

} // namespace

TEST_F(LoadDetailsTest, EachSideAloneOrNone)
{
    awaitTask(state().addSource(test::xtreamSourceOf("Main", m_provider)));
    const MediaItemPtr film = renamed(state().library().catalog()->movies->front(), "The Long Road");

    // Without a key only the provider is asked, and its details come back as they are.
    useKey("");
    m_provider.server().clearRequests();
    // Asks the provider directly for a reference answer. This is the first of the two get_vod_info
    // requests expected below; loadDetails makes the second.
    const TmdbInfoPtr own = awaitTask(state().details().providerInfo(*film));
    ASSERT_TRUE(own && own->overview);
    const TmdbInfoPtr details = awaitTask(loadDetails(&state(), film));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->overview, own->overview);
    EXPECT_EQ(details->genres, own->genres);
    // With an empty key the metadata service must not even be contacted, not merely ignored.
    EXPECT_EQ(asked("metadata"), 0u);
    EXPECT_EQ(asked("get_vod_info"), 2u);

    // A live channel asks nobody and has no details.
    useKey("test-metadata-key");
    m_provider.server().clearRequests();
    // The key is set here, so the silence is due to the item being a live channel and not to a
    // missing key.
    EXPECT_EQ(awaitTask(loadDetails(&state(), state().library().catalog()->live->front())), nullptr);
    EXPECT_TRUE(m_provider.server().requests().empty());
    EXPECT_EQ(awaitTask(loadDetails(&state(), nullptr)), nullptr);
}

TEST_F(LoadDetailsTest, WebAloneForAPlaylistSource)
{
    // A playlist that is no player API link: the provider has no details to give.
    const QString link =
        m_provider.baseUrl() + "/bare.m3u?username=" + m_provider.user() + "&password=" + m_provider.pass();
    awaitTask(state().addSource(test::playlistSourceOf("List", link)));
    // Makes sure the playlist itself loaded; otherwise missing provider details would prove
    // nothing.
    ASSERT_EQ(state().library().loadError(), std::nullopt);
    useKey("test-metadata-key");
    m_provider.server().clearRequests();
    // Built by hand, since only the name and the kind matter to the metadata side.
    MediaItem item;
    item.id = "1";
    item.name = "The Long Road";
    item.kind = MediaKind::movie;
    const TmdbInfoPtr details = awaitTask(loadDetails(&state(), makeItem(item)));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->overview, "Two brothers cross a continent.");
    EXPECT_EQ(details->runtime, 128);
    EXPECT_EQ(asked("get_vod_info"), 0u);
    EXPECT_GT(asked("metadata"), 0u);
}

// The join works field by field: the first half has the web's text replacing the provider's, the
// second has the provider filling one blank field while the web's rating stays.
TEST_F(LoadDetailsTest, BothSidesJoinedTheWebWinning)
{
    awaitTask(state().addSource(test::xtreamSourceOf("Main", m_provider)));
    useKey("test-metadata-key");

    // A non-empty web overview wins over the provider's; what only the provider knows stays.
    const MediaItemPtr film = renamed(state().library().catalog()->movies->front(), "The Long Road");
    const TmdbInfoPtr own = awaitTask(state().details().providerInfo(*film));
    // Without a real text on the provider's side, the check that the web's overview wins would
    // pass for nothing.
    ASSERT_TRUE(own && own->overview && !own->overview->trimmed().isEmpty());
    const TmdbInfoPtr joined = awaitTask(loadDetails(&state(), film));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->overview, "Two brothers cross a continent.");
    EXPECT_EQ(joined->tagline, "Every mile counts.");
    // Compares only whether the file facts are present, so it holds whether or not the provider
    // gives any for this film.
    EXPECT_EQ(joined->tech.has_value(), own->tech.has_value()) << "the provider's file facts";

    // A web overview of blanks is filled from the provider.
    const MediaItemPtr show = renamed(state().library().catalog()->series->front(), "Small Hours");
    const TmdbInfoPtr ownShow = awaitTask(state().details().providerInfo(*show));
    ASSERT_TRUE(ownShow && ownShow->overview && !ownShow->overview->trimmed().isEmpty());
    const TmdbInfoPtr joinedShow = awaitTask(loadDetails(&state(), show));
    ASSERT_TRUE(joinedShow);
    EXPECT_EQ(joinedShow->overview, ownShow->overview);
    // Taking the overview from the provider must not switch the other fields over with it.
    EXPECT_EQ(joinedShow->voteAverage, 6.1) << "the web's rating";
}

TEST_F(LoadDetailsTest, AStalledWebSideLeavesTheProvidersAnswer)
{
    awaitTask(state().addSource(test::xtreamSourceOf("Main", m_provider)));
    useKey("test-metadata-key");
    const MediaItemPtr film = renamed(state().library().catalog()->movies->front(), "The Long Road");
    // Fetched before the fault is set, as the reference for what must remain when the web side
    // gives nothing in time.
    const TmdbInfoPtr own = awaitTask(state().details().providerInfo(*film));
    ASSERT_TRUE(own);
    // The delay of 5000 ms is far beyond the 400 ms limit. Finishing in under 4000 ms therefore
    // shows that the limit ended the wait, with room to spare for a slow machine.
    fault("metadata", "slow:5000");
    QElapsedTimer clock;
    clock.start();
    const TmdbInfoPtr details = awaitTask(loadDetails(&state(), film));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->overview, own->overview);
    EXPECT_LT(clock.elapsed(), 4000) << "the injected limit ends the wait, not the stand-in";
}

TEST(DetailsKitTables, Initials)
{
    // The rule behind the table: the first character of the first and of the last word, in upper
    // case. "Ana María López" gives A and L and skips the middle word; a single word gives one
    // letter, and a name without words gives "?".
    const struct {
        QString name, initials;
    } cases[] = {
        {"Ana María López", "AL"},
        {"cher", "C"},
        {"   ", "?"},
        {"", "?"},
        {"  ana \t\n lópez  ", "AL"},
        {"élodie", "É"},
        // A letter outside the basic plane is two UTF-16 units; it stays whole.
        {"𝐀lpha 𝐁eta", "𝐀𝐁"},
        // A letter with a combining accent is one character.
        {"e\u0301mile zola", "E\u0301Z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(initials(c.name), c.initials) << c.name.toStdString();
}

// A fact is dropped when its value is missing, empty or only whitespace. The trimming serves that
// test alone: values that stay keep their outer blanks and their order.
TEST(DetailsKitTables, FactsKeepGivenValuesUnchanged)
{
    const std::vector<Fact> none = {{"Director", std::nullopt}, {"Runtime", ""}, {"Country", "  \t"}};
    EXPECT_TRUE(shownFacts(none).empty());

    const std::vector<Fact> some = {{"Director", " a b "}, {"Runtime", std::nullopt}, {"Country", "France"}};
    const std::vector<Fact> kept = shownFacts(some);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].label, "Director");
    EXPECT_EQ(kept[0].value, " a b ") << "shown with its blanks";
    EXPECT_EQ(kept[1].label, "Country");

    // The form for QML takes label and value pairs as lists and returns maps. Of these three only
    // "Cast" has something to show.
    const QVariantList fromQml = DetailsKit::shownFacts(
        {QVariantList{"Director", QVariant()}, QVariantList{"Cast", " a b "}, QVariantList{"Year", ""}});
    ASSERT_EQ(fromQml.size(), 1);
    EXPECT_EQ(fromQml[0].toMap().value("value").toString(), " a b ");
}

TEST(DetailsKitTables, ShelfColumnsAndHeroForm)
{
    // The numbers fit a tile of 162 times the scale, with the quotient rounded up: 1000 / 162 =
    // 6.2 gives 7, and 1000 / 243 = 4.1 gives 5. One pixel over a full tile adds a column, and a
    // width of 0 still gives one.
    EXPECT_EQ(shelfColumns(1000, 1.0), 7);
    EXPECT_EQ(shelfColumns(1000, 1.5), 5);
    EXPECT_EQ(shelfColumns(162, 1.0), 1) << "one tile exactly";
    EXPECT_EQ(shelfColumns(163, 1.0), 2);
    EXPECT_EQ(shelfColumns(0, 1.0), 1);
    // The large form starts at exactly 700; the second argument brings it at any width tried, here
    // 320.
    EXPECT_FALSE(heroWide(699, false));
    EXPECT_TRUE(heroWide(700, false));
    EXPECT_TRUE(heroWide(320, true));
}

TEST(DetailsKitTables, TrailerAddressKeepsTheKeyInsideV)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    // A host of the test's own is passed in, so the assertions don't depend on the default one
    // checked at the end.
    const Trailers trailers(launcher, "video.example");
    const struct {
        // The keys hold characters with a meaning in an address. Left unencoded, the "&" in "a
        // b&c#d" would begin a second query item and the "#" a fragment, and the dots in
        // "../../admin?y=2" could change the path.
        QString key;
    } cases[] = {{"a b&c#d"}, {"x=1&v=evil"}, {"../../admin?y=2"}, {"ключ+%20"}, {"road-trailer"}};
    for (const auto &c : cases) {
        const QUrl url = trailers.trailerAddress(c.key);
        ASSERT_TRUE(url.isValid()) << c.key.toStdString();
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.host(), "video.example");
        EXPECT_EQ(url.path(), "/watch");
        EXPECT_TRUE(url.fragment().isEmpty()) << c.key.toStdString();
        const QUrlQuery query(url);
        // A single item whose decoded value equals the key shows that nothing leaked out of "v".
        EXPECT_EQ(query.queryItems().size(), 1) << c.key.toStdString();
        EXPECT_EQ(query.queryItemValue("v", QUrl::FullyDecoded), c.key);
        EXPECT_EQ(QUrl(url.toString(QUrl::FullyEncoded)), url) << "survives being written out";
    }
    // A key of blanks gives an empty address, and open() then returns false without calling the
    // launcher, which is why one address is recorded after two calls.
    EXPECT_TRUE(trailers.trailerAddress("  ").isEmpty());

    EXPECT_TRUE(trailers.open("road-trailer"));
    EXPECT_FALSE(trailers.open(""));
    ASSERT_EQ(launcher->opened.size(), 1u);
    EXPECT_EQ(launcher->opened[0].toString(), "https://video.example/watch?v=road-trailer");
    EXPECT_EQ(Trailers().trailerAddress("k").host(), "www.youtube.com");
}
