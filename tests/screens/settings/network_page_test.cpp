// The network and metadata settings page as the settings screen shows it, over the real
// AppState and SettingsState and a test provider on 127.0.0.1: the User-Agent row, its presets
// and its own text (one line only), the keys and the subtitle login saved without being shown,
// the poster switch without a key, the connection test of the active source and its copy, and
// the key page.
#include "screens/settings/network_page.h"

#include "engine/plugins/url_launcher.h"
#include "l10n/added_texts.h"
#include "screens/setup/connection_test.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Keeps each address it is given, in call order, instead of opening it, and answers true each
// time. SetUp hands it to the model before a test can tap anything, so no browser starts and the
// key page test can compare the exact address.
class RecordingLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Builds the page anew for each test. Tests act on it in two ways: by tapping its rows and dialog
// buttons through the item helpers below, or by calling the model's ask functions, whose task is
// awaited once the dialog has been answered.
class NetworkPageTest : public test::UiLibraryFixture
{
protected:
    NetworkPageTest() : UiLibraryFixture({.live = 6, .movies = 4, .series = 2, .seed = 3}) {}

    // The order matters: the base fixture comes first because the state and settings handed to the
    // window are its own, and the window gets them before the page is created, since the page's
    // bindings run while it is being created.
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        m_window.provide(&state(), &m_settings);
        QQmlComponent component(m_window.view().engine());
        // The QML is inline and needs no address of its own: both imports are found by module
        // name. No view sizes the page here, so it brings a fixed width and height.
        component.setData("import QtQuick\nimport Brintle\nNetworkPage { width: 900; height: 700 }\n", QUrl());
        // A page that fails to load gives null here, and the assertion then prints the QML errors.
        m_page = qobject_cast<QQuickItem *>(component.create());
        ASSERT_TRUE(m_page) << component.errorString().toStdString();
        // Two parents for two purposes: the object parent owns the page and deletes it with the
        // window's page, while the item parent puts it into the scene. Without the second, find()
        // would not reach it, as it walks the window's items.
        m_page->setParent(m_window.page());
        m_page->setParentItem(m_window.page());
        // The cast gives null if the property is missing or holds another type, so the assertion
        // stops the test before it uses the model.
        m_model = m_page->property("model").value<NetworkPageModel *>();
        ASSERT_TRUE(m_model);
        m_model->setLauncher(m_launcher);
    }

    // Searches the whole window and not just the page, so the items of an open dialog are found by
    // the same call as the page's rows.
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    // False for an item that does not exist as well as for a hidden one. Visibility counts the
    // ancestors too: an item in a hidden parent is not shown.
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // The named item once it is shown; for a text field, once its dialog opened and focused it.
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                item = find(name);
                // An item without this property gives an invalid variant, and being visible is
                // then enough; an item that has it must also be true.
                const QVariant focused = item ? item->property("lookFocused") : QVariant();
                return item && item->isVisible() && (!focused.isValid() || focused.toBool());
            },
            5000);
        // The result of the wait is dropped, so after five seconds this may be an item that is
        // still hidden or unfocused, and null only if none was found. A test that depends on the
        // focus checks it again.
        return item;
    }
    // Holds once the open choice dialog has put the focus on an entry.
    ::testing::AssertionResult choicesOpen()
    {
        return test::eventually(
            [&] {
                const QQuickItem *item = m_window.view().activeFocusItem();
                return item && item->objectName().startsWith(QStringLiteral("choice"));
            },
            [&] { return m_window.focused(); }, std::chrono::seconds(5));
    }
    // Holds once the stored User-Agent is `agent`: a dialog's answer is handled once it has closed.
    ::testing::AssertionResult agentBecomes(const QString &agent)
    {
        return test::eventually([&] { return m_settings.userAgent() == agent; }, [&] { return m_settings.userAgent(); },
                                std::chrono::seconds(5));
    }
    // Holds once a dialog's item is gone: the dialog closed and what it answered was handled.
    ::testing::AssertionResult gone(const QString &name)
    {
        // Asks for the item to be out of the tree, not merely hidden. Dialogs reuse names such as
        // nameField and choice0, so one left over could be found in place of the next dialog's.
        return test::eventually([&] { return find(name) == nullptr; },
                                [&] { return name + QStringLiteral(" is still there"); }, std::chrono::seconds(5));
    }
    QString text(const QString &name, const char *property = "text")
    {
        QQuickItem *item = find(name);
        return item ? item->property(property).toString() : QStringLiteral("<none>");
    }
    // Every text the page shows, for what it must never show.
    QStringList pageTexts()
    {
        QStringList texts;
        // A std::function and not an auto lambda, because the body has to call itself by name. A
        // hidden item's children are visited too but add nothing, as they count as hidden with it.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->isVisible()) {
                // These are the property names searched for text. If the page comes to show text
                // under another name, add it here, or the checks for hidden keys will not look at
                // it.
                for (const char *property : {"text", "title", "subtitle", "label", "value"}) {
                    const QVariant value = item->property(property);
                    // The type check drops properties an item lacks and values that are not text,
                    // such as a number.
                    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                        texts << value.toString();
                }
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        // Starts at the page, so an open dialog's fields, which may hold the key, are not counted
        // among the page's texts.
        walk(m_page);
        return texts;
    }
    // Saves a one-line dialog with `typed`, or cancels it.
    void answerText(const QString &typed, bool save = true)
    {
        // The gtest assertions that stop a function need one that returns void, and they leave
        // only this helper: the test that called it runs on after a failure here.
        QQuickItem *field = waitFor(QStringLiteral("nameField"));
        ASSERT_TRUE(field);
        // Replaces whatever the field opened with, so the saved text is exactly what was passed
        // in, blanks included.
        field->setProperty("text", typed);
        QMetaObject::invokeMethod(find(save ? QStringLiteral("save") : QStringLiteral("cancel")), "clicked");
        ASSERT_TRUE(gone(QStringLiteral("nameField")));
    }
    // Entries count from 0 in the order the dialog lists them: 1 is VLC, 2 is Chrome and 3 asks
    // for the user's own text. Returns once the choice dialog is gone; for 3 the text dialog comes
    // after that and still has to be answered.
    void chooseAgent(int entry)
    {
        QMetaObject::invokeMethod(find(QStringLiteral("userAgent")), "tap");
        ASSERT_TRUE(choicesOpen());
        QQuickItem *choice = find(QStringLiteral("choice") + QString::number(entry));
        ASSERT_TRUE(choice);
        QMetaObject::invokeMethod(choice, "tap");
        ASSERT_TRUE(gone(QStringLiteral("choice0")));
    }

    test::StackWindow m_window;
    // Not owned through this pointer: SetUp gives the page to the window's page, which deletes it.
    QQuickItem *m_page = nullptr;
    NetworkPageModel *m_model = nullptr;
    std::shared_ptr<RecordingLauncher> m_launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(NetworkPageTest, TheUserAgentRowNamesPresetsAndShowsAnyStoredText)
{
    // The label is what the row shows; customLabel is what the last entry of the choice list
    // shows, which loses its ellipsis once the user's own text is stored.
    struct Case {
        const char *name;
        QString stored;
        const char *label;
        const char *customLabel;
    };
    const Case cases[] = {
        {"nothing stored", QString(), "Default", "Custom…"},
        {"the VLC preset", QString::fromLatin1(kVlcAgent), "VLC", "Custom…"},
        {"the Chrome preset", QString::fromLatin1(kChromeAgent), "Chrome", "Custom…"},
        {"a text of the user's", QStringLiteral("MyBox/2.1 (<b>bold</b>)"), "Custom", "Custom"},
        {"a preset's text with a blank more", QStringLiteral("VLC/3.0.20 LibVLC/3.0.20 "), "Custom", "Custom"},
    };
    for (const Case &c : cases) {
        // Written straight to the settings, past the dialog that trims. That is how the last case
        // gets its trailing blank, which is enough to make a preset's text count as custom.
        m_settings.set(QStringLiteral("userAgent"), c.stored);
        EXPECT_EQ(text(QStringLiteral("userAgent"), "choiceLabel"), QString::fromUtf8(c.label)) << c.name;
        // Reads the last option, so the custom entry has to stay at the end of the list: a new
        // preset goes before it.
        EXPECT_EQ(m_model->agentOptions().last().toMap().value("label").toString(), QString::fromUtf8(c.customLabel))
            << c.name;
        // The tile depends only on something being stored, so it shows for the presets too and not
        // just for the user's own text.
        EXPECT_EQ(shown(QStringLiteral("agentText")), !c.stored.isEmpty()) << c.name;
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("agentText")), c.stored) << c.name;
            // With any richer format the stored <b>bold</b> would be drawn as bold letters instead
            // of as the characters that are sent.
            EXPECT_EQ(find(QStringLiteral("agentText"))->property("textFormat").toInt(), Qt::PlainText) << c.name;
        }
    }
}

