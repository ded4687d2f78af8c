// The guide screen's model over a real library from the test provider on 127.0.0.1: what the
// screen shows for the library, the guide load and its retry, the selection the preview follows,
// the embedded mode, and the now-and-next list against the provider's request log.
#include "screens/guide/guide_screen.h"

#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/ui_app_state.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>
#include <utility>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Wraps a catalog in server options, so the fixture's constructor can pass it on while the
// provider is being built.
testprovider::ServerOptions provider(testprovider::CatalogSpec catalog)
{
    testprovider::ServerOptions out;
    out.catalog = std::move(catalog);
    return out;
}

// Starts the provider and binds the settings but leaves the library empty. Tests call load() and
// then screen(), or fill the state in another way, and read the screen's answers next to the
// provider's request log.
class GuideScreenTest : public ::testing::Test
{
protected:
    // The default argument makes this the default constructor that googletest needs, while a
    // derived fixture can pass another catalog. The provider takes it at construction, before
    // SetUp runs.
    explicit GuideScreenTest(testprovider::CatalogSpec catalog = {12, 4, 2, 5})
        : m_provider(provider(std::move(catalog)))
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        // The guard is reached through static calls and outlives a single test, so it is reset on
        // both sides of each one. A gap of zero lets presses follow each other without a pause.
        NavGuard::reset();
        NavGuard::setGap(0ms);
        test::awaitTask(m_settings.init());
        m_ui.state().bindSettings(&m_settings);
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    void load() { test::awaitTask(m_ui.load(m_provider)); }

    // Settings go in before the app state, and the clock before both. The model gets plain
    // pointers to the fixture's members, so it must not outlive the test body.
    std::unique_ptr<GuideScreenModel> screen(GuideScreenModel::Clock clock = {})
    {
        auto model = std::make_unique<GuideScreenModel>();
        model->setClock(std::move(clock));
        model->setSettings(&m_settings);
        model->setAppState(&state());
        return model;
    }

    // Ends when loading stops, whether the load worked or failed. It also returns at once when
    // none is running, so it belongs after a call that has already started one.
    void waitForGuide()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state().guideBook().loading(); }, 20000));
    }

    // The first channel the provider keeps a short guide for.
    static int rowWithGuide(const GuideScreenModel &guide)
    {
        // Searches the screen's own list, so the index is valid as a row of the now-and-next list
        // made from it. A channel counts when it has a guide id that is not empty; -1 means there
        // was none, which callers should check.
        const MediaList &list = *guide.list();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->epg && !list[i]->epg->isEmpty())
                return static_cast<int>(i);
        return -1;
    }

    // Counts the log entries of one route since the log was last cleared; each match adds one.
    int requestsOf(const std::string &route)
    {
        int n = 0;
        for (const auto &request : m_provider.server().requests())
            n += request.route == route;
        return n;
    }

    // The provider and the UI state come before the settings, which are built from the state's
    // handles.
    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
};

// A zero in first place leaves the live list empty while the rest of the catalog stays.
class GuideWithoutChannels : public GuideScreenTest
{
protected:
    GuideWithoutChannels() : GuideScreenTest({0, 4, 2, 5}) {}
};

} // namespace

// A library without live channels shows the notice in place of the rows and the preview.
TEST_F(GuideWithoutChannels, OnlyTheNotice)
{
    load();
    const auto guide = screen();
    EXPECT_TRUE(guide->nothing());
    EXPECT_EQ(GuideScreenModel::nothingText(), "No live channels.");
    EXPECT_EQ(guide->count(), 0);
    EXPECT_FALSE(guide->showPreview());
}

