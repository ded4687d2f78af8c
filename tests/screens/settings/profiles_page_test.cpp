// The profiles settings page over the real ProfilesState, settings and AppState on a real
// preferences file, its dialogs driven in a window: the limit of eight, what one profile is not
// offered, the tags as the PIN comes and goes, adding a Kids profile with and without a PIN,
// changing and setting the PIN, the edit dialog's switches and rename, and deleting the current
// profile, "main" included, with every list it stored.
#include "screens/settings/profiles_page.h"

#include "controls/toast.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/state_wiring.h"
#include "support/ui_app_state.h"

#include <QAbstractItemModelTester>
#include <QFile>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

// Runs a table through profileTags() with and without a PIN on the device. The tags that apply are
// joined in the order Kids, PIN to open, Own settings; when none applies, the line about the
// profile's own lists stands in.
TEST(ProfileTags, WhatSetsAProfileApart)
{
    struct Case {
        bool kids;
        bool locked;
        bool own;
        bool pin;
        const char *tags;
    };
    // The locked flag counts only while a PIN exists: {false, true, false, false} is locked
    // without a PIN and gets the plain line, while the same flags with a PIN give "PIN to open". A
    // PIN alone, as in the second row, adds no tag.
    const Case cases[] = {
        {false, false, false, false, "Own My List, history and resume positions"},
        {false, false, false, true, "Own My List, history and resume positions"},
        {true, false, false, false, "Kids"},
        {true, true, true, true, "Kids · PIN to open · Own settings"},
        {true, true, true, false, "Kids · Own settings"},
        {false, true, false, true, "PIN to open"},
        {false, true, false, false, "Own My List, history and resume positions"},
        {false, false, true, false, "Own settings"},
    };
    for (const Case &c : cases) {
        const Profile profile{QStringLiteral("p1"), QStringLiteral("Mia"), c.kids, c.locked, c.own};
        EXPECT_EQ(profileTags(profile, c.pin), QString::fromUtf8(c.tags))
            << c.kids << c.locked << c.own << " with a PIN: " << c.pin;
    }
}

namespace {

// Holds the page model and the states behind it, with a window in which its dialogs open. Page
// calls that open a dialog return before the user has answered, so the helpers poll with a time
// limit while events run, and a test acts on an item only after waiting for it.
class ProfilesPageTest : public ::testing::Test
{
protected:
    // The order matters: settings and profiles are loaded before they are wired to the app state,
    // and that is loaded last, with the wiring in place. The page gets its sources at the end, so
    // it first reads states that are ready.
    void SetUp() override
    {
        awaitTask(m_settings.init());
        m_profiles.init();
        test::wireStates(m_settings, m_profiles, &m_ui.state());
        awaitTask(m_ui.state().init());
        m_page.setNavigator(&m_window.navigator());
        m_page.setApp(&m_ui.state());
        m_page.setProfiles(&m_profiles);
    }

