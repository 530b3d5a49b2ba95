/*
 * Keeps the schedule in memory and answers from it which recordings collide, which file names are
 * in use and whether a programme is already scheduled. Three containers describe the same entries:
 * the map ordered by start, the index from id to map position, and the marks by channel and local
 * start. Changes to single entries go through insert and erase, which keep the three in step.
 * Collisions are worked out by the free function blockingSpans, which sees plain time spans and
 * returns positions in the list it was given.
 */
#include "services/recording/recording_schedule.h"

#include "services/storage/kv_store.h"

#include <set>

// Cuts the new recording's time at each start and end that falls inside it and counts the spans
// running in each piece. With a recording from 0 to 60, others of 0-30, 20-50 and 50-60 and two
// allowed, only the piece 20-30 holds two spans, so positions 0 and 1 are returned and 2 is not.
std::vector<qsizetype> blockingSpans(RecordingSpan recording, const std::vector<RecordingSpan> &others,
                                     int allowedAtOnce)
{
    // The middles between boundary points are taken in whole microseconds.
    const auto micros = [](qint64 ms) { return ms * 1000; };
    const int n = std::max(1, allowedAtOnce);
    const qint64 from = micros(recording.startMs);
    const qint64 to = micros(recording.endMs);
    std::vector<qsizetype> overlapping;
    for (qsizetype i = 0; i < qsizetype(others.size()); ++i) {
        // Ends are excluded: a span that stops exactly when the recording starts, or starts
        // exactly when it stops, does not overlap.
        if (micros(others[size_t(i)].startMs) < to && micros(others[size_t(i)].endMs) > from)
            overlapping.push_back(i);
    }
    // With fewer overlapping spans than the limit, no moment can reach it.
    if (qsizetype(overlapping.size()) < n)
        return {};
    // A set sorts the points and drops duplicates, so no piece is empty. A recording of zero
    // length leaves a single point, the loop over pieces does not run, and nothing blocks.
    std::set<qint64> points{from, to};
    for (const qsizetype i : overlapping) {
        for (const qint64 point : {micros(others[size_t(i)].startMs), micros(others[size_t(i)].endMs)}) {
            if (point > from && point < to)
                points.insert(point);
        }
    }
    std::vector<bool> blocking(overlapping.size(), false);
    std::vector<size_t> active;
    for (auto p = points.begin(), q = std::next(p); q != points.end(); ++p, ++q) {
        // No span starts or ends between two neighbouring points, so a single moment decides for
        // the whole piece.
        const qint64 middle = *p + (*q - *p) / 2;
        active.clear();
        for (size_t k = 0; k < overlapping.size(); ++k) {
            const RecordingSpan &other = others[size_t(overlapping[k])];
            if (micros(other.startMs) <= middle && micros(other.endMs) > middle)
                active.push_back(k);
        }
        if (qsizetype(active.size()) >= n) {
            for (const size_t k : active)
                blocking[k] = true;
        }
    }
    std::vector<qsizetype> result;
    for (size_t k = 0; k < overlapping.size(); ++k) {
        if (blocking[k])
            result.push_back(overlapping[k]);
    }
    return result;
}

QStringList RecordingSchedule::read(const KvStore &store)
{
    // Starts from nothing, so a second read replaces the entries instead of adding to them.
    // m_serial runs on, which does no harm because only the order of serials counts.
    m_entries.clear();
    m_orderOf.clear();
    m_marks.clear();
    QStringList unreadable;
    for (const QString &key : store.keys()) {
        const QJsonValue value = store.get(key);
        const std::optional<ScheduledRecording> recording = ScheduledRecording::fromJson(value);
        if (!recording) {
            // An unreadable entry is reported by its key and the remaining ones are still taken.
            unreadable << key;
            continue;
        }
        // The stored numbers are the times: nothing is converted to get them.
        const QJsonObject object = value.toObject();
        insert(*recording, qint64(object.value(QLatin1String("start")).toDouble()),
               qint64(object.value(QLatin1String("end")).toDouble()));
    }
    m_read = true;
    return unreadable;
}

QDateTime RecordingSchedule::asLocal(const QDateTime &time)
{
    return time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
}

RecordingSchedule::Mark RecordingSchedule::markOf(const QString &channelKey, const QDateTime &localStart)
{
    // The date and time a local value holds are read without asking the time zone.
    constexpr qint64 kDayMs = 86'400'000;
    // Packs day and time of day into one number, with 02:30 adding 9,000,000 ms to the day's
    // share. When clocks go back, two different instants can get the same mark, which is why
    // m_marks holds a list of starts for each.
    return Mark{channelKey, localStart.date().toJulianDay() * kDayMs + localStart.time().msecsSinceStartOfDay()};
}

