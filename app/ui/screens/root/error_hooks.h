#pragma once

#include <QApplication>
#include <QString>

#include <exception>

class CrashReporter;

// Where errors that nobody caught go: the debug console gets one line in the friendly wording
// (raw error texts may quote a login address) and the crash reporter gets the error. While an
// ErrorHooks lives it is the program's one: errors thrown out of event handlers ("Interface
// error: ") and the failures of detached tasks (logged by the task runner in the same wording)
// reach it, and the process goes on. UI thread only.
class ErrorHooks final
{
public:
    // The kind words the two sorts of error are recorded under.
    static constexpr const char *kInterfaceKind = "ui";
    static constexpr const char *kAsyncKind = "async";

    // The reporter must outlive the hooks.
    explicit ErrorHooks(CrashReporter &reporter);
    ~ErrorHooks();
    ErrorHooks(const ErrorHooks &) = delete;
    ErrorHooks &operator=(const ErrorHooks &) = delete;

    // The hooks in force, or null.
    static ErrorHooks *current();

    // An error thrown out of an event handler.
    void interfaceError(const std::exception_ptr &error);
    // A detached task's failure (already logged by the task runner).
    void asyncError(const std::exception_ptr &error);

    // The console line of an interface error.
    static QString interfaceLine(const std::exception_ptr &error);

private:
    CrashReporter &m_reporter;
    ErrorHooks *m_previous;
};

// The program's application object: an error thrown out of an event handler goes to the error
// hooks in force instead of ending the process. UI thread only.
class LuroApplication final : public QApplication
{
    Q_OBJECT
public:
    LuroApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
