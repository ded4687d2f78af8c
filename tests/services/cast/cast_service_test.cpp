// The cast controller with the real link against a receiver on 127.0.0.1 over TLS: the order of
// the handshake, the exact messages, one connection per device, the receiver's answers, and the
// link's defences against a peer that sends what a receiver would not.
#include "services/cast/cast_service.h"

#include "platform/json_preferences_store.h"
#include "services/cast/cast_trust.h"
#include "support/await_task.h"
#include "support/fake_cast_receiver.h"
#include "support/message_log.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;
using test::FakeCastReceiver;

namespace {

// The user and password part of the path holds the word "secret", which the log check of the
// handshake test searches for.
const QString kFilm = QStringLiteral("http://provider.test/movie/user/secret/42.mkv");
const QString kChannel = QStringLiteral("http://provider.test/live/user/secret/7.m3u8?token=abc");

class CastServiceTest : public ::testing::Test
{
protected:
    // The first timing is the wait for the launch, cut to 800 ms so that the failing launch ends
    // soon. The 3 s heartbeat makes it unlikely that a PING lands among the opening messages,
    // which the handshake test reads by index.
    void SetUp() override
    {
        m_cast.setTimings(CastTimings{800ms, 200ms});
        useHeartbeat(3s);
    }

    // Replaces the factory with one that makes real links with this interval. The interval is
    // captured by value because the factory runs later, when a link is made. Call it before
    // play(): a link that already exists keeps the interval it was built with.
    void useHeartbeat(std::chrono::milliseconds every)
    {
        m_cast.setLinkFactory([every](const CastDevice &device) { return std::make_unique<RealLink>(device, every); });
    }

    // Runs the cast to its end and returns its result. The controller takes live, poster and title
    // before the address, in another order than this helper, and the title is fixed.
    bool play(const CastDevice &device, const QString &url = kFilm, bool live = false,
              const QString &poster = QStringLiteral("http://img.test/p.jpg"))
    {
        return test::awaitTask(m_cast.play(device, live, poster, QStringLiteral("The Film"), url));
    }

    // Waits until the receiver has `count` messages of `type`.
    bool waitFor(const FakeCastReceiver &receiver, const QString &type, int count = 1)
    {
        // The count is a total since the receiver was made, not the number of new messages, so a
        // second LOAD is awaited with 2. qWaitFor keeps processing events, which lets the link
        // make progress meanwhile; after 5 s it gives up and returns false.
        return QTest::qWaitFor([&] { return receiver.ofType(type).size() >= count; }, 5000);
    }

    // Members are destroyed in reverse order, so the controller and its link go first while the
    // receiver still exists.
    FakeCastReceiver m_receiver;
    CastController m_cast;
};

TEST_F(CastServiceTest, HandshakeThenLaunchThenTheExactLoad)
{
    // Declared before the cast so that it also catches the lines logged while connecting.
    const test::MessageLog log;
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD")));
    const QList<FakeCastReceiver::Message> &got = m_receiver.messages();
    // Stops the test here if messages are missing, since the indexed reads below would otherwise
    // run past the end of the list.
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[0].type(), "CONNECT");
    EXPECT_EQ(got[0].ns, QLatin1String(castns::kConnection));
    EXPECT_EQ(got[0].destination, "receiver-0");
    EXPECT_EQ(got[1].ns, QLatin1String(castns::kReceiver));
    // LAUNCH carries request id 1 and the LOAD that follows carries 2.
    EXPECT_EQ(got[1].payload, QJsonObject({{"type", "LAUNCH"}, {"appId", "CC1AD845"}, {"requestId", 1}}));
    EXPECT_EQ(got[2].type(), "CONNECT") << "then the application's transport";
    EXPECT_EQ(got[2].destination, QLatin1String(FakeCastReceiver::kTransport));
    const FakeCastReceiver::Message load = m_receiver.ofType(QStringLiteral("LOAD")).first();
    EXPECT_EQ(load.ns, QLatin1String(castns::kMedia));
    EXPECT_EQ(load.destination, QLatin1String(FakeCastReceiver::kTransport));
    // The payload is compared as a whole object, so a missing, changed or added member fails,
    // while the order of members does not matter.
    const QJsonObject expected = QJsonDocument::fromJson(R"({"type": "LOAD", "requestId": 2, "autoplay": true,
        "currentTime": 0, "media": {"contentId": "http://provider.test/movie/user/secret/42.mkv",
        "contentType": "video/x-matroska", "streamType": "BUFFERED", "metadata": {"metadataType": 0,
        "title": "The Film", "images": [{"url": "http://img.test/p.jpg"}]}}})")
                                     .object();
    EXPECT_EQ(load.payload, expected);
    EXPECT_TRUE(m_cast.linked());
    EXPECT_EQ(m_cast.device()->serviceName, "Chromecast-1");
    EXPECT_EQ(m_cast.title(), std::optional<QString>(QStringLiteral("The Film")));
    EXPECT_FALSE(m_cast.connecting());
    EXPECT_FALSE(m_cast.error());
    // The address contains "secret", so any logged line that holds the full address fails here.
    for (const QString &line : log.texts())
        EXPECT_FALSE(line.contains("secret")) << "the stream address is never logged: " << line.toStdString();
}

