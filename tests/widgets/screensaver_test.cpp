/*
 * Checks the screensaver in three parts: the process-wide counters for running players and
 * previews, the idle controller that decides when it shows, and the arithmetic of its poster
 * columns. The controller follows the shared counters, so a player hides the saver and a preview
 * request shows it without either touching the controller. Its tests stand in for time by calling
 * tick() and for the user by sending events to another object, which the controller notices on
 * their way.
 */
#include "widgets/screensaver.h"

#include "widgets/screensaver_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace brintle;

// The counters are process-wide: every test leaves them at 0 busy.
TEST(ScreensaverTest, BusyCountsRunningPlayersAndNeverGoesBelowZero)
{
    Screensaver *counters = Screensaver::instance();
    ASSERT_EQ(counters->busy(), 0);
    QSignalSpy changed(counters, &Screensaver::busyChanged);
    {
        // Construction raises the count and destruction lowers it, so the scopes give 0, 1, 2, 1,
        // 0: four changes and four signals.
        ScreensaverBusy player;
        EXPECT_EQ(counters->busy(), 1);
        {
            ScreensaverBusy miniPlayer;
            EXPECT_EQ(counters->busy(), 2);
        }
        EXPECT_EQ(counters->busy(), 1);
    }
    EXPECT_EQ(counters->busy(), 0);
    EXPECT_EQ(changed.count(), 4);

    // A player that ends twice cannot hide another one's run.
    counters->lowerBusy();
    // Lowering at zero changes nothing and emits nothing. Without that floor the count would fall
    // to -1, and the next player would only bring it back to 0.
    EXPECT_EQ(counters->busy(), 0);
    EXPECT_EQ(changed.count(), 4);
    counters->raiseBusy();
    counters->lowerBusy();
    counters->lowerBusy();
    EXPECT_EQ(counters->busy(), 0);
}

TEST(ScreensaverTest, EveryPreviewRequestMovesThePreviewCounter)
{
    Screensaver *counters = Screensaver::instance();
    QSignalSpy changed(counters, &Screensaver::previewChanged);
    // The counter only moves on and is shared by the process, so the test compares with its value
    // at the start.
    const int before = counters->preview();
    counters->showPreview();
    counters->showPreview();
    EXPECT_EQ(counters->preview(), before + 2);
    EXPECT_EQ(changed.count(), 2);
}

namespace {

// Records the key events that reach it.
class KeyRecorder : public QObject
{
public:
    QList<QEvent::Type> keys;

protected:
    bool event(QEvent *event) override
    {
        // Shortcut overrides are not recorded. The base class leaves key events unhandled, so a
        // true result from sendEvent means the event was taken before it got here.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keys.append(event->type());
        return QObject::event(event);
    }
};

// An idle controller driven tick by tick; a tick stands for 10 s.
class IdleControllerTest : public ::testing::Test
{
protected:
    // The interval is set first because a timeout is what starts the timer. None of the controller
    // tests runs the event loop, so time passes only through tick().
    IdleControllerTest()
    {
        m_idle.setTickInterval(std::chrono::milliseconds(0));
        m_idle.setTimeoutMinutes(1);
    }

    void press()
    {
        // sendEvent delivers before it returns, so its effect can be checked on the next line.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&m_target, &event);
    }
    void key(QEvent::Type type)
    {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_target, &event);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            m_idle.tick();
    }

    IdleController m_idle;
    KeyRecorder m_target;
};

} // namespace

TEST_F(IdleControllerTest, ShowsBetweenFiftyAndSixtySecondsAfterTheLastActivity)
{
    ASSERT_FALSE(m_idle.showing());
    // The last press at various points between two ticks, on a clock of tenths of a second.
    for (const int offset : {1, 50, 99}) {
        // Hides the saver left by the previous offset and starts the count from zero.
        m_idle.wake();
        // Six ticks after the press show the saver. A press at 301 is followed by ticks at 400 to
        // 900, so it shows 59.9 s later; a press at 399 gets the same ticks and it shows after
        // 50.1 s.
        const int activity = 300 + offset;
        std::optional<int> shownAt;
        for (int now = 0; now <= 1200 && !shownAt; ++now) {
            if (now == activity)
                press();
            if (now % 100 == 0 && now > 0)
                m_idle.tick();
            if (m_idle.showing())
                shownAt = now;
        }
        ASSERT_TRUE(shownAt.has_value()) << offset;
        EXPECT_GE(*shownAt - activity, 500) << offset;
        EXPECT_LE(*shownAt - activity, 600) << offset;
    }
}

TEST_F(IdleControllerTest, NoTimeoutMeansNoTimerYetThePreviewShows)
{
    // A fresh controller has a timeout of 0, which means off: 1000 ticks, or 10,000 s, do not show
    // the saver.
    IdleController off;
    EXPECT_EQ(off.timeoutMinutes(), 0);
    EXPECT_FALSE(off.ticking());
    for (int i = 0; i < 1000; ++i)
        off.tick();
    EXPECT_FALSE(off.showing());
    Screensaver::instance()->showPreview();
    EXPECT_TRUE(off.showing());

    // A real timer runs only with a timeout.
    off.setTimeoutMinutes(10);
    EXPECT_TRUE(off.ticking());
    // Turning it off hides a shown saver.
    off.setTimeoutMinutes(0);
    EXPECT_FALSE(off.ticking());
    EXPECT_FALSE(off.showing());
}

