// The full-screen player's live channels against real libmpv (no picture) and the test provider
// on 127.0.0.1: zapping through a queue, typed numbers, the channel list's filter, the last
// channel, the back buffer of a live-like HLS stream, and the catch-up picker's programmes.
#include "screens/player/player_screen.h"

#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"

#include <QDate>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Names chosen so that the filter "7" finds some by name and one only by its number (index 6).
const QStringList kNames = {"Canal 7",     "News One", "Sport Two", "Cinema 70", "Kids",     "Music",
                            "Documentary", "Weather",  "Comedy",    "Travel",    "Sport 17", "Late Show"};

// Builds a playback with its own timings on top of the base fixture's provider, settings and
// state. The tests drive PlayerScreen objects directly, without a window, through keys and button
// ids.
class PlayerLiveTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the playback below is given its settings and state.
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        PlaybackOptions options;
        options.timings.session.stall = 60s; // no failover while channels change
        // Notices stay for 30 seconds, so a test can read one without racing its end.
        options.timings.player.notice = 30s;
        // The live waits are short to keep the tests quick, and the fixed waits in the tests are
        // chosen to outlast them. Raising one of these values can mean raising those waits too.
        options.timings.live.zapStep = 250ms;
        options.timings.live.zapChoice = 60ms;
        options.timings.live.digits = 300ms;
        options.timings.live.rewindCheck = 500ms;
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options);
    }

    // The playback points to the settings and the state, so it is dropped here while both still
    // exist.
    void TearDown() override { m_playback.reset(); }

    [[nodiscard]] QString streamUrl(int id, const QString &ext = QStringLiteral("ts")) const
    {
        return m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/" + QString::number(id)
            + "." + ext;
    }

    // Twelve channels of the provider, ids 1 to 12.
    MediaList queue()
    {
        // Position i gets id i + 1, so the number shown to the viewer is always one more than the
        // index: "Canal 7" is index 0 and number 1.
        MediaList channels;
        for (int i = 0; i < kNames.size(); ++i) {
            MediaItem channel = *test::channel(QString::number(1 + i), kNames[i]);
            channel.url = streamUrl(1 + i);
            channels.push_back(makeItem(channel));
        }
        return channels;
    }

    // Opens a screen on one channel of the list, with the whole list as its queue. The position
    // must be inside the list and the channel must have an address, since both are used unchecked.
    // The screen uses the fixture's playback, so it has to be gone before TearDown drops that.
    std::unique_ptr<PlayerScreen> openQueue(const MediaList &channels, int at)
    {
        PlayerParams params;
        params.item = channels[static_cast<size_t>(at)];
        params.url = *params.item->url;
        params.title = params.item->name;
        params.queue = channels;
        auto screen = std::make_unique<PlayerScreen>();
        screen->open(std::move(params), m_playback.get());
        return screen;
    }

    // Reads of a channel's address from its start.
    int opensOf(const MediaItemPtr &channel)
    {
        // The log holds paths only, so the channel's address is cut down to its path for the
        // comparison.
        const std::string path = QUrl(*channel->url).path().toStdString();
        int count = 0;
        for (const auto &request : m_provider.server().requests()) {
            if (request.method != "GET" || request.path != path)
                continue;
            const auto range = std::find_if(request.headers.begin(), request.headers.end(),
                                            [](const auto &header) { return header.first == "Range"; });
            // A GET without a Range header counts, and so does one that starts at byte 0. A
            // request for "bytes=5000-" continues an earlier read and is left out.
            count += range == request.headers.end() || range->second.starts_with("bytes=0-");
        }
        return count;
    }

    std::unique_ptr<Playback> m_playback;
};

// Collects the distinct notices a screen shows.
class Notices : public QObject
{
public:
    // Listens to the screen's general change signal, which also fires for other things. Empty
    // notices are skipped and a notice equal to the last one is not added again, so the list holds
    // one entry for each new text. The same notice shown twice in a row therefore appears once.
    explicit Notices(PlayerScreen *screen)
    {
        connect(screen, &PlayerScreen::changed, this, [this, screen] {
            if (!screen->toast().isEmpty() && (m_list.isEmpty() || m_list.last() != screen->toast()))
                m_list.append(screen->toast());
        });
    }
    [[nodiscard]] const QStringList &list() const { return m_list; }
    // Gives an empty string when nothing was shown yet, so a wait can call it from the start.
    [[nodiscard]] QString last() const { return m_list.isEmpty() ? QString() : m_list.last(); }

private:
    QStringList m_list;
};

TEST_F(PlayerLiveTest, QuickStepsShowEachChannelAndTuneOnlyTheLast)
{
    const MediaList channels = queue();
    auto screen = openQueue(channels, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    // The engine reads a stream's start more than once while it opens it.
    QTest::qWait(500);
    // One open can cause several reads, so the count for the first channel serves as the measure
    // for a single open of another one.
    const int perOpen = opensOf(channels[2]);
    ASSERT_GE(perOpen, 1);
    Notices notices(screen.get());
    screen->hideControls();
    // Up and the media key's "next" both step forward, so three presses go from index 2 to 3, 4
    // and 5.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(screen->handleKey(i == 1 ? Qt::Key_MediaNext : Qt::Key_Up));
    // Each press shows its notice at once, with the index plus one as the number: index 3 reads "4
    // · Cinema 70".
    EXPECT_EQ(notices.list(), (QStringList{"4 · Cinema 70", "5 · Kids", "6 · Music"}));
    // The tune waits 250 ms after a press, and the three presses come without a pause between
    // them.
    EXPECT_EQ(screen->index(), 2) << "nothing tuned while the presses come";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 5; }, 5000));
    // Late reads of the same open, or a wrong second open, get time to reach the log before it is
    // counted.
    QTest::qWait(800);
    EXPECT_EQ(opensOf(channels[5]), perOpen) << "one open";
    EXPECT_EQ(opensOf(channels[3]) + opensOf(channels[4]), 0) << "the channels passed over are never opened";
    EXPECT_EQ(screen->title(), "Music");
    // The last channel is the one that was playing, not one of those passed over.
    EXPECT_EQ(screen->channels()->lastIndex(), 2);

    // Down steps back, wrapping below the first channel to the last.
    screen->channels()->zapTo(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 0; }, 5000));
    // From index 0 a step back leads to index 11, which is number 12.
    screen->press(QStringLiteral("prevChannel"));
    EXPECT_EQ(notices.last(), "12 · Late Show");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 11; }, 5000));
}

TEST_F(PlayerLiveTest, TypedNumbers)
{
    const MediaList channels = queue();
    // The screen starts at index 0, so any tune by number shows as a change of index.
    auto screen = openQueue(channels, 0);
    PlayerLive *live = screen->channels();
    Notices notices(screen.get());
    ASSERT_TRUE(screen->controlsVisible());

    EXPECT_TRUE(screen->handleKey(Qt::Key_1, false, "1"));
    EXPECT_FALSE(screen->controlsVisible()) << "a digit hides the controls";
    EXPECT_TRUE(screen->handleKey(Qt::Key_2, false, "2"));
    // The digits are collected as text and the name of the matching channel follows them: 12 is
    // index 11, "Late Show". The index stays at 0 until 300 ms pass without another digit.
    EXPECT_EQ(live->typed(), "12");
    EXPECT_EQ(live->typedName(), "Late Show");
    EXPECT_EQ(screen->index(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 11; }, 5000)) << "after the digit time";
    EXPECT_EQ(live->typed(), "");

    // Enter commits at once.
    screen->handleKey(Qt::Key_3, false, "3");
    EXPECT_TRUE(screen->handleKey(Qt::Key_Enter));
    EXPECT_EQ(live->typed(), "");
    // Enter clears the digits at once but only marks the channel as pending: number 3 is index 2.
    // The change itself follows a little later, so it is waited for.
    EXPECT_EQ(live->pendingZap(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 2; }, 5000));

    // A fifth digit starts a new number.
    for (const char *digit : {"1", "2", "3", "4", "5"})
        screen->handleKey(Qt::Key_0 + (digit[0] - '0'), false, QString::fromLatin1(digit));
    // A number holds at most four digits. After "1234" the 5 replaces them instead of making
    // "12345".
    EXPECT_EQ(live->typed(), "5");
    screen->handleKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 4; }, 5000));

    // Numbers begin at 1, so 0 matches no channel. The name says so while typing, and confirming
    // it only shows a notice.
    screen->handleKey(Qt::Key_0, false, "0");
    EXPECT_EQ(live->typedName(), "No such channel");
    screen->handleKey(Qt::Key_Select);
    EXPECT_EQ(notices.last(), "No channel 0");

    // The playing channel's own number clears the digits and changes nothing.
    screen->handleKey(Qt::Key_5, false, "5");
    screen->handleKey(Qt::Key_Return);
    EXPECT_EQ(live->typed(), "");
    EXPECT_FALSE(live->pendingZap().has_value());
    // Longer than the 60 ms and 250 ms waits set in SetUp, so a zap started by mistake would have
    // changed the index by now.
    QTest::qWait(300);
    EXPECT_EQ(screen->index(), 4);
    // Choosing the playing channel must not record it as the last one, or the way back to index 2
    // would be lost.
    EXPECT_EQ(live->lastIndex(), 2);
}