TEST_F(CastServiceTest, ContentAndStreamTypesFollowTheAddress)
{
    const struct {
        QString url;
        bool live;
        QString poster;
        QString contentType;
        QString streamType;
    } cases[] = {
        {kChannel, true, {}, "application/x-mpegURL", "LIVE"},
        {kFilm, false, {}, "video/x-matroska", "BUFFERED"},
        {"http://provider.test/play/abc", false, {}, "video/mp4", "BUFFERED"},
    };
    // One receiver serves all rows and its messages pile up, so the count to wait for grows by one
    // per row and the last LOAD is the current row's.
    int loads = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(play(m_receiver.device(), c.url, c.live, c.poster)) << c.url.toStdString();
        ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD"), ++loads));
        const QJsonObject media = m_receiver.ofType(QStringLiteral("LOAD")).last().payload["media"].toObject();
        EXPECT_EQ(media["contentId"].toString(), c.url);
        EXPECT_EQ(media["contentType"].toString(), c.contentType) << c.url.toStdString();
        EXPECT_EQ(media["streamType"].toString(), c.streamType) << c.url.toStdString();
        EXPECT_FALSE(media["metadata"].toObject().contains("images")) << "no poster, no images";
    }
}

// Request ids run on across casts and devices. Here LAUNCH is 1, the two LOADs are 2 and 3, and
// the LOAD on the other device is 4, so the second LAUNCH takes no number from the sequence.
TEST_F(CastServiceTest, SecondCastReusesTheConnectionAnotherDeviceClosesIt)
{
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD"), 2));
    const QList<FakeCastReceiver::Message> loads = m_receiver.ofType(QStringLiteral("LOAD"));
    EXPECT_EQ(loads[0].payload["requestId"].toInt(), 2);
    EXPECT_EQ(loads[1].payload["requestId"].toInt(), 3);
    // A second cast to the linked device sends only another LOAD: there is still one connection
    // and one LAUNCH.
    EXPECT_EQ(m_receiver.connections(), 1);
    EXPECT_EQ(m_receiver.ofType(QStringLiteral("LAUNCH")).size(), 1);

    // A second receiver under a different service name, which is what makes the controller leave
    // the first one.
    FakeCastReceiver other;
    ASSERT_TRUE(play(other.device(QStringLiteral("Chromecast-2"), QStringLiteral("Bedroom"))));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("CLOSE")));
    EXPECT_EQ(m_receiver.ofType(QStringLiteral("CLOSE")).first().ns, QLatin1String(castns::kConnection));
    // CLOSE is only a message; the end of the connection itself is awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_receiver.linked(); }, 5000)) << "the old connection ends";
    ASSERT_TRUE(waitFor(other, QStringLiteral("LOAD")));
    EXPECT_EQ(other.ofType(QStringLiteral("LOAD")).first().payload["requestId"].toInt(), 4);
    EXPECT_EQ(m_cast.device()->serviceName, "Chromecast-2");
    EXPECT_EQ(m_receiver.ofType(QStringLiteral("LOAD")).size(), 2) << "the old device got nothing more";

    // stop() also forgets the device, so neither a link nor a device is left afterwards.
    test::awaitTask(m_cast.stop());
    ASSERT_TRUE(waitFor(other, QStringLiteral("CLOSE")));
    EXPECT_FALSE(m_cast.linked());
    EXPECT_FALSE(m_cast.device());
}