    QQuickItem *context() { return m_window.page(); }
    // Searches from the window's content item, so it reaches into open dialogs as well as the
    // page. The result can be null, and several dialogs use names such as "title", so wait for the
    // right dialog before reading a property through it.
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    // A missing item and a hidden one both give false. An expectation that something is not shown
    // therefore means little until the dialog that would hold it is known to be open.
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // The named item once it shows, or null after five seconds.
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Looked up again at each poll, because the dialog that holds the item may not
                // exist yet when the wait begins.
                item = find(name);
                return item && item->isVisible() && item->isEnabled() && item->window();
            },
            5000);
        return item;
    }
    // Clicks the named item in the middle, as a user would.
    ::testing::AssertionResult press(const QString &name)
    {
        QQuickItem *item = waitFor(name);
        if (!item)
            return ::testing::AssertionFailure() << name.toStdString() << " never showed";
        // Let an opening dialog settle where it ends up.
        QTest::qWait(50);
        // Worked out after the pause, since a position taken while the dialog still moves would
        // send the click beside the item. Scene coordinates are what the window expects for a
        // mouse event.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&m_window.view(), Qt::LeftButton, {}, centre.toPoint());
        return ::testing::AssertionSuccess();
    }
    // Enters the digits in the PIN pad titled `title` once it shows.
    ::testing::AssertionResult typePin(const QString &title, const QString &digits)
    {
        // The pads of one flow share the name "pinPad", so the title tells the steps apart.
        // Without it the digits for "Enter it again" could land in the pad still showing "Choose a
        // PIN". The check for the pad comes first, which keeps the title from being looked up
        // before there is one.
        const bool open = QTest::qWaitFor(
            [&] {
                return shown(QStringLiteral("pinPad"))
                    && find(QStringLiteral("title"))->property("text").toString() == title;
            },
            5000);
        if (!open)
            return ::testing::AssertionFailure() << "no PIN pad titled " << title.toStdString();
        // The keys go to the window, so the pad must hold the focus. No Enter follows: the pad
        // acts on the fourth digit of the PINs used here.
        for (const QChar digit : digits)
            QTest::keyClick(&m_window.view(), digit.toLatin1());
        return ::testing::AssertionSuccess();
    }
    // Also true at once if the item was never shown, so call it only after the dialog has been
    // seen open.
    bool closed(const QString &name)
    {
        return QTest::qWaitFor([&] { return !shown(name); }, 5000);
    }
    // Takes away a toast left by an earlier step, which would otherwise be read as the notice of
    // the next one. Without a toast host there is nothing to hide.
    void clearNotice()
    {
        if (ToastHost *host = ToastHost::of(context()))
            host->hide();
    }
    // Returns a copy as the state has it now, or nothing once the profile is deleted. Earlier
    // copies do not follow later changes, so tests call this again after each one; those that
    // dereference the result rely on the profile still being there.
    std::optional<Profile> profile(const QString &id)
    {
        for (const Profile &p : m_profiles.profiles())
            if (p.id == id)
                return p;
        return std::nullopt;
    }
    QStringList tags()
    {
        QStringList out;
        for (const ProfileRows::Row &row : m_page.rows()->rows())
            out << row.tags;
        return out;
    }
    QStringList titles()
    {
        QStringList out;
        for (const ProfileRows::Row &row : m_page.rows()->rows())
            out << row.title;
        return out;
    }

    // The order of these members is needed. The states are built on handles from m_ui, and the
    // window takes pointers to all of them. Destruction runs backwards, so the model tester and
    // the page go before the states they point to.
    test::UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
    ProfilesState m_profiles{m_ui.prefsHandle()};
    test::StackWindow m_window{{.app = &m_ui.state(), .settings = &m_settings, .profiles = &m_profiles}};
    ProfilesPageModel m_page;
    // Watches the row model throughout each test and checks that its change signals agree with its
    // contents.
    QAbstractItemModelTester m_tester{m_page.rows()};
};

} // namespace

TEST_F(ProfilesPageTest, EightProfilesAreTheLimitUntilOneIsDeleted)
{
    EXPECT_TRUE(m_page.canAdd());
    // Starts at 2 because the main profile already exists: seven are added, "Viewer 2" to "Viewer
    // 8", which makes eight.
    for (int i = 2; i <= kMaxProfiles; ++i)
        m_profiles.add(QStringLiteral("Viewer %1").arg(i), false);
    ASSERT_EQ(m_page.rows()->rowCount(), 8);
    EXPECT_FALSE(m_page.canAdd());
    EXPECT_EQ(m_page.addSubtitle(), "The limit is eight profiles");
    // The task has to finish without anyone answering a dialog, so awaiting it here also shows
    // that the limit is checked before one opens.
    EXPECT_EQ(awaitTask(m_page.add(context())), std::nullopt) << "no dialog opens";
    EXPECT_FALSE(shown(QStringLiteral("nameField")));

    const Profile last = m_profiles.profiles().back();
    // Rows count from zero, so 7 is the eighth profile, "Viewer 8", the one copied into `last` for
    // the check after its deletion.
    m_page.editProfile(context(), 7);
    ASSERT_TRUE(press(QStringLiteral("deleteProfile")));
    ASSERT_TRUE(waitFor(QStringLiteral("action")));
    EXPECT_EQ(find(QStringLiteral("title"))->property("text").toString(), "Delete \"Viewer 8\"?");
    EXPECT_EQ(find(QStringLiteral("message"))->property("text").toString(),
              "Its My List, history and resume positions are deleted from this device.");
    EXPECT_EQ(find(QStringLiteral("action"))->property("text").toString(), "Delete");
    ASSERT_TRUE(press(QStringLiteral("action")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_page.rows()->rowCount() == 7; }, 5000));
    EXPECT_FALSE(profile(last.id));
    EXPECT_TRUE(m_page.canAdd());
    EXPECT_EQ(m_page.addSubtitle(), "Each profile keeps its own My List, history and resume positions");
}

