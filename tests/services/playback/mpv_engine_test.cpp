// The engine binding and its property writers against the real libmpv.
#include "support/failure_of.h"
#include "support/mpv_test_util.h"
#include "support/test_provider.h"

#include "services/playback/mpv_props_io.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;

using namespace brintle::test;

namespace {

QVariant read(MpvEngine &engine, const char *name)
{
    return awaitFuture(engine.getProperty(QString::fromLatin1(name)));
}

} // namespace

TEST(MpvEngineTest, CreationOptionsKeepTheEngineToItself)
{
    MpvEngineConfig config;
    config.bufferBytes = qint64(16) * 1024 * 1024;
    auto engine = makeTestEngine(config);
    ASSERT_TRUE(engine);
    EXPECT_EQ(read(*engine, "demuxer-max-bytes").toLongLong(), 16777216);
    EXPECT_EQ(read(*engine, "demuxer-max-back-bytes").toLongLong(), 16777216);
    EXPECT_EQ(read(*engine, "demuxer-lavf-o").toMap().value("protocol_whitelist").toString(),
              "udp,rtp,tcp,tls,data,http,https,crypto")
        << "local files are never opened underneath a stream";
    EXPECT_EQ(read(*engine, "ytdl").toBool(), false);
    EXPECT_EQ(read(*engine, "load-scripts").toBool(), false);
    EXPECT_EQ(read(*engine, "keep-open"), QVariant(true));
    EXPECT_EQ(read(*engine, "pause").toBool(), true);
    EXPECT_DOUBLE_EQ(read(*engine, "network-timeout").toDouble(), 5.0);
    EXPECT_EQ(read(*engine, "hwdec").toString(), "no");
}

TEST(MpvEngineTest, WritersSetTheirPropertiesInTheEngine)
{
    auto engine = makeTestEngine();
    ASSERT_TRUE(engine);
    MpvEngine *player = engine.get();

    awaitTask(applyBuffer(player, 45));
    EXPECT_DOUBLE_EQ(read(*engine, "cache-secs").toDouble(), 45.0);
    EXPECT_EQ(read(*engine, "cache"), QVariant(true));

    const struct {
        int mib;
        qint64 bytes;
    } rewinds[] = {{24, 25165824}, {48, 50331648}};
    for (const auto &r : rewinds) {
        awaitTask(allowRewind(player, r.mib));
        EXPECT_EQ(read(*engine, "demuxer-max-back-bytes").toLongLong(), r.bytes);
    }

    awaitTask(applyFastStart(player, false));
    EXPECT_EQ(read(*engine, "demuxer-lavf-probesize").toLongLong(), 5000000);
    EXPECT_DOUBLE_EQ(read(*engine, "demuxer-lavf-analyzeduration").toDouble(), 0.0);
    EXPECT_EQ(read(*engine, "cache-pause-initial").toBool(), true);
    awaitTask(applyFastStart(player, true));
    EXPECT_EQ(read(*engine, "demuxer-lavf-probesize").toLongLong(), 500000);
    EXPECT_DOUBLE_EQ(read(*engine, "demuxer-lavf-analyzeduration").toDouble(), 1.0);
    EXPECT_EQ(read(*engine, "cache-pause-initial").toBool(), false);

    awaitTask(applyPreview(player));
    EXPECT_EQ(read(*engine, "hls-bitrate").toString(), "min");
    EXPECT_DOUBLE_EQ(read(*engine, "cache-secs").toDouble(), 6.0);
}

TEST(MpvEngineTest, PlaybackPrefsSetOnlyWhatIsGiven)
{
    auto engine = makeTestEngine();
    ASSERT_TRUE(engine);
    const QString engineAgent = read(*engine, "user-agent").toString();

    // Subtitles off, no languages, no agent: only the subtitle track is switched off.
    awaitTask(applyPlaybackPrefs(engine.get(), QString(), QString(), false, QString()));
    EXPECT_TRUE(read(*engine, "alang").toList().isEmpty());
    EXPECT_TRUE(read(*engine, "slang").toList().isEmpty());
    EXPECT_EQ(read(*engine, "sid"), QVariant(false)) << "the engine reads \"no\" back as off";
    EXPECT_EQ(read(*engine, "user-agent").toString(), engineAgent);

    auto second = makeTestEngine();
    awaitTask(applyPlaybackPrefs(second.get(), "spa", "eng", true, "Brintle/1.0"));
    EXPECT_EQ(read(*second, "alang").toList(), QVariantList{"spa"});
    EXPECT_EQ(read(*second, "slang").toList(), QVariantList{"eng"});
    EXPECT_EQ(read(*second, "sid"), QVariant("auto"));
    EXPECT_EQ(read(*second, "user-agent").toString(), "Brintle/1.0");
}

