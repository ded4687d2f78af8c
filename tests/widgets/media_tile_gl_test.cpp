// Draws a grid of thirty media tiles with pictures from the test provider on the test display,
// on the desktop and in TV mode: one tile focused, an offline favourite, a picture that fails.
// With BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "controls/tv.h"
#include "models/media.h"
#include "services/net/http_client.h"
#include "support/gl_shots.h"
#include "widgets/net_image.h"

#include "support/test_provider.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Tile numbers count from 0 while item ids count from 1, so 13 is the item with id "14", "Winter
// Garden". Its kind is movie, since 13 % 5 is 3 and 13 % 3 is 1.
constexpr int kFocused = 13;
// Index 4 gets both flags in tiles(), whereas 9 is just a favourite and 24 just offline. It is a
// live item, since 4 % 5 is 4.
constexpr int kOfflineFavourite = 4;
// tiles() gives this index the truncated file, and checkGrid expects status 3 here and 1
// everywhere else.
constexpr int kFailed = 17;

class TileGridOnScreen : public ::testing::Test
{
protected:
    // The order matters: the provider must be running before tiles() asks for its base URL, and
    // the image provider must be installed before the scene that loads pictures through it. When
    // an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_cache = NetImageProvider::install(*m_view->engine(), {}, m_dir.path(), &m_client);
        m_view->setTitle(QStringLiteral("Brintle tiles test"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(
            QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/widgets/TileGridScene.qml")));
        ASSERT_NE(m_view->rootObject(), nullptr) << m_view->errors().value(0).toString().toStdString();
        // Handed over after the null check, because a scene with errors has no root object to take
        // the property.
        m_view->rootObject()->setProperty("tiles", tiles());
        m_view->resize(1600, 760);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override
    {
        // The view goes first, so no live scene reacts to the theme change below. If SetUp stopped
        // before making the view, the reset does nothing.
        m_view.reset();
        // The theme outlives the fixture, so TV mode has to be switched off again for the tests
        // that follow.
        test::useTheme(UiLayout::marquee, false);
    }

    [[nodiscard]] QVariantList tiles() const
    {
        static const QStringList names{"Northern Lights",
                                       "The Long Road",
                                       "Evening News",
                                       "Harbour Nights",
                                       "City Sport 24",
                                       "Quiet Waters",
                                       "Red Canyon",
                                       "Kitchen Stories",
                                       "Blue Hour",
                                       "Market Street",
                                       "The Last Lighthouse",
                                       "Morning Show",
                                       "Silver Lining",
                                       "Winter Garden",
                                       "Deep Field",
                                       "Coastline",
                                       "Paper Moon",
                                       "A Picture That Never Came",
                                       "Night Train",
                                       "Open Air",
                                       "Mountain Radio",
                                       "Old Town",
                                       "Glass House",
                                       "Far Away",
                                       "River Bend",
                                       "Sunday Cinema",
                                       "Green Valley",
                                       "The Archive",
                                       "Lantern",
                                       "Echoes"};
        QVariantList list;
        for (int i = 0; i < 30; ++i) {
            MediaItem item;
            item.id = QString::number(i + 1);
            item.name = names[i];
            // Live is tested before series, and that decides the overlaps: 9 and 24 divide by 3
            // but become live because both leave 4 when divided by 5. Index 12 becomes a series
            // and 13 a movie.
            item.kind = i % 5 == 4 ? MediaKind::live : i % 3 == 0 ? MediaKind::series : MediaKind::movie;
            const QString kind = mediaKindName(item.kind);
            // Kind and id together make each path different, so no two tiles share a picture. The
            // kind is read before the item is moved from below.
            item.poster = i == kFailed
                ? m_provider.baseUrl() + "/images/damaged/truncated.jpg"
                : QStringLiteral("%1/images/%2/%3.jpg").arg(m_provider.baseUrl(), kind).arg(i + 1);
            list.append(QVariantMap{{"item", QVariant::fromValue(makeItem(std::move(item)))},
                                    {"favorite", i == kOfflineFavourite || i == 9},
                                    {"offline", i == kOfflineFavourite || i == 24}});
        }
        return list;
    }

    [[nodiscard]] QQuickItem *tile(int index) const
    {
        // The scene's own QML function finds the tile. If the call fails, the variant stays empty
        // and the result is null.
        QVariant found;
        QMetaObject::invokeMethod(m_view->rootObject(), "tile", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, index));
        return found.value<QQuickItem *>();
    }

    // Image.status of the tile's picture: 1 ready, 3 failed.
    [[nodiscard]] int pictureStatus(int index) const
    {
        auto *picture = tile(index)->findChild<QQuickItem *>(QStringLiteral("art"));
        // -1 stands for a tile that has no picture item yet. It is neither 1 nor 3, so allSettled
        // goes on waiting.
        return picture ? picture->property("status").toInt() : -1;
    }

    [[nodiscard]] bool allSettled() const
    {
        // A failed picture counts as settled too. Without that the wait could not end, as the one
        // at kFailed is meant to stay at 3.
        for (int i = 0; i < 30; ++i)
            if (pictureStatus(i) != 1 && pictureStatus(i) != 3)
                return false;
        return true;
    }

    // The theme is set before the waits so that pictures, scale and screenshot all belong to the
    // layout under test. An ASSERT that fails here leaves this method but not the test body that
    // called it.
    void checkGrid(bool tv, const QString &shot)
    {
        test::useTheme(UiLayout::marquee, tv);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allSettled(); }, 60000));
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(pictureStatus(i), i == kFailed ? 3 : 1) << "tile " << i;
        QQuickItem *focused = tile(kFocused);
        focused->forceActiveFocus();
        // Focus enlarges the tile to 1.12 in TV mode and 1.06 on the desktop. The narrow tolerance
        // holds back the grab until the scale has arrived at its target.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(focused->scale() - (tv ? 1.12 : 1.06)) < 1e-6; }, 3000));
        const QImage image = test::grabSettled(*m_view);
        test::saveShot(image, shot);

