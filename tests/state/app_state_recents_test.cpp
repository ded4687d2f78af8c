// Recently played items keep no password in the preferences file, and get it back from the saved
// source of their server, against the test provider on 127.0.0.1.
#include "state/app_state.h"

#include "services/provider/xtream_client.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <httplib.h>

#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::awaitTask;

namespace {

// The items marked as played come from two sources on one server, and their stream addresses hold
// the password. The tests follow those addresses into the preferences file, through a restart and
// back to the server.
class AppStateRecentsTest : public test::AppStateFixture
{
protected:
    // Plays (marks) one item of each form: a bare playlist channel, then a channel, a film and an
    // episode of a player API source.
    void playOneOfEach()
    {
        AppState &state = m_harness.state();
        awaitTask(state.addSource(test::playlistSourceOf(
            "Bare",
            m_provider.baseUrl() + "/bare.m3u?username=" + m_provider.user() + "&password=" + m_provider.pass())));
        ASSERT_EQ(state.library().loadError(), std::nullopt);
        const MediaItemPtr bare = state.library().catalog()->live->front();
        // The password must be part of the stream's path, as otherwise the later checks on stored
        // addresses would prove nothing for this item.
        ASSERT_TRUE(
            bare->url
            && bare->url->startsWith(m_provider.baseUrl() + "/" + m_provider.user() + "/" + m_provider.pass() + "/"))
            << bare->url.value_or(QString()).toStdString();
        // Marked before the next source is added, because that replaces the catalogue this channel
        // came from.
        state.markWatched(bare);

        awaitTask(state.addSource(test::xtreamSourceOf("TV", m_provider)));
        ASSERT_EQ(state.library().loadError(), std::nullopt);
        state.markWatched(state.library().catalog()->live->front());
        state.markWatched(state.library().catalog()->movies->front());
        ASSERT_TRUE(state.library().client());
        // The catalogue lists the series but not its episodes, so the client has to ask the
        // provider for them.
        const std::vector<Episode> episodes =
            awaitTask(state.library().client()->episodes(state.library().catalog()->series->front()->id));
        ASSERT_FALSE(episodes.empty());
        state.markWatched(makeItem({.id = episodes.front().id,
                                    .name = episodes.front().title,
                                    .kind = MediaKind::movie,
                                    .url = episodes.front().url}));
        // One entry for each of the four marks, so no item has pushed out or replaced another.
        ASSERT_EQ(state.lists().recents().size(), 4u);
        for (const MediaItemPtr &recent : state.lists().recents())
            ASSERT_TRUE(recent->url->contains(m_provider.pass())) << "in memory the address keeps it";
    }

    // The status of a GET of each recent's address.
    QList<int> answers()
    {
        QList<int> statuses;
        for (const MediaItemPtr &recent : m_harness.state().lists().recents()) {
            const QUrl url(*recent->url);
            httplib::Client client(url.host().toStdString(), url.port());
            client.set_read_timeout(std::chrono::seconds(20));
            // Only the encoded path is sent, which is enough because these addresses carry user
            // and password there. A request without an answer gives -1, so the result still has
            // one entry for each recent.
            const auto res = client.Get(url.path(QUrl::FullyEncoded).toStdString());
            statuses.append(res ? res->status : -1);
        }
        return statuses;
    }

    // True for an empty list as well, so callers check the number of recents first.
    bool recentsHavePassword()
    {
        const MediaList &recents = m_harness.state().lists().recents();
        return std::all_of(recents.begin(), recents.end(),
                           [this](const MediaItemPtr &item) { return item->url->contains(m_provider.pass()); });
    }
};

TEST_F(AppStateRecentsTest, StoredWithoutThePasswordAndFilledBackAfterARestart)
{
    playOneOfEach();
    const QByteArray file = m_harness.preferencesFile();
    EXPECT_FALSE(file.contains(m_provider.pass().toUtf8())) << file.toStdString();
    // Shows that the list was written at all; a file without it would pass the check above for the
    // wrong reason.
    EXPECT_TRUE(file.contains("recents"));

    m_harness.restart();
    ASSERT_EQ(m_harness.state().lists().recents().size(), 4u);
    EXPECT_TRUE(recentsHavePassword());
    // An address can contain the password and still be put together wrongly, so each one is really
    // fetched.
    EXPECT_EQ(answers(), QList<int>({200, 200, 200, 200}));
}

TEST_F(AppStateRecentsTest, APasswordGivenLaterIsFilledIn)
{
    playOneOfEach();
    // The keychain lost both passwords: the recents come back without them.
    m_harness.keys().entries.clear();
    m_harness.restart();
    ASSERT_EQ(m_harness.state().lists().recents().size(), 4u);
    for (const MediaItemPtr &recent : m_harness.state().lists().recents())
        EXPECT_FALSE(recent->url->contains(m_provider.pass())) << recent->url->toStdString();

    // Takes a copy of the source out of the book, so nothing points into the list while the
    // password is being set.
    const std::optional<Source> tv = [this]() -> std::optional<Source> {
        for (const Source &source : m_harness.state().sourceBook().sources())
            if (source.name == "TV")
                return source;
        return std::nullopt;
    }();
    ASSERT_TRUE(tv);
    // The password is given to "TV" alone, yet the item from "Bare" gets it back too, because both
    // belong to the same server.
    awaitTask(m_harness.state().setSourcePassword(*tv, m_provider.pass()));
    EXPECT_TRUE(recentsHavePassword());
    EXPECT_EQ(answers(), QList<int>({200, 200, 200, 200}));
}

TEST_F(AppStateRecentsTest, ASourceMovedToAnotherHostGetsNoneOfThem)
{
    playOneOfEach();
    AppState &state = m_harness.state();
    // The address is left empty here, as the source to remove is found by its name.
    awaitTask(state.removeSource(test::playlistSourceOf("Bare", {})));
    // The same server under another name: for the keychain, another host.
    Source moved = test::xtreamSourceOf("TV", m_provider);
    moved.url = moved.url.replace("127.0.0.1", "localhost");
    awaitTask(state.addSource(moved));
    m_harness.restart();
    // All four recents survive; they only stay without a password, since no saved source has their
    // host any more.
    ASSERT_EQ(m_harness.state().lists().recents().size(), 4u);
    for (const MediaItemPtr &recent : m_harness.state().lists().recents())
        EXPECT_FALSE(recent->url->contains(m_provider.pass())) << recent->url->toStdString();
}

} // namespace
