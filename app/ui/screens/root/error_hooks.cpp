/*
 * Sends exceptions that escape event handlers, and the failures of detached tasks, to the crash
 * reporter. Both routes look up the hooks in force when the error happens, through one static
 * pointer. Each object remembers the one before it, so nested hooks must be destroyed in reverse
 * order of creation.
 */
#include "ui/screens/root/error_hooks.h"

#include "platform/detach.h"
#include "services/updates/crash_reporter.h"
#include "state/friendly_error.h"

#include <QtDebug>

namespace {

ErrorHooks *&currentHooks()
{
    static ErrorHooks *hooks = nullptr;
    return hooks;
}

} // namespace

ErrorHooks::ErrorHooks(CrashReporter &reporter) : m_reporter(reporter), m_previous(currentHooks())
{
    currentHooks() = this;
    setDetachedErrorText([](const std::exception_ptr &error) { return friendlyError(error); });
    setDetachedErrorSink([](const std::exception_ptr &error) {
        if (ErrorHooks *hooks = ErrorHooks::current())
            hooks->asyncError(error);
    });
}

ErrorHooks::~ErrorHooks()
{
    currentHooks() = m_previous;
    // The sink captures no object, so it goes on serving the outer hooks once they are restored.
    // Only the outermost hooks, with none before them, remove it.
    if (!m_previous)
        setDetachedErrorSink({});
}

ErrorHooks *ErrorHooks::current()
{
    return currentHooks();
}

QString ErrorHooks::interfaceLine(const std::exception_ptr &error)
{
    return QStringLiteral("Interface error: ") + friendlyError(error);
}

void ErrorHooks::interfaceError(const std::exception_ptr &error)
{
    qWarning().noquote() << interfaceLine(error);
    m_reporter.record(error, QString(), QString::fromLatin1(kInterfaceKind));
}

void ErrorHooks::asyncError(const std::exception_ptr &error)
{
    m_reporter.record(error, QString(), QString::fromLatin1(kAsyncKind));
}

LuroApplication::LuroApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool LuroApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (ErrorHooks *hooks = ErrorHooks::current())
            hooks->interfaceError(error);
        else
            qWarning().noquote() << ErrorHooks::interfaceLine(error);
        // The exception stops here, as Qt's event loop does not support exceptions passing through
        // it; false reports the event as not handled.
        return false;
    }
}
