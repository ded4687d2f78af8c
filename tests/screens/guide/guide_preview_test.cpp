// The guide preview's model over a test provider's library and XMLTV guide: what each view and
// window width shows, the time line and its "Next" part, the view menu's entries, and the notice
// after a mini player that cannot start.
#include "screens/guide/guide_preview.h"

#include "active_theme.h"

#include "controls/toast.h"
#include "services/guide/guide_view.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Gives each test a preview model wired to loaded settings, library and guide, with a channel that
// has programmes. No QML is loaded: the tests set the model's properties and read back what the
// view would show.
class GuidePreviewTest : public ::testing::Test
{
protected:
    static testprovider::ServerOptions options()
    {
        testprovider::ServerOptions out;
        out.catalog = {6, 2, 1, 9};
        return out;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        // Each step waits for the one before: settings, then the library, then the guide. The
        // search for a channel below needs both of the last two.
        test::awaitTask(m_settings.init());
        m_ui.state().bindSettings(&m_settings);
        test::awaitTask(m_ui.load(m_provider));
        test::awaitTask(m_ui.state().loadGuide());
        ASSERT_TRUE(m_ui.state().guideBook().loaded());
        // A channel with programmes on now and after, one of them with a description.
        for (const MediaItemPtr &item : *m_ui.state().views().shown()->live) {
            const ProgrammeListPtr list = m_ui.state().programmesFor(*item);
            // More than two programmes are asked for, so the time line has a following one to
            // name.
            if (list && list->size() > 2) {
                m_channel = item;
                m_programmes = list;
                break;
            }
        }
        // Without such a channel the other tests would have nothing to compare, so the setup stops
        // here.
        ASSERT_TRUE(m_channel);
        m_preview.setSettings(&m_settings);
        m_preview.setAppState(&m_ui.state());
        m_preview.setPlayback(&m_playback);
        m_preview.setChannel(m_channel);
        m_preview.setChannels(*m_ui.state().views().shown()->live);
    }

    // Writes the stored setting and not the model, so a test that uses it also proves that the
    // model follows its settings.
    void setView(const QString &view) { m_settings.set(QStringLiteral("guideView"), view); }
    void setWindow(double width, double height)
    {
        m_preview.setWindowWidth(width);
        m_preview.setWindowHeight(height);
    }
    // The programme after the one on now.
    [[nodiscard]] Programme later() const
    {
        // Takes the first entry that starts strictly after this moment, which is the next
        // programme when the list runs in time order. When nothing lies ahead it falls back to the
        // last entry.
        const QDateTime now = QDateTime::currentDateTime();
        for (const Programme &p : *m_programmes)
            if (p.start > now)
                return p;
        return m_programmes->back();
    }

    // Declared in order of dependence: the settings use handles of the UI state, and playback uses
    // both. The preview comes last, so it is destroyed before the objects it was given pointers
    // to.
    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
    Playback m_playback{test::testEngines(), &m_settings, &m_ui.state()};
    MediaItemPtr m_channel;
    ProgrammeListPtr m_programmes;
    GuidePreviewModel m_preview;
};

} // namespace

