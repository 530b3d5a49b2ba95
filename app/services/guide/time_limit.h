#pragma once

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// Waiting for an asynchronous operation at most a given time. An operation that takes longer
// runs on into nothing: whatever it needs must be held by its own coroutine frame. A failure
// counts as no answer. UI thread only.

namespace TimeLimitDetail {

// The timer is the deadline and, restarted at 0 when the operation ends, the waiter's wake-up.
struct Race
{
    bool done = false;
    QTimer wake;
};

template<typename T>
QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<Race> race, std::shared_ptr<std::optional<T>> out)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        out->reset();
    }
    race->done = true;
    race->wake.start(0);
}

inline QCoro::Task<void> run(QCoro::Task<void> task, std::shared_ptr<Race> race, std::shared_ptr<bool> out)
{
    try {
        co_await std::move(task);
        *out = true;
    } catch (...) {
        *out = false;
    }
    race->done = true;
    race->wake.start(0);
}

inline std::shared_ptr<Race> startRace(std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    race->wake.setSingleShot(true);
    race->wake.start(limit);
    return race;
}

} // namespace TimeLimitDetail

// The task's value, or none when it failed or did not end within the limit.
template<typename T>
QCoro::Task<std::optional<T>> withinTime(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    std::shared_ptr<TimeLimitDetail::Race> race = TimeLimitDetail::startRace(limit);
    auto out = std::make_shared<std::optional<T>>();
    [[maybe_unused]] QCoro::Task<void> running = TimeLimitDetail::run(std::move(task), race, out);
    if (!race->done)
        co_await &race->wake;
    race->wake.stop();
    co_return race->done ? std::move(*out) : std::nullopt;
}

// True when the task ended within the limit without failing.
inline QCoro::Task<bool> withinTime(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    std::shared_ptr<TimeLimitDetail::Race> race = TimeLimitDetail::startRace(limit);
    auto out = std::make_shared<bool>(false);
    [[maybe_unused]] QCoro::Task<void> running = TimeLimitDetail::run(std::move(task), race, out);
    if (!race->done)
        co_await &race->wake;
    race->wake.stop();
    co_return race->done && *out;
}
