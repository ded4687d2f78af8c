// The item menu and the channel page on the test display, over a real AppState whose provider
// on 127.0.0.1 serves a small guide for a fixed evening: a long press on a tile or a shelf item,
// the menu key on a control-view channel row and the player's O key reach the sheet that fits;
// the channel sheet's entry opens the page with "Watch live" focused. With BRINTLE_SHOT_DIR set
// the sheets and the page's four tabs are also saved there.
#include "engine_states.h"
#include "navigation/navigator.h"
#include "screens/details/channel_details_screen.h"
#include "screens/player/player_screen.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/evening_guide.h"
#include "support/gl_shots.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"
#include "widgets/channel_sheet.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Searches the item itself and then its children, depth first, and returns the first visible match
// or null. A hidden item of that name does not end the search, so a shown one further on is still
// found. In Qt Quick an item under a hidden parent also counts as hidden.
QQuickItem *findShown(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

// Collects the texts level by level, not from top to bottom on the screen, so the tests ask
// whether a text is contained and do not rely on its position. Items without a `text` property
// give an invalid value and are passed over, but their children are still visited.
QStringList textsUnder(QQuickItem *item)
{
    QStringList texts;
    QList<QQuickItem *> pending = {item};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        const QVariant text = next->property("text");
        if (text.isValid() && next->isVisible() && !text.toString().isEmpty())
            texts.append(text.toString());
        pending += next->childItems();
    }
    return texts;
}

// The members are built in the order they are declared, and each needs those before it: the picked
// channels shape the guide, the provider serves it, and the settings and the playback stand on the
// state.
class ItemMenuOnScreen : public ::testing::Test
{
protected:
    // One spec serves both the catalog the channels are picked from and the one the provider
    // serves. With two different specs the picked ids could point to other channels or to none.
    static inline const testprovider::CatalogSpec kSpec{120, 6, 3, 5};

    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        ASSERT_TRUE(m_provider.started());
        // The guard is reached through static functions, so what one test leaves in it could
        // affect the next. It is reset here and again in TearDown.
        NavGuard::reset();
        NavGuard::setGap(0ms);
        test::awaitTask(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        // The catalog has to be loaded before the guide, and the settings are initialised and
        // bound before either. The navigator gets its route last, when everything it refers to is
        // ready.
        test::awaitTask(m_ui.load(m_provider));
        test::awaitTask(state().loadGuide());
        m_navigator.setRoute(RouteEnv::of(m_settings.get(), &m_ui.state()));
    }
    void TearDown() override
    {
        // The window and its QML go first, while the state, settings, navigator and playback they
        // refer to still exist.
        m_view.reset();
        NavGuard::reset();
    }

