/*
 * Counts the running requests and parks the coroutines that find no free place. A parked one is
 * resumed by admit, which leave calls, or by the destructor, and its admitted flag tells enter
 * whether it got a place. Without a leave for each true answer the waiters stall.
 */
#include "state/request_gate.h"

#include <vector>

namespace brintle {

// A limit below one would admit nobody, so it becomes one.
RequestGate::RequestGate(int limit, Order order) : m_limit(limit < 1 ? 1 : limit), m_order(order) {}

RequestGate::~RequestGate()
{
    // Taken out first: a resumed waiter must not find itself still queued.
    std::deque<std::shared_ptr<Waiter>> waiting;
    waiting.swap(m_waiting);
    for (const auto &waiter : waiting)
        waiter->handle.resume();
}

QCoro::Task<bool> RequestGate::enter(QPointer<QObject> caller)
{
    if (m_running < m_limit && m_waiting.empty()) {
        ++m_running;
        co_return true;
    }
    auto waiter = std::make_shared<Waiter>();
    // Noted now, because later a null pointer alone could not tell a lost caller from none given.
    waiter->tied = !caller.isNull();
    waiter->caller = std::move(caller);
    co_return co_await Wait{this, std::move(waiter)};
}

void RequestGate::Wait::await_suspend(std::coroutine_handle<> handle)
{
    waiter->handle = handle;
    gate->m_waiting.push_back(waiter);
}

void RequestGate::leave()
{
    if (m_running > 0)
        --m_running;
    admit();
}

void RequestGate::admit()
{
    std::vector<std::shared_ptr<Waiter>> toResume;
    while (!m_waiting.empty()) {
        std::shared_ptr<Waiter> next;
        if (m_order == Order::newestFirst) {
            next = std::move(m_waiting.back());
            m_waiting.pop_back();
        } else {
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        if (next->tied && next->caller.isNull()) {
            toResume.push_back(std::move(next));
            continue;
        }
        // With a limit of 4, 3 running and A, B, C waiting newest first, C is let in; B then finds
        // 4 running and goes back to its end.
        if (m_running >= m_limit) {
            if (m_order == Order::newestFirst)
                m_waiting.push_back(std::move(next));
            else
                m_waiting.push_front(std::move(next));
            break;
        }
        // Counted before anyone is resumed, so an enter made by a resumed waiter sees the place as
        // taken.
        ++m_running;
        next->admitted = true;
        toResume.push_back(std::move(next));
    }
    // The waiting ones whose caller is gone are let go even while every place is taken.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if ((*it)->tied && (*it)->caller.isNull()) {
            toResume.push_back(std::move(*it));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // Resumed last: a waiter may run on into the gate again.
    for (const auto &waiter : toResume)
        waiter->handle.resume();
}

} // namespace brintle
