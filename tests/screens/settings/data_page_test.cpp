// The "Data & backup" page as the settings screen builds it, over the real AppState with a test
// provider on 127.0.0.1: the backup on the clipboard and what it leaves out, restoring it (whole,
// partly, or not a backup at all), the history rows with their counts, emptying each list behind
// its question, resetting the settings, and emptying the picture cache without a question.
#include "screens/settings/data_page.h"

#include "services/net/http_client.h"
#include "services/net/image_cache.h"
#include "support/eventually.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

const QString kInvalid = QStringLiteral("The clipboard does not hold a valid backup");

// The cache and the window are built in SetUp rather than as plain members because they need the
// client, the picture folder and the state the base fixture provides. Tests call load()
// themselves, then openPage(), and then work on the rows by name.
class DataPageTest : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        // As the boot wires them.
        QObject::connect(&m_settings, &SettingsState::changed, &state(), &AppState::onSettingsChanged);
        // The cache keeps its files in m_pictures and is given a pointer to m_client. Both are
        // declared before it, so they are destroyed after it.
        m_cache = std::make_unique<NetImageCache>(m_pictures.path(), NetImageLimits{}, &m_client);
        m_window.emplace(EngineStates{.app = &state(), .settings = &m_settings, .imageCache = m_cache.get()});
    }
    void TearDown() override
    {
        // The window was given raw pointers to the state, settings and cache, so it goes before
        // the base fixture is torn down.
        m_window.reset();
        UiLibraryFixture::TearDown();
    }

    // The page as the narrow settings screen pushes it.
    DataPageModel *openPage()
    {
        EXPECT_TRUE(m_window->navigator().openSettingsSection(9, QStringLiteral("Data & backup"),
                                                              QStringLiteral("Backup, history, reset")));
        QQuickItem *page = nullptr;
        // The page may not be there as soon as the navigator returns, so it is looked up by name
        // for up to five seconds. If it never comes the caller gets null, which is why the tests
        // assert the result.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                page = find(QStringLiteral("dataPage"));
                return page != nullptr;
            },
            5000));
        return page ? page->property("model").value<DataPageModel *>() : nullptr;
    }
    QQuickItem *find(const QString &name) { return test::findItem(m_window->view().contentItem(), name); }
    // Finding an item is not enough, since it can exist before it is visible. When the time runs
    // out the last lookup is returned, which is null if nothing has that name.
    QQuickItem *shown(const QString &name)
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
    // The row's "tap" is invoked directly, without a mouse, so it gets through to a disabled row
    // as well; the test of the empty lists relies on that. The row must already exist.
    void tap(const QString &row) { QMetaObject::invokeMethod(find(row), "tap"); }
    void press(const QString &button)
    {
        // Waits for the button to be visible, so a test may press it right after the tap that
        // opens the dialog.
        QQuickItem *item = shown(button);
        ASSERT_TRUE(item) << button.toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }
    [[nodiscard]] QString subtitle(const QString &row)
    {
        QQuickItem *item = test::findItem(m_window->view().contentItem(), row);
        return item ? item->property("subtitle").toString() : QStringLiteral("no row");
    }
    // An item of the open dialog: the page's own bar has a "title" too.
    QQuickItem *inDialog(const QString &name)
    {
        // Starts at the Cancel button and climbs until a parent's class name contains "PopupItem",
        // then searches below that item. With no dialog open the result is null, after the wait
        // for Cancel has run out.
        QQuickItem *item = shown(QStringLiteral("cancel"));
        while (item && !QByteArray(item->metaObject()->className()).contains("PopupItem"))
            item = item->parentItem();
        return item ? test::findItem(item, name) : nullptr;
    }
    // Asks whether a Cancel button exists, not whether it is visible, so a dialog counts as open
    // until its items are gone.
    [[nodiscard]] bool dialogOpen() { return find(QStringLiteral("cancel")) != nullptr; }
    [[nodiscard]] ::testing::AssertionResult noticeIs(const QString &text)
    {
        // Returns an assertion result instead of a bool, so that a failing check can print the
        // notice that was really there.
        return test::eventually([&] { return m_window->notice() == text; }, [&] { return m_window->notice(); }, 5s);
    }
    // The same notice twice in a row would otherwise read as shown already.
    void clearNotice()
    {
        if (ToastHost *host = ToastHost::of(m_window->page()))
            host->hide();
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    static void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }

    // Reads the movies of the view currently shown, so load() must have run; the indexes used by
    // the tests follow that view's order.
    [[nodiscard]] const MediaList &films() { return *state().views().shown()->movies; }
    // Three favourites, two recently watched and four resume positions.
    void fillLists()
    {
        // The favourites are toggled, not added, so this must start without them: a second call on
        // full lists would take the three out again. The index ranges 0 to 2, 3 to 4 and 5 to 8 do
        // not overlap, so no film is in two lists.
        for (std::size_t i = 0; i < 3; ++i)
            state().toggleFavorite(*films()[i]);
        state().markWatched(films()[3]);
        state().markWatched(films()[4]);
        for (std::size_t i = 5; i < 9; ++i)
            state().savePosition(*films()[i], 600s, 5400s, true);
        // Lets queued events run, so that rows and stored copies can follow before the caller
        // looks at them.
        QCoreApplication::processEvents();
    }
    // Asks the preferences store itself rather than the state. A key that is missing differs from
    // a key that holds an empty list.
    [[nodiscard]] bool stored(const QString &key) const { return m_ui.prefsHandle()->value(key).has_value(); }

    QTemporaryDir m_pictures;
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
    std::unique_ptr<NetImageCache> m_cache;
    std::optional<test::StackWindow> m_window;
};

} // namespace

