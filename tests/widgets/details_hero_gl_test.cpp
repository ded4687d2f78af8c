// The details hero on the test display with pictures made by ffmpeg and served on 127.0.0.1: the
// large form with a backdrop, and at 699 wide the small form over the poster, enlarged and
// blurred. With BRINTLE_SHOT_DIR set the frames are also saved there.
#include "services/net/http_client.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/program_run.h"
#include "widgets/net_image.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Fixture that makes two pictures, serves them over HTTP and loads a small scene with one hero in
// it. The view is declared last and so destroyed first, ahead of the picture cache and of the HTTP
// client that the cache was given by address.
class HeroOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        // A test card with sharp edges, so a blur shows.
        for (const auto &[name, size] : {std::pair{"wide.png", "780x439"}, std::pair{"poster.png", "342x513"}}) {
            // Draws a single frame of ffmpeg's test pattern at the given size. With "-v error" the
            // captured output holds only errors, which the assertion below prints.
            const auto made = test::runProgram("ffmpeg",
                                               {"-v", "error", "-f", "lavfi", "-i", QString("testsrc=size=") + size,
                                                "-frames:v", "1", m_dir.filePath(name)},
                                               60s);
            ASSERT_EQ(made.exitCode, 0) << made.err;
        }
        // Publishes the whole temporary folder under /t, the prefix that image() puts before a
        // file name.
        m_files.routes().set_mount_point("/t", m_dir.path().toStdString());
        m_files.listen();
        const QString path = m_dir.filePath("Hero.qml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The hero takes its width from the root, and the view resizes the root to itself, so
        // resizing the window is enough to choose between the large and the small form.
        file.write("import QtQuick\nimport Brintle\n"
                   "Rectangle {\n"
                   "  color: Theme.bg\n"
                   "  property alias hero: hero\n"
                   "  DetailsHero { id: hero; objectName: \"hero\"; width: parent.width\n"
                   "    title: \"The Long Road\"; tagline: \"Every mile counts.\"\n"
                   "    chips: [\"2019\", \"2h 8m\", \"★ 7.8\", \"12A\"] }\n"
                   "}\n");
        // Closing writes out the buffered text before the view reads the file.
        file.close();
        // The import path and the image provider must both be in place before setSource, which
        // resolves "import Brintle" and creates the items.
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_cache = NetImageProvider::install(*m_view.engine(), {}, m_dir.filePath("pictures"), &m_client);
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl::fromLocalFile(path));
        // A scene that fails to load shows up as a null root object; hero() and middle() would
        // dereference it.
        ASSERT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
    }

    QQuickItem *hero() { return m_view.rootObject()->findChild<QQuickItem *>("hero"); }
    QString image(const char *name) { return m_files.url(QString("/t/") + name); }

    // The colour in the middle of the hero's upper half, where only the picture and the gradient draw.
    QRgb middle(const QImage &frame) { return frame.pixel(frame.width() / 2, int(hero()->height() / 4)); }

    QTemporaryDir m_dir;
    test::HttpTestServer m_files;
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
    std::shared_ptr<NetImageCache> m_cache;
    QQuickView m_view;
};

} // namespace

TEST_F(HeroOnScreen, WideWithItsBackdrop)
{
    m_view.resize(1280, 520);
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    // The reference colour is taken before any picture is set, so a later change at that point can
    // only come from the picture. At the large form's height of 340 the point lies at y = 85.
    const QRgb plain = middle(test::grabSettled(m_view));
    hero()->setProperty("backdrop", image("wide.png"));
    hero()->setProperty("poster", image("poster.png"));
    EXPECT_EQ(hero()->height(), 340);
    // Pictures arrive over HTTP and are decoded some time after the property is set, so frames are
    // grabbed until the colour moves away from the plain one. The check is repeated on the
    // returned frame, as the wait may have run out.
    const QImage shot = test::grabWhen(
        m_view, [&](const QImage &frame) { return test::colourDistance(middle(frame), plain) > 40; }, 10000);
    EXPECT_GT(test::colourDistance(middle(shot), plain), 40) << "the backdrop shows";
    // The poster is set too, so this also shows that the backdrop takes precedence over it.
    EXPECT_FALSE(hero()->findChild<QQuickItem *>("heroBlur")) << "a backdrop is never blurred";
    test::saveShot(shot, "hero-wide-backdrop");
}

TEST_F(HeroOnScreen, NarrowOverTheBlurredPoster)
{
    // One below 700, the width at which heroWide switches to the large form.
    m_view.resize(699, 420);
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    const QRgb plain = middle(test::grabSettled(m_view));
    // Only the poster is set here; having no backdrop is what brings the blurred item into being.
    hero()->setProperty("poster", image("poster.png"));
    EXPECT_EQ(hero()->height(), 240);
    auto *blur = hero()->findChild<QQuickItem *>("heroBlur");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->property("deviation").toDouble(), 28.0);
    EXPECT_EQ(blur->scale(), 1.4);
    const QImage shot = test::grabWhen(
        m_view, [&](const QImage &frame) { return test::colourDistance(middle(frame), plain) > 40; }, 10000);
    EXPECT_GT(test::colourDistance(middle(shot), plain), 40) << "the blurred poster shows";
    test::saveShot(shot, "hero-narrow-blurred-poster");
}