TEST_F(PlayerLiveTest, ChannelListFiltersByNameOrNumber)
{
    const MediaList channels = queue();
    auto screen = openQueue(channels, 9);
    const PlayerLive *live = screen->channels();
    // Reduces the rows to their queue indexes. A filtered row keeps its index in the full queue,
    // which is what a choice needs to tune to the right channel.
    auto indexes = [&](const QString &filter) {
        QList<int> found;
        for (const QVariant &row : live->channelRows(filter))
            found.append(row.toMap().value("index").toInt());
        return found;
    };
    // The spaces around the filter are ignored. "Canal 7", "Cinema 70" and "Sport 17" match by
    // name at 0, 3 and 10, while "Documentary" at 6 matches only because its number is 7.
    EXPECT_EQ(indexes(" 7 "), (QList<int>{0, 3, 6, 10})) << "names with 7 and the seventh channel";
    // Upper and lower case are treated alike, so "SPORT" finds "Sport Two" and "Sport 17".
    EXPECT_EQ(indexes("SPORT"), (QList<int>{2, 10}));
    EXPECT_EQ(indexes("12"), (QList<int>{11}));
    EXPECT_EQ(indexes("nothing"), QList<int>{});
    const QVariantList all = live->channelRows({});
    ASSERT_EQ(all.size(), 12);
    const QVariantMap playing = all[9].toMap();
    EXPECT_TRUE(playing.value("playing").toBool());
    EXPECT_EQ(playing.value("number").toString(), "10");
    EXPECT_FALSE(all[8].toMap().value("playing").toBool());
    // Each row is 56 high and the list starts 120 above the playing one: 9 times 56 less 120 is
    // 384.
    EXPECT_EQ(live->listOffset(), 9 * 56 - 120);

    auto first = openQueue(channels, 1);
    // For index 1 the sum is 56 - 120 = -64, which is raised to 0.
    EXPECT_EQ(first->channels()->listOffset(), 0) << "never above the top";
}

TEST_F(PlayerLiveTest, LastChannelTogglesBetweenTwo)
{
    const MediaList channels = queue();
    auto screen = openQueue(channels, 3);
    Notices notices(screen.get());
    screen->hideControls();
    // No channel has been left yet, so the key only shows a notice and the index stays.
    EXPECT_TRUE(screen->handleKey(Qt::Key_L));
    EXPECT_EQ(notices.last(), "No previous channel yet");
    EXPECT_EQ(screen->index(), 3);

    // Number 9 is index 8. Tuning there makes index 3 the last channel.
    screen->handleKey(Qt::Key_9, false, "9");
    screen->handleKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 8; }, 5000));
    // Each return swaps the two: going back to 3 makes 8 the last channel, so the same command
    // then leads to 8 again. The button and the L key do the same.
    screen->press(QStringLiteral("lastChannel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 3; }, 5000));
    screen->handleKey(Qt::Key_L);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->index() == 8; }, 5000));
}

// The list is asked for on each call, so the answer fits the screen's state at that moment. The
// local copy is needed because begin and end must belong to the same list.
bool hasButton(const PlayerScreen &screen, const QString &id)
{
    const QVariantList buttons = screen.buttons();
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const QVariant &b) { return b.toMap().value("id").toString() == id; });
}

