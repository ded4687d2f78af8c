// The playback and subtitle settings pages as the settings screen shows them, over a real
// SettingsState and ProfilesState on a real preferences file: what each row stores and in which
// kind, a value no choice holds, a profile with its own settings, the shader row and the page it
// opens, the sliders' range and steps, the colour dots and the preview following the settings.
#include "screens/settings/playback_pages.h"

#include "models/preferred_languages.h"
#include "platform/json_preferences_store.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/state_wiring.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Runs the pages over settings and profiles that share one store on a file in a temporary
// directory, so a test can follow a tap from the row to the setting and on to the written file.
// Each test starts without a file, and so from the defaults.
class PlaybackPagesTest : public ::testing::Test
{
protected:
    // Both states are initialised before they are wired together. The wiring is what lets a newly
    // selected profile change what the settings return, which the profile test relies on.
    void SetUp() override
    {
        QCoro::waitFor(m_settings.init());
        m_profiles.init();
        test::wireSettings(m_settings, m_profiles);
    }

    // A page as the settings screen builds it, in the window's first page.
    QQuickItem *page(const char *type)
    {
        // May be called more than once in a test: the pages then lie in the same parent, and
        // find() reaches the rows of each.
        QQmlComponent component(m_window.view().engine());
        component.setData("import QtQuick\nimport Brintle\n" + QByteArray(type) + " { width: 900; height: 700 }\n",
                          QUrl());
        auto *made = qobject_cast<QQuickItem *>(component.create());
        // Only an EXPECT, because the stopping kind cannot be used in a function that returns a
        // value. A failure returns null, so callers assert the result.
        EXPECT_TRUE(made) << component.errorString().toStdString();
        if (made) {
            // The object parent owns the page; the item parent puts it into the scene, where
            // find() and the focus can reach it.
            made->setParent(m_window.page());
            made->setParentItem(m_window.page());
        }
        return made;
    }
    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    static QString label(QQuickItem *row) { return row->property("choiceLabel").toString(); }
    // Opens a choice row's dialog as a click would, and waits for its entries.
    ::testing::AssertionResult open(QQuickItem *row)
    {
        // The row must not be null. The dialog counts as open only when one of its entries has the
        // focus, since tests go on to send keys to it.
        QMetaObject::invokeMethod(row, "tap");
        return test::eventually(
            [&] {
                const QQuickItem *item = m_window.view().activeFocusItem();
                return item && item->objectName().startsWith(QStringLiteral("choice"));
            },
            [&] { return m_window.focused(); }, std::chrono::seconds(5));
    }
    // The labels of the open dialog's entries, and which one is marked.
    QStringList entries(int *marked = nullptr)
    {
        QStringList labels;
        // Has no upper bound and stops at the first missing number, so entries must be named
        // choice0, choice1 and so on without a gap. With no dialog open the list is empty.
        for (int i = 0;; ++i) {
            QQuickItem *entry = find(QStringLiteral("choice") + QString::number(i));
            if (!entry)
                break;
            labels << entry->property("label").toString();
            // The index is written only when a check is visible. Callers start it at -1, so that
            // -1 afterwards means nothing is marked.
            if (marked && entry->findChild<QQuickItem *>(QStringLiteral("check"))->isVisible())
                *marked = i;
        }
        return labels;
    }
    // Waits until the open dialog is gone, with what it answered handled.
    ::testing::AssertionResult dialogGone()
    {
        // Entry 0 exists in every choice dialog with entries, so its absence stands for the whole
        // dialog.
        return test::eventually([&] { return find(QStringLiteral("choice0")) == nullptr; },
                                [] { return QStringLiteral("the choice dialog is still there"); },
                                std::chrono::seconds(5));
    }
    // Chooses an entry of the open dialog and waits for it to close.
    void choose(int entry)
    {
        // Needs a dialog already opened with open(). The chosen value may be stored a moment after
        // the dialog has gone, so tests wait for the setting as well.
        QMetaObject::invokeMethod(find(QStringLiteral("choice") + QString::number(entry)), "tap");
        ASSERT_TRUE(dialogGone());
    }
    [[nodiscard]] QJsonObject file()
    {
        // Changes may still be waiting in the store; without the flush the file could be missing
        // or older than the settings.
        EXPECT_TRUE(m_prefs->flush());
        QFile stored(m_dir.filePath(QStringLiteral("preferences.json")));
        EXPECT_TRUE(stored.open(QIODevice::ReadOnly));
        // Text that is not valid JSON gives an empty object here, so the values looked up
        // afterwards are undefined and do not match.
        return QJsonDocument::fromJson(stored.readAll()).object();
    }
    // Drags a slider to `value` as a hand would: each position it passes is reported.
    static void slide(QQuickItem *row, double value)
    {
        auto *slider = row->property("slider").value<QQuickItem *>();
        ASSERT_TRUE(slider);
        // Setting the value from code does not count as a user's move, so the slider's moved
        // signal is raised by hand afterwards. The value comes first because the row reads it when
        // the signal arrives.
        slider->setProperty("value", value);
        QMetaObject::invokeMethod(slider, "moved");
    }

