// The settings screen's behaviour over a real ProfilesState on a real preferences file, its clock
// in the test's hand: when the lock shows, what the PIN does, the lock coming back once the
// unlock ran out (also over a page the narrow list pushed), the profile note and the sections'
// texts in another language.
#include "screens/settings/settings_screen.h"

#include "controls/confirm_dialog.h"
#include "controls/icon_font.h"
#include "l10n/l10n.h"
#include "platform/json_preferences_store.h"
#include "screens/settings/settings_pages.h"
#include "services/diagnostics/detach.h"
#include "state/profiles_state.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Picks the profile become() puts in front of the screen: grownUp keeps the one init() left
// current, the other two add a kids profile and select it.
enum class Who { grownUp, kids, kidsOwnSettings };

// The members' order matters: the directory exists before the store opens a file in it, and the
// profiles and the window outlive the model that holds pointers to both. The profiles reach the
// model only through become(), so each test using it decides the profile and the PIN first.
class SettingsScreenTest : public ::testing::Test
{
protected:
    // A width of 1000 makes the screen wide, where a tile selects its section in place; tests of
    // the narrow list set a smaller width themselves.
    void SetUp() override
    {
        m_profiles.init();
        m_model.setNavigator(&m_window.navigator());
        m_model.setWidth(1000);
    }
    // The language is shared by the whole process, so a test that switched to Spanish would
    // otherwise break the English texts the next one expects.
    void TearDown() override { (void)L10n::use(QStringLiteral("en")); }

    // The current profile and whether a PIN is set, then the screen reading them.
    void become(Who who, bool pin)
    {
        if (who != Who::grownUp) {
            const Profile kid = m_profiles.add(QStringLiteral("Mia"), true);
            if (who == Who::kidsOwnSettings)
                m_profiles.update(kid.copyWith(std::nullopt, std::nullopt, std::nullopt, true));
            m_profiles.select(kid.id);
        }
        if (pin)
            m_profiles.setPin(QStringLiteral("2468"));
        // Handed over last, so that the model's first look already finds the final profile and PIN
        // and a kids profile with a PIN starts out locked.
        m_model.setProfiles(&m_profiles);
    }

    // Searches from the window's content item, so it reaches dialogs and pushed pages as well as
    // the first page.
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    bool shown(const QString &name)
    {
        // An item that does not exist yet counts as not shown, which lets the waits below poll for
        // a dialog before it has been created.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Enters `digits` in the PIN dialog the lock opened.
    void typePin(const QString &digits)
    {
        // The dialog opens through the event loop, and digits sent before it is there would go to
        // whatever has the focus. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("pinPad")); }, 5000));
        for (const QChar digit : digits)
            QTest::keyClick(&m_window.view(), digit.toLatin1());
    }
    void unlock()
    {
        m_model.enterPin(m_window.page());
        typePin(QStringLiteral("2468"));
        // The PIN is checked after the last key returns, so the lock has to be waited for; reading
        // it at once could still find it closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model.locked(); }, 5000));
    }

    // The profiles read the time through a lambda over this field, so adding to it ages an unlock
    // without sleeping. Real time passing in a wait does not move it.
    std::chrono::system_clock::time_point m_now = std::chrono::system_clock::now();
    QTemporaryDir m_dir;
    ProfilesState m_profiles{std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json"))),
                             [this] { return m_now; }};
    test::StackWindow m_window;
    SettingsScreenModel m_model;
    // Listens to the model in every test of the fixture and reports row counts, indexes or change
    // signals that contradict each other.
    QAbstractItemModelTester m_tester{&m_model};
};

TEST_F(SettingsScreenTest, OnlyAKidsProfileWithAPinMeetsTheLock)
{
    struct Case {
        const char *name;
        Who who;
        bool pin;
        bool locked;
    };
    const Case cases[] = {
        {"Kids with a PIN", Who::kids, true, true},
        {"Kids without a PIN", Who::kids, false, false},
        {"a grown-up with a PIN", Who::grownUp, true, false},
    };
    // Each case has a file named after it and its own state, so a profile or PIN from one case
    // cannot leak into the next.
    for (const Case &c : cases) {
        ProfilesState profiles(
            std::make_shared<JsonPreferencesStore>(m_dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".json"))),
            [this] { return m_now; });
        profiles.init();
        if (c.who == Who::kids) {
            const Profile kid = profiles.add(QStringLiteral("Mia"), true);
            profiles.select(kid.id);
        }
        if (c.pin)
            profiles.setPin(QStringLiteral("2468"));
        SettingsScreenModel model;
        model.setProfiles(&profiles);
        EXPECT_EQ(model.locked(), c.locked) << c.name;
        // A day later nothing has changed for those the lock never meets.
        m_now += 24h;
        model.refresh();
        EXPECT_EQ(model.locked(), c.locked) << c.name << ", a day later";
        // This holds for the locked kids profile too: the watch waits for an unlock to end, and
        // here nobody has unlocked anything.
        EXPECT_FALSE(model.lockWatching()) << c.name << ": nothing to watch";
    }

    SettingsScreenModel unprovided;
    unprovided.refresh();
    EXPECT_FALSE(unprovided.locked()) << "without profiles the screen never locks";
}

