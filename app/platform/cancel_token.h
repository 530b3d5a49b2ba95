#pragma once

#include "luro_error.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Work stopped on purpose: its owner went away or asked it to stop.
class CancelledError : public LuroError
{
public:
    CancelledError() : LuroError(QStringLiteral("The operation was cancelled")) {}
};

// The lifetime rule of the project's coroutines. An object whose coroutines may outlive the
// call that started them owns a CancelSource, which cancels its token when the object goes.
// Each such coroutine copies the token before its first suspension and, after every
// suspension, checks it (throwIfCancelled()) before it touches the object again; requests it
// makes take the token too (HttpRequest::cancel), so that stopping the owner aborts them. Work
// that must still land after its object has gone (a file write) is not guarded: it runs on
// copies or on a shared core of its own, never on the object.
//
// A token is a cheap copy of a shared flag. cancelled() may be read on any thread (a worker
// polls it between pieces); onCancel() and cancelling happen on the UI thread.
class CancelToken
{
    struct State
    {
        std::atomic<bool> cancelled{false};
        quint64 nextId = 0;
        std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    };

public:
    // Removes its callback when it goes; a callback already run stays run.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept
            : m_state(std::move(other.m_state)), m_id(other.m_id) {}
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class CancelToken;
        Subscription(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    CancelToken() = default; // never cancelled

    bool cancelled() const { return m_state && m_state->cancelled.load(std::memory_order_acquire); }
    // Throws CancelledError once cancelled.
    void throwIfCancelled() const
    {
        if (cancelled())
            throw CancelledError();
    }
    // Runs callback once, when the token is cancelled (at once when it already is). The callback
    // must not resume coroutines directly: it runs inside the cancelling call.
    [[nodiscard]] Subscription onCancel(std::function<void()> callback) const;

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// Hands out the token of the current work and cancels it. Destroying the source cancels.
// UI thread only.
class CancelSource
{
public:
    CancelSource();
    ~CancelSource() { cancel(); }
    CancelSource(const CancelSource &) = delete;
    CancelSource &operator=(const CancelSource &) = delete;

    CancelToken token() const { return CancelToken(m_state); }
    bool cancelled() const { return m_state->cancelled.load(std::memory_order_acquire); }
    // Cancels the current token; the callbacks run now, in the order they were added.
    void cancel();
    // Cancels the current token and starts a fresh one for the work that comes after.
    void restart();

private:
    static void cancelState(const std::shared_ptr<CancelToken::State> &state);
    std::shared_ptr<CancelToken::State> m_state;
};
