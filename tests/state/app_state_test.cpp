// AppState with a player API source against the test provider on 127.0.0.1: loading, what is
// kept where, and start-up from the saved library.
#include "state/app_state.h"

#include "services/diagnostics/perf_log.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/test_provider.h"

#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::InProcessProvider;

namespace {

// Runs AppState against a provider inside the test process and compares what it shows with what
// that provider generated: channels, films and shows added up give the size a loaded catalog must
// have. Tests add a source, let the library reach the cache, and start the state anew to see the
// saved copy and the refresh that follows it. A restart can count on the saved library only after
// waitForSavedLibrary(), and the outcome of background work is read after settle() or waitUntil().
// Preferences, key store and cache outlast a restart.
std::size_t generatedItems(InProcessProvider &provider)
{
    const auto &generated = provider.server().catalog();
    return generated.channels.size() + generated.films.size() + generated.shows.size();
}

class AppStateTest : public test::AppStateFixture
{
protected:
    // Adds the source, then waits for its library to be saved so that a restart finds it.
    void addAndSave(const Source &source)
    {
        awaitTask(m_harness.state().addSource(source));
        ASSERT_EQ(m_harness.state().library().loadError(), std::nullopt);
        // Saving goes on after addSource() is done, so a restart without this wait might find no
        // library to show.
        ASSERT_TRUE(m_harness.waitForSavedLibrary());
    }
};

} // namespace

