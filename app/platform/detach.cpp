/*
 * Runs a task that nobody awaits and routes its failure to the log, then to the caller's handler,
 * then to the program-wide sink. The text function and the sink are looked up when a failure
 * happens, so installing them late still covers tasks already running.
 */
#include "platform/detach.h"

#include "platform/cancel_token.h"

#include <QtDebug>

namespace {

// Built on first use and empty until its setter is called, which run checks before calling it.
DetachedErrorText &errorText()
{
    static DetachedErrorText text;
    return text;
}

DetachedErrorHandler &errorSink()
{
    static DetachedErrorHandler sink;
    return sink;
}

} // namespace

void setDetachedErrorSink(DetachedErrorHandler sink)
{
    errorSink() = std::move(sink);
}

void setDetachedErrorText(DetachedErrorText text)
{
    errorText() = std::move(text);
}

namespace DetachDetail {

// The frame of this coroutine owns the task; nothing it runs can escape it.
QCoro::Task<void> run(QCoro::Task<void> task, QString context, DetachedErrorHandler onError)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (const CancelledError &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const DetachedErrorText &text = errorText();
    qWarning().noquote() << context + QStringLiteral(": ") + (text ? text(failure) : QStringLiteral("failed"));
    if (onError)
        onError(failure);
    if (const DetachedErrorHandler &sink = errorSink())
        sink(failure);
}

} // namespace DetachDetail
