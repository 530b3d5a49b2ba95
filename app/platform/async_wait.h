#pragma once

#include "platform/cancel_token.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The project's awaiters. They share one rule: a waiting coroutine is resumed through a queued
// call on the event loop, never from inside the call that wakes it (a signal, a destructor, a
// worker's hand-over), so the resumed code may change or destroy whatever woke it. The waiting
// coroutine holds the shared state it waits on, so the owner may go first: its destructor
// wakes everyone and they learn that it closed.
//
// Name an awaitable before awaiting it (`auto turn = slots.wait(); co_await turn;`): GCC 12
// destroys temporaries of a co_await expression twice. UI thread only.

namespace AsyncWaitDetail {

inline void resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace AsyncWaitDetail

// Coroutines waiting for their turn or an event, oldest first.
class WaitList
{
    struct State
    {
        std::deque<std::coroutine_handle<>> waiting;
        bool closed = false;
    };

public:
    // co_await resumes true when woken, false when the list closed meanwhile (or had already).
    class Wait
    {
    public:
        explicit Wait(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->closed; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiting.push_back(handle); }
        bool await_resume() const noexcept { return !m_state->closed; }

    private:
        std::shared_ptr<State> m_state;
    };

    WaitList() : m_state(std::make_shared<State>()) {}
    ~WaitList() { close(); }
    WaitList(const WaitList &) = delete;
    WaitList &operator=(const WaitList &) = delete;

    [[nodiscard]] Wait wait() const { return Wait(m_state); }

    bool empty() const { return m_state->waiting.empty(); }
    qsizetype size() const { return qsizetype(m_state->waiting.size()); }
    bool closed() const { return m_state->closed; }

    // Resumes the oldest (or the newest) waiter; false when none waits.
    bool wakeOldest() { return wakeAt(true); }
    bool wakeNewest() { return wakeAt(false); }
    void wakeAll()
    {
        std::deque<std::coroutine_handle<>> all = std::exchange(m_state->waiting, {});
        for (const std::coroutine_handle<> handle : all)
            AsyncWaitDetail::resumeLater(handle);
    }
    // Wakes everyone for good: waits from now on end at once with false.
    void close()
    {
        m_state->closed = true;
        wakeAll();
    }

private:
    bool wakeAt(bool oldest)
    {
        auto &waiting = m_state->waiting;
        if (waiting.empty())
            return false;
        const std::coroutine_handle<> handle = oldest ? waiting.front() : waiting.back();
        if (oldest)
            waiting.pop_front();
        else
            waiting.pop_back();
        AsyncWaitDetail::resumeLater(handle);
        return true;
    }

    std::shared_ptr<State> m_state;
};

// The one outcome of a piece of work that any number of coroutines await: a value (or nothing
// for void) or an error. Copies share the outcome; when the last copy goes unfinished, the
// waiters end with CancelledError. Awaiting a finished one does not suspend.
template<typename T = void>
class SharedOutcome
{
    struct Empty
    {
    };
    using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;

    struct State
    {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::deque<std::coroutine_handle<>> waiting;

        void finish()
        {
            done = true;
            std::deque<std::coroutine_handle<>> all = std::exchange(waiting, {});
            for (const std::coroutine_handle<> handle : all)
                AsyncWaitDetail::resumeLater(handle);
        }
    };

    struct Owner
    {
        std::shared_ptr<State> state = std::make_shared<State>();
        ~Owner()
        {
            if (!state->done) {
                state->error = std::make_exception_ptr(CancelledError());
                state->finish();
            }
        }
    };

public:
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiting.push_back(handle); }
        // A copy: other waiters read the same value.
        T await_resume() const
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    SharedOutcome() : m_owner(std::make_shared<Owner>()) {}

    bool done() const { return m_owner->state->done; }
    bool failed() const { return done() && m_owner->state->error; }

    template<typename... V>
    void succeed(V &&...value)
    {
        State &state = *m_owner->state;
        if (state.done)
            return;
        if constexpr (!std::is_void_v<T>)
            state.value.emplace(std::forward<V>(value)...);
        else
            state.value.emplace();
        state.finish();
    }
    void fail(std::exception_ptr error)
    {
        State &state = *m_owner->state;
        if (state.done)
            return;
        state.error = std::move(error);
        state.finish();
    }

    [[nodiscard]] Awaiter wait() const { return Awaiter(m_owner->state); }

private:
    std::shared_ptr<Owner> m_owner;
};
