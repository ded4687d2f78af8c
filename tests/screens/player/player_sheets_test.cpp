// The full-screen player's choices against real libmpv (no picture), clips made by ffmpeg and a
// small fake subtitle service on 127.0.0.1: track labels and choices, speed, picture shape, the
// sleep timer, chapters, My list and the online subtitle search down to the loaded track.
#include "screens/player/player_sheets.h"

#include "screens/player/player_screen.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "support/tracks_clip.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// A 40-minute film at one frame a second with two audio tracks (the first titled "Director", in
// English; the second without title or language) and one subtitle track, served on 127.0.0.1,
// beside a fake subtitle service whose search and file answers a test sets.
class Media
{
public:
    Media()
    {
        // Without a directory m_ok stays false and the server never listens; the fixture's SetUp
        // then fails before a test body runs.
        if (!m_dir.isValid())
            return;
        m_ok = test::makeTracksClip(m_dir.path(), QStringLiteral("tracks.mkv"), 2400);
        m_server.routes().set_mount_point("/media", m_dir.path().toStdString());
        // The handlers run on the server's threads while tests set answers and read the query on
        // their own, so each handler takes m_mutex.
        m_server.routes().Get("/api/v1/subtitles", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            m_lastQuery.clear();
            // The parameters come decoded and sorted by name, whatever order the client sent them
            // in. A test can therefore compare the whole text, as in "languages=eng&query=Tracks
            // Film".
            for (const auto &[name, value] : req.params)
                m_lastQuery += (m_lastQuery.empty() ? "" : "&") + name + "=" + value;
            res.status = m_searchStatus;
            res.set_content(m_searchBody, "application/json");
        });
        m_server.routes().Post("/api/v1/download", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            // The link is pasted into the JSON as it stands, so it must hold no quotes or
            // backslashes.
            res.set_content(R"({"link":")" + m_link + R"("})", "application/json");
        });
        m_server.routes().Get("/files/sub.srt", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_file, "text/plain");
        });
        // Listening starts last, when every route is in place.
        m_server.listen();
    }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString url() const { return m_server.url(QStringLiteral("/media/tracks.mkv")); }
    [[nodiscard]] QString base() const { return m_server.url(QStringLiteral("/api/v1/")); }
    // The answer stays until it is set again, also for later tests, because they all share one
    // Media.
    void answerSearch(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_searchStatus = status;
        m_searchBody = std::move(body);
    }
    // The link is what the download request answers, and the file is what the fixed subtitle path
    // serves. They are independent, so a test can hand out a link that leads somewhere else.
    void answerFile(std::string link, std::string file)
    {
        std::lock_guard lock(m_mutex);
        m_link = std::move(link);
        m_file = std::move(file);
    }
    [[nodiscard]] std::string fileLink() const { return m_server.url(QStringLiteral("/files/sub.srt")).toStdString(); }
    [[nodiscard]] std::string lastQuery()
    {
        std::lock_guard lock(m_mutex);
        return m_lastQuery;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    std::mutex m_mutex;
    int m_searchStatus = 200;
    std::string m_searchBody = R"({"data":[]})";
    std::string m_link;
    std::string m_file;
    std::string m_lastQuery;
    // Declared last and so destroyed first, while the mutex, the strings and the directory its
    // handlers use still exist.
    test::HttpTestServer m_server;
};

Media &media()
{
    static Media shared;
    return shared;
}

// Rows come in two forms, a plain string or a map with a "title"; both are reduced to their text
// so one comparison fits every sheet.
QStringList titles(const SheetContent &content)
{
    QStringList list;
    for (const QVariant &row : content.rows)
        list << (row.typeId() == QMetaType::QString ? row.toString() : row.toMap().value("title").toString());
    return list;
}

class PlayerSheetsTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The settings and the app state must be bound before the Playback below is built, as it
        // is given pointers to both.
        bindSettingsAndProfiles();
        ASSERT_TRUE(media().ok());
        PlaybackOptions options;
        options.subtitleService = media().base();
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options);
    }

    // The playback goes before the settings and state it points to. The screens using it are
    // locals of the test bodies, so they are already gone.
    void TearDown() override { m_playback.reset(); }

    // Opens a screen directly, without navigator or window, and waits until it plays and its
    // tracks are known. The caller owns the screen and must drop it before m_playback. Without a
    // start time none is passed on.
    std::unique_ptr<PlayerScreen> open(MediaKind kind, const QString &name = QStringLiteral("Tracks Film"),
                                       std::optional<std::chrono::milliseconds> at = {})
    {
        MediaItem item = *test::item(kind, test::nextId(), name);
        item.url = media().url();
        PlayerParams params;
        params.title = name;
        params.url = media().url();
        params.item = makeItem(item);
        params.at = at;
        auto screen = std::make_unique<PlayerScreen>();
        screen->open(std::move(params), m_playback.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
        // Auto and Off count as entries too, so the clip's two audio tracks make four.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->engine()->audioTracks().size() == 4; }, 10000));
        return screen;
    }

    std::unique_ptr<Playback> m_playback;
};

TEST_F(PlayerSheetsTest, TrackSheetsLabelAndChooseTheEnginesTracks)
{
    auto screen = open(MediaKind::movie);
    PlayerSheets &sheets = *screen->sheets();
    const SheetContent audio = sheets.audioSheet();
    EXPECT_EQ(audio.title, "Audio");
    EXPECT_EQ(titles(audio), QStringList({"Auto", "Off", "Director · ENG", "Track 2"}));
    // The engine picks its track on its own and a little later, so the check mark is read only
    // after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->selectedAudioTrack() == "1"; }, 5000));
    EXPECT_EQ(sheets.audioSheet().checked, 2) << "the engine's pick is checked";

    // The argument is a row of the sheet, not a track number: row 3, after Auto, Off and the first
    // track, is engine track "2".
    sheets.chooseAudio(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->selectedAudioTrack() == "2"; }, 5000));
    // Reads mpv's own property as well, so the choice is seen to have reached the player and not
    // only the wrapper's record.
    EXPECT_EQ(test::awaitFuture(screen->engine()->getProperty("aid")).toString(), "2");
    EXPECT_EQ(sheets.audioSheet().checked, 3);

    const SheetContent subs = sheets.subtitleSheet();
    EXPECT_EQ(subs.title, "Subtitles");
    EXPECT_EQ(titles(subs), QStringList({"Search online", "Auto", "Off", "Track 1"}));
    EXPECT_EQ(subs.rows[0].toMap().value("detail").toString(), "OpenSubtitles");
    // The online search takes row 0 here and moves the rest down by one: row 3 is track "1" and
    // row 2 is Off, which the engine calls "no". A live channel lacks that row, so its Off is row
    // 1.
    sheets.chooseSubtitle(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->selectedSubtitleTrack() == "1"; }, 5000));
    sheets.chooseSubtitle(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->selectedSubtitleTrack() == "no"; }, 5000));

    auto live = open(MediaKind::live, QStringLiteral("Tracks Channel"));
    EXPECT_EQ(titles(live->sheets()->subtitleSheet()), QStringList({"Auto", "Off", "Track 1"}))
        << "no online search for a live channel";
}

TEST_F(PlayerSheetsTest, SpeedIsForThisPlaybackOnly)
{
    auto screen = open(MediaKind::movie);
    PlayerSheets &sheets = *screen->sheets();
    const SheetContent speed = sheets.speedSheet();
    EXPECT_EQ(titles(speed), QStringList({"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2.0x"}));
    EXPECT_EQ(speed.checked, 2);
    sheets.chooseSpeed(4);
    // Comparing with == works because 1.5 has an exact binary form. Row 4 is that speed, while the
    // stored setting checked below must remain at 1.0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->rate() == 1.5; }, 5000));
    EXPECT_EQ(sheets.speedSheet().checked, 4);
    EXPECT_EQ(m_settings->speed(), 1.0) << "nothing stored";
    auto live = open(MediaKind::live, QStringLiteral("Tracks Channel"));
    for (const QVariant &button : live->buttons())
        EXPECT_NE(button.toMap().value("id").toString(), "speed");
}

