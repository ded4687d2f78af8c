/*
 * Queued items are destroyed one at a time on a worker thread started on first use, with one mutex
 * guarding the queue and both flags. enqueue() wakes the worker, flush() waits until it is idle,
 * and the destructor lets it drain the queue before joining it.
 */
#include "services/memory/background_release.h"

namespace brintle {

BackgroundRelease::~BackgroundRelease()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundRelease::enqueue(std::unique_ptr<Item> item)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_queue.push_back(std::move(item));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void BackgroundRelease::flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void BackgroundRelease::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping with nothing left
        std::unique_ptr<Item> item = std::move(m_queue.front());
        m_queue.pop_front();
        // The item has left the queue but still exists, so flush() needs this flag to keep
        // waiting.
        m_busy = true;
        lock.unlock();
        item.reset();
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace brintle
