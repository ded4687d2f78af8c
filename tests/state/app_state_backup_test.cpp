// The application half of a backup: exported from one state and merged into another or the same,
// against the test provider's catalog and a real preferences file.
#include "state/app_state.h"

#include "services/net/http_client.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// One minute in milliseconds, the unit of the test clock and of the programme times.
constexpr qint64 kMin = 60'000;

// Builds a programme of 90 minutes that starts at the given time in milliseconds since the epoch.
// UTC matches the test clock, so the machine's time zone plays no part.
Programme programme(qint64 start)
{
    return Programme{QStringLiteral("Match"), QDateTime::fromMSecsSinceEpoch(start, QTimeZone::utc()),
                     QDateTime::fromMSecsSinceEpoch(start + 90 * kMin, QTimeZone::utc()), std::nullopt};
}

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Gives each test a running state with one loaded source and a clock that the test moves by hand.
class AppStateBackupTest : public test::AppStateFixture
{
protected:
    // The clock is set in the constructor, before SetUp() runs. The lambda reads the shared value
    // at each call, so adding to m_now moves the application's time without any waiting.
    AppStateBackupTest()
    {
        // The state may read it while the harness tears it down, after this object's members.
        m_harness.options().clock = [now = m_clock] { return QDateTime::fromMSecsSinceEpoch(*now, QTimeZone::utc()); };
    }

    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
        // Fatal, because live() and movies() dereference the catalog that this load brings.
        ASSERT_EQ(state().library().loadError(), std::nullopt);
    }

    // Looks the list up anew on each call, so after a reload it gives the items of the catalog
    // then in place and not those of an earlier one.
    [[nodiscard]] const MediaList &live() { return *state().library().catalog()->live; }
    [[nodiscard]] const MediaList &movies() { return *state().library().catalog()->movies; }

    // Lists of every kind, a reminder and a channel edit.
    void fill()
    {
        // Each kind gets its own items where it can, so that a test can tell which list a key came
        // from.
        state().toggleFavorite(*live()[0]);
        state().toggleFavorite(*movies()[1]);
        state().savePosition(*movies()[0], 20min, 90min);
        state().setWatched({movies()[2]}, true);
        state().markWatched(live()[1]);
        // Marked after the channel, so this film is the first of the two recents. The last test
        // relies on that when it plays the front one.
        state().markWatched(movies()[0]);
        state().createCollection("Weekend");
        // The collection has to exist before the film is toggled into it.
        state().toggleInCollection("Weekend", *movies()[3]);
        state().editing().renameChannel(*live()[2], "Own name");
        state().editing().pinChannel(*live()[3]);
        awaitTask(state().reminderBook().add(*live()[0], programme(m_now + 30 * kMin)));
    }

    // What the state holds of the backed-up kinds, sources with their passwords.
    std::string snapshot()
    {
        // The export leaves passwords out, so the sources and recents are replaced with their full
        // records. A change to a password or to a recent item's link then shows up in the
        // comparison too.
        Json all = state().exportData();
        Json sources = Json::array();
        for (const Source &source : state().sourceBook().sources())
            sources.push_back(source.toJson());
        all["sources"] = std::move(sources);
        Json recents = Json::array();
        for (const MediaItemPtr &item : state().lists().recents())
            recents.push_back(item->toJson());
        all["recents"] = std::move(recents);
        return all.dump();
    }

    std::shared_ptr<qint64> m_clock = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
    // A reference into m_clock, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    qint64 &m_now = *m_clock;
};

} // namespace

TEST_F(AppStateBackupTest, ARoundTripOnTheSameDeviceChangesNothingButOldReminders)
{
    fill();
    // Added second but due first, at 5 minutes against the 30 of fill(). The export lists it
    // first, which is why index 0 is the one erased below.
    awaitTask(state().reminderBook().add(*live()[1], programme(m_now + 5 * kMin)));
    const Json backup = state().exportData();
    EXPECT_EQ(backup.size(), 8u);
    // The sources come first though "channelEdits" sorts before them, so the export's keys keep
    // the order they were written in.
    EXPECT_EQ(backup.begin().key(), "sources");
    EXPECT_EQ(backup["reminders"].size(), 2u);

    // The earlier reminder's programme started 11 minutes ago, the other starts in 14.
    m_now += 16 * kMin;
    Json expected = backup;
    expected["reminders"].erase(0);
    // Importing into the state it came from must merge without doubling: favourites, recents and
    // collections already there are not added again.
    state().importData(backup);
    EXPECT_EQ(state().exportData(), expected);
    EXPECT_EQ(state().sourceBook().sources().size(), 1u);
    // The backup holds no password, so this shows that the source already on the device keeps its
    // own.
    EXPECT_EQ(state().sourceBook().sources()[0].pass, m_provider.pass());

    m_harness.restart();
    EXPECT_EQ(state().exportData(), expected) << "as stored";
}

