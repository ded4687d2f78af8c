// The pairing dialog over a real session on 127.0.0.1, answered as a phone would with an HTTP
// client: the drawn QR code read back by a QR reader, the first source closing the dialog, the
// session ending with the dialog (also while it still starts), the failure text, and the setup
// screen adding what a phone sent against a real provider and AppState.
#include "screens/setup/pairing_dialog.h"

#include "screens/setup/setup_screen.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/popup_scene.h"

#include <QCoroTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

PairingStarter onLoopback(std::chrono::milliseconds lifetime = kPairingLifetime)
{
    return [lifetime] {
        PairingOptions options;
        options.host = QStringLiteral("127.0.0.1");
        options.lifetime = lifetime;
        return startPairing(options);
    };
}

std::string formOf(const std::vector<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    return body.toStdString();
}

// Sends a form to the page at `url` as a phone would; the answer's status, or -1 without one.
int sendForm(const QString &url, const std::string &body)
{
    const QUrl page(url);
    httplib::Client client(page.host().toStdString(), page.port());
    client.set_read_timeout(10s);
    const httplib::Result answer = client.Post("/add", body, "application/x-www-form-urlencoded");
    return answer ? answer->status : -1;
}

bool refuses(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2s);
    const httplib::Result answer = client.Get("/");
    return !answer && answer.error() == httplib::Error::Connection;
}

// Presses the named button of the open dialog once it shows.
void click(test::PopupScene &scene, const QString &name)
{
    QQuickItem *button = scene.waitFor(name);
    ASSERT_TRUE(button) << name.toStdString();
    QMetaObject::invokeMethod(button, "clicked");
}

class PairingDialogTest : public ::testing::Test
{
protected:
    QString shown(const QString &name)
    {
        QQuickItem *item = m_scene.find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    void click(const QString &name) { ::click(m_scene, name); }
    bool dialogGone()
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *dialog = m_scene.find(QStringLiteral("content"));
                return !dialog || !dialog->isVisible();
            },
            5000);
    }
    // The address and PIN the dialog shows once its session runs.
    bool waitRunning()
    {
        QQuickItem *running = m_scene.waitFor(QStringLiteral("running"));
        return running && !shown(QStringLiteral("pin")).isEmpty();
    }

    test::PopupScene m_scene;
};

TEST_F(PairingDialogTest, TheCodeReadsAsTheAddressShownAndTheFirstSourceWins)
{
    QCoro::Task<std::optional<Source>> pairing = showPairingDialog(m_scene.caller(), onLoopback());
    ASSERT_TRUE(waitRunning());
    EXPECT_EQ(shown("title"), "Set up from your phone");
    const QString url = shown(QStringLiteral("url"));
    const QString pin = shown(QStringLiteral("pin"));
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:")) << url.toStdString();
    EXPECT_TRUE(m_scene.find(QStringLiteral("cancel"))->hasActiveFocus()) << "Cancel has the first focus";
    // The smallest code that holds it at level L: version 2 takes up to 32 bytes.
    EXPECT_EQ(m_scene.find(QStringLiteral("qr"))->property("modules").toInt(), 25);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("dialog.png"));
    ASSERT_TRUE(m_scene.view().grabWindow().save(picture));
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(reader.isEmpty()) << "zbarimg (zbar-tools) is needed";
    QProcess zbar;
    zbar.start(reader, {QStringLiteral("--raw"), QStringLiteral("-q"), picture});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url) << "the drawn code is the address shown";

    // Two phones, one after the other, before the dialog had a chance to close: both are told
    // "Sent", and the first one's source is the dialog's.
    const auto form = [&](const QString &name) {
        return formOf({{"pin", pin}, {"type", "m3u"}, {"name", name}, {"url", "http://lists.example/tv.m3u"}});
    };
    EXPECT_EQ(sendForm(url, form("First")), 200);
    EXPECT_EQ(sendForm(url, form("Second")), 200);
    const std::optional<Source> source = test::awaitTask(std::move(pairing));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->name, "First");
    EXPECT_EQ(source->type, SourceType::m3u);
    EXPECT_EQ(source->url, "http://lists.example/tv.m3u");
    EXPECT_TRUE(dialogGone());
    EXPECT_TRUE(refuses(QUrl(url).port())) << "the session ended with the dialog";
}

TEST_F(PairingDialogTest, CancelEndsTheSessionAlsoWhileItStarts)
{
    struct Started {
        QPointer<PairingSession> session;
        int port = 0;
    };
    auto started = std::make_shared<Started>();
    // The session starts only once the test opens the gate.
    auto gate = std::make_shared<bool>(false);
    // Without captures: the dialog drops its starter when it ends, while this still waits.
    auto startLater = [](std::shared_ptr<Started> into,
                         std::shared_ptr<bool> open) -> QCoro::Task<std::unique_ptr<PairingSession>> {
        while (!*open)
            co_await QCoro::sleepFor(10ms);
        std::unique_ptr<PairingSession> session = co_await onLoopback()();
        into->session = session.get();
        into->port = session->port();
        co_return session;
    };
    PairingStarter slow = [started, gate, startLater] { return startLater(started, gate); };
    QCoro::Task<std::optional<Source>> pairing = showPairingDialog(m_scene.caller(), slow);
    ASSERT_TRUE(m_scene.waitFor(QStringLiteral("starting")));
    click(QStringLiteral("cancel"));
    EXPECT_FALSE(test::awaitTask(std::move(pairing)));
    *gate = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->port != 0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started->session; }, 5000)) << "closed once it had started";
    EXPECT_TRUE(refuses(started->port));

    // Running, then cancelled.
    pairing = showPairingDialog(m_scene.caller(), onLoopback());
    ASSERT_TRUE(waitRunning());
    const int port = QUrl(shown(QStringLiteral("url"))).port();
    EXPECT_FALSE(refuses(port));
    click(QStringLiteral("cancel"));
    EXPECT_FALSE(test::awaitTask(std::move(pairing)));
    EXPECT_TRUE(refuses(port));
}

