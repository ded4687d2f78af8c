// The source settings page over the real AppState and a test provider on 127.0.0.1: the tiles
// with and without a source, the account's warning colour by the days left, reloading the guide,
// the saved sources (main, extra, failing, without their password, removed with their saved
// library), the live check's row and switch, and the saved library's size, age and clearing.
#include "screens/settings/source_page.h"

#include "services/provider/catalog_cache.h"
#include "services/provider/xtream_client.h"
#include "support/eventually.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {
// Seconds, the unit that QDateTime's addSecs and secsTo work in, so a table can write its ages as
// sums: 47 * kHour + 59 * kMinute is one minute short of 48 hours.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;
} // namespace

// A megabyte here is 1,048,576 bytes, so 2,621,440 bytes come to exactly 2.5. A twentieth of it is
// 52,428.8 bytes: 52,428 stays below and gives no text, 52,429 is above and rounds up to 0.1 at
// one decimal. The text is thus left out exactly where it would read 0.0 MB.
TEST(SavedLibraryTexts, SizeShowsFromATwentiethOfAMegabyte)
{
    struct Case {
        const char *name;
        // Null and zero are different states, not yet measured and measured as empty, but both
        // give the empty text.
        std::optional<qint64> bytes;
        // A shown size ends in a space because the text is set into the middle of the row's
        // subtitle, right before its last sentence.
        const char *text;
    };
    const Case cases[] = {
        {"still measuring", std::nullopt, ""},
        {"nothing saved", 0, ""},
        {"50,000 bytes", 50'000, ""},
        {"just under 0.05 MB", 52'428, ""},
        {"0.05 MB", 52'429, "(0.1 MB) "},
        {"2,621,440 bytes", 2'621'440, "(2.5 MB) "},
        {"a gigabyte", qint64(1) << 30, "(1024.0 MB) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(savedSizeText(c.bytes), QString::fromUtf8(c.text)) << c.name;
}

// Units are cut, not rounded: 3599 seconds are still 59 minutes. Hours run on past a day up to 47
// and days start at 48 hours, so the smallest count of days is 2.
TEST(SavedLibraryTexts, AgeCountsWholeMinutes)
{
    // A fixed time, and "now" is counted from it, so the results do not depend on when or in which
    // zone the test runs.
    const QDateTime saved(QDate(2026, 3, 7), QTime(20, 0), QTimeZone::utc());
    struct Case {
        qint64 seconds;
        const char *text;
    };
    const Case cases[] = {
        {0, "just now"},
        {30, "just now"},
        {59, "just now"},
        {60, "1 min ago"},
        {59 * kMinute, "59 min ago"},
        {kHour - 1, "59 min ago"},
        {kHour, "1 h ago"},
        {47 * kHour + 59 * kMinute, "47 h ago"},
        {48 * kHour - 1, "47 h ago"},
        {48 * kHour, "2 days ago"},
        {10 * kDay + kHour, "10 days ago"},
        // A clock set back shows the copy as new rather than a negative age.
        {-600, "just now"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(savedAgo(saved, saved.addSecs(c.seconds)), QString::fromUtf8(c.text)) << c.seconds << " s";
}

namespace {

// Handed to the provider as the days its account has left; the account test measures the expiry it
// gets back against the same number.
constexpr qint64 kDaysLeft = 5;

// Drives a SourcePageModel directly, over the app state and provider of the base fixture. A test
// calls load() to sign in and page() for a model, then checks the model's texts and flags, the
// provider's request log and the files in the library folder. Dialogs and notices come up in
// m_window, so they are looked up there and not in the model.
class SourcePageTest : public test::UiLibraryFixture
{
protected:
    // The tests compare whole texts such as "40 channels · 60 movies · 12 series" and "Checking… 0
    // of 40", so a change of these sizes has to be carried into them. The adult flag is for the
    // filter test, which asserts that the adult category has channels.
    SourcePageTest()
        : UiLibraryFixture({.live = 40, .movies = 60, .series = 12, .seed = 5, .adult = true},
                           [](testprovider::ServerOptions &options) { options.daysLeft = kDaysLeft; })
    {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        // As the boot wires them: a setting that changes what is shown re-filters the library.
        QObject::connect(&m_settings, &SettingsState::changed, &state(), &AppState::onSettingsChanged);
        // The window gets the same state and settings objects that page() gives the models, so
        // both work on one source list and one set of settings.
        m_window.provide(&state(), &m_settings);
    }

    // Makes a new model over the shared state, so a test can build it before or after the library
    // changes. Its clock holds a pointer to this fixture, so the model must not outlive the test;
    // a local unique_ptr sees to that.
    std::unique_ptr<SourcePageModel> page()
    {
        auto model = std::make_unique<SourcePageModel>();
        model->setSavedFolder(m_ui.cacheFolder());
        // Looked up at each call and not copied in, so a test can set m_now after the model is
        // made and the next text is worked out for that time.
        model->setClock([this] { return m_now ? *m_now : QDateTime::currentDateTimeUtc(); });
        model->setNavigator(&m_window.navigator());
        model->setSettings(&m_settings);
        // Comes last, when the folder, clock, navigator and settings the model works with are in
        // place.
        model->setApp(&state());
        // Kept in the fixture because a tester checks the list's inserts, removals and changes
        // only while it is alive itself.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(model->sources()));
        return model;
    }
    // Has to describe the same source that load() signs in with: the name of the saved file is
    // worked out from it with CatalogCache::keyOf(), and activateFromSaved() is given it to find
    // that copy.
    [[nodiscard]] Source tv() const
    {
        return {QStringLiteral("TV"), SourceType::xtream, m_provider.baseUrl(), m_provider.user(), m_provider.pass()};
    }
    // Both flags have to be down: a library shown from its saved copy is refreshing even when it
    // is not loading. Gives up after 20 s.
    [[nodiscard]] ::testing::AssertionResult settled()
    {
        return test::eventually([this] { return !state().library().loading() && !state().library().refreshing(); },
                                [this] { return state().activeName(); }, 20s);
    }
    [[nodiscard]] QString libraryFolder() const { return m_ui.cacheFolder() + QStringLiteral("/library"); }
    // Lists the folder anew at each call, so it can be polled while a worker writes or deletes. A
    // folder that does not exist yet gives an empty list.
    [[nodiscard]] QStringList savedFiles() const
    {
        return QDir(libraryFolder()).entryList({QStringLiteral("*.lib")}, QDir::Files);
    }
    // Counts over the whole request log, load()'s own requests included, so a test takes the
    // number before an action and compares it afterwards.
    int requestsOn(const std::string &route)
    {
        const auto log = m_provider.server().requests();
        return int(std::count_if(log.begin(), log.end(), [&](const auto &r) { return r.route == route; }));
    }
    QQuickItem *context() { return m_window.page(); }
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    // Polls for up to 5 s with the event loop running, since a dialog's items may not exist or be
    // visible yet when the model's call returns. The result of the wait is dropped: after a
    // timeout the last lookup is returned, null if there is no such item, so callers assert on it
    // first.
    QQuickItem *dialogButton(const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = find(name);
                return found && found->isVisible();
            },
            5000);
        return found;
    }
    // Returns a copy, so the text can still be compared after the list has changed. A row past the
    // end throws from at().
    static QString subtitleOf(SourcePageModel &model, int row)
    {
        return model.sources()->rows().at(std::size_t(row)).subtitle;
    }

    // Unset means the real time; once set, it is "now" for the models that page() made.
    std::optional<QDateTime> m_now;
    test::StackWindow m_window;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace

// Starts with an active source and then drops it, so the single row is checked in both states: it
// has no switch as the main source, and none when nothing is active.
TEST_F(SourcePageTest, WithoutASourceNothingCanBeReloadedAndNoRowHasASwitch)
{
    load();
    auto model = page();
    ASSERT_EQ(model->sources()->rowCount(), 1);
    EXPECT_TRUE(model->sources()->rows()[0].hasSwitch == false) << "the only source is the main one";

    // "Add another source" forgets the active source and keeps the saved one.
    model->addAnotherSource();
    EXPECT_EQ(model->sourceTitle(), "None");
    EXPECT_EQ(model->typeLine(), "-");
    EXPECT_FALSE(model->canReload());
    EXPECT_FALSE(model->accountShown());
    EXPECT_FALSE(model->hasGuide());
    EXPECT_EQ(model->guideSubtitle(), "This source has no guide");
    EXPECT_FALSE(model->canCheck());
    // The row stays, since dropping the active source does not delete the saved one. Its subtitle
    // is down to the type, without "main source".
    ASSERT_EQ(model->sources()->rowCount(), 1);
    const SourceRows::Row &row = model->sources()->rows()[0];
    EXPECT_FALSE(row.hasSwitch);
    EXPECT_FALSE(row.active);
    EXPECT_EQ(row.subtitle, "XTREAM");
    EXPECT_FALSE(model->helpShown());

    // Nothing happens on a reload or a guide reload without a source.
    const int signIns = requestsOn("auth");
    model->reloadLibrary();
    model->reloadGuide(context());
    // A request goes out through the event loop, after the calls above have returned. Without this
    // pause the log could not have changed yet and the count below would prove nothing.
    QTest::qWait(100);
    EXPECT_FALSE(state().library().loading());
    EXPECT_EQ(requestsOn("auth"), signIns);
    // With a source the same guide call shows its notice at once, so an empty notice means that it
    // stopped before that point.
    EXPECT_EQ(m_window.notice(), "");
}

// Switches the filters one at a time, so the hidden count can be traced to a single rule. The
// totals stay at 40, 60 and 12 throughout: hidden entries are named at the end of the line and not
// taken off.
TEST_F(SourcePageTest, TheSourceTileCountsTheLibraryAndWhatTheFilterHides)
{
    load();
    auto model = page();
    EXPECT_EQ(model->sourceTitle(), "TV");
    EXPECT_EQ(model->typeLine(), "XTREAM");
    // Compared only up to the separator before the hidden count, because the number of merged
    // copies depends on the generated catalogue.
    EXPECT_TRUE(model->countsLine().startsWith(QStringLiteral("40 channels · 60 movies · 12 series · ")))
        << "merged copies of channels count as hidden: " << model->countsLine().toStdString();
    EXPECT_TRUE(model->canReload());
    EXPECT_EQ(model->checkTitle(), "Check live channels");
    EXPECT_EQ(model->checkSubtitle(),
              "Tests every channel and flags the ones that do not answer. 40 channels, two at a "
              "time because logins limit simultaneous streams");

    // Merging duplicates hides copies of channels too; only the adult rule counts here.
    m_settings.set(QStringLiteral("mergeDuplicates"), false);
    EXPECT_EQ(model->countsLine(), "40 channels · 60 movies · 12 series");
    // The expected number is counted in the provider's own catalogue rather than fixed here,
    // taking the last live category as the adult one.
    const auto &generated = m_provider.server().catalog();
    const int adultCategory = generated.liveCategories.back().id;
    const auto adult = std::count_if(generated.channels.begin(), generated.channels.end(),
                                     [&](const auto &channel) { return channel.categoryId == adultCategory; });
    // With no such channel the line would carry no hidden part at all, and the comparison below
    // would fail for the wrong reason.
    ASSERT_GT(adult, 0) << "the adult category has channels";
    m_settings.set(QStringLiteral("hideAdult"), true);
    EXPECT_EQ(model->countsLine(),
              QStringLiteral("40 channels · 60 movies · 12 series · %1 hidden by filter").arg(adult));
    // The line goes back without a reload, because the change reaches the app state through the
    // connection made in SetUp().
    m_settings.set(QStringLiteral("hideAdult"), false);
    EXPECT_EQ(model->countsLine(), "40 channels · 60 movies · 12 series");
}

// Takes the real expiry from the signed-in account and moves the page's clock around it, so one
// sign-in serves the whole table.
TEST_F(SourcePageTest, TheAccountWarnsFromAWeekBeforeItsEnd)
{
    load();
    auto model = page();
    ASSERT_TRUE(model->accountShown());
    const std::optional<AccountInfo> &account = state().library().client()->account();
    ASSERT_TRUE(account && account->expiry);
    const QDateTime expiry = account->expiry->toUTC();
    // The expiry was fixed a little before this line runs, so two minutes either way are accepted
    // around 5 * 86,400 = 432,000 seconds.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(expiry)), double(kDaysLeft * kDay), 120.0)
        << "the provider's account ends in the days it was given";

    struct Case {
        const char *name;
        qint64 secondsBeforeExpiry;
        const char *when; // in the expiry line
        bool ending;
    };
    // The warning starts at exactly seven days: with 7 * 86,400 seconds left the account counts as
    // ending, with eight days it does not. An account past its end counts as ending too.
    const Case cases[] = {
        {"ten days left", 10 * kDay, "(in 10 days)", false}, {"eight days left", 8 * kDay, "(in 8 days)", false},
        {"a week left", 7 * kDay, "(in 7 days)", true},      {"five days left", 5 * kDay, "(in 5 days)", true},
        {"expired yesterday", -kDay, "Expired on ", true},
    };
    for (const Case &c : cases) {
        // The sign is turned round: 5 * kDay puts "now" five days before the expiry, and -kDay
        // puts it one day after.
        m_now = expiry.addSecs(-c.secondsBeforeExpiry);
        const QString text = model->accountText();
        // The status still reads "Active" in the expired case; it is the expiry line that changes
        // to "Expired on".
        EXPECT_TRUE(text.startsWith(QStringLiteral("Active\n"))) << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.when))) << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("0 of 2 connections in use"))) << c.name;
        EXPECT_EQ(model->accountEnding(), c.ending) << c.name;
    }
}

TEST_F(SourcePageTest, ReloadingTheGuideSaysSoAndAsksTheServerAgain)
{
    load();
    // Loaded before the page is made, so the log already holds a first download and a higher count
    // later has to come from the reload.
    awaitTask(state().loadGuide());
    ASSERT_TRUE(state().guideBook().loaded());
    auto model = page();
    ASSERT_TRUE(model->hasGuide());
    EXPECT_EQ(model->guideSubtitle(), "Download the programme guide again");
    const int before = requestsOn("xmltv.php");
    ASSERT_GT(before, 0);

    model->reloadGuide(context());
    // Read straight after the call, without a wait: the notice must be up before the download has
    // finished.
    EXPECT_EQ(m_window.notice(), "Reloading the guide…");
    EXPECT_TRUE(test::eventually([&] { return requestsOn("xmltv.php") > before; },
                                 [&] { return requestsOn("xmltv.php"); }, 20s))
        << "today's guide is fetched again";
}

// Takes a second source through its states: main, inactive, extra with a failed load, and inactive
// again. Both sources use the same provider and login name and differ in the password, so just the
// second one fails.
TEST_F(SourcePageTest, SavedSourcesBecomeMainOrExtraAndAFailingOneShowsItsError)
{
    load();
    auto model = page();
    EXPECT_FALSE(model->helpShown()) << "one source";
    ASSERT_EQ(model->sources()->rowCount(), 1);
    EXPECT_EQ(subtitleOf(*model, 0), "XTREAM · main source");

    // A second source whose login the provider refuses; adding it makes it the main one.
    const QString wrongPassword = QStringLiteral("not-the-pass-4711");
    // The provider refuses this login, yet the source is kept in the list and becomes the active
    // one, as the row count and the title show.
    awaitTask(state().addSource(
        {QStringLiteral("Spare"), SourceType::xtream, m_provider.baseUrl(), m_provider.user(), wrongPassword}));
    ASSERT_TRUE(settled());
    ASSERT_EQ(model->sources()->rowCount(), 2);
    EXPECT_TRUE(model->helpShown());
    EXPECT_EQ(model->sourceTitle(), "Spare");

    // A tap on the inactive row makes it main; the active row keeps its place without a switch.
    awaitTask(model->enterSource(context(), 0));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->sourceTitle(), "TV");
    // A reference to the model's own list, so it is read before the next change; the polls further
    // down fetch rows() anew.
    const auto &rows = model->sources()->rows();
    EXPECT_TRUE(rows[0].active);
    EXPECT_FALSE(rows[0].hasSwitch);
    EXPECT_FALSE(rows[1].active);
    EXPECT_TRUE(rows[1].hasSwitch);
    EXPECT_EQ(subtitleOf(*model, 1), "XTREAM");
    EXPECT_EQ(model->typeLine(), "XTREAM");

    // The switch adds it to the library and loads again; its failure is shown under its name.
    const int signIns = requestsOn("auth");
    model->setExtra(1, true);
    ASSERT_TRUE(test::eventually([&] { return model->sources()->rows()[1].failed; },
                                 [&] { return subtitleOf(*model, 1); }, 20s));
    // A failed extra source does not mean that the run is over, so the library is waited for as
    // well before the texts are read.
    ASSERT_TRUE(settled());
    EXPECT_GT(requestsOn("auth"), signIns) << "the library was loaded again";
    const QString subtitle = subtitleOf(*model, 1);
    EXPECT_TRUE(subtitle.startsWith(QStringLiteral("XTREAM · also in the library\nCould not load: ")))
        << subtitle.toStdString();
    // Longer than the fixed part alone, so a reason does follow the colon.
    EXPECT_GT(subtitle.size(), QStringLiteral("XTREAM · also in the library\nCould not load: ").size());
    // The reason may come from a failed request, and the password must not reach the screen with
    // it.
    EXPECT_FALSE(subtitle.contains(wrongPassword)) << subtitle.toStdString();
    EXPECT_EQ(subtitle.count(QLatin1Char('\n')), 1) << "the name and two lines under it";
    EXPECT_TRUE(model->sources()->rows()[1].extra);
    EXPECT_EQ(model->typeLine(), "XTREAM + 1 more");
    EXPECT_EQ(model->sourceTitle(), "TV") << "the main source stays";

    // Turned off again, the row is plain once the library has loaded without it.
    model->setExtra(1, false);
    ASSERT_TRUE(test::eventually([&] { return !model->sources()->rows()[1].failed; },
                                 [&] { return subtitleOf(*model, 1); }, 20s));
    ASSERT_TRUE(settled());
    EXPECT_EQ(subtitleOf(*model, 1), "XTREAM");
    EXPECT_EQ(model->typeLine(), "XTREAM");
}

// The source is active in the preferences but has no usable password, in two ways: none stored, or
// one stored for another host. Each case builds an app state of its own, because preferences and
// keys have to be in place before init() reads them.
TEST_F(SourcePageTest, ASourceWithoutItsPasswordAsksForItEvenWhenActive)
{
    struct Case {
        const char *name;
        // The keychain's host for the saved password; empty: no password saved (as after a sync).
        const char *savedFor;
    };
    const Case cases[] = {
        {"blanked by a sync", ""},
        {"saved for another host", "127.0.0.2:9"},
    };
    for (const Case &c : cases) {
        test::UiAppState ui;
        // The saved list as a sync leaves it: no password in it, the source still the active one.
        const Source saved{QStringLiteral("TV"), SourceType::xtream, m_provider.baseUrl(), m_provider.user(), {}};
        {
            // The block around these lines closes the file before init() reads it; until then the
            // text may still sit in QFile's buffer.
            QFile prefs(ui.cacheFolder() + QStringLiteral("/preferences.json"));
            ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
            // A source is stored as JSON text inside the JSON list, hence the inner dump() before
            // the one for the whole file.
            const Json list = Json::array({saved.toJson().dump()});
            prefs.write(Json({{"sources", list}, {"active", "TV"}}).dump().c_str());
        }
        SettingsState settings(ui.prefsHandle(), ui.keysHandle());
        awaitTask(settings.init());
        ui.state().bindSettings(&settings);
        if (*c.savedFor) {
            ui.keysHandle()->entries.insert(QStringLiteral("pass:TV"), m_provider.pass());
            ui.keysHandle()->entries.insert(QStringLiteral("passHost:TV"), QString::fromUtf8(c.savedFor));
        }
        awaitTask(ui.state().init());
        ASSERT_TRUE(test::eventually([&] { return !ui.state().library().loading(); }, [] { return 0; }, 20s)) << c.name;

        SourcePageModel model;
        model.setSavedFolder(ui.cacheFolder());
        model.setSettings(&settings);
        model.setApp(&ui.state());
        ASSERT_EQ(model.sources()->rowCount(), 1) << c.name;
        // A copy and not a reference, since the dialog below changes the list.
        const SourceRows::Row row = model.sources()->rows()[0];
        EXPECT_TRUE(row.active) << c.name;
        EXPECT_EQ(row.subtitle, "XTREAM · password needed on this device, tap to enter it") << c.name;

        // The tap asks; the password entered loads the source.
        model.openSource(context(), 0);
        QQuickItem *field = dialogButton(QStringLiteral("passwordField"));
        ASSERT_TRUE(field) << c.name << ": the password dialog";
        // The text is set as a property and the button's signal is called directly, so the test
        // depends neither on focus nor on where the dialog is drawn.
        field->setProperty("text", m_provider.pass());
        QQuickItem *save = dialogButton(QStringLiteral("save"));
        ASSERT_TRUE(save) << c.name;
        QMetaObject::invokeMethod(save, "clicked");
        ASSERT_TRUE(test::eventually(
            [&] {
                // Rows are fetched at each poll, and checked for being empty before the first one
                // is read, as the list may change while the password is saved.
                return !model.sources()->rows().empty() && !model.sources()->rows()[0].needsPassword
                    && !ui.state().library().loading();
            },
            [&] { return model.sources()->rows()[0].subtitle; }, 20s))
            << c.name;
        EXPECT_EQ(model.sources()->rows()[0].subtitle, "XTREAM · main source") << c.name;
        EXPECT_TRUE(model.countsLine().startsWith(QStringLiteral("40 channels · 60 movies · 12 series")))
            << c.name << ": " << model.countsLine().toStdString();
    }
}

// Two libraries lie on disk, so deleting the removed source's file can be told from emptying the
// folder.
TEST_F(SourcePageTest, RemovingAsksFirstAndTakesTheSavedLibraryAlong)
{
    load();
    ASSERT_TRUE(test::eventually([&] { return savedFiles().size() == 1; }, [&] { return savedFiles().join(' '); }, 20s))
        << "the loaded library is saved";
    // Another source's saved library stays.
    const Source other{QStringLiteral("Other"), SourceType::m3u, QStringLiteral("http://127.0.0.1:9/list.m3u"), {}, {}};
    // Written through the cache without being added as a source, so it counts in savedFiles() but
    // has no row in the model.
    awaitTask(CatalogCache::save(other, QStringLiteral("m3u"), {QByteArray("#EXTM3U\n")}, m_ui.cacheFolder()));
    ASSERT_EQ(savedFiles().size(), 2);
    auto model = page();

    model->askRemove(context(), 0);
    QQuickItem *cancel = dialogButton(QStringLiteral("cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(find(QStringLiteral("title"))->property("text").toString(), "Remove \"TV\"?");
    EXPECT_EQ(find(QStringLiteral("message"))->property("text").toString(),
              "The saved login is deleted from this device.");
    EXPECT_EQ(find(QStringLiteral("action"))->property("text").toString(), "Remove");
    QMetaObject::invokeMethod(cancel, "clicked");
    // Cancel should change nothing, so there is no condition to wait for; the pause lets its
    // answer be handled before the counts are read.
    QTest::qWait(200);
    EXPECT_EQ(model->sources()->rowCount(), 1) << "Cancel keeps it";
    EXPECT_EQ(savedFiles().size(), 2);

    model->askRemove(context(), 0);
    QQuickItem *action = dialogButton(QStringLiteral("action"));
    ASSERT_TRUE(action);
    QMetaObject::invokeMethod(action, "clicked");
    // The row and the file are waited for one after the other, because the list can be empty
    // before the file is gone.
    ASSERT_TRUE(test::eventually([&] { return model->sources()->rowCount() == 0; },
                                 [&] { return model->sources()->rowCount(); }, 10s));
    EXPECT_EQ(model->sourceTitle(), "None");
    ASSERT_TRUE(test::eventually([&] { return savedFiles().size() == 1; }, [&] { return savedFiles().join(' '); }, 5s));
    // The count alone would also fit if the wrong file had been deleted, so the name is compared
    // too.
    EXPECT_EQ(savedFiles().front(), CatalogCache::keyOf(other) + QStringLiteral(".lib"));
}

// Two runs over the same forty channels: the first goes to its end and leaves marks, the second is
// stopped part way.
TEST_F(SourcePageTest, TheCheckRowFollowsARunAndAStopKeepsTheOldMarks)
{
    load();
    auto model = page();
    ASSERT_TRUE(model->canCheck());
    EXPECT_FALSE(model->canForget());

    // Every stream refused: all forty marked offline.
    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "404"));
    model->startCheck();
    EXPECT_TRUE(model->checking());
    // Forty channels, two at a time, make twenty rounds, hence the longer limit.
    ASSERT_TRUE(test::eventually([&] { return !model->checking(); }, [&] { return model->checkingTitle(); }, 60s));
    EXPECT_EQ(model->checkTitle(), "Check live channels again");
    EXPECT_EQ(model->checkSubtitle(), "Last check: 40 channels, 40 offline");
    EXPECT_TRUE(model->canForget());

    // Slow answers this time: the row shows the run as it goes, and the stop keeps the old marks.
    m_provider.server().clearFaults();
    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "slow:400"));
    model->startCheck();
    ASSERT_TRUE(model->checking());
    EXPECT_FALSE(model->canForget()) << "no forgetting while a check runs";
    ASSERT_TRUE(
        test::eventually([&] { return state().liveCheck().done() >= 2; }, [&] { return model->checkingTitle(); }, 30s));
    // The state's count and the row's text are waited for separately, as the row may follow the
    // run a little later.
    ASSERT_TRUE(test::eventually([&] { return model->checkingTitle() != "Checking… 0 of 40"; },
                                 [&] { return model->checkingTitle(); }, 5s));
    const int done = state().liveCheck().done();
    EXPECT_TRUE(model->checkingTitle().startsWith(QStringLiteral("Checking… ")))
        << model->checkingTitle().toStdString();
    EXPECT_TRUE(model->checkingTitle().endsWith(QStringLiteral(" of 40")));
    EXPECT_GT(model->checkProgress(), 0.0);
    EXPECT_LT(model->checkProgress(), 1.0);
    // Counts this run alone; the forty marks of the first run are not in it.
    EXPECT_EQ(model->offlineSoFar(), "0 offline so far");
    EXPECT_GE(done, 2);

    model->stopCheck();
    ASSERT_TRUE(test::eventually([&] { return !model->checking(); }, [&] { return model->checkingTitle(); }, 20s));
    EXPECT_TRUE(model->checkSubtitle().startsWith(QStringLiteral("Last check: ")));
    // How many channels the stopped run covered depends on timing and is left open. The 40 offline
    // are the first run's marks, still there although streams answer now.
    EXPECT_TRUE(model->checkSubtitle().endsWith(QStringLiteral(" channels, 40 offline")))
        << model->checkSubtitle().toStdString();
    EXPECT_NE(model->checkSubtitle(), "Last check: 40 channels, 40 offline") << "the stopped run covered fewer";
    EXPECT_TRUE(model->canForget());

    // Forgetting drops the whole result: the title goes back to its first form and there is
    // nothing left to forget.
    model->forgetCheck();
    EXPECT_EQ(model->checkTitle(), "Check live channels");
    EXPECT_FALSE(model->canForget());
}

