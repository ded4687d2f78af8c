// The channel page's model over a real AppState whose provider on 127.0.0.1 serves a small
// XMLTV guide written for a fixed evening: which programmes are listed, the now block, the
// marks and what pressing a row does, the facts, the other copies and the similar channels.
#include "screens/details/channel_details_screen.h"

#include "l10n/l10n.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/evening_guide.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"
#include "widgets/programme_sheet.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::evening;

namespace {

// Fixture for the channel page. One catalog spec feeds both the choice of two channels, one with
// catch-up and one without, and the provider that serves them with a guide written for them.
// SetUp() loads that library and guide into the real state, and page() then builds a model on top
// with the same fixed clock, so what is past, running or ahead does not depend on when the tests
// run.
class ChannelPageTest : public ::testing::Test
{
protected:
    // Used twice, to pick the channels and to set up the provider. Both must see the same catalog,
    // or the picked ids would name other channels on the server.
    static inline const testprovider::CatalogSpec kSpec{120, 4, 2, 5};

    void SetUp() override
    {
        ASSERT_TRUE(m_picked.archived && m_picked.plain) << "the catalog has channels with and without catch-up";
        ASSERT_TRUE(m_provider.started());
        // The guard's state is static and outlives a test, so it is reset before and after each
        // one. The zero gap lets a test press several rows in quick succession without being
        // refused.
        NavGuard::reset();
        NavGuard::setGap(0ms);
        test::awaitTask(m_settings.init());
        m_settings.set(QStringLiteral("use24h"), true);
        // The settings are bound before the library loads, so the lists are first built with them
        // in force.
        m_ui.state().bindSettings(&m_settings);
        test::awaitTask(m_ui.load(m_provider));
        // The guide comes after the library. The check that follows stops the test with the
        // guide's own error text, instead of letting every row check fail later.
        test::awaitTask(state().loadGuide());
        ASSERT_TRUE(state().guideBook().loaded()) << state().guideBook().error().value_or(QString()).toStdString();
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    // Looks among the channels now shown, by the id in decimal text. It gives an empty pointer
    // when the channel is not in that list, for instance when the current settings leave it out.
    MediaItemPtr channel(int id)
    {
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->id == QString::number(id))
                return item;
        return {};
    }
    // Builds a page as the app would have it. The channel is set last, when the clock, state,
    // settings and navigator it may need are in place. The model is handed plain pointers to
    // fixture members, so it must not outlive the fixture.
    std::unique_ptr<ChannelDetailsModel> page(const MediaItemPtr &item)
    {
        auto model = std::make_unique<ChannelDetailsModel>();
        model->setClock([] { return evening(); });
        model->setApp(&state());
        model->setSettings(&m_settings);
        model->setNavigator(&m_window.navigator());
        m_window.navigator().setRoute(RouteEnv::of(&m_settings, &state()));
        model->setChannel(item);
        return model;
    }
    static QStringList titles(const ChannelDetailsModel &model)
    {
        QStringList out;
        for (const auto &row : model.rows())
            out << row.programme.title;
        return out;
    }
    static QStringList actionIds(const ChannelDetailsModel &model)
    {
        QStringList out;
        for (const auto &action : model.actionList())
            out << action.id;
        return out;
    }
    // Tells a missing row from an empty one: nullopt means that no fact has this label. The value
    // is returned as a copy, so it can be taken from a page that lives only for one expression.
    static std::optional<QString> fact(const ChannelDetailsModel &model, const QString &label)
    {
        for (const Fact &each : model.factList())
            if (each.label == label)
                return each.value;
        return std::nullopt;
    }

    // Must stay above m_provider, whose options are made from these channels while the fixture is
    // being constructed.
    test::EveningChannels m_picked = test::pickEveningChannels(testprovider::generateCatalog(kSpec));
    // The lambda is called on the spot to fill the options in the initializer, because the
    // provider takes them when it is constructed.
    test::InProcessProvider m_provider{[this] {
        testprovider::ServerOptions options;
        options.catalog = kSpec;
        options.guide = test::eveningGuide(m_picked);
        return options;
    }()};
    // The state gets the same fixed evening as the page model. With two different clocks, the rows
    // and the state could disagree about what is running.
    test::UiAppState m_ui{[](AppStateOptions &options) { options.clock = [] { return evening(); }; }};
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
    test::StackWindow m_window;
};

} // namespace

