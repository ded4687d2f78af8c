// The pages of the user's lists drawn on the test display over a test provider's library: the
// chosen order's chip in the accent colour, the title sheet over the grid, the collections' rows
// and the edited channels' rows. With BRINTLE_SHOT_DIR set each page is also saved there.
#include "screens/lists/edited_channels_screen.h"
#include "screens/lists/my_lists_screen.h"

#include "active_theme.h"
#include "support/gl_shots.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Fixture whose SetUp fills the library before a page opens: seven titles in My list, three in one
// collection and one in the other. The tests open pages through the window's navigator, read items
// by object name and judge the drawing by counting accent pixels in an item's rectangle. Waiting
// helpers come before each picture, because pages and their rows appear some time after the call
// that opens them.
class ListsOnScreen : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        UiLibraryFixture::SetUp();
        load();
        const MediaList &films = *state().views().shown()->movies;
        const MediaList &shows = *state().views().shown()->series;
        // Films 0 to 5 go to My list and 6 and 7 to a collection, hence eight; shows 0 and 1 are
        // split the same way, hence two. A failed ASSERT in SetUp keeps the test body from
        // running.
        ASSERT_GE(films.size(), 8U);
        ASSERT_GE(shows.size(), 2U);
        for (std::size_t i = 0; i < 6; ++i)
            state().toggleFavorite(*films[i]);
        state().toggleFavorite(*shows[0]);
        ASSERT_TRUE(state().createCollection(QStringLiteral("Friday movie night")));
        ASSERT_TRUE(state().createCollection(QStringLiteral("Kids")));
        // Two films and a series, all of them in the library, so this collection's row later reads
        // 3 here and 3 saved. The same series also goes into Kids: a title may sit in several
        // collections.
        for (const MediaItemPtr &item : {films[6], films[7], shows[1]})
            state().toggleInCollection(QStringLiteral("Friday movie night"), *item);
        state().toggleInCollection(QStringLiteral("Kids"), *shows[1]);
    }

    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    // Pixels near the accent colour in the rectangle of `item`.
    int accentIn(const QImage &image, QQuickItem *item)
    {
        // The item is measured in scene units and the image in device pixels, so each edge is
        // multiplied by the ratio: at a ratio of 2, an item 100 wide at x 30 covers 200 pixels
        // from 60. `item` must not be null.
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const qreal dpr = image.devicePixelRatio();
        const QRect pixels(int(area.x() * dpr), int(area.y() * dpr), int(area.width() * dpr), int(area.height() * dpr));
        return test::countNear(image.copy(pixels), ActiveTheme::instance()->accent().rgb(), 40);
    }

    // A frame of the page on top, once it is drawn on the palette's background.
    QImage pageShot()
    {
        const QRgb bg = ActiveTheme::instance()->bg().rgb();
        // The stack must have stopped moving, and the pixel near the bottom left corner must be
        // close to the background. With the first check alone, a frame taken before the page has
        // painted could be accepted.
        return test::grabWhen(m_window.view(), [this, bg](const QImage &shot) {
            return !m_window.stack()->property("busy").toBool()
                && test::colourDistance(shot.pixel(4, shot.height() - 4), bg) < 40;
        });
    }

    test::StackWindow m_window{states()};
};

} // namespace

