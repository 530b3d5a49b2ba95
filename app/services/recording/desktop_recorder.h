#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include "services/recording/recording_records.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The one recorder of the process, as the state object and the screens drive it: the schedule,
// the series rules and the recording files. UI thread only.
class DesktopRecorder
{
public:
    using Resolver = std::optional<QMap<QString, QString>>;

    // The stream address to record for a channel key; none when the channel cannot be resolved.
    using UrlFor = std::function<QCoro::Task<std::optional<QString>>(QString channelKey)>;

    virtual ~DesktopRecorder() = default;
    virtual void setUrlFor(UrlFor urlFor) = 0;
    // Re-arms the timers of every stored scheduled recording.
    virtual QCoro::Task<void> restore() = 0;
    // The scheduled recordings that have not ended, by start.
    virtual QCoro::Task<QList<ScheduledRecording>> scheduled() = 0;
    // The series rules by title.
    virtual QCoro::Task<QList<SeriesRecordingRule>> seriesRules() = 0;
    // Stores and arms a recording unless allowedAtOnce others would already run at some moment
    // of it or its folder lacks the space.
    virtual QCoro::Task<RecordOutcome> schedule(ScheduledRecording recording, int allowedAtOnce) = 0;

    // Takes it off the schedule and stops its timer or its download; the file stays.
    virtual QCoro::Task<void> cancel(ScheduledRecording recording);
    // Whether a recording of that channel and start is scheduled; asks no store.
    virtual bool isScheduled(const QString &channelKey, const QDateTime &start) const;
    // Whether any download runs.
    virtual bool busy() const;
    virtual QCoro::Task<void> saveSeriesRule(SeriesRecordingRule rule);
    virtual QCoro::Task<void> removeSeriesRule(QString ruleId);
    // Cancels every scheduled recording of the rule, then removes it.
    virtual QCoro::Task<void> cancelSeries(QString ruleId);
    // The recording files of a folder (none: the default one), newest first.
    virtual QCoro::Task<QList<Recording>> files(std::optional<QString> folder);
    // Deletes a recording file of that folder; false for any other file or a failed delete.
    virtual QCoro::Task<bool> deleteFile(Recording recording, std::optional<QString> folder);
    // The free bytes of the folder's drive as the schedule measures them, -1 without a figure.
    virtual QCoro::Task<qint64> freeBytesAt(QString folder);
    // The folder of recordings that name none.
    virtual QString defaultFolder() const;

    // A file name from the text (apostrophes dropped, other runs outside A-Z, a-z and 0-9 one
    // "-", no "-" at either end, at most 40 characters, "recording" when empty), "-", the
    // start as yyyyMMddHHmm, ".ts".
    static QString fileName(const QString &text, const QDateTime &start);
    // The address with a final ".m3u8" turned into ".ts"; any other address unchanged.
    static QString tsUrl(const QString &url);
    // The recordings of the list that block the new one, by start: those running at a moment of
    // it when allowedAtOnce (at least 1) of them run then; empty when it fits.
    static QList<ScheduledRecording> conflictsFor(const ScheduledRecording &recording,
                                                  const QList<ScheduledRecording> &list, int allowedAtOnce);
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