TEST_F(CastServiceTest, PauseAndPlayOnlyAfterAMediaStatus)
{
    // The LOAD stays unanswered, so the controller has no media session id until the test sends a
    // status itself.
    m_receiver.answerLoads = false;
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD")));
    m_cast.togglePause();
    // That nothing was sent can only be seen by giving a wrong PAUSE time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(m_receiver.ofType(QStringLiteral("PAUSE")).isEmpty()) << "no media session known yet";

    m_receiver.sendMediaStatus(QStringLiteral("PLAYING"));
    // The receiver having sent the status is not enough; the controller must have read it, or the
    // next toggle would again do nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cast.mediaSessionId().has_value(); }, 5000));
    m_cast.togglePause();
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("PAUSE")));
    const QJsonObject pause = m_receiver.ofType(QStringLiteral("PAUSE")).first().payload;
    // Id 3 follows LAUNCH 1 and LOAD 2, which shows that the earlier toggle without a session used
    // up no number. The session id 7 comes from the receiver's status.
    EXPECT_EQ(pause, QJsonObject({{"type", "PAUSE"}, {"mediaSessionId", 7}, {"requestId", 3}}));
    EXPECT_FALSE(m_cast.paused()) << "paused changes with the receiver's next status only";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cast.paused(); }, 5000));
    // The controller now knows it is paused, so the same call sends PLAY instead of PAUSE.
    m_cast.togglePause();
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("PLAY")));
    EXPECT_EQ(m_receiver.ofType(QStringLiteral("PLAY")).first().payload["requestId"].toInt(), 4);

    // Stop ends the media session first: closing alone would leave the receiver playing.
    test::awaitTask(m_cast.stop());
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("CLOSE")));
    const QList<FakeCastReceiver::Message> stops = m_receiver.ofType(QStringLiteral("STOP"));
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops.first().ns, QLatin1String(castns::kMedia));
    EXPECT_EQ(stops.first().payload, QJsonObject({{"type", "STOP"}, {"mediaSessionId", 7}, {"requestId", 5}}));
    const QList<FakeCastReceiver::Message> &all = m_receiver.messages();
    // Gives the position of the first message of a type. A type that never came would give the
    // size of the list, but both STOP and CLOSE are known to have arrived by now.
    const auto at = [&](const QString &type) {
        return std::ranges::find_if(all, [&](const auto &m) { return m.type() == type; }) - all.begin();
    };
    EXPECT_LT(at(QStringLiteral("STOP")), at(QStringLiteral("CLOSE")));
}

TEST_F(CastServiceTest, NoReceiverStatusFailsAfterTheLaunchWait)
{
    // The connection succeeds but no receiver status comes, so the launch wait of 800 ms has to
    // run out before play() returns false.
    m_receiver.withholdStatus = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(play(m_receiver.device()));
    // The bound lies 100 ms under the wait set in SetUp, which leaves room for a timer that fires
    // a little early.
    EXPECT_GE(clock.elapsed(), 700) << "it waited for the launch";
    EXPECT_EQ(
        m_cast.error(),
        std::optional<QString>(QStringLiteral("Could not cast to Chromecast - Living Room. Is it on the same Wi-Fi?")));
    EXPECT_FALSE(m_cast.linked());
    EXPECT_FALSE(m_cast.connecting());
    // Without a status there is no application transport to address, so no LOAD goes out, and the
    // half-made link is closed as well.
    EXPECT_TRUE(m_receiver.ofType(QStringLiteral("LOAD")).isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_receiver.linked(); }, 5000));
}

TEST_F(CastServiceTest, ADeviceThatDoesNotAnswerFails)
{
    FakeCastReceiver gone;
    // The device is described while its receiver is still open, and the receiver is closed before
    // the cast, so play() fails on connecting rather than on the launch wait.
    CastDevice device = gone.device(QStringLiteral("Gone"), QStringLiteral("Kitchen"));
    gone.close(); // nothing listens there any more
    EXPECT_FALSE(play(device));
    EXPECT_EQ(m_cast.error(),
              std::optional<QString>(QStringLiteral("Could not cast to Kitchen. Is it on the same Wi-Fi?")));
}

TEST_F(CastServiceTest, IdleWithErrorTellsTheUserAndKeepsTheSession)
{
    m_receiver.idleError = true;
    // play() succeeds although the stream cannot be played, because the receiver reports that
    // later in a media status. The error therefore has to be awaited on its own.
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cast.error().has_value(); }, 5000));
    EXPECT_EQ(*m_cast.error(), "The device could not play this stream.");
    EXPECT_TRUE(m_cast.linked());
}