TEST_F(DataPageTest, TheBackupLeavesSecretsOutAndRestoringItOnTheSameDeviceAddsNothing)
{
    load();
    // Long, unusual values, so that finding one in the backup text cannot be a coincidence.
    const QStringList secrets{QStringLiteral("tmdb-secret-4242"), QStringLiteral("os-key-7771"),
                              QStringLiteral("os-user-5150"), QStringLiteral("os-pass-9999")};
    m_settings.set(QStringLiteral("tmdbKey"), secrets[0]);
    m_settings.set(QStringLiteral("osKey"), secrets[1]);
    m_settings.set(QStringLiteral("osUser"), secrets[2]);
    m_settings.set(QStringLiteral("osPass"), secrets[3]);
    fillLists();
    DataPageModel *page = openPage();
    ASSERT_TRUE(page);

    tap(QStringLiteral("copyBackup"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Backup copied")));
    const QString text = clipboard();
    EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "one line";
    // With exceptions turned off, a text that does not parse gives a discarded value, which is no
    // object and fails the next check. The ordered type keeps the members as written, so the
    // comparison below covers their order too.
    const nlohmann::ordered_json backup = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    ASSERT_TRUE(backup.is_object()) << text.toStdString();
    std::vector<std::string> members;
    for (const auto &[key, value] : backup.items())
        members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"app", "settings"}));
    EXPECT_TRUE(backup["app"].is_object());
    EXPECT_TRUE(backup["settings"].is_object());
    EXPECT_EQ(backup["app"]["favorites"].size(), 3u);
    // The password belongs to the source's account, not to the settings, so it has to be kept out
    // of the "app" part as well.
    EXPECT_FALSE(text.contains(m_provider.pass())) << "the account's password";
    for (const QString &secret : secrets)
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();

    tap(QStringLiteral("restoreBackup"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Backup restored")));
    // Restoring onto the same lists must neither double nor toggle anything: three favourites stay
    // three, not six or none.
    EXPECT_EQ(state().sourceBook().sources().size(), 1u) << "sources are matched by name";
    EXPECT_EQ(state().lists().favorites().size(), 3u);
    EXPECT_EQ(state().lists().recents().size(), 2u);
    EXPECT_EQ(page->positions(), 4);
    // The backup lacks these keys, and a missing key must leave the device's value alone instead
    // of blanking it.
    EXPECT_EQ(m_settings.tmdbKey(), secrets[0]);
    EXPECT_EQ(m_settings.osPass(), secrets[3]);
}

TEST_F(DataPageTest, ARestoreMergesMemberByMemberAndSaysWhenTheTextIsNoBackup)
{
    load();
    // Each of these differs from the value in the backup below: bento against wall, on against
    // off, and one key against the other. A restore that took one over would show.
    m_settings.set(QStringLiteral("layout"), QStringLiteral("bento"));
    m_settings.set(QStringLiteral("tvMode"), QStringLiteral("on"));
    m_settings.set(QStringLiteral("tmdbKey"), QStringLiteral("this-device-key"));
    ASSERT_TRUE(openPage());
    const std::string favourite = films()[10]->key().toStdString();
    const std::string app = R"({"favorites":[")" + favourite + R"("]})";
    // Of these five members seekSecs alone is expected to arrive; the others belong to the device
    // or are secret.
    const std::string settings =
        R"({"seekSecs":30,"layout":"wall","tvMode":"off","tmdbKey":"backup-key","osPass":"backup-pass"})";

    struct Case {
        const char *name;
        std::string text;
        bool restored;
        bool appMerged;
    };
    // The notice and the merge are separate results. With a good "app" but no usable "settings"
    // the favourite is merged and the notice still says invalid. Without a usable "app" nothing is
    // taken, even if "settings" is well formed, so seekSecs stays 10.
    const Case cases[] = {
        {"an empty clipboard", "", false, false},
        {"text that is no JSON", "{\"app\": {", false, false},
        {"an array", "[" + app + "]", false, false},
        {"no \"app\"", R"({"settings":)" + settings + "}", false, false},
        {"an \"app\" that is no object", R"({"app":[1],"settings":)" + settings + "}", false, false},
        {"no \"settings\"", R"({"app":)" + app + "}", false, true},
        {"a \"settings\" that is no object", R"({"app":)" + app + R"(,"settings":"all")" + "}", false, true},
        {"a full backup", R"({"app":)" + app + R"(,"settings":)" + settings + "}", true, true},
    };
    for (const Case &c : cases) {
        // Each case starts from no favourites, a seek step of 10 and no notice. Without this the
        // outcome of the case before could pass for this one's.
        state().clearFavorites();
        m_settings.set(QStringLiteral("seekSecs"), 10);
        clearNotice();
        setClipboard(QString::fromStdString(c.text));
        tap(QStringLiteral("restoreBackup"));
        // The notice is awaited first, as the sign that the restore has finished; the checks after
        // it read the state directly.
        EXPECT_TRUE(noticeIs(c.restored ? QStringLiteral("Backup restored") : kInvalid)) << c.name;
        EXPECT_EQ(state().lists().favorites().size(), c.appMerged ? 1u : 0u) << c.name;
        EXPECT_EQ(m_settings.seekSecs(), c.restored ? 30 : 10) << c.name;
        // This device's own settings and keys stay whatever the backup says.
        EXPECT_EQ(m_settings.layoutName(), "bento") << c.name;
        EXPECT_EQ(m_settings.tvMode(), "on") << c.name;
        EXPECT_EQ(m_settings.tmdbKey(), "this-device-key") << c.name;
        // No password was ever set here, so an empty value shows that "backup-pass" was ignored
        // even where there was nothing to protect.
        EXPECT_EQ(m_settings.osPass(), "") << c.name;
        EXPECT_EQ(state().sourceBook().sources().size(), 1u) << c.name;
    }
}

TEST_F(DataPageTest, TheHistoryRowsCountTheListsAndAreDisabledWhenEmpty)
{
    load();
    DataPageModel *page = openPage();
    ASSERT_TRUE(page);
    struct Row {
        const char *name;
        const char *empty;
        const char *filled;
    };
    // The filled texts follow from fillLists(): two recently watched, four positions, three
    // favourites. Changing its ranges means changing these.
    const Row rows[] = {
        {"clearRecents", "0 items", "2 items"},
        {"clearPositions", "0 saved", "4 saved"},
        {"clearFavorites", "0 items", "3 items"},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(subtitle(name), row.empty) << row.name;
        EXPECT_FALSE(find(name)->isEnabled()) << row.name;
        // Even a press that reaches it asks nothing.
        tap(name);
        // That something does not happen cannot be waited for, so a dialog gets a short time in
        // which it could appear.
        QTest::qWait(100);
        EXPECT_FALSE(dialogOpen()) << row.name << ": nothing to clear, nothing asked";
    }
    // Filled elsewhere, the rows follow at once.
    fillLists();
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(subtitle(name), row.filled) << row.name;
        EXPECT_TRUE(find(name)->isEnabled()) << row.name;
    }
}

