#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// How the failure of a detached task reads in the log: one text without addresses, logins or
// tokens. The interface installs its friendly wording once at start; until then only "failed"
// is logged, since raw error texts may quote an address. UI thread only.
using DetachedErrorText = std::function<QString(const std::exception_ptr &)>;
void setDetachedErrorText(DetachedErrorText text);

// What the failure of a detached task is handed to, after it has been logged.
using DetachedErrorHandler = std::function<void(const std::exception_ptr &)>;
// Where every failure of a detached task goes after its own handler: the program's crash
// reports. None by default. UI thread only.
void setDetachedErrorSink(DetachedErrorHandler sink);

namespace DetachDetail {

QCoro::Task<void> run(QCoro::Task<void> task, QString context, DetachedErrorHandler onError);

template<typename T>
QCoro::Task<void> withoutValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace DetachDetail

// Lets a task run to its end with nobody awaiting it; the one way to start work that is not
// awaited. A failure is logged as "<context>: <text>" and then handed to onError; CancelledError
// (the work's owner went) is neither. UI thread only.
inline void detach(QCoro::Task<void> task, QString context, DetachedErrorHandler onError = {})
{
    DetachDetail::run(std::move(task), std::move(context), std::move(onError));
}

template<typename T>
void detach(QCoro::Task<T> task, QString context, DetachedErrorHandler onError = {})
{
    detach(DetachDetail::withoutValue(std::move(task)), std::move(context), std::move(onError));
}
