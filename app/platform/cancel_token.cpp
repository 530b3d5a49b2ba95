/*
 * Cancellation lives in one State, a flag and a list of callbacks, which tokens and sources share
 * and subscriptions hold only weakly. onCancel adds an entry under a fresh id, reset() erases it
 * by that id, and cancelState sets the flag before it drains the list.
 */
#include "platform/cancel_token.h"

#include <algorithm>

CancelToken::Subscription &CancelToken::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
    }
    return *this;
}

void CancelToken::Subscription::reset()
{
    const std::shared_ptr<State> state = m_state.lock();
    m_state.reset();
    if (!state)
        return;
    std::erase_if(state->callbacks, [id = m_id](const auto &entry) { return entry.first == id; });
}

CancelToken::Subscription CancelToken::onCancel(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    // Nothing is stored on this path, so the subscription returned is empty.
    if (cancelled()) {
        callback();
        return {};
    }
    const quint64 id = ++m_state->nextId;
    m_state->callbacks.emplace_back(id, std::move(callback));
    return Subscription(m_state, id);
}

CancelSource::CancelSource() : m_state(std::make_shared<CancelToken::State>()) {}

void CancelSource::cancel()
{
    const std::shared_ptr<CancelToken::State> state = m_state; // a callback may restart the source
    cancelState(state);
}

void CancelSource::restart()
{
    // The fresh state is in place before the old callbacks run, so a callback that asks for
    // token() gets one not yet cancelled.
    const std::shared_ptr<CancelToken::State> old = std::exchange(m_state, std::make_shared<CancelToken::State>());
    cancelState(old);
}

void CancelSource::cancelState(const std::shared_ptr<CancelToken::State> &state)
{
    // A second cancel, or one made from inside a callback, stops here.
    if (state->cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    // One at a time from the front: a callback may remove others (their subscriptions go).
    while (!state->callbacks.empty()) {
        // Moved out and erased before the call, because the callback may change the list.
        std::function<void()> callback = std::move(state->callbacks.front().second);
        state->callbacks.erase(state->callbacks.begin());
        callback();
    }
}