// The switch is one-sided: off is accepted with or without marks, on needs marked channels. The
// stored setting is read back, so a refused switch must leave nothing behind there.
TEST_F(SourcePageTest, HidingOfflineChannelsTurnsOffAlwaysAndOnOnlyAfterACheck)
{
    load();
    auto model = page();
    // Stored on with nothing marked, as a sync or a forgotten check leaves it.
    m_settings.set(QStringLiteral("hideDead"), true);
    ASSERT_TRUE(model->hideDead());
    EXPECT_EQ(model->hideDeadSubtitle(), "Run a check first");
    model->setHideDead(false);
    EXPECT_FALSE(m_settings.hideDead()) << "turning it off always works";
    model->setHideDead(true);
    EXPECT_FALSE(m_settings.hideDead()) << "nothing to hide yet";

    ASSERT_TRUE(test::setFault(m_provider.server(), "live", "404"));
    model->startCheck();
    ASSERT_TRUE(test::eventually([&] { return !model->checking(); }, [&] { return model->checkingTitle(); }, 60s));
    EXPECT_EQ(model->hideDeadSubtitle(), "Removes the 40 channels that failed the last check");
    model->setHideDead(true);
    EXPECT_TRUE(m_settings.hideDead());
    // Merging duplicates is still on here, yet the count is exactly 40: a channel hidden by two
    // rules is counted once.
    EXPECT_TRUE(model->countsLine().endsWith(QStringLiteral(" · 40 hidden by filter")))
        << model->countsLine().toStdString();
    model->setHideDead(false);
    EXPECT_FALSE(m_settings.hideDead());
}

