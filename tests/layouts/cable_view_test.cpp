// The cable home over a test provider's library on 127.0.0.1: where the zapper stands and how it
// moves, the banner's guide with the provider's request log, and the home on screen: the
// picture's keys, the narrow arrangement, the clock and the on-screen keys.
#include "layouts/cable_view.h"

#include "controls/tv.h"
#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "services/guide/time_format.h"
#include "services/provider/now_next.h"
#include "support/home_window.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace brintle;

namespace {

using Requests = std::vector<testprovider::LoggedRequest>;

class CableWithProvider : public test::UiLibraryFixture
{
protected:
    explicit CableWithProvider(testprovider::CatalogSpec catalog = {40, 12, 4, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }
    void TearDown() override
    {
        // The language and the television mode are process-wide and are put back, the setting
        // first because L10n::use() reads it, so that no later test starts in Spanish or on
        // television.
        m_settings.set(QStringLiteral("language"), QStringLiteral("en"));
        L10n::use(m_settings.language());
        TvScope::instance()->setTv(false);
        UiLibraryFixture::TearDown();
    }

    const Catalog &shown() { return *state().views().shown(); }

    std::unique_ptr<CableHomeModel> cable(double width = 1280)
    {
        // The app state comes last, when width and settings are already in place. A test that
        // wants the home to start on a certain channel marks it as watched before this call.
        auto model = std::make_unique<CableHomeModel>();
        model->setWidth(width);
        model->setSettings(&m_settings);
        model->setAppState(&state());
        return model;
    }

    Requests guideRequests()
    {
        Requests found;
        for (auto &request : m_provider.server().requests())
            if (request.route == "get_short_epg")
                found.push_back(std::move(request));
        return found;
    }

    // The chip of a category with at least `least` channels, and its id.
    std::pair<int, QString> categoryWith(std::size_t least)
    {
        const CategoryList &categories = *shown().liveCategories;
        // Chip 0 is ALL, so the category at index 2 has chip 3. If no category is large enough,
        // chip -1 comes back with an empty id.
        for (std::size_t i = 0; i < categories.size(); ++i) {
            const auto n = std::ranges::count_if(
                *shown().live, [&](const MediaItemPtr &item) { return item->cat == categories[i].id; });
            if (static_cast<std::size_t>(n) >= least)
                return {static_cast<int>(i) + 1, categories[i].id};
        }
        return {-1, {}};
    }

    // Positions count from 0 in the zapper's list, while number() counts from 1: on channel 8 the
    // tiles run from 5 to 9 around position 7.
    static std::vector<int> tilePositions(const CableHomeModel &model)
    {
        std::vector<int> out;
        for (const QVariant &tile : model.tiles())
            out.push_back(tile.toMap().value(QStringLiteral("position")).toInt());
        return out;
    }

    // Waits until the current channel's guide has been answered.
    static bool answered(const CableHomeModel &model)
    {
        // A failed request counts as answered too, since something non-null is kept for the
        // channel. The channel is read again at each poll, and without one the wait ends in false
        // after 20 s.
        return QTest::qWaitFor(
            [&] {
                const auto channel = model.channel().value<MediaItemPtr>();
                return channel && model.guides().guideOf(channel->id) != nullptr;
            },
            20000);
    }
};

class CableEmptyLibrary : public CableWithProvider
{
protected:
    CableEmptyLibrary() : CableWithProvider({0, 12, 4, 5}) {}
};

MediaItemPtr goneChannel()
{
    MediaItem gone;
    // An id the provider's catalog does not have, so the channel can stand in the recents but not
    // be found in the shown list.
    gone.id = QStringLiteral("99999");
    gone.name = QStringLiteral("Gone TV");
    gone.kind = MediaKind::live;
    return makeItem(std::move(gone));
}

} // namespace

TEST(CableTimes, MinutesLeftAreClampedAndOnlyFastFlingsZap)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(20, 0), QTimeZone::utc());
    struct Left {
        qint64 seconds;
        const char *text;
    };
    // Seconds are cut to whole minutes and the result is kept within 0 and 9999: 12000 min gives
    // 9999, 59 s gives 0, ten minutes past the end gives 0, and 61 min 30 s gives 61.
    for (const Left &c : {Left{12000LL * 60, "9999 min left"}, Left{9999LL * 60 + 59, "9999 min left"},
                          Left{59, "0 min left"}, Left{-600, "0 min left"}, Left{61 * 60 + 30, "61 min left"}})
        EXPECT_EQ(CableHomeModel::minutesLeft(now, now.addSecs(c.seconds)), QString::fromUtf8(c.text)) << c.seconds;

    struct Fling {
        double velocity;
        int step;
    };
    CableHomeModel model;
    // At -200 exactly nothing moves and at -250 the zapper goes one channel on; 150 is too slow
    // and 250 goes one back. The model needs no state for this.
    for (const Fling &c : {Fling{-250, 1}, Fling{-150, 0}, Fling{150, 0}, Fling{250, -1}, Fling{-200, 0}})
        EXPECT_EQ(model.flingStep(c.velocity), c.step) << c.velocity;
}

