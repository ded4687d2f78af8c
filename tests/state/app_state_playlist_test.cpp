// AppState with playlist sources and extra sources against the test provider on 127.0.0.1.
#include "state/app_state.h"

#include <nlohmann/json.hpp>

#include "l10n/added_texts.h"
#include "services/provider/catalog_cache.h"
#include "services/provider/demo_catalog.h"
#include "services/sync/sync_policy.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using brintle::test::awaitTask;

namespace {

// One provider is reached both as an account and through its playlist link, so the two ways can be
// held against the same generated catalogue. A fault on "auth" is what pushes a link from the
// first way to the second.
class AppStatePlaylistTest : public test::AppStateFixture
{
protected:
    AppStatePlaylistTest() : AppStateFixture(test::smallProvider({30, 20, 6, 9})) {}

    // Gives the paths in the order of the log, so a comparison checks which requests were made,
    // how many and in what order.
    std::vector<std::string> requestedPaths()
    {
        std::vector<std::string> paths;
        for (const auto &request : m_provider.server().requests())
            paths.push_back(request.path);
        return paths;
    }

    // Expected sizes are read from the provider's own catalogue, so they stay right if the numbers
    // given to the constructor change.
    [[nodiscard]] std::size_t generatedChannels() { return m_provider.server().catalog().channels.size(); }
    [[nodiscard]] std::size_t generatedFilms() { return m_provider.server().catalog().films.size(); }
};

} // namespace

// With a good sign-in the link costs seven player API requests and get.php is not touched. When
// the sign-in fails, one such request is followed by a single get.php.
TEST_F(AppStatePlaylistTest, GetPhpLinkIsTriedAsAnAccountFirstThenAsAPlaylist)
{
    const struct {
        const char *label;
        const char *signInFault;
        bool asAccount;
        std::vector<std::string> paths;
    } cases[] = {
        {"the account signs in",
         "none",
         true,
         {"/player_api.php", "/player_api.php", "/player_api.php", "/player_api.php", "/player_api.php",
          "/player_api.php", "/player_api.php"}},
        {"the sign-in is refused", "auth0", false, {"/player_api.php", "/get.php"}},
        {"the player API is missing", "404", false, {"/player_api.php", "/get.php"}},
    };
    for (const auto &c : cases) {
        // Each round sets the fault on "auth" anew, "none" included, because all cases share one
        // provider and one AppState.
        fault("auth", c.signInFault);
        // Without this the paths of the earlier rounds would still be in the log and the exact
        // comparison below would fail.
        m_provider.server().clearRequests();
        AppState &state = m_harness.state();
        awaitTask(state.addSource(test::playlistSourceOf("Link", test::playlistLinkOf(m_provider))));

        EXPECT_EQ(state.library().loadError(), std::nullopt) << c.label;
        // A client exists only when the link was taken as an account; a plain playlist leaves it
        // null.
        EXPECT_EQ(state.library().client() != nullptr, c.asAccount) << c.label;
        EXPECT_EQ(state.library().catalog()->live->size(), generatedChannels()) << c.label;
        EXPECT_EQ(state.library().catalog()->movies->size(), generatedFilms()) << c.label;
        // Channels and films come out the same both ways, but series are only there through the
        // account.
        EXPECT_EQ(state.library().catalog()->series->empty(), !c.asAccount) << c.label;
        EXPECT_EQ(requestedPaths(), c.paths) << c.label;
    }
}

TEST_F(AppStatePlaylistTest, PlaylistFailureIsToldInPlainWords)
{
    // Refuses the account, so that the load goes on to get.php and meets the fault set there.
    fault("auth", "auth0");
    fault("get.php", "500");
    AppState &state = m_harness.state();
    awaitTask(state.addSource(test::playlistSourceOf("Link", test::playlistLinkOf(m_provider))));
    ASSERT_TRUE(state.library().loadError());
    EXPECT_TRUE(state.library().loadError()->contains("500")) << state.library().loadError()->toStdString();
    // The link carries the password in its query, so a message that quoted the address would show
    // it to the user.
    EXPECT_FALSE(state.library().loadError()->contains(m_provider.pass()));
    // Compares pointers: a failed load leaves the shared empty catalogue in place.
    EXPECT_EQ(state.library().catalog(), emptyCatalog());
}

