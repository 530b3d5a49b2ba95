#pragma once

#include "services/recording/recording_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class KvStore;

// A recording's time as milliseconds since 1970, end excluded.
struct RecordingSpan
{
    qint64 startMs = 0;
    qint64 endMs = 0;
};

// The positions of the spans that block a new recording from `from` to `to`: those running at a
// moment of it when at least allowedAtOnce (raised to 1) of them run then. Spans of the same
// recording must be left out by the caller.
std::vector<qsizetype> blockingSpans(RecordingSpan recording, const std::vector<RecordingSpan> &others,
                                     int allowedAtOnce);

// The schedule store's readable entries as the recorder keeps them in memory: read from the
// store once, their times as milliseconds since 1970, in start order (equal starts in the
// store's order), with the marks of their channels and starts. The recorder changes it and the
// store together, so that neither the schedule nor a mark ever has to read the store again.
// UI thread only.
class RecordingSchedule
{
public:
    bool isRead() const { return m_read; }
    // Takes every readable entry of the loaded store; answers the keys of the others.
    QStringList read(const KvStore &store);

    // Takes out the entries whose end lies before the time; answers their ids.
    QStringList dropEndedBefore(qint64 nowMs);
    // Adds the recording, or replaces the entry of its id.
    void put(const ScheduledRecording &recording);
    // Takes out the entry of the id; false when there is none.
    bool remove(const QString &id);

    QList<ScheduledRecording> byStart() const;
    // The entries that block the recording (DesktopRecorder::conflictsFor over them), by start.
    QList<ScheduledRecording> conflictsFor(const ScheduledRecording &recording, int allowedAtOnce) const;
    // Whether an entry other than the id's writes that file name into that folder.
    bool fileTaken(const QString &folder, const QString &file, const QString &exceptId,
                   const QString &defaultFolder) const;
    // Whether an entry has that channel and start. A local start is compared by its own date and
    // time first: the lookup converts no local time.
    bool isScheduled(const QString &channelKey, const QDateTime &start) const;

private:
    using Order = std::pair<qint64, quint64>; // start, then the order the store got the id
    struct Entry
    {
        ScheduledRecording recording;
        RecordingSpan span;
        QDateTime localStart; // the start as a local time, as the guide asks with
    };
    struct Mark
    {
        QString channelKey;
        qint64 wallMs = 0; // the local date and time of the start as milliseconds
        bool operator==(const Mark &other) const = default;
        friend size_t qHash(const Mark &mark, size_t seed = 0) { return qHashMulti(seed, mark.channelKey, mark.wallMs); }
    };

    static QDateTime asLocal(const QDateTime &time);
    static Mark markOf(const QString &channelKey, const QDateTime &localStart);
    void insert(const ScheduledRecording &recording, qint64 startMs, qint64 endMs);
    void erase(std::map<Order, Entry>::iterator at);

    bool m_read = false;
    quint64 m_serial = 0;
    std::map<Order, Entry> m_entries;
    QHash<QString, Order> m_orderOf; // id -> its entry
    QHash<Mark, QList<QDateTime>> m_marks; // the local starts of the entries with that mark
};