TEST_F(NetworkPageTest, PresetsAndTheUsersOwnTextAreStoredAsChosen)
{
    chooseAgent(1);
    EXPECT_TRUE(agentBecomes(QString::fromLatin1(kVlcAgent)));
    chooseAgent(2);
    EXPECT_TRUE(agentBecomes(QString::fromLatin1(kChromeAgent)));

    // The own text starts empty over a preset, and is stored trimmed.
    chooseAgent(3);
    QQuickItem *field = waitFor(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    // The Chrome preset is still stored at this point, yet the field does not offer it for
    // editing.
    EXPECT_EQ(field->property("text").toString(), "") << "a preset is not the user's own text";
    EXPECT_EQ(field->property("placeholderText").toString(), "e.g. MyPlayer/1.0");
    EXPECT_EQ(text(QStringLiteral("title")), "Custom User-Agent");
    answerText(QStringLiteral("  MyBox/2.1  "));
    EXPECT_TRUE(agentBecomes(QStringLiteral("MyBox/2.1")));
    EXPECT_EQ(text(QStringLiteral("userAgent"), "choiceLabel"), "Custom");
    EXPECT_EQ(text(QStringLiteral("agentText")), "MyBox/2.1");

    // Once set, the own text opens with what is stored; cancelling keeps it.
    auto editing = m_model->askCustomAgent(m_page);
    // The task started above waits on this dialog, so it is kept in a variable while the test
    // answers it.
    QQuickItem *again = waitFor(QStringLiteral("nameField"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->property("text").toString(), "MyBox/2.1");
    answerText(QStringLiteral("Other/1"), false);
    // Awaited only after the answer, because the task cannot finish before it. Once it has, the
    // setting can be read at once, without agentBecomes.
    test::awaitTask(std::move(editing));
    EXPECT_EQ(m_settings.userAgent(), "MyBox/2.1");

    // A line break would make a second header: refused, with a sentence that says why.
    for (const QString &broken : {QStringLiteral("Evil/1\r\nX-Injected: 1"), QStringLiteral("Evil/1\nX-Injected: 1"),
                                  QStringLiteral("Evil/1") + QChar(0) + QStringLiteral("x")}) {
        editing = m_model->askCustomAgent(m_page);
        answerText(broken);
        test::awaitTask(std::move(editing));
        // A refused text leaves the stored one as it was; it neither clears it nor keeps the part
        // before the break.
        EXPECT_EQ(m_settings.userAgent(), "MyBox/2.1") << broken.toStdString();
        EXPECT_EQ(m_window.notice(), QString::fromUtf8(kAgentNotOneLine));
    }

    // Saving it empty goes back to the client's own agent: no tile.
    editing = m_model->askCustomAgent(m_page);
    // Three blanks trim to nothing, and nothing is a valid answer here: it clears the setting and
    // is not refused like a broken line.
    answerText(QStringLiteral("   "));
    test::awaitTask(std::move(editing));
    EXPECT_EQ(m_settings.userAgent(), "");
    EXPECT_EQ(text(QStringLiteral("userAgent"), "choiceLabel"), "Default");
    EXPECT_FALSE(shown(QStringLiteral("agentText")));
}

TEST_F(NetworkPageTest, TheMetadataKeyIsSavedTrimmedAndNeverShown)
{
    const QString key = QStringLiteral("a1b2c3d4e5f6");
    EXPECT_EQ(text(QStringLiteral("tmdbKey"), "subtitle"),
              "Optional. Adds posters, cast and trailers when your provider has none. Not included in backups.");
    EXPECT_FALSE(shown(QStringLiteral("removeTmdbKey")));
    QMetaObject::invokeMethod(find(QStringLiteral("tmdbKey")), "tap");
    EXPECT_EQ(waitFor(QStringLiteral("title"))->property("text").toString(), "TMDB API key (v3)");
    answerText(QStringLiteral("  ") + key + QStringLiteral(" "));
    EXPECT_TRUE(test::eventually([&] { return m_settings.tmdbKey() == key; }, [&] { return m_settings.tmdbKey(); },
                                 std::chrono::seconds(5)));
    EXPECT_EQ(text(QStringLiteral("tmdbKey"), "subtitle"), "Key saved on this device. Not included in backups.");
    // With a key saved, the poster row drops the sentence that asks for one.
    EXPECT_EQ(text(QStringLiteral("realPosters"), "subtitle"),
              "Looks up a poster for movies and series your provider has none for, and remembers it.");
    EXPECT_TRUE(shown(QStringLiteral("removeTmdbKey")));
    EXPECT_EQ(text(QStringLiteral("removeTmdbKey"), "label"), "Remove key");
    // Searched while the dialog is closed, since the dialog itself opens with the key in its
    // field, as checked below.
    for (const QString &shownText : pageTexts())
        EXPECT_FALSE(shownText.contains(key)) << shownText.toStdString();

    // The dialog that edits it starts with it; an empty save removes it, as the close button does.
    auto editing = m_model->askTmdbKey(m_page);
    QQuickItem *field = waitFor(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), key);
    answerText(QString());
    test::awaitTask(std::move(editing));
    EXPECT_EQ(m_settings.tmdbKey(), "");
    // The empty save has just removed the key, so it is put back to give the remove row something
    // to remove.
    m_settings.set(QStringLiteral("tmdbKey"), key);
    QMetaObject::invokeMethod(find(QStringLiteral("removeTmdbKey")), "tap");
    EXPECT_EQ(m_settings.tmdbKey(), "");
    EXPECT_FALSE(shown(QStringLiteral("removeTmdbKey")));
}

TEST_F(NetworkPageTest, PostersCanBeSwitchedWithoutAKeyWhichIsStillAskedFor)
{
    const QString needsKey =
        QStringLiteral("Needs the TMDB key above. Looks up a poster for movies and series your provider has none for.");
    QQuickItem *row = find(QStringLiteral("realPosters"));
    ASSERT_TRUE(row);
    // The switch is on by default even though no key is stored.
    EXPECT_TRUE(row->property("checked").toBool());
    // Two taps, off and on again, so the test ends on the default and can check that the subtitle
    // still asks for the key after the switching.
    QMetaObject::invokeMethod(row, "tap");
    EXPECT_FALSE(m_settings.realPosters());
    QMetaObject::invokeMethod(row, "tap");
    EXPECT_TRUE(m_settings.realPosters());
    EXPECT_TRUE(row->property("checked").toBool());
    EXPECT_EQ(row->property("subtitle").toString(), needsKey);
}

TEST_F(NetworkPageTest, TheSubtitleLoginKeepsThePasswordAsTypedAndRemoveForgetsAll)
{
    EXPECT_FALSE(shown(QStringLiteral("removeSubtitleLogin")));
    auto editing = m_model->askSubtitleLogin(m_page);
    QQuickItem *keyField = waitFor(QStringLiteral("apiKeyField"));
    // waitFor may hand back a field that never got the focus, so the focus is checked here on its
    // own.
    EXPECT_TRUE(keyField && keyField->property("lookFocused").toBool()) << "the key has the first focus";
    ASSERT_TRUE(keyField);
    EXPECT_EQ(text(QStringLiteral("title")), "OpenSubtitles");
    EXPECT_TRUE(find(QStringLiteral("passwordField"))->property("obscureText").toBool()) << "the password is hidden";
    // Each field gets blanks to tell the rules apart: the key and the user name are stored
    // trimmed, while the password keeps its trailing blank, as that may be part of it.
    keyField->setProperty("text", QStringLiteral(" os-key-1 "));
    find(QStringLiteral("userField"))->setProperty("text", QStringLiteral("  mia "));
    find(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("pw "));
    QMetaObject::invokeMethod(find(QStringLiteral("save")), "clicked");
    test::awaitTask(std::move(editing));
    EXPECT_EQ(m_settings.osKey(), "os-key-1");
    EXPECT_EQ(m_settings.osUser(), "mia");
    EXPECT_EQ(m_settings.osPass(), "pw ") << "a password keeps its blanks";
    EXPECT_EQ(text(QStringLiteral("subtitleService"), "subtitle"), "Saved on this device. Not included in backups.");
    for (const QString &shownText : pageTexts()) {
        EXPECT_FALSE(shownText.contains(QStringLiteral("os-key-1"))) << shownText.toStdString();
        EXPECT_FALSE(shownText.contains(QStringLiteral("mia"))) << shownText.toStdString();
    }

    // The dialog starts with what is saved; Cancel changes nothing.
    editing = m_model->askSubtitleLogin(m_page);
    ASSERT_TRUE(waitFor(QStringLiteral("apiKeyField")));
    EXPECT_EQ(text(QStringLiteral("apiKeyField")), "os-key-1");
    EXPECT_EQ(text(QStringLiteral("userField")), "mia");
    EXPECT_EQ(text(QStringLiteral("passwordField")), "pw ");
    // Only the password is changed before Cancel, so the check below would notice if the dialog
    // wrote its fields while they were edited.
    find(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("other"));
    QMetaObject::invokeMethod(find(QStringLiteral("cancel")), "clicked");
    test::awaitTask(std::move(editing));
    EXPECT_EQ(m_settings.osPass(), "pw ");

    ASSERT_TRUE(shown(QStringLiteral("removeSubtitleLogin")));
    EXPECT_EQ(text(QStringLiteral("removeSubtitleLogin"), "label"), "Remove");
    QMetaObject::invokeMethod(find(QStringLiteral("removeSubtitleLogin")), "tap");
    // One tap has to clear all three values; a user name or password left behind would stay stored
    // with no row to remove it.
    EXPECT_EQ(m_settings.osKey(), "");
    EXPECT_EQ(m_settings.osUser(), "");
    EXPECT_EQ(m_settings.osPass(), "");
    EXPECT_FALSE(shown(QStringLiteral("removeSubtitleLogin")));
}

TEST_F(NetworkPageTest, WithoutASourceTheTestOnlySaysSo)
{
    QMetaObject::invokeMethod(find(QStringLiteral("testConnection")), "tap");
    EXPECT_EQ(m_window.notice(), "Add a source first");
    // Gives a dialog time to appear. Looking right after the tap could miss one that opens a
    // moment later.
    QTest::qWait(100);
    EXPECT_FALSE(find(QStringLiteral("copy"))) << "no dialog";
    EXPECT_FALSE(find(QStringLiteral("testing")));
}

TEST_F(NetworkPageTest, ThePlaylistIsTestedWithoutItsLoginAndCopyWaitsForTheReport)
{
    const QString link = m_provider.baseUrl() + "/get.php?username=" + m_provider.user()
        + "&password=" + m_provider.pass() + "&type=m3u_plus";
    // Guards the checks further down: if the password were not in the link, its absence from the
    // report would prove nothing.
    ASSERT_TRUE(link.contains(m_provider.pass()));
    // Two playlists: the first one is tested.
    const QString second =
        m_provider.baseUrl() + "/bare.m3u?username=" + m_provider.user() + "&password=" + m_provider.pass();
    // Both links go into a single source, separated by a line break.
    test::awaitTask(state().addSource(Source{QStringLiteral("List"), SourceType::m3u, link + "\n" + second, {}, {}}));
    // The library has to finish loading before the fault is set: "*" holds back every path, and
    // that would include the playlist itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().library().loading(); }, 20000));
    ASSERT_TRUE(state().hasActive());

    // The provider holds its answer back, so the report is still being made when Copy is pressed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_TRUE(test::setFault(m_provider.server(), "*", "hold"));
    QMetaObject::invokeMethod(find(QStringLiteral("testConnection")), "tap");
    ASSERT_TRUE(waitFor(QStringLiteral("copy")));
    ASSERT_TRUE(m_window.focusReaches([&] { return find(QStringLiteral("close")); })) << "Close has the first focus";
    EXPECT_EQ(text(QStringLiteral("title")), "Connection test");
    ASSERT_TRUE(waitFor(QStringLiteral("testing")));
    QMetaObject::invokeMethod(find(QStringLiteral("copy")), "clicked");
    // Leaves time for a copy made too early to reach the clipboard before the next line looks.
    QTest::qWait(300);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "nothing copied before the report is complete";
    EXPECT_TRUE(shown(QStringLiteral("testing")));

    // Lets the held answers go. Copy is not pressed again: the press made during the test is
    // remembered and carried out when the report is complete.
    ASSERT_TRUE(test::setFault(m_provider.server(), "*", "none"));
    ASSERT_TRUE(test::eventually([&] { return QGuiApplication::clipboard()->text() != "before"; },
                                 [&] { return QGuiApplication::clipboard()->text(); }, 20s));
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_EQ(report, text(QStringLiteral("report"))) << "the finished report, as the dialog shows it";
    EXPECT_TRUE(report.startsWith("Host: 127.0.0.1:")) << report.toStdString();
    EXPECT_TRUE(report.contains("HTTP GET /: ")) << report.toStdString();
    EXPECT_EQ(m_window.notice(), "Copied");
    // The path get.php is checked along with the user and password, so neither the login nor the
    // playlist's address may be in the report, on the clipboard or in the dialog.
    for (const QString &secret : {m_provider.user(), m_provider.pass(), QStringLiteral("get.php")}) {
        EXPECT_FALSE(report.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(text(QStringLiteral("report")).contains(secret)) << secret.toStdString();
    }
    EXPECT_EQ(find(QStringLiteral("report"))->property("textFormat").toInt(), Qt::PlainText);
    // The provider was asked for its root, never the playlist with the login.
    for (const auto &request : m_provider.server().requests())
        if (request.path == "/")
            EXPECT_TRUE(request.query.empty());

    QMetaObject::invokeMethod(find(QStringLiteral("close")), "clicked");
    EXPECT_TRUE(gone(QStringLiteral("copy")));
}

TEST_F(NetworkPageTest, TheKeyPageOpensInTheBrowser)
{
    EXPECT_EQ(text(QStringLiteral("keyPage"), "subtitle"), "themoviedb.org > Settings > API");
    QMetaObject::invokeMethod(find(QStringLiteral("keyPage")), "tap");
    // Has to stop the test on failure, as front() on an empty vector is undefined. The exact count
    // also catches an address opened twice.
    ASSERT_EQ(m_launcher->opened.size(), 1u);
    EXPECT_EQ(m_launcher->opened.front(), QUrl("https://www.themoviedb.org/settings/api"));
}

// Needs no fixture: both functions take a text and return a value, without a page or settings.
TEST(UserAgentText, PresetsAreKnownByTheirExactText)
{
    // The choice is "" for nothing stored, a preset's name for its exact text and "custom" for
    // everything else. Whether the text is one line is a separate question.
    struct Case {
        QString agent;
        const char *choice;
        bool oneLine;
    };
    // The lower-case VLC text shows that case counts. U+2028, the Unicode line separator, is
    // refused like CR and LF, while a tab is allowed within a line.
    const Case cases[] = {
        {QString(), "", true},
        {QString::fromLatin1(kVlcAgent), "VLC", true},
        {QString::fromLatin1(kChromeAgent), "Chrome", true},
        {QStringLiteral("vlc/3.0.20 libvlc/3.0.20"), "custom", true},
        {QStringLiteral("A\rB"), "custom", false},
        {QStringLiteral("A\nB"), "custom", false},
        {QStringLiteral("A") + QChar(0x2028) + QStringLiteral("B"), "custom", false},
        {QStringLiteral("Tab\there"), "custom", true},
    };
    for (const Case &c : cases) {
        // A text with a break is still "custom" here: telling the choice does not judge the text,
        // which is left to oneLineAgent.
        EXPECT_EQ(agentChoice(c.agent), QString::fromLatin1(c.choice)) << c.agent.toStdString();
        EXPECT_EQ(oneLineAgent(c.agent), c.oneLine) << c.agent.toStdString();
    }
}

} // namespace