TEST_F(ProfilesPageTest, OneProfileOffersNeitherThePickerNorDelete)
{
    ASSERT_EQ(m_page.rows()->rowCount(), 1);
    EXPECT_EQ(titles(), QStringList{"Main  ·  in use"});
    EXPECT_FALSE(m_page.canPick());
    m_page.pickProfile();
    EXPECT_EQ(m_window.depth(), 1);

    struct Case {
        const char *name;
        int row;
        bool use;
        bool remove;
    };
    const Case alone[] = {{"the only profile", 0, false, false}};
    const Case two[] = {{"the current of two", 0, false, true}, {"the other of two", 1, true, true}};
    // Waits for the rename button, expected in each case, before checking which others are absent;
    // otherwise a dialog not yet open would pass. Escape then closes it for the next case. A
    // failed ASSERT here leaves the lambda, not the whole test.
    auto check = [&](const Case &c) {
        m_page.editProfile(context(), c.row);
        ASSERT_TRUE(waitFor(QStringLiteral("renameProfile"))) << c.name;
        EXPECT_EQ(shown(QStringLiteral("useProfile")), c.use) << c.name;
        EXPECT_EQ(shown(QStringLiteral("deleteProfile")), c.remove) << c.name;
        EXPECT_FALSE(shown(QStringLiteral("lockedSwitch"))) << c.name << ": no PIN";
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(closed(QStringLiteral("renameProfile"))) << c.name;
    };
    for (const Case &c : alone)
        check(c);
    // Without a second profile nothing is removed, whoever asks.
    EXPECT_FALSE(awaitTask(m_page.remove(context(), m_profiles.current())));

    m_profiles.add(QStringLiteral("Sam"), false);
    EXPECT_EQ(titles(), (QStringList{"Main  ·  in use", "Sam"}));
    EXPECT_TRUE(m_page.canPick());
    for (const Case &c : two)
        check(c);
    // The same call that left the depth at 1 with a single profile now pushes the picker, which
    // makes it 2.
    m_page.pickProfile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
    EXPECT_EQ(m_window.top()->objectName(), "profilePickerPage");
}