TEST_F(PlayerSheetsTest, PictureShapesCycleAndAreKept)
{
    auto screen = open(MediaKind::movie);
    PlayerSheets &sheets = *screen->sheets();
    // Fetches the button anew on each call, since its label and state change with the shape. A
    // missing button gives an empty map, whose values fail the checks.
    auto shapeButton = [&] {
        for (const QVariant &button : screen->buttons())
            if (button.toMap().value("id") == "shape")
                return button.toMap();
        return QVariantMap();
    };
    EXPECT_EQ(shapeButton().value("label").toString(), "Picture shape (Auto)");
    EXPECT_FALSE(shapeButton().value("on").toBool());
    struct Step {
        const char *key, *notice, *fit;
        double aspect;
    };
    // The table follows the order of the cycle from Auto, so five presses visit every shape and
    // end where they began. An aspect of 0 means no fixed ratio; the fit alone then decides.
    const Step steps[] = {{"16:9", "Picture: 16:9", "fill", 16.0 / 9.0},
                          {"4:3", "Picture: 4:3", "fill", 4.0 / 3.0},
                          {"fill", "Picture: Fill the screen", "cover", 0},
                          {"stretch", "Picture: Stretch", "fill", 0},
                          {"auto", "Picture: Auto", "contain", 0}};
    for (const Step &step : steps) {
        screen->press("shape");
        EXPECT_EQ(m_settings->aspect(), step.key);
        EXPECT_EQ(screen->toast(), step.notice);
        EXPECT_EQ(sheets.shapeFit(), step.fit) << step.key;
        EXPECT_DOUBLE_EQ(sheets.shapeAspect(), step.aspect) << step.key;
    }
    // An unknown stored value is treated as Auto, so the next step of the cycle is 16:9, as if
    // Auto had been stored.
    m_settings->set("aspect", "21:9");
    EXPECT_EQ(sheets.shape().key, "auto") << "an unknown value is the first shape";
    sheets.cycleShape();
    EXPECT_EQ(m_settings->aspect(), "16:9");
    EXPECT_EQ(shapeButton().value("label").toString(), "Picture shape (16:9)");
    EXPECT_TRUE(shapeButton().value("on").toBool());
}

TEST_F(PlayerSheetsTest, SleepTimerClosesThePlayerEvenWithTheControlsShown)
{
    PlaybackTimings timings = m_playback->timings();
    // A sleep minute lasts 40 ms here, so 15 minutes take 600 ms and 30 take 1200 ms. The timings
    // are set before the screen opens.
    timings.player.sleepMinute = 40ms;
    m_playback->setTimings(timings);
    m_settings->set("controlsHideSecs", 0);
    auto screen = open(MediaKind::movie);
    PlayerSheets &sheets = *screen->sheets();
    QSignalSpy leave(screen.get(), &PlayerScreen::leaveRequested);
    EXPECT_EQ(titles(sheets.sleepSheet()),
              QStringList({"Off", "15 minutes", "30 minutes", "45 minutes", "60 minutes", "90 minutes"}));
    EXPECT_EQ(sheets.sleepSheet().checked, 0);

    sheets.chooseSleep(2); // 30
    sheets.chooseSleep(0); // Off
    EXPECT_FALSE(sheets.sleeping());
    EXPECT_TRUE(sheets.sleepText().isEmpty());
    // Longer than the 1200 ms of the cancelled timer, so one left running would have asked to
    // leave by now.
    QTest::qWait(1500);
    EXPECT_EQ(leave.count(), 0) << "Off leaves no timer";

    // The second choice must replace the first. About 600 ms left, not 1200, shows that the
    // shorter timer is the one that counts.
    sheets.chooseSleep(2); // 30
    sheets.chooseSleep(1); // 15
    ASSERT_TRUE(sheets.sleepLeftMs());
    EXPECT_NEAR(static_cast<double>(*sheets.sleepLeftMs()), 600, 100) << "one timer, of 15";
    // A running timer checks no row, hence -1; row 0, Off, is checked only while none runs.
    EXPECT_EQ(sheets.sleepSheet().checked, -1);
    EXPECT_TRUE(sheets.sleepText().startsWith("Sleep 00:0"));
    ASSERT_TRUE(screen->controlsVisible());
    ASSERT_TRUE(leave.wait(3000));
    EXPECT_TRUE(screen->controlsVisible()) << "the controls were shown when it closed the player";
    // With the 600 ms already passed this goes beyond 1200 ms, when a surviving first timer would
    // have sent a second request.
    QTest::qWait(1000);
    EXPECT_EQ(leave.count(), 1) << "the 30-minute timer is gone";
    EXPECT_FALSE(sheets.sleeping());
}

