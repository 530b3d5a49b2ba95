#include "state/absent_services.h"

QCoro::Task<void> AbsentMetadata::init(std::shared_ptr<TmdbClient> client)
{
    m_client = std::move(client);
    co_return;
}

std::optional<TmdbInfo> AbsentMetadata::peek(const MediaItem &item) const
{
    const auto it = m_known.constFind(item.key());
    if (it == m_known.cend())
        return std::nullopt;
    return *it;
}

bool AbsentMetadata::forEachRating(const std::function<void(const QString &key, double rating)> &visit) const
{
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        if (it->rating)
            visit(it.key(), *it->rating);
    }
    return true;
}

void AbsentMetadata::save(const MediaItem &item, const TmdbInfo &info)
{
    m_known.insert(item.key(), info);
}

QCoro::Task<void> AbsentMetadata::clear()
{
    m_known.clear();
    co_return;
}

QCoro::Task<void> AbsentUpdates::start()
{
    co_return;
}

QCoro::Task<void> AbsentCrashReporter::start()
{
    co_return;
}

QCoro::Task<void> AbsentRecorder::restore()
{
    co_return;
}

QCoro::Task<QList<ScheduledRecording>> AbsentRecorder::scheduled()
{
    // A copy: co_return would move the member away.
    co_return QList<ScheduledRecording>(m_recordings);
}

QCoro::Task<QList<SeriesRecordingRule>> AbsentRecorder::seriesRules()
{
    co_return QList<SeriesRecordingRule>();
}

QCoro::Task<RecordOutcome> AbsentRecorder::schedule(ScheduledRecording recording, int, Resolver, QString)
{
    m_recordings << recording;
    co_return RecordOutcome::scheduled;
}

QCoro::Task<bool> AbsentReminderScheduler::schedule(QString, QString, QDateTime, QString)
{
    co_return false;
}

QCoro::Task<bool> AbsentReminderScheduler::cancel(QString)
{
    co_return false;
}

QCoro::Task<void> AbsentKidsCatalogue::start()
{
    co_return;
}
