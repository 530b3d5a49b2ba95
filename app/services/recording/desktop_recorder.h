#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The one recorder of the process, as the state object drives it. UI thread only.
class DesktopRecorder
{
public:
    // The stream address to record for a channel key; none when the channel cannot be resolved.
    using UrlFor = std::function<QCoro::Task<std::optional<QString>>(QString channelKey)>;

    virtual ~DesktopRecorder() = default;
    virtual void setUrlFor(UrlFor urlFor) = 0;
    // Re-arms the timers of every stored scheduled recording.
    virtual QCoro::Task<void> restore() = 0;
};

// Notifications of the operating system before a reminded programme; answers no where the
// platform has none. UI thread only.
class ReminderScheduler
{
public:
    virtual ~ReminderScheduler() = default;
    virtual QCoro::Task<bool> schedule(QString channelKey, QString id, QDateTime start, QString title) = 0;
    virtual QCoro::Task<bool> cancel(QString id) = 0;
};
