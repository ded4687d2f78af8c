// The sync settings page: its rows for a table of sync states, the age of the last sync, the
// server as the page and the dialog show it, and the page and its dialogs in TV mode, driven by
// keys against the real sync server on 127.0.0.1 (creating an account, wrong passwords, a server
// that takes no new accounts, refused addresses, changing the password, signing out, deleting the
// account, and a dialog closed before its answer came).
#include "screens/settings/sync_page.h"

#include "controls/tv.h"
#include "l10n/added_texts.h"
#include "platform/json_preferences_store.h"
#include "server/sync_server_harness.h"
#include "state/sync_state.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_secure_key_store.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
// Passed to syncPageRows() and syncAgo() as their "now", so the expected ages do not move with the
// real clock.
const QDateTime kNow(QDate(2026, 12, 18), QTime(20, 0), QTimeZone::utc());

// A row as one line: its kind and id, then its texts, and what sets it apart.
QString line(const SyncRow &row)
{
    // Indexed by the enum's value, so the order has to match SyncRow::Kind; a kind added or moved
    // there needs the same change here.
    static const char *const kinds[] = {"paragraph", "header", "error", "note", "info", "action", "toggle"};
    QString text = QString::fromLatin1(kinds[int(row.kind)]) + QLatin1Char(' ') + row.id;
    // A paragraph is written as its kind and id, without its title, so its wording can change
    // without touching the tables.
    if (row.kind != SyncRow::Kind::paragraph)
        text += QStringLiteral(" \"") + row.title + QLatin1Char('"');
    // The parts from here on are written only where a row has them, so their absence in an
    // expected line is a check as well: no "(off)" means that the row is enabled.
    if (!row.subtitle.isEmpty())
        text += QStringLiteral(" / ") + row.subtitle;
    if (!row.value.isEmpty())
        text += QStringLiteral(" = ") + row.value;
    if (!row.enabled)
        text += QStringLiteral(" (off)");
    if (row.accent)
        text += QStringLiteral(" (accent)");
    // Unlike the marks above, a toggle's state is written both ways.
    if (row.kind == SyncRow::Kind::toggle)
        text += row.on ? QStringLiteral(" [on]") : QStringLiteral(" [off]");
    return text;
}

QStringList lines(const std::vector<SyncRow> &rows)
{
    QStringList all;
    for (const SyncRow &row : rows)
        all.append(line(row));
    return all;
}

// The starting point of the signed-in cases: idle, without an error, synced two minutes ago. They
// copy it and change a field or two. autoSync is not set here, and the expected rows read [on], so
// that is its default.
SyncSnapshot signedIn()
{
    return {.signedIn = true,
            .lastSync = kNow.addSecs(-2 * kMinute),
            .server = QStringLiteral("https://sync.example.org"),
            .email = QStringLiteral("me@example.org")};
}

} // namespace

