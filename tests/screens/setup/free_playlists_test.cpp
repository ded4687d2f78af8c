// The free playlists page's behaviour against the test provider's public index: the country list
// asked once (and the fallback when the index fails), one query over all tabs, the selection in
// choice order, the question before a long download, and the source that adding hands over.
#include "screens/setup/free_playlists_screen.h"

#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/popup_scene.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Every test starts with a fresh model tied to the fixture's application state and test provider.
// Tests drive the model as the page would (tab, query, toggle, add) and check the result in three
// places: the model's own texts and lists, the provider's request log, and the saved sources.
class FreeListsTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        m_lists.setApp(&state());
        // Sends index requests to the test provider, which is what lets countryRequests() count
        // them and fault() make them fail.
        m_lists.setIndexHost(m_provider.baseUrl());
    }

    // Counts in the server's log instead of asking the model, so an answer reused by the model
    // shows as an unchanged number.
    [[nodiscard]] int countryRequests()
    {
        const auto requests = m_provider.server().requests();
        return int(std::count_if(requests.begin(), requests.end(),
                                 [](const auto &request) { return request.path == "/api/countries.json"; }));
    }

    [[nodiscard]] QStringList shownNames() const
    {
        QStringList names;
        for (const FreeList &list : m_lists.shown())
            names.append(list.name);
        return names;
    }

    // Keeps the order of chosen(), because tests check which list was chosen first.
    [[nodiscard]] QStringList chosenIds() const
    {
        QStringList ids;
        for (const FreeList &list : m_lists.chosen())
            ids.append(list.id);
        return ids;
    }

    // Chooses the first `count` lists of the Categories, then of the Languages tab.
    void choose(int count)
    {
        // Skips the Countries tab, whose rows arrive only after a request. The limit is shared by
        // both tabs: Languages only supplies what Categories could not.
        for (const int tab : {0, 2}) {
            m_lists.setTab(tab);
            for (int row = 0; row < m_lists.rowCount() && m_lists.chosenCount() < count; ++row)
                m_lists.toggle(row, true);
        }
        // A failed ASSERT returns from this helper only; the calling test is marked failed but
        // runs on.
        ASSERT_EQ(m_lists.chosenCount(), count);
    }

    FreePlaylistsModel m_lists;
};

TEST_F(FreeListsTest, CountriesAreAskedOnceAndFilterTheWholePage)
{
    // Checks the model's signals and indexes through every later tab, query and toggle, and aborts
    // at the first inconsistency.
    QAbstractItemModelTester tester(&m_lists, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m_lists.tabs(), QStringList({"Categories", "Countries", "Languages", "More"}));
    EXPECT_EQ(m_lists.tab(), 0);
    EXPECT_EQ(countryRequests(), 0) << "not before the Countries tab is shown";

    m_lists.setTab(1);
    EXPECT_TRUE(m_lists.waiting());
    EXPECT_TRUE(m_lists.searchable());
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return !m_lists.waiting(); }));
    // The fallback has exactly 12 countries, so a larger count proves that the index answered.
    EXPECT_GT(m_lists.rowCount(), 12) << "the index's countries, not the fallback";
    m_lists.setTab(0);
    m_lists.setTab(1);
    EXPECT_FALSE(m_lists.waiting());
    EXPECT_EQ(countryRequests(), 1);

    // The spaces and capitals must not matter: the names shown only have to contain "an".
    m_lists.setQuery(" AN ");
    for (const QString &name : shownNames())
        EXPECT_TRUE(name.contains("an", Qt::CaseInsensitive)) << name.toStdString();
    // The query stays in force on a tab that offers no search: "German" and "Ukrainian" contain
    // "an", "English" does not.
    m_lists.setTab(2);
    EXPECT_FALSE(m_lists.searchable());
    EXPECT_TRUE(shownNames().contains("German"));
    EXPECT_TRUE(shownNames().contains("Ukrainian"));
    EXPECT_FALSE(shownNames().contains("English"));
    EXPECT_EQ(m_lists.allTitle(), QStringLiteral("Select all %1 shown").arg(m_lists.rowCount()));

    // Select all takes only what is shown, and those already chosen keep their place.
    m_lists.setQuery("");
    // Chosen alone first, so that it must still lead the selection after setAll() adds the others.
    m_lists.toggle(shownNames().indexOf("Ukrainian"), true);
    m_lists.setQuery("an");
    // Taken before setAll(). Ukrainian is itself among these rows, so the chosen count must equal
    // this number and not be one higher.
    const qsizetype shown = m_lists.shown().size();
    m_lists.setAll(true);
    EXPECT_TRUE(m_lists.allChecked());
    EXPECT_EQ(m_lists.allTitle(), QStringLiteral("Clear all %1 shown").arg(shown));
    EXPECT_EQ(m_lists.chosenCount(), shown);
    EXPECT_EQ(chosenIds().front(), "lang-ukr");
    // allChecked() speaks of the rows now shown: without the query, unchosen languages appear and
    // it turns false. The query is then restored so that clearing covers exactly the chosen rows.
    m_lists.setQuery("");
    EXPECT_FALSE(m_lists.allChecked());
    m_lists.setQuery("an");
    m_lists.setAll(false);
    EXPECT_EQ(m_lists.chosenCount(), 0);
    // With no rows at all, "all checked" must be false, not true for want of a counterexample.
    m_lists.setQuery("nothing like this");
    EXPECT_FALSE(m_lists.allEnabled());
    EXPECT_FALSE(m_lists.allChecked());
    EXPECT_EQ(countryRequests(), 1);
}