    // The order of these members matters. They are built from top to bottom and destroyed the
    // other way round, so the directory outlives the store that writes into it, and the window,
    // which holds a pointer to the settings, goes first.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    // Shares its store with the profiles below. The fake key store keeps the test away from the
    // system's own.
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    ProfilesState m_profiles{m_prefs};
    test::StackWindow m_window{{.settings = &m_settings}};
};

TEST_F(PlaybackPagesTest, EachChoiceRowStoresItsValueInTheSettingsKind)
{
    ASSERT_TRUE(page("PlaybackPage"));
    // One choice to make: the row, which is also the setting's key, the entry to pick, the value
    // with its exact type, and the label the row shows afterwards.
    struct Case {
        const char *row;
        int entry;
        QVariant stored;
        const char *label;
    };
    // Some rows come twice, so that the second choice has to replace the first: audioLang goes
    // from French back to Automatic, which stores an empty text, and bufferSecs goes from 60 to 5.
    const Case cases[] = {
        {"aspect", 3, QStringLiteral("fill"), "Fill the screen"},
        {"speed", 0, 0.5, "0.5×"},
        {"speed", 5, 2.0, "2×"},
        {"seekSecs", 2, qint64(30), "30 seconds"},
        {"skipSecs", 2, qint64(120), "2 minutes"},
        {"controlsHideSecs", 4, qint64(0), "Never"},
        {"audioLang", 3, QStringLiteral("fr,fre,fra"), "French"},
        {"audioLang", 0, QString(), "Automatic"},
        {"subLang", 12, QStringLiteral("hi,hin"), "Hindi"},
        {"decoder", 1, QStringLiteral("software"), "Software"},
        {"bufferSecs", 2, qint64(60), "High"},
        {"bufferSecs", 0, qint64(5), "Low"},
    };
    for (const Case &c : cases) {
        QQuickItem *row = find(QString::fromLatin1(c.row));
        ASSERT_TRUE(row) << c.row;
        ASSERT_TRUE(open(row)) << c.row;
        choose(c.entry);
        EXPECT_TRUE(test::eventually([&] { return m_settings.value(QString::fromLatin1(c.row)) == c.stored; },
                                     [&] { return m_settings.value(QString::fromLatin1(c.row)).toString(); },
                                     std::chrono::seconds(5)))
            << c.row;
        const QVariant stored = m_settings.value(QString::fromLatin1(c.row));
        EXPECT_EQ(stored, c.stored) << c.row << " " << c.label;
        // Variants of different number types can compare equal, such as a qint64 30 and a double
        // 30.0, so the type is checked on its own.
        EXPECT_EQ(stored.typeId(), c.stored.typeId()) << c.row << " keeps the setting's kind";
        EXPECT_EQ(label(row), QString::fromUtf8(c.label)) << c.row;
        // Compared by value only, because JSON has a single number type and does not keep the
        // setting's kind.
        EXPECT_EQ(file().value(QString::fromLatin1(c.row)).toVariant(), c.stored.isNull() ? QString() : c.stored)
            << c.row << " is written at once";
    }
}