TEST_F(GuidePreviewTest, ViewsAndWidths)
{
    struct Case {
        const char *stored;
        double width;
        const char *view;
        bool wide;
        int titleSize;
        int titleLines;
        const char *fit;
    };
    // An unknown or empty stored name reads as compact. The wide layout begins at exactly 700, so
    // 699 and 700 stand on either side of the limit. Below it the title takes the heading size in
    // each view, while the number of lines and the fit depend on the view alone.
    const Case cases[] = {
        {"compact", 1280, "compact", true, TypeScale::title, 2, "cover"},
        {"large", 1280, "large", true, TypeScale::display, 4, "cover"},
        {"theater", 1280, "theater", true, TypeScale::display, 4, "contain"},
        {"no such view", 1280, "compact", true, TypeScale::title, 2, "cover"},
        {"", 1280, "compact", true, TypeScale::title, 2, "cover"},
        {"compact", 699, "compact", false, TypeScale::heading, 2, "cover"},
        {"large", 650, "large", false, TypeScale::heading, 4, "cover"},
        {"theater", 650, "theater", false, TypeScale::heading, 4, "contain"},
        {"compact", 700, "compact", true, TypeScale::title, 2, "cover"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " at " + std::to_string(c.width));
        setView(QString::fromLatin1(c.stored));
        setWindow(c.width, 900);
        EXPECT_EQ(m_preview.viewName(), c.view);
        EXPECT_FALSE(m_preview.off());
        EXPECT_EQ(m_preview.wide(), c.wide);
        EXPECT_EQ(m_preview.titleSize(), c.titleSize);
        EXPECT_EQ(m_preview.titleLines(), c.titleLines);
        EXPECT_EQ(m_preview.fit(), c.fit);
        // The expected box comes from guideVideoSize itself, with 40 taken off the width. This
        // checks that the model passes on the right view, width and height, not the size formula.
        // The view used is the expected one, so an unknown name is measured as compact.
        const GuideVideoSize size = guideVideoSize(parseGuideView(QString::fromLatin1(c.view)), c.width - 40, 900);
        EXPECT_DOUBLE_EQ(m_preview.videoWidth(), size.width);
        EXPECT_DOUBLE_EQ(m_preview.videoHeight(), size.height);
    }

    // A side rail leaves the panel narrower than the window: the theater box keeps inside it.
    setView(QStringLiteral("theater"));
    setWindow(1280, 900);
    m_preview.setAvailableWidth(1180);
    // The available width replaces the window's in the sum: 1180 - 40 = 1140, where the window
    // alone would give 1240.
    EXPECT_DOUBLE_EQ(m_preview.videoWidth(), 1140);
    EXPECT_TRUE(m_preview.wide());
}

TEST_F(GuidePreviewTest, OffShowsTheBarAndShowPlayerGoesCompact)
{
    setView(QStringLiteral("off"));
    EXPECT_TRUE(m_preview.off());
    // A hidden player takes no width at all, while the fixture's channel stays set.
    EXPECT_EQ(m_preview.videoWidth(), 0);
    m_preview.setView(QStringLiteral("compact"));
    // The model's own setView writes through to the settings, so the choice is stored and not just
    // held by this preview.
    EXPECT_EQ(m_settings.guideView(), "compact");
    EXPECT_FALSE(m_preview.off());
}

// The steps build on each other: no programme is chosen at first, and from the second step on one
// stays chosen, so their order matters.
TEST_F(GuidePreviewTest, TimeLineNextAndDescription)
{
    setWindow(1280, 900);
    setView(QStringLiteral("compact"));
    // What is on now, with what comes next.
    const QString now = m_preview.timeLine();
    EXPECT_TRUE(now.contains(QStringLiteral(" – "))) << now.toStdString();
    const Programme next = later();
    // The line ends with the following programme's start and title, set off by three spaces, as in
    // "   Next 20:00 Title".
    EXPECT_TRUE(
        now.endsWith(QStringLiteral("   Next ") + next.start.toString(QStringLiteral("HH:mm")) + ' ' + next.title))
        << now.toStdString();

    // A later programme chosen on the guide: its own times alone.
    m_preview.setProgramme(next);
    // Choosing a programme replaces both the title and the times; the "Next" part is gone, which
    // the exact comparison of the line proves.
    EXPECT_EQ(m_preview.title(), next.title);
    EXPECT_EQ(m_preview.timeLine(),
              next.start.toString(QStringLiteral("HH:mm")) + " – " + next.stop.toString(QStringLiteral("HH:mm")));

    // The description belongs to the large view only.
    Programme described = next;
    // Works on a copy, so the entry in the shared programme list keeps its own description.
    described.desc = QStringLiteral("What happens tonight.");
    m_preview.setProgramme(described);
    for (const char *view : {"compact", "theater", "large"}) {
        setView(QString::fromLatin1(view));
        // qstrcmp gives zero only for equal text, so an empty description is expected in each view
        // but large. Comparing the two pointers with == would compare addresses.
        EXPECT_EQ(m_preview.description().isEmpty(), qstrcmp(view, "large") != 0) << view;
    }
    // The loop ended on the large view, so an empty result here comes from the missing description
    // and not from the view.
    described.desc.reset();
    m_preview.setProgramme(described);
    EXPECT_TRUE(m_preview.description().isEmpty());

    // The 12-hour clock.
    m_settings.set(QStringLiteral("use24h"), false);
    // The letter M before the dash ends AM or PM on the start time. Only the setting changed, so
    // the line must be built from the current setting and not kept from before.
    EXPECT_TRUE(m_preview.timeLine().contains(QStringLiteral("M – "))) << m_preview.timeLine().toStdString();
}