TEST_F(PlayerSheetsTest, ChaptersSelectTheCurrentOneAndSeek)
{
    auto screen = open(MediaKind::movie, QStringLiteral("Tracks Film"), 12min);
    PlayerSheets &sheets = *screen->sheets();
    auto hasChapters = [&] {
        for (const QVariant &button : screen->buttons())
            if (button.toMap().value("id") == "chapters")
                return true;
        return false;
    };
    EXPECT_FALSE(hasChapters()) << "the clip has no chapters";
    // The clip has no chapters of its own, so the test supplies them; the button appears as soon
    // as the list is not empty.
    sheets.setChapters({{"Opening", 0ms}, {"Middle", 10min}, {"End", 20min}});
    EXPECT_TRUE(hasChapters());
    // The current chapter depends on the position, so playback must have reached minute 12 first.
    // That lies between the starts at 10 and 20 minutes, which makes index 1 the checked row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->positionMs() >= 12 * 60000; }, 10000));
    const SheetContent chapters = sheets.chapterSheet();
    EXPECT_EQ(chapters.checked, 1);
    ASSERT_EQ(chapters.rows.size(), 3);
    const QVariantMap last = chapters.rows[2].toMap();
    // The leading number counts from one, so the row at index 2 shows "3".
    EXPECT_EQ(last.value("lead").toString(), "3");
    EXPECT_EQ(last.value("title").toString(), "End");
    EXPECT_EQ(last.value("trail").toString(), "20:00");
    sheets.chooseChapter(2);
    // The engine's position is in seconds, unlike positionMs(): the chapter at 20 minutes starts
    // at 1200.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() >= 1200; }, 10000));
}

TEST_F(PlayerSheetsTest, MyListTogglesByButtonAndKey)
{
    auto screen = open(MediaKind::movie);
    const MediaItem cur = *screen->current();
    // The button is found by its place, index 3, so a change in the order of the buttons breaks
    // this test.
    auto favButton = [&] { return screen->buttons().value(3).toMap(); };
    EXPECT_EQ(favButton().value("label").toString(), "Add to My list (F)");
    screen->press("fav");
    EXPECT_TRUE(state().lists().isFavorite(cur));
    EXPECT_EQ(screen->toast(), "Added to My list");
    EXPECT_EQ(favButton().value("label").toString(), "Remove from My list (F)");
    EXPECT_TRUE(favButton().value("on").toBool());
    EXPECT_TRUE(screen->handleKey(Qt::Key_F));
    // The second argument marks a repeat from a held key. It is accepted but does not toggle, or
    // the film would be back on the list after the first press took it off.
    EXPECT_TRUE(screen->handleKey(Qt::Key_F, true)) << "a held key acts once";
    EXPECT_FALSE(state().lists().isFavorite(cur));
    EXPECT_EQ(screen->toast(), "Removed from My list");
    EXPECT_TRUE(screen->handleKey(Qt::Key_Yellow));
    EXPECT_TRUE(state().lists().isFavorite(cur));
}

