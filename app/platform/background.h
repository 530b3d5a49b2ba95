#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <variant>

// The workers of the program's own background jobs. The toolkit keeps the global pool for itself:
// it splits large fills of the screen across it and waits for them, so a long job there would
// stall painting.
QThreadPool &backgroundPool();

// Runs a one-shot job on a background worker and hands its whole result (or its exception)
// back to the thread that awaits it, normally the UI thread. The job receives only what the
// callable captured: pass copies, never references to UI-thread objects.
//
// GCC 12 destroys a lambda (or a braced aggregate) made inside a co_await expression twice, so a
// capture such as a QString is freed one time too many. Build the task first, then await it:
//     auto load = runInBackground([path] { return readFile(path); });
//     const QByteArray bytes = co_await std::move(load);
// The futures below are named for the same reason.
// Lets go of a large value (a decoded backup of many megabytes) on a background worker, so that
// freeing it does not hold the UI thread. The value must be owned by nothing on the UI thread.
template<typename T>
void releaseInBackground(T value)
{
    (void)QtConcurrent::run(&backgroundPool(), [held = std::move(value)]() mutable {
        const T gone = std::move(held);
    });
}

template<typename F>
auto runInBackground(F job) -> QCoro::Task<std::invoke_result_t<F>>
{
    using Result = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> future = QtConcurrent::run(&backgroundPool(), [job = std::move(job)]() mutable -> std::exception_ptr {
            try {
                job();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        std::exception_ptr error = co_await future;
        if (error)
            std::rethrow_exception(error);
    } else {
        using Outcome = std::variant<std::exception_ptr, Result>;
        QFuture<Outcome> future = QtConcurrent::run(&backgroundPool(), [job = std::move(job)]() mutable -> Outcome {
            try {
                return Outcome(std::in_place_index<1>, job());
            } catch (...) {
                return Outcome(std::in_place_index<0>, std::current_exception());
            }
        });
        Outcome outcome = co_await future;
        if (outcome.index() == 0)
            std::rethrow_exception(std::get<0>(outcome));
        co_return std::move(std::get<1>(outcome));
    }
}