TEST_F(PlaybackPagesTest, BothLanguageRowsOfferTheSameThirteenLanguages)
{
    ASSERT_TRUE(page("PlaybackPage"));
    // Built from the same table as the code under test, so a changed label needs no change here.
    // The count of 13 below is fixed, and adding a language means updating it.
    QStringList expected;
    for (const PreferredLanguage &language : kPreferredLanguages)
        expected << QString::fromUtf8(language.label);
    ASSERT_EQ(expected.size(), 13);
    for (const char *name : {"audioLang", "subLang"}) {
        ASSERT_TRUE(open(find(QString::fromLatin1(name)))) << name;
        // Starts at -1, which entries() leaves alone if nothing is marked, so 0 below can only
        // come from a visible check.
        int marked = -1;
        EXPECT_EQ(entries(&marked), expected) << name;
        EXPECT_EQ(marked, 0) << name << ": nothing stored is \"Automatic\"";
        // Escape closes the dialog without choosing. The wait after it matters because the second
        // row's dialog uses the same entry names.
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(dialogGone());
    }
}

TEST_F(PlaybackPagesTest, AValueNoChoiceHoldsShowsCustomWithNothingMarked)
{
    ASSERT_TRUE(page("PlaybackPage"));
    // Neither 1.1 nor 7 is among the choices, as can happen with a value that was not picked on
    // this page. They are set directly because no row could store them.
    m_settings.set(QStringLiteral("speed"), 1.1);
    m_settings.set(QStringLiteral("seekSecs"), 7);
    for (const char *name : {"speed", "seekSecs"}) {
        QQuickItem *row = find(QString::fromLatin1(name));
        EXPECT_EQ(label(row), "Custom") << name;
        ASSERT_TRUE(open(row)) << name;
        int marked = -1;
        EXPECT_FALSE(entries(&marked).isEmpty());
        EXPECT_EQ(marked, -1) << name;
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(dialogGone());
    }
    // Opening the dialog and leaving it must not move the value to the nearest entry.
    EXPECT_DOUBLE_EQ(m_settings.speed(), 1.1) << "looking changes nothing";
}

TEST_F(PlaybackPagesTest, EverySwitchFlipsItsOwnSetting)
{
    ASSERT_TRUE(page("PlaybackPage"));
    // Both pages are needed because the keys in the list are spread over them: subBold and subBg,
    // for one, are switches on the subtitles page.
    ASSERT_TRUE(page("SubtitlesPage"));
    for (const char *key : {"autoResume", "autoplayNext", "creditsNext", "watchPage", "pauseOnLeave", "subsOn",
                            "fastStart", "subBold", "subBg"}) {
        QQuickItem *row = find(QString::fromLatin1(key));
        ASSERT_TRUE(row) << key;
        // Reads the starting value instead of assuming a default, so the test holds for switches
        // that start on and for those that start off.
        const bool before = m_settings.value(QString::fromLatin1(key)).toBool();
        QMetaObject::invokeMethod(row, "tap");
        EXPECT_EQ(m_settings.value(QString::fromLatin1(key)).toBool(), !before) << key;
        EXPECT_EQ(row->property("checked").toBool(), !before) << key << ": the switch shows the stored value";
        EXPECT_EQ(file().value(QString::fromLatin1(key)).toBool(), !before) << key;
        // A second tap has to bring the first value back. A switch that could only be turned one
        // way would pass the checks above and fail here.
        QMetaObject::invokeMethod(row, "tap");
        EXPECT_EQ(m_settings.value(QString::fromLatin1(key)).toBool(), before) << key;
    }
}

