// The settings rows' choice dialog over a real SettingsState on a real preferences file, and the
// rename dialog of the profile page, driven by keys as a remote would.
#include "screens/settings/settings_widgets.h"

#include "l10n/l10n.h"
#include "platform/json_preferences_store.h"
#include "screens/settings/settings_pages.h"
#include "services/diagnostics/detach.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"

#include <QFile>
#include <QQmlComponent>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// The row and its dialog run in QML against m_settings, which the window passes on; the tests
// drive them by keys and then read the setting, the signals and the stored file.
class SettingsWidgetsTest : public ::testing::Test
{
protected:
    // Blocks until the settings are loaded, so a row built afterwards binds to stored values and
    // not to a half-read state.
    void SetUp() override { QCoro::waitFor(m_settings.init()); }
    void TearDown() override { (void)L10n::use(QStringLiteral("en")); }

    // Flushes first, because the store may still hold writes back and the bytes on disk would then
    // be old. An unreadable file gives an empty array.
    [[nodiscard]] QByteArray file()
    {
        EXPECT_TRUE(m_prefs->flush());
        QFile stored(m_dir.filePath(QStringLiteral("preferences.json")));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QQuickItem *focused() { return m_window.view().activeFocusItem(); }
    void key(Qt::Key key) { QTest::keyClick(&m_window.view(), key); }

    // The playback page's speed row, bound to the setting as a page binds it.
    QQuickItem *speedRow()
    {
        QQmlComponent component(m_window.view().engine());
        component.setData("import QtQuick\nimport Brintle\n"
                          "ChoiceRow { width: 600; icon: \"speed\"; title: \"Playback speed\"\n"
                          "  value: SettingsState.speed\n"
                          "  options: [{value: 0.75, label: \"0.75×\"}, {value: 1.0, label: \"1×\"},\n"
                          "            {value: 1.25, label: \"1.25×\"}, {value: 1.5, label: \"1.5×\"}]\n"
                          "  onChosen: value => SettingsState.trySet(\"speed\", value) }\n",
                          QUrl());
        auto *row = qobject_cast<QQuickItem *>(component.create());
        EXPECT_TRUE(row) << component.errorString().toStdString();
        // The object parent makes the page delete the row, as create() leaves the ownership to the
        // caller; the item parent on the next line makes it visible. Both are needed.
        row->setParent(m_window.page());
        row->setParentItem(m_window.page());
        return row;
    }
    // Opens the row's dialog with the select key, and waits for the focus on an entry.
    void open(QQuickItem *row)
    {
        // Keys go to the item with the active focus, so without this Return would not reach the
        // row.
        row->forceActiveFocus();
        key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName().startsWith("choice"); }, 5000));
    }
    static QString label(QQuickItem *row) { return row->property("choiceLabel").toString(); }

    QTemporaryDir m_dir;
    // Kept beside the settings that share it, so that file() can flush the same store they write
    // to.
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    test::StackWindow m_window{{.settings = &m_settings}};
};

TEST_F(SettingsWidgetsTest, AChoiceRowShowsTheStoredValueAndWritesOnlyAnotherOne)
{
    QQuickItem *row = speedRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(label(row), "1×") << "the stored 1.0 is the option 1.0";

    // 1.1 lies between the options 1.0 and 1.25 and equals neither, so the row has no label for it
    // and falls back to "Custom".
    m_settings.set(QStringLiteral("speed"), 1.1);
    EXPECT_EQ(label(row), "Custom");
    open(row);
    EXPECT_EQ(focused()->objectName(), "choice0") << "no entry is current: the first takes the focus";
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_FALSE(find("choice" + QString::number(entry))->findChild<QQuickItem *>("check")->isVisible()) << entry;
    // One step down from choice0, the 0.75 entry, to choice1, which is 1.0.
    key(Qt::Key_Down);
    ASSERT_EQ(focused()->objectName(), "choice1");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings.speed() == 1.0; }, 5000));
    EXPECT_EQ(label(row), "1×");
    // JavaScript does not tell 1.0 from 1, so the choice could come back as an integer; the
    // setting has to stay a double.
    EXPECT_EQ(m_settings.value(QStringLiteral("speed")).typeId(), QMetaType::Double);

    // The current entry again, or Back: nothing is written and nobody hears of it.
    const QByteArray stored = file();
    QSignalSpy changed(&m_settings, &SettingsState::changed);
    open(row);
    EXPECT_EQ(focused()->objectName(), "choice1") << "the current entry takes the focus";
    EXPECT_TRUE(find("choice1")->findChild<QQuickItem *>("check")->isVisible());
    key(Qt::Key_Return);
    // The first dialog must be gone before the row is opened again, or open() could find the focus
    // still on the old entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("choiceDialog"); }, 5000));
    open(row);
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("choiceDialog"); }, 5000));
    // Leaves time for a write or signal that comes late, which the two checks below would
    // otherwise miss.
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(file(), stored);

    // The labels follow the language; "Custom" too.
    m_settings.set(QStringLiteral("speed"), 1.1);
    (void)L10n::use(QStringLiteral("es"));
    EXPECT_EQ(label(row), "Personalizado");
}