TEST_F(IdleControllerTest, APlayerKeepsItAwayAndHidesIt)
{
    {
        ScreensaverBusy playing;
        ticks(100);
        EXPECT_FALSE(m_idle.showing());
        // Time under a player is not saved up. The count is still 0 when playback ends, so a full
        // minute of six ticks is needed afterwards.
        EXPECT_EQ(m_idle.idleSeconds(), 0);
    }
    ticks(6);
    ASSERT_TRUE(m_idle.showing());
    ScreensaverBusy playing;
    EXPECT_FALSE(m_idle.showing()) << "starting playback hides it";
}

TEST_F(IdleControllerTest, TheWakingKeyDoesNothingElseButItsReleaseGetsThrough)
{
    ticks(6);
    ASSERT_TRUE(m_idle.showing());
    // Qt sends this event ahead of a key press to ask whether a widget wants the key. True means
    // it was taken here, so no shortcut fires.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(&m_target, &shortcut)) << "no shortcut acts while it shows";
    key(QEvent::KeyPress);
    EXPECT_FALSE(m_idle.showing());
    EXPECT_TRUE(m_target.keys.isEmpty());
    // Only the press that wakes is swallowed; its release and the next press arrive as usual.
    key(QEvent::KeyRelease);
    key(QEvent::KeyPress);
    EXPECT_EQ(m_target.keys, (QList<QEvent::Type>{QEvent::KeyRelease, QEvent::KeyPress}));
}

TEST_F(IdleControllerTest, PressesDragsAndTheWheelResetButHoveringDoesNot)
{
    struct Case {
        const char *name;
        // Builds a new event for each case, as the types differ; the loop's unique_ptr owns and
        // deletes it.
        std::function<QEvent *()> make;
        bool resets;
    };
    const QPointF at(10, 10);
    const Case cases[] = {
        {"press",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         },
         true},
        {"drag",
         [&] { return new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); },
         true},
        {"wheel",
         [&] {
             return new QWheelEvent(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                    false);
         },
         true},
        {"hover",
         [&] { return new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }, false},
    };
    for (const Case &c : cases) {
        m_idle.wake();
        // 30 s is below the one-minute timeout, so the saver is not showing and the event cannot
        // be swallowed as a waking one. Drag and hover are both mouse moves and differ only in
        // whether a button is held.
        ticks(3);
        ASSERT_EQ(m_idle.idleSeconds(), 30) << c.name;
        std::unique_ptr<QEvent> event(c.make());
        // Observed only: the event goes on to what it was meant for.
        EXPECT_FALSE(QCoreApplication::sendEvent(&m_target, event.get())) << c.name;
        EXPECT_EQ(m_idle.idleSeconds(), c.resets ? 0 : 30) << c.name;
    }
}

TEST_F(IdleControllerTest, NothingCountsWhileTheApplicationIsAway)
{
    m_idle.lifecycleChanged(LifecycleState::hidden);
    ticks(20);
    EXPECT_EQ(m_idle.idleSeconds(), 0);
    EXPECT_FALSE(m_idle.showing());
    // Counting starts again from 0, so the 200 s spent hidden do not shorten the minute.
    m_idle.lifecycleChanged(LifecycleState::resumed);
    ticks(6);
    EXPECT_TRUE(m_idle.showing());
}

TEST(ScreensaverColumnsTest, ColumnsFollowTheWidthAndAlwaysFillTheirHeight)
{
    EXPECT_EQ(saverColumns(899, 1080).count, 3);
    EXPECT_EQ(saverColumns(900, 1080).count, 6);

    const SaverColumns columns = saverColumns(1920, 1080);
    // 1920 over six columns gives 320 each; a poster takes 84% of that, 268.8 wide, and is half as
    // high again, 403.2.
    EXPECT_DOUBLE_EQ(columns.posterWidth, 0.84 * 320);
    EXPECT_DOUBLE_EQ(columns.posterHeight, 1.5 * 0.84 * 320);
    // Rows that fit plus two, so a column moved by up to one span never shows a gap.
    EXPECT_EQ(columns.perColumn, static_cast<int>(std::ceil(1080 / columns.step)) + 2);
    EXPECT_GE(columns.span - columns.step, 1080);
    for (int c = 0; c < columns.count; ++c) {
        for (const double t : {0.0, 0.13, 0.5, 0.999}) {
            const double offset = saverColumnOffset(columns, c, t);
            // The offset never leaves a gap at the top, and the two copies below it always reach
            // past the bottom edge.
            EXPECT_LE(offset, 0) << c << " " << t;
            EXPECT_GE(offset + 2 * columns.span, 1080) << c << " " << t;
        }
    }

    // Three posters still fill six columns; each column starts seven addresses on.
    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (int c = 0; c < columns.count; ++c) {
        const QStringList stacked = saverColumnPosters(three, columns, c);
        ASSERT_EQ(stacked.size(), 2 * columns.perColumn) << c;
        // With three posters, columns 0, 1 and 2 start at 0, 7 % 3 = 1 and 14 % 3 = 2, so
        // neighbours begin with different ones.
        EXPECT_EQ(stacked.front(), three.at((7 * c) % 3)) << c;
        // The second half repeats the first, so a shift by one span looks the same.
        EXPECT_EQ(stacked.mid(0, columns.perColumn), stacked.mid(columns.perColumn)) << c;
    }

    ScreensaverLayout layout;
    layout.setWidth(1920);
    layout.setHeight(1080);
    EXPECT_EQ(layout.count(), 0) << "no posters, no columns";
    layout.setPosters(three);
    EXPECT_EQ(layout.count(), 6);
}