TEST(MpvEngineTest, ShadersGoToAPrivateFolderInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("shaders");
    setShaderFolderForTesting(folder);
    auto engine = makeTestEngine();

    awaitTask(applyShaders(engine.get(), {}));
    EXPECT_FALSE(QDir(folder).exists()) << "no shader: no folder";
    EXPECT_EQ(read(*engine, "glsl-shaders"), QVariant(QVariantList()));

    awaitTask(applyShaders(engine.get(), {{"custom_17", "//!HOOK LUMA\nA"}, {"my shader.v2", "B"}}));
    const QStringList expected = {folder + "/custom_17.glsl", folder + "/my_shader_v2.glsl"};
    QStringList actual;
    for (const QVariant &path : read(*engine, "glsl-shaders").toList())
        actual.append(path.toString());
    EXPECT_EQ(actual, expected);
    QFile first(expected[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "//!HOOK LUMA\nA");
    EXPECT_EQ(QFile::permissions(folder)
                  & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    setShaderFolderForTesting(QString());
}

TEST(MpvEngineTest, OnlyNetworkAddressesOpen)
{
    auto engine = makeTestEngine();
    const char *refused[] = {
        "file:///etc/passwd", "/etc/passwd",        "rtmp://127.0.0.1/live/x", "av://lavfi:testsrc", "edl://x",
        "lavfi://testsrc",    "rtsp://127.0.0.1/x", "mmsh://127.0.0.1/x",      "http:///nohost"};
    for (const char *url : refused) {
        EXPECT_EQ(failureOf([&] { awaitFuture(engine->open(QString::fromLatin1(url))); }),
                  "The player cannot open this kind of address.")
            << url;
    }
    EXPECT_TRUE(MpvEngine::isOpenable("https://127.0.0.1/x.m3u8"));
    EXPECT_TRUE(MpvEngine::isOpenable("udp://239.0.0.1:1234"));
}

TEST(MpvEngineTest, RequestHeadersReachTheServerExactly)
{
    InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    auto engine = makeTestEngine();
    const HeaderList headers = {{"User-Agent", "TestAgent/2.0"},
                                {"Referer", "http://127.0.0.1/page"},
                                {"X-Token", "a, b,c"},
                                {"X-Split", "evil\r\nX-Injected: 1"},
                                {"Bad Name", "x"}};
    QSignalSpy loaded(engine.get(), &MpvEngine::fileLoaded);
    awaitFuture(engine->open(provider.baseUrl() + "/media/clip.ts", headers));
    ASSERT_TRUE(loaded.wait(15000));

    bool seen = false;
    for (const auto &request : provider.server().requests()) {
        if (request.path != "/media/clip.ts")
            continue;
        seen = true;
        auto header = [&](const std::string &name) {
            for (const auto &[key, value] : request.headers) {
                if (key == name)
                    return value;
            }
            return std::string("<none>");
        };
        EXPECT_EQ(header("User-Agent"), "TestAgent/2.0");
        EXPECT_EQ(header("Referer"), "http://127.0.0.1/page");
        EXPECT_EQ(header("X-Token"), "a, b,c") << "a comma does not split the value";
        EXPECT_EQ(header("X-Injected"), "<none>");
        EXPECT_EQ(header("X-Split"), "<none>");
    }
    EXPECT_TRUE(seen);
}

TEST(MpvEngineTest, DisposedEngineFailsEveryCall)
{
    auto engine = makeTestEngine();
    engine->dispose();
    EXPECT_THROW(awaitFuture(engine->setProperty("pause", true)), std::exception);
    EXPECT_THROW(awaitTask(applyBuffer(engine.get(), 10)), std::exception);
    EXPECT_TRUE(awaitTask(readChapters(engine.get())).isEmpty());
}

TEST(MpvEngineTest, OpenCompletesAndTheStreamsFateFollows)
{
    InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    MpvEngineConfig config;
    config.extraOptions.append({QStringLiteral("vo"), QStringLiteral("null")});
    auto engine = makeTestEngine(config);
    QSignalSpy ends(engine.get(), &MpvEngine::endFile);
    EXPECT_EQ(awaitFuture(engine->open(provider.baseUrl() + "/media/nothing-here.mp4")), 0)
        << "a missing stream still opens";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 15000));
    EXPECT_EQ(ends.first().at(0).toString(), "error");
    EXPECT_FALSE(ends.first().at(1).toString().isEmpty());

    // A real clip: tracks, picture size, rate, volume, play-or-pause and read-ahead.
    QSignalSpy loaded(engine.get(), &MpvEngine::fileLoaded);
    awaitFuture(engine->open(provider.baseUrl() + "/media/clip.mp4"));
    ASSERT_TRUE(loaded.wait(15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->videoWidth() == 320 && engine->videoHeight() == 180; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->audioTracks().size() == 3; }, 10000));
    const QList<EngineTrack> audio = engine->audioTracks();
    EXPECT_EQ(audio[0].id, "auto");
    EXPECT_EQ(audio[1].id, "no");
    EXPECT_EQ(audio[2].type, "audio");
    EXPECT_EQ(engine->subtitleTracks().size(), 2) << "only the engine's own choices";
    EXPECT_EQ(engine->videoTracks().size(), 3);

    awaitFuture(engine->setRate(1.5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->rate() == 1.5; }, 5000));
    awaitFuture(engine->setVolume(40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->volume() == 40; }, 5000));
    awaitFuture(engine->selectAudioTrack("no"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->selectedAudioTrack() == "no"; }, 5000));

    ASSERT_TRUE(engine->paused());
    awaitFuture(engine->playOrPause());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->paused(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->bufferedSeconds() > 0; }, 10000));
    awaitFuture(engine->playOrPause());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->paused(); }, 5000));
}

TEST(MpvEngineTest, SubtitleTextFollowsTheLineOfTheChosenTrack)
{
    InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    MpvEngineConfig config;
    config.extraOptions.append({QStringLiteral("vo"), QStringLiteral("null")});
    auto engine = makeTestEngine(config);
    awaitFuture(engine->open(provider.baseUrl() + "/media/subs.mkv"));
    awaitFuture(engine->play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->subtitleText() == "First subtitle"; }, 15000))
        << engine->subtitleText().toStdString();
    EXPECT_EQ(read(*engine, "sub-visibility").toBool(), false) << "told while the engine draws none itself";
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->subtitleText() == "Second subtitle"; }, 10000));

    awaitFuture(engine->selectSubtitleTrack(QStringLiteral("no")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->subtitleText().isEmpty(); }, 5000)) << "no track, no line";
}