TEST_F(ProfilesPageTest, RemovingThePinClearsTheLockTags)
{
    m_profiles.setPin(QStringLiteral("2468"));
    const Profile kid = m_profiles.add(QStringLiteral("Mia"), true);
    // The two empty arguments leave those fields as they are; the two true ones turn on the lock
    // and the own settings, as the tags below show.
    m_profiles.update(kid.copyWith(std::nullopt, std::nullopt, true, true));
    EXPECT_EQ(tags(), (QStringList{"Own My List, history and resume positions", "Kids · PIN to open · Own settings"}));
    EXPECT_TRUE(m_page.hasPin());

    // A wrong PIN, then leaving the pad, changes nothing.
    m_page.removePin(context());
    ASSERT_TRUE(typePin(QStringLiteral("Current PIN"), QStringLiteral("1111")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(QStringLiteral("error"))->property("text").toString() == "Wrong PIN"; }, 5000));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(closed(QStringLiteral("pinPad")));
    EXPECT_TRUE(m_profiles.hasPin());
    EXPECT_EQ(m_window.notice(), "");

    m_page.removePin(context());
    ASSERT_TRUE(typePin(QStringLiteral("Current PIN"), QStringLiteral("2468")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_profiles.hasPin(); }, 5000));
    EXPECT_EQ(tags(), (QStringList{"Own My List, history and resume positions", "Kids · Own settings"}));
    // Checked on the profile itself, because the tags cannot tell: without a PIN they leave out
    // "PIN to open" even when the flag is still set.
    EXPECT_FALSE(profile(kid.id)->locked) << "removing the PIN clears every locked flag";
    EXPECT_EQ(m_window.notice(), "PIN removed");
}

TEST_F(ProfilesPageTest, AKidsProfileAddedWithoutAPinBringsTheHint)
{
    struct Case {
        const char *name;
        const char *typed;
        bool kids;
        bool pin;
        bool cancel;
        const char *added;
        const char *notice;
    };
    // The cases share one growing list, so their order counts. Main, Mia and Sam make three, hence
    // the nameless one becomes "Profile 4". The cancelled case adds none, and the case with a PIN
    // comes last because the PIN stays set.
    const Case cases[] = {
        {"kids, no PIN", "  Mia  ", true, false, false, "Mia", "Set a PIN below so children cannot leave this profile"},
        {"grown-up, no PIN", "Sam", false, false, false, "Sam", ""},
        {"no name", "", false, false, false, "Profile 4", ""},
        {"cancelled", "Nobody", true, false, true, nullptr, ""},
        {"kids with a PIN", "Leo", true, true, false, "Leo", ""},
    };
    for (const Case &c : cases) {
        clearNotice();
        if (c.pin)
            m_profiles.setPin(QStringLiteral("2468"));
        const std::size_t before = m_profiles.profiles().size();
        m_page.addProfile(context());
        QQuickItem *field = waitFor(QStringLiteral("nameField"));
        ASSERT_TRUE(field) << c.name;
        EXPECT_EQ(field->property("maxLength").toInt(), 20) << c.name;
        field->setProperty("text", QString::fromUtf8(c.typed));
        if (c.kids) {
            ASSERT_TRUE(press(QStringLiteral("kidsSwitch"))) << c.name;
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return find(QStringLiteral("kidsSwitch"))->property("checked").toBool(); }, 5000))
                << c.name;
        }
        ASSERT_TRUE(press(c.cancel ? QStringLiteral("cancel") : QStringLiteral("add"))) << c.name;
        ASSERT_TRUE(closed(QStringLiteral("kidsSwitch"))) << c.name;
        // Gives the page time to act on the closed dialog. That nothing was added, or that no
        // notice came, cannot be polled for, so a fixed pause has to do.
        QTest::qWait(50);
        if (!c.added) {
            EXPECT_EQ(m_profiles.profiles().size(), before) << c.name;
        } else {
            ASSERT_EQ(m_profiles.profiles().size(), before + 1) << c.name;
            EXPECT_EQ(m_profiles.profiles().back().name, QString::fromUtf8(c.added)) << c.name;
            EXPECT_EQ(m_profiles.profiles().back().kids, c.kids) << c.name;
        }
        EXPECT_EQ(m_window.notice(), QString::fromUtf8(c.notice)) << c.name;
    }
}