TEST_F(PlaybackPagesTest, AProfileWithItsOwnSettingsChangesOnlyItsLookAndLanguages)
{
    // An empty optional leaves that field of the copy as it is; the last argument gives the
    // profile settings of its own. The copy changes nothing until update() stores it, which has to
    // come before the profile is selected.
    const Profile own =
        m_profiles.add(QStringLiteral("Mia"), false).copyWith(std::nullopt, std::nullopt, std::nullopt, true);
    m_profiles.update(own);
    m_profiles.select(own.id);
    // Without an overlay every change below would go into the shared settings, and the rest of the
    // test would say nothing about profiles.
    ASSERT_TRUE(m_settings.hasOverlay());
    ASSERT_TRUE(page("PlaybackPage"));
    ASSERT_TRUE(page("SubtitlesPage"));

    ASSERT_TRUE(open(find(QStringLiteral("audioLang"))));
    choose(2);
    // Waits before the next dialog is opened, so the language is stored under this profile before
    // anything else happens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings.audioLang() == "es,spa"; }, 5000));
    ASSERT_TRUE(open(find(QStringLiteral("bufferSecs"))));
    choose(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings.bufferSecs() == 60; }, 5000));
    // A slider stores its value while it is moved, with no dialog in between, so the size can be
    // read right away.
    slide(find(QStringLiteral("subSize")), 50);
    EXPECT_EQ(m_settings.audioLang(), "es,spa");
    EXPECT_EQ(m_settings.bufferSecs(), 60);
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 50);

    // The main profile never had its language or size changed, so it shows the defaults, an empty
    // language and 36. The buffer is not part of a profile's own settings, so the 60 chosen under
    // the other profile holds here too.
    m_profiles.select(QStringLiteral("main"));
    EXPECT_EQ(m_settings.audioLang(), "") << "the main profile keeps its own language";
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 36) << "and its own subtitle size";
    EXPECT_EQ(m_settings.bufferSecs(), 60) << "the buffer is shared by every profile";
    EXPECT_EQ(label(find(QStringLiteral("audioLang"))), "Automatic") << "the page follows the switch";

    // Going back shows that the profile's values were kept while another one was selected, and not
    // thrown away with the switch.
    m_profiles.select(own.id);
    EXPECT_EQ(m_settings.audioLang(), "es,spa");
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 50);
}

TEST_F(PlaybackPagesTest, TheShaderRowCountsWhatIsOnAndOpensTheShaderPage)
{
    ASSERT_TRUE(page("PlaybackPage"));
    QQuickItem *row = find(QStringLiteral("shaders"));
    ASSERT_TRUE(row);
    // The part of the subtitle that stays the same; only the number in front of it follows the
    // list of enabled shaders.
    const QString rest = QStringLiteral(" enabled · sharpen, vibrance, grain, custom GLSL");
    EXPECT_EQ(row->property("subtitle").toString(), "0" + rest);
    // Sets only the enabled list, so the number has to follow its length: 1 here, then 2, then 0
    // for an empty list.
    m_settings.setShaders({.enabled = QStringList{QStringLiteral("vibrance")}});
    EXPECT_EQ(row->property("subtitle").toString(), "1" + rest);
    m_settings.setShaders({.enabled = QStringList{QStringLiteral("vibrance"), QStringLiteral("grain")}});
    EXPECT_EQ(row->property("subtitle").toString(), "2" + rest);
    m_settings.setShaders({.enabled = QStringList{}});
    EXPECT_EQ(row->property("subtitle").toString(), "0" + rest);

    QMetaObject::invokeMethod(row, "tap");
    ASSERT_TRUE(test::eventually([&] { return m_window.depth() == 2; },
                                 [&] { return QString::number(m_window.depth()); }, std::chrono::seconds(10)));
    EXPECT_EQ(m_window.top()->objectName(), "shaderScreen");
    // Its switches are the settings' own: the row counts what was switched there.
    QQuickItem *toggle = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Searched in two steps, first the shader by its id and then the switch inside it,
            // because the name "switch" alone does not say which shader it belongs to.
            QQuickItem *shader = test::findItem(m_window.top(), QStringLiteral("shader_sharpen"));
            toggle = shader ? test::findItem(shader, QStringLiteral("switch")) : nullptr;
            return toggle != nullptr;
        },
        5000));
    QMetaObject::invokeMethod(toggle, "tap");
    // The playback page lies under the shader page at this point and its row still has to follow:
    // from 0 to 1 with one shader switched on.
    EXPECT_EQ(row->property("subtitle").toString(), "1" + rest);
    EXPECT_TRUE(m_window.navigator().back());
    EXPECT_TRUE(test::eventually([&] { return m_window.depth() == 1; },
                                 [&] { return QString::number(m_window.depth()); }, std::chrono::seconds(10)));
}