TEST_F(SettingsScreenTest, ARightPinOpensThePagesAWrongOrCancelledOneLeavesTheLock)
{
    become(Who::kids, true);
    ASSERT_TRUE(m_model.locked());

    // Wrong: the keypad says so and stays; leaving it keeps the lock.
    m_model.enterPin(m_window.page());
    typePin(QStringLiteral("1357"));
    // The error text stays empty until the PIN is refused, so its filling is the sign that the
    // check has finished and Escape comes after the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find(QStringLiteral("error"))->property("text").toString().isEmpty(); }));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("pinPad")); }, 5000));
    EXPECT_TRUE(m_model.locked());

    // Cancelled straight away.
    m_model.enterPin(m_window.page());
    // Escape must reach the keypad, so it is sent only once the keypad is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("pinPad")); }, 5000));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    // Waiting for the old keypad to go matters for the next unlock(): typePin() would take one
    // still closing for the new one and type into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("pinPad")); }, 5000));
    EXPECT_TRUE(m_model.locked());
    EXPECT_FALSE(m_model.lockWatching());

    // Right: the pages, and the watch waits a second past the unlock's 300.
    QSignalSpy lockChanges(&m_model, &SettingsScreenModel::lockedChanged);
    unlock();
    // The spy was created after the two failed tries, so the single change is the unlock itself.
    EXPECT_EQ(lockChanges.count(), 1);
    // 300 seconds are 300'000 ms, and one more second makes 301'000, so the unlock has surely
    // ended when the watch fires.
    EXPECT_EQ(m_model.lockWatchMs(), 301'000);
    EXPECT_TRUE(m_model.lockWatching());
}

TEST_F(SettingsScreenTest, TheLockComesBackWhenTheWatchRunsOutOrAtTheNextRefresh)
{
    become(Who::kids, true);
    unlock();

    // A refresh after the 300 seconds shows the lock at once, whatever the watch.
    m_now += 300s;
    // The clock stands exactly 300 seconds after the unlock, which already counts as over: the
    // last open moment lies before 300, not on it.
    m_model.refresh();
    EXPECT_TRUE(m_model.locked());
    EXPECT_FALSE(m_model.lockWatching());

    // The watch itself: before the unlock ran out it only starts again; after, the lock shows.
    unlock();
    // The watch runs in real milliseconds while the unlock ages by m_now, so a short watch can
    // fire many times without the unlock coming any nearer to its end.
    m_model.setLockWatchMs(20);
    // 299 of the 300 seconds are used up, so neither the refresh nor a watch that fires may lock
    // yet.
    m_now += 299s;
    m_model.refresh();
    // 80 ms is long enough for the 20 ms watch to run out, so finding it active afterwards means
    // it was started again.
    QTest::qWait(80);
    EXPECT_FALSE(m_model.locked());
    EXPECT_TRUE(m_model.lockWatching()) << "still watching";
    // 299 + 2 = 301 seconds, past the limit. No refresh follows, so only the watch can bring the
    // lock back.
    m_now += 2s;
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_model.locked(); }, 2000));
    EXPECT_FALSE(m_model.lockWatching());
}

