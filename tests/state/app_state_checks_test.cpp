// AppState's channel edits and live checks against the test provider on 127.0.0.1: what each
// edit stores and rebuilds, how many probes a check runs at once, what a stopped, complete or
// forgotten check leaves, and that the marks outlive a restart.
#include "state/app_state.h"

#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;

namespace {

// The source names double as the keys that dead marks are kept and stored under, which is why the
// large check test below can write its stored marks under "Plain" by hand.
const QString kPlain = QStringLiteral("Plain");
const QString kApi = QStringLiteral("API");

class AppStateChecksTest : public test::AppStateFixture
{
protected:
    // The catalog is a parameter because the provider is built before any test body runs; a
    // fixture that needs another size passes its own from its constructor.
    explicit AppStateChecksTest(testprovider::CatalogSpec catalog = {40, 2, 2, 5})
        : AppStateFixture(test::smallProvider(std::move(catalog)))
    {
        // With no pause between announcements, changed can follow every finished probe. The large
        // check test needs that to stop at exactly 100 answers.
        m_harness.options().liveCheck.progressEvery = 0ms;
        // A held probe has to stay open while a test counts probes, switches source or stops the
        // check. One that ran out of time by itself would fall out of the in-flight count and be
        // taken as answered.
        m_harness.options().liveCheck.probe.probeLimit = 20s;
    }

    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
    }

    // Settings and profiles have to be bound again after each restart, and the state has to settle
    // before a test reads it. ASSERT macros return from the function they stand in, so this helper
    // returns void.
    void restart()
    {
        m_harness.restart();
        bindSettingsAndProfiles();
        ASSERT_TRUE(m_harness.settle());
    }

    // A plain playlist: no player API client reads it.
    void addPlain()
    {
        const QString address = m_provider.baseUrl() + QStringLiteral("/bare.m3u?username=") + m_provider.user()
            + QStringLiteral("&password=") + m_provider.pass();
        awaitTask(state().addSource(test::playlistSourceOf(kPlain, address)));
        ASSERT_EQ(state().library().loadError(), std::nullopt);
        // The missing client is what sets this source apart: the tests expect ten probes at once
        // for it alone, and two as soon as a player API source is combined with it.
        ASSERT_EQ(state().library().client(), nullptr);
    }

    [[nodiscard]] testprovider::InFlight live() { return m_provider.server().inFlight("live"); }
    // Waits for exactly this number of open live requests. A check on its way to a higher number
    // would pass through it too, so the limit test also compares the peak afterwards.
    [[nodiscard]] bool waitLiveInFlight(int count)
    {
        return m_harness.waitUntil([&] { return live().now == count; });
    }
    // Keys of the channels at positions from up to, but not including, to, cut at the end of the
    // list: with 1000 channels, liveKeys(500) covers 500 to 999. It reads the library's catalog,
    // not the shown one, so hidden and dead channels are still counted.
    [[nodiscard]] QSet<QString> liveKeys(std::size_t from = 0, std::size_t to = SIZE_MAX)
    {
        QSet<QString> keys;
        const MediaList &channels = *state().library().catalog()->live;
        for (std::size_t i = from; i < std::min(to, channels.size()); ++i)
            keys.insert(channels[i]->key());
        return keys;
    }
    // Returns a copy of the source. A miss is recorded with ADD_FAILURE, since ASSERT cannot be
    // used in a function that returns a value, and an empty source is handed back.
    [[nodiscard]] Source saved(const QString &name)
    {
        for (const Source &source : state().sourceBook().sources())
            if (source.name == name)
                return source;
        ADD_FAILURE() << "no saved source " << name.toStdString();
        return {};
    }
};

// What an edit did: whether it was stored, and how often the shown catalog was built for it.
struct EditStep {
    // The rise in generation() across the edit; 0 means the edit changed nothing and was not
    // stored.
    int stored = 0;
    // The rise in builds() across the edit and the two reads of the shown catalog that follow it.
    int builds = 0;
};

// The steps build on each other: the pins, the hidden channel and the names left by one step are
// the starting point of the next, so a step cannot be moved or removed alone.
TEST_F(AppStateChecksTest, EachEditIsStoredOnceAndRebuildsTheShownCatalogOnce)
{
    awaitTask(state().addSource(test::xtreamSourceOf(kApi, m_provider)));
    // With merging and adult filtering off, the shown list follows the provider's channels one for
    // one, so its first names can be compared with a, b and c.
    m_settings->set("mergeDuplicates", false);
    m_settings->set("hideAdult", false);
    // A copy, because a, b and c refer into it through all the edits, and a is still read after
    // restart().
    const MediaList channels = *state().library().catalog()->live;
    const MediaItemPtr &a = channels[0], &b = channels[1], &c = channels[2];
    // The read before the edit finishes any build still due, so that it is not charged to the
    // edit. The two reads after it show that one edit costs one build however often the catalog is
    // read: a first pin gives 1 and 1, a repeated pin 0 and 0.
    const auto step = [this](const std::function<void()> &edit) {
        (void)state().views().shown();
        const int generation = state().generation();
        const int builds = state().views().builds();
        edit();
        (void)state().views().shown();
        (void)state().views().shown();
        return EditStep{state().generation() - generation, state().views().builds() - builds};
    };
    const auto shownNames = [this](std::size_t count) {
        QStringList names;
        for (std::size_t i = 0; i < count && i < state().views().shown()->live->size(); ++i)
            names << state().views().shown()->live->at(i)->name;
        return names;
    };
    const auto expectStep = [](EditStep got, int times, const char *what) {
        EXPECT_EQ(got.stored, times) << what;
        EXPECT_EQ(got.builds, times) << what;
    };

    expectStep(step([&] { state().editing().pinChannel(*a); }), 1, "first pin");
    expectStep(step([&] { state().editing().pinChannel(*b); }), 1, "second pin");
    expectStep(step([&] { state().editing().pinChannel(*c); }), 1, "third pin");
    expectStep(step([&] { state().editing().pinChannel(*a); }), 0, "pinning twice");
    EXPECT_EQ(shownNames(3), (QStringList{a->name, b->name, c->name}));

    // Moves are by offset and stop at the ends. From a, b, c, moving a by -1 leaves it at the
    // front, so nothing is stored, while moving it by 1 gives b, a, c.
    expectStep(step([&] { state().editing().movePinned(a->key(), -1); }), 0, "the first pin up");
    expectStep(step([&] { state().editing().movePinned(a->key(), 1); }), 1, "the first pin down");
    EXPECT_EQ(state().lists().channelEdits().pins(), (QStringList{b->key(), a->key(), c->key()}));
    // Here a is at position 1, and an offset of 5 would be position 6; it is cut to the last one,
    // giving b, c, a. That is still a move, so it is stored.
    expectStep(step([&] { state().editing().movePinned(a->key(), 5); }), 1, "past the end");
    EXPECT_EQ(state().lists().channelEdits().pins(), (QStringList{b->key(), c->key(), a->key()}));
    expectStep(step([&] { state().editing().movePinned(a->key(), 1); }), 0, "the last pin down");
    expectStep(step([&] { state().editing().movePinned(QStringLiteral("live:none"), 1); }), 0, "no such pin");

    // Hiding takes the pin away as well, yet both changes are stored as one edit. The other pins
    // keep their order: b, c, a becomes c, a.
    expectStep(step([&] { state().editing().hideChannel(*b); }), 1, "hiding a pinned channel");
    EXPECT_FALSE(state().editing().isPinned(b->key()));
    EXPECT_EQ(state().lists().channelEdits().pins(), (QStringList{c->key(), a->key()}));
    EXPECT_EQ(state().views().byKey(b->key()), nullptr);

    expectStep(step([&] { state().editing().renameChannel(*a, QStringLiteral("  Own name  ")); }), 1, "a rename");
    ASSERT_NE(state().views().byKey(a->key()), nullptr);
    EXPECT_EQ(state().views().byKey(a->key())->name, QStringLiteral("Own name"));

    struct Rename {
        const char *label;
        MediaItemPtr item;
        QString name;
        bool editStays;
    };
    // Blanks or the provider's own name take the own name away. If nothing else is left in the
    // channel's edit, the whole edit goes; b keeps its edit because it is still hidden.
    const Rename renames[] = {
        {"the provider's name on a plain channel", a, a->name, false},
        {"blanks on a plain channel", c, QStringLiteral(" \t "), false},
        {"the provider's name on a hidden channel", b, b->name, true},
    };
    for (const Rename &r : renames) {
        SCOPED_TRACE(r.label);
        // The plain channels first get a name to lose. The hidden one has none, and its rename is
        // still expected to count as one stored edit.
        if (r.item != b)
            state().editing().renameChannel(*r.item, QStringLiteral("Something"));
        expectStep(step([&] { state().editing().renameChannel(*r.item, r.name); }), 1, r.label);
        const ChannelEdit *edit = state().lists().channelEdits().find(r.item->key());
        EXPECT_EQ(edit != nullptr, r.editStays);
        if (edit) {
            EXPECT_EQ(edit->name, std::nullopt);
        }
    }
    EXPECT_EQ(state().views().byKey(a->key())->name, a->name);

    expectStep(step([&] { state().editing().unpinChannel(c->key()); }), 1, "an unpin");
    expectStep(step([&] { state().editing().unpinChannel(c->key()); }), 0, "unpinning twice");
    expectStep(step([&] { state().editing().resetChannel(b->key()); }), 1, "resetting a hidden channel");
    expectStep(step([&] { state().editing().resetChannel(b->key()); }), 0, "resetting it again");
    EXPECT_NE(state().views().byKey(b->key()), nullptr);

    // What is stored comes back after a restart.
    state().editing().renameChannel(*c, QStringLiteral("Kept"));
    // Copied before the restart, so that the edits read back are compared with the earlier ones.
    // Only a is still pinned by now: b lost its pin when hidden and c was unpinned.
    const ChannelEdits before = state().lists().channelEdits();
    restart();
    EXPECT_EQ(state().lists().channelEdits(), before);
    EXPECT_EQ(state().lists().channelEdits().pins(), (QStringList{a->key()}));

    // Two edits are left, the pin of a and the name of c, and both go in a single stored step.
    expectStep(step([&] { state().editing().resetAllChannelEdits(); }), 1, "resetting everything");
    EXPECT_TRUE(state().lists().channelEdits().isEmpty());
    expectStep(step([&] { state().editing().resetAllChannelEdits(); }), 0, "resetting nothing");
}