TEST_F(CableWithProvider, TheZapperStartsOnTheLastChannelWatchedAndStopsAtTheEnds)
{
    const int total = static_cast<int>(shown().live->size());
    const auto [chip, categoryId] = categoryWith(3);
    ASSERT_GT(chip, 0);
    const auto categorySize = static_cast<int>(
        std::ranges::count_if(*shown().live, [&](const MediaItemPtr &item) { return item->cat == categoryId; }));

    // Each case starts a home after `before`, then acts on it; the home shows `number` and the
    // banner's tiles are the positions given.
    struct Case {
        const char *name;
        std::function<void()> before;
        std::function<void(CableHomeModel &)> act;
        int number;
        std::vector<int> tiles;
    };
    const Case cases[] = {
        {"nothing watched: the first channel", [] {}, [](CableHomeModel &) {}, 1, {0, 1, 2}},
        {"the last live channel watched, a film after it",
         [&] {
             // Index 7 is number 8, with two tiles on either side of it. The film marked
             // afterwards must not hide the channel.
             state().markWatched(shown().live->at(7));
             state().markWatched(shown().movies->at(0));
         },
         [](CableHomeModel &) {},
         8,
         {5, 6, 7, 8, 9}},
        {"the last channel watched is gone from the catalog",
         [&] { state().markWatched(goneChannel()); },
         [](CableHomeModel &) {},
         1,
         {0, 1, 2}},
        {"a category starts at its first channel",
         [&] { state().markWatched(shown().live->at(7)); },
         [&](CableHomeModel &m) { m.choose(chip); },
         1,
         {0, 1, 2}},
        {"ALL again starts the whole list over",
         [] {},
         [&](CableHomeModel &m) {
             // By now the recents end on number 8, marked by the case before, yet choosing ALL
             // goes to 1: neither that channel nor the place reached in the category is taken up.
             m.choose(chip);
             m.step(1);
             m.step(1);
             m.choose(0);
         },
         1,
         {0, 1, 2}},
        {"up at the first channel does nothing",
         [&] { state().markWatched(goneChannel()); },
         [](CableHomeModel &m) { m.step(-1); },
         1,
         {0, 1, 2}},
        {"down at the last channel does nothing",
         [] {},
         [&](CableHomeModel &m) {
             // A step past the end stops at the end: from 1, with 40 channels, 45 steps on give
             // 40, and one more changes nothing.
             m.step(total + 5);
             m.step(1);
         },
         total,
         {total - 3, total - 2, total - 1}},
        {"down at the last channel of a category does nothing",
         [] {},
         [&](CableHomeModel &m) {
             m.choose(chip);
             for (int i = 0; i < categorySize + 2; ++i)
                 m.step(1);
         },
         categorySize,
         {}},
    };
    // The cases share one state, so what one marks as watched is still there for the next. The
    // order matters: the case that goes up from the first channel marks the missing one again, or
    // its home would start on number 8.
    for (const Case &c : cases) {
        c.before();
        const auto model = cable();
        c.act(*model);
        EXPECT_EQ(model->number(), c.number) << c.name;
        if (!c.tiles.empty())
            EXPECT_EQ(tilePositions(*model), c.tiles) << c.name;
        ASSERT_TRUE(model->hasChannel()) << c.name;
        EXPECT_EQ(model->channel().value<MediaItemPtr>(), model->zapper().at(c.number - 1)) << c.name;
    }

    // The chips: "ALL" and the categories upper-cased, the chosen one selected.
    const auto model = cable();
    model->choose(chip);
    ASSERT_EQ(model->chips().size(), static_cast<qsizetype>(shown().liveCategories->size()) + 1);
    EXPECT_EQ(model->chips().front(), QStringLiteral("ALL"));
    // Chip 1 is the category at index 0, because ALL comes first. The chip is upper-cased, while
    // categoryName() keeps the name as the catalog has it.
    EXPECT_EQ(model->chips().at(chip), shown().liveCategories->at(std::size_t(chip - 1)).name.toUpper());
    EXPECT_EQ(model->chosenChip(), chip);
    EXPECT_EQ(model->categoryName(), shown().liveCategories->at(std::size_t(chip - 1)).name);
}

