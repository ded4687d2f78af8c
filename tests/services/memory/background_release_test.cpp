// The release thread: what it is handed is destroyed there, in order, and nothing is left when
// it is flushed or destroyed.
#include "services/memory/background_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace brintle;

namespace {

// Records which value was destroyed on which thread, in the order of destruction.
struct Log {
    // Deleters can run on the release thread as well as on the test's own, so both vectors change
    // only under this mutex. The tests read them without it, which works because they do so after
    // flush() or the destructor has returned.
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;

    // The deleter keeps a raw pointer to this Log, so the Log has to outlive each pointer it made.
    // That is why the tests declare it before the BackgroundRelease, which is then destroyed
    // first.
    std::shared_ptr<const int> value(int id)
    {
        return {new int(id), [this](const int *gone) {
                    const std::scoped_lock lock(mutex);
                    order.push_back(*gone);
                    threads.push_back(std::this_thread::get_id());
                    delete gone;
                }};
    }
};

TEST(BackgroundReleaseTest, DestroysWhatItIsHandedOnItsOwnThreadInOrder)
{
    Log log;
    BackgroundRelease release;
    // Each pointer is a temporary with no other holder, so handing it over gives away the last
    // reference.
    for (int id = 1; id <= 50; ++id)
        release.release(log.value(id));
    // Values in one bundle are freed together, and 51 before 52 holds if the vector destroys its
    // elements front to back.
    std::vector<std::shared_ptr<const int>> bundle{log.value(51), log.value(52)};
    release.release(std::move(bundle));
    release.flush();

    ASSERT_EQ(log.order.size(), 52U);
    for (std::size_t i = 0; i < log.order.size(); ++i)
        EXPECT_EQ(log.order[i], static_cast<int>(i) + 1);
    for (const std::thread::id thread : log.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(BackgroundReleaseTest, OnlyTheHandedReferenceGoesWhatIsStillHeldElsewhereLives)
{
    Log log;
    BackgroundRelease release;
    std::shared_ptr<const int> kept = log.value(1);
    std::weak_ptr<const int> watch = kept;
    // A copy is handed over, so the count falls from 2 to 1 on the release thread and the deleter
    // does not run.
    release.release(std::shared_ptr<const int>(kept));
    release.flush();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(log.order.empty());

    // The last holder letting go on this thread frees it here, as before.
    kept.reset();
    EXPECT_TRUE(watch.expired());
    ASSERT_EQ(log.threads.size(), 1U);
    EXPECT_EQ(log.threads.front(), std::this_thread::get_id());
}

TEST(BackgroundReleaseTest, FlushWaitsForAValueBeingDestroyed)
{
    std::promise<void> started;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<bool> gone{false};
    BackgroundRelease release;
    // The deleter signals that it has begun, then blocks on the gate. It sets the flag last, so a
    // flush() that returned early could see it still false.
    release.release(std::shared_ptr<const int>(new int(0), [&started, gate, &gone](const int *value) {
        started.set_value();
        gate.wait();
        delete value;
        gone = true;
    }));
    // Nothing is queued any more, but the value is still being destroyed.
    started.get_future().wait();
    // This thread is about to block in flush(), so another one has to open the gate.
    std::jthread opener([&open] { open.set_value(); });
    release.flush();
    EXPECT_TRUE(gone);
}

TEST(BackgroundReleaseTest, DestroyingItFreesEverythingStillQueued)
{
    Log log;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::optional<BackgroundRelease> release(std::in_place);
    // This value holds the release thread at the gate while three more queue up behind it. The
    // gate must open before reset(), or the blocked deleter could not finish.
    release->release(std::shared_ptr<const int>(new int(0), [gate](const int *value) {
        gate.wait();
        delete value;
    }));
    for (int id = 1; id <= 3; ++id)
        release->release(log.value(id));
    open.set_value();
    release.reset();
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST(BackgroundReleaseTest, FlushWithNothingHandedOverReturns)
{
    BackgroundRelease release;
    release.flush();
    release.release(std::vector<int>{1, 2, 3});
    release.flush();
    release.flush();
}

} // namespace
