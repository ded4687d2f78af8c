#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace brintle {

// Destroys what it is handed on a thread of its own, in the order handed over. A replaced catalog
// is hundreds of thousands of small allocations: when the last reference to it goes on the UI
// thread, freeing them stalls the interface. Handing over the last references instead lets the
// free happen here. Only plain data with thread-safe reference counts may be handed over (shared
// pointers, Qt's implicitly shared containers and strings), never a QObject.
//
// The thread starts with the first hand-over; destroying the object waits until everything
// handed over is gone, so nothing is left unfreed at exit.
class BackgroundRelease
{
public:
    BackgroundRelease() = default;
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease &) = delete;
    BackgroundRelease &operator=(const BackgroundRelease &) = delete;

    // Takes the value over; it is destroyed on the release thread. What else still refers to the
    // same objects keeps them alive as before: only the value's own references go there.
    template<typename T>
    void release(T &&value)
    {
        using Value = std::remove_cvref_t<T>;
        static_assert(!std::is_lvalue_reference_v<T>, "hand the value over with std::move");
        enqueue(std::make_unique<Held<Value>>(std::forward<T>(value)));
    }

    // Returns once everything handed over so far has been destroyed.
    void flush();

private:
    struct Item {
        virtual ~Item() = default;
    };
    template<typename Value>
    struct Held final : Item {
        explicit Held(Value &&held) : value(std::move(held)) {}
        Value value;
    };

    void enqueue(std::unique_ptr<Item> item);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<Item>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace brintle