TEST(ChannelPageTextTest, ClockTimesAndQualityLabels)
{
    struct Time {
        QTime time;
        const char *text;
    };
    // Midnight and noon are the special hours of a twelve-hour clock: 0:05 becomes 12:05 AM and
    // 12:00 becomes 12:00 PM, while 21:07 loses twelve hours and becomes 9:07 PM.
    for (const Time &t : {Time{QTime(0, 5), "12:05 AM"}, Time{QTime(9, 0), "9:00 AM"}, Time{QTime(12, 0), "12:00 PM"},
                          Time{QTime(21, 7), "9:07 PM"}})
        EXPECT_EQ(clockTime(QDateTime(QDate(2026, 3, 4), t.time)), t.text);

    struct Quality {
        const char *name;
        std::optional<QString> english, spanish;
    };
    const Quality cases[] = {
        {"Sky Cinema 4K", "4K", "4K"},
        {"Sky Cinema UHD", "4K", "4K"},
        {"Sky Cinema FHD", "Full HD", "Full HD"},
        {"Sky Cinema 1080", "Full HD", "Full HD"},
        {"Sky Cinema HD", "HD", "HD"},
        {"Sky Cinema SD", "SD", "SD"},
        {"Sky Cinema", std::nullopt, std::nullopt},
    };
    for (const Quality &c : cases) {
        EXPECT_EQ(qualityLabel(QString::fromUtf8(c.name)), c.english) << c.name;
        // "Full HD" goes through the table; the other labels are the same in every language.
        ASSERT_TRUE(L10n::use(QStringLiteral("es")));
        // The language is shared by the whole process, so the Spanish results are kept in
        // variables and English is back before anything is compared. A mismatch then leaves no
        // Spanish behind for later cases.
        const auto spanish = qualityLabel(QString::fromUtf8(c.name));
        const QString fullHd = brintle::tr(QStringLiteral("Full HD"));
        ASSERT_TRUE(L10n::use(QStringLiteral("en")));
        // An optional without a value is not equal to "Full HD", so the channel without a quality
        // word is compared with nullopt and not with the translation.
        EXPECT_EQ(spanish, c.spanish == "Full HD" ? std::optional<QString>(fullHd) : c.spanish) << c.name;
    }
}

TEST_F(ChannelPageTest, TodayListsThreeHoursBackToADayAhead)
{
    const auto model = page(channel(m_picked.archived));
    EXPECT_EQ(titles(*model),
              (QStringList{"Ended two hours ago", "Early show", "Evening film", "News", "Just inside the day"}));
    ASSERT_TRUE(model->hasNow());
    EXPECT_EQ(model->nowTitle(), "Evening film");
    EXPECT_EQ(model->nowDescription(), "About Evening film.");
    // Twelve-hour times although the setting asks for the 24-hour clock.
    EXPECT_EQ(model->nowLine(), "until 9:00 PM  \u00b7  Next: News 9:00 PM");
    using Mark = ChannelDetailsModel::Mark;
    std::vector<Mark> marks;
    for (const auto &row : model->rows())
        marks.push_back(row.mark);
    // Both past rows are in the archive, the third is the running one and the last two lie ahead.
    // The other tests use these same row numbers when they press.
    EXPECT_EQ(marks, (std::vector<Mark>{Mark::catchUp, Mark::catchUp, Mark::now, Mark::future, Mark::future}));
    EXPECT_EQ(actionIds(*model), (QStringList{"live", "start", "favorite", "collection", "options"}))
        << "the running programme is in the archive";

    // Without catch-up: no archive marks, no "From the start", and only the first 48.
    const auto plain = page(channel(m_picked.plain));
    // One past row and 47 numbered programmes fill the 48 places. Counting from Short 0, the last
    // one listed is Short 46, even if the guide goes on.
    ASSERT_EQ(plain->rows().size(), 48U);
    EXPECT_EQ(plain->rows().front().programme.title, "Past without archive");
    EXPECT_EQ(plain->rows().front().mark, Mark::none);
    EXPECT_EQ(plain->rows().back().programme.title, "Short 46");
    EXPECT_EQ(plain->nowTitle(), "Short 1");
    EXPECT_EQ(plain->nowLine(), "until 8:40 PM  \u00b7  Next: Short 2 8:40 PM");
    EXPECT_EQ(actionIds(*plain), (QStringList{"live", "favorite", "collection", "options"}));

    // A channel the guide does not know: no now block, no rows.
    const auto unknown = page(state().views().shown()->live->back());
    EXPECT_FALSE(unknown->hasNow());
    EXPECT_TRUE(unknown->rows().empty());
}