TEST_F(PairingDialogTest, NoSessionShowsTheFailure)
{
    struct Case {
        const char *name;
        PairingStarter start;
    };
    const Case cases[] = {
        {"no address to offer",
         [] {
             PairingOptions options;
             options.addresses = [] { return QStringList{"127.0.0.1", "169.254.7.7"}; };
             return startPairing(options);
         }},
        // An address of no interface here: the server cannot listen on it.
        {"the server cannot listen",
         [] {
             PairingOptions options;
             options.host = QStringLiteral("203.0.113.9");
             return startPairing(options);
         }},
    };
    for (const Case &c : cases) {
        QCoro::Task<std::optional<Source>> pairing = showPairingDialog(m_scene.caller(), c.start);
        QQuickItem *failed = m_scene.waitFor(QStringLiteral("failed"));
        ASSERT_TRUE(failed) << c.name;
        EXPECT_EQ(failed->property("text").toString(),
                  "This device has no home-network address to share. Connect it to your Wi-Fi or Ethernet and try "
                  "again, or type the login here.")
            << c.name;
        EXPECT_FALSE(m_scene.find(QStringLiteral("running"))->isVisible()) << c.name;
        click(QStringLiteral("cancel"));
        EXPECT_FALSE(test::awaitTask(std::move(pairing))) << c.name;
        ASSERT_TRUE(dialogGone()) << c.name;
    }
}

TEST_F(PairingDialogTest, AnExpiredSessionStopsAnsweringWhileTheDialogStays)
{
    QCoro::Task<std::optional<Source>> pairing = showPairingDialog(m_scene.caller(), onLoopback(300ms));
    ASSERT_TRUE(waitRunning());
    const QString url = shown(QStringLiteral("url"));
    const QString pin = shown(QStringLiteral("pin"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return refuses(QUrl(url).port()); }, 5000));
    EXPECT_EQ(shown(QStringLiteral("url")), url) << "the old address stays shown";
    EXPECT_EQ(shown(QStringLiteral("pin")), pin);
    click(QStringLiteral("cancel"));
    EXPECT_FALSE(test::awaitTask(std::move(pairing)));
}

// The doors the program installs, with the session on the loopback address.
class LoopbackDoors : public SetupDoors
{
public:
    [[nodiscard]] bool pairingAvailable() const override { return true; }
    QCoro::Task<std::optional<Source>> pair(QQuickItem *context) override
    {
        return showPairingDialog(context, onLoopback());
    }
};

class PairingSetupTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        m_setup.setApp(&state());
        SetupDoors::install(std::make_shared<LoopbackDoors>());
    }
    void TearDown() override { SetupDoors::install(nullptr); }

    // Opens pairing from the setup screen and sends `fields` (with the right PIN) from a phone.
    QCoro::Task<> pairWith(std::vector<std::pair<QString, QString>> fields)
    {
        QCoro::Task<> pairing = m_setup.pairSource(m_scene.caller());
        QQuickItem *pin = m_scene.waitFor(QStringLiteral("pin"));
        EXPECT_TRUE(pin);
        if (pin) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !pin->property("text").toString().isEmpty(); }, 5000));
            fields.emplace_back("pin", pin->property("text").toString());
            const QString url = m_scene.find(QStringLiteral("url"))->property("text").toString();
            EXPECT_EQ(sendForm(url, formOf(fields)), 200);
        }
        return pairing;
    }

    test::PopupScene m_scene;
    SetupModel m_setup;
};

TEST_F(PairingSetupTest, APhonesSourceIsAddedAndAnotherLoginUnderItsNameIsAskedAbout)
{
    EXPECT_TRUE(m_setup.pairingShown());
    const QString link = test::playlistLinkOf(m_provider);
    test::awaitTask(pairWith({{"type", "xtream"}, {"name", "My Provider"}, {"url", link}}));
    ASSERT_TRUE(
        test::AppStateHarness::waitUntil([&] { return state().hasActive() && !state().library().loading(); }, 30s));
    EXPECT_EQ(state().activeName(), "My Provider");
    EXPECT_EQ(state().library().loadError(), std::nullopt);
    ASSERT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(state().sourceBook().sources().front().user, m_provider.user());
    EXPECT_FALSE(state().library().catalog()->live->empty());

    // A second phone sends another login under the same name: asked first, and Cancel keeps it.
    QCoro::Task<> second = pairWith({{"type", "xtream"},
                                     {"name", "My Provider"},
                                     {"url", m_provider.baseUrl()},
                                     {"user", "someone-else"},
                                     {"pass", "other"}});
    QQuickItem *title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            title = m_scene.find(QStringLiteral("title"));
            return title && title->property("text").toString() == "Replace \"My Provider\"?";
        },
        5000));
    click(m_scene, QStringLiteral("cancel"));
    test::awaitTask(std::move(second));
    ASSERT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(state().sourceBook().sources().front().user, m_provider.user()) << "the saved login stays";
}

} // namespace