TEST_F(SettingsScreenTest, TheLockClosesThePageTheNarrowListPushedWithItsDialogs)
{
    become(Who::kids, true);
    // At 859 the list is narrow, and activate() pushes the section as a page of its own instead of
    // selecting it beside the list.
    m_model.setWidth(859);
    unlock();
    m_model.activate(2);
    // The window's own page is depth 1, so 2 means exactly one page was pushed.
    ASSERT_EQ(m_window.depth(), 2);
    // Used only while the page is open; once the lock has closed it, the test looks at the depth
    // instead.
    QQuickItem *page = m_window.top();
    EXPECT_EQ(page->objectName(), "settingsSectionPage");
    EXPECT_EQ(page->property("args").toMap().value("title").toString(), "Subtitles");

    // A dialog the page opened, open when the lock returns.
    auto answer = std::make_shared<std::optional<bool>>();
    // The answer travels as a shared pointer parameter, which the coroutine copies into its own
    // frame. A captured reference could dangle, since the coroutine is still waiting after this
    // call returns.
    auto ask = [](QQuickItem *context, std::shared_ptr<std::optional<bool>> answer) -> QCoro::Task<> {
        auto asking =
            confirmDialog(context, QStringLiteral("Reset?"), QStringLiteral("All of it."), QStringLiteral("Reset"));
        *answer = co_await std::move(asking);
    };
    // Runs the question without waiting for it, as the test itself has to bring about the lock
    // that ends it.
    detach(ask(page, answer), QStringLiteral("a page's dialog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("cancel")); }, 5000));

    m_model.setLockWatchMs(20);
    m_now += 301s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.locked(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 1; }, 5000)) << "the page is closed";
    // An empty optional means the dialog has not returned. This has to be an ASSERT, because the
    // next line reads the value inside.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 5000));
    EXPECT_FALSE(**answer) << "its dialog closed unanswered";

    // Once unlocked again, the list pushes pages as before; the lock leaves the pages it did
    // not push alone.
    unlock();
    m_model.pickProfile();
    ASSERT_EQ(m_window.depth(), 2);
    EXPECT_EQ(m_window.top()->objectName(), "profilePickerPage");
    m_now += 301s;
    m_model.refresh();
    EXPECT_TRUE(m_model.locked());
    // That something does not happen cannot be waited for, so a page closed late through the event
    // loop gets 50 ms to show up.
    QTest::qWait(50);
    EXPECT_EQ(m_window.depth(), 2) << "the profile picker stays";
}

TEST_F(SettingsScreenTest, WideTilesSelectNarrowTilesPushAndTheLockOpensNothing)
{
    become(Who::grownUp, false);
    QSignalSpy selected(&m_model, &SettingsScreenModel::selectedChanged);
    m_model.focusTile(4);
    EXPECT_EQ(m_model.selected(), 4);
    m_model.activate(6);
    EXPECT_EQ(m_model.selected(), 6);
    m_model.activate(6);
    // The two changes are the focus on tile 4 and the first activate(6).
    EXPECT_EQ(selected.count(), 2) << "the selected tile again changes nothing";
    EXPECT_EQ(m_window.depth(), 1) << "wide, nothing is pushed";
    EXPECT_EQ(m_model.selectedTitle(), "Reminders");

    m_model.setWidth(700);
    m_model.focusTile(1);
    // The selection made while wide survives the change of width, and focus on tile 1 leaves it
    // alone.
    EXPECT_EQ(m_model.selected(), 6) << "narrow, focus selects nothing";
    m_model.activate(10);
    EXPECT_EQ(m_window.depth(), 2);
    EXPECT_EQ(m_window.top()->property("args").toMap().value("section").toInt(), 10);
}

