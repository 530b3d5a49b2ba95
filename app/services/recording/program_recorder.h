#pragma once

#include "services/async_lane.h"
#include "services/recording/desktop_recorder.h"
#include "services/recording/record_engine.h"
#include "services/recording/recording_schedule.h"
#include "services/storage/kv_store.h"

#include <functional>

// The program's recorder: the schedule, the titles of recorded files and the series rules in
// their named stores (the schedule also held in memory, read from its store once), the
// schedule marks the guide asks, the checks before a recording is
// stored (parallel streams, free space, a file name of its own), the recording files, and the
// engine that downloads. An unreadable store fails the call that loads it, and nothing is
// written then. UI thread only.
class ProgramRecorder final : public DesktopRecorder
{
public:
    // Bytes a recording needs: 45 MiB a minute, with one minute and 200 MiB to spare.
    static constexpr qint64 kBytesPerMinute = 47'185'920;
    static constexpr qint64 kSpareBytes = 209'715'200;

    struct Options
    {
        RecordEngine::Options engine; // its clock, timers and free-space question serve here too
        Timers *storeTimers = nullptr; // the stores' write-back waits; none: their own timers
    };

    ProgramRecorder();
    explicit ProgramRecorder(Options options);
    ~ProgramRecorder() override;

    void setUrlFor(UrlFor urlFor) override;
    QCoro::Task<void> restore() override;
    QCoro::Task<QList<ScheduledRecording>> scheduled() override;
    QCoro::Task<QList<SeriesRecordingRule>> seriesRules() override;
    QCoro::Task<RecordOutcome> schedule(ScheduledRecording recording, int allowedAtOnce) override;
    QCoro::Task<void> cancel(ScheduledRecording recording) override;
    bool isScheduled(const QString &channelKey, const QDateTime &start) const override;
    bool busy() const override;
    QCoro::Task<void> saveSeriesRule(SeriesRecordingRule rule) override;
    QCoro::Task<void> removeSeriesRule(QString ruleId) override;
    QCoro::Task<void> cancelSeries(QString ruleId) override;
    QCoro::Task<QList<Recording>> files(std::optional<QString> folder) override;
    QCoro::Task<bool> deleteFile(Recording recording, std::optional<QString> folder) override;
    QCoro::Task<qint64> freeBytesAt(QString folder) override;
    QString defaultFolder() const override;

    // The free bytes a recording needs from `from` to its end.
    static qint64 neededBytes(const QDateTime &from, const QDateTime &end);
    // The file name, or the first of name-2, name-3 ... (before the stamp) that no other
    // recording of the list in the same folder uses.
    static QString freeFileName(const ScheduledRecording &recording, const QList<ScheduledRecording> &list,
                                const QString &defaultFolder);

    RecordEngine &engine() { return m_engine; }

private:
    QString folderOf(const std::optional<QString> &folder) const;
    // Loads the schedule store and, the first time, reads its entries into memory; unreadable
    // entries leave the store with its delayed write.
    QCoro::Task<void> loadSchedule();
    // Takes the entries that have ended out of memory and the store (delayed write).
    void dropEnded();
    static QString freeFileName(const QString &file, const std::function<bool(const QString &)> &taken);
    // Puts back the stored entry a schedule replaced (null: none) in memory and the store.
    void takeBack(const QString &id, const QJsonValue &replaced);

    Options m_options;
    KvStore m_schedule;
    KvStore m_titles;
    KvStore m_series;
    RecordingSchedule m_book;
    AsyncLane m_deciding; // one schedule's checks and change at a time
    RecordEngine m_engine;
    CancelSource m_life;
};
