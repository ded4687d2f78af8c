/*
 * Checks the bento home's now-and-next piece, its tile model and its tiles on screen against a
 * test provider whose request log and faults the tests control. A fixture loads a library of a
 * chosen size and hands out wired models; tests then change the shared state, settings or clock
 * and read the same model again, so they also cover that it follows such changes. Tiles that
 * switch tabs need an item inside a shell, which a small QML scene supplies. The last test loads
 * the layout in a window to check focus.
 */
#include "layouts/bento_view.h"

#include "controls/tv.h"
#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QFile>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace brintle;

namespace {

using Requests = std::vector<testprovider::LoggedRequest>;

class BentoWithProvider : public test::UiLibraryFixture
{
protected:
    explicit BentoWithProvider(testprovider::CatalogSpec catalog = {40, 60, 12, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }
    void TearDown() override
    {
        // Language and television mode are process-wide, so a test that left Spanish or television
        // on would change what the next one reads. The setting goes back first because L10n::use()
        // takes its value from it.
        m_settings.set(QStringLiteral("language"), QStringLiteral("en"));
        L10n::use(m_settings.language());
        TvScope::instance()->setTv(false);
        UiLibraryFixture::TearDown();
    }

    // Dereferences without a check, so it needs the library that SetUp() loaded. The catalog is
    // looked up on each call, so a test sees the one shown at that moment.
    const Catalog &shown() { return *state().views().shown(); }

    std::unique_ptr<BentoHomeModel> bento(qreal width = 1280, bool tv = false)
    {
        auto model = std::make_unique<BentoHomeModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setWidth(width);
        model->setTv(tv);
        return model;
    }

    std::unique_ptr<NowNext> nowNext(const MediaItemPtr &channel)
    {
        // Showing comes last: the piece asks for its guide once it is shown, so the state and the
        // channel have to be in place by then.
        auto piece = std::make_unique<NowNext>();
        piece->setAppState(&state());
        piece->setChannel(QVariant::fromValue(channel));
        piece->setShown(true);
        return piece;
    }

    Requests guideRequests()
    {
        Requests found;
        for (auto &request : m_provider.server().requests())
            if (request.route == "get_short_epg")
                found.push_back(std::move(request));
        return found;
    }

    // The channel's short guide as the provider answers it now.
    std::vector<EpgEntry> guideOf(const MediaItem &channel) { return test::awaitTask(state().details().epg(channel)); }
};

class BentoEmptyLibrary : public BentoWithProvider
{
protected:
    BentoEmptyLibrary() : BentoWithProvider({0, 0, 12, 5}) {}
};

class BentoLargeLibrary : public BentoWithProvider
{
protected:
    BentoLargeLibrary() : BentoWithProvider({40, 137, 12, 5}) {}
};

// A shell stand-in: the ShellNav a shell keeps, with one item inside it and one outside.
class ShellScene
{
public:
    ShellScene()
    {
        // Activation is handed an item and has to find the shell from it: 'inside' has the root
        // with the ShellNav as its parent, while m_outside has no parent at all.
        m_component.setData("import QtQuick\nimport Brintle\n"
                            "Item {\n"
                            "  readonly property ShellNav nav: ShellNav {}\n"
                            "  Item { objectName: 'inside' }\n"
                            "}\n",
                            QUrl());
        m_root.reset(m_component.create());
        EXPECT_TRUE(m_root) << m_component.errorString().toStdString();
        m_nav = m_root->property("nav").value<ShellNav *>();
        m_spy = std::make_unique<QSignalSpy>(m_nav, &ShellNav::selectRequested);
    }

