#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

class Clock;
class PreferencesStore;
class Timers;

// The crash reporter of the process. Every report and feedback text has the secrets of the
// secrets hook removed first; the hook is asked afresh each time and its answer never kept.
// UI thread only.
class CrashReporter
{
public:
    // Groups of texts to remove (a login's user name, password and host; a token; a key). A
    // hook that throws drops the report it was asked for.
    using Secrets = std::function<QList<QStringList>()>;

    // What the reporter runs on, handed over by the boot sequence.
    struct Host
    {
        std::shared_ptr<PreferencesStore> preferences; // the settings store's one store
        const Clock *clock = nullptr;                  // none: the system clock
        Timers *timers = nullptr;                      // none: the event loop's
    };

    virtual ~CrashReporter() = default;
    virtual void setSecrets(Secrets secrets) = 0;
    // Loads its preferences and queues what was recorded before.
    virtual QCoro::Task<void> start(Host host) = 0;
    // Never throws.
    virtual void record(std::exception_ptr error, QString stack, QString kind) = 0;

    // Whether reports are sent: the setting "crashReports" (on by default), and never without a
    // secure endpoint.
    virtual bool enabled() const = 0;
    // Writes "crashReports"; turning reports off also drops the reports waiting to be sent.
    virtual QCoro::Task<void> setEnabled(bool on) = 0;
    // Whether the configured report address is a secure (https) one with a host.
    virtual bool isSecureEndpoint() const = 0;
    // Sends a feedback message of a type ("suggestion", "bug", "other") with an optional e-mail
    // address for a reply. True only when the service accepted it; never throws.
    virtual QCoro::Task<bool> sendFeedback(QString type, QString message, QString email) = 0;
};
