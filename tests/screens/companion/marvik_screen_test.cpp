// The companion tab without a web engine: where each navigation goes, the address following the
// setting, and the screen's cards when there is no address or no web view can be made.
#include "screens/companion/marvik_screen.h"

#include "engine/plugins/url_launcher.h"
#include "services/companion/marvik.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/ui_app_state.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Stands in for the browser. It keeps each URL in call order and reports success, so nothing opens
// and a test can compare exactly what would have left the app. Tests hold it in a shared pointer
// that they also hand to the model, which is how they can read the list after the model has used
// it.
class RecordingLauncher final : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Names the steps so that a failed comparison prints words instead of enum numbers. The refuse
// case leaves the switch and shares the last return with any value that has no case of its own.
const char *stepName(MarvikStep step)
{
    switch (step) {
    case MarvikStep::follow:
        return "follow";
    case MarvikStep::openOutside:
        return "openOutside";
    case MarvikStep::refuse:
        break;
    }
    return "refuse";
}

class MarvikScreenTest : public ::testing::Test
{
protected:
    // init() gives a task. Waiting for it here means that each test body starts with settings that
    // are ready to be read and written.
    void SetUp() override { test::awaitTask(m_settings.init()); }

    void setAddress(const QString &value) { m_settings.set(QStringLiteral("marvikUrl"), value); }

    // The order of these two matters: m_settings is built from handles taken from m_ui, and
    // members are made in the order they are declared.
    test::UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
};

} // namespace

TEST(MarvikStepTest, OwnPagesStayOtherWebPagesGoOutNothingElseLeaves)
{
    // The port is written out, because host and port together decide which pages count as the
    // companion's own.
    const QUrl home(QStringLiteral("http://127.0.0.1:8123/"));
    struct Case {
        const char *target;
        // The same kind of address gets a different answer by frame: a page on another https host
        // goes outside from the main frame but is followed inside an embedded one.
        bool mainFrame;
        MarvikStep step;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123/b?x=1#top", true, MarvikStep::follow},
        {"about:blank", true, MarvikStep::follow},
        {"data:text/html,<p>hi</p>", true, MarvikStep::follow},
        {"blob:http://127.0.0.1:8123/5f0c", true, MarvikStep::follow},
        {"http://localhost:8123/", true, MarvikStep::openOutside},
        {"http://127.0.0.1:8124/", true, MarvikStep::openOutside},
        {"http://127.0.0.1/", true, MarvikStep::openOutside},
        {"https://127.0.0.1:8123/", true, MarvikStep::follow}, // same host and port
        {"https://films.example.org/list", true, MarvikStep::openOutside},
        {"file:///etc/passwd", true, MarvikStep::refuse},
        {"mailto:someone@example.org", true, MarvikStep::refuse},
        {"brintletest:hello", true, MarvikStep::refuse},
        {"javascript:alert(1)", true, MarvikStep::refuse},
        {"intent://scan/#Intent;scheme=zxing;end", true, MarvikStep::refuse},
        {"ftp://films.example.org/", true, MarvikStep::refuse},
        // Frames inside the page load any web page, and never reach the browser.
        {"http://localhost:8123/player", false, MarvikStep::follow},
        {"https://video.example.org/embed/1", false, MarvikStep::follow},
        {"about:srcdoc", false, MarvikStep::follow},
        {"file:///etc/passwd", false, MarvikStep::refuse},
        {"mailto:someone@example.org", false, MarvikStep::refuse},
        {"brintletest:hello", false, MarvikStep::refuse},
    };
    for (const Case &c : cases) {
        const QUrl target(QString::fromUtf8(c.target));
        // An unparsable target is answered with follow, as the end of this test shows. A typing
        // mistake in the table could therefore pass for the wrong reason, and this check stops
        // that.
        ASSERT_TRUE(target.isValid()) << c.target;
        EXPECT_STREQ(stepName(marvikStep(home, target, c.mainFrame)), stepName(c.step))
            << c.target << (c.mainFrame ? "" : " in a frame");
    }
    // A target that does not parse stays in the view, which loads nothing from it.
    const QUrl broken(QStringLiteral("http://[::1"));
    // The missing closing bracket makes the IPv6 host unreadable. Were the URL valid, the next
    // line would test an ordinary address instead.
    ASSERT_FALSE(broken.isValid());
    EXPECT_STREQ(stepName(marvikStep(home, broken, true)), "follow");
}

