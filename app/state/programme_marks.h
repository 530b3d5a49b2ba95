#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A reminder of one future programme. id: the channel's item key, "@" and the start in epoch
// milliseconds. An immutable value; any thread.
struct Reminder
{
    QString id{};
    QString channelKey{};
    QString title{};
    QDateTime start{};
    // start is the time as shown under the guide correction of its day (entries written before
    // reminders were kept by the source's time); else the source's time, and the reminder goes
    // off at start plus the correction in force.
    bool shownTime = false;
};

// A programme of a catch-up channel kept for watching from the source's archive. An immutable
// value; any thread.
struct SmartRecording
{
    QString id{};
    QString channelKey{};
    QString title{};
    QDateTime start{};
    QDateTime end{};
    std::optional<QString> sourceStart{};
    int archiveDays = 0;
    std::optional<QString> archiveCommand{};

    // Until when the archive keeps it: its start plus its archive days, at least one day.
    QDateTime availableUntil() const { return start.addDays(archiveDays > 1 ? archiveDays : 1); }
};
