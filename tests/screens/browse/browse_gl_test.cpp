// The Live tab's grid in TV mode on the test display: logo tiles, the focused one grown and
// framed in the ring colour. With BRINTLE_SHOT_DIR set the frame is also saved there as a PNG.
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/ui_app_state.h"

#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace brintle;

// Runs the whole path for real: a provider's library is loaded into the state, BrowseScreen shows
// it in a window, and both the geometry and the drawn pixels are checked. First comes a tile with
// room around it, then the two outer columns, where growing could run into the clip.
TEST(BrowseOnScreen, TvLiveGridGrowsAndFramesTheFocusedTile)
{
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    test::UiAppState ui;
    SettingsState settings(ui.prefsHandle(), ui.keysHandle());
    test::awaitTask(settings.init());
    ui.state().bindSettings(&settings);
    test::awaitTask(ui.load(provider));

    // Set before the view exists, so that the screen is laid out for TV from the start.
    test::useTheme(UiLayout::marquee, true);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Root.qml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Brintle\n"
               "Rectangle {\n  color: Theme.bg\n  required property QtObject settings\n"
               "  required property QtObject app\n"
               "  BrowseScreen { objectName: \"browse\"; anchors.fill: parent; kind: \"live\";"
               " appState: parent.app; settings: parent.settings }\n"
               "  PopupLayer { anchors.fill: parent }\n}\n");
    // Closing writes out the buffered text; the view reads the file by its path further down.
    file.close();
    // Declared after the provider, the state and the settings, so the window is destroyed before
    // the objects its QML refers to.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setTitle(QStringLiteral("Brintle browse test"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The root declares both properties as required, so they have to be known before setSource()
    // creates it; setting them afterwards would be too late.
    view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&settings)},
                               {QStringLiteral("app"), QVariant::fromValue(&ui.state())}});
    view.setSource(QUrl::fromLocalFile(path));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *grid = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("tileGrid"));
    ASSERT_NE(grid, nullptr);
    QQuickItem *tile = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A tile away from the edges, so that it can grow on every side.
            auto *content = grid->property("contentItem").value<QQuickItem *>();
            // Above 0 leaves out the first column and row, and below 400 keeps to the upper part
            // of the 720 high window. The loop does not stop at a match, so the last fitting cell
            // decides; if its tile is not there yet, `tile` is null and the wait goes on.
            for (QQuickItem *cell : content->childItems())
                if (cell->isVisible() && cell->x() > 0 && cell->y() > 0 && cell->y() < 400)
                    tile = cell->findChild<QQuickItem *>(QStringLiteral("tile"));
            return tile != nullptr;
        },
        10000));
    tile->forceActiveFocus();
    // The comparison is nearly exact, so it passes only once the tile has reached its full size.
    // The point taken below depends on that: mapped earlier, it would lie elsewhere in the scene
    // than the finished frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(tile->scale(), 1.12); }, 5000))
        << "the focused tile grows to " << tile->scale();

    const QRgb ring = ActiveTheme::instance()->ring().rgb();
    // The middle of the top edge, one unit inside the tile. The mapping includes the scale, so it
    // hits the frame as drawn.
    const QPoint frame = tile->mapToScene(QPointF(tile->width() / 2, 1)).toPoint();
    const QImage image = test::grabWhen(
        view, [&](const QImage &shot) { return test::colourDistance(shot.pixel(frame), ring) < 60; }, 10000);
    test::saveShot(image, QStringLiteral("browse-live-tv"));
    EXPECT_LT(test::colourDistance(image.pixel(frame), ring), 60) << "the frame is drawn in the ring colour";

    // A tile of the first or the last column grows inside the grid's clip: its whole ring shows.
    const qreal cellWidth = grid->property("cellWidth").toReal();
    // The cast drops the fraction, which leaves whole columns: a grid 1000 wide with cells of 240
    // gives 4.17, so 4 columns, the last of them at index 3.
    const int columns = static_cast<int>(grid->width() / cellWidth);
    for (const int column : {0, columns - 1}) {
        QQuickItem *edge = nullptr;
        for (QQuickItem *cell : grid->property("contentItem").value<QQuickItem *>()->childItems())
            if (cell->isVisible() && std::abs(cell->y()) < 1 && std::abs(cell->x() - column * cellWidth) < 1)
                edge = edge ? edge : cell->findChild<QQuickItem *>(QStringLiteral("tile"));
        ASSERT_NE(edge, nullptr) << "column " << column << " of " << columns;
        edge->forceActiveFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(edge->scale(), 1.12); }, 5000));
        // The mapped rectangle includes the scale: a tile 200 wide comes out 224 wide, and those
        // 24 extra units have to fit inside the grid.
        const QRectF grown = edge->mapRectToItem(grid, QRectF(0, 0, edge->width(), edge->height()));
        EXPECT_GE(grown.left(), 0) << "column " << column << " reaches past the grid's left edge";
        EXPECT_LE(grown.right(), grid->width()) << "column " << column << " reaches past the grid's right edge";
        // The bounds above cover both sides by geometry; the pixel check samples the left side in
        // either column.
        const QPoint side = edge->mapToScene(QPointF(1, edge->height() / 2)).toPoint();
        const QImage drawn = test::grabWhen(
            view, [&](const QImage &shot) { return test::colourDistance(shot.pixel(side), ring) < 60; }, 10000);
        EXPECT_LT(test::colourDistance(drawn.pixel(side), ring), 60)
            << "column " << column << ": its left side is ringed";
    }
    // The scope is one shared instance for the process, so TV mode would otherwise carry over into
    // tests that run after this one.
    TvScope::instance()->setTv(false);
}