TEST_F(MarvikScreenTest, TheAddressFollowsTheSetting)
{
    MarvikModel model;
    const QUrl file(QStringLiteral("qrc:/view.qml"));
    model.setViewFile(file);
    // An unset marvikUrl counts as empty, so the model has an address as soon as it gets the
    // settings.
    model.setSettings(&m_settings);
    // Empty: the default page. Nothing here loads it; the test reads the address only.
    EXPECT_EQ(model.address(), QUrl(QString::fromLatin1(kMarvikDefaultAddress)));
    EXPECT_EQ(model.viewSource(), file);

    // The spies are made after the first setup, so their counts cover only the changes that
    // follow.
    QSignalSpy addressChanged(&model, &MarvikModel::addressChanged);
    QSignalSpy sourceChanged(&model, &MarvikModel::viewSourceChanged);
    // This moves the model from the default address to none at all, which is one change and so one
    // signal.
    setAddress(QStringLiteral("http://192.168.1.5"));
    EXPECT_FALSE(model.hasAddress());
    EXPECT_TRUE(model.viewSource().isEmpty()) << "no view without an address";
    EXPECT_EQ(addressChanged.count(), 1);

    setAddress(QStringLiteral("http://127.0.0.1:8123/home"));
    EXPECT_EQ(model.address(), QUrl(QStringLiteral("http://127.0.0.1:8123/home")));
    EXPECT_EQ(model.viewSource(), file);
    // No view exists in this test to report that the page has finished, so the model stays in the
    // loading state.
    EXPECT_TRUE(model.loading());
    EXPECT_FALSE(model.failed());

    // The same address written otherwise, or another setting changing, keeps the page as it is.
    addressChanged.clear();
    // Both spies still hold signals from the earlier addresses. Without clearing them, the zero
    // counts below could not hold.
    sourceChanged.clear();
    // The spaces at both ends are dropped before the comparison, so this text gives the address
    // already in use.
    setAddress(QStringLiteral("  http://127.0.0.1:8123/home "));
    // Writing the opposite of the current value makes this a real change of a setting, whichever
    // value it had.
    m_settings.set(QStringLiteral("use24h"), !m_settings.use24h());
    EXPECT_EQ(addressChanged.count(), 0);
    EXPECT_EQ(sourceChanged.count(), 0);

    // A new address replaces the view: the loader sees no source, then the file again.
    QList<QUrl> sources;
    // The source is read inside the handler, so the list holds the value at each signal. Reading
    // it afterwards would show only the last one and miss the empty step in between.
    QObject::connect(&model, &MarvikModel::viewSourceChanged, &model, [&] { sources.append(model.viewSource()); });
    setAddress(QStringLiteral("localhost:9000"));
    // An address without a scheme gets https. Parsed directly, "localhost:9000" would be a URL
    // with the scheme localhost and the path 9000.
    EXPECT_EQ(model.address(), QUrl(QStringLiteral("https://localhost:9000")));
    // The file is the same for both addresses, and a QML Loader keeps its item when it is given
    // the source it already has. The empty URL in between is what makes it drop the old view.
    EXPECT_EQ(sources, (QList<QUrl>{QUrl(), file}));
}

TEST_F(MarvikScreenTest, BackPassesOnAndTheBrowserGetsTheHomeAddress)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    MarvikModel model;
    model.setLauncher(launcher);
    model.setSettings(&m_settings);
    setAddress(QStringLiteral("http://127.0.0.1:8123/home"));

    EXPECT_FALSE(model.takeBack()) << "nothing to go back to: the shell has it";
    // open() sends the home address itself, which becomes the first entry in the launcher's list.
    model.open();
    // navigate() returns true when the view may load the target. It returns false both for a page
    // sent outside and for a refused one, so only the launcher's list tells those apart: the films
    // page is in it, the mail link is not.
    EXPECT_TRUE(model.navigate(QUrl(QStringLiteral("http://127.0.0.1:8123/b")), true));
    EXPECT_FALSE(model.navigate(QUrl(QStringLiteral("https://films.example.org/")), true));
    EXPECT_FALSE(model.navigate(QUrl(QStringLiteral("mailto:someone@example.org")), true));
    EXPECT_TRUE(model.navigate(QUrl(QStringLiteral("https://video.example.org/embed")), false));
    EXPECT_EQ(launcher->opened,
              (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8123/home")),
                           QUrl(QStringLiteral("https://films.example.org/"))}));

    // No address: nothing opens, nothing reloads.
    setAddress(QStringLiteral("ftp://127.0.0.1/"));
    // The list is emptied so that the check below sees only what open() and retry() do without an
    // address.
    launcher->opened.clear();
    model.open();
    model.retry();
    EXPECT_TRUE(launcher->opened.isEmpty());
    EXPECT_FALSE(model.failed());
}