    AppState &state() { return m_ui.state(); }
    MediaItemPtr channel(int id)
    {
        // Item ids are strings while the picked ids are numbers, hence the conversion. An unknown
        // number gives an empty pointer, which the caller has to check.
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->id == QString::number(id))
                return item;
        return {};
    }

    // A window like the root: a page stack over `page`, the popup layer and the notices.
    QQuickView &show(const QByteArray &page, const QVariantMap &extra = {})
    {
        // A second call in the same test replaces the window, so item pointers taken from the
        // earlier one are no longer valid and must be looked up again.
        m_view = std::make_unique<QQuickView>();
        // Each window gets its own file, Root1.qml, Root2.qml and so on, so a later page is not
        // written over an earlier one under the same address.
        const QString path = m_dir.filePath(QStringLiteral("Root%1.qml").arg(++m_roots));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // `page` is pasted in as the stack's initial item, so it has to be a QML object
        // expression. It can use `root.app`, `root.settings` and `root.items`.
        file.write("import QtQuick\nimport QtQuick.Controls\nimport Brintle\n"
                   "Rectangle {\n  id: root\n  color: Theme.bg\n  required property QtObject settings\n"
                   "  required property QtObject app\n  property var items: []\n"
                   "  PageStack { objectName: \"stack\"; anchors.fill: parent\n    initialItem: "
                   + page
                   + "\n  }\n  PopupLayer { anchors.fill: parent }\n  NoticeLayer { anchors.fill: parent }\n}\n");
        file.close();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // This must come before setSource, because loading the file creates the page at once and
        // its bindings look the states up then.
        provideStates(*m_view->engine(),
                      {&m_ui.state(), m_settings.get(), nullptr, nullptr, &m_navigator, &m_playback});
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // `settings` and `app` are required properties of the root. Without these initial values
        // the root would not be created. `items` has a default and comes from `extra` only when a
        // page needs it.
        QVariantMap properties{{QStringLiteral("settings"), QVariant::fromValue(m_settings.get())},
                               {QStringLiteral("app"), QVariant::fromValue(&m_ui.state())}};
        properties.insert(extra);
        m_view->setInitialProperties(properties);
        m_view->setSource(QUrl::fromLocalFile(path));
        // Reports the first QML error as the failure's message, since a mistake in `page` shows up
        // only here.
        EXPECT_NE(m_view->rootObject(), nullptr) << m_view->errors().value(0).toString().toStdString();
        m_view->resize(1280, 800);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        return *m_view;
    }

    // Searches from the window's content item and not from the page, so the popup and notice
    // layers beside the stack are covered too.
    QQuickItem *part(const QString &name) { return m_view ? findShown(m_view->contentItem(), name) : nullptr; }
    // Tries again until the item is shown, running the event loop in between. On a timeout the
    // last attempt has left null, so the result of the wait itself is not needed.
    QQuickItem *waitFor(const QString &name, int ms = 10000)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = part(name)) != nullptr; }, ms);
        return item;
    }
    QQuickItem *stack() { return m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("stack")); }
    QQuickItem *top() { return stack()->property("currentItem").value<QQuickItem *>(); }

    // Holds the pointer on an item until the sheet named `sheet` is shown.
    bool longPress(QQuickItem *item, const QString &sheet)
    {
        // Shortens the tile's hold time to 60 ms, so the test need not wait for the normal one.
        item->setProperty("longPressMs", 60);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, centre);
        // The button stays down while the event loop runs, and that is what makes the press long.
        // It is released even if no sheet came, so that the next press does not start with the
        // button held.
        const bool shown = waitFor(sheet, 5000) != nullptr;
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, centre);
        return shown;
    }

    // `sheet` is the name of an item inside the sheet. The sheet counts as closed once no visible
    // item has that name, which may be some time after the key.
    bool closeSheet(const QString &sheet)
    {
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        return QTest::qWaitFor([&] { return part(sheet) == nullptr; }, 5000);
    }

    QQuickItem *firstTile()
    {
        QQuickItem *tile = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QQuickItem *grid = part(QStringLiteral("tileGrid"));
                // A grid view keeps its cells under its content item. They are created as the view
                // is laid out, so the search is repeated until one is there.
                auto *content = grid ? grid->property("contentItem").value<QQuickItem *>() : nullptr;
                if (content)
                    for (QQuickItem *cell : content->childItems())
                        if (cell->isVisible() && !tile)
                            tile = cell->findChild<QQuickItem *>(QStringLiteral("tile"));
                return tile != nullptr;
            },
            10000);
        return tile;
    }

    test::EveningChannels m_picked = test::pickEveningChannels(testprovider::generateCatalog(kSpec));
    test::InProcessProvider m_provider{[this] {
        testprovider::ServerOptions options;
        options.catalog = kSpec;
        options.guide = test::eveningGuide(m_picked);
        return options;
    }()};
    // The state's clock stands still at the evening the guide was made for, so what is on now does
    // not depend on when the test runs.
    test::UiAppState m_ui{[](AppStateOptions &options) { options.clock = [] { return test::evening(); }; }};
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    QTemporaryDir m_dir;
    int m_roots = 0;
    // Starts with an empty route environment, because the settings and the catalog are loaded only
    // in SetUp, which then sets the real one.
    Navigator m_navigator{RouteEnv{}};
    std::unique_ptr<QQuickView> m_view;
};

} // namespace