TEST_F(AppStateTest, XtreamSourceLoadsWithItsPasswordOnlyInTheKeychain)
{
    AppState &state = m_harness.state();
    const Source source = test::xtreamSourceOf("My TV", m_provider);
    int notified = 0;
    // Connected before the source is added, so that the signal at the start of the load is counted
    // too.
    QObject::connect(&state, &AppState::changed, [&] { ++notified; });

    awaitTask(state.addSource(source));

    EXPECT_FALSE(state.library().loading());
    EXPECT_EQ(state.library().loadError(), std::nullopt);
    EXPECT_EQ(state.library().catalog()->size(), generatedItems(m_provider));
    ASSERT_TRUE(state.library().client());
    EXPECT_EQ(state.library().client()->password(), m_provider.pass());
    EXPECT_EQ(state.activeName(), "My TV");
    EXPECT_EQ(state.sourceCount(), 1);
    // Once when the load starts, once when the library is on screen.
    EXPECT_EQ(notified, 2);

    const QByteArray file = m_harness.preferencesFile();
    // Each source is stored as a JSON text inside the preferences file, hence the escaped quotes.
    // The field is still written, but empty.
    EXPECT_TRUE(file.contains(R"(\"pass\":\"\")")) << file.toStdString();
    EXPECT_FALSE(file.contains(m_provider.pass().toUtf8())) << file.toStdString();
    EXPECT_EQ(m_harness.prefs().getString("active"), "My TV");
    EXPECT_EQ(m_harness.keys().entries.value("pass:My TV"), m_provider.pass());
    EXPECT_EQ(m_harness.keys().entries.value("passHost:My TV"), QUrl(m_provider.baseUrl()).authority());

    // A new start reads the password back from the keychain.
    m_harness.restart();
    ASSERT_EQ(m_harness.state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(m_harness.state().sourceBook().sources().front().pass, m_provider.pass());
    EXPECT_FALSE(SourceBook::needsPassword(m_harness.state().sourceBook().sources().front()));
}

TEST_F(AppStateTest, WrongPasswordFailsTheLoadWithPlainWords)
{
    AppState &state = m_harness.state();
    awaitTask(state.addSource(test::xtreamSourceOf("Wrong", m_provider, QStringLiteral("nope-nope"))));
    EXPECT_FALSE(state.library().loading());
    ASSERT_TRUE(state.library().loadError());
    EXPECT_FALSE(state.library().loadError()->isEmpty());
    // The message is meant for the screen, so it must not repeat the password that was typed.
    EXPECT_FALSE(state.library().loadError()->contains("nope-nope"));
    EXPECT_EQ(state.library().catalog(), emptyCatalog());
    // A failed load does not make the source the saved active one.
    EXPECT_EQ(m_harness.prefs().getString("active"), std::nullopt);
}

TEST_F(AppStateTest, RestartShowsTheSavedLibraryFirstThenTheRefreshReplacesIt)
{
    addAndSave(test::xtreamSourceOf("My TV", m_provider));
    const QDateTime written =
        QFileInfo(m_harness.cacheFolder() + "/library/" + m_harness.savedLibraries().front()).lastModified();
    // The age is cut down to whole minutes: 5 * 60 + 20 = 320 seconds is reported as 5 min old.
    // The clock has to be set before the restart that reads it.
    m_harness.options().clock = [written] { return written.addSecs(5 * 60 + 20); };
    // Slow enough to look at the saved library before the refresh lands.
    fault("auth", "slow:300");
    // Work still running is finished and the request log emptied, so a count of 0 later means the
    // restarted state had sent nothing when it showed the library.
    m_harness.settle();
    m_provider.server().clearRequests();

    PerfLog::start();
    // The saved copy is shown first, possibly before init is back, and the refresh is sent only
    // after that.
    std::optional<std::size_t> requestsWhenShown;
    // The callback gets the new state while it is still starting. Connecting after restart()
    // returns could miss the first showing, and the flag in the handler keeps the count from that
    // first one.
    m_harness.restart([&](AppState &starting) {
        QObject::connect(&starting, &AppState::changed, [&] {
            if (starting.library().refreshing() && !requestsWhenShown)
                requestsWhenShown = m_provider.server().requests().size();
        });
    });
    AppState &state = m_harness.state();
    ASSERT_TRUE(m_harness.waitUntil([&] { return requestsWhenShown.has_value(); }));
    // Held so that the pointer can be compared after the refresh: the new catalog has the same
    // size, so only its identity tells that it was replaced.
    const CatalogPtr shownFromSave = state.library().catalog();

    EXPECT_EQ(requestsWhenShown, 0u);
    EXPECT_EQ(shownFromSave->size(), generatedItems(m_provider));
    EXPECT_TRUE(state.library().savedAt());
    EXPECT_FALSE(state.library().loading());
    EXPECT_TRUE(PerfLog::report().contains("library shown from: saved copy (5 min old)"));

    ASSERT_TRUE(m_harness.settle());
    EXPECT_FALSE(m_provider.server().requests().empty());
    EXPECT_NE(state.library().catalog(), shownFromSave);
    EXPECT_EQ(state.library().catalog()->size(), generatedItems(m_provider));
    // savedAt() is set while the saved copy is on screen, so an empty value confirms that fresh
    // data took its place.
    EXPECT_EQ(state.library().savedAt(), std::nullopt);
    EXPECT_EQ(state.library().refreshError(), std::nullopt);
    EXPECT_EQ(state.library().loadError(), std::nullopt);
}

TEST_F(AppStateTest, ServerDownKeepsTheSavedLibraryAndTellsTheRefreshFailed)
{
    addAndSave(test::xtreamSourceOf("My TV", m_provider));
    m_provider.server().stop();

    m_harness.restart();
    AppState &state = m_harness.state();
    // First the saved copy has to appear, then settle() lets the refresh run into the stopped
    // server. Taking the catalog in between allows the check that the failure left the same object
    // in place.
    ASSERT_TRUE(m_harness.waitUntil([&] { return state.library().savedAt().has_value(); }));
    const CatalogPtr saved = state.library().catalog();
    ASSERT_TRUE(m_harness.settle());

    // With a library on screen the failure is reported as a refresh error, and loadError() stays
    // empty.
    ASSERT_TRUE(state.library().refreshError());
    EXPECT_FALSE(state.library().refreshError()->isEmpty());
    EXPECT_EQ(state.library().loadError(), std::nullopt);
    EXPECT_EQ(state.library().catalog(), saved);
    EXPECT_EQ(saved->size(), generatedItems(m_provider));
    EXPECT_TRUE(state.library().savedAt());
    EXPECT_FALSE(state.library().refreshing());
    EXPECT_EQ(state.activeName(), "My TV");
}

TEST_F(AppStateTest, SavedActiveNameDecidesWhatStarts)
{
    // No source has been saved in this test, so the name alone decides: an unknown one leaves an
    // empty catalog without an error, while Demo brings its own items.
    const struct {
        const char *label;
        QString active;
        bool starts;
    } cases[] = {
        {"a name of no saved source starts nothing", QStringLiteral("Gone"), false},
        {"Demo starts the built-in catalog", QStringLiteral("Demo"), true},
    };
    for (const auto &c : cases) {
        m_harness.prefs().setString("active", c.active);
        m_harness.restart();
        AppState &state = m_harness.state();
        ASSERT_TRUE(m_harness.settle()) << c.label;
        EXPECT_EQ(state.hasActive(), c.starts) << c.label;
        EXPECT_EQ(state.library().catalog()->size() > 0, c.starts) << c.label;
        EXPECT_EQ(state.library().loadError(), std::nullopt) << c.label;
    }
}

TEST_F(AppStateTest, ReloadAfterASyncStartsASavedSourceWhenNoneIsActive)
{
    // Saved with an empty password, so it is in the list but cannot be started.
    awaitTask(m_harness.state().addSource(test::xtreamSourceOf("Locked", m_provider, QString())));
    awaitTask(m_harness.state().addSource(test::xtreamSourceOf("My TV", m_provider)));
    AppState &state = m_harness.state();
    state.signOut();
    EXPECT_FALSE(state.hasActive());
    EXPECT_EQ(state.library().catalog(), emptyCatalog());

    // A sync names the source without a password as active: it is not started without one.
    m_harness.prefs().setString("active", "Locked");
    state.reloadFromPrefs();
    ASSERT_TRUE(m_harness.settle());
    EXPECT_FALSE(state.hasActive());

    m_harness.prefs().setString("active", "My TV");
    state.reloadFromPrefs();
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(state.activeName(), "My TV");
    EXPECT_EQ(state.library().catalog()->size(), generatedItems(m_provider));
    // Signing out and the two reloads leave both sources in the list in the order they were added,
    // so back() is My TV, with its password intact.
    EXPECT_EQ(state.sourceBook().sources().size(), 2u);
    EXPECT_EQ(state.sourceBook().sources().back().pass, m_provider.pass());
}
