#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

// Waits for a task in a test and hands back its value or its error. Unlike QCoro::waitFor it
// also returns when the task throws, and it gives up after a deadline instead of hanging.
template<typename T>
struct Awaited
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }
    // The error's message, or an empty text.
    QString errorMessage() const;
    // Rethrows the error for QVERIFY_THROWS_EXCEPTION-style checks.
    void rethrow() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

template<>
struct Awaited<void>
{
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }
    QString errorMessage() const;
    void rethrow() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

QString describeException(const std::exception_ptr &error);

template<typename T>
QString Awaited<T>::errorMessage() const
{
    return describeException(error);
}

inline QString Awaited<void>::errorMessage() const
{
    return describeException(error);
}

namespace detail {

template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Awaited<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}

} // namespace detail

// Starts a task and hands back its outcome, filled in when the task ends, so that a test can act
// while it runs and then wait for it (QTRY_VERIFY(out->finished)).
template<typename T>
std::shared_ptr<Awaited<T>> startTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<Awaited<T>>();
    // Dropping the wrapper task leaves it running; its frame holds the task and the outcome.
    detail::runInto<T>(std::move(task), out);
    return out;
}

// Runs the event loop until the task ends or timeoutMs passes (then finished stays false).
template<typename T>
Awaited<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto out = std::make_shared<Awaited<T>>();
    // The wrapper keeps the shared state alive even if the deadline passes first.
    auto runner = std::make_shared<QCoro::Task<void>>(detail::runInto<T>(std::move(task), out));
    [[maybe_unused]] const bool done = QTest::qWaitFor([&] { return out->finished; }, timeoutMs);
    if (!out->finished) {
        // Leave the coroutine parked; its frame owns copies of what it needs.
        static std::vector<std::shared_ptr<QCoro::Task<void>>> parked;
        parked.push_back(runner);
    }
    return *out;
}