TEST_F(FreeListsTest, AFailingIndexGivesTheFallbackCountries)
{
    // Set before the tab is opened, since opening it sends the request.
    fault("countries", "500");
    m_lists.setTab(1);
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return !m_lists.waiting(); }));
    EXPECT_EQ(m_lists.rowCount(), 12);
    EXPECT_TRUE(shownNames().contains("Germany"));
}

TEST_F(FreeListsTest, TheMoreTabHoldsTheTwoFixedLists)
{
    m_lists.setTab(3);
    ASSERT_EQ(m_lists.rowCount(), 2);
    const FreeLists &more = m_lists.shown();
    EXPECT_EQ(more[0].id, "freetv");
    // This list keeps its own host, while the second one follows setIndexHost().
    EXPECT_EQ(more[0].url, QString::fromLatin1(kFreeTvHost) + "/Free-TV/IPTV/master/playlist.m3u8");
    EXPECT_FALSE(more[0].large);
    EXPECT_EQ(more[1].id, "org-all-country");
    EXPECT_EQ(more[1].url, m_provider.baseUrl() + "/iptv/index.country.m3u") << "on the index's host";
    EXPECT_TRUE(more[1].large);
}

TEST_F(FreeListsTest, TheButtonTheNameAndTheAddressFollowTheChoice)
{
    EXPECT_EQ(m_lists.countText(), "Nothing selected");
    EXPECT_EQ(m_lists.addText(), "Add");
    m_lists.setTab(2);
    // This row number holds only for the Languages tab without a query, so the test returns to tab
    // 2 before using it again.
    const int german = int(shownNames().indexOf("German"));
    m_lists.toggle(german, true);
    EXPECT_EQ(m_lists.countText(), "1 selected");
    EXPECT_EQ(m_lists.addText(), "Add");
    EXPECT_EQ(freeListsSource(m_lists.chosen()).name, "Free: German");

    // Chosen, removed and chosen again: last.
    m_lists.setTab(0);
    m_lists.toggle(0, true);
    m_lists.toggle(1, true);
    m_lists.setTab(2);
    m_lists.toggle(german, false);
    m_lists.toggle(german, true);
    EXPECT_EQ(m_lists.addText(), "Add 3 lists");
    const Source source = freeListsSource(m_lists.chosen());
    EXPECT_EQ(source.name, "Free channels (3 lists)");
    EXPECT_EQ(source.type, SourceType::m3u);
    const QStringList lines = source.url.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], m_provider.baseUrl() + "/iptv/languages/deu.m3u");
    EXPECT_TRUE(lines[0].startsWith(m_provider.baseUrl() + "/iptv/categories/"));
    EXPECT_TRUE(source.user.isEmpty() && source.pass.isEmpty());
    m_lists.clear();
    EXPECT_EQ(m_lists.chosenCount(), 0);
}