// Keeps two kinds of empty apart: nothing() is about the library, count() about what the filter
// leaves. Only the first may take the chips away, or the user could not get back from a filter
// without matches.
TEST_F(GuideScreenTest, FilterThatLeavesNothingKeepsTheChips)
{
    load();
    const auto guide = screen();
    ASSERT_FALSE(guide->nothing());
    const CategoryListPtr categories = state().views().shown()->liveCategories;
    ASSERT_FALSE(categories->empty());
    // One more than the categories, because "All" stands in front. Chip 1 is therefore the first
    // category.
    EXPECT_EQ(guide->chips().size(), static_cast<qsizetype>(categories->size() + 1));
    EXPECT_EQ(guide->chips().front(), "All");
    EXPECT_EQ(guide->count(), static_cast<int>(state().views().shown()->live->size()));
    EXPECT_TRUE(guide->showPreview());
    // With nothing selected, the preview takes the first channel of the list.
    EXPECT_EQ(guide->previewChannel(), state().views().shown()->live->front());

    // A category keeps its channels in catalog order.
    guide->choose(1);
    EXPECT_EQ(guide->chip(), 1);
    for (const MediaItemPtr &item : *guide->list())
        EXPECT_EQ(item->cat, categories->front().id);

    // Goes back to "All" first, so that the empty list below is due to the text alone.
    guide->choose(0);
    state().setChannelFilter(ChannelFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    // The filter was set on the shared state and not on the screen, so the new count shows that
    // the screen follows it.
    EXPECT_EQ(guide->count(), 0);
    EXPECT_FALSE(guide->nothing());
    EXPECT_FALSE(guide->showPreview());
    EXPECT_EQ(guide->previewChannel(), nullptr);
    // The chips come from the library's categories and keep their number while no channel matches.
    EXPECT_EQ(guide->chips().size(), static_cast<qsizetype>(categories->size() + 1));
}

// Fills the state with the demo source and not from the provider, hence init() in place of load().
TEST_F(GuideScreenTest, SourceWithoutGuideShowsTheListInEveryMode)
{
    test::awaitTask(state().init());
    test::awaitTask(state().addSource(Source{QStringLiteral("Demo"), SourceType::demo, {}, {}, {}}));
    ASSERT_FALSE(state().views().shown()->live->empty());
    const auto guide = screen();
    EXPECT_FALSE(guide->canSwitch());
    // The chosen mode and the body shown are separate: the mode still says grid, but without a
    // guide to draw the body falls back to the list. Setting either mode leaves it there.
    EXPECT_EQ(guide->mode(), GuideScreenModel::Mode::grid);
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::list);
    ASSERT_NE(guide->nowNext(), nullptr);
    guide->setMode(GuideScreenModel::Mode::list);
    guide->setMode(GuideScreenModel::Mode::grid);
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::list);

    // The list was made before the screen had its state (settings come first here), and still
    // asks: the demo has no player API, so the answer is an empty guide.
    guide->nowNext()->shown(0);
    EXPECT_EQ(guide->nowNext()->asked(), 1);
    // The single "…" stands for an answer still to come, so waiting for it to change waits for the
    // answer, whatever it says.
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide->nowNext()->nowLine(0) != "…"; }, 5000));
    EXPECT_EQ(guide->nowNext()->nowLine(0), "No guide data");
}

TEST_F(GuideScreenTest, FailedGuideAndRetry)
{
    load();
    const auto guide = screen();
    EXPECT_TRUE(guide->canSwitch());
    // Called twice on purpose: the first call starts the load and the second must not start
    // another. The body reads as loading at once, before any event has run.
    guide->requestGuide();
    guide->requestGuide();
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::loading);
    waitForGuide();
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::grid);
    // Counted in the provider's log, so a second load would show even if the screen hid it.
    EXPECT_EQ(requestsOf("xmltv.php"), 1) << "one load per screen";

    // Retry loads again even after a success; its failure shows with the words of the state.
    ASSERT_TRUE(test::setFault(m_provider.server(), "xmltv.php", "500"));
    guide->retry();
    waitForGuide();
    EXPECT_EQ(requestsOf("xmltv.php"), 2);
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::error);
    // The text is a fixed prefix and the state's own error. The provider's password must not
    // appear in it, since it is shown on screen.
    EXPECT_TRUE(guide->errorText().startsWith("Guide failed: ")) << guide->errorText().toStdString();
    EXPECT_EQ(guide->errorText(), "Guide failed: " + state().guideBook().error().value_or(QString()));
    EXPECT_FALSE(guide->errorText().contains(m_provider.pass()));

    // The list is not touched by the failure.
    guide->setMode(GuideScreenModel::Mode::list);
    // The list asks for short guides channel by channel and does not need the full guide, so a
    // failed load leaves it usable.
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::list);
    guide->setMode(GuideScreenModel::Mode::grid);

    // The fault must be cleared before the retry. A successful load then has to remove the old
    // error text as well as bring the grid back.
    m_provider.server().clearFaults();
    guide->retry();
    waitForGuide();
    EXPECT_EQ(guide->body(), GuideScreenModel::Body::grid);
    EXPECT_TRUE(guide->errorText().isEmpty());
}

