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
};
