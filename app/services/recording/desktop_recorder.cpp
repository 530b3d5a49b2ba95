#include "services/recording/desktop_recorder.h"

#include "platform/word_runs.h"

#include <algorithm>
#include <set>

namespace {

bool asciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

qint64 micros(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

void sortByStart(QList<ScheduledRecording> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const ScheduledRecording &a, const ScheduledRecording &b) { return a.start < b.start; });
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

QString DesktopRecorder::fileName(const QString &text, const QDateTime &start)
{
    QString words = text;
    words.remove(QLatin1Char('\'')).remove(QChar(0x2019));
    QString name = joinWordRuns(words, asciiAlnum, QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("recording");
    name.truncate(40);
    return name + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".ts");
}

QString DesktopRecorder::tsUrl(const QString &url)
{
    if (!url.endsWith(QLatin1String(".m3u8")))
        return url;
    return url.left(url.size() - 5) + QStringLiteral(".ts");
}

QList<ScheduledRecording> DesktopRecorder::conflictsFor(const ScheduledRecording &recording,
                                                        const QList<ScheduledRecording> &list, int allowedAtOnce)
{
    const int n = std::max(1, allowedAtOnce);
    const qint64 from = micros(recording.start);
    const qint64 to = micros(recording.end);
    QList<ScheduledRecording> overlapping;
    for (const ScheduledRecording &other : list) {
        if (other.id != recording.id && micros(other.start) < to && micros(other.end) > from)
            overlapping << other;
    }
    if (overlapping.size() < n)
        return {};
    std::set<qint64> points{from, to};
    for (const ScheduledRecording &other : overlapping) {
        for (const qint64 point : {micros(other.start), micros(other.end)}) {
            if (point > from && point < to)
                points.insert(point);
        }
    }
    std::vector<bool> blocking(size_t(overlapping.size()), false);
    for (auto p = points.begin(), q = std::next(p); q != points.end(); ++p, ++q) {
        const qint64 middle = *p + (*q - *p) / 2;
        std::vector<size_t> active;
        for (size_t i = 0; i < size_t(overlapping.size()); ++i) {
            const ScheduledRecording &other = overlapping[qsizetype(i)];
            if (micros(other.start) <= middle && micros(other.end) > middle)
                active.push_back(i);
        }
        if (qsizetype(active.size()) >= n) {
            for (const size_t i : active)
                blocking[i] = true;
        }
    }
    QList<ScheduledRecording> result;
    for (size_t i = 0; i < blocking.size(); ++i) {
        if (blocking[i])
            result << overlapping[qsizetype(i)];
    }
    sortByStart(result);
    return result;
}