TEST_F(MarvikScreenTest, CardsForNoAddressAndForNoWebView)
{
    QTemporaryDir dir;
    // A view file whose module is not there, as on a machine without the web engine.
    const QString broken = dir.filePath(QStringLiteral("MarvikWebView.qml"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport NoSuchWebModule\nWebView {}\n");
    file.close();
    const QString root = dir.filePath(QStringLiteral("Root.qml"));
    QFile rootFile(root);
    ASSERT_TRUE(rootFile.open(QIODevice::WriteOnly));
    // The root only passes its two properties on to the screen. They are required, so creating it
    // without them would fail.
    rootFile.write("import QtQuick\nimport Brintle\n"
                   "Item {\n  required property SettingsState settings\n  required property url viewFile\n"
                   "  MarvikScreen { objectName: \"screen\"; anchors.fill: parent; settings: parent.settings;"
                   " viewFile: parent.viewFile }\n}\n");
    rootFile.close();

    // Set before the screen is made, so that the card for a missing address is the first thing it
    // shows.
    setAddress(QStringLiteral("http://192.168.1.5"));
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties are used while the root object is created, so they have to be given
    // before setSource().
    view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&m_settings)},
                               {QStringLiteral("viewFile"), QUrl::fromLocalFile(broken)}});
    view.setSource(QUrl::fromLocalFile(root));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *screen = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("screen"));
    ASSERT_NE(screen, nullptr);
    auto *model = screen->property("model").value<MarvikModel *>();
    ASSERT_NE(model, nullptr);
    // Put in place before the click at the end, so that the button reaches this recorder and not a
    // browser.
    auto launcher = std::make_shared<RecordingLauncher>();
    model->setLauncher(launcher);
    // Finds cards by object name whether or not they are visible. The hidden ones must exist too,
    // because the tests ask them for isVisible().
    const auto card = [&](const char *name) { return screen->findChild<QQuickItem *>(QString::fromLatin1(name)); };
    const auto texts = [](QQuickItem *item) {
        return QStringList{item->findChild<QObject *>(QStringLiteral("cardTitle"))->property("text").toString(),
                           item->findChild<QObject *>(QStringLiteral("cardText"))->property("text").toString()};
    };

    // Plain http to a machine on the home network gives no address.
    ASSERT_TRUE(card("noAddressCard")->isVisible());
    EXPECT_FALSE(card("marvikPage")->isVisible());
    EXPECT_EQ(texts(card("noAddressCard")),
              (QStringList{QStringLiteral("Marvik has no address"),
                           QStringLiteral("Check the Marvik address in Settings > Appearance.")}));
    EXPECT_FALSE(card("noAddressCard")->findChild<QQuickItem *>(QStringLiteral("cardButton"))->isVisible());

    // With an address but no web view to be had, the page opens in the browser.
    setAddress(QStringLiteral("http://127.0.0.1:8123/"));
    // The wait leaves time for the view file to be tried and to fail on its unknown import. Only
    // then does the browser card replace the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card("browserCard")->isVisible(); }, 5000));
    EXPECT_FALSE(card("noAddressCard")->isVisible());
    EXPECT_FALSE(card("marvikPage")->isVisible());
    EXPECT_EQ(
        texts(card("browserCard")),
        (QStringList{QStringLiteral("Marvik"),
                     QStringLiteral("Find movies and shows to watch. It opens in your browser on this device.")}));
    auto *button = card("browserCard")->findChild<QQuickItem *>(QStringLiteral("cardButton"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Open Marvik"));
    // The button's centre is turned into scene coordinates because the click is sent to the
    // window, not to the item.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8123/"))});
}