    [[nodiscard]] QQuickItem *inside() const { return m_root->findChild<QQuickItem *>(QStringLiteral("inside")); }
    [[nodiscard]] QQuickItem *outside() { return &m_outside; }
    // The tabs asked for since the last call.
    [[nodiscard]] std::vector<int> takeSelected()
    {
        // Copies the tab numbers out in the order they were asked for and then empties the spy, so
        // each call tells about its own step.
        std::vector<int> out;
        for (const auto &call : *m_spy)
            out.push_back(call.at(0).toInt());
        m_spy->clear();
        return out;
    }

private:
    // Members are destroyed in reverse order, so the spy goes before the object it watches, and
    // the QML objects go before the engine that made them. m_nav is borrowed from m_root.
    QQmlEngine m_engine;
    QQmlComponent m_component{&m_engine};
    std::unique_ptr<QObject> m_root;
    ShellNav *m_nav = nullptr;
    std::unique_ptr<QSignalSpy> m_spy;
    QQuickItem m_outside;
};

} // namespace

TEST_F(BentoWithProvider, NowNextAsksOnceWhenShownAndPicksFromTheAnswer)
{
    const MediaItemPtr channel = shown().live->at(2);
    // Built by hand and not through nowNext(), which would show it at once and leave no moment to
    // check that nothing is asked before.
    NowNext piece;
    piece.setAppState(&state());
    piece.setChannel(QVariant::fromValue(channel));
    // Gives a stray request time to reach the provider; without the wait the log would be empty
    // whatever the piece did.
    QTest::qWait(50);
    EXPECT_TRUE(guideRequests().empty()) << "nothing asked before the place is shown";

    piece.setShown(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return piece.done(); }, 10000));
    ASSERT_FALSE(piece.entryList().empty());
    const NowNextPick expected = nowNextOf(piece.entryList(), QDateTime::currentDateTime());
    ASSERT_TRUE(expected.current) << "the provider's guide covers now";
    EXPECT_EQ(piece.currentTitle(), expected.current->title);
    EXPECT_EQ(piece.hasNext(), expected.next.has_value());

    // Shown again, rebuilt, given the same channel again: still the one request.
    piece.setShown(false);
    piece.setShown(true);
    piece.rebuild();
    piece.setChannel(QVariant::fromValue(channel));
    QTest::qWait(50);
    const Requests asked = guideRequests();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_NE(asked.front().query.find("stream_id=" + channel->id.toStdString()), std::string::npos);

    // The choice follows the clock on each rebuild, from the same answer.
    QDateTime later = piece.entryList().back().start.addSecs(1);
    // The clock now stands one second into the last programme, so that one is current and nothing
    // follows. No rebuild() is called: setting the clock has to renew the pick, and without a
    // further request.
    piece.setClock([later] { return later; });
    EXPECT_EQ(piece.currentTitle(), piece.entryList().back().title);
    EXPECT_FALSE(piece.hasNext());
    EXPECT_EQ(guideRequests().size(), 1U);
}

TEST_F(BentoWithProvider, NowNextReadsAFailureAsAnEmptyGuideAndAsksAgainForANewLibrary)
{
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "500"));
    const auto piece = nowNext(shown().live->at(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return piece->done(); }, 10000));
    EXPECT_TRUE(piece->entryList().empty());
    EXPECT_FALSE(piece->hasCurrent()) << "the tile reads \"Live\"";
    EXPECT_FALSE(piece->hasNext()) << "and has no next line";
    m_provider.server().clearFaults();

    // The same channel again asks nothing; brought anew by a new library, an empty guide is asked
    // for again, and a guide that came is kept.
    const auto anew = [&] { return QVariant::fromValue(makeItem(MediaItem(*shown().live->at(0)))); };
    // This is the same pointer the piece already holds, while anew() makes a copy of the item
    // under a new pointer with the same id, as a reloaded library would.
    piece->setChannel(QVariant::fromValue(shown().live->at(0)));
    QTest::qWait(50);
    EXPECT_EQ(guideRequests().size(), 1U);
    piece->setChannel(anew());
    ASSERT_TRUE(QTest::qWaitFor([&] { return piece->done(); }, 10000));
    EXPECT_EQ(guideRequests().size(), 2U);
    EXPECT_TRUE(piece->hasCurrent());
    piece->setChannel(anew());
    QTest::qWait(50);
    EXPECT_EQ(guideRequests().size(), 2U);
    EXPECT_TRUE(piece->hasCurrent());
}