TEST_F(GuidePreviewTest, ChannelWithoutGuideData)
{
    // This channel is not in the library, so no programmes are found for it. Its name comes from
    // the item itself and is still shown.
    m_preview.setChannel(test::channel(QStringLiteral("9999"), QStringLiteral("Unknown")));
    EXPECT_EQ(m_preview.title(), "No guide data");
    EXPECT_TRUE(m_preview.timeLine().isEmpty());
    EXPECT_TRUE(m_preview.logo().isEmpty());
    EXPECT_EQ(m_preview.channelName(), "Unknown");
}

TEST_F(GuidePreviewTest, MenuEntriesAndButtonInk)
{
    setView(QStringLiteral("theater"));
    // One entry for each view and a last one that hides the player. The values are the names the
    // setting stores, and the labels are what the menu shows.
    const QVariantList entries = m_preview.menuEntries();
    ASSERT_EQ(entries.size(), 4);
    const QStringList labels = {"Compact", "Large", "Theater", "Hide player"};
    const QStringList values = {"compact", "large", "theater", "off"};
    for (int i = 0; i < 4; ++i) {
        const QVariantMap entry = entries[i].toMap();
        EXPECT_EQ(entry.value("label").toString(), labels[i]);
        EXPECT_EQ(entry.value("value").toString(), values[i]);
        // Theater is the third entry, so only index 2 is marked as current.
        EXPECT_EQ(entry.value("current").toBool(), i == 2);
    }
    // The ink is chosen from the button colour alone: black on the light yellow, white on the dark
    // blue and on the red.
    EXPECT_EQ(GuidePreviewModel::primaryInk(QColor("#FFD54F")), QColor(Qt::black));
    EXPECT_EQ(GuidePreviewModel::primaryInk(QColor("#1E3A8A")), QColor(Qt::white));
    EXPECT_EQ(GuidePreviewModel::primaryInk(QColor("#E50914")), QColor(Qt::white));
}

TEST_F(GuidePreviewTest, MiniPlayerThatCannotStartIsToldWhileShown)
{
    // The window is never shown; it only gives the toast host and the button a common scene. The
    // locals are destroyed in reverse, so both items go before the window that holds them.
    QQuickWindow window;
    ToastHost host;
    host.setParentItem(window.contentItem());
    QQuickItem button;
    button.setParentItem(window.contentItem());
    // A channel without a stream address cannot start.
    m_preview.setChannel(test::channel(QStringLiteral("77"), QStringLiteral("No address")));
    // Waits for the attempt to end, so the message and the playback state are final when they are
    // read.
    test::awaitTask(m_preview.startMini(&button));
    EXPECT_TRUE(host.shown());
    EXPECT_EQ(host.text(), "Could not start the mini player.");
    EXPECT_FALSE(m_playback.mini());

    // The preview went away meanwhile: nothing is said.
    host.hide();
    // The button still exists but belongs to no window, which is how a preview that was closed
    // during the attempt looks. The host was hidden first, so a toast seen below could only come
    // from this second call.
    button.setParentItem(nullptr);
    test::awaitTask(m_preview.startMini(&button));
    EXPECT_FALSE(host.shown());
}