TEST_F(ProfilesPageTest, APinIsSetAndChangedOnlyAfterTheRightCurrentOne)
{
    EXPECT_FALSE(m_page.hasPin());
    m_page.setPin(context());
    ASSERT_TRUE(typePin(QStringLiteral("Choose a PIN"), QStringLiteral("2468")));
    ASSERT_TRUE(typePin(QStringLiteral("Enter it again"), QStringLiteral("2468")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_page.hasPin(); }, 5000));
    EXPECT_EQ(m_window.notice(), "PIN set");
    EXPECT_EQ(m_profiles.checkPin(QStringLiteral("2468")), PinResult::ok);

    // A wrong current PIN never gets as far as the new one.
    clearNotice();
    m_page.changePin(context());
    ASSERT_TRUE(typePin(QStringLiteral("Current PIN"), QStringLiteral("1357")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(QStringLiteral("error"))->property("text").toString() == "Wrong PIN"; }, 5000));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(closed(QStringLiteral("pinPad")));
    // A pad for the new PIN would open only after the first has closed, so its absence is checked
    // after a pause and not at once.
    QTest::qWait(200);
    EXPECT_FALSE(shown(QStringLiteral("pinPad"))) << "no pad for a new PIN";
    EXPECT_EQ(m_window.notice(), "");
    EXPECT_EQ(m_profiles.checkPin(QStringLiteral("2468")), PinResult::ok);

    m_page.changePin(context());
    ASSERT_TRUE(typePin(QStringLiteral("Current PIN"), QStringLiteral("2468")));
    ASSERT_TRUE(typePin(QStringLiteral("Choose a new PIN"), QStringLiteral("1357")));
    ASSERT_TRUE(typePin(QStringLiteral("Enter it again"), QStringLiteral("1357")));
    // The notice is waited for because the last digit is typed before the page has finished; only
    // then is the new PIN checked against the state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.notice() == "PIN changed"; }, 5000));
    EXPECT_EQ(m_profiles.checkPin(QStringLiteral("1357")), PinResult::ok);
}

TEST_F(ProfilesPageTest, TheEditDialogStoresItsSwitchesAtOnceAndRenames)
{
    const Profile sam = m_profiles.add(QStringLiteral("Sam"), false);
    m_page.editProfile(context(), 1);
    ASSERT_TRUE(waitFor(QStringLiteral("renameProfile")));
    struct Case {
        const char *name;
        // A pointer to the member lets one loop check a different flag of the profile for each
        // switch.
        bool Profile::*flag;
    };
    const Case cases[] = {{"kidsSwitch", &Profile::kids}, {"ownSettingsSwitch", &Profile::ownSettings}};
    for (const Case &c : cases) {
        ASSERT_TRUE(press(QString::fromUtf8(c.name))) << c.name;
        // Fetches the profile afresh at each poll; `sam` is a copy from before the switches and
        // would stay false. Nothing has been saved or closed at this point, so the switch alone
        // must have stored the flag.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (*profile(sam.id)).*c.flag; }, 5000)) << c.name << " stored at once";
        EXPECT_TRUE(find(QString::fromUtf8(c.name))->property("checked").toBool()) << c.name;
        EXPECT_TRUE(shown(QStringLiteral("renameProfile"))) << c.name << ": the dialog stays";
    }
    EXPECT_EQ(tags().at(1), "Kids · Own settings");

    // A blank name changes nothing; a name with blanks around it is trimmed.
    for (const char *typed : {"   ", "  Samuel  "}) {
        // Opens the edit dialog again only if the last rename closed it, so the loop does not
        // depend on which of the two happens.
        if (!shown(QStringLiteral("renameProfile")))
            m_page.editProfile(context(), 1);
        ASSERT_TRUE(press(QStringLiteral("renameProfile"))) << typed;
        QQuickItem *field = waitFor(QStringLiteral("nameField"));
        ASSERT_TRUE(field) << typed;
        // The field starts with the stored name. In the second round it still reads "Sam", which
        // shows that the blank name was turned down.
        EXPECT_EQ(field->property("text").toString(), profile(sam.id)->name) << typed;
        field->setProperty("text", QString::fromUtf8(typed));
        ASSERT_TRUE(press(QStringLiteral("save"))) << typed;
        ASSERT_TRUE(closed(QStringLiteral("nameField"))) << typed;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return profile(sam.id)->name == "Samuel"; }, 5000));

    // "Use this profile" switches to it; a Kids profile is left only with the PIN, which is not set.
    m_page.editProfile(context(), 1);
    ASSERT_TRUE(press(QStringLiteral("useProfile")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_profiles.currentId() == sam.id; }, 5000));
    EXPECT_EQ(titles(), (QStringList{"Main", "Samuel  ·  in use"}));
}

