// The network search over a real avahi-daemon in a network namespace of its own, with a
// receiver on 127.0.0.1 announced by avahi-publish. Machines that cannot start that daemon skip
// these tests and print why.
#include "platform/avahi_dns_sd.h"
#include "services/cast/cast_service.h"
#include "support/avahi_sandbox.h"
#include "support/await_task.h"
#include "support/fake_cast_receiver.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Shares one daemon among its tests but gives each a new controller. Announcements belong to the
// shared daemon, so each test has to leave it without any.
class AvahiDnsSdTest : public ::testing::Test
{
protected:
    // One daemon for the program: the D-Bus library reads the system bus address only once.
    static void SetUpTestSuite()
    {
        s_avahi = new test::AvahiSandbox;
        s_started = s_avahi->start();
        // The bus address is replaced only after a successful start, and before a test creates its
        // AvahiDnsSd.
        if (s_started) {
            s_savedBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_avahi->busAddress().toUtf8());
        }
    }
    static void TearDownTestSuite()
    {
        if (s_started) {
            // qgetenv gives an empty array for an unset variable, so empty is restored by
            // unsetting.
            if (s_savedBus.isEmpty())
                qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
            else
                qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_savedBus);
        }
        delete s_avahi;
        s_avahi = nullptr;
    }
    void SetUp() override
    {
        // The sandbox object is kept after a failed start because its error text is needed here.
        if (!s_started)
            GTEST_SKIP() << "no private avahi-daemon on this machine: " << s_avahi->error().toStdString();
        m_cast.setDnsSd(std::make_shared<AvahiDnsSd>());
        // The second value is the length of the search, which the first test measures.
        m_cast.setTimings(CastTimings{3000ms, 1500ms});
    }
    void TearDown() override
    {
        // Also runs after a skipped SetUp. Anything still announced would turn up in the next
        // test's scan.
        if (s_avahi)
            s_avahi->withdrawAll();
    }

    static inline test::AvahiSandbox *s_avahi = nullptr;
    static inline QByteArray s_savedBus;
    static inline bool s_started = false;
    // Bound when the fixture is constructed, which works because SetUpTestSuite has set the
    // pointer by then, even if the daemon failed to start.
    test::AvahiSandbox &m_avahi = *s_avahi;
    CastController m_cast;
};

// First: announcements withdrawn later may linger in the daemon's cache.
TEST_F(AvahiDnsSdTest, NothingPublishedFindsNoDevicesAfterTheSearch)
{
    QElapsedTimer clock;
    clock.start();
    test::awaitTask(m_cast.scan());
    // Sits 100 ms below the 1500 ms search, so a timer firing slightly early does not fail the
    // test.
    EXPECT_GE(clock.elapsed(), 1400) << "the search ran its length";
    EXPECT_TRUE(m_cast.devices().empty());
    EXPECT_FALSE(m_cast.error()) << "none found is not an error: " << m_cast.error().value_or(QString()).toStdString();
}

TEST_F(AvahiDnsSdTest, ScanListsThePublishedReceiverAndCastsToIt)
{
    test::FakeCastReceiver receiver;
    ASSERT_TRUE(m_avahi.publish("Chromecast-5f1e", "_googlecast._tcp", receiver.serverPort(),
                                {"id=5f1e", "md=Chromecast", "fn=Test Room"}))
        << m_avahi.error().toStdString();
    // Without md and fn entries the display name falls back to the service name; the receiver
    // above gets "Chromecast - Test Room" from its two.
    ASSERT_TRUE(m_avahi.publish("Nameless-9", "_googlecast._tcp", receiver.serverPort(), {"id=9"}))
        << m_avahi.error().toStdString();
    ASSERT_TRUE(m_avahi.publish("Printer", "_ipp._tcp", 631, {})) << m_avahi.error().toStdString();

    test::awaitTask(m_cast.scan());
    EXPECT_FALSE(m_cast.error()) << m_cast.error().value_or(QString()).toStdString();
    std::vector<CastDevice> devices = m_cast.devices();
    // Answers may arrive in any order, so the list is sorted before it is compared as a whole.
    std::sort(devices.begin(), devices.end(),
              [](const CastDevice &a, const CastDevice &b) { return a.serviceName < b.serviceName; });
    const std::vector<CastDevice> expected{
        {"Chromecast-5f1e", "Chromecast - Test Room", "127.0.0.1", receiver.serverPort()},
        {"Nameless-9", "Nameless-9", "127.0.0.1", receiver.serverPort()},
    };
    EXPECT_EQ(devices, expected) << "each receiver once, with its display name and host; no printer";

    // The address found is where the stream goes.
    ASSERT_FALSE(devices.empty());
    const bool cast = test::awaitTask(
        m_cast.play(devices.front(), false, {}, QStringLiteral("Film"), QStringLiteral("http://provider.test/f.mp4")));
    EXPECT_TRUE(cast);
    // A true result from play() does not show that the receiver has handled the request, so its
    // own record is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !receiver.ofType(QStringLiteral("LOAD")).isEmpty(); }, 5000));
    // The receiver is local and is destroyed before the fixture's controller, so casting ends
    // first.
    test::awaitTask(m_cast.stop());
}

// Stands outside the fixture, so it also runs on machines where the daemon tests are skipped.
TEST(AvahiDnsSdWithoutDaemonTest, AMissingDaemonIsAPlainFailure)
{
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QTemporaryDir empty;
    // The temporary directory is new and holds no socket, so connecting to this path has to fail.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + empty.filePath("no_bus")).toUtf8());
    CastController cast;
    cast.setDnsSd(std::make_shared<AvahiDnsSd>());
    cast.setTimings(CastTimings{1000ms, 300ms});
    test::awaitTask(cast.scan());
    ASSERT_TRUE(cast.error());
    EXPECT_TRUE(cast.error()->startsWith("Could not search the network: the network's device search"))
        << cast.error()->toStdString();
    if (saved.isEmpty())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
}

} // namespace