TEST_F(CastServiceTest, TheReceiverClosingClearsTheState)
{
    ASSERT_TRUE(play(m_receiver.device()));
    int changes = 0;
    // Connected after play() so that only the changes caused by the hang-up are counted.
    QObject::connect(&m_cast, &CastController::changed, [&] { ++changes; });
    m_receiver.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_cast.linked(); }, 5000));
    EXPECT_FALSE(m_cast.device());
    EXPECT_FALSE(m_cast.title());
    EXPECT_FALSE(m_cast.error()) << "silently";
    EXPECT_GE(changes, 1);
}

TEST_F(CastServiceTest, OutsideInputIsDroppedOrEndsTheLink)
{
    // This has to come before play(), which builds the link with the interval in force at that
    // moment.
    useHeartbeat(150ms); // so that the link's own PINGs show
    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD")));
    // A payload that is not a JSON object is dropped; the link stays and still reads.
    for (const QByteArray &text : {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("\"text\"")})
        m_receiver.sendPayload(text);
    // Messages on one connection arrive in order, so once this status has taken effect the three
    // bad payloads before it have been read and dropped.
    m_receiver.sendMediaStatus(QStringLiteral("PAUSED"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cast.paused(); }, 5000));
    EXPECT_TRUE(m_cast.linked());

    // PINGs are answered.
    m_receiver.sendPing();
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("PONG")));
    EXPECT_EQ(m_receiver.ofType(QStringLiteral("PONG")).first().ns, QLatin1String(castns::kHeartbeat));
    // With a 150 ms interval the link's own PING falls well inside the 5 s wait; at the fixture's
    // 3 s it would take much longer.
    EXPECT_TRUE(waitFor(m_receiver, QStringLiteral("PING"))) << "and the link sends its own";

    // A frame of 70 KiB closes the link.
    m_receiver.sendPayload(QByteArray(qsizetype{70} * 1024, 'x'));
    // The payload is 71,680 bytes of the letter x. Unlike the short bad texts above, which are
    // dropped one by one, its size ends the link and clears the device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_cast.linked(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_receiver.linked(); }, 5000));
    EXPECT_FALSE(m_cast.device());
}

TEST_F(CastServiceTest, ScanKeepsDevicesOnFailureAndRunsOnce)
{
    int searches = 0;
    bool fail = false;
    // The lambda is a coroutine that captures by reference, so the controller must keep it, and
    // the counter and flag must stay alive, until each search has ended. That is why both scans
    // below are awaited before the test goes on.
    m_cast.setSearch([&]() -> QCoro::Task<std::vector<CastDevice>> {
        ++searches;
        // The pause keeps the first search open long enough for a second scan to overlap it.
        co_await QCoro::sleepFor(100ms);
        // Thrown after the pause, so the exception reaches scan() through its co_await; its text
        // becomes the end of the error message.
        if (fail)
            throw std::runtime_error("the network is down");
        co_return std::vector<CastDevice>{m_receiver.device()};
    });
    // The scan starts running at the call and stops at the search's pause, so scanning() is
    // already true before anything is awaited.
    auto first = m_cast.scan();
    EXPECT_TRUE(m_cast.scanning());
    test::awaitTask(m_cast.scan()); // a second scan while scanning does nothing
    test::awaitTask(std::move(first));
    EXPECT_EQ(searches, 1);
    EXPECT_FALSE(m_cast.scanning());
    ASSERT_EQ(m_cast.devices().size(), 1U);

    // The search reads the flag by reference, so the function set above now fails without being
    // replaced.
    fail = true;
    test::awaitTask(m_cast.scan());
    EXPECT_EQ(m_cast.error(),
              std::optional<QString>(QStringLiteral("Could not search the network: the network is down")));
    EXPECT_EQ(m_cast.devices().size(), 1U) << "the earlier devices stay";
    EXPECT_FALSE(m_cast.scanning());
}

TEST_F(CastServiceTest, WithoutANetworkSearchTheScanSaysSo)
{
    // The fixture sets no search function, so scan() must end with an error instead of calling an
    // empty one. Only the start of the text is checked, as the reason after it is free.
    test::awaitTask(m_cast.scan());
    ASSERT_TRUE(m_cast.error());
    EXPECT_TRUE(m_cast.error()->startsWith("Could not search the network: ")) << m_cast.error()->toStdString();
}