TEST_F(ChannelPageTest, PressingARowDoesWhatItsTimeAllows)
{
    const MediaItemPtr archived = channel(m_picked.archived);
    const auto model = page(archived);
    using Press = ChannelDetailsModel::Press;

    // On now: the watch page, or the player in TV mode, with the shown channels as the queue.
    EXPECT_EQ(model->press(m_window.page(), 2), Press::live);
    EXPECT_EQ(m_window.topPage(), "WatchScreen");
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>(), archived);
    // Only the length of the queue is compared, which shows that the whole shown list was passed
    // and not just this channel.
    EXPECT_EQ(m_window.args().value("channels").toList().size(), state().views().shown()->live->size());
    // The setting is switched under an existing model, so the second press shows that TV mode is
    // looked up at the press and not when the page is made.
    m_settings.set(QStringLiteral("tvMode"), QStringLiteral("on"));
    EXPECT_EQ(model->press(m_window.page(), 2), Press::live);
    EXPECT_EQ(m_window.topPage(), "PlayerScreen");
    m_settings.set(QStringLiteral("tvMode"), QStringLiteral("off"));

    // In the archive: the player on the provider's timeshift address of that programme.
    EXPECT_EQ(model->press(m_window.page(), 0), Press::catchUp);
    EXPECT_EQ(m_window.topPage(), "PlayerScreen");
    const QString url = m_window.args().value("url").toString();
    EXPECT_TRUE(url.contains("/timeshift/")) << url.toStdString();
    // The player has to receive the same address that the state builds for this channel and
    // programme, not merely one that looks like a timeshift address.
    EXPECT_EQ(url, state().details().catchUpUrl(*archived, model->rows().front().programme));

    // Past without archive: nothing.
    const auto plain = page(channel(m_picked.plain));
    // Earlier presses have already stacked pages, so the depth is taken just before this one. An
    // unchanged number means that no page was opened.
    const int depth = m_window.depth();
    EXPECT_EQ(plain->press(m_window.page(), 0), Press::nothing);
    EXPECT_EQ(m_window.depth(), depth);

    // Ahead: the programme sheet, where a reminder can be set; the page shows its bell.
    EXPECT_EQ(model->press(m_window.page(), 3), Press::sheet);
    // The sheet takes a moment to appear, so its body is polled for. The cast below gives null if
    // the property holds another type of object.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::findItem(m_window.view().contentItem(), "sheetBody"); }, 10000));
    auto *sheet = qobject_cast<ProgrammeSheetModel *>(
        test::findItem(m_window.view().contentItem(), "sheetBody")->property("sheet").value<QObject *>());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "News");
    EXPECT_FALSE(sheet->reminderSet());
    sheet->activate(QStringLiteral("reminder"));
    // The reminder is stored some time after activate() returns, hence the wait on the book before
    // the marks are read.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state().reminderBook().has(*archived, model->rows()[3].programme); }, 5000));
    // The mark belongs to one programme: row 3 gets the bell while row 4 on the same channel keeps
    // its future mark.
    EXPECT_EQ(model->rows()[3].mark, ChannelDetailsModel::Mark::reminder);
    EXPECT_EQ(model->rows()[4].mark, ChannelDetailsModel::Mark::future);
}