TEST_F(AppStatePlaylistTest, AWebPageSentForThePlaylistIsNoLibrary)
{
    // Status 200 with an error page: once one channel named after the page's lines.
    fault("auth", "auth0");
    fault("get.php", "not-json");
    AppState &state = m_harness.state();
    awaitTask(state.addSource(test::playlistSourceOf("Link", test::playlistLinkOf(m_provider))));
    ASSERT_TRUE(state.library().loadError());
    // The exact text is compared because some other load error would also satisfy the check above.
    EXPECT_EQ(*state.library().loadError(), QString::fromUtf8(kPlaylistIsWebPage));
    EXPECT_EQ(state.library().catalog(), emptyCatalog());
}

TEST_F(AppStatePlaylistTest, StalledPlaylistFailsAtItsTimeLimit)
{
    // The option is set before restart() so that the new AppState is built with the short limit.
    m_harness.options().loader.playlistLimit = std::chrono::milliseconds(400);
    m_harness.restart();
    fault("auth", "auth0");
    fault("get.php", "head-stall");
    QElapsedTimer timer;
    timer.start();
    awaitTask(m_harness.state().addSource(test::playlistSourceOf("Link", test::playlistLinkOf(m_provider))));
    // The limit is 400 ms; 5000 leaves room for a busy machine and still shows that the stall was
    // cut off.
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(m_harness.state().library().loadError());
    EXPECT_FALSE(m_harness.state().library().loading());
    EXPECT_EQ(m_harness.state().library().catalog(), emptyCatalog());
}

TEST_F(AppStatePlaylistTest, AddressPasswordLivesInTheKeychainAndComesBackAfterRestart)
{
    fault("auth", "auth0");
    const QString link = test::playlistLinkOf(m_provider);
    awaitTask(m_harness.state().addSource(test::playlistSourceOf("Link", link)));
    // The restart below shows the saved copy first, so that copy must be on disk before it.
    ASSERT_TRUE(m_harness.waitForSavedLibrary());

    const QByteArray file = m_harness.preferencesFile();
    EXPECT_FALSE(file.contains(m_provider.pass().toUtf8())) << file.toStdString();
    // The address stays in the file with the password's value cut out, which leaves the place
    // where it is put back on the next start.
    EXPECT_TRUE(file.contains("password=&type=m3u_plus")) << file.toStdString();
    // The entry is named after the source, "pass:" followed by "Link".
    EXPECT_EQ(m_harness.keys().entries.value("pass:Link"), m_provider.pass());

    m_harness.restart();
    ASSERT_EQ(m_harness.state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().url, link);
    ASSERT_TRUE(m_harness.settle());
    // Shown from the saved copy under the same cache key, then refreshed.
    EXPECT_EQ(m_harness.state().library().loadError(), std::nullopt);
    // The refresh downloads the playlist again with the address rebuilt from the keychain, so no
    // error here means that this address works.
    EXPECT_EQ(m_harness.state().library().refreshError(), std::nullopt);
    EXPECT_EQ(m_harness.state().library().catalog()->live->size(), generatedChannels());
}