TEST_F(BentoWithProvider, APlaceGivenAnotherChannelNeverShowsTheFirstChannelsTitles)
{
    // Two channels whose guides differ now, so that the first one's titles can be told apart.
    const MediaItemPtr first = shown().live->at(0);
    const std::vector<EpgEntry> firstGuide = guideOf(*first);
    MediaItemPtr second;
    std::vector<EpgEntry> secondGuide;
    std::set<QString> onlyFirst;
    // Keeps the first channel's titles that the second lacks and stops at the first channel that
    // leaves any: with A and B against B and C, A remains. Seeing A later would prove that a wrong
    // answer got through.
    for (std::size_t i = 1; i < shown().live->size() && onlyFirst.empty(); ++i) {
        second = shown().live->at(i);
        secondGuide = guideOf(*second);
        onlyFirst.clear();
        for (const EpgEntry &entry : firstGuide)
            onlyFirst.insert(entry.title);
        for (const EpgEntry &entry : secondGuide)
            onlyFirst.erase(entry.title);
    }
    ASSERT_FALSE(onlyFirst.empty()) << "no channel's guide differs from the first's";
    // guideOf() asked the provider as well, so those requests are dropped before the counts below.
    m_provider.server().clearRequests();

    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "hold"));
    const auto piece = nowNext(first);
    QStringList seen;
    // Titles are collected at every change of the entries, so one that appears for a moment and is
    // replaced is caught too; a check of the final state would miss it.
    QObject::connect(piece.get(), &NowNext::entriesChanged, [&] {
        seen << piece->currentTitle() << piece->nextTitle();
        for (const EpgEntry &entry : piece->entryList())
            seen << entry.title;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return guideRequests().size() == 1; }, 10000)) << "the first request stalls";

    // The channel changes while the first request is still held, and the faults are cleared after
    // that, so both answers come when the piece already stands for the second channel.
    piece->setChannel(QVariant::fromValue(second));
    m_provider.server().clearFaults();
    ASSERT_TRUE(QTest::qWaitFor([&] { return piece->done(); }, 10000));
    // The first channel's answer, still on its way, must not land after the second's either.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().details().shortGuideGate().running() == 0; }, 10000));
    // An answer that has left the gate may still have to pass through the event loop to the piece,
    // so it gets a little longer to do harm.
    QTest::qWait(50);

    EXPECT_EQ(guideRequests().size(), 2U);
    // The second channel's guide (a programme may have ended between the two answers).
    QHash<QDateTime, QString> byStart;
    for (const EpgEntry &entry : secondGuide)
        byStart.insert(entry.start, entry.title);
    ASSERT_FALSE(piece->entryList().empty());
    std::size_t matched = 0;
    for (const EpgEntry &entry : piece->entryList()) {
        if (byStart.contains(entry.start)) {
            EXPECT_EQ(entry.title, byStart.value(entry.start));
            ++matched;
        }
    }
    // One entry may lack a partner in the earlier guide: of four entries three matches are enough,
    // two are not.
    EXPECT_GE(matched + 1, piece->entryList().size());
    for (const QString &title : seen)
        EXPECT_FALSE(onlyFirst.contains(title)) << title.toStdString();
}

TEST_F(BentoEmptyLibrary, NothingToContinueGoesToMoviesAndNoGuideStrip)
{
    const auto model = bento();
    EXPECT_FALSE(model->hasContinue());
    EXPECT_FALSE(model->liveItem());
    EXPECT_TRUE(model->stripChannels().empty()) << "the tile reads \"No guide yet\"";
    EXPECT_EQ(model->continueLabel(), QStringLiteral("Continue"));

    ShellScene shell;
    // With nothing to continue and no channel to play, both tiles fall back to a tab, and each
    // still returns true because the shell took the request.
    EXPECT_TRUE(model->activate(QStringLiteral("continue"), shell.inside()));
    EXPECT_TRUE(model->activate(QStringLiteral("live"), shell.inside())) << "no channel: the Live tab";
    EXPECT_EQ(shell.takeSelected(), (std::vector<int>{tab::movies, tab::live}));
    EXPECT_FALSE(model->activate(QStringLiteral("continue"), shell.outside())) << "no shell, nothing happens";
    EXPECT_TRUE(shell.takeSelected().empty());
}

