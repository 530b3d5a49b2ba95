#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A recording to a file at a set time, as the schedule store keeps it. An immutable value; any
// thread.
struct ScheduledRecording
{
    QString id{};         // "rec-", the hash of the channel key, "-", the start in ms
    QString channelKey{}; // the live channel's item key
    QString title{};      // programme title, " · ", channel name
    QDateTime start{};
    QDateTime end{};
    QString file{};   // the file name only
    QString folder{}; // empty: the default recording folder
    std::optional<QString> series{}; // the id of the series rule that made it

    QJsonObject toJson() const;
    // None for a value that is not an object, lacks "id", "file", "start" or "end", or holds a
    // field of the wrong type.
    static std::optional<ScheduledRecording> fromJson(const QJsonValue &value);
};

// A rule that records every coming programme of one series on one channel. Any thread.
struct SeriesRecordingRule
{
    QString id{};
    QString channelKey{};
    QString key{}; // the normalised series title
    QString folder{};
    QString title{}; // shown for it; a stored rule without one shows its key

    QJsonObject toJson() const;
    // None for a value that is not an object or lacks a text "id", "ch" or "key".
    static std::optional<SeriesRecordingRule> fromJson(const QJsonValue &value);

    // The series part of a programme title: an episode tail ("S02E11 ...", "Series 2 Episode
    // 4 ...", " - Episode 11 ...") and trailing dashes and colons cut off.
    static QString seriesDisplayTitle(const QString &title);
    // The display title lower-cased, each run of characters other than letters and digits (of
    // any script) one blank, trimmed.
    static QString normalizeSeriesTitle(const QString &title);
    static SeriesRecordingRule fromProgramme(const QString &channelKey, const QString &folder, const QString &title);
};

// A finished or growing recording file in a recording folder. Any thread.
struct Recording
{
    QString path{};
    qint64 bytes = 0;
    QDateTime modified{};
    std::optional<QString> storedTitle{};

    // The stored title unless blank; else the name from the file without its stamp.
    QString title() const;
    // "734 MB" below a GiB, else "2.4 GB".
    QString size() const;
    // The last part of a path split at "\" or "/".
    static QString baseName(const QString &path);
};

enum class RecordOutcome { scheduled, noSpace, conflict };

// The texts recordings are known by. Any thread.
namespace RecordingIds {

// The decimal FNV-1a 64-bit hash of the text's UTF-16 units: the same in every run.
QString stringHash(const QString &text);
// "rec-", hash of the channel key, "-", start in ms.
QString recordingId(const QString &channelKey, const QDateTime &start);
// The schedule mark of a channel and start: the key, "@", the start in ms.
QString mark(const QString &channelKey, const QDateTime &start);

} // namespace RecordingIds
