#pragma once

#include "services/async_lane.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Holds at most one expensive resource and replaces it strictly one request after another:
// a request overtaken by a newer one is skipped, and a resource whose opening finished after a
// newer request was made is released at once instead of being shown. T must be copyable
// (a handle such as a shared pointer). UI thread only.
template<typename T>
class LatestResource
{
public:
    using Release = std::function<QCoro::Task<void>(T)>;
    using Opener = std::function<QCoro::Task<T>()>;

    LatestResource(Release release, std::function<void()> changed)
        : m_core(std::make_shared<Core>(std::move(release), std::move(changed)))
    {
    }

    const std::optional<T> &current() const { return m_core->current; }
    quint64 generation() const { return m_core->generation; }
    bool disposed() const { return m_core->disposed; }

    // Replaces the held resource by the opener's, or only releases it without an opener.
    // Completes when this request's step has run or been skipped; fails with this step's own
    // failure (the queue goes on regardless).
    QCoro::Task<void> replace(Opener opener = {}) { return replaceIn(m_core, std::move(opener)); }

    // Releases the held resource for good; later replace() calls do nothing.
    QCoro::Task<void> dispose() { return disposeIn(m_core); }

private:
    struct Core
    {
        Core(Release r, std::function<void()> c) : release(std::move(r)), changed(std::move(c)) {}
        Release release;
        std::function<void()> changed;
        std::optional<T> current;
        AsyncLane chain;
        quint64 generation = 0;
        bool disposed = false;

        void set(std::optional<T> value)
        {
            current = std::move(value);
            if (changed)
                changed();
        }
    };

    static QCoro::Task<void> replaceIn(std::shared_ptr<Core> core, Opener opener)
    {
        if (core->disposed)
            co_return;
        co_await step(core, ++core->generation, std::move(opener));
    }

    static QCoro::Task<void> disposeIn(std::shared_ptr<Core> core)
    {
        if (core->disposed && !core->current) {
            AsyncLane::Turn turn = co_await core->chain.enter();
            co_return;
        }
        core->disposed = true;
        Opener none;
        co_await step(core, ++core->generation, std::move(none));
    }

    // Releases a resource; when that fails the resource is held again and the failure raised.
    static QCoro::Task<void> releaseOrKeep(const std::shared_ptr<Core> &core, T resource)
    {
        std::exception_ptr failure;
        try {
            co_await core->release(resource);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            core->set(std::move(resource));
            std::rethrow_exception(failure);
        }
    }

    static QCoro::Task<void> step(std::shared_ptr<Core> core, quint64 mine, Opener opener)
    {
        AsyncLane::Turn turn = co_await core->chain.enter();
        if (core->generation != mine)
            co_return;
        if (core->current) {
            T held = std::move(*core->current);
            core->set(std::nullopt);
            co_await releaseOrKeep(core, std::move(held));
        }
        if (core->disposed || core->generation != mine || !opener)
            co_return;
        T opened = co_await opener();
        if (core->disposed || core->generation != mine) {
            co_await releaseOrKeep(core, std::move(opened));
            co_return;
        }
        core->set(std::move(opened));
    }

    std::shared_ptr<Core> m_core;
};
