#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>

namespace brintle {

// Lets a few requests run at once; the others wait for a place, taken in arrival order or
// newest first. A waiter tied to a caller object is dropped, never started, once that object
// is gone: a screen scrolled past has no use for its answer.
class RequestGate
{
public:
    enum class Order { oldestFirst, newestFirst };

    RequestGate(int limit, Order order);
    // Waiters still waiting are let go without a place.
    ~RequestGate();
    RequestGate(const RequestGate &) = delete;
    RequestGate &operator=(const RequestGate &) = delete;

    // True once a place is taken (give it back with leave); false when the caller went away
    // or the gate closed first.
    [[nodiscard]] QCoro::Task<bool> enter(QPointer<QObject> caller = {});
    void leave();

    [[nodiscard]] int running() const { return m_running; }
    [[nodiscard]] int waiting() const { return int(m_waiting.size()); }
    [[nodiscard]] int limit() const { return m_limit; }

private:
    struct Waiter {
        QPointer<QObject> caller;
        bool tied = false; // a caller was given: its end drops the waiter
        bool admitted = false;
        std::coroutine_handle<> handle;
    };
    struct Wait {
        RequestGate *gate;
        std::shared_ptr<Waiter> waiter;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        [[nodiscard]] bool await_resume() const noexcept { return waiter->admitted; }
    };

    // Hands free places to waiters and lets go of those whose caller is gone.
    void admit();

    int m_limit;
    Order m_order;
    int m_running = 0;
    std::deque<std::shared_ptr<Waiter>> m_waiting;
};

} // namespace brintle