TEST_F(FreeListsTest, TwelveListsAddAtOnceAndTheThirteenthAsks)
{
    test::PopupScene scene;
    QSignalSpy added(&m_lists, &FreePlaylistsModel::added);
    // One more than can be added without a question.
    choose(13);
    // The task stays pending while the question is open, so it is kept and awaited only after a
    // button is clicked.
    QCoro::Task<bool> asked = m_lists.addChosen(scene.caller());
    QQuickItem *message = scene.waitFor("message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->property("text").toString().startsWith("13 lists will be downloaded and combined."));
    QQuickItem *action = scene.find("action");
    EXPECT_EQ(action->property("text").toString(), "Add anyway");
    ASSERT_TRUE(QTest::qWaitFor([&] { return action->hasActiveFocus(); }, 5000)) << "Add anyway is focused first";
    QMetaObject::invokeMethod(scene.find("cancel"), "clicked");
    EXPECT_FALSE(test::awaitTask(std::move(asked)));
    EXPECT_EQ(added.count(), 0);
    EXPECT_TRUE(state().sourceBook().sources().empty());

    m_lists.setTab(0);
    // choose() ended on the Languages tab, having taken row 0 of Categories first. Unchecking that
    // row leaves 12, which also shows that cancelling kept the selection.
    m_lists.toggle(0, false);
    ASSERT_EQ(m_lists.chosenCount(), 12);
    EXPECT_FALSE(addingTakesLong(m_lists.chosen()));
    EXPECT_TRUE(test::awaitTask(m_lists.addChosen(scene.caller()))) << "twelve need no question";
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(state().sourceBook().sources().front().name, "Free channels (12 lists)");
}

TEST_F(FreeListsTest, TheLargeListAloneAsks)
{
    m_lists.setTab(3);
    m_lists.toggle(1, true);
    // One list is far below the limit of twelve, so here its large flag alone calls for the
    // question.
    EXPECT_TRUE(addingTakesLong(m_lists.chosen()));
    test::PopupScene scene;
    QCoro::Task<bool> asked = m_lists.addChosen(scene.caller());
    QQuickItem *message = scene.waitFor("message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->property("text").toString().startsWith("1 lists will be downloaded and combined."));
    QMetaObject::invokeMethod(scene.find("action"), "clicked");
    EXPECT_TRUE(test::awaitTask(std::move(asked)));
    ASSERT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_EQ(state().sourceBook().sources().front().name, "Free: Every iptv-org channel, by country");
}

TEST_F(FreeListsTest, TheAddedSourceLoads)
{
    // Twelve languages: the small provider's channels fall in some of them.
    m_lists.setTab(2);
    // Twelve is still within the limit, so no question opens and addChosen() can do without a
    // caller item.
    for (int row = 0; row < 12; ++row)
        m_lists.toggle(row, true);
    EXPECT_TRUE(test::awaitTask(m_lists.addChosen(nullptr)));
    // Waits for the name as well as the end of loading, because loading() alone could be false
    // before this source becomes active.
    ASSERT_TRUE(test::AppStateHarness::waitUntil(
        [&] { return state().activeName() == "Free channels (12 lists)" && !state().library().loading(); }, 30s));
    EXPECT_FALSE(state().library().loadError()) << state().library().loadError().value_or(QString()).toStdString();
    EXPECT_FALSE(state().library().catalog()->live->empty());

    // The same single list again replaces its source without a question.
    m_lists.clear();
    m_lists.setTab(2);
    // After clear() German is the only choice, which gives a source name different from the
    // twelve-list one.
    m_lists.toggle(int(shownNames().indexOf("German")), true);
    EXPECT_TRUE(test::awaitTask(m_lists.addChosen(nullptr)));
    // The second add reuses the name, so the total is the combined source plus one German source:
    // 2, not 3.
    EXPECT_TRUE(test::awaitTask(m_lists.addChosen(nullptr)));
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return state().sourceBook().sources().size() == 2u; }));
    EXPECT_TRUE(test::AppStateHarness::waitUntil([&] { return !state().library().loading(); }, 30s));
    EXPECT_EQ(state().sourceBook().sources().size(), 2u) << "one source per name";
}

} // namespace
