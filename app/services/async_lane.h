#pragma once

#include "platform/async_wait.h"

#include <coroutine>
#include <memory>

// A queue of asynchronous steps that run strictly one after another, in the order they asked
// for their turn. A step awaits enter(), keeps the returned Turn while it works and lets it go
// when done (also on failure), which hands the lane to the next waiting step. A free lane is
// entered at once, without suspending. UI thread only.
class AsyncLane
{
    struct State
    {
        bool busy = false;
        WaitList waiters;
    };

public:
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Turn(Turn &&other) noexcept : m_state(std::move(other.m_state)) {}
        Turn &operator=(Turn &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

        // Hands the lane on; the next waiting step resumes from the event loop.
        void release()
        {
            if (!m_state)
                return;
            std::shared_ptr<State> state = std::move(m_state);
            if (!state->waiters.wakeOldest())
                state->busy = false;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(state), m_wait(state->waiters.wait()) {}
        bool await_ready() noexcept
        {
            if (m_state->busy)
                return false;
            m_state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiting) { m_wait.await_suspend(waiting); }
        Turn await_resume() noexcept { return Turn(m_state); }

    private:
        std::shared_ptr<State> m_state;
        WaitList::Wait m_wait;
    };

    AsyncLane() : m_state(std::make_shared<State>()) {}

    [[nodiscard]] Awaiter enter() const { return Awaiter(m_state); }
    // No step runs and none waits.
    bool idle() const { return !m_state->busy && m_state->waiters.empty(); }

private:
    std::shared_ptr<State> m_state;
};
