#include "widgets/screensaver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

// The counters are process-wide: every test leaves them at 0 busy.
TEST(ScreensaverTest, BusyCountsRunningPlayersAndNeverGoesBelowZero)
{
    Screensaver *counters = Screensaver::instance();
    ASSERT_EQ(counters->busy(), 0);
    QSignalSpy changed(counters, &Screensaver::busyChanged);
    {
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
    const int before = counters->preview();
    counters->showPreview();
    counters->showPreview();
    EXPECT_EQ(counters->preview(), before + 2);
    EXPECT_EQ(changed.count(), 2);
}
