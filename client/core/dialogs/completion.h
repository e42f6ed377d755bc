#pragma once

// moc cannot parse the standard coroutine header; it needs nothing from it.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <vector>

namespace xianyue::core {

// A one-time event that any number of coroutines may await. Completing resumes the waiters from
// the event loop, never inside the completing call: a waiter must not run inside a destructor or
// a signal of the object that completed it. Keep it alive (e.g. in a shared_ptr held by each
// waiter) until the waiters have resumed.
class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    bool isComplete() const { return m_complete; }
    // The first call counts; later calls do nothing.
    void complete();

    struct Awaiter {
        Completion& completion;
        bool await_ready() const noexcept { return completion.m_complete; }
        void await_suspend(std::coroutine_handle<> waiting) {
            completion.m_waiters.push_back(waiting);
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }

private:
    bool m_complete = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace xianyue::core
