// Draws the start-up error screen and the crash notice on the test display under real
// palettes. With BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "screens/startup/crash_notice.h"
#include "screens/startup/startup_error.h"
#include "support/await_task.h"
#include "support/gl_shots.h"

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

std::unique_ptr<QQuickView> showView(const QUrl &source, const QVariantMap &properties)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setTitle(QStringLiteral("Brintle screens test"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties(properties);
    view->setSource(source);
    view->resize(1280, 760);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_NE(view->rootObject(), nullptr) << view->errors().value(0).toString().toStdString();
    return view;
}

// Stands in for the application root: the active palette's background, nothing else.
QUrl testRoot(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("TestRoot.qml"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Brintle\nRectangle { color: Theme.bg }\n");
    return QUrl::fromLocalFile(path);
}

QCoro::Task<> showAndMark(QQuickItem *context, CrashReport report, std::optional<QString> fallback, bool *finished)
{
    co_await showCrashNotice(context, std::move(report), std::move(fallback), false);
    *finished = true;
}

TEST(ScreensOnScreen, StartupErrorDrawsOnTheDarkPalette)
{
    test::useTheme(UiLayout::marquee, false, false);
    int retries = 0;
    StartupError error(
        QStringLiteral("PreferencesError: The saved preferences could not be read (unexpected end).\n"
                       "  at SettingsStore::open (settings_store.cpp:88)\n"
                       "  at boot (boot.cpp:41)\n"
                       "  while loading http://anna:s3cret@tv.example:8080/get.php?password=s3cret"),
        [&] { ++retries; }, [] {});
    auto view = showView(QUrl(QStringLiteral("qrc:/qt/qml/Brintle/screens/startup/StartupErrorApp.qml")),
                         {{QStringLiteral("error"), QVariant::fromValue(&error)}});
    const LayoutPalette &p = LayoutPalette::forLayout(UiLayout::marquee);
    // Drawn once the filled button shows.
    const QImage image =
        test::grabWhen(*view, [&](const QImage &shot) { return test::countPixels(shot, p.accent.rgb()) > 500; }, 10000);
    test::saveShot(image, QStringLiteral("startup-error-marquee"));
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, p.bg.rgb() & 0xFFFFFF);
    EXPECT_GT(test::countPixels(image, p.accent.rgb()), 500) << "the filled button";
    EXPECT_EQ(retries, 0);
}

struct NoticeCase {
    const char *name;
    UiLayout::Value layout;
    const char *step;
    std::optional<QString> fallback;
};

class CrashNoticeOnScreen : public ::testing::TestWithParam<NoticeCase>
{};

TEST_P(CrashNoticeOnScreen, DrawsOverTheRootAndClosesWithOk)
{
    const NoticeCase c = GetParam();
    test::useTheme(c.layout, false, false);
    QTemporaryDir dir;
    auto view = showView(testRoot(dir), {});
    QString log;
    for (int i = 1; i <= 40; ++i)
        log += QStringLiteral("[21:04:%1.120] demux packet %2 pts=%3\n")
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(i * 40);
    log += QStringLiteral("[21:04:41.004] step %1\n").arg(QString::fromLatin1(c.step));

    bool finished = false;
    QCoro::Task<> shown = showAndMark(view->rootObject(), CrashReport(log), c.fallback, &finished);
    const LayoutPalette &p = LayoutPalette::forLayout(c.layout);
    // Drawn once the panel and its button show. OK has the focus the notice gave it, so it shows
    // its ring and a light tint over the accent fill.
    constexpr int kTint = 60;
    const QImage image = test::grabWhen(
        *view,
        [&](const QImage &shot) {
            return test::countPixels(shot, p.surfaceHi.rgb()) > 5000
                && test::countNear(shot, p.accent.rgb(), kTint) > 300;
        },
        10000);
    test::saveShot(image, QStringLiteral("crash-notice-") + QString::fromLatin1(c.name));
    EXPECT_GT(test::countPixels(image, p.surfaceHi.rgb()), 5000) << "the dialog's panel";
    EXPECT_GT(test::countNear(image, p.accent.rgb(), kTint), 300) << "the OK button";
    EXPECT_FALSE(finished);

    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000)) << "OK is focused and closes the notice";
}

INSTANTIATE_TEST_SUITE_P(Palettes, CrashNoticeOnScreen,
                         ::testing::Values(NoticeCase{"marquee", UiLayout::marquee, "open", QStringLiteral("software")},
                                           NoticeCase{"tonight", UiLayout::tonight, "playing", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