TEST_F(AppStateChecksTest, APlaylistChecksTenAtOnceAndAPlayerApiAccountTwo)
{
    awaitTask(state().addSource(test::xtreamSourceOf(kApi, m_provider)));
    addPlain();
    ASSERT_TRUE(state().canCheck());

    struct Case {
        const char *label;
        bool withApiExtra;
        int atOnce;
    };
    // The plain case has to come first, because the second one combines the API source and nothing
    // takes it out again.
    const Case cases[] = {{"a plain playlist", false, 10}, {"with a player API source combined", true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.withApiExtra) {
            awaitTask(state().setExtraSource(kApi, true));
            ASSERT_TRUE(m_harness.settle());
        }
        // Held answers let the number of open probes climb to the limit and stay there. The
        // counters are reset so that the peak belongs to this case alone.
        fault("live", "hold");
        m_provider.server().resetInFlight();
        const int total = static_cast<int>(state().library().catalog()->live->size());
        auto checking = state().checkLive();
        ASSERT_TRUE(waitLiveInFlight(c.atOnce));
        EXPECT_TRUE(state().liveCheck().checking());
        EXPECT_EQ(state().liveCheck().total(), total);
        EXPECT_EQ(state().liveCheck().done(), 0);

        // A second check while one runs does nothing.
        awaitTask(state().checkLive(), 1s);
        EXPECT_EQ(live().now, c.atOnce);

        // The stop is at once: the server still holds every probe.
        const int generation = state().generation();
        state().liveCheck().cancel();
        // A stopped check still ends with one stored change, even though no probe was answered;
        // hence the generation rises by one while the count and the marks stay empty.
        awaitTask(std::move(checking), 10s);
        EXPECT_FALSE(state().liveCheck().checking());
        EXPECT_EQ(state().generation(), generation + 1);
        EXPECT_EQ(state().checkedCount(), 0);
        EXPECT_TRUE(state().views().deadKeys().isEmpty());
        EXPECT_EQ(live().peak, c.atOnce);
        // The held requests are let go and have to drain, or they would be counted among the open
        // probes of the next case.
        fault("live", "none");
        ASSERT_TRUE(waitLiveInFlight(0));
    }
}

