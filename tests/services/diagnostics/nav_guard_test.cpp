/*
 * Steps a fake clock around the navigation guard to find when a call is allowed: the first one,
 * one at least 700 ms (by default) after the last allowed one, or one made after the clock went
 * back. The guard is process-wide, so each test resets it before and after.
 */
#include "services/diagnostics/nav_guard.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

class NavGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NavGuard::reset();
        // The lambda reads m_now at each call, so tests move time by changing it; it holds this
        // fixture and must not be called after the test.
        NavGuard::setClock([this] { return m_now; });
    }
    void TearDown() override { NavGuard::reset(); }

    qint64 m_now = 1'000'000;
};

} // namespace

TEST_F(NavGuardTest, AllowsOncePerGap)
{
    EXPECT_TRUE(NavGuard::allow()) << "first navigation";
    m_now += 300;
    EXPECT_FALSE(NavGuard::allow()) << "300 ms later";
    m_now += 399;
    EXPECT_FALSE(NavGuard::allow()) << "699 ms after the first; a refused call does not restart the gap";
    m_now += 1;
    EXPECT_TRUE(NavGuard::allow()) << "700 ms after the first";
    EXPECT_FALSE(NavGuard::allow()) << "same instant again";
}

TEST_F(NavGuardTest, ClockGoingBackAllows)
{
    EXPECT_TRUE(NavGuard::allow());
    m_now -= 5;
    EXPECT_TRUE(NavGuard::allow());
    m_now += 100;
    EXPECT_FALSE(NavGuard::allow()) << "the earlier time became the last allowed one";
}

TEST_F(NavGuardTest, GapIsInjectable)
{
    NavGuard::setGap(std::chrono::milliseconds(50));
    EXPECT_TRUE(NavGuard::allow());
    m_now += 49;
    EXPECT_FALSE(NavGuard::allow());
    m_now += 1;
    EXPECT_TRUE(NavGuard::allow());
}

TEST(NavGuardRealClockTest, SecondPressAtOnceIsRefused)
{
    NavGuard::reset();
    EXPECT_TRUE(NavGuard::allow());
    EXPECT_FALSE(NavGuard::allow());
    NavGuard::reset();
}