TEST_F(SettingsWidgetsTest, ChoicesCompareInTheSettingsType)
{
    const QVariantList options = {QVariantMap{{"value", 1280}, {"label", "1280"}},
                                  QVariantMap{{"value", QStringLiteral("auto")}, {"label", "Automatic"}}};
    // The row is the index of the matching option, or -1 when none matches and the label becomes
    // "Custom".
    struct Case {
        const char *name;
        QVariant value;
        int row;
    };
    // Number types may differ, so 1280.0 finds the integer 1280, but a number never matches its
    // text, and texts compare with their capitals.
    const Case cases[] = {
        {"a whole number stored as a double", 1280.0, 0},
        {"the same number as text", QStringLiteral("1280"), -1},
        {"a number between the options", 1280.5, -1},
        {"the text option", QStringLiteral("auto"), 1},
        {"the text in other capitals", QStringLiteral("Auto"), -1},
        {"nothing stored", QVariant(), -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(choiceRow(c.value, options), c.row) << c.name;
        EXPECT_EQ(choiceLabel(c.value, options), c.row < 0 ? "Custom" : c.row == 0 ? "1280" : "Automatic") << c.name;
    }
}

TEST_F(SettingsWidgetsTest, TheRenameDialogTrimsLimitsAndStaysEnglish)
{
    (void)L10n::use(QStringLiteral("es"));
    // An answer of nullopt stands for Cancel; an empty current name opens the dialog with nothing
    // filled in.
    struct Case {
        const char *name;
        QString current;
        QString typed;
        bool save;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"blanks around the name", {}, QStringLiteral(" Ana "), true, QStringLiteral("Ana")},
        {"a 21st character",
         {},
         QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
         true,
         QStringLiteral("abcdefghijklmnopqrst")},
        {"the current name kept", QStringLiteral("Mia"), {}, true, QStringLiteral("Mia")},
        {"Cancel", QStringLiteral("Mia"), QStringLiteral("x"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        // Two optionals, since two things can be absent: the outer one is empty until the dialog
        // returns, the inner one is empty when it was cancelled.
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        auto ask = [](QQuickItem *context, QString current,
                      std::shared_ptr<std::optional<std::optional<QString>>> answer) -> QCoro::Task<> {
            auto asking = askRename(context, std::move(current));
            *answer = co_await std::move(asking);
        };
        detach(ask(m_window.page(), c.current, answer), QStringLiteral("rename"));
        // Typing starts only once the editor has the focus, otherwise the first letters would be
        // lost.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "editor"; }, 5000)) << c.name;
        // With Spanish in use, the title and Save stay English while Cancel is translated; the
        // three checks hold that mix in place.
        EXPECT_EQ(find("title")->property("text").toString(), "Rename profile");
        EXPECT_EQ(find("save")->property("text").toString(), "Save");
        EXPECT_EQ(find("cancel")->property("text").toString(), "Cancelar");
        // Nothing is typed for the kept name, so its answer "Mia" can only come from the text the
        // dialog was opened with.
        for (const QChar ch : c.typed)
            QTest::keyClick(&m_window.view(), ch.toLatin1());
        // Emits the button's signal by name, so the test needs neither its position nor the focus
        // on it.
        QMetaObject::invokeMethod(find(c.save ? "save" : "cancel"), "clicked");
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000)) << c.name;
        // Of the 26 letters typed the first 20 remain, a to t, and " Ana " loses the blanks at
        // both ends.
        EXPECT_EQ(**answer, c.answer) << c.name;
        // All cases share one window, so the next case's find() could otherwise hit an item of
        // this dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("textAskDialog"); }, 5000));
    }
}

} // namespace
