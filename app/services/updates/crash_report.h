#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class JsonWriter;

// One queued crash report, as it is stored and sent: written with its keys in the fixed order
// "app", "version", "build", "beta", "platform", "os", "model", "install", "time", "kind",
// "message", "stack". An immutable value; any thread.
struct CrashReport
{
    QString app;
    QString version;
    qint64 build = 0;
    bool beta = false;
    QString platform;
    QString os;
    QString model;
    QString install;
    QString time; // UTC, ISO 8601 with milliseconds and "Z"
    QString kind;
    QString message;
    QString stack;

    bool operator==(const CrashReport &) const = default;

    void write(JsonWriter &out) const;
};

// The stored queue: a JSON list of reports, oldest first.
QByteArray crashQueueText(const QList<CrashReport> &reports);
// The upload body {"reports": [...]}.
QByteArray crashUploadBody(const QList<CrashReport> &reports);
// The reports of a stored queue dated after `after`, in order; anything that does not read
// (not a list, an element that is no object, a time that is no date) is left out.
QList<CrashReport> readCrashQueue(const QString &text, const QDateTime &after);
