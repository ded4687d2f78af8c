#include "widgets/sync_host.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

TEST(SyncHostTest, ForwardsResumeAndPauseButNotAFocusLoss)
{
    SyncState sync;
    SyncHost host;
    host.setSync(&sync);
    QSignalSpy resumed(&sync, &SyncState::appResumed);
    QSignalSpy paused(&sync, &SyncState::appPaused);

    host.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(paused.count(), 0) << "another window took the focus";
    host.applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_EQ(paused.count(), 1);
    host.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(paused.count(), 1) << "still away: no second pause";
    host.applicationStateChanged(Qt::ApplicationInactive);
    host.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(resumed.count(), 1);
    host.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(resumed.count(), 1);
}

TEST(SyncHostTest, TheLeastSyncStateStaysSignedOutAndDoesNothing)
{
    SyncState sync;
    EXPECT_FALSE(sync.signedIn());
    EXPECT_TRUE(sync.autoSync());
    EXPECT_FALSE(sync.busy());
    int applied = 0;
    sync.setOnApplied([&] { ++applied; });
    QSignalSpy updated(&sync, &SyncState::updated);
    sync.changed();
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(applied, 0);
    ASSERT_TRUE(sync.onApplied());
    sync.onApplied()();
    EXPECT_EQ(applied, 1);
}