// Goes through the row's states in order: files of a known size without a library on screen, a
// saved copy shown during its refresh, and the cleared folder.
TEST_F(SourcePageTest, TheSavedLibraryRowMeasuresAgesAndClears)
{
    // The first part writes files before a library has been loaded and saved, so the folder has to
    // be made here.
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    // The file is closed when the lambda returns, so its full size is on disk by then. A failed
    // ASSERT in here leaves the lambda and not the test.
    const auto write = [&](const QString &name, qint64 bytes) {
        QFile file(libraryFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    const QString plain = QStringLiteral("The library is saved on this device so the next start is quick. ");
    const QString tail = QStringLiteral("The next start loads from the provider again.");
    struct Case {
        const char *name;
        qint64 bytes;
        const char *size;
    };
    const Case cases[] = {{"50,000 bytes", 50'000, ""}, {"2,621,440 bytes", 2'621'440, "(2.5 MB) "}};
    for (const Case &c : cases) {
        // Opening for writing truncates, so the second size replaces the first and the two do not
        // add up.
        write(QStringLiteral("a.lib"), c.bytes);
        auto model = page();
        // The size is measured in the background, so the subtitle is read only after the
        // measurement is done.
        ASSERT_TRUE(test::eventually([&] { return model->measured(); }, [] { return 0; }, 5s)) << c.name;
        EXPECT_EQ(model->savedSubtitle(), plain + QString::fromUtf8(c.size) + tail) << c.name;
    }

    // Shown from the saved copy while the provider answers slowly: its age, by the page's clock.
    load();
    // Waited for by its name and not by a count, because a.lib from the first part lies in the
    // same folder.
    ASSERT_TRUE(test::eventually([&] { return savedFiles().contains(CatalogCache::keyOf(tv()) + ".lib"); },
                                 [&] { return savedFiles().join(' '); }, 20s));
    // Slowed only after the copy exists, so that load() stays quick and the refresh below is still
    // running while the ages are read.
    ASSERT_TRUE(test::setFault(m_provider.server(), "*", "slow:1500"));
    // The age counts from the file's own time stamp, so the page's clock is set relative to that.
    const QDateTime savedAt =
        QFileInfo(libraryFolder() + QLatin1Char('/') + CatalogCache::keyOf(tv()) + QStringLiteral(".lib"))
            .lastModified();
    auto model = page();
    ASSERT_TRUE(awaitTask(state().activateFromSaved(tv())));
    ASSERT_TRUE(state().library().refreshing());
    // Half a minute over, to show that part minutes are dropped: 59.5 minutes read as 59.
    m_now = savedAt.addSecs(59 * kMinute + 30);
    EXPECT_TRUE(
        model->savedSubtitle().startsWith(QStringLiteral("Showing the copy saved 59 min ago; updating it now. ")))
        << model->savedSubtitle().toStdString();
    m_now = savedAt.addSecs(48 * kHour);
    EXPECT_TRUE(model->savedSubtitle().startsWith(QStringLiteral("Showing the copy saved 2 days ago;")));
    m_provider.server().clearFaults();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(model->savedSubtitle().startsWith(plain)) << model->savedSubtitle().toStdString();
    // The refreshed copy is written on a worker nobody waits for.
    QThreadPool::globalInstance()->waitForDone();

    // Clearing empties the folder, says so and measures again.
    ASSERT_TRUE(test::eventually([&] { return model->measured(); }, [] { return 0; }, 5s));
    // With nothing to clear, the checks below would pass without a single file being deleted.
    ASSERT_FALSE(savedFiles().isEmpty());
    awaitTask(model->clearSavedLibrary(context()));
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(m_window.notice(), "Saved library cleared");
    // The size text is empty both before a measurement and for an empty folder; measured() is what
    // tells the two apart.
    ASSERT_TRUE(test::eventually([&] { return model->measured(); }, [] { return 0; }, 5s));
    EXPECT_EQ(model->savedSubtitle(), plain + tail);
}