TEST_F(ChannelPageTest, FactsFollowTheUsersEditsAndTheLastCheck)
{
    const MediaItemPtr item = channel(m_picked.archived);
    // Kept aside before any renaming, as the name the later checks expect to find as the
    // provider's.
    const QString provider = item->name;
    auto model = page(item);
    EXPECT_EQ(fact(*model, "Name"), provider);
    EXPECT_EQ(fact(*model, "Guide id"), QString::fromStdString(m_picked.archivedGuide));
    EXPECT_EQ(fact(*model, "Catch-up"), QString::number(item->arch) + " days");
    EXPECT_EQ(fact(*model, "In My list"), "No");
    EXPECT_EQ(fact(*model, "Picture"), qualityLabel(provider));
    // These facts are left out as whole rows until there is something to say. None of them is
    // shown with an empty value.
    for (const char *absent : {"Provider name", "Last check", "Pinned"})
        EXPECT_EQ(fact(*model, absent), std::nullopt) << absent;
    EXPECT_TRUE(model->chips().contains(QString::number(item->arch) + " days of catch-up"));
    EXPECT_EQ(fact(*page(channel(m_picked.plain)), "Catch-up"), "Not kept by the provider");

    // Pinned and in My list: the page follows the state without being made again.
    state().editing().pinChannel(*item);
    state().toggleFavorite(*item);
    EXPECT_EQ(fact(*model, "Pinned"), "Yes");
    EXPECT_EQ(fact(*model, "In My list"), "Yes");
    // The favourite button is third, after "live" and "start", for a channel whose running
    // programme is in the archive.
    EXPECT_EQ(model->actionList().at(2).label, "In My list");
    EXPECT_EQ(fact(*model, "Provider name"), std::nullopt) << "pinned is no new name";
    state().editing().renameChannel(*item, QStringLiteral("Kitchen TV"));
    EXPECT_EQ(fact(*model, "Provider name"), provider);
    EXPECT_EQ(model->title(), "Kitchen TV");
    // Opened from a list, the channel is the renamed copy: its picture is still the provider's.
    const MediaItemPtr renamed = state().views().byKey(item->key());
    ASSERT_TRUE(renamed && renamed->name == "Kitchen TV");
    const auto fromList = page(renamed);
    EXPECT_EQ(fact(*fromList, "Picture"), qualityLabel(provider));
    EXPECT_EQ(fact(*fromList, "Name"), "Kitchen TV");
    EXPECT_EQ(fact(*fromList, "Provider name"), provider);

    // Some channels found dead at the last check: the others read online.
    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "hold"));
    // The check is started but not awaited yet, so that the provider's answers can be changed
    // while its first requests are being held.
    auto checking = state().checkLive();
    // Waits until at least one request is in progress. Switching to 404 before that could answer
    // all of them alike, and the test needs both live and dead channels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_provider.server().inFlight("live").now >= 1; }, 20000));
    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "404"));
    test::awaitTask(std::move(checking), 60s);
    const QSet<QString> dead = state().views().deadKeys();
    ASSERT_FALSE(dead.isEmpty());
    MediaItemPtr alive, gone;
    // Keeps the last channel of each kind. The assertion after the loop makes sure that both kinds
    // were found.
    for (const MediaItemPtr &each : *state().views().shown()->live)
        (dead.contains(each->key()) ? gone : alive) = each;
    ASSERT_TRUE(alive && gone);
    EXPECT_EQ(fact(*page(alive), "Last check"), "Online");
    const auto offline = page(gone);
    EXPECT_EQ(fact(*offline, "Last check"), "Offline");
    EXPECT_EQ(offline->chips().last(), "Offline at the last check");
}

TEST_F(ChannelPageTest, CopiesWithTheirQualityAndSimilarChannelsOfTheCategory)
{
    // The channel with the largest category, every copy shown on its own.
    m_settings.set(QStringLiteral("mergeDuplicates"), false);
    QHash<QString, int> perCategory;
    for (const MediaItemPtr &each : *state().views().shown()->live)
        ++perCategory[each->cat];
    MediaItemPtr item;
    // Only a strictly larger category replaces the current choice, so the first channel wins when
    // several are equal.
    for (const MediaItemPtr &each : *state().views().shown()->live)
        if (!item || perCategory[each->cat] > perCategory[item->cat])
            item = each;
    // At least 20 channels in the category leave 19 without the page's own, one more than the 18
    // that the tab shows. With fewer, the test could not tell a limit from a short list.
    ASSERT_GT(perCategory[item->cat], 19) << "enough channels for a full tab";
    const auto model = page(item);
    EXPECT_EQ(model->similarList().size(), 18U);
    for (const MediaItemPtr &each : model->similarList()) {
        EXPECT_NE(each->key(), item->key());
        EXPECT_EQ(each->cat, item->cat);
    }

    // Merged copies, each labelled by its quality words.
    m_settings.set(QStringLiteral("mergeDuplicates"), true);
    MediaItemPtr merged;
    // The shown list is read again because the setting has just changed it. The last entry that
    // has alternates is taken.
    for (const MediaItemPtr &each : *state().views().shown()->live)
        if (!state().views().alternatesFor(*each).empty())
            merged = each;
    ASSERT_TRUE(merged) << "the library has merged copies";
    const auto withCopies = page(merged);
    EXPECT_EQ(withCopies->copyList(), state().views().alternatesFor(*merged));
    const QVariantList rows = withCopies->copies();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(withCopies->copyList().size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = withCopies->copyList()[static_cast<std::size_t>(i)]->name;
        // A copy whose name holds no quality word has no label, and its row then carries an empty
        // detail.
        EXPECT_EQ(rows[i].toMap().value("detail").toString(), qualityLabel(name).value_or(QString()))
            << name.toStdString();
    }
}