TEST_F(ListsOnScreen, MyListInBothOrdersAndTheTitleSheet)
{
    ASSERT_TRUE(m_window.navigator().openMyLists());
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("MyListsScreen")));
    auto *lists = qobject_cast<MyListsModel *>(m_window.top()->property("lists").value<QObject *>());
    ASSERT_TRUE(lists);
    QQuickItem *grid = find(QStringLiteral("tileGrid"));
    ASSERT_TRUE(grid);
    // The tile is the first child of the grid's cell. It is null while the view has not created
    // that cell, so callers wait for it, and it is looked up afresh each time because a cell may
    // be replaced when the order changes.
    const auto tileAt = [grid](int index) -> QQuickItem * {
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, index));
        return cell && !cell->childItems().isEmpty() ? cell->childItems().front() : nullptr;
    };
    ASSERT_TRUE(m_window.focusReaches([&] { return tileAt(0); }));
    QQuickItem *mine = find(QStringLiteral("orderMine"));
    QQuickItem *az = find(QStringLiteral("orderAz"));
    ASSERT_TRUE(mine && az);

    // Chip and focus frame may be painted in different frames, so one picture has to show both.
    // The wait hands back only an image, which is why the same counts are expected again below.
    QImage image = test::grabWhen(m_window.view(), [&](const QImage &shot) {
        return accentIn(shot, mine) > 100 && accentIn(shot, tileAt(0)) > 100;
    });
    EXPECT_GT(accentIn(image, mine), 100) << "the chosen order in the accent";
    EXPECT_GT(accentIn(image, tileAt(0)), 100) << "the first title's focus frame";
    // The limits lie far apart, above 100 for the chosen chip and below 10 for the other, so that
    // a few blended edge pixels decide nothing.
    EXPECT_LT(accentIn(image, az), 10);
    test::saveShot(image, QStringLiteral("my-list-mine"));

    lists->setAlphabetical(true);
    image = test::grabWhen(m_window.view(), [&](const QImage &shot) { return accentIn(shot, az) > 100; });
    EXPECT_GT(accentIn(image, az), 100);
    EXPECT_LT(accentIn(image, mine), 10);
    test::saveShot(image, QStringLiteral("my-list-a-to-z"));

    // The second title's sheet in the stored order: all three moves and the removal.
    lists->setAlphabetical(false);
    // Changing the order may rebuild the cells, so the tile is awaited before it is passed on.
    // Index 1 of seven titles is neither first nor last, which is what makes every move apply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileAt(1) != nullptr; }, 5000));
    lists->menu(tileAt(1), 1);
    // Focus on the first entry shows that the sheet is open; only then can the other entries be
    // looked up without a wait.
    ASSERT_TRUE(m_window.focusReaches([&] { return find(QStringLiteral("entry_top")); }));
    for (const char *entry : {"entry_earlier", "entry_later", "entry_remove"})
        EXPECT_TRUE(find(QString::fromLatin1(entry))) << entry;
    test::saveShot(test::grabSettled(m_window.view()), QStringLiteral("my-list-title-sheet"));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
}

TEST_F(ListsOnScreen, CollectionsAndEditedChannels)
{
    ASSERT_TRUE(m_window.navigator().openCollections());
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("CollectionsScreen")));
    // Row 1 is the last of the two collections, so once it exists row 0 can be read as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("collectionRow1")) != nullptr; }, 5000));
    QQuickItem *subtitle = test::findItem(find(QStringLiteral("collectionRow0")), QStringLiteral("rowDetail"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("3 here \u00b7 3 saved"));
    QQuickItem *newRow = find(QStringLiteral("newCollection"));
    ASSERT_TRUE(newRow && newRow->isVisible()) << "the last row makes a new collection";
    test::saveShot(pageShot(), QStringLiteral("collections"));

    // A copy: each edit builds the shown catalog anew.
    const MediaList live = *state().views().shown()->live;
    ASSERT_GE(live.size(), 4U);
    // Four channels get five edits: the first is pinned and renamed, the second pinned, the third
    // hidden, the fourth renamed. The copied list keeps indexes 0 to 3 on the same channels
    // throughout.
    state().editing().pinChannel(*live[0]);
    state().editing().renameChannel(*live[0], QStringLiteral("My news"));
    state().editing().pinChannel(*live[1]);
    state().editing().hideChannel(*live[2]);
    state().editing().renameChannel(*live[3], QStringLiteral("Sport"));
    ASSERT_TRUE(m_window.navigator().openEditedChannels());
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("EditedChannelsScreen")));
    // The fourth row is the last one expected, since a channel with two edits still has a single
    // row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("editRow3")) != nullptr; }, 5000));
    // Row 0 stands for the channel that is both pinned and renamed: the pin's icon wins, and the
    // pencil is left for a channel that is only renamed.
    const struct {
        const char *row;
        const char *icon;
    } icons[] = {
        {"editRow0", "push_pin"}, {"editRow1", "push_pin"}, {"editRow2", "visibility_off"}, {"editRow3", "edit"}};
    for (const auto &each : icons) {
        QQuickItem *icon = test::findItem(find(QString::fromLatin1(each.row)), QStringLiteral("rowIcon"));
        ASSERT_TRUE(icon) << each.row;
        EXPECT_EQ(icon->property("name").toString(), QString::fromLatin1(each.icon)) << each.row;
    }
    test::saveShot(pageShot(), QStringLiteral("edited-channels"));
}