// The screen as the shell shows it: the lock with "Enter PIN" focused, readable on the accent,
// then the sections once the PIN was right.
TEST_F(SettingsScreenTest, TheLockViewFocusesEnterPinAndGivesWayToTheSections)
{
    become(Who::kids, true);
    // A second window that is given the same profiles, because the QML screen takes its state from
    // the window's engine and not from the fixture's m_model.
    test::StackWindow window({.profiles = &m_profiles});
    QQmlComponent component(window.view().engine());
    component.setData("import QtQuick\nimport Brintle\nSettingsScreen { anchors.fill: parent }\n", QUrl());
    // Declared after the window, so the screen is destroyed before the engine it was created in. A
    // failed create() gives null, and the component's error text then says why.
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(screen) << component.errorString().toStdString();
    // Places the screen in the scene only; the unique_ptr still owns it.
    screen->setParentItem(window.page());
    screen->forceActiveFocus();
    auto part = [&](const char *name) { return test::findItem(screen.get(), QString::fromLatin1(name)); };

    ASSERT_TRUE(part("lockView")->isVisible());
    EXPECT_FALSE(part("sections")->isVisible());
    EXPECT_TRUE(part("enterPin")->hasActiveFocus());
    // Black or white by the accent's luminance, as the theme says.
    QQmlExpression themed(qmlContext(screen.get()), screen.get(), QStringLiteral("Theme.onAccent"));
    const auto onAccent = themed.evaluate().value<QColor>();
    EXPECT_TRUE(onAccent == Qt::black || onAccent == Qt::white) << onAccent.name().toStdString();
    EXPECT_EQ(part("enterPinLabel")->property("color").value<QColor>(), onAccent);
    EXPECT_EQ(part("enterPinIcon")->property("color").value<QColor>(), onAccent);

    QTest::keyClick(&window.view(), Qt::Key_Return);
    // The keypad is searched for in the whole window, since part() looks only below the screen and
    // the dialog is not inside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::findItem(window.view().contentItem(), "pinPad"); }, 5000));
    for (const char digit : {'2', '4', '6', '8'})
        QTest::keyClick(&window.view(), digit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("sections")->isVisible(); }, 5000));
    EXPECT_FALSE(part("lockView")->isVisible());
    // The focus may follow the sections' appearance a little later, so it is waited for and not
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("tile0")->hasActiveFocus(); }, 2000));
}

TEST_F(SettingsScreenTest, TheNoteNamesOnlyAProfileWithItsOwnSettings)
{
    become(Who::kids, false);
    EXPECT_EQ(m_model.note(), "");
    QSignalSpy texts(&m_model, &SettingsScreenModel::textsChanged);
    Profile kid = m_profiles.current();
    // The name and the own-settings flag change in one update, and the "&" checks that the name
    // enters the note as it is, without escaping.
    m_profiles.update(kid.copyWith(QStringLiteral("Mia & Leo"), std::nullopt, std::nullopt, true));
    // At least one signal is asked for, since how many a single update causes is not part of the
    // rule.
    EXPECT_GE(texts.count(), 1);
    EXPECT_EQ(m_model.note(), "Layout, text, language, subtitle and filter changes apply to Mia & Leo only.");
    (void)L10n::use(QStringLiteral("es"));
    EXPECT_EQ(m_model.note(),
              "Los cambios de diseño, texto, idioma, subtítulos y filtros solo se aplican a Mia & Leo.");
}

TEST_F(SettingsScreenTest, EverySectionHasItsTextsInTheLanguageInUseAndAnIconThatDraws)
{
    become(Who::grownUp, false);
    QSignalSpy changes(&m_model, &QAbstractItemModel::dataChanged);
    (void)L10n::use(QStringLiteral("es"));
    // A language change is announced once for the whole list, from row 0 to row 10, and not once
    // per row.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changes.first().at(1).toModelIndex().row(), 10);

    const QStringList spanish = {"Fuente y biblioteca",
                                 "Reproducción",
                                 "Subtítulos",
                                 "Apariencia",
                                 "Biblioteca y guía",
                                 "Sincronización",
                                 "Recordatorios",
                                 "Perfiles y PIN",
                                 "Red y metadatos",
                                 "Datos y copia de seguridad",
                                 "Acerca de"};
    ASSERT_EQ(m_model.rowCount(), 11);
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        const SettingsSection &section = kSettingsSections.at(std::size_t(row));
        EXPECT_EQ(index.data(SettingsScreenModel::TitleRole).toString(), spanish[row]);
        const QString subtitle = index.data(SettingsScreenModel::SubtitleRole).toString();
        // The one subtitle made only of names reads the same in Spanish.
        if (row != 8)
            EXPECT_NE(subtitle, QString::fromUtf8(section.subtitle)) << "row " << row;
        EXPECT_FALSE(subtitle.isEmpty());
        const QString icon = index.data(SettingsScreenModel::IconRole).toString();
        EXPECT_FALSE(IconFont::instance()->glyph(icon).isEmpty()) << icon.toStdString();
    }
    // These icons are checked by name because the loop above sees only the sections' own.
    for (const char *icon : {"lock", "pin", "switch_account", "chevron_right", "check"})
        EXPECT_TRUE(IconFont::instance()->hasGlyph(QString::fromLatin1(icon))) << icon;
    // The counter-check: without it, a hasGlyph() that said yes to everything would pass.
    EXPECT_FALSE(IconFont::instance()->hasGlyph(QStringLiteral("no_such_icon_here")));
}

} // namespace