TEST_F(DataPageTest, ClearAsksFirstAndEmptiesOnlyItsListAndItsStoredCopy)
{
    load();
    ASSERT_TRUE(openPage());
    struct Case {
        const char *row;
        const char *title;
        const char *message;
        const char *storedKey;
        std::function<std::size_t(const AppState &)> count;
    };
    // Each case names the row, the texts of its question, the preferences key of the stored copy
    // and a way to count its list, so the loop below can treat the three alike.
    const Case cases[] = {
        {"clearRecents", "Clear continue watching?", "The recently watched list is emptied. Resume positions stay.",
         "recents", [](const AppState &app) { return std::size_t(app.lists().recents().size()); }},
        {"clearPositions", "Forget resume positions?", "Movies and episodes will start from the beginning.",
         "positions", [](const AppState &app) { return std::size_t(app.lists().positions().size()); }},
        {"clearFavorites", "Clear My List?", "All favourites are removed.", "favorites",
         [](const AppState &app) { return std::size_t(app.lists().favorites().size()); }},
    };
    for (const Case &c : cases) {
        fillLists();
        // The total over all three lists is 2 + 4 + 3 = 9. It is compared again after the
        // clearing, to show that no other list lost anything.
        const std::size_t total =
            state().lists().recents().size() + state().lists().positions().size() + state().lists().favorites().size();
        const std::size_t before = c.count(state());
        // An empty list or a missing stored copy would make the checks after the clearing pass
        // without proving anything, so both are required first.
        ASSERT_GT(before, 0u) << c.row;
        ASSERT_TRUE(stored(QString::fromLatin1(c.storedKey))) << c.row;

        tap(QString::fromLatin1(c.row));
        ASSERT_TRUE(shown(QStringLiteral("cancel"))) << c.row;
        EXPECT_EQ(inDialog(QStringLiteral("title"))->property("text").toString(), c.title);
        EXPECT_EQ(inDialog(QStringLiteral("message"))->property("text").toString(), c.message);
        EXPECT_EQ(inDialog(QStringLiteral("action"))->property("text").toString(), "Clear");
        // With the focus on Cancel, a confirming key pressed without reading does not land on the
        // button that deletes.
        EXPECT_TRUE(find(QStringLiteral("cancel"))->hasActiveFocus()) << c.row << ": Cancel comes first";
        press(QStringLiteral("cancel"));
        // The dialog must be completely gone before the row is tapped again, or the next lookup
        // could find the buttons of the one still closing.
        ASSERT_TRUE(test::eventually([&] { return !dialogOpen(); }, [] { return std::string("the dialog"); }, 5s));
        EXPECT_EQ(c.count(state()), before) << c.row << ": Cancel changes nothing";

        tap(QString::fromLatin1(c.row));
        press(QStringLiteral("action"));
        // Clearing finishes some time after the press, so the count is polled until it is zero.
        ASSERT_TRUE(test::eventually([&] { return c.count(state()) == 0; }, [&] { return c.count(state()); }, 5s))
            << c.row;
        EXPECT_TRUE(noticeIs(QStringLiteral("Cleared"))) << c.row;
        EXPECT_FALSE(stored(QString::fromLatin1(c.storedKey))) << c.row << ": the stored copy goes too";
        const std::size_t left =
            state().lists().recents().size() + state().lists().positions().size() + state().lists().favorites().size();
        // For the resume positions, for example, 9 - 4 = 5 entries must remain: two recently
        // watched and three favourites.
        EXPECT_EQ(left, total - before) << c.row << ": the other lists stay";
        EXPECT_FALSE(find(QString::fromLatin1(c.row))->isEnabled()) << c.row;

        // The next case starts from full lists again.
        state().clearRecents();
        state().clearPositions();
        state().clearFavorites();
    }
}