TEST_F(BentoWithProvider, ContinueAndLiveTilesFollowTheRecents)
{
    const auto model = bento();
    EXPECT_EQ(model->continueItem(), shown().movies->front()) << "nothing played: the first film";
    EXPECT_FALSE(model->resumed());
    EXPECT_EQ(model->continueLabel(), QStringLiteral("Start with"));
    EXPECT_EQ(model->continueLine(), QStringLiteral("Movie"));
    EXPECT_EQ(model->liveItem(), shown().live->front());
    // Channel numbers count from 1 in the shown list, so index 5 further down is number 6; 0
    // stands for a channel the list no longer has.
    EXPECT_EQ(model->liveNumber(), 1);

    // A channel that has left the shown catalog, played before a film.
    MediaItem gone;
    gone.id = QStringLiteral("99999");
    gone.name = QStringLiteral("Gone TV");
    gone.kind = MediaKind::live;
    state().markWatched(makeItem(std::move(gone)));
    const MediaItemPtr film = shown().movies->at(4);
    // The film is marked after the channel, so Continue takes the film while the live tile looks
    // past it to the last channel.
    state().markWatched(film);
    // 12 min 50 s is cut to whole minutes, so the line says 12 and not 13.
    state().savePosition(*film, std::chrono::minutes(12) + std::chrono::seconds(50), std::chrono::minutes(95));

    EXPECT_EQ(model->continueItem(), film);
    EXPECT_TRUE(model->resumed());
    EXPECT_EQ(model->continueLabel(), QStringLiteral("Continue"));
    EXPECT_EQ(model->continueLine(), QStringLiteral("Resume at 12 min"));
    EXPECT_EQ(model->liveName(), QStringLiteral("Gone TV")) << "still the live tile's channel";
    EXPECT_EQ(model->liveNumber(), 0);

    state().markWatched(shown().live->at(5));
    EXPECT_EQ(model->liveItem(), shown().live->at(5));
    EXPECT_EQ(model->liveNumber(), 6);
}

TEST_F(BentoLargeLibrary, LibraryCountsInTheUsersLanguage)
{
    m_settings.set(QStringLiteral("language"), QStringLiteral("es"));
    L10n::use(m_settings.language());
    const auto model = bento();
    const QVariantList lines = model->library();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0).toMap().value("count").toInt(), 137);
    EXPECT_EQ(lines.at(0).toMap().value("noun").toString(), QStringLiteral("Películas"));
    EXPECT_EQ(lines.at(1).toMap().value("noun").toString(), QStringLiteral("Series"));
    EXPECT_EQ(lines.at(2).toMap().value("count").toInt(), static_cast<int>(shown().live->size()));
    EXPECT_EQ(lines.at(2).toMap().value("noun").toString(), QStringLiteral("Canales"));
    EXPECT_EQ(model->listLine(), brintle::tr(QStringLiteral("Nothing saved yet")));
    // If tr() had handed back the English text, the check above would hold all the same; this one
    // rules that out.
    EXPECT_NE(model->listLine(), QStringLiteral("Nothing saved yet"));
}

TEST_F(BentoWithProvider, ListSummaryNextLineAndStripWidth)
{
    state().toggleFavorite(*shown().series->at(3));
    state().toggleFavorite(*shown().movies->at(1));
    state().toggleFavorite(*shown().live->at(0));
    const auto model = bento();
    EXPECT_EQ(model->listCount(), 3);
    // All three favourites count, but the line names just the series and the film, in the order
    // they were saved; the channel is left out.
    EXPECT_EQ(model->listLine(), shown().series->at(3)->name + QStringLiteral(", ") + shown().movies->at(1)->name);

    const QDateTime start(QDate(2026, 3, 14), QTime(21, 5));
    m_settings.set(QStringLiteral("use24h"), false);
    EXPECT_EQ(model->nextLine(start, QStringLiteral("News")), QStringLiteral("Next 9:05 PM  News"));
    m_settings.set(QStringLiteral("use24h"), true);
    EXPECT_EQ(model->nextLine(start, QStringLiteral("News")), QStringLiteral("Next 21:05  News"));

    struct Case {
        const char *name;
        qreal width;
        bool tv;
        std::size_t strip;
    };
    const Case cases[] = {
        {"phone", 400, false, 3},
        {"television", 400, true, 4},
        {"wide window", 1280, false, 4},
        {"just under wide", 799, false, 3},
    };
    // One model goes through the cases, so a change of width or mode has to renew the strip. At
    // width 400 television alone turns three channels into four, and 799 still gives three.
    for (const Case &c : cases) {
        model->setWidth(c.width);
        model->setTv(c.tv);
        EXPECT_EQ(model->stripChannels().size(), c.strip) << c.name;
        EXPECT_EQ(model->stripChannels().front(), shown().live->front()) << c.name;
    }
}

