/*
 * Serves the state layer with services that do no outside work: most calls finish at once with an
 * empty or negative answer. Some keep what they are given in memory. Saved metadata is held by
 * item key and reaches readers through peek and watchers through their notifiers, while the crash
 * reporter logs its calls and the recorder lists what was scheduled.
 */
#include "state/absent_services.h"

QCoro::Task<void> AbsentMetadata::init(std::shared_ptr<TmdbClient> client)
{
    m_client = std::move(client);
    co_return;
}

TmdbInfoPtr AbsentMetadata::peek(const MediaItem &item) const
{
    // An unknown key gives a null pointer, not an error.
    return m_known.value(item.key());
}

std::shared_ptr<MetadataNotifier> AbsentMetadata::watch(const MediaItem &item)
{
    const QString key = item.key();
    // Everyone watching the same key shares one notifier. It starts with the record known now, so
    // a watcher arriving after a save still sees it.
    auto it = m_notifiers.find(key);
    if (it == m_notifiers.end())
        it = m_notifiers.insert(key, std::make_shared<MetadataNotifier>(peek(item)));
    return *it;
}

QCoro::Task<std::optional<TmdbInfo>> AbsentMetadata::resolve(MediaItem item)
{
    co_return valueOf(peek(item));
}

QCoro::Task<std::optional<TmdbInfo>> AbsentMetadata::full(MediaItem item)
{
    co_return valueOf(peek(item));
}

QCoro::Task<TmdbClient::Season> AbsentMetadata::seasonDetails(qint64, int)
{
    co_return TmdbClient::Season();
}

QCoro::Task<std::optional<TmdbInfo>> AbsentMetadata::rematch(MediaItem, QString, std::optional<QString>)
{
    co_return std::nullopt;
}

bool AbsentMetadata::forEachRating(const std::function<void(const QString &key, double rating)> &visit) const
{
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        // Records without a rating are passed over. The pointer is not tested because save stores
        // only records it has just made.
        if ((*it)->rating)
            visit(it.key(), *(*it)->rating);
    }
    return true;
}

void AbsentMetadata::save(const MediaItem &item, const TmdbInfo &info)
{
    const auto record = std::make_shared<const TmdbInfo>(info);
    // The map is updated before the notifier, so a listener that calls peek already gets the new
    // record.
    m_known.insert(item.key(), record);
    if (const auto it = m_notifiers.constFind(item.key()); it != m_notifiers.cend())
        (*it)->setValue(record);
}

QCoro::Task<void> AbsentMetadata::clear()
{
    m_known.clear();
    // The exchange empties the member before the first notice, so a listener that calls watch adds
    // to a fresh map and does not disturb this loop. Old notifiers are dropped from the map, and
    // their holders must call watch again to hear of later saves.
    for (const std::shared_ptr<MetadataNotifier> &notifier : std::exchange(m_notifiers, {}))
        notifier->setValue(nullptr);
    co_return;
}

QCoro::Task<void> AbsentUpdates::start(Host)
{
    co_return;
}

QCoro::Task<void> AbsentCrashReporter::start(Host)
{
    co_return;
}

QCoro::Task<void> AbsentCrashReporter::setEnabled(bool on)
{
    // Logged as "setEnabled:1" or "setEnabled:0".
    m_calls << QStringLiteral("setEnabled:%1").arg(on ? 1 : 0);
    co_return;
}

QCoro::Task<bool> AbsentCrashReporter::sendFeedback(QString type, QString, QString)
{
    // Only the type is logged; the other texts are ignored, and the answer is false because
    // nothing is sent.
    m_calls << QStringLiteral("sendFeedback:") + type;
    co_return false;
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

QCoro::Task<RecordOutcome> AbsentRecorder::schedule(ScheduledRecording recording, int)
{
    // Each call appends, so scheduling the same recording twice lists it twice.
    m_recordings << recording;
    co_return RecordOutcome::scheduled;
}

QCoro::Task<void> AbsentKidsCatalogue::start(Host)
{
    co_return;
}