TEST_F(DataPageTest, ResetReturnsEverySettingButKeepsSourcesListsAndHistory)
{
    load();
    fillLists();
    // Credentials and ordinary settings are both changed, because the reset has to cover the two
    // kinds. The lists filled above must come through it.
    m_settings.set(QStringLiteral("tmdbKey"), QStringLiteral("tmdb-secret-4242"));
    m_settings.set(QStringLiteral("osUser"), QStringLiteral("os-user-5150"));
    m_settings.set(QStringLiteral("osPass"), QStringLiteral("os-pass-9999"));
    m_settings.set(QStringLiteral("layout"), QStringLiteral("bento"));
    m_settings.set(QStringLiteral("seekSecs"), 30);
    ASSERT_TRUE(openPage());

    tap(QStringLiteral("resetSettings"));
    ASSERT_TRUE(shown(QStringLiteral("cancel")));
    EXPECT_EQ(inDialog(QStringLiteral("title"))->property("text").toString(), "Reset all settings?");
    EXPECT_EQ(inDialog(QStringLiteral("action"))->property("text").toString(), "Reset");
    press(QStringLiteral("cancel"));
    ASSERT_TRUE(test::eventually([&] { return !dialogOpen(); }, [] { return std::string("the dialog"); }, 5s));
    EXPECT_EQ(m_settings.layoutName(), "bento") << "Cancel changes nothing";
    EXPECT_EQ(m_settings.tmdbKey(), "tmdb-secret-4242");

    tap(QStringLiteral("resetSettings"));
    press(QStringLiteral("action"));
    // The layout going from "bento" to "marquee" marks the reset as under way; the notice is
    // awaited next, and the remaining values are read after that.
    ASSERT_TRUE(test::eventually([&] { return m_settings.layoutName() == "marquee"; },
                                 [&] { return m_settings.layoutName(); }, 5s));
    EXPECT_TRUE(noticeIs(QStringLiteral("Settings reset")));
    EXPECT_EQ(m_settings.tmdbKey(), "");
    EXPECT_EQ(m_settings.osUser(), "");
    EXPECT_EQ(m_settings.osPass(), "");
    const auto &defaults = SettingsState::defaults();
    // The expected seek step is looked up in the table of defaults instead of being written here,
    // so a new default does not break the test. The assertion below guards the use of the iterator
    // if the key is missing.
    const auto seek = std::find_if(defaults.begin(), defaults.end(),
                                   [](const auto &entry) { return entry.first == QLatin1String("seekSecs"); });
    ASSERT_NE(seek, defaults.end());
    EXPECT_EQ(m_settings.seekSecs(), seek->second.toInt());
    // The source, the active state and the counts 3, 2 and 4 from fillLists() are library data,
    // which a reset of the settings must not touch.
    EXPECT_EQ(state().sourceBook().sources().size(), 1u);
    EXPECT_TRUE(state().hasActive());
    EXPECT_EQ(state().lists().favorites().size(), 3u);
    EXPECT_EQ(state().lists().recents().size(), 2u);
    EXPECT_EQ(state().lists().positions().size(), 4u);
}