TEST_F(CableWithProvider, AShrinkingListKeepsThePlaceInsideAndAnEmptyCategoryShowsNothing)
{
    const auto model = cable();
    const int total = static_cast<int>(shown().live->size());
    // From number 1, a step by the whole length is one too many and stops at the last channel.
    model->step(total);
    ASSERT_EQ(model->number(), total);
    // The last three channels hidden: the place moves to the new last one.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(state().editing().hideChannel(*shown().live->back()));
    // The same model is read without being built again, so it has to follow the hiding itself:
    // from 40, with three gone, the place is 37.
    EXPECT_EQ(model->number(), total - 3);
    ASSERT_TRUE(model->hasChannel());
    EXPECT_EQ(model->channel().value<MediaItemPtr>(), shown().live->back());

    // Every channel of the chosen category hidden: number 1, no channel, no tiles, no guide.
    const auto [chip, categoryId] = categoryWith(1);
    ASSERT_GT(chip, 0);
    model->choose(chip);
    model->step(1);
    // The channels are collected first because hiding changes the shown list, which must not
    // happen while the loop walks through it.
    MediaList inCategory;
    for (const MediaItemPtr &item : *shown().live)
        if (item->cat == categoryId)
            inCategory.push_back(item);
    for (const MediaItemPtr &item : inCategory)
        ASSERT_TRUE(state().editing().hideChannel(*item));
    EXPECT_EQ(model->number(), 1);
    EXPECT_FALSE(model->hasChannel());
    EXPECT_TRUE(model->name().isEmpty());
    EXPECT_TRUE(model->tiles().isEmpty());
    EXPECT_EQ(model->nowText(), QStringLiteral("No guide data for this channel"));
    EXPECT_EQ(model->categoryName(), QStringLiteral("Live"));
    EXPECT_TRUE(model->hasLive()) << "the home still shows, chips and all";
    // Stepping in the empty list must keep the number at 1, and there is nothing to open, so
    // openCurrent() says false.
    model->step(1);
    EXPECT_EQ(model->number(), 1);
    EXPECT_FALSE(model->openCurrent());
}

TEST_F(CableWithProvider, TheCurrentTileOpensWithTheWholeListAndAnotherTurnsCurrent)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    test::StackWindow window(states());
    const auto model = cable();
    model->setNavigator(&window.navigator());
    const auto [chip, categoryId] = categoryWith(3);
    model->choose(chip);
    const int depth = window.depth();

    // select() takes a position counted from 0, so 2 makes number 3 current. The same call again
    // returns true and opens the player, because that channel is then the current one.
    EXPECT_FALSE(model->select(2)) << "another tile only turns current";
    EXPECT_EQ(model->number(), 3);
    EXPECT_EQ(window.depth(), depth);
    // Two tiles come before the current one, so at position 2 the first tile is position 0.
    EXPECT_EQ(tilePositions(*model).front(), 0);

    ASSERT_TRUE(model->select(2));
    ASSERT_TRUE(window.pageReaches(QStringLiteral("PlayerScreen")));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), model->zapper().at(2));
    const QVariantList queue = window.args().value(QStringLiteral("queue")).toList();
    ASSERT_EQ(queue.size(), model->zapper().count()) << "the category's whole list to zap through";
    for (const QVariant &channel : queue)
        EXPECT_EQ(channel.value<MediaItemPtr>()->cat, categoryId);
}