TEST_F(PlayerLiveTest, BackBufferOfALiveStream)
{
    MediaItem item = *test::channel(QStringLiteral("20"), QStringLiteral("Live HLS"));
    item.url = streamUrl(20, QStringLiteral("m3u8"));
    const MediaItemPtr channel = makeItem(item);
    PlayerParams params;
    params.item = channel;
    params.url = *channel->url;
    params.title = channel->name;
    auto screen = std::make_unique<PlayerScreen>();
    screen->open(std::move(params), m_playback.get());
    Notices notices(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000)) << screen->error().toStdString();
    // A live stream need not begin at 0, so the progress is measured from the first position seen.
    const double first = screen->engine()->position();
    // Some seconds of the stream go into the back buffer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() > first + 16; }, 40000));
    screen->hideControls();
    // This is the state at the edge, checked first so that the changes after the rewind mean
    // something.
    EXPECT_FALSE(screen->channels()->behindLive());
    EXPECT_FALSE(hasButton(*screen, "backToLive"));

    EXPECT_TRUE(screen->handleKey(Qt::Key_Left));
    // The key is taken at once, but the notice with the lag comes later, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.last().endsWith(" behind live"); }, 10000))
        << notices.list().join(" | ").toStdString();
    EXPECT_TRUE(screen->channels()->behindLive());
    EXPECT_TRUE(screen->channels()->behindText().endsWith(" behind live"));
    EXPECT_TRUE(screen->channels()->behindText().startsWith("-00:"));
    // The button is there only while the player is behind, so it must come and go with
    // behindLive().
    EXPECT_TRUE(hasButton(*screen, "backToLive"));

    // Only requests made after the press should count as opening the stream again.
    m_provider.server().clearRequests();
    screen->press(QStringLiteral("backToLive"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.last() == "Back to live"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto requests = m_provider.server().requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto &request) { return request.path.ends_with("/20.m3u8"); });
        },
        10000))
        << "the stream is opened again, at its edge";
    // The reopened stream must report a position before its lag is judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() > 0; }, 10000));
    QTest::qWait(500);
    EXPECT_FALSE(screen->channels()->behindLive());

    // At the edge, forward has nowhere to go.
    QTest::qWait(200);
    screen->handleKey(Qt::Key_Right);
    EXPECT_EQ(notices.last(), "Already live");

    // A lag of one second is not "behind live".
    m_playback->setClocks({.wallMs = [] { return QDateTime::currentMSecsSinceEpoch() + 1000; }});
    // Moving the wall clock one second ahead adds about a second of lag without touching the
    // stream. The check asks for 900 ms to leave room for small differences.
    EXPECT_GE(screen->channels()->behind(), 900ms);
    // The flag, the text and the button all have to treat so small a lag as live.
    EXPECT_FALSE(screen->channels()->behindLive());
    EXPECT_EQ(screen->channels()->behindText(), "");
    EXPECT_FALSE(hasButton(*screen, "backToLive"));
    QTest::qWait(200);
    screen->press(QStringLiteral("forward"));
    // A forward press gets the same notice as at the exact edge, because a lag this small leaves
    // nothing worth skipping.
    EXPECT_EQ(notices.last(), "Already live");
}

TEST_F(PlayerLiveTest, RewindWithNothingSavedSaysSo)
{
    MediaItem item = *test::channel(QStringLiteral("21"), QStringLiteral("Fresh"));
    item.url = streamUrl(21, QStringLiteral("m3u8"));
    const MediaItemPtr channel = makeItem(item);
    PlayerParams params;
    params.item = channel;
    params.url = *channel->url;
    auto screen = std::make_unique<PlayerScreen>();
    screen->open(std::move(params), m_playback.get());
    Notices notices(screen.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    // Right at the start the engine holds nothing before the first picture.
    screen->engine()->pause();
    screen->press(QStringLiteral("back"));
    // Any first notice ends the wait. Which one it is gets checked next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.list().isEmpty(); }, 10000));
    // Both outcomes are valid: the engine may hold nothing before the current picture, or it may
    // have saved just enough to step back. What matters is that the press is always answered.
    EXPECT_TRUE(notices.last() == "Nothing earlier is saved for this channel"
                || notices.last().endsWith(" behind live"))
        << notices.last().toStdString();
}

} // namespace

// The guide runs from the day before yesterday; the clock stands two and a half days into it, so
// the guide holds programmes older than the archive and programmes still to come.
class PlayerCatchUpTest : public test::AppStateFixture
{
protected:
    PlayerCatchUpTest() : AppStateFixture(guideProvider()) {}

    // Static because it is called for the base constructor's argument, before this object's own
    // members exist.
    static testprovider::ServerOptions guideProvider()
    {
        testprovider::ServerOptions options = test::smallProvider();
        options.guideDays = 4;
        options.guideChannels = 10;
        return options;
    }