TEST_F(AppStateBackupTest, ABackupMergesIntoWhatTheDeviceHas)
{
    fill();
    // The keys stand for three cases: a channel that fill() renamed, one without any edit, and one
    // that only the backup pins.
    const QString renamed = live()[2]->key();
    const QString fresh = live()[4]->key();
    const QString pinned = live()[5]->key();
    // Each part mixes something the device has with something new, and some values are not in the
    // expected form: 7 and 1 as keys become texts, and 5000.9 loses its fraction.
    const Json backup = {
        {"sources",
         {{{"name", "TV"}, {"type", "m3u"}, {"url", "http://other.example/tv.m3u"}, {"user", ""}, {"pass", ""}},
          {{"name", "List"},
           {"type", "m3u"},
           {"url", "http://lists.example/get.php?username=ann&password=secret"},
           {"user", ""},
           {"pass", "also secret"}},
          {{"name", "Api"}, {"type", "xtream"}, {"url", "http://api.example"}, {"user", "ann"}, {"pass", "p"}}}},
        {"favorites", {"movie:new", 7, movies()[1]->key().toStdString()}},
        {"positions", {{movies()[0]->key().toStdString(), 5000.9}, {"movie:new", 1200}}},
        {"watched", {"movie:new"}},
        {"collections", {{"Weekend", {"movie:new", movies()[3]->key().toStdString()}}, {"Kids", {1}}}},
        {"channelEdits",
         {{"edits",
           {{renamed.toStdString(), {{"o", "Provider"}, {"n", "Theirs"}}},
            {fresh.toStdString(), {{"o", "Provider"}, {"h", 1}}}}},
          {"pins", {pinned.toStdString(), live()[3]->key().toStdString()}}}},
    };
    const int generation = state().generation();
    state().importData(backup);

    ASSERT_EQ(state().sourceBook().sources().size(), 3u);
    EXPECT_EQ(state().sourceBook().sources()[0].type, SourceType::xtream) << "the device's source of that name stays";
    // The password is cut out of the link while the parameter's name and the user stay, and
    // needsPassword() then reports the source as lacking one.
    EXPECT_EQ(state().sourceBook().sources()[1].url, "http://lists.example/get.php?username=ann&password=");
    EXPECT_TRUE(SourceBook::needsPassword(state().sourceBook().sources()[1]));
    EXPECT_EQ(state().sourceBook().sources()[2].pass, "");
    EXPECT_TRUE(SourceBook::needsPassword(state().sourceBook().sources()[2]));
    EXPECT_EQ(state().activeName(), "TV") << "nothing is activated";

    // The device's own keys keep their places at the front, new ones follow in the backup's order,
    // and the film that both have appears once.
    EXPECT_EQ(state().lists().favorites(), (QStringList{live()[0]->key(), movies()[1]->key(), "movie:new", "7"}));
    // Here the backup wins, unlike with channel edits: the 20 minutes saved by fill() give way to
    // its value.
    EXPECT_EQ(state().lists().positions().value(movies()[0]->key()), 5000) << "positions are replaced";
    EXPECT_EQ(state().lists().positions().value("movie:new"), 1200);
    EXPECT_TRUE(state().lists().watched().contains("movie:new"));
    EXPECT_TRUE(state().lists().watched().contains(movies()[2]->key()));
    ASSERT_EQ(state().lists().collections().size(), 2u);
    // A collection of the same name is joined, not replaced: the device's film stays first
    // although the backup lists it second.
    EXPECT_EQ(state().lists().collections()[0].second, (QStringList{movies()[3]->key(), "movie:new"}));
    EXPECT_EQ(state().lists().collections()[1], (PersonalLists::Collection{"Kids", {"1"}}));

    const ChannelEdits &edits = state().lists().channelEdits();
    EXPECT_EQ(edits.find(renamed)->name, "Own name") << "the device's edit wins";
    EXPECT_TRUE(edits.find(fresh)->hidden);
    // The pin made on the device comes first, again against the order in the backup.
    EXPECT_EQ(edits.pins(), (QStringList{live()[3]->key(), pinned}));
    // One step for the whole import, however many edits and pins it brought.
    EXPECT_EQ(state().generation(), generation + 1);

    // All of it stored.
    const Json merged = state().exportData();
    m_harness.restart();
    bindSettingsAndProfiles();
    // The comparison has to wait until the restarted state has settled.
    ASSERT_TRUE(m_harness.settle());
    EXPECT_EQ(state().exportData(), merged);
}