TEST_F(CableWithProvider, OneGuideRequestPerChannelWhileZappingToAndFro)
{
    // Slow answers make the zapping overtake its requests, so that channels are passed again while
    // their guides are still on the way.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "slow:150"));
    // Clears what loading the library left in the counters, so that the peak checked at the end
    // belongs to the zapping.
    m_provider.server().resetInFlight();
    const auto model = cable();
    // Down through eight channels quickly, and back up again.
    for (int i = 0; i < 8; ++i) {
        model->step(1);
        // The gate lets at most four guide requests run at once; the provider's own peak below
        // confirms it from the other side.
        EXPECT_LE(state().details().shortGuideGate().running(), 4);
        QTest::qWait(10);
    }
    for (int i = 0; i < 8; ++i) {
        model->step(-1);
        QTest::qWait(10);
    }
    ASSERT_TRUE(answered(*model));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().details().shortGuideGate().running() == 0; }, 20000));
    const Requests asked = guideRequests();
    EXPECT_EQ(asked.size(), 9U) << "the nine channels passed, each once";
    // The queries form a set, so equal sizes mean that no channel was asked for twice.
    std::set<std::string> ids;
    for (const auto &request : asked)
        ids.insert(request.query);
    EXPECT_EQ(ids.size(), asked.size());
    EXPECT_LE(m_provider.server().inFlight("get_short_epg").peak, 4);
}

TEST_F(CableWithProvider, TheBannerShowsNowAndNextFromTheChannelsGuide)
{
    const auto model = cable();
    ASSERT_TRUE(answered(*model));
    const auto channel = model->channel().value<MediaItemPtr>();
    const std::vector<EpgEntry> entries = model->guides().guideOf(channel->id)->entries;
    const NowNextPick pick = nowNextOf(entries, QDateTime::currentDateTime());
    ASSERT_TRUE(pick.current && pick.next) << "the provider's guide covers now and what follows";
    // The guide can be kept before the model has taken it up, so the banner is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasNow(); }, 5000));
    m_settings.set(QStringLiteral("use24h"), true);
    EXPECT_EQ(model->nowText(),
              pick.current->title + "  ·  " + fmtTime(pick.current->start, true) + " to "
                  + fmtTime(pick.current->stop, true));
    // Just the ending is checked, because the minutes depend on the real time at which the test
    // runs.
    EXPECT_TRUE(model->nowTail().endsWith(QStringLiteral(" min left"))) << model->nowTail().toStdString();
    EXPECT_GT(model->progress(), 0.0);
    EXPECT_LT(model->progress(), 1.0);
    EXPECT_TRUE(model->nextText().startsWith(pick.next->title + "  ·  "));
    m_settings.set(QStringLiteral("use24h"), false);
    EXPECT_TRUE(model->nowText().endsWith(fmtTime(pick.current->stop, false))) << "the clock setting applies";
}