TEST_F(AppStatePlaylistTest, TheSavedCopyHoldsNoPasswordYetStartsTheLibraryWithIt)
{
    fault("auth", "auth0");
    const QString link = test::playlistLinkOf(m_provider);
    awaitTask(m_harness.state().addSource(test::playlistSourceOf("Link", link)));
    ASSERT_TRUE(m_harness.waitForSavedLibrary());
    // With no saved library value(0) gives an empty string, the path names only the folder and the
    // open below fails the test.
    QFile saved(m_harness.cacheFolder() + "/library/" + m_harness.savedLibraries().value(0));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::optional<QByteArray> content = gunzipBytes(saved.readAll(), CatalogCache::kContentCap);
    ASSERT_TRUE(content);
    // Finding playlist text first gives the next check its meaning, as an empty or unreadable copy
    // would hold no password either.
    EXPECT_TRUE(content->contains("#EXTINF")) << "the playlist itself is kept";
    EXPECT_FALSE(content->contains(m_provider.pass().toUtf8())) << "each stream address held it";

    // With the provider gone, the next start shows the saved copy, its addresses whole again.
    fault("get.php", "500");
    m_harness.restart();
    ASSERT_TRUE(m_harness.settle());
    // The refresh cannot succeed now, yet a library shown from its saved copy does not count as a
    // failed load.
    EXPECT_EQ(m_harness.state().library().loadError(), std::nullopt);
    ASSERT_EQ(m_harness.state().library().catalog()->live->size(), generatedChannels());
    const MediaItem &first = *m_harness.state().library().catalog()->live->front();
    ASSERT_TRUE(first.url);
    EXPECT_TRUE(first.url->contains(m_provider.pass())) << first.url->toStdString();
}

TEST_F(AppStatePlaylistTest, PasswordLeftInAnOldSaveIsUsedThenMovedToTheKeychain)
{
    fault("auth", "auth0");
    const QString link = test::playlistLinkOf(m_provider);
    // Writes the source straight into the preferences with its whole link, password included, past
    // the code that would have moved it to the keychain.
    m_harness.prefs().setStringList("sources", {qstr(test::playlistSourceOf("Old", link).toJson().dump())});
    m_harness.prefs().setString("active", "Old");
    m_harness.restart();
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().url, link);
    EXPECT_EQ(m_harness.state().library().loadError(), std::nullopt);
    EXPECT_EQ(m_harness.state().library().catalog()->live->size(), generatedChannels());

    // The next save of the list moves it.
    awaitTask(m_harness.state().addSource(Source{"Demo 2", SourceType::demo, {}, {}, {}}));
    // Adding any source writes the whole list again, so the password of "Old" leaves the file
    // although "Old" itself was not touched.
    EXPECT_FALSE(m_harness.preferencesFile().contains(m_provider.pass().toUtf8()));
    EXPECT_EQ(m_harness.keys().entries.value("pass:Old"), m_provider.pass());
}

TEST_F(AppStatePlaylistTest, SeveralPlaylistLinesAreMergedAndNeverSaved)
{
    // The two links are parted by a CRLF, an empty line and leading spaces, and a line break
    // follows the last. Exactly two playlists must come out of this.
    const QString lines = test::playlistLinkOf(m_provider, "&output=ts") + "\r\n\n  "
        + test::playlistLinkOf(m_provider, "&output=m3u8") + "\n";
    awaitTask(m_harness.state().addSource(test::playlistSourceOf("Both", lines)));
    AppState &state = m_harness.state();
    EXPECT_EQ(state.library().loadError(), std::nullopt);
    // No fault is set on "auth", so a single link would have signed in as an account. Several
    // lines are loaded as playlists and give no client.
    EXPECT_EQ(state.library().client(), nullptr);
    // Live channels differ by address between the two outputs; films are the same and kept once.
    EXPECT_EQ(state.library().catalog()->live->size(), 2 * generatedChannels());
    EXPECT_EQ(state.library().catalog()->movies->size(), generatedFilms());
    // Work still waiting in the pool could write a file later; without this wait the check for no
    // saved library might pass too early.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(m_harness.savedLibraries().isEmpty());

    // So every start loads it in the foreground.
    m_harness.restart();
    // Both links of the provider get the password back.
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().url, lines);
    // Checked right after the restart: with no saved copy to show, this is a full load and not a
    // quiet refresh.
    EXPECT_TRUE(m_harness.state().library().loading());
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(m_harness.state().library().savedAt(), std::nullopt);
    EXPECT_EQ(m_harness.state().library().catalog()->live->size(), 2 * generatedChannels());
}