        // The failed picture shows the film icon on the tile's plain box: its middle is not the
        // dark band and no picture.
        auto *failed = tile(kFailed);
        EXPECT_TRUE(failed->findChild<QQuickItem *>(QStringLiteral("art"))->property("failed").toBool());
        // Names sit in white on the dark band: somewhere in the band a near-white pixel.
        const QRectF band = failed->mapRectToScene(QRectF(8, failed->height() - 30, failed->width() - 16, 22));
        // The band reaches from 30 to 8 pixels above the tile's bottom edge, 8 pixels in from
        // either side. In a tile 220 high that is rows 190 to 212.
        int white = 0;
        int dark = 0;
        for (int y = int(band.top()); y < int(band.bottom()); ++y)
            for (int x = int(band.left()); x < int(band.right()); ++x) {
                const QRgb px = image.pixel(x, y);
                // Greys from 40 to 200 count as neither, which leaves out the blended edges of the
                // letters.
                white += qGray(px) > 200 ? 1 : 0;
                dark += qGray(px) < 40 ? 1 : 0;
            }
        EXPECT_GT(white, 20);
        // Text covers less area than its background, so dark must outnumber white; a pale band
        // with white text would fail here.
        EXPECT_GT(dark, white);
        // The offline favourite's veil darkens its picture.
        auto *offline = tile(kOfflineFavourite);
        EXPECT_TRUE(offline->findChild<QQuickItem *>(QStringLiteral("veil"))->isVisible());
        EXPECT_TRUE(offline->findChild<QQuickItem *>(QStringLiteral("heart"))->isVisible());
    }

    // Members are destroyed from the bottom up. The view therefore goes before the cache, the
    // folder, the client and the provider that its pictures depend on.
    test::InProcessProvider m_provider;
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
    QTemporaryDir m_dir;
    std::shared_ptr<NetImageCache> m_cache;
    std::unique_ptr<QQuickView> m_view;
};

TEST_F(TileGridOnScreen, DesktopGrid)
{
    checkGrid(false, QStringLiteral("media-tiles-desktop"));
    // Thirty pictures, each decoded once at its tile's width and kept.
    EXPECT_EQ(m_cache->decodedCount(), 29);
    // The 29 are the thirty tiles less the truncated one. Each test gets its own fixture and so a
    // new, empty folder, which keeps files of another test out of the count.
    EXPECT_EQ(m_cache->diskFiles(), 29);
}

TEST_F(TileGridOnScreen, TvGrid)
{
    checkGrid(true, QStringLiteral("media-tiles-tv"));
}

} // namespace
