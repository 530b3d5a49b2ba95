/*
 * Records calls to services as short strings and gives scripted answers, so a test can check which
 * calls came and in what order. The metadata fake passes its calls on to the absent service it
 * derives from. The others keep their state in members that a test sets beforehand and reads
 * afterwards.
 */
#include "support/fake_services.h"

QCoro::Task<void> FakeMetadata::init(std::shared_ptr<TmdbClient> client)
{
    // Looks at the client before the next line moves it away.
    calls << (client ? QStringLiteral("init:client") : QStringLiteral("init:none"));
    return AbsentMetadata::init(std::move(client));
}

void FakeMetadata::save(const MediaItem &item, const TmdbInfo &info)
{
    calls << QStringLiteral("save:") + item.key();
    AbsentMetadata::save(item, info);
}

QCoro::Task<void> FakeMetadata::clear()
{
    calls << QStringLiteral("clear");
    return AbsentMetadata::clear();
}

QCoro::Task<void> FakeUpdates::start(Host)
{
    calls << QStringLiteral("start");
    co_return;
}

QCoro::Task<void> FakeUpdates::check()
{
    calls << QStringLiteral("check");
    // Both results are stored before the signal, so a slot that reads them sees this check. An
    // offer stays in place through later checks that bring none.
    m_answered = outcome != Outcome::unanswered;
    if (outcome == Outcome::offer) {
        UpdateInfo info;
        info.version = next;
        m_offer = info;
        Q_EMIT offerChanged();
    }
    co_return;
}

QCoro::Task<void> FakeCrashReporter::start(Host)
{
    calls << QStringLiteral("start");
    co_return;
}

void FakeCrashReporter::record(std::exception_ptr, QString, QString kind)
{
    // Only the kind is kept; the exception and the stack are dropped.
    calls << QStringLiteral("record:") + kind;
}

QCoro::Task<void> FakeCrashReporter::setEnabled(bool enable)
{
    calls << QStringLiteral("setEnabled:%1").arg(enable ? 1 : 0);
    on = enable;
    co_return;
}

QCoro::Task<bool> FakeCrashReporter::sendFeedback(QString type, QString message, QString email)
{
    calls << QStringLiteral("sendFeedback:") + type;
    // Noted before the answer is awaited, so a test can inspect the message while the reply is
    // pending.
    feedback << Feedback{type, message, email};
    if (!answer)
        co_return true;
    auto answering = answer();
    const bool accepted = co_await std::move(answering);
    co_return accepted;
}

QCoro::Task<void> FakeRecorder::restore()
{
    calls << QStringLiteral("restore");
    co_return;
}

QCoro::Task<QList<ScheduledRecording>> FakeRecorder::scheduled()
{
    // A copy: co_return would move the member away.
    co_return QList<ScheduledRecording>(recordings);
}

QCoro::Task<QList<SeriesRecordingRule>> FakeRecorder::seriesRules()
{
    // Copied for the same reason as in scheduled().
    co_return QList<SeriesRecordingRule>(rules);
}

QCoro::Task<RecordOutcome> FakeRecorder::schedule(ScheduledRecording recording, int)
{
    calls << QStringLiteral("schedule:") + recording.id;
    // Scripted outcomes are used up in order, one per call. With an outcome other than scheduled,
    // the recording is not added.
    const RecordOutcome outcome = outcomes.isEmpty() ? RecordOutcome::scheduled : outcomes.takeFirst();
    if (outcome == RecordOutcome::scheduled)
        recordings << recording;
    co_return outcome;
}

QCoro::Task<bool> FakeReminderScheduler::schedule(QString, QString id, QDateTime, QString)
{
    calls << QStringLiteral("schedule:") + id;
    // Answers false whatever it is given, as cancel() does.
    co_return false;
}

QCoro::Task<bool> FakeReminderScheduler::cancel(QString id)
{
    calls << QStringLiteral("cancel:") + id;
    co_return false;
}

QCoro::Task<void> FakeKidsCatalogue::start(Host)
{
    calls << QStringLiteral("start");
    co_return;
}