// Follows one selection through presses, a filter that hides it and a move of the focus; each step
// starts from what the one before left.
TEST_F(GuideScreenTest, SelectionFollowsTheFilterAndPressesSelectThenPlay)
{
    load();
    const auto guide = screen();
    const MediaListPtr live = state().views().shown()->live;
    const MediaItemPtr first = live->at(0);
    // Not the first channel, which the preview would show without any selection.
    const MediaItemPtr chosen = live->at(5);
    // Built by hand and in no guide: the screen keeps the programme it is given and does not look
    // it up.
    const Programme later{QStringLiteral("Later"), QDateTime::currentDateTime().addSecs(3600),
                          QDateTime::currentDateTime().addSecs(7200), std::nullopt};

    // pick returns true when the press only selected and false when the caller should play. The
    // second press names the same channel without a programme and still plays, so the channel
    // alone decides.
    EXPECT_TRUE(guide->pick(chosen, later)) << "the first press selects";
    EXPECT_EQ(guide->previewChannel(), chosen);
    ASSERT_TRUE(guide->previewProgramme().has_value());
    EXPECT_EQ(guide->previewProgramme()->title, "Later");
    EXPECT_FALSE(guide->pick(chosen, std::nullopt)) << "the second press plays";
    EXPECT_EQ(guide->selected(), chosen);

    // Hidden by the filter: the preview falls back to the first channel, without the programme.
    state().setChannelFilter(ChannelFilter().copyWith({.text = first->name}));
    ASSERT_GT(guide->count(), 0);
    ASSERT_EQ(guide->list()->front(), first);
    // The filter hides the selected channel but does not drop it. The preview shows the first
    // visible one meanwhile, without the programme, which belongs to the hidden channel.
    EXPECT_EQ(guide->previewChannel(), first);
    EXPECT_FALSE(guide->previewProgramme().has_value());
    state().setChannelFilter(ChannelFilter());
    // The selection was kept, so clearing the filter is enough to bring back the channel and its
    // programme with no new press.
    EXPECT_EQ(guide->previewChannel(), chosen) << "back once the filter is cleared";
    EXPECT_EQ(guide->previewProgramme()->title, "Later");

    // A focused cell selects its channel and programme.
    guide->focused(first, std::nullopt);
    EXPECT_EQ(guide->previewChannel(), first);
    // Focus has already selected the channel, so the very first press on it plays.
    EXPECT_FALSE(guide->pick(first, std::nullopt));
}

TEST_F(GuideScreenTest, WithACallbackEveryPressPlaysAndEveryFocusIsTold)
{
    load();
    const auto guide = screen();
    std::vector<std::pair<QString, QString>> told;
    // Setting a callback is what turns on the embedded mode: the screen's own preview goes, and
    // focus is reported to the caller. A missing programme is noted as an empty title.
    guide->setFocusCallback([&](const MediaItemPtr &channel, const std::optional<Programme> &programme) {
        told.emplace_back(channel->name, programme ? programme->title : QString());
    });
    EXPECT_TRUE(guide->embedded());
    EXPECT_FALSE(guide->showPreview());
    const MediaItemPtr one = state().views().shown()->live->at(1);
    // Start and stop are practically the same moment; only the title is compared here.
    const Programme show{QStringLiteral("Show"), QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}};
    // Even the first press returns false, because no preview is there to select for.
    EXPECT_FALSE(guide->pick(one, std::nullopt));
    EXPECT_FALSE(guide->pick(one, std::nullopt));
    guide->focused(one, show);
    guide->focused(one, show);
    guide->focused(one, std::nullopt);
    // Three calls give three entries: a repeated focus is passed on and not dropped as a
    // duplicate.
    const std::vector<std::pair<QString, QString>> expected = {
        {one->name, QStringLiteral("Show")}, {one->name, QStringLiteral("Show")}, {one->name, QString()}};
    EXPECT_EQ(told, expected);
}

TEST_F(GuideScreenTest, NowAndNextLines)
{
    load();
    const auto guide = screen();
    guide->setMode(GuideScreenModel::Mode::list);
    // The list model exists only in list mode, so it is fetched after the switch.
    NowNextList *rows = guide->nowNext();
    ASSERT_NE(rows, nullptr);
    // Watches the model's signals and checks its consistency until the end of the test, through
    // the answer that fills in a row as well.
    QAbstractItemModelTester tester(rows);
    ASSERT_EQ(rows->rowCount(), guide->count());
    const int row = rowWithGuide(*guide);
    ASSERT_GE(row, 0);
    // A row that was not asked for looks the same as one whose answer is pending.
    EXPECT_EQ(rows->nowLine(row), "…");
    // Telling the list that a row is shown is what sends the request. The reply needs the event
    // loop, so the line cannot have changed by the next statement.
    rows->shown(row);
    EXPECT_EQ(rows->nowLine(row), "…") << "while the request runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->nowLine(row) != "…"; }, 10000));
    // Matches text such as "20:00–20:30  Title": no spaces around the dash here, two before the
    // title, and a title that is not empty.
    static const QRegularExpression now(QStringLiteral("^\\d\\d:\\d\\d–\\d\\d:\\d\\d  \\S"));
    static const QRegularExpression next(QStringLiteral("^Next \\d\\d:\\d\\d  \\S"));
    EXPECT_TRUE(now.match(rows->nowLine(row)).hasMatch()) << rows->nowLine(row).toStdString();
    EXPECT_TRUE(next.match(rows->nextLine(row)).hasMatch()) << rows->nextLine(row).toStdString();
    EXPECT_FALSE(rows->data(rows->index(row), NowNextList::MutedRole).toBool());

    m_settings.set(QStringLiteral("use24h"), false);
    // The new format shows at once and without another request, so the list keeps the times and
    // formats them on reading.
    EXPECT_TRUE(rows->nowLine(row).contains(QRegularExpression(QStringLiteral("[AP]M–"))))
        << rows->nowLine(row).toStdString();
}