TEST_F(PlayerSheetsTest, SubtitleSearchMessagesAndHits)
{
    auto screen = open(MediaKind::movie, QStringLiteral("Tracks Film S01E02"));
    PlayerSheets &sheets = *screen->sheets();
    // No key is stored yet, so the search ends with a hint about the settings.
    test::awaitTask(sheets.findSubtitles());
    EXPECT_EQ(sheets.lastMessage(), "Add your OpenSubtitles API key under Settings > Playback first.");

    m_settings->set("osKey", "key-1");
    m_settings->set("subLang", "eng");
    test::awaitTask(sheets.findSubtitles());
    EXPECT_EQ(sheets.lastMessage(), "No subtitles found for Tracks Film S01E02.");
    // The name is split: "S01E02" becomes season 1, episode 2 and the type "episode", and only the
    // rest is the query. The message above still shows the full name.
    EXPECT_EQ(media().lastQuery(),
              "episode_number=2&languages=eng&order_by=download_count&query=Tracks Film&season_number=1&type=episode");
    // An unusable language is dropped without stopping the search; the query still arrives, only
    // without that parameter.
    m_settings->set("subLang", "english");
    test::awaitTask(sheets.findSubtitles());
    EXPECT_EQ(media().lastQuery().find("languages"), std::string::npos) << "a language of 7 letters is not sent";

    // A 403 is reported as a refused key and not as an empty result, so the user knows what to
    // change.
    media().answerSearch(403, "{}");
    test::awaitTask(sheets.findSubtitles());
    EXPECT_EQ(sheets.lastMessage(), "OpenSubtitles did not accept the API key.");

    QList<SubtitleHit> hits;
    // This hit has no file name, so its title is made from the id. With the 39 from the loop there
    // are 40 hits, of which the sheet shows the first 25.
    hits.append({"123", "", "en", 5, true});
    for (int i = 1; i < 40; ++i)
        hits.append({QString::number(i), QStringLiteral("hit%1.srt").arg(i), "", 0, false});
    const SheetContent sheet = sheets.hitSheet("Tracks Film", hits);
    EXPECT_EQ(sheet.title, "Subtitles for Tracks Film");
    ASSERT_EQ(sheet.rows.size(), 25);
    EXPECT_EQ(sheet.rows[0].toMap().value("title").toString(), "Subtitle 123");
    // The detail joins only the parts that are known. The next row has no language, no hearing
    // mark and no downloads, so its detail is empty.
    EXPECT_EQ(sheet.rows[0].toMap().value("detail").toString(),
              "EN  ·  for the deaf and hard of hearing  ·  5 downloads");
    EXPECT_EQ(sheet.rows[1].toMap().value("detail").toString(), "");
}

TEST_F(PlayerSheetsTest, ADownloadedSubtitleIsSelectedAndShownAtItsTime)
{
    m_settings->set("osKey", "key-1");
    auto screen = open(MediaKind::movie, QStringLiteral("Tracks Film"), 5s);
    PlayerSheets &sheets = *screen->sheets();
    // Paused near five seconds, the film cannot run on, so the subtitle text read at the end
    // belongs to a fixed time.
    test::awaitFuture(screen->engine()->pause());

    // The service may answer with any link, so one that is not http or https must be refused
    // before anything is loaded.
    media().answerFile("file:///etc/passwd", "");
    test::awaitTask(sheets.loadHit({"9", "evil.srt", "en", 0, false}));
    EXPECT_EQ(sheets.lastMessage(), "Only http and https addresses can be fetched.");
    // The three entries are Auto, Off and the clip's own subtitle track; a loaded file would make
    // four.
    EXPECT_EQ(screen->engine()->subtitleTracks().size(), 3) << "nothing was added";
    EXPECT_ANY_THROW(test::awaitFuture(screen->engine()->open("file:///etc/passwd")))
        << "the engine still opens no local file";

    // The single cue runs from 0 to 30 minutes and so covers the paused position. The byte E9
    // followed by a space is not valid UTF-8, which tests a file in another encoding.
    media().answerFile(media().fileLink(), "1\n00:00:00,000 --> 00:30:00,000\nCaf\xE9 line\n");
    test::awaitTask(sheets.loadHit({"10", "found.srt", "fr", 0, false}));
    EXPECT_EQ(sheets.lastMessage(), "Subtitles loaded.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->subtitleTracks().size() == 4; }, 5000));
    const EngineTrack added = screen->engine()->subtitleTracks().last();
    EXPECT_EQ(added.title, "found.srt");
    EXPECT_EQ(added.language, "fr");
    // Loading also selects the new track without a further choice. Its id is taken from the
    // engine's list, where it was added last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->selectedSubtitleTrack() == added.id; }, 5000));
    // The invalid byte arrives as the replacement character, and the rest of the line is kept. The
    // text is polled because mpv fills it in some time after the track is selected.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::awaitFuture(screen->engine()->getProperty("sub-text")).toString() == "Caf\uFFFD line"; },
        10000));
}

} // namespace
