// Draws the shell with a loaded library in five layouts and widths on the test display. With
// BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "controls/tv.h"
#include "screens/shell/shell.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/ui_app_state.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// One frame to draw: the layout's settings key, the window width, TV mode and start tab going in,
// and the chrome name the shell must report for them.
struct ShotCase {
    const char *name;
    const char *layout;
    int width;
    bool tv;
    int tab;
    const char *chrome;
};

class ShellOnScreen : public ::testing::TestWithParam<ShotCase>
{};

} // namespace

TEST_P(ShellOnScreen, DrawsItsChrome)
{
    const ShotCase &c = GetParam();
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    test::UiAppState ui;
    // Built on the same preferences and key handles as the app state, so both work on one store.
    // It is initialised before being bound, so the state never sees unread settings.
    SettingsState settings(ui.prefsHandle(), ui.keysHandle());
    test::awaitTask(settings.init());
    ui.state().bindSettings(&settings);
    test::awaitTask(ui.load(provider));
    // Both are set before the view is built, because the shell picks its tab and chrome from the
    // settings as it starts.
    settings.set(QStringLiteral("layout"), QString::fromLatin1(c.layout));
    settings.set(QStringLiteral("startTab"), c.tab);

    const UiLayout layout = UiLayout::fromKey(QString::fromLatin1(c.layout));
    test::useTheme(layout, c.tv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Root.qml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Brintle\n"
               "Item {\n  required property SettingsState settings\n  required property AppState app\n"
               "  Shell { objectName: \"shell\"; anchors.fill: parent; settings: parent.settings; app: parent.app }\n"
               "  PopupLayer { anchors.fill: parent }\n}\n");
    file.close();
    // Declared after the settings and the app state, so the QML tree that refers to them is
    // destroyed before they are.
    QQuickView view;
    // Imports are resolved while the source loads, so the path has to be known before setSource.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setTitle(QStringLiteral("Brintle shell test"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The root item declares both as required properties. They must be given before setSource, or
    // the root object is not created.
    view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&settings)},
                               {QStringLiteral("app"), QVariant::fromValue(&ui.state())}});
    view.setSource(QUrl::fromLocalFile(path));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    // The root item follows the view's size, and the width takes part in choosing the chrome:
    // glass at 600 must give "glassPhoneNav".
    view.resize(c.width, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *shell = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("shell"));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->property("chrome").toString(), QString::fromLatin1(c.chrome));

    const LayoutPalette &p = LayoutPalette::forLayout(layout);
    // An exposed window may not have its text drawn yet, so frames are grabbed until enough pixels
    // have the palette's text colour or ten seconds pass.
    const QImage image =
        test::grabWhen(view, [&](const QImage &shot) { return test::countPixels(shot, p.text.rgb()) > 100; }, 10000);
    // Saved before the pixel check, so a frame that fails it can still be looked at.
    test::saveShot(image, QStringLiteral("shell-") + QString::fromLatin1(c.name));
    EXPECT_GT(test::countPixels(image, p.text.rgb()), 100) << "labels and titles are drawn";
    // The TV scope is one instance for the process; without this the TV case would carry over into
    // later tests.
    TvScope::instance()->setTv(false);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShellOnScreen,
                         ::testing::Values(ShotCase{"marquee-1280", "marquee", 1280, false, 0, "rail"},
                                           ShotCase{"bento", "bento", 1280, false, 0, "topNav"},
                                           ShotCase{"spotlight", "spotlight", 1280, false, 5, "topNav"},
                                           ShotCase{"hub-guide", "hub", 1280, false, 2, "hubBar"},
                                           ShotCase{"glass-600", "glass", 600, false, 0, "glassPhoneNav"},
                                           ShotCase{"marquee-tv", "marquee", 1280, true, 0, "rail"}),
                         [](const auto &info) {
                             // GoogleTest allows no dashes in parameter names, so "marquee-1280"
                             // becomes "marquee1280"; the shot's file name keeps the dash.
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });
