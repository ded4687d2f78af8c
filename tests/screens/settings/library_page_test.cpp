// The "Library & guide" page over the real AppState and a test provider on 127.0.0.1: each filter
// switch, pressed on the page, stores its key and makes the central state build its shown view
// once more (with the filter's effect), the clock's subtitle follows its switch, and the two
// action rows open the edited channels and the collections.
#include "screens/settings/library_page.h"

#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QQmlComponent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

// The function needs neither state nor page, so this test runs without the fixture below.
TEST(LibraryPageTexts, TheClockSubtitleShowsATimeAsTheSwitchWritesIt)
{
    EXPECT_EQ(clockSubtitle(true), "Times like 18:30");
    EXPECT_EQ(clockSubtitle(false), "Times like 6:30 PM");
}

namespace {

class LibraryPageTest : public test::UiLibraryFixture
{
protected:
    // The provider is asked for adult channels because "hideAdult" would otherwise have nothing to
    // take out and its test would prove nothing.
    LibraryPageTest() : UiLibraryFixture({.live = 40, .movies = 30, .series = 6, .seed = 9, .adult = true}) {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        // As the boot wires them: a setting that changes what is shown filters the library again.
        QObject::connect(&m_settings, &SettingsState::changed, &state(), &AppState::onSettingsChanged);
        // The states are provided before the page is created, since its QML reads them from the
        // engine. The connection above comes before load() for the same kind of reason: no
        // settings change goes unheard.
        m_window.provide(&state(), &m_settings);
        load();
        QQmlComponent component(m_window.view().engine());
        component.setData("import QtQuick\nimport Brintle\nLibraryPage { anchors.fill: parent }\n", QUrl());
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(m_page) << component.errorString().toStdString();
        // Without a visual parent the page would be neither drawn nor clickable, and its anchors
        // would have nothing to fill. The unique_ptr remains the owner.
        m_page->setParentItem(m_window.page());
        m_page->setSize(QSizeF(900, 700));
    }

    QQuickItem *row(const char *name) { return test::findItem(m_page.get(), QString::fromLatin1(name)); }
    void press(const char *name)
    {
        QQuickItem *item = row(name);
        ASSERT_TRUE(item && item->isVisible()) << name;
        // Despite the variable's name the click goes to a quarter of the row's width: in a row 800
        // wide at x = 200, halfway down. It is a real mouse click, so the row must be visible in
        // the window.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 4, item->height() / 2));
        QTest::mouseClick(&m_window.view(), Qt::LeftButton, {}, centre.toPoint());
    }
    bool switchOn(const char *name)
    {
        // Reads what the switch shows, whereas stored() reads the setting; the tests compare both
        // to catch a switch that does not follow.
        return test::findItem(row(name), QStringLiteral("switch"))->property("on").toBool();
    }
    QString subtitle(const char *name)
    {
        return test::findItem(row(name), QStringLiteral("rowSubtitle"))->property("text").toString();
    }
    [[nodiscard]] bool stored(const char *key) const { return m_settings.value(QString::fromLatin1(key)).toBool(); }
    int adultChannels()
    {
        // Counts in the shown view, after the filters, by the category name of each channel. The
        // search for "Adult" is case-sensitive.
        const CatalogPtr &shown = state().views().shown();
        return int(std::count_if(shown->live->begin(), shown->live->end(), [&](const MediaItemPtr &item) {
            return state().views().liveCategoryName(*item).contains(QStringLiteral("Adult"));
        }));
    }
    bool liveSortedByName()
    {
        const CatalogPtr &shown = state().views().shown();
        // The comparison must be a strict "less than", as is_sorted requires. Names that differ in
        // case alone count as equal, so either order of them passes.
        return std::is_sorted(shown->live->begin(), shown->live->end(),
                              [](const MediaItemPtr &a, const MediaItemPtr &b) {
                                  return QString::compare(a->name, b->name, Qt::CaseInsensitive) < 0;
                              });
    }

    test::StackWindow m_window;
    std::unique_ptr<QQuickItem> m_page;
};

} // namespace

TEST_F(LibraryPageTest, EachFilterSwitchStoresItsKeyAndRebuildsTheShownViewOnce)
{
    struct Case {
        const char *key;
        bool before;
    };
    // Merging duplicates starts switched on, so its first press turns it off, while the other two
    // are turned on.
    const Case cases[] = {{"hideAdult", false}, {"sortAz", false}, {"mergeDuplicates", true}};
    ASSERT_GT(adultChannels(), 0) << "the provider names one category adult";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(switchOn(c.key), c.before);
        (void)state().views().shown();
        // The view is read just before this, so a build that was still due is done and does not
        // get counted as the result of the press.
        const int builds = state().views().builds();
        press(c.key);
        EXPECT_EQ(stored(c.key), !c.before);
        EXPECT_EQ(switchOn(c.key), !c.before) << "the switch shows the stored value at once";
        (void)state().views().shown();
        (void)state().views().shown();
        // The view was read twice after the press. Exactly one more build means that the change
        // was noticed and that the second read reused the result.
        EXPECT_EQ(state().views().builds(), builds + 1);
    }
    // The presses add up: by now adult channels are hidden, names are sorted and duplicates are no
    // longer merged, all in the same view.
    EXPECT_EQ(adultChannels(), 0);
    EXPECT_TRUE(liveSortedByName());

    // And back: each press is one more build, and the view is the loaded order again.
    for (const Case &c : cases) {
        // No extra read is needed before taking the count, because the checks above and the end of
        // each round have already read the view.
        const int builds = state().views().builds();
        press(c.key);
        EXPECT_EQ(stored(c.key), c.before) << c.key;
        (void)state().views().shown();
        EXPECT_EQ(state().views().builds(), builds + 1) << c.key;
    }
    EXPECT_GT(adultChannels(), 0);
}

TEST_F(LibraryPageTest, TheClockSubtitleFollowsTheSwitchAtOnce)
{
    // The test sets nothing beforehand, so the 24-hour clock is the default it starts from.
    EXPECT_TRUE(switchOn("use24h"));
    EXPECT_EQ(subtitle("use24h"), "Times like 18:30");
    const int builds = state().views().builds();
    press("use24h");
    EXPECT_FALSE(stored("use24h"));
    EXPECT_EQ(subtitle("use24h"), "Times like 6:30 PM");
    press("use24h");
    EXPECT_TRUE(stored("use24h"));
    EXPECT_EQ(subtitle("use24h"), "Times like 18:30");
    (void)state().views().shown();
    // The clock is pressed twice and the view read once, so the bound leaves room for a single
    // build at most.
    EXPECT_LE(state().views().builds(), builds + 1) << "the clock filters nothing";
}

TEST_F(LibraryPageTest, TheActionRowsOpenTheEditedChannelsAndTheCollections)
{
    press("editedChannels");
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("EditedChannelsScreen")));
    ASSERT_TRUE(m_window.navigator().back());
    // Waits until the first page is alone on the stack and the transition has ended, so that the
    // next click meets a page that is back in place.
    ASSERT_TRUE(test::eventually([&] { return m_window.depth() == 1 && !m_window.stack()->property("busy").toBool(); },
                                 [&] { return m_window.depth(); }, 5s));
    press("collections");
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("CollectionsScreen")));
}