TEST_F(CableWithProvider, AFailedGuideReadsNoGuideDataInTheUsersLanguage)
{
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "500"));
    const auto model = cable();
    ASSERT_TRUE(answered(*model));
    QTest::qWait(20);
    EXPECT_FALSE(model->hasNow());
    EXPECT_EQ(model->nowText(), QStringLiteral("No guide data for this channel"));
    EXPECT_TRUE(model->nowTail().isEmpty());
    EXPECT_EQ(model->progress(), 0.0) << "an empty bar";
    EXPECT_TRUE(model->nextText().isEmpty()) << "NEXT with nothing after it";

    // The same failed guide is read in the new language without another request, as the count of 1
    // shows.
    m_settings.set(QStringLiteral("language"), QStringLiteral("es"));
    L10n::use(m_settings.language());
    EXPECT_EQ(model->nowText(), QStringLiteral("Sin datos de guía para este canal"));
    EXPECT_EQ(model->chips().front(), brintle::tr(QStringLiteral("ALL")));
    EXPECT_EQ(guideRequests().size(), 1U) << "a failure is kept, not asked again";
}

TEST_F(CableWithProvider, OnScreenThePictureHasTheFocusAndUpAndDownZap)
{
    // Television mode is set before the window is made, because the picture takes the focus as the
    // home comes up.
    TvScope::instance()->setTv(true);
    // The home is in one window and the pages it opens go to the stack of another, whose navigator
    // it is given.
    test::StackWindow stack(states());
    test::HomeWindow window(QStringLiteral("cable"),
                            {.app = &state(), .settings = &m_settings, .navigator = &stack.navigator()});
    QQuickItem *home = window.home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->objectName(), QStringLiteral("cableHome"));
    auto *model = qobject_cast<CableHomeModel *>(home->property("model").value<QObject *>());
    ASSERT_NE(model, nullptr);
    auto *picture = window.part(QStringLiteral("picture"));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture->hasActiveFocus(); }, 5000)) << "the picture takes the focus";

    struct Press {
        Qt::Key key;
        bool repeat;
        int number;
    };
    for (const Press &p : {Press{Qt::Key_Down, false, 2}, Press{Qt::Key_Down, true, 3}, Press{Qt::Key_Up, false, 2},
                           Press{Qt::Key_Up, true, 1}, Press{Qt::Key_Up, false, 1}}) {
        // QTest::keyClick() cannot send a repeating key, so the event is made by hand. A held key
        // moves on like a fresh press: 1 to 2, to 3, back to 2, to 1, and a further Up stays at 1.
        QKeyEvent press(QEvent::KeyPress, p.key, Qt::NoModifier, QString(), p.repeat);
        QCoreApplication::sendEvent(&window.view(), &press);
        EXPECT_EQ(model->number(), p.number) << p.key << (p.repeat ? " repeating" : "");
        EXPECT_TRUE(picture->hasActiveFocus()) << "the arrows are used up: the focus stays";
    }
    // The number on screen follows.
    EXPECT_EQ(window.part(QStringLiteral("number"))->property("text").toString(), QStringLiteral("1"));
    EXPECT_TRUE(window.part(QStringLiteral("tiles"))->isVisible());
    EXPECT_TRUE(window.part(QStringLiteral("softKeys"))->isVisible());
    EXPECT_TRUE(window.part(QStringLiteral("chipColumn"))->isVisible());
    EXPECT_FALSE(window.part(QStringLiteral("chipRow"))->isVisible());

    // OK on the picture plays the channel.
    m_settings.set(QStringLiteral("watchPage"), false);
    QTest::keyClick(&window.view(), Qt::Key_Return);
    EXPECT_TRUE(stack.pageReaches(QStringLiteral("PlayerScreen")));
}