// The first certificate a device presents is pinned by its name; another one later ends the link
// before anything is sent, and the pin stays.
TEST_F(CastServiceTest, AReceiverIsPinnedOnFirstUseAndAnotherCertificateIsRefused)
{
    // Declared before the store so that the directory is removed after it.
    QTemporaryDir dir;
    auto prefs = std::make_shared<JsonPreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    prefs->open();
    m_cast.setTrust(std::make_shared<CastTrust>(prefs));
    // The fixture's factory gives its links no trust, so no certificate would be checked. This one
    // asks the controller for its trust each time a link is made.
    m_cast.setLinkFactory([this](const CastDevice &device) {
        return std::make_unique<RealLink>(device, RealLink::kHeartbeat, m_cast.trust());
    });
    // Reads the pins afresh from the preferences, where they are one JSON text that maps service
    // names to fingerprints. With nothing stored the result is an empty object.
    const auto pins = [&] {
        return QJsonDocument::fromJson(prefs->getString("castPins").value_or("").toUtf8()).object();
    };

    ASSERT_TRUE(play(m_receiver.device()));
    ASSERT_TRUE(waitFor(m_receiver, QStringLiteral("LOAD")));
    const QString pinned = pins().value(QStringLiteral("Chromecast-1")).toString();
    EXPECT_EQ(pinned.size(), 64) << "a SHA-256 in hex";
    // A second cast to a linked device reuses its connection, so only stopping first makes the
    // next play() do a new TLS handshake and compare the certificate with the pin.
    test::awaitTask(m_cast.stop());
    ASSERT_TRUE(play(m_receiver.device())) << "the pinned certificate again";
    test::awaitTask(m_cast.stop());

    // Another receiver answering under the same device's name.
    FakeCastReceiver impostor;
    // device() without arguments gives the name Chromecast-1, the one pinned above, while this
    // receiver presents another certificate.
    EXPECT_FALSE(play(impostor.device()));
    ASSERT_TRUE(m_cast.error());
    EXPECT_EQ(*m_cast.error(),
              "Did not cast to Chromecast - Living Room: it is not the device you cast to before (its "
              "identity changed). Nothing was sent to it.");
    // Leaves time for a message sent in error to arrive, so that the empty list means something.
    QTest::qWait(200);
    EXPECT_TRUE(impostor.messages().isEmpty()) << "not even the connection's first message";
    EXPECT_FALSE(m_cast.linked());
    EXPECT_EQ(pins().value(QStringLiteral("Chromecast-1")).toString(), pinned);

    // The same receiver under another name is another device: pinned on first use.
    EXPECT_TRUE(play(impostor.device(QStringLiteral("Chromecast-2"), QStringLiteral("Bedroom"))));
    // The refused certificate is now pinned for Chromecast-2, beside the unchanged pin of
    // Chromecast-1.
    EXPECT_EQ(pins().size(), 2);
}

TEST(CastTrust, PinsAndConsentAreKept)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The inner scope ends the first store and trust, so what the second pair knows must have
        // come from the file.
        auto prefs = std::make_shared<JsonPreferencesStore>(file);
        prefs->open();
        CastTrust trust(prefs);
        EXPECT_FALSE(trust.consented(QStringLiteral("Chromecast-1")));
        trust.consent(QStringLiteral("Chromecast-1"));
        // Consenting twice must store the name once, which the list read back below confirms.
        trust.consent(QStringLiteral("Chromecast-1"));
        // An unknown name answers first and stores the certificate as its pin, with no separate
        // call to save it.
        EXPECT_EQ(trust.check(QStringLiteral("Chromecast-1"), QByteArray(32, 'a')), CastTrust::Pin::first);
    }
    auto prefs = std::make_shared<JsonPreferencesStore>(file);
    prefs->open();
    CastTrust trust(prefs);
    EXPECT_TRUE(trust.consented(QStringLiteral("Chromecast-1")));
    EXPECT_FALSE(trust.consented(QStringLiteral("Chromecast-2")));
    EXPECT_EQ(prefs->getStringList("castConsent"), QStringList{QStringLiteral("Chromecast-1")});
    // Known after reopening shows that the pin was written. The next check passes other bytes and
    // gets changed, and the one after it shows that the stored pin was not replaced by them.
    EXPECT_EQ(trust.check(QStringLiteral("Chromecast-1"), QByteArray(32, 'a')), CastTrust::Pin::known);
    EXPECT_EQ(trust.check(QStringLiteral("Chromecast-1"), QByteArray(32, 'b')), CastTrust::Pin::changed);
    EXPECT_EQ(trust.check(QStringLiteral("Chromecast-1"), QByteArray(32, 'a')), CastTrust::Pin::known)
        << "a refused certificate leaves the pin alone";
}

} // namespace