TEST_F(AppStatePlaylistTest, FailingExtraSourceIsListedWhileTheOthersLoad)
{
    AppState &state = m_harness.state();
    const Source main = test::xtreamSourceOf("Main", m_provider);
    const Source broken = test::xtreamSourceOf("Broken", m_provider, QStringLiteral("wrong-password"));
    const Source second = test::playlistSourceOf("Second", test::playlistLinkOf(m_provider));
    const Source demo{"Samples", SourceType::demo, {}, {}, {}};
    // "Main" is added last and so becomes the active source; the other three are then combined
    // with it.
    for (const Source &source : {broken, second, demo, main})
        awaitTask(state.addSource(source));
    for (const char *name : {"Broken", "Second", "Samples"})
        awaitTask(state.setExtraSource(name, true));

    EXPECT_EQ(state.library().loadError(), std::nullopt);
    EXPECT_EQ(state.activeName(), "Main");
    // A failing extra source is listed here under its name, while loadError() stays empty because
    // the library as a whole has loaded.
    ASSERT_EQ(state.library().extraErrors().size(), 1u);
    ASSERT_TRUE(state.library().extraErrors().count("Broken"));
    EXPECT_FALSE(state.library().extraErrors().at("Broken").contains("wrong-password"));
    const std::size_t single = state.library().client() ? m_provider.server().catalog().channels.size() : 0;
    // "Main" and "Second" each bring the provider's full set, "Samples" adds the demo channels and
    // "Broken" adds none. Equal channels of two sources are not merged, hence twice the single
    // count.
    EXPECT_EQ(state.library().catalog()->live->size(), 2 * single + demoCatalog()->live->size());
    const auto &live = *state.library().catalog()->live;
    EXPECT_EQ(std::count_if(live.begin(), live.end(), [](const MediaItemPtr &i) { return i->src == "Second"; }),
              qsizetype(single));
    EXPECT_EQ(std::count_if(live.begin(), live.end(), [](const MediaItemPtr &i) { return i->src == "Broken"; }), 0);
    // "Second" is a playlist link, but its sign-in works, so it has a client; the demo source has
    // none.
    EXPECT_TRUE(state.library().extraClients().contains("Second"));
    EXPECT_FALSE(state.library().extraClients().contains("Samples"));
    // Only "Second" gives an address here: "Main" is the active source and not an extra one, and
    // neither "Broken" nor "Samples" adds any.
    ASSERT_EQ(state.library().extraGuideUris().size(), 1);
    EXPECT_TRUE(state.library().extraGuideUris().front().startsWith(m_provider.baseUrl() + "/xmltv.php?"));
    EXPECT_EQ(state.sourceCount(), 4);
    EXPECT_EQ(m_harness.prefs().getStringList("extraSources"), QStringList({"Broken", "Second", "Samples"}));

    // Asking for what is already so changes nothing and loads nothing.
    int notified = 0;
    // Connected only after the loads above have ended, so the count covers nothing but the
    // repeated call below.
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });
    m_provider.server().clearRequests();
    awaitTask(state.setExtraSource("Second", true));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(m_provider.server().requests().empty());

    // Removing a combined source that is not active leaves the library until the next load.
    const CatalogPtr before = state.library().catalog();
    awaitTask(state.removeSource(second));
    // The same pointer as before, so the channels of "Second" stay on show although it is gone
    // from the book and from the saved list.
    EXPECT_EQ(state.library().catalog(), before);
    EXPECT_EQ(state.sourceCount(), 3);
    EXPECT_EQ(m_harness.prefs().getStringList("extraSources"), QStringList({"Broken", "Samples"}));
}