TEST_F(DataPageTest, ClearingTheImageCacheEmptiesItsFolderWithoutAQuestion)
{
    load();
    QStringList urls;
    for (int i = 1; i <= 3; ++i)
        urls << m_provider.baseUrl() + QStringLiteral("/images/movie/%1.jpg").arg(i);
    // Counts the loads still open. The callbacks change it by reference, so it has to outlive
    // them.
    int left = int(urls.size());
    for (const QString &url : urls)
        m_cache->load(url, 200, [&left](const QImage &image, const QString &error) {
            EXPECT_FALSE(image.isNull()) << error.toStdString();
            --left;
        });
    // A picture's callback and its file on disk need not come at the same moment, so the wait asks
    // for both: no load open and three files written.
    ASSERT_TRUE(test::eventually([&] { return left == 0 && m_cache->diskFiles() == 3; },
                                 [&] { return m_cache->diskFiles(); }, 20s));
    // Shows that the files really are under the names nameFor() gives. Without this, their absence
    // at the end could just mean that the wrong names were looked up.
    for (const QString &url : urls)
        ASSERT_TRUE(QFileInfo::exists(QDir(m_pictures.path()).filePath(NetImageCache::nameFor(url))));
    ASSERT_TRUE(openPage());

    tap(QStringLiteral("clearImages"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Image cache cleared")));
    EXPECT_FALSE(dialogOpen()) << "no question first";
    // Read without waiting, so the folder must be empty by the time the notice is up.
    EXPECT_EQ(m_cache->diskFiles(), 0);
    // The decoded pictures in memory have to go as well as the files, or a cleared picture could
    // still be served from there.
    EXPECT_EQ(m_cache->decodedCount(), 0);
    for (const QString &url : urls)
        EXPECT_FALSE(QFileInfo::exists(QDir(m_pictures.path()).filePath(NetImageCache::nameFor(url))))
            << url.toStdString();
}