TEST_F(ProfilesPageTest, DeletingTheCurrentProfileLeavesNoneOfItsListsOnTheDevice)
{
    const QString file = m_ui.cacheFolder() + QStringLiteral("/preferences.json");
    // Flushes first, so that changes still waiting to be written are in the file, then reads it
    // whole. The file check is an EXPECT because an ASSERT cannot be used in a lambda that returns
    // a value.
    auto stored = [&] {
        m_ui.prefsHandle()->flush();
        QFile text(file);
        EXPECT_TRUE(text.open(QIODevice::ReadOnly));
        return QString::fromUtf8(text.readAll());
    };
    struct Case {
        const char *name;
        // Of the three profiles: the deleted one, and the one current afterwards.
        int deleted;
        int nowCurrent;
    };
    // Deleting the last of three makes the first current; then deleting the first, "main".
    const Case cases[] = {{"the last", 2, 0}, {"main", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three profiles, each with lists of its own.
        while (m_profiles.profiles().size() < 3)
            m_profiles.add(QStringLiteral("Viewer %1").arg(m_profiles.profiles().size() + 1), false);
        QStringList ids;
        for (const Profile &p : m_profiles.profiles())
            ids << p.id;
        // The indices in the cases count on "main" being first. The case that deletes it therefore
        // runs last, after the other has left it in place.
        ASSERT_EQ(ids.front(), kDefaultProfileId);
        for (const QString &id : ids) {
            // Searches and collections are stored for the current profile, so each one is selected
            // before its own are written. Profiles left from the first case remember the same
            // search again, which still leaves one entry.
            m_profiles.select(id);
            m_ui.state().rememberSearch(QStringLiteral("search-of-") + id);
            (void)m_ui.state().createCollection(QStringLiteral("collection-of-") + id);
        }
        const QString gone = ids[c.deleted];
        m_profiles.select(gone);
        // Shows that the text does reach the file, without which its absence after the deletion
        // would prove nothing.
        ASSERT_TRUE(stored().contains(QStringLiteral("search-of-") + gone));

        m_page.editProfile(context(), c.deleted);
        ASSERT_TRUE(press(QStringLiteral("deleteProfile")));
        ASSERT_TRUE(press(QStringLiteral("action")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_profiles.profiles().size() == 2; }, 5000));
        // `ids` keeps the positions from before the deletion. With "main" at 0 gone, ids[1] is the
        // profile that has moved to the front.
        EXPECT_EQ(m_profiles.currentId(), ids[c.nowCurrent]);
        EXPECT_EQ(m_ui.state().lists().profileId(), ids[c.nowCurrent]);
        EXPECT_EQ(m_ui.state().lists().searches(), QStringList{QStringLiteral("search-of-") + ids[c.nowCurrent]});

        const QString text = stored();
        EXPECT_FALSE(text.contains(QStringLiteral("search-of-") + gone));
        EXPECT_FALSE(text.contains(QStringLiteral("collection-of-") + gone));
        // Finds a leftover key even if its value holds neither of the two texts searched for
        // above. The check is made only for profiles other than "main".
        if (gone != kDefaultProfileId)
            EXPECT_FALSE(text.contains(QLatin1Char(':') + gone)) << "no key of the deleted profile";
        // The other two profiles must keep both their search and their collection, so a deletion
        // that cleared too much would fail here.
        for (const QString &id : ids) {
            if (id == gone)
                continue;
            EXPECT_TRUE(text.contains(QStringLiteral("search-of-") + id)) << id.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("collection-of-") + id)) << id.toStdString();
        }
    }
}