TEST_F(CableWithProvider, NarrowTheChipsSitBetweenPictureAndBannerWithoutTilesOrKeys)
{
    test::HomeWindow window(QStringLiteral("cable"), states(), {600, 900});
    auto *model = qobject_cast<CableHomeModel *>(window.home()->property("model").value<QObject *>());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->wide());
    // Returns an empty rectangle for a missing part, so that a wrong name fails the check without
    // a null being followed.
    const auto sceneRect = [&](const char *name) {
        QQuickItem *item = window.part(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    const QRectF picture = sceneRect("picture");
    const QRectF chips = sceneRect("chipRow");
    const QRectF banner = sceneRect("banner");
    EXPECT_TRUE(window.part(QStringLiteral("chipRow"))->isVisible());
    // Half a pixel of play allows for fractional sizes in the layout.
    EXPECT_GE(chips.top(), picture.bottom() - 0.5);
    EXPECT_LE(chips.bottom(), banner.top() + 0.5);
    EXPECT_FALSE(window.part(QStringLiteral("tiles"))->isVisible());
    EXPECT_FALSE(window.part(QStringLiteral("softKeys"))->isVisible());
    EXPECT_FALSE(window.part(QStringLiteral("chipColumn"))->isVisible());
    EXPECT_EQ(window.part(QStringLiteral("watchLine"))->property("text").toString(),
              model->categoryName() + QStringLiteral("  ·  tap to watch"));

    // Choosing a chip narrows the list; the row shows it chosen.
    auto *chipRow = window.part(QStringLiteral("chipRow"));
    // The chip is chosen through the row itself, so the index has to reach the model and come back
    // as the row's selection. Chip 2 is the second category, and its list starts at number 1.
    QMetaObject::invokeMethod(chipRow, "select", Q_ARG(int, 2));
    EXPECT_EQ(model->chosenChip(), 2);
    EXPECT_EQ(chipRow->property("selected").toInt(), 2);
    EXPECT_EQ(model->number(), 1);
}

TEST_F(CableEmptyLibrary, WithoutLiveChannelsTheHomeIsOneLine)
{
    test::HomeWindow window(QStringLiteral("cable"), states());
    QQuickItem *empty = window.part(QStringLiteral("emptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), QStringLiteral("No live channels in this source."));
    // The parts still exist without channels and are hidden, so they are looked up and asked for
    // their visibility.
    for (const char *name : {"picture", "banner", "chipColumn", "softKeys"})
        EXPECT_FALSE(window.part(QString::fromLatin1(name))->isVisible()) << name;
}

TEST_F(CableWithProvider, TheClockMovesOnWithoutARebuild)
{
    QDateTime now(QDate(2026, 12, 18), QTime(21, 59, 50));
    test::HomeWindow window(QStringLiteral("cable"), states());
    auto *model = qobject_cast<CableHomeModel *>(window.home()->property("model").value<QObject *>());
    // The model keeps a function that reads now by reference, so changing the variable moves the
    // clock. It is declared before the window, so it outlives the model.
    model->setClock([&now] { return now; });
    QQuickItem *clock = window.part(QStringLiteral("clock"));
    ASSERT_NE(clock, nullptr);
    // The clock's own tick, shortened here, reads the model's clock.
    clock->setProperty("refreshMs", 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->property("text").toString() == "21:59"; }, 5000));
    // Taken after the first time is on screen, so that a later rebuild would show as a changed
    // number. 21:59:50 plus 15 s is 22:00:05, which the clock's tick alone has to pick up.
    const int revision = model->revision();
    now = now.addSecs(15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock->property("text").toString() == "22:00"; }, 5000))
        << clock->property("text").toString().toStdString();
    EXPECT_EQ(model->revision(), revision) << "nothing was rebuilt";
    m_settings.set(QStringLiteral("use24h"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock->property("text").toString() == "10:00 PM"; }, 5000));
}

TEST_F(CableWithProvider, TheGuideKeySelectsTheGuideTabOnlyInsideAShell)
{
    test::HomeWindow window(QStringLiteral("cable"), states());
    QSignalSpy selected(window.nav(), &ShellNav::selectRequested);
    QQuickItem *guideKey = window.part(QStringLiteral("key2"));
    ASSERT_NE(guideKey, nullptr);
    EXPECT_EQ(guideKey->property("label").toString(), QStringLiteral("GUIDE"));
    QMetaObject::invokeMethod(guideKey, "tap");
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().at(0).toInt(), tab::guide);

    // A second model, outside the window. The item it is given has no parent, so no shell is
    // found, and the window's spy stays at one request.
    const auto model = cable();
    QQuickItem outside;
    EXPECT_FALSE(model->selectTab(tab::guide, &outside)) << "no shell, nothing happens";
    EXPECT_EQ(selected.size(), 1);
}