TEST_F(PlaybackPagesTest, OnTheShaderPageARemoteMovesARowItLifted)
{
    ASSERT_TRUE(page("PlaybackPage"));
    QMetaObject::invokeMethod(find(QStringLiteral("shaders")), "tap");
    // Looks the row up at every use instead of keeping a pointer, as moving it may rebuild the
    // list's items. Until the shader page is on the stack the depth is not 2 and the answer is
    // null, which the wait below relies on.
    auto rowOf = [&](const char *id) -> QQuickItem * {
        QQuickItem *shader =
            m_window.depth() == 2 ? test::findItem(m_window.top(), QStringLiteral("shader_") + id) : nullptr;
        return shader ? test::findItem(shader, QStringLiteral("shaderRow")) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("sharpen") != nullptr; }, 5000));
    // The keys go to whatever has the focus, so the row must have it before the first one is sent.
    rowOf("sharpen")->forceActiveFocus();
    ASSERT_TRUE(m_window.focusReaches([&] { return rowOf("sharpen"); }));

    QTest::keyClick(&m_window.view(), Qt::Key_Menu);
    EXPECT_TRUE(test::findItem(rowOf("sharpen"), QStringLiteral("liftMark"))->isVisible());
    QTest::keyClick(&m_window.view(), Qt::Key_Down);
    QTest::keyClick(&m_window.view(), Qt::Key_Down);
    // Each Down moves the lifted row one place: sharpen starts first, passes vibrance, then warm,
    // and ends third, before grain.
    EXPECT_EQ(m_settings.shaderOrder(), QStringList({"vibrance", "warm", "sharpen", "grain"}));
    EXPECT_TRUE(m_window.focusReaches([&] { return rowOf("sharpen"); })) << "the focus goes with the row";
    // Return has two meanings on this row: while it is lifted, it sets the row down and must not
    // also switch the shader on.
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    EXPECT_FALSE(test::findItem(rowOf("sharpen"), QStringLiteral("liftMark"))->isVisible());
    EXPECT_TRUE(m_settings.enabledShaders().isEmpty()) << "setting it down switched nothing on";
    // The same key as before, now with nothing lifted: it may move the focus, but the order has to
    // stay.
    QTest::keyClick(&m_window.view(), Qt::Key_Down);
    EXPECT_EQ(m_settings.shaderOrder(), QStringList({"vibrance", "warm", "sharpen", "grain"}))
        << "set down, Down moves the row no more";
}

