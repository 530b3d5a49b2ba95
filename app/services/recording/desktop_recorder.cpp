/*
 * Supplies a recorder's default answers and its naming, address and overlap helpers. A subclass
 * that leaves out one of the optional operations gets a call that does nothing or answers empty or
 * false, while free space and the default folder come from Recorder. The static helpers depend on
 * their arguments only.
 */
#include "services/recording/desktop_recorder.h"

#include "platform/word_runs.h"
#include "services/recording/recorder_space.h"
#include "services/recording/recording_schedule.h"

#include <algorithm>

namespace {

bool asciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

QCoro::Task<void> DesktopRecorder::cancel(ScheduledRecording)
{
    co_return;
}

bool DesktopRecorder::isScheduled(const QString &, const QDateTime &) const
{
    return false;
}

bool DesktopRecorder::busy() const
{
    return false;
}

QCoro::Task<void> DesktopRecorder::saveSeriesRule(SeriesRecordingRule)
{
    co_return;
}

QCoro::Task<void> DesktopRecorder::removeSeriesRule(QString)
{
    co_return;
}

QCoro::Task<void> DesktopRecorder::cancelSeries(QString)
{
    co_return;
}

QCoro::Task<QList<Recording>> DesktopRecorder::files(std::optional<QString>)
{
    co_return QList<Recording>();
}

QCoro::Task<bool> DesktopRecorder::deleteFile(Recording, std::optional<QString>)
{
    co_return false;
}

QCoro::Task<qint64> DesktopRecorder::freeBytesAt(QString folder)
{
    auto ask = Recorder::freeBytesAt(std::move(folder));
    co_return co_await std::move(ask);
}

QString DesktopRecorder::defaultFolder() const
{
    return Recorder::defaultWindowsFolder();
}

QString DesktopRecorder::fileName(const QString &text, const QDateTime &start)
{
    QString words = text;
    // Dropped before the words are split, straight and curly alike, so "Bob's" becomes "Bobs" and
    // not "Bob-s".
    words.remove(QLatin1Char('\'')).remove(QChar(0x2019));
    QString name = joinWordRuns(words, asciiAlnum, QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("recording");
    // Cut before the stamp is added, so the start time and ".ts" are kept whole.
    name.truncate(40);
    return name + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".ts");
}

QString DesktopRecorder::tsUrl(const QString &url)
{
    // Case matters and the ending must be last: an address with a query after ".m3u8" stays as it
    // is.
    if (!url.endsWith(QLatin1String(".m3u8")))
        return url;
    return url.left(url.size() - 5) + QStringLiteral(".ts");
}

QList<ScheduledRecording> DesktopRecorder::conflictsFor(const ScheduledRecording &recording,
                                                        const QList<ScheduledRecording> &list, int allowedAtOnce)
{
    std::vector<RecordingSpan> others;
    std::vector<qsizetype> of;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry with the same id is the recording itself, so scheduling it again does not clash
        // with its earlier version.
        if (list[i].id == recording.id)
            continue;
        others.push_back(RecordingSpan{list[i].start.toMSecsSinceEpoch(), list[i].end.toMSecsSinceEpoch()});
        // Maps a place in others back to the list. When the middle one of three entries is
        // skipped, this holds 0 and 2, so blocking span 1 is list entry 2.
        of.push_back(i);
    }
    const RecordingSpan span{recording.start.toMSecsSinceEpoch(), recording.end.toMSecsSinceEpoch()};
    QList<ScheduledRecording> result;
    for (const qsizetype i : blockingSpans(span, others, allowedAtOnce))
        result << list[of[size_t(i)]];
    // Stable, so recordings with equal starts keep the order blockingSpans gave them.
    std::stable_sort(result.begin(), result.end(),
                     [](const ScheduledRecording &a, const ScheduledRecording &b) { return a.start < b.start; });
    return result;
}
