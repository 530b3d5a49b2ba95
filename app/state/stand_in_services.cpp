/*
 * Implements services that do no outside work. Calls that start or change something append a short
 * text to a calls list, in the order they came in, so a caller can read back what was asked. The
 * metadata one also keeps saved entries in memory by item key, and the recorder keeps the
 * recordings it accepted. The coroutines hold no co_await, so their work is done by the time the
 * call returns.
 */
#include "state/stand_in_services.h"

QCoro::Task<void> StandInMetadata::init(std::shared_ptr<TmdbClient> client)
{
    calls << (client ? QStringLiteral("init:client") : QStringLiteral("init:none"));
    m_client = std::move(client);
    co_return;
}

// Answers only from what save stored since the last clear, and leaves no entry in calls.
std::optional<TmdbInfo> StandInMetadata::peek(const MediaItem &item) const
{
    const auto it = m_known.constFind(item.key());
    if (it == m_known.cend())
        return std::nullopt;
    return *it;
}

void StandInMetadata::save(const MediaItem &item, const TmdbInfo &info)
{
    calls << QStringLiteral("save:") + item.key();
    m_known.insert(item.key(), info);
}

QCoro::Task<void> StandInMetadata::clear()
{
    calls << QStringLiteral("clear");
    m_known.clear();
    co_return;
}

QCoro::Task<void> StandInUpdates::start()
{
    calls << QStringLiteral("start");
    co_return;
}

QCoro::Task<void> StandInCrashReporter::start()
{
    calls << QStringLiteral("start");
    co_return;
}

void StandInCrashReporter::record(std::exception_ptr, QString, QString kind)
{
    calls << QStringLiteral("record:") + kind;
}

QCoro::Task<void> StandInRecorder::restore()
{
    calls << QStringLiteral("restore");
    co_return;
}

QCoro::Task<QList<ScheduledRecording>> StandInRecorder::scheduled()
{
    // A copy: co_return would move the member away.
    co_return QList<ScheduledRecording>(recordings);
}

QCoro::Task<QList<SeriesRecordingRule>> StandInRecorder::seriesRules()
{
    co_return QList<SeriesRecordingRule>(rules);
}

QCoro::Task<RecordOutcome> StandInRecorder::schedule(ScheduledRecording recording, int, Resolver, QString url)
{
    calls << QStringLiteral("schedule:") + recording.id + QLatin1Char('@') + url;
    // Preset outcomes are used up from the front, one per call, and an empty list means scheduled.
    // With one other outcome queued, the first call returns it and adds no recording; the second
    // returns scheduled and adds its own.
    const RecordOutcome outcome = outcomes.isEmpty() ? RecordOutcome::scheduled : outcomes.takeFirst();
    if (outcome == RecordOutcome::scheduled)
        recordings << recording;
    co_return outcome;
}

QCoro::Task<bool> StandInReminderScheduler::schedule(QString, QString id, QDateTime, QString)
{
    calls << QStringLiteral("schedule:") + id;
    co_return false;
}

QCoro::Task<bool> StandInReminderScheduler::cancel(QString id)
{
    calls << QStringLiteral("cancel:") + id;
    co_return false;
}

QCoro::Task<void> StandInKidsCatalogue::start()
{
    calls << QStringLiteral("start");
    co_return;
}