void RecordingSchedule::insert(const ScheduledRecording &recording, qint64 startMs, qint64 endMs)
{
    quint64 serial = 0;
    const auto known = m_orderOf.constFind(recording.id);
    if (known != m_orderOf.cend()) {
        serial = known->second; // a replaced entry keeps its place among equal starts
        // Erasing also removes the old start's mark and the index entry `known` points to, so the
        // serial has to be copied first. Without this step a recording moved to another time would
        // stay in the map under its old start as well.
        erase(m_entries.find(*known));
    } else {
        serial = ++m_serial;
    }
    const Order order{startMs, serial};
    Entry entry{recording, RecordingSpan{startMs, endMs}, asLocal(recording.start)};
    // An invalid start gets no mark; erase and isScheduled make the same test.
    if (entry.localStart.isValid())
        m_marks[markOf(recording.channelKey, entry.localStart)].append(entry.localStart);
    m_entries.insert_or_assign(order, std::move(entry));
    m_orderOf.insert(recording.id, order);
}

void RecordingSchedule::erase(std::map<Order, Entry>::iterator at)
{
    if (at == m_entries.end())
        return;
    const Entry &entry = at->second;
    if (entry.localStart.isValid()) {
        const Mark mark = markOf(entry.recording.channelKey, entry.localStart);
        const auto starts = m_marks.find(mark);
        if (starts != m_marks.end()) {
            const qsizetype i = starts->indexOf(entry.localStart);
            // Removes one occurrence only: another entry with the same channel and start keeps its
            // own, and the mark stays until the last has gone.
            if (i >= 0)
                starts->removeAt(i);
            if (starts->isEmpty())
                m_marks.erase(starts);
        }
    }
    // `entry` refers into the map, so the map element must be erased last, after its id and mark
    // have been used.
    m_orderOf.remove(entry.recording.id);
    m_entries.erase(at);
}

QStringList RecordingSchedule::dropEndedBefore(qint64 nowMs)
{
    QStringList ended;
    for (auto at = m_entries.begin(); at != m_entries.end();) {
        // The following position is taken before erasing, because erasing a map element
        // invalidates the iterator to it but not the others. The walk covers the whole map since
        // it is sorted by start, not end. An entry that ends exactly at nowMs stays.
        const auto next = std::next(at);
        if (at->second.span.endMs < nowMs) {
            ended << at->second.recording.id;
            erase(at);
        }
        at = next;
    }
    return ended;
}

void RecordingSchedule::put(const ScheduledRecording &recording)
{
    insert(recording, recording.start.toMSecsSinceEpoch(), recording.end.toMSecsSinceEpoch());
}

bool RecordingSchedule::remove(const QString &id)
{
    const auto known = m_orderOf.constFind(id);
    if (known == m_orderOf.cend())
        return false;
    erase(m_entries.find(*known));
    return true;
}

QList<ScheduledRecording> RecordingSchedule::byStart() const
{
    QList<ScheduledRecording> list;
    list.reserve(qsizetype(m_entries.size()));
    for (const auto &[order, entry] : m_entries)
        list << entry.recording;
    return list;
}

QList<ScheduledRecording> RecordingSchedule::conflictsFor(const ScheduledRecording &recording,
                                                          int allowedAtOnce) const
{
    std::vector<RecordingSpan> others;
    std::vector<const ScheduledRecording *> of;
    others.reserve(m_entries.size());
    of.reserve(m_entries.size());
    for (const auto &[order, entry] : m_entries) {
        // The recording's own entry is left out, or rescheduling it would count it as a conflict
        // with itself.
        if (entry.recording.id == recording.id)
            continue;
        others.push_back(entry.span);
        // Kept in step with `others`, so a position from blockingSpans picks the matching
        // recording. The pointers hold because nothing here changes the map.
        of.push_back(&entry.recording);
    }
    const RecordingSpan span{recording.start.toMSecsSinceEpoch(), recording.end.toMSecsSinceEpoch()};
    QList<ScheduledRecording> result;
    for (const qsizetype i : blockingSpans(span, others, allowedAtOnce))
        result << *of[size_t(i)];
    return result;
}

bool RecordingSchedule::fileTaken(const QString &folder, const QString &file, const QString &exceptId,
                                  const QString &defaultFolder) const
{
    for (const auto &[order, entry] : m_entries) {
        const ScheduledRecording &other = entry.recording;
        // An entry with an empty folder counts as lying in the default one. The `folder` argument
        // gets no such treatment, so the caller passes the actual folder; names and folders are
        // compared as exact text.
        if (other.file == file && other.id != exceptId
            && (other.folder.isEmpty() ? defaultFolder : other.folder) == folder)
            return true;
    }
    return false;
}

bool RecordingSchedule::isScheduled(const QString &channelKey, const QDateTime &start) const
{
    if (!start.isValid() || m_marks.isEmpty())
        return false;
    // A start in another time zone is converted here, so it finds the entry for the same instant.
    const QDateTime local = asLocal(start);
    const auto starts = m_marks.constFind(markOf(channelKey, local));
    // Equal local values in the same daylight state compare without the time zone; two instants
    // of one repeated local hour differ.
    return starts != m_marks.cend() && starts->contains(local);
}
