// The lounge home over a test provider's library on 127.0.0.1: the stage and its now line, the
// strip under the channel filters and chips, and how a television's focus, a mouse and a long
// press move through it.
#include "layouts/lounge_view.h"

#include "controls/tv.h"
#include "services/catalog/channel_filter.h"
#include "services/guide/time_format.h"
#include "services/provider/now_next.h"
#include "support/home_window.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Some tests use a bare model over the state, others a whole home window, and both read the same
// loaded catalog.
class LoungeWithProvider : public test::UiLibraryFixture
{
protected:
    LoungeWithProvider() : UiLibraryFixture({30, 12, 4, 5}) {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }
    void TearDown() override
    {
        // The television flag belongs to one shared object, so it is put back here or the
        // following tests would run in television mode.
        TvScope::instance()->setTv(false);
        UiLibraryFixture::TearDown();
    }

    const Catalog &shown() { return *state().views().shown(); }

    std::unique_ptr<LoungeHomeModel> lounge()
    {
        auto model = std::make_unique<LoungeHomeModel>();
        model->setWidth(1280);
        model->setSettings(&m_settings);
        model->setAppState(&state());
        return model;
    }

    // Gives null after a failed expectation when the window has no home, so the callers assert on
    // the result before using it.
    static LoungeHomeModel *modelOf(test::HomeWindow &window)
    {
        QQuickItem *home = window.home();
        EXPECT_NE(home, nullptr);
        return home ? qobject_cast<LoungeHomeModel *>(home->property("model").value<QObject *>()) : nullptr;
    }

    // Stays null while the strip has not made the tile for that index. The tests therefore wait
    // for the furthest tile they need before they touch any.
    static QQuickItem *tileAt(test::HomeWindow &window, int index)
    {
        auto *strip = window.part(QStringLiteral("strip"));
        QQuickItem *tile = nullptr;
        QMetaObject::invokeMethod(strip, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, index));
        return tile;
    }
};

} // namespace

// Goes through the same empty result twice, first on the model alone and then in a window, and
// ends by clearing the filter.
TEST_F(LoungeWithProvider, AFilterThatLeavesNothingEmptiesTheStageButKeepsBarAndChips)
{
    const auto model = lounge();
    // Watches the first model's list for the rest of the test and reports any change that breaks
    // the rules of Qt's item models, including those the filter causes.
    QAbstractItemModelTester tester(model->items());
    state().markWatched(shown().live->at(4));
    // Built after the channel was watched, so it starts on that one. Numbers count from one: index
    // 4 is channel 5.
    const auto fresh = lounge();
    EXPECT_EQ(fresh->number(), 5) << "the last channel watched";
    EXPECT_EQ(fresh->stageLabel(), QStringLiteral("Watch ") + shown().live->at(4)->name);

    state().setChannelFilter(ChannelFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_FALSE(fresh->hasChannel());
    EXPECT_EQ(fresh->stageLabel(), QStringLiteral("No channel"));
    // With no channel the line falls back to the same text as when no programme is on.
    EXPECT_EQ(fresh->nowLine(), QStringLiteral("Press OK to watch"));
    EXPECT_FALSE(fresh->openCurrent());

    // The window is created with the filter already in force, so its first layout has an empty
    // strip.
    test::HomeWindow window(QStringLiteral("lounge"), states());
    EXPECT_TRUE(window.part(QStringLiteral("noMatchText"))->isVisible());
    EXPECT_EQ(window.part(QStringLiteral("noMatchText"))->property("text").toString(),
              QStringLiteral("No channels match the filter."));
    EXPECT_FALSE(window.part(QStringLiteral("strip"))->isVisible());
    EXPECT_FALSE(window.part(QStringLiteral("info"))->isVisible()) << "the stage shows only its shade";
    EXPECT_EQ(window.part(QStringLiteral("stage"))->property("label").toString(), QStringLiteral("No channel"));
    // The chips still choose, and the filter bar clears the filter.
    LoungeHomeModel *shownModel = modelOf(window);
    ASSERT_NE(shownModel, nullptr);
    // The choice is made while the strip is still empty, and it has to be kept until the filter is
    // cleared.
    QMetaObject::invokeMethod(window.part(QStringLiteral("chips")), "select", Q_ARG(int, 1));
    EXPECT_EQ(shownModel->chosenChip(), 1);
    state().setChannelFilter(ChannelFilter());
    EXPECT_GT(shownModel->count(), 0);
    // The chosen chip outweighs the last channel watched, which would have given 5.
    EXPECT_EQ(shownModel->number(), 1) << "a category starts at its first channel";
    EXPECT_FALSE(window.part(QStringLiteral("noMatchText"))->isVisible());
}

TEST_F(LoungeWithProvider, OnATelevisionTheFocusMakesEachTileCurrent)
{
    // Set before the window is created, so that the home is built in television mode.
    TvScope::instance()->setTv(true);
    test::StackWindow stack(states());
    m_settings.set(QStringLiteral("watchPage"), false);
    // Two windows work together: this one shows the lounge and takes the keys, while the stack
    // receives the pages it opens.
    test::HomeWindow window(QStringLiteral("lounge"),
                            {.app = &state(), .settings = &m_settings, .navigator = &stack.navigator()});
    LoungeHomeModel *model = modelOf(window);
    ASSERT_NE(model, nullptr);
    // Tile 3 is the furthest one the key presses reach.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileAt(window, 3) != nullptr; }, 5000));
    tileAt(window, 0)->forceActiveFocus();
    EXPECT_EQ(model->position(), 0);
    // Each press moves the focus by one tile. The text on the stage is one more than the index, so
    // tile 1 shows "2".
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(&window.view(), Qt::Key_Right);
        ASSERT_TRUE(tileAt(window, i)->hasActiveFocus()) << i;
        EXPECT_EQ(model->position(), i) << "the stage follows the focus";
        EXPECT_EQ(window.part(QStringLiteral("number"))->property("text").toString(), QString::number(i + 1));
    }
    // Taken before the key press, so the check below proves that exactly one page was added.
    const int depth = stack.depth();
    QTest::keyClick(&window.view(), Qt::Key_Return);
    ASSERT_TRUE(stack.pageReaches(QStringLiteral("PlayerScreen")));
    EXPECT_EQ(stack.depth(), depth + 1);
    EXPECT_EQ(stack.args().value(QStringLiteral("item")).value<MediaItemPtr>(), shown().live->at(3));
    // The player gets all the live channels as its queue, not just the one opened.
    EXPECT_EQ(stack.args().value(QStringLiteral("queue")).toList().size(),
              static_cast<qsizetype>(shown().live->size()));
}