    void SetUp() override
    {
        // Starts at yesterday's date, 00:00 UTC. Adding 60 hours and 17 minutes gives 12:17 UTC
        // tomorrow, with guide days on both sides.
        const QDateTime start(QDate::currentDate().addDays(-1), QTime(0, 0), Qt::UTC);
        m_now = start.addSecs(60 * 3600 + 17 * 60);
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        PlaybackOptions options;
        // The clock reads the member on each call, so the playback follows the same moment that
        // the tests compare with.
        options.clocks.wallMs = [this] { return m_now.toMSecsSinceEpoch(); };
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options);
        // The source is added once the playback exists, and it is awaited so that the tests find
        // its channels loaded.
        test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
    }

    void TearDown() override { m_playback.reset(); }

    // A channel of the provider with an archive of `days`, in the guide or not.
    MediaItemPtr channelWith(int days, bool inGuide)
    {
        // The guide must be loaded before programmesFor() is asked, or channels could look as if
        // they had no programmes.
        test::awaitTask(state().loadGuide());
        for (const MediaItemPtr &item : *state().views().shown()->live) {
            const ProgrammeListPtr programmes = state().programmesFor(*item);
            // Only channels that already have an archive qualify, and they must be in the guide or
            // out of it as asked. A missing list and an empty one both count as not in the guide.
            if (item->arch > 0 && (programmes && !programmes->empty()) == inGuide) {
                MediaItem copy = *item;
                // The archive length is set on a copy, so the shared channel keeps its own and a
                // later call can ask for another length.
                copy.arch = days;
                return makeItem(copy);
            }
        }
        // Null means that no channel fits, so the tests assert the result before they use it.
        return {};
    }

    // Opens a single channel without a queue, since the picker needs only the channel and its
    // guide. As in the other fixture, the screen must be gone before TearDown drops the playback.
    std::unique_ptr<PlayerScreen> openChannel(const MediaItemPtr &channel)
    {
        PlayerParams params;
        params.item = channel;
        params.url = *channel->url;
        params.title = channel->name;
        auto screen = std::make_unique<PlayerScreen>();
        screen->open(std::move(params), m_playback.get());
        return screen;
    }

    QDateTime m_now;
    std::unique_ptr<Playback> m_playback;
};

TEST_F(PlayerCatchUpTest, PastProgrammesWithinTheArchiveNewestFirst)
{
    // Two lengths are tried on the same kind of channel: the longer one may reach the limit of 40,
    // the shorter one must end before it.
    for (const int days : {2, 1}) {
        const MediaItemPtr channel = channelWith(days, true);
        ASSERT_TRUE(channel);
        auto screen = openChannel(channel);
        EXPECT_TRUE(hasButton(*screen, "catchUp"));
        const std::vector<Programme> past = screen->channels()->pastProgrammes();
        ASSERT_FALSE(past.empty());
        EXPECT_LE(past.size(), 40U);
        // Two days are 2 times 24 times 3600, or 172800 seconds before the clock. The picker must
        // leave out what started at or before that moment.
        const QDateTime oldest = m_now.addSecs(-qint64(days) * 24 * 3600);
        for (size_t i = 0; i < past.size(); ++i) {
            EXPECT_LE(past[i].start, m_now) << "none in the future";
            EXPECT_GT(past[i].start, oldest) << "none older than the archive";
            if (i > 0) {
                // The comparison is strict, so a programme listed twice would also fail.
                EXPECT_GT(past[i - 1].start, past[i].start) << "newest first";
            }
        }
        // The first entry has started, as checked above, and has not stopped yet, so the running
        // programme is part of the list.
        EXPECT_LT(m_now, past.front().stop) << "the newest is the one running now";
        // Every programme of the guide that fits is listed, up to the 40 newest.
        size_t fitting = 0;
        // Counts the guide again with the same two bounds: a start exactly at the clock fits, a
        // start exactly at the oldest moment does not. If 55 programmes fit, 40 are expected; if
        // 20 fit, all 20 are.
        for (const Programme &programme : *state().programmesFor(*channel))
            fitting += programme.start <= m_now && programme.start > oldest;
        EXPECT_EQ(past.size(), std::min<size_t>(fitting, 40));
        if (days == 1) {
            EXPECT_LT(past.size(), 40U) << "a one-day archive ends before the limit";
        }
    }

    const MediaItemPtr unguided = channelWith(2, false);
    ASSERT_TRUE(unguided);
    auto screen = openChannel(unguided);
    // An archive without a guide gives an empty list, which the picker can show as having nothing
    // to offer.
    EXPECT_TRUE(screen->channels()->pastProgrammes().empty());

    MediaItem none = *unguided;
    // The button depends on the archive length, so with 0 days it is not offered at all.
    none.arch = 0;
    auto noArchive = openChannel(makeItem(none));
    EXPECT_FALSE(hasButton(*noArchive, "catchUp"));
}