TEST_F(ItemMenuOnScreen, LongPressesAndTheMenuKeyReachTheSheetThatFits)
{
    // A channel tile of the Live grid: the channel sheet, with its entry to the page.
    show("BrowseScreen { kind: \"live\"; appState: root.app; settings: root.settings }");
    QQuickItem *tile = firstTile();
    ASSERT_TRUE(tile);
    ASSERT_TRUE(longPress(tile, QStringLiteral("channelName")));
    // A sheet opened from a tile has the entry to the channel's page; the one opened inside the
    // player, in the next test, has not.
    EXPECT_TRUE(part(QStringLiteral("row_details")));
    ASSERT_TRUE(closeSheet(QStringLiteral("channelName")));

    // A film tile of the Movies grid: the peek.
    show("BrowseScreen { kind: \"movie\"; appState: root.app; settings: root.settings }");
    tile = firstTile();
    ASSERT_TRUE(tile);
    ASSERT_TRUE(longPress(tile, QStringLiteral("peekName")));
    EXPECT_FALSE(part(QStringLiteral("channelName")));
    test::saveShot(test::grabSettled(*m_view), QStringLiteral("film-peek"));
    ASSERT_TRUE(closeSheet(QStringLiteral("peekName")));

    // A channel on a home shelf.
    QVariantList items{QVariant::fromValue(state().views().shown()->live->front()),
                       QVariant::fromValue(state().views().shown()->movies->front())};
    // The shelf mixes a channel and a film, so the right tile has to be found by its item and not
    // by its place in the row.
    show("Item { Shelf { objectName: \"shelf\"; width: 1200; items: root.items;"
         " home: HomeModel { app: root.app; settings: root.settings; navigator: Navigator } } }",
         {{QStringLiteral("items"), items}});
    QQuickItem *shelfTile = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = part(QStringLiteral("shelfRow"));
            auto *content = row ? row->property("contentItem").value<QQuickItem *>() : nullptr;
            if (content)
                for (QQuickItem *each : content->childItems())
                    if (each->property("item").value<MediaItemPtr>() == state().views().shown()->live->front())
                        shelfTile = each;
            return shelfTile != nullptr;
        },
        10000));
    ASSERT_TRUE(longPress(shelfTile, QStringLiteral("channelName")));
    ASSERT_TRUE(closeSheet(QStringLiteral("channelName")));

    // A channel row of the control view answers the menu key.
    show("ControlView { kind: \"live\"; appState: root.app; settings: root.settings }");
    QQuickItem *rows = waitFor(QStringLiteral("channelRows"));
    ASSERT_TRUE(rows);
    QQuickItem *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The list gives null for a row it has not created yet, hence the repeated question.
            QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
            return row != nullptr;
        },
        10000));
    // Key events go to the item with the focus, so the row must have it before the menu key is
    // sent.
    row->forceActiveFocus();
    QTest::keyClick(m_view.get(), Qt::Key_Menu);
    EXPECT_TRUE(waitFor(QStringLiteral("channelName"), 5000));

    // Pinning makes the rows again; the sheet, opened from one of them, stays open.
    QMetaObject::invokeMethod(part(QStringLiteral("row_pin")), "tap");
    // The unpin entry takes the place of the pin entry once the pin is in force. The short wait
    // after it gives the rows time to be made again; checking at once could pass before that has
    // happened.
    EXPECT_TRUE(waitFor(QStringLiteral("row_unpin"), 5000));
    QTest::qWait(200);
    EXPECT_TRUE(part(QStringLiteral("channelName")));
    ASSERT_TRUE(closeSheet(QStringLiteral("channelName")));
}

TEST_F(ItemMenuOnScreen, ThePlayersOKeyOpensTheSheetWithoutThePageEntry)
{
    show("Item {}");
    const MediaItemPtr playing = state().views().shown()->live->front();
    ASSERT_TRUE(m_navigator.openPlayer({.item = playing, .queue = *state().views().shown()->live}));
    // Depth 2 is the empty start page with the player on top. The same depth at the end shows that
    // closing the sheet did not close the player as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack()->property("depth").toInt() == 2; }, 5000));
    auto *player = qobject_cast<PlayerScreen *>(top()->property("model").value<QObject *>());
    ASSERT_TRUE(player);
    // A real engine has to open the stream first, hence the long limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started(); }, 20000));
    QTest::keyClick(m_view.get(), Qt::Key_O);
    ASSERT_TRUE(waitFor(QStringLiteral("channelName"), 5000));
    EXPECT_EQ(part(QStringLiteral("channelName"))->property("text").toString(), playing->name);
    EXPECT_FALSE(part(QStringLiteral("row_details")));
    EXPECT_TRUE(player->sheetOpen());

    // A pin made in the sheet shows once it closed; the player plays on.
    QMetaObject::invokeMethod(part(QStringLiteral("row_pin")), "tap");
    ASSERT_TRUE(waitFor(QStringLiteral("row_unpin"), 5000));
    ASSERT_TRUE(closeSheet(QStringLiteral("channelName")));
    EXPECT_FALSE(player->sheetOpen());
    EXPECT_TRUE(state().editing().isPinned(playing->key()));
    EXPECT_EQ(stack()->property("depth").toInt(), 2);
}