// Each expected page is put together from shared blocks in the order of the page: intro, the
// signed-out rows or the account block, "Sync now", the switch with the account's actions, and the
// closing. A case spells out just what its state changes.
TEST(SyncPageRows, EachStateHasItsRows)
{
    const QStringList intro{QStringLiteral("paragraph intro")};
    const QStringList closing{QStringLiteral("header syncedHeader \"What is synced\""),
                              QStringLiteral("paragraph synced")};
    const QString signInRow =
        QStringLiteral("action signIn \"Sign in\" / To an account you already have on your sync server");
    const QString createRow =
        QStringLiteral("action create \"Create an account\" / On your own sync server; the first account is the owner");
    // The plain http case takes these lines by index and replaces number 2, so their order matters
    // there too.
    const QStringList account{
        QStringLiteral("header account \"Account\""),
        QStringLiteral("info email \"E-mail\" = me@example.org"),
        QStringLiteral("info server \"Server\" = sync.example.org"),
        QStringLiteral("header sync \"Sync\""),
    };
    // Follows the "Sync now" row, which the cases write themselves because the state changes its
    // title, subtitle and "(off)" mark.
    const QStringList rest{
        QStringLiteral("toggle auto \"Sync by itself\" / When Brintle opens and closes, a little after you change "
                       "something, and every few minutes [on]"),
        QStringLiteral("header account2 \"Account\""),
        QStringLiteral("action changePassword \"Change password\" / The other devices have to sign in again"),
        QStringLiteral("action signOut \"Sign out\" / This device keeps its data and stops syncing"),
        QStringLiteral("action delete \"Delete the account\" / Removes your account and what the server holds. Your "
                       "devices keep their data (accent)"),
    };

    SyncSnapshot busyIn = signedIn();
    busyIn.busy = true;
    SyncSnapshot failedIn = signedIn();
    failedIn.error = QStringLiteral("The sync server did not answer.");
    SyncSnapshot neverIn = signedIn();
    neverIn.lastSync.reset();
    // Not in the table: with the automatic flag off, its switch line differs from the shared
    // block, so it is checked by itself after the loop.
    SyncSnapshot keptIn = signedIn();
    keptIn.keptFavorites = true;
    keptIn.autoSync = false;
    SyncSnapshot plainIn = signedIn();
    plainIn.server = QStringLiteral("http://127.0.0.1:8080");

    const struct {
        const char *name;
        SyncSnapshot state;
        // The rows of the signed-out page between intro and closing; empty for the signed-in
        // cases.
        QStringList middle;
        QStringList account;
        // Holds the "Sync now" row alone. The outer block of the same name is added after it in
        // the loop, for signed-in states.
        QStringList rest;
    } cases[] = {
        {"signed out", {}, {"header account \"Account\"", signInRow, createRow}, {}, {}},
        {"signed out, busy",
         {.busy = true},
         {"header account \"Account\"", signInRow + " (off)", createRow + " (off)"},
         {},
         {}},
        {"signed out with an error",
         {.error = QStringLiteral("The e-mail address or the password is wrong.")},
         {"header account \"Account\"", "error error \"The e-mail address or the password is wrong.\"", signInRow,
          createRow},
         {},
         {}},
        {"signed in", signedIn(), {}, account, {"action syncNow \"Sync now\" / Last synced 2 min ago"}},
        {"signed in, busy", busyIn, {}, account, {"action syncNow \"Syncing…\" / Last synced 2 min ago (off)"}},
        {"signed in, the last run failed",
         failedIn,
         {},
         account,
         {"action syncNow \"Sync now\" / The sync server did not answer."}},
        {"signed in, never synced", neverIn, {}, account, {"action syncNow \"Sync now\" / Not synced yet"}},
        {"signed in over plain http to this computer",
         plainIn,
         {},
         {account[0], account[1], "info server \"Server\" = 127.0.0.1:8080", account[3]},
         {"action syncNow \"Sync now\" / Last synced 2 min ago"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected = intro + c.middle + c.account + c.rest;
        if (c.state.signedIn)
            expected += rest;
        expected += closing;
        EXPECT_EQ(lines(syncPageRows(c.state, kNow)), expected);
    }

    // The kept note sits under "Sync now", and the switch follows the automatic flag.
    const QStringList kept = lines(syncPageRows(keptIn, kNow));
    const qsizetype note =
        kept.indexOf(QStringLiteral("note kept \"Another device emptied My List, so this one kept it.\""));
    // A missing note gives the index -1, and kept[note - 1] would then read outside the list, so
    // the test has to stop here.
    ASSERT_GE(note, 0) << kept.join('\n').toStdString();
    EXPECT_TRUE(kept[note - 1].startsWith(QStringLiteral("action syncNow")));
    EXPECT_TRUE(kept[note + 1].startsWith(QStringLiteral("toggle auto")));
    EXPECT_TRUE(kept[note + 1].endsWith(QStringLiteral("[off]")));
}

// The steps differ from the age of the saved library on the source page. Here "just now" ends at
// 45 seconds, so 45 reads as "0 min ago", and days start at 24 hours and not at 48. Units are cut:
// 49 hours are 2 days.
TEST(SyncPageRows, TheLastSyncCountsWholeMinutesHoursAndDays)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "just now"},
        {30, "just now"},
        {44, "just now"},
        {45, "0 min ago"},
        {59 * kMinute, "59 min ago"},
        {kHour - 1, "59 min ago"},
        {kHour, "1 h ago"},
        {23 * kHour, "23 h ago"},
        {24 * kHour - 1, "23 h ago"},
        {24 * kHour, "1 days ago"},
        {49 * kHour, "2 days ago"},
        // A clock set back shows the run as new.
        {-600, "just now"},
    };
    // The run is moved back from a fixed "now", so -600 puts it ten minutes into the future.
    for (const auto &c : cases)
        EXPECT_EQ(syncAgo(kNow.addSecs(-c.seconds), kNow), QString::fromUtf8(c.text)) << c.seconds << " s";
}

