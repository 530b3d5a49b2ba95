#pragma once

#include "platform/async_wait.h"
#include "platform/http/http_client.h"

#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// The wait for an operation passed its time limit. One of the HTTP client's time-out kinds, so
// the error sentences read it as a time-out.
class TimeLimitError : public HttpError
{
public:
    explicit TimeLimitError(std::chrono::milliseconds limit)
        : HttpError(Kind::TotalTimeout, QStringLiteral("The operation took too long")), m_limit(limit) {}
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

namespace TimeLimitDetail {

template<typename T>
struct Race
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    bool late = false;
    SharedOutcome<> ended; // the operation ended or the limit passed, whichever came first
    QTimer timer;

    void finish()
    {
        done = true;
        timer.stop();
        ended.succeed();
    }
};

// Runs the operation to its end, also after the wait for it was given up; keepAlive holds what
// the operation needs (its source) until then.
template<typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::shared_ptr<Race<T>> race, std::shared_ptr<void> keepAlive)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            race->value.emplace(co_await std::move(task));
    } catch (...) {
        race->error = std::current_exception();
    }
    if (!race->late)
        race->finish();
    keepAlive.reset();
}

} // namespace TimeLimitDetail

// Awaits an operation for at most limit: its value or error when it ends in time, else
// TimeLimitError. Passing the limit abandons the wait only: the operation runs on and its
// outcome is dropped; keepAlive is held until it ends. A limit of zero or less gives up at once
// unless the operation has already ended. UI thread only.
template<typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit, std::shared_ptr<void> keepAlive = {})
{
    using Race = TimeLimitDetail::Race<T>;
    auto race = std::make_shared<Race>();
    race->timer.setSingleShot(true);
    race->timer.setTimerType(Qt::PreciseTimer);
    Race *raw = race.get();
    QObject::connect(&race->timer, &QTimer::timeout, &race->timer, [raw] {
        raw->late = true;
        raw->ended.succeed();
    });
    TimeLimitDetail::runToEnd<T>(std::move(task), race, std::move(keepAlive)); // runs on by itself
    if (!race->done) {
        if (limit.count() <= 0)
            throw TimeLimitError(limit);
        race->timer.start(limit);
        SharedOutcome<>::Awaiter ended = race->ended.wait();
        co_await ended;
    }
    if (!race->done) {
        race->late = true;
        throw TimeLimitError(limit);
    }
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (std::is_void_v<T>) {
        co_return;
    } else {
        T value = std::move(*race->value);
        co_return value;
    }
}