TEST_F(AppStateChecksTest, ACompleteCheckReplacesTheMarksOfItsSourceEvenAfterASwitch)
{
    awaitTask(state().addSource(test::xtreamSourceOf(kApi, m_provider)));
    addPlain();
    m_settings->set("hideDead", true);
    m_settings->set("mergeDuplicates", false);
    m_settings->set("hideAdult", false);
    // Taken before the switch, because liveKeys() reads whichever source is active at the time.
    const QSet<QString> all = liveKeys();
    const int total = static_cast<int>(all.size());

    // The first ten probes are answered; every later one finds the channel gone.
    fault("live", "hold");
    QSignalSpy announced(&state(), &AppState::changed);
    auto checking = state().checkLive();
    ASSERT_TRUE(waitLiveInFlight(10));
    // The switch comes while ten probes are held, so the check is certain to be still running when
    // its source stops being the active one.
    awaitTask(state().activate(saved(kApi)));
    ASSERT_TRUE(m_harness.settle());
    fault("live", "404");
    awaitTask(std::move(checking), 60s);
    EXPECT_GT(announced.count(), 2) << "progress along the way";
    EXPECT_EQ(state().liveCheck().done(), total);
    EXPECT_EQ(state().liveCheck().dead(), total - 10);

    // Stored under the source that was active when it started.
    EXPECT_TRUE(state().views().deadKeys().isEmpty());
    EXPECT_EQ(state().checkedCount(), 0);
    EXPECT_EQ(state().liveCheck().checkedCounts().value(kPlain), total);
    const QSet<QString> dead = state().views().deadStreams().value(kPlain);
    EXPECT_EQ(dead.size(), total - 10);
    EXPECT_TRUE(all.contains(dead));

    // Back on it, the dead channels are left out of what is shown, by one build.
    awaitTask(state().activate(saved(kPlain)));
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(state().views().deadKeys(), dead);
    EXPECT_EQ(state().checkedCount(), total);
    EXPECT_EQ(state().views().shown()->live->size(), 10U);
    for (const MediaItemPtr &item : *state().views().shown()->live)
        EXPECT_FALSE(dead.contains(item->key()));

    // Every channel answers again: a complete check clears every mark, and what is shown is
    // built once more at its end.
    fault("live", "none");
    const int builds = state().views().builds();
    awaitTask(state().checkLive(), 60s);
    EXPECT_TRUE(state().views().deadKeys().isEmpty());
    EXPECT_EQ(state().checkedCount(), total);
    EXPECT_EQ(state().views().shown()->live->size(), all.size());
    (void)state().views().shown();
    EXPECT_EQ(state().views().builds(), builds + 1);
}

TEST_F(AppStateChecksTest, ForgettingACheckClearsItsMarksForGood)
{
    addPlain();
    fault("live", "404");
    awaitTask(state().checkLive(), 60s);
    fault("live", "none");
    ASSERT_EQ(state().views().deadKeys(), liveKeys());

    restart();
    EXPECT_EQ(state().views().deadKeys(), liveKeys()) << "the marks outlive a restart";
    EXPECT_EQ(state().checkedCount(), static_cast<int>(liveKeys().size()));

    const int generation = state().generation();
    QSignalSpy announced(&state(), &AppState::changed);
    state().forgetCheck();
    EXPECT_EQ(state().generation(), generation + 1);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_TRUE(state().views().deadKeys().isEmpty());
    EXPECT_EQ(state().checkedCount(), 0);

    restart();
    EXPECT_TRUE(state().views().deadKeys().isEmpty());
    EXPECT_EQ(state().checkedCount(), 0);
    // Forgetting the only checked source leaves an empty object stored under the key; the key
    // itself is not removed.
    EXPECT_EQ(m_harness.prefs().getString(QStringLiteral("deadStreams")), QStringLiteral("{}"));
}