TEST_F(AppStateBackupTest, RecentsAreAddedWithoutLimit)
{
    // The latest mark goes to the front, so movies()[4] ends up first.
    for (int i = 0; i < 5; ++i)
        state().markWatched(movies()[std::size_t(i)]);
    Json recents = Json::array();
    for (int i = 0; i < 30; ++i) {
        MediaItem item;
        item.id = QString::number(9000 + i);
        item.name = QStringLiteral("Imported %1").arg(i);
        item.kind = MediaKind::movie;
        recents.push_back(item.toJson());
    }
    recents.push_back(movies()[0]->toJson()); // already there
    // A backup may hold a single kind; the kinds it does not name need not be there.
    state().importData({{"recents", recents}});
    // 5 from the device and 30 imported make 35. The 31st record is the film already there and
    // adds nothing.
    ASSERT_EQ(state().lists().recents().size(), 35u);
    EXPECT_EQ(state().lists().recents()[0]->key(), movies()[4]->key()) << "the device's come first";
    // The imported ones start right after the device's five and keep the order of the backup.
    EXPECT_EQ(state().lists().recents()[5]->id, "9000");
    EXPECT_EQ(m_harness.prefs().getStringList("recents")->size(), 35);
}

TEST_F(AppStateBackupTest, DamagedChannelEditsAreSkippedWholeAndTheRestImported)
{
    state().editing().renameChannel(*live()[0], "Mine");
    const Json stored = state().lists().channelEdits().toJson();
    const int generation = state().generation();
    // The damage sits at three depths: the whole value, the pins beside a sound edit, and one
    // field inside an edit. In the second case the sound edit must not be taken either, hence the
    // comparison with the stored edits.
    const Json cases[] = {
        parsed(R"({"favorites": ["movie:a"], "channelEdits": "oops"})"),
        parsed(R"({"favorites": ["movie:a"], "channelEdits": {"edits": {"live:9": {"o": "x"}}, "pins": "live:9"}})"),
        parsed(R"({"favorites": ["movie:a"], "channelEdits": {"edits": {"live:9": {"o": "x", "n": 5}}}})"),
    };
    for (const Json &backup : cases) {
        // Does not throw, in contrast to the kinds in the next test: damaged edits are left out
        // and the favourite still goes in.
        state().importData(backup);
        EXPECT_EQ(state().lists().channelEdits().toJson(), stored) << backup.dump();
        // The new favourite alone does not move the generation.
        EXPECT_EQ(state().generation(), generation) << backup.dump();
        EXPECT_EQ(state().lists().favorites(), QStringList{"movie:a"}) << backup.dump();
    }
}