TEST_F(PlaybackPagesTest, TheSizeSliderKeepsItsRangeAndStoresEveryStep)
{
    ASSERT_TRUE(page("SubtitlesPage"));
    QQuickItem *row = find(QStringLiteral("subSize"));
    ASSERT_TRUE(row);
    auto *slider = row->property("slider").value<QQuickItem *>();
    auto *title = test::findItem(row, QStringLiteral("sliderTitle"));
    ASSERT_TRUE(slider && title);
    EXPECT_EQ(title->property("text").toString(), "Size: 36");
    EXPECT_DOUBLE_EQ(slider->property("stepSize").toDouble(), 2.0);

    // The arrow keys walk it in steps of 2, each one stored, and stop at the ends.
    slider->forceActiveFocus();
    // From the default 36 the keys go to 38, back to 36 and on to 34, and each press is stored at
    // once.
    QTest::keyClick(&m_window.view(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 38);
    QTest::keyClick(&m_window.view(), Qt::Key_Left);
    QTest::keyClick(&m_window.view(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 34);
    EXPECT_EQ(title->property("text").toString(), "Size: 34");
    // From 34 down to 20 takes 7 presses and from 20 up to 64 takes 22. The loops send 20 and 30,
    // so the extra presses push against each end.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&m_window.view(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 20) << "the bottom end";
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&m_window.view(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(m_settings.subSize(), 64) << "the top end";
    EXPECT_DOUBLE_EQ(file().value(QStringLiteral("subSize")).toDouble(), 64);

    // A size from a backup beyond the range: the slider at its end, the title tells the truth.
    m_settings.set(QStringLiteral("subSize"), 70.0);
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 64);
    EXPECT_EQ(title->property("text").toString(), "Size: 70");
}

TEST_F(PlaybackPagesTest, TheDistanceSliderShowsPixels)
{
    ASSERT_TRUE(page("SubtitlesPage"));
    QQuickItem *row = find(QStringLiteral("subBottom"));
    ASSERT_TRUE(row);
    auto *title = test::findItem(row, QStringLiteral("sliderTitle"));
    EXPECT_EQ(title->property("text").toString(), "Distance from bottom: 48 px");
    auto *slider = row->property("slider").value<QQuickItem *>();
    EXPECT_DOUBLE_EQ(slider->property("stepSize").toDouble(), 10.0);
    // Goes through the slider as a drag does, so this checks the whole way from the slider to the
    // setting and back to the title with its unit.
    slide(row, 160);
    EXPECT_DOUBLE_EQ(m_settings.subBottom(), 160);
    EXPECT_EQ(title->property("text").toString(), "Distance from bottom: 160 px");
}

TEST_F(PlaybackPagesTest, EachColourDotStoresItsValueAndShowsTheCheck)
{
    ASSERT_TRUE(page("SubtitlesPage"));
    // Colours with alpha first and fully opaque; the first is 0xFFFFFFFF, white. They do not fit a
    // signed 32-bit number, hence the 64-bit type. The order is that of the dots, color0 to
    // color5.
    const qint64 values[] = {4294967295LL, 0xFFFFEB3BLL, 0xFF00E5FFLL, 0xFF76FF03LL, 0xFFFFA726LL, 0xFFFF80ABLL};
    auto checked = [&] {
        // Collects every dot whose check is visible instead of the first one, so a check left on
        // an earlier dot makes the comparison fail.
        QList<int> dots;
        for (int i = 0; i < 6; ++i)
            if (find(QStringLiteral("color") + QString::number(i))->findChild<QQuickItem *>("check")->isVisible())
                dots << i;
        return dots;
    };
    EXPECT_EQ(checked(), QList<int>{0}) << "white is the default";
    // Runs backwards because dot 0 is already the stored default. Starting at 5 makes every tap a
    // real change, including the last one back to white.
    for (int i = 5; i >= 0; --i) {
        QMetaObject::invokeMethod(find(QStringLiteral("color") + QString::number(i)), "tap");
        EXPECT_EQ(m_settings.subColor(), values[i]) << i;
        EXPECT_EQ(file().value(QStringLiteral("subColor")).toVariant().toLongLong(), values[i]) << i;
        EXPECT_EQ(checked(), QList<int>{i});
    }
    // An opaque colour that none of the six dots holds.
    m_settings.set(QStringLiteral("subColor"), qint64(0xFF123456));
    EXPECT_TRUE(checked().isEmpty()) << "a colour from elsewhere marks no dot";
}

TEST_F(PlaybackPagesTest, ThePreviewFollowsTheSettingsWhileASliderMoves)
{
    ASSERT_TRUE(page("SubtitlesPage"));
    QQuickItem *text = find(QStringLiteral("previewText"));
    QQuickItem *box = find(QStringLiteral("previewBox"));
    ASSERT_TRUE(text && box);
    auto pixels = [&] { return text->property("font").value<QFont>().pixelSize(); };
    EXPECT_EQ(text->property("text").toString(), "The quick brown fox jumps over the lazy dog");
    // 36 × 0.6 is 21.6, which rounds up to 22.
    EXPECT_EQ(pixels(), 22) << "36 × 0.6, rounded";
    QQuickItem *size = find(QStringLiteral("subSize"));
    for (const double value : {20.0, 44.0, 64.0}) {
        // The three positions give 12, then 26.4 drawn as 26, then 38.4 drawn as 38. No wait is
        // needed: the preview has to change with each move.
        slide(size, value);
        EXPECT_EQ(pixels(), qRound(value * 0.6)) << value;
    }
    m_settings.set(QStringLiteral("subSize"), 70.0);
    // 70 × 0.6 is 42. Had the preview followed the slider, which stops at 64, it would show 38.
    EXPECT_EQ(pixels(), 42) << "a stored 70 is drawn at its own size";

    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Normal);
    QMetaObject::invokeMethod(find(QStringLiteral("subBold")), "tap");
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Bold);

    // By default the box is black with an alpha of 0xAA, so the picture shows through a little.
    // Switching it off leaves the item in place and only makes its colour fully transparent.
    EXPECT_EQ(box->property("color").value<QColor>(), QColor::fromRgba(0xAA000000));
    QMetaObject::invokeMethod(find(QStringLiteral("subBg")), "tap");
    EXPECT_EQ(box->property("color").value<QColor>().alpha(), 0) << "no box";

    QMetaObject::invokeMethod(find(QStringLiteral("color1")), "tap");
    // The second colour dot holds 0xFFFFEB3B; the same red, green and blue have to arrive in the
    // preview, with full alpha.
    EXPECT_EQ(text->property("color").value<QColor>(), QColor(0xFF, 0xEB, 0x3B));
}

} // namespace