// The page's text is just read, while the dialog's is edited and sent again, so plain http has to
// stay visible there. Both keep a path such as /sync, and an empty address stays empty.
TEST(SyncPageRows, ThePageDropsEitherSchemeTheDialogOnlyHttps)
{
    const struct {
        const char *stored;
        const char *page;
        const char *dialog;
    } cases[] = {
        {"https://sync.example.org", "sync.example.org", "sync.example.org"},
        {"https://home.example.org/sync", "home.example.org/sync", "home.example.org/sync"},
        {"http://127.0.0.1:8080", "127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(syncServerShown(QString::fromUtf8(c.stored)), QString::fromUtf8(c.page)) << c.stored;
        EXPECT_EQ(syncServerTyped(QString::fromUtf8(c.stored)), QString::fromUtf8(c.dialog)) << c.stored;
    }
}

// setRows() has to get from one list to the next by inserting, removing and changing rows. A model
// reset would make a view rebuild its rows, the focused one included.
TEST(SyncPageRows, RowsThatStayChangeInPlace)
{
    SyncRows model;
    // Checks the signals of each step against the model's rows for as long as it is in scope.
    QAbstractItemModelTester tester(&model);
    model.setRows(syncPageRows(signedIn(), kNow));
    // The spies are made after the first setRows(), so filling the empty model is not counted.
    // They are not cleared between the steps, so the counts add up.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A run starts: only "Sync now" changes.
    SyncSnapshot busy = signedIn();
    busy.busy = true;
    model.setRows(syncPageRows(busy, kNow));
    // The row's title, "Syncing…", and its enabled flag change together, in one signal for one
    // row.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);

    // It kept My List: one row comes in.
    SyncSnapshot kept = signedIn();
    kept.keptFavorites = true;
    model.setRows(syncPageRows(kept, kNow));
    // The state starts from signedIn() again, so "Sync now" changes back while the note comes in.
    // This step counts rows that come and go, not changes.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(lines(model.rows()), lines(syncPageRows(kept, kNow)));

    // Signed out: the signed-in rows go, the shared ones stay.
    model.setRows(syncPageRows({}, kNow));
    // Compared with rows built from scratch for the same state: the steps taken in place must end
    // in the same list, order included.
    EXPECT_EQ(lines(model.rows()), lines(syncPageRows({}, kNow)));
    EXPECT_EQ(reset.count(), 0);
    // find() returns null for an id without a row, which the page tests below use as well.
    ASSERT_NE(model.find(QStringLiteral("signIn")), nullptr);
    EXPECT_EQ(model.find(QStringLiteral("syncNow")), nullptr);
}

TEST(SyncPageDialog, ClosingClearsTheTypedPasswordsAndRunsNothing)
{
    SyncDialog dialog(SyncDialog::Kind::password, nullptr);
    dialog.setPassword(QStringLiteral("old secret 1"));
    dialog.setNewPassword(QStringLiteral("new secret 2"));
    // Closing comes before run(): the typed texts are dropped at once, and a run() that comes
    // afterwards has to end without working and without a done().
    dialog.close();
    EXPECT_TRUE(dialog.password().isEmpty());
    EXPECT_TRUE(dialog.newPassword().isEmpty());
    // Made after close(), so it counts a signal from run() alone.
    QSignalSpy done(&dialog, &SyncDialog::done);
    awaitTask(dialog.run());
    EXPECT_FALSE(dialog.working());
    EXPECT_EQ(done.count(), 0);
}

namespace {

// Both texts are typed one key at a time through QChar::toLatin1(), so they have to stay within
// Latin-1.
const QString kEmail = QStringLiteral("me@example.org");
const QString kPassword = QStringLiteral("correct horse 1");

// The page in a window of its own in TV mode, over a sync state on a real preferences file.
class SyncPageTest : public ::testing::Test
{
protected:
    // TV mode belongs to a shared instance and not to the page. It is set before the page is
    // built, and TearDown() puts it back for the tests that follow in the same process.
    void SetUp() override
    {
        TvScope::instance()->setTv(true);
        m_prefs->open();
    }
    void TearDown() override
    {
        // m_sync is null if a test ended before open(). A run still going gets up to 20 s to
        // finish, so the state is not taken down in the middle of it.
        if (m_sync)
            EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sync->busy(); }, 20000));
        TvScope::instance()->setTv(false);
    }

    // The server, with the program's own arguments.
    void serve(QStringList arguments = {})
    {
        m_server = std::make_unique<test::SyncServerProcess>(std::move(arguments));
        ASSERT_TRUE(m_server->start()) << m_server->error().toStdString();
    }
    // Needs serve() first. The address is plain http to this computer, which the client accepts,
    // while it refuses plain http to another machine.
    [[nodiscard]] QString base() const { return QString::fromStdString(m_server->baseUrl()); }

    // The sync state as the boot makes it, and the page over it.
    void open()
    {
        // The order matters: the state has finished init() before the page is built over it, and
        // the window has it among its engine states before the component is created.
        m_sync = std::make_unique<SyncState>(m_prefs, m_keys);
        awaitTask(m_sync->init());
        m_window = std::make_unique<test::StackWindow>(EngineStates{.sync = m_sync.get()});
        QQmlComponent component(m_window->view().engine());
        component.setData("import QtQuick\nimport Brintle\nSyncPage { anchors.fill: parent }\n", QUrl());
        // The caller owns what create() returns, so m_page holds it; setParentItem() below sets
        // the visual parent and does not take ownership. A component that failed to load gives
        // null, and the assertion prints its errors.
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(m_page) << component.errorString().toStdString();
        m_page->setParentItem(m_window->page());
        m_page->setSize(QSizeF(900, 700));
        m_model = m_page->property("model").value<SyncPageModel *>();
        ASSERT_TRUE(m_model);
    }

    // Searches from the window's content and not from m_page, so that the items of an open dialog
    // are found as well.
    QQuickItem *find(const QString &name) { return test::findItem(m_window->view().contentItem(), name); }
    // False for a missing item as well as a hidden one, so waiting for a dialog to go works either
    // way.
    [[nodiscard]] bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void key(int key) { QTest::keyClick(&m_window->view(), Qt::Key(key)); }
    // Puts the focus on a row of the page and presses OK on it.
    void press(const QString &row)
    {
        QQuickItem *item = find(row);
        ASSERT_TRUE(item) << row.toStdString();
        // Giving the focus directly saves the walk to the row with the arrows; the OK itself is
        // still a real key event to the window.
        item->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
    }
    // Types into a field of the open dialog as a remote does: OK starts editing, OK again ends it.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *item = find(field);
        ASSERT_TRUE(item) << field.toStdString();
        // A field reached with the arrows already has the focus and is left as it is.
        if (!item->hasActiveFocus())
            item->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        // The keys add to what the field holds, so a test that fills a field again clears its text
        // first. The field is still being edited afterwards, and endEditing() is a step of its own
        // because in a dialog's last field that OK also sends it.
        for (const QChar c : text)
            QTest::keyClick(&m_window->view(), c.toLatin1());
    }
    void endEditing() { key(Qt::Key_Return); }
    [[nodiscard]] QString textOf(const QString &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    [[nodiscard]] QString subtitleOf(const QString &row)
    {
        const SyncRow *found = m_model->rows()->find(row);
        return found ? found->subtitle : QStringLiteral("<no row>");
    }
    // The dialogs share the item name "title", so the text is what tells which one is open.
    [[nodiscard]] ::testing::AssertionResult dialogShown(const QString &title)
    {
        return test::eventually([&] { return shown(QStringLiteral("title")) && textOf("title") == title; },
                                [&] { return textOf("title"); }, 10s);
    }
    // Waits for the submit button to go. The sign-out question is answered with "action" or
    // "cancel", so its test waits for those items itself.
    [[nodiscard]] ::testing::AssertionResult dialogGone()
    {
        return test::eventually([&] { return !shown(QStringLiteral("submit")); }, [&] { return textOf("title"); }, 20s);
    }
    // Waits for the buttons too: they are off while the dialog works, so the text together with
    // enabled buttons means that the answer is in and the next try can start.
    [[nodiscard]] ::testing::AssertionResult errorReads(const QString &text)
    {
        return test::eventually(
            [&] {
                return textOf("dialogError") == text && find("submit") && find("submit")->isEnabled()
                    && find("cancel")->isEnabled();
            },
            [&] { return textOf("dialogError") + " / " + textOf("submit"); }, 20s);
    }
    // The account dialog, opened from the page's row, filled in and sent with the password's OK.
    void account(const QString &row, const QString &server, const QString &email, const QString &password)
    {
        press(row);
        // The row's id decides which title to wait for and whether the password hint should show;
        // the hint belongs to creating an account.
        const bool create = row == QLatin1String("create");
        ASSERT_TRUE(dialogShown(create ? "Create an account" : "Sign in"));
        // The dialog has to put the focus into its first field by itself. From there Down alone
        // leads through the fields, so the walk checks their order as well.
        ASSERT_TRUE(m_window->focusReaches([&] { return find("serverField"); }));
        EXPECT_TRUE(find("passwordHint")->isVisible() == create);
        // Down through the fields, as the arrows go.
        type("serverField", server);
        // Editing is ended first, so that the Down after it moves on to the next field.
        endEditing();
        key(Qt::Key_Down);
        ASSERT_TRUE(m_window->focusReaches([&] { return find("emailField"); }));
        type("emailField", email);
        endEditing();
        key(Qt::Key_Down);
        ASSERT_TRUE(m_window->focusReaches([&] { return find("passwordEditor"); }));
        type("passwordEditor", password);
        // This OK also sends the dialog, so the submit button is never pressed here; callers go on
        // with dialogGone() or errorReads().
        endEditing();
    }
    [[nodiscard]] std::optional<QString> storedServer() const
    {
        try {
            return m_prefs->getString(QStringLiteral("syncServer"));
        } catch (const PreferencesError &) {
            // A store that cannot be read counts as having no address, so callers compare with
            // nullopt in both cases.
            return std::nullopt;
        }
    }

    // Declared first and so destroyed last: the folder outlives the store and the state that use
    // the file in it. For the same reason m_page comes after m_window, and m_window after m_sync.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    std::unique_ptr<test::SyncServerProcess> m_server;
    std::unique_ptr<SyncState> m_sync;
    std::unique_ptr<test::StackWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;
    // Borrowed from the page's "model" property and not owned; set by open() and to be used only
    // while m_page lives.
    SyncPageModel *m_model = nullptr;
};

} // namespace