TEST_F(LoungeWithProvider, WithAMouseTheFirstClickChoosesAndTheSecondOpens)
{
    test::StackWindow stack(states());
    m_settings.set(QStringLiteral("watchPage"), false);
    test::HomeWindow window(QStringLiteral("lounge"),
                            {.app = &state(), .settings = &m_settings, .navigator = &stack.navigator()});
    LoungeHomeModel *model = modelOf(window);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileAt(window, 2) != nullptr; }, 5000));
    // The tile's place is worked out again for each click, because the strip may have moved since
    // the last one. The mouse event needs a point in the window, hence the mapping to the scene.
    const auto click = [&](int index) {
        QQuickItem *tile = tileAt(window, index);
        const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
        QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    };
    const int depth = stack.depth();
    click(2);
    EXPECT_EQ(model->position(), 2);
    EXPECT_EQ(stack.depth(), depth) << "the first click only chooses";
    // The mouse's focus does not move the stage.
    tileAt(window, 1)->forceActiveFocus();
    // If the focus had moved the stage to tile 1, the next click on tile 2 would only choose it
    // again and the player would not open.
    EXPECT_EQ(model->position(), 2);
    click(2);
    ASSERT_TRUE(stack.pageReaches(QStringLiteral("PlayerScreen")));
    EXPECT_EQ(stack.args().value(QStringLiteral("item")).value<MediaItemPtr>(), shown().live->at(2));
}

TEST_F(LoungeWithProvider, ALongPressOpensTheChannelSheetAndKeepsTheCurrentChannel)
{
    test::HomeWindow window(QStringLiteral("lounge"), states());
    LoungeHomeModel *model = modelOf(window);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileAt(window, 4) != nullptr; }, 5000));
    QQuickItem *tile = tileAt(window, 4);
    // Shortens the hold so that the test does not have to wait for the usual time.
    tile->setProperty("longPressMs", 50);
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(&window.view(), Qt::LeftButton, Qt::NoModifier, centre);
    // The button stays down until the sheet is there, so it is the hold and not the release that
    // opens it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.part(QStringLiteral("channelName")) != nullptr; }, 5000))
        << "the channel's sheet";
    QTest::mouseRelease(&window.view(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(window.part(QStringLiteral("channelName"))->property("text").toString(), shown().live->at(4)->name);
    // Neither the press nor the release on tile 4 may count as a click that chooses it.
    EXPECT_EQ(model->position(), 0) << "the current channel stays";
}

TEST_F(LoungeWithProvider, TheNowLineNamesTheProgrammeAndItsEndOnTheUsersClock)
{
    const auto model = lounge();
    const auto channel = model->channel().value<MediaItemPtr>();
    // The guide arrives after the channel does, so the test waits until the model has one for this
    // channel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->guides().guideOf(channel->id) != nullptr; }, 20000));
    // A copy, so the entries stay valid even if the model replaces its guide while the test runs.
    // The first clock below refers to one of them.
    const std::vector<EpgEntry> entries = model->guides().guideOf(channel->id)->entries;
    ASSERT_FALSE(entries.empty());
    const EpgEntry &entry = entries.front();
    // A clock inside the first programme, and another after the whole guide.
    model->setClock([&entry] { return entry.start.addSecs(1); });
    m_settings.set(QStringLiteral("use24h"), true);
    EXPECT_EQ(model->nowLine(),
              QStringLiteral("Now: ") + entry.title + QStringLiteral("  ·  until ") + fmtTime(entry.stop, true));
    // The setting changes under the same model, whose line must be written anew in the other
    // format.
    m_settings.set(QStringLiteral("use24h"), false);
    const QString twelve = fmtTime(entry.stop, false);
    // Makes sure the expected text really is in twelve-hour form. Otherwise the comparison below
    // could pass with the setting ignored.
    EXPECT_TRUE(twelve.endsWith(QStringLiteral(" AM")) || twelve.endsWith(QStringLiteral(" PM")));
    EXPECT_EQ(model->nowLine(), QStringLiteral("Now: ") + entry.title + QStringLiteral("  ·  until ") + twelve);
    // One minute after the last programme ends nothing is on, so the line falls back although the
    // channel is still there.
    QDateTime after = entries.back().stop.addSecs(60);
    model->setClock([after] { return after; });
    m_settings.set(QStringLiteral("use24h"), true);
    EXPECT_EQ(model->nowLine(), QStringLiteral("Press OK to watch"));
}