TEST_F(ItemMenuOnScreen, TheSheetOfAnEditedChannelAndItsPage)
{
    show("Item { objectName: \"start\" }");
    const MediaItemPtr item = channel(m_picked.archived);
    ASSERT_TRUE(item);
    // The provider's name is kept before the renaming, because both the sheet and the page must
    // still show it beside the new name.
    const QString provider = item->name;
    // The order of the pins matters: the tested channel is pinned second of two, so it can move up
    // but not down. That is why row_up is expected below and row_down is not.
    state().editing().pinChannel(*channel(m_picked.plain));
    state().editing().pinChannel(*item);
    state().editing().renameChannel(*item, QStringLiteral("Kitchen TV"));
    const ProgrammeListPtr programmes = state().programmesFor(*item);
    ASSERT_TRUE(programmes && programmes->size() > 4);
    for (const Programme &programme : *programmes)
        if (programme.title == QLatin1String("News"))
            (void)test::awaitTask(state().reminderBook().add(*item, programme));

    // The sheet's task is detached and not awaited, since the test itself has to operate the sheet
    // while it is open.
    detach(showChannelSheet(top(), item, true, &state(), &m_navigator), QStringLiteral("channel sheet on screen"));
    ASSERT_TRUE(waitFor(QStringLiteral("channelName")));
    EXPECT_EQ(part(QStringLiteral("channelName"))->property("text").toString(), "Kitchen TV");
    EXPECT_EQ(part(QStringLiteral("providerName"))->property("text").toString(), "Provider name: " + provider);
    for (const char *row : {"row_unpin", "row_up", "row_reset"})
        EXPECT_TRUE(part(QString::fromLatin1(row))) << row;
    EXPECT_FALSE(part(QStringLiteral("row_down")));
    test::saveShot(test::grabSettled(*m_view), QStringLiteral("channel-sheet"));

    // The entry to the page closes the sheet; "Watch live" has the focus.
    QMetaObject::invokeMethod(part(QStringLiteral("row_details")), "tap");
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->objectName() == "channelDetails"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("channelName")) == nullptr; }, 5000));
    auto *page = qobject_cast<ChannelDetailsModel *>(top()->property("details").value<QObject *>());
    ASSERT_TRUE(page);
    // The page has a clock of its own, which must be set to the guide's evening before its texts
    // about the current programme are read.
    page->setClock([] { return test::evening(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("action_live")) != nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return part(QStringLiteral("action_live"))->hasActiveFocus(); }, 5000));
    const QStringList nowBlock = textsUnder(part(QStringLiteral("nowBlock")));
    EXPECT_TRUE(nowBlock.contains("LIVE"));
    // The running programme ends at 9:00 PM, the minute the next one starts, so the same time
    // appears twice.
    EXPECT_TRUE(nowBlock.contains("until 9:00 PM  \u00b7  Next: News 9:00 PM"));
    EXPECT_TRUE(part(QStringLiteral("action_start")));
    EXPECT_TRUE(textsUnder(part(QStringLiteral("programme2"))).contains("NOW"));
    test::saveShot(test::grabSettled(*m_view), QStringLiteral("channel-page-today"));

    // Pictures for tabs 1 to 3, stored at tab - 1. Tab 0 is the one the page opens with, and it
    // was saved above.
    const char *tabs[] = {"channel-page-details", "channel-page-copies", "channel-page-similar"};
    for (int tab = 1; tab <= 3; ++tab) {
        page->setTab(tab);
        QTest::qWait(100);
        auto *flick = part(QStringLiteral("pageBody"));
        ASSERT_TRUE(flick);
        // The tab's body in view, under the tabs.
        flick->setProperty("contentY", part(QStringLiteral("tabs"))->y());
        if (tab == 1) {
            // The facts give the provider's own name although the channel is now called "Kitchen
            // TV".
            EXPECT_TRUE(textsUnder(part(QStringLiteral("facts"))).contains(provider));
        } else if (tab == 2) {
            EXPECT_TRUE(part(QStringLiteral("channel0"))) << "the channel has merged copies";
        }
        test::saveShot(test::grabSettled(*m_view), QString::fromLatin1(tabs[tab - 1]));
    }
}