TEST_F(GuideScreenTest, FailedOrOnlyFutureShortGuideReadsAsNoGuideData)
{
    load();
    const auto failing = screen();
    // The fault is set before the list is opened, so the first request already fails.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "500"));
    failing->setMode(GuideScreenModel::Mode::list);
    const int failingRow = rowWithGuide(*failing);
    failing->nowNext()->shown(failingRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->nowNext()->nowLine(failingRow) != "…"; }, 10000));
    // A failure must end the waiting state. The row reads like one without programmes, and the
    // role below marks it as muted.
    EXPECT_EQ(failing->nowNext()->nowLine(failingRow), "No guide data");
    EXPECT_TRUE(failing->nowNext()->data(failing->nowNext()->index(failingRow), NowNextList::MutedRole).toBool());
    // Cleared before the second screen asks, so its empty line comes from the clock and not from
    // another failure.
    m_provider.server().clearFaults();

    // A day behind, everything the provider lists lies ahead: no lone "Next" line.
    const auto early = screen([] { return QDateTime::currentDateTime().addDays(-1); });
    const int row = rowWithGuide(*early);
    ASSERT_GE(row, 0);
    early->setMode(GuideScreenModel::Mode::list);
    early->nowNext()->shown(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return early->nowNext()->nowLine(row) != "…"; }, 10000));
    // Nothing is on at that earlier time, so the answer counts as no data although it does list
    // programmes.
    EXPECT_EQ(early->nowNext()->nowLine(row), "No guide data");
    EXPECT_TRUE(early->nowNext()->nextLine(row).isEmpty());
}

TEST_F(GuideScreenTest, ShortGuidesOncePerChannelAtMostFourAtOnceAndAgainForANewList)
{
    load();
    const auto guide = screen();
    // A delay of 150 ms keeps requests open long enough to overlap, which the peak check below
    // relies on.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_short_epg", "slow:150"));
    // Both records are cleared after the load, so the counts and the peak cover only what the list
    // asks for.
    m_provider.server().clearRequests();
    m_provider.server().resetInFlight();
    guide->setMode(GuideScreenModel::Mode::list);
    NowNextList *rows = guide->nowNext();
    QSet<QString> ids;
    // The second pass shows each row again, as scrolling back would, and must not add a request.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < rows->rowCount(); ++row) {
            rows->shown(row);
            // Collects distinct ids, because requests are counted per channel and not per row.
            ids.insert(guide->list()->at(static_cast<size_t>(row))->id);
        }
    }
    // All rows have been shown by now, so what is over the limit has to wait its turn at the gate.
    EXPECT_LE(state().details().shortGuideGate().running(), 4);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row = 0; row < rows->rowCount(); ++row)
                if (rows->nowLine(row) == "…")
                    return false;
            return true;
        },
        20000));
    // The provider's log and the list's own count must both equal the number of distinct channels.
    EXPECT_EQ(requestsOf("get_short_epg"), ids.size());
    EXPECT_EQ(rows->asked(), ids.size());
    // Measured on the server, apart from the gate's own figure. At most four keeps the limit; at
    // least two shows that requests are not simply sent one by one.
    EXPECT_LE(m_provider.server().inFlight("get_short_epg").peak, 4);
    EXPECT_GE(m_provider.server().inFlight("get_short_epg").peak, 2) << "the requests do overlap";

    // Leaving the list ends it; a new list asks again.
    guide->setMode(GuideScreenModel::Mode::grid);
    // Leaving list mode drops the model, so the pointer held above is not used again and the new
    // list is fetched afresh.
    EXPECT_EQ(guide->nowNext(), nullptr);
    guide->setMode(GuideScreenModel::Mode::list);
    ASSERT_NE(guide->nowNext(), nullptr);
    EXPECT_EQ(guide->nowNext()->nowLine(0), "…");
    guide->nowNext()->shown(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide->nowNext()->nowLine(0) != "…"; }, 10000));
    // Exactly one more: the new list does not remember what the old one asked, and it requests
    // only the row that was shown.
    EXPECT_EQ(requestsOf("get_short_epg"), ids.size() + 1);
}