TEST_F(AppStateChecksTest, DamagedMarksKeepTheSourcesReadBeforeThem)
{
    struct Case {
        const char *label;
        QString stored;
        QHash<QString, QSet<QString>> dead;
        QHash<QString, int> counts;
    };
    const QString one = QStringLiteral("live:1");
    // Sources are read in order. A number among the dead keys is read as text, so 2 becomes "2",
    // and a count of 3.7 is cut to 3. At the first damaged source the reading ends: A is kept, C
    // after it is lost, and a source with a bad count loses its dead keys too.
    const Case cases[] = {
        {"whole",
         QStringLiteral(R"({"A":{"dead":["live:1",2],"n":3.7},"B":{"dead":[],"n":5}})"),
         {{QStringLiteral("A"), {one, QStringLiteral("2")}}, {QStringLiteral("B"), {}}},
         {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 5}}},
        {"a damaged source stops the reading",
         QStringLiteral(R"({"A":{"dead":["live:1"],"n":1},"B":[],"C":{"dead":[],"n":1}})"),
         {{QStringLiteral("A"), {one}}},
         {{QStringLiteral("A"), 1}}},
        {"a count that is no number", QStringLiteral(R"({"A":{"dead":["live:1"],"n":"many"}})"), {}, {}},
        {"not JSON", QStringLiteral("{\"A\":"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The marks are read from the preferences at start, so the text only takes effect through
        // the restart.
        m_harness.prefs().setString(QStringLiteral("deadStreams"), c.stored);
        restart();
        EXPECT_EQ(state().views().deadStreams(), c.dead);
        EXPECT_EQ(state().liveCheck().checkedCounts(), c.counts);
    }
}

class AppStateLargeCheckTest : public AppStateChecksTest
{
protected:
    // Large enough that a check stopped after 100 answers stays far from the second half, even
    // with ten probes open.
    AppStateLargeCheckTest() : AppStateChecksTest({1000, 1, 1, 9}) {}
};

TEST_F(AppStateLargeCheckTest, AStoppedCheckKeepsTheMarksOfWhatItDidNotProbe)
{
    addPlain();
    // Earlier marks on the second half, which the check will not reach.
    const QSet<QString> earlier = liveKeys(500);
    nlohmann::ordered_json stored;
    stored["Plain"]["dead"] = nlohmann::ordered_json::array();
    for (const QString &key : earlier)
        stored["Plain"]["dead"].push_back(key.toStdString());
    // The earlier check counts as having covered all 1000 channels, so the 100 expected later
    // shows that a stopped check replaces this count and does not add to it.
    stored["Plain"]["n"] = 1000;
    m_harness.prefs().setString(QStringLiteral("deadStreams"), QString::fromStdString(stored.dump()));
    restart();
    ASSERT_EQ(state().views().deadKeys(), earlier);

    fault("live", "404");
    // The stop is made inside the signal that reports the hundredth answer, before another can be
    // counted. The checking() test keeps the handler quiet once the check has ended.
    QObject::connect(&state(), &AppState::changed, &state(), [this] {
        if (state().liveCheck().checking() && state().liveCheck().done() >= 100)
            state().liveCheck().cancel();
    });
    awaitTask(state().checkLive(), 60s);
    EXPECT_EQ(state().liveCheck().done(), 100);
    EXPECT_EQ(state().liveCheck().dead(), 100);
    EXPECT_EQ(state().checkedCount(), 100);

    const QSet<QString> dead = state().views().deadKeys();
    EXPECT_TRUE(dead.contains(earlier));
    // The 500 earlier marks lie in the second half and the 100 new ones in the first, so none
    // overlap and 600 remain.
    EXPECT_EQ(dead.size(), earlier.size() + 100);
    // Probes run ten at a time and may finish out of order, so the 100 answered ones need not be
    // exactly the first 100. They should lie within about the first 110, and 150 leaves some room.
    EXPECT_TRUE(liveKeys(0, 150).contains(dead - earlier)) << "what was found came first in the list";

    restart();
    EXPECT_EQ(state().views().deadKeys(), dead);
    EXPECT_EQ(state().checkedCount(), 100);
}

} // namespace