TEST_F(BentoWithProvider, TilesSwitchTabsOpenTheChannelAndPushMyLists)
{
    // With the watch page off, the live tile goes straight to PlayerScreen, which the end of the
    // test waits for.
    m_settings.set(QStringLiteral("watchPage"), false);
    test::StackWindow window;
    window.navigator().setRoute(RouteEnv::of(&m_settings, &state()));
    const auto model = bento();
    model->setNavigator(&window.navigator());
    ShellScene shell;

    for (const char *tile : {"search", "library", "guide"})
        EXPECT_TRUE(model->activate(QString::fromLatin1(tile), shell.inside())) << tile;
    EXPECT_EQ(shell.takeSelected(), (std::vector<int>{tab::search, tab::movies, tab::guide}));

    ASSERT_TRUE(model->activate(QStringLiteral("myList"), shell.inside()));
    EXPECT_TRUE(window.pageReaches(QStringLiteral("MyListsScreen")));
    EXPECT_TRUE(shell.takeSelected().empty());
    window.navigator().back();

    // The live tile plays its channel with every shown channel to zap through.
    ASSERT_TRUE(model->activate(QStringLiteral("live"), shell.inside()));
    ASSERT_TRUE(window.pageReaches(QStringLiteral("PlayerScreen")));
    EXPECT_EQ(window.args().value(QStringLiteral("queue")).toList().size(),
              static_cast<qsizetype>(shown().live->size()));
}

TEST_F(BentoWithProvider, OnlyContinueTakesTheFirstFocusAndOnlyOnTelevision)
{
    for (const bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "television" : "desktop");
        // The mode has to be in place before the home is loaded, because the tile takes the focus
        // as the home appears.
        TvScope::instance()->setTv(tv);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Home.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Brintle\n"
                   "FocusScope {\n"
                   "  focus: true\n"
                   "  readonly property ShellNav nav: ShellNav {}\n"
                   "  LayoutHome { anchors.fill: parent; focus: true; layout: 'bento'\n"
                   "    appState: AppState; settings: SettingsState }\n"
                   "}\n");
        file.close();
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The QML names AppState and SettingsState, so both have to be provided before setSource()
        // creates the objects.
        provideStates(*view.engine(), states());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl::fromLocalFile(path));
        ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
        view.resize(1280, 720);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

        auto *home = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("bentoHome"));
        ASSERT_NE(home, nullptr) << "the bento layout loads its own home";
        auto *first = home->findChild<QQuickItem *>(QStringLiteral("continueTile"));
        ASSERT_NE(first, nullptr);
        if (tv) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasActiveFocus(); }, 5000));
        } else {
            // That nothing happens cannot be waited for, so the desktop gets a fixed 100 ms. The
            // focus may rest on another item, such as the outer scope, as long as it is no tile.
            QTest::qWait(100);
            const QQuickItem *focused = view.activeFocusItem();
            EXPECT_FALSE(focused && focused->inherits("brintle::FocusSurfaceItem"))
                << "no tile takes the focus on the desktop";
        }
        for (const char *other : {"liveTile", "searchTile", "libraryTile", "myListTile", "guideTile"})
            EXPECT_FALSE(home->findChild<QQuickItem *>(QString::fromLatin1(other))->property("autofocus").toBool())
                << other;

        // Selecting the focused tile reaches the shell around the home.
        auto *nav = view.rootObject()->property("nav").value<ShellNav *>();
        QSignalSpy selected(nav, &ShellNav::selectRequested);
        // Calls the tile's tap by name, which needs no mouse position, and follows the request out
        // to the ShellNav around the home.
        QMetaObject::invokeMethod(home->findChild<QQuickItem *>(QStringLiteral("guideTile")), "tap");
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().at(0).toInt(), tab::guide);
    }
}