TEST_F(AppStateBackupTest, AValueOfTheWrongTypeChangesNothing)
{
    fill();
    // Everything in it is new to the device, so if any kind were applied before the damaged one
    // was refused, the snapshot would differ.
    const Json good = {{"sources", {{{"name", "New"}, {"type", "m3u"}, {"url", "http://new.example/a.m3u"}}}},
                       {"favorites", {"movie:new"}},
                       {"watched", {"movie:new"}},
                       {"reminders", {{{"ch", "live:x"}, {"title", "t"}, {"at", m_now + 60 * kMin}}}},
                       {"recents", Json::array({movies()[5]->toJson()})},
                       {"collections", {{"New", {"movie:new"}}}},
                       {"channelEdits", {{"pins", {"live:new"}}}}};
    struct Case {
        const char *label;
        const char *key;
        Json value;
    };
    const Case cases[] = {
        {"positions an array", "positions", Json::array()},
        {"a position a text", "positions", {{"movie:new", "12"}}},
        {"sources an object", "sources", Json::object()},
        {"a source without a name", "sources", {{{"type", "m3u"}}}},
        {"a source a text", "sources", {"TV"}},
        {"favorites a text", "favorites", "movie:new"},
        {"watched an object", "watched", Json::object()},
        {"reminders a number", "reminders", 3},
        {"a recent item that is not one", "recents", {"movie:1"}},
        {"collections an array", "collections", Json::array()},
        {"a collection a text", "collections", {{"New", "movie:new"}}},
    };
    const std::string before = snapshot();
    // The raw bytes of the file are kept as well, so a write that memory does not show would also
    // be noticed.
    const QByteArray file = m_harness.preferencesFile();
    const int generation = state().generation();
    for (const Case &c : cases) {
        Json backup = good;
        // Replaces or adds just one key, so the rest of the backup stays good and the refusal can
        // only be due to this value.
        backup[c.key] = c.value;
        EXPECT_THROW(state().importData(backup), RecordError) << c.label;
        EXPECT_EQ(snapshot(), before) << c.label;
        EXPECT_EQ(m_harness.preferencesFile(), file) << c.label;
        EXPECT_EQ(state().generation(), generation) << c.label;
    }
    EXPECT_THROW(state().importData(Json::array()), RecordError);
    EXPECT_EQ(m_harness.preferencesFile(), file);

    state().importData(good); // the same without the damage goes in
    // Proves that the loop tested something: had the undamaged backup changed nothing, every
    // comparison above would have passed for the wrong reason.
    EXPECT_NE(snapshot(), before);
}

TEST_F(AppStateBackupTest, TheBackupCarriesNoPasswordAndItsRecentsPlayOnAnotherDevice)
{
    fill();
    // This source carries its password inside the link, so the export is checked for that form as
    // well as for the separate field of the first source.
    awaitTask(state().addSource(
        test::playlistSourceOf("List", test::playlistLinkOf(m_provider, QStringLiteral("&output=ts")))));
    ASSERT_EQ(state().library().loadError(), std::nullopt);
    const std::string text = state().exportData().dump();
    // An empty password would void the checks below, since every string contains the empty one.
    ASSERT_FALSE(m_provider.pass().isEmpty());
    EXPECT_EQ(text.find(m_provider.pass().toStdString()), std::string::npos) << text;
    ASSERT_NE(state().lists().recents().front()->url, std::nullopt);
    EXPECT_TRUE(state().lists().recents().front()->url->contains(m_provider.pass())) << "in memory it plays";

    // Another device that has the same source.
    test::AppStateHarness other;
    other.start();
    // The source is added with its password before the import, because the backup brings none to
    // put back into the links of the recents.
    awaitTask(other.state().addSource(test::xtreamSourceOf("TV", m_provider)));
    other.state().importData(Json::parse(text));
    ASSERT_EQ(other.state().lists().recents().size(), 2u);
    // "TV" is matched by name and not added twice; "List" is the second.
    EXPECT_EQ(other.state().sourceBook().sources().size(), 2u);
    for (const MediaItemPtr &recent : other.state().lists().recents()) {
        ASSERT_TRUE(recent->url);
        EXPECT_TRUE(recent->url->contains(m_provider.pass())) << recent->url->toStdString();
    }
    const MediaItemPtr film = other.state().lists().recents().front();
    ASSERT_EQ(film->kind, MediaKind::movie);
    // Requests the film from the test provider, which shows that the link put together again
    // really works and does not merely contain the password.
    const HttpResponse played = awaitTask(appHttp().get(*film->url, 10s));
    EXPECT_EQ(played.status, 200);
    // The links in memory hold the password, but the preferences file must not.
    EXPECT_EQ(other.preferencesFile().indexOf(m_provider.pass().toUtf8()), -1) << "stored without it";
}