// One account goes through creation, a cancelled and a confirmed sign-out, and the dialog for the
// next sign-in, which has to remember the server and the e-mail address.
TEST_F(SyncPageTest, CreatingAnAccountShowsTheSignedInRowsAndSignOutAsksFirst)
{
    serve();
    open();
    ASSERT_TRUE(shown("signIn"));
    // Only the start is compared, so the rest of the paragraph can be reworded.
    EXPECT_EQ(textOf("intro").left(24), "Keep your settings, My L");

    account("create", base(), kEmail, kPassword);
    ASSERT_TRUE(dialogGone());
    // signedIn() turns true before the first run has ended, so busy() has to be down too before
    // the time of the last sync is read.
    ASSERT_TRUE(test::eventually([&] { return m_sync->signedIn() && !m_sync->busy(); },
                                 [&] { return m_sync->errorText(); }, 20s));
    EXPECT_EQ(subtitleOf("syncNow"), "Last synced just now");
    EXPECT_TRUE(shown("syncNow"));
    EXPECT_FALSE(shown("signIn"));
    EXPECT_EQ(m_model->rows()->find("server")->value, syncServerShown(base()));
    EXPECT_EQ(m_model->rows()->find("email")->value, kEmail);
    // The token is what the key store holds of the sign-in; further down it has to be gone after
    // signing out.
    EXPECT_TRUE(m_keys->entries.contains(SyncState::kTokenKey));
    // The row that opened the dialog went: the focus goes on to the first control of the page
    // that takes it, "Sync now" or, while the first run holds that off, the switch.
    EXPECT_TRUE(test::eventually(
        [&] {
            const QQuickItem *focused = m_window->view().activeFocusItem();
            return focused && (focused == find("syncNow") || focused == find("auto"));
        },
        [&] { return m_window->focused(); }, 10s));

    // Sign out asks; Cancel (focused first) keeps the sign-in.
    press("signOut");
    ASSERT_TRUE(dialogShown("Sign out?"));
    ASSERT_TRUE(m_window->focusReaches([&] { return find("cancel"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return !shown("cancel"); }, [] { return 0; }, 10s));
    EXPECT_TRUE(m_sync->signedIn());
    // The focus returns to the row that asked. The next step relies on this: its OK opens the
    // question again without press().
    EXPECT_TRUE(m_window->focusReaches([&] { return find("signOut"); }));

    // Confirmed: the signed-out rows, with the server and e-mail kept for the next sign-in.
    key(Qt::Key_Return);
    ASSERT_TRUE(dialogShown("Sign out?"));
    ASSERT_TRUE(m_window->focusReaches([&] { return find("cancel"); }));
    key(Qt::Key_Right);
    ASSERT_TRUE(m_window->focusReaches([&] { return find("action"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return shown("signIn"); }, [&] { return m_sync->signedIn(); }, 10s));
    EXPECT_FALSE(m_sync->signedIn());
    EXPECT_FALSE(m_keys->entries.contains(SyncState::kTokenKey));
    // The row that had the focus is gone with the signed-in page, so the focus has to land on a
    // row that exists now.
    EXPECT_TRUE(m_window->focusReaches([&] { return find("signIn"); }));

    // The sign-in dialog starts from them: the address without its https, or whole over http.
    press("signIn");
    ASSERT_TRUE(dialogShown("Sign in"));
    EXPECT_EQ(textOf("serverField"), syncServerTyped(base()));
    EXPECT_EQ(textOf("serverField"), base()) << "plain http to this computer stays whole";
    EXPECT_EQ(textOf("emailField"), kEmail);
    // The password is the one field that is not filled in again.
    EXPECT_EQ(find("passwordEditor")->property("text").toString(), "");
    key(Qt::Key_Escape);
    ASSERT_TRUE(dialogGone());
}

// Covers errors of two origins: the server's answer to a request, and the client's refusal before
// one is sent. Both have to show in the open dialog so that the user can correct the entry.
TEST_F(SyncPageTest, RefusalsShowUnderTheFieldsAndTheDialogStays)
{
    serve();
    // Registered by a client of its own, so the server knows the account while the page's state
    // has no sign-in yet.
    ASSERT_FALSE(test::SyncClient(m_server->baseUrl()).registerAccount("me@example.org", "correct horse 1").empty());
    open();

    // The server's own sentence for a wrong password.
    account("signIn", base(), kEmail, QStringLiteral("wrong horse 1"));
    ASSERT_TRUE(errorReads("The e-mail address or the password is wrong."));
    EXPECT_FALSE(m_sync->signedIn());

    // Addresses the client refuses before anything is sent; none is stored.
    const QString port = QString::number(m_server->port());
    // The first address is plain http to another machine. The other three carry a login, and a
    // bare user name without a scheme or a password counts as one too.
    const struct {
        QString typed;
        QString error;
    } refused[] = {
        {QStringLiteral("http://192.168.1.5"), QString::fromUtf8(kSyncPlainHttp)},
        {QStringLiteral("https://me:pw@127.0.0.1:") + port, QString::fromUtf8(kSyncAddressHasLogin)},
        {QStringLiteral("http://me:pw@127.0.0.1:") + port, QString::fromUtf8(kSyncAddressHasLogin)},
        {QStringLiteral("me@127.0.0.1:") + port, QString::fromUtf8(kSyncAddressHasLogin)},
    };
    // The wrong password's call is in the log before the count starts.
    ASSERT_TRUE(test::eventually([&] { return m_server->log().find("/api/login") != std::string::npos; },
                                 [&] { return m_server->log(); }, 5s));
    // The whole log is kept as text, so if it is the same after the loop, none of the four
    // attempts got through.
    const std::string before = m_server->log();
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        QQuickItem *server = find("serverField");
        // Typing adds to the field, so the address of the previous attempt has to go first.
        server->setProperty("text", QString());
        server->forceActiveFocus(Qt::TabFocusReason);
        type("serverField", c.typed);
        endEditing();
        find("passwordEditor")->forceActiveFocus(Qt::TabFocusReason);
        // Nothing is typed: the field still holds the password of the first attempt and is entered
        // just so that its OK sends the dialog again.
        type("passwordEditor", QString());
        endEditing();
        ASSERT_TRUE(errorReads(c.error));
        // Also shows that the earlier attempt with the wrong password left no server behind.
        EXPECT_EQ(storedServer(), std::nullopt);
    }
    EXPECT_EQ(m_server->log(), before) << "nothing reached the server";
    EXPECT_FALSE(m_sync->signedIn());

    // The shown error is the sign-in's own and goes when the dialog does.
    key(Qt::Key_Escape);
    ASSERT_TRUE(dialogGone());
    EXPECT_TRUE(shown("error")) << "the page shows the state's last error";
    press("signIn");
    ASSERT_TRUE(dialogShown("Sign in"));
    // The new dialog starts without the old error, although the page behind it still shows one.
    EXPECT_FALSE(shown("dialogError"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(dialogGone());
}

TEST_F(SyncPageTest, AServerClosedToNewAccountsSaysSo)
{
    serve({QStringLiteral("--registration"), QStringLiteral("closed")});
    open();
    account("create", base(), kEmail, kPassword);
    ASSERT_TRUE(errorReads("This server is not accepting new accounts."));
    EXPECT_FALSE(m_sync->signedIn());
    // The address was right and the server answered, but a refused account must not leave it
    // stored.
    EXPECT_EQ(storedServer(), std::nullopt);
}

TEST_F(SyncPageTest, ChangingThePasswordAndDeletingTheAccountNeedTheRightOne)
{
    serve();
    open();
    // Creates the account through the state, as the dialog is not under test here. The call
    // returns an error text, so nullopt means success.
    ASSERT_EQ(awaitTask(m_sync->signIn(base(), kEmail, kPassword, true)), std::nullopt);

    // A wrong current password: the server's sentence, and the dialog stays.
    press("changePassword");
    ASSERT_TRUE(dialogShown("Change password"));
    ASSERT_TRUE(m_window->focusReaches([&] { return find("currentField"); }));
    EXPECT_TRUE(find("currentField")->property("obscureText").toBool());
    EXPECT_TRUE(find("newField")->property("obscureText").toBool());
    EXPECT_EQ(textOf("passwordHint"), "At least 8 characters");
    type("currentField", QStringLiteral("wrong horse 1"));
    endEditing();
    key(Qt::Key_Down);
    ASSERT_TRUE(m_window->focusReaches([&] { return find("newField"); }));
    type("newField", QStringLiteral("battery staple 2"));
    endEditing();
    ASSERT_TRUE(errorReads("The password is wrong."));

    // The right one closes it and says so.
    find("currentField")->setProperty("text", QString());
    // The refused password was still in this field, so it had to be cleared before typing. The new
    // password is kept in its own field.
    type("currentField", kPassword);
    endEditing();
    find("newField")->forceActiveFocus(Qt::TabFocusReason);
    // The first OK starts editing and the second ends it and sends the dialog, with the new
    // password left from the first try.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    ASSERT_TRUE(dialogGone());
    EXPECT_TRUE(test::eventually([&] { return m_window->notice() == "Password changed"; },
                                 [&] { return m_window->notice(); }, 5s));
    EXPECT_TRUE(m_sync->signedIn()) << "this device keeps its sign-in";
    // A separate client signs in with the new password, so the change is confirmed by the server
    // and not just by the notice. login() returns an empty text when it is refused.
    EXPECT_FALSE(test::SyncClient(m_server->baseUrl()).login("me@example.org", "battery staple 2").empty());

    // Deleting: a wrong password keeps the dialog; the right one signs this device out.
    press("delete");
    ASSERT_TRUE(dialogShown("Delete the account?"));
    ASSERT_TRUE(m_window->focusReaches([&] { return find("passwordField"); }));
    // The password that was right at the start is the wrong one by now, so this checks that the
    // change also holds for deleting.
    type("passwordField", kPassword);
    endEditing();
    ASSERT_TRUE(errorReads("The password is wrong."));
    EXPECT_TRUE(m_sync->signedIn());
    find("passwordField")->setProperty("text", QString());
    type("passwordField", QStringLiteral("battery staple 2"));
    endEditing();
    ASSERT_TRUE(dialogGone());
    ASSERT_TRUE(test::eventually([&] { return shown("create"); }, [&] { return m_sync->signedIn(); }, 10s));
    EXPECT_FALSE(m_sync->signedIn());
    EXPECT_TRUE(test::SyncClient(m_server->baseUrl()).login("me@example.org", "battery staple 2").empty())
        << "the account is gone";
}

// A gate stands between the dialog and the server and holds a request back, so the dialog can be
// looked at while it works and be closed before the answer comes.
TEST_F(SyncPageTest, TheEyeShowsThePasswordAndWorkingTurnsTheButtonsOff)
{
    serve();
    test::SyncGate gate(m_server->baseUrl());
    gate.setMode(test::SyncGate::Mode::stall);
    open();
    press("create");
    ASSERT_TRUE(dialogShown("Create an account"));
    QQuickItem *editor = find("passwordEditor");
    EXPECT_TRUE(editor->property("obscureText").toBool());
    EXPECT_EQ(find("eyeIcon")->property("name").toString(), "visibility_off");
    // From the password's box, Right reaches the eye.
    editor->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Right);
    ASSERT_TRUE(m_window->focusReaches([&] { return find("showPassword"); }));
    // The label names what pressing does, while the icon shows the present state: visibility_off
    // for a hidden password.
    EXPECT_EQ(find("showPassword")->property("label").toString(), "Show the password");
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->property("obscureText").toBool());
    EXPECT_EQ(find("eyeIcon")->property("name").toString(), "visibility");
    key(Qt::Key_Return);
    EXPECT_TRUE(editor->property("obscureText").toBool());

    // The first run after the sign-in waits at the gate: the dialog works until then.
    find("serverField")->setProperty("text", QString());
    // The gate's address and not the server's, so that the dialog's calls pass through it.
    type("serverField", QString::fromStdString(gate.url()));
    endEditing();
    type("emailField", kEmail);
    endEditing();
    type("passwordEditor", kPassword);
    endEditing();
    // One call is held and the sign-in is already through, as signedIn() shows below: what waits
    // is the first sync run.
    ASSERT_TRUE(test::eventually([&] { return gate.held() == 1; }, [&] { return gate.held(); }, 10s));
    EXPECT_EQ(textOf("submit"), "Working…");
    EXPECT_FALSE(find("submit")->isEnabled());
    // Cancel is off as well while the dialog works, which leaves Escape as the way out that the
    // test takes.
    EXPECT_FALSE(find("cancel")->isEnabled());
    EXPECT_TRUE(m_sync->signedIn()) << "signed in behind the dialog, the first run still going";

    // Closed before the answer: the answer changes nothing on screen.
    key(Qt::Key_Escape);
    ASSERT_TRUE(dialogGone());
    // Opened only after the dialog has gone, so the answer comes back with no dialog to take it.
    gate.release();
    ASSERT_TRUE(test::eventually([&] { return !m_sync->busy(); }, [] { return 0; }, 20s));
    // Handles what was posted as the run ended, so a late dialog or notice would be up before it
    // is looked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("title"));
    EXPECT_EQ(m_window->notice(), "");
    // Closing the dialog did not cancel the run: it went on to its end and counts as the last
    // sync.
    EXPECT_EQ(subtitleOf("syncNow"), "Last synced just now");
}
