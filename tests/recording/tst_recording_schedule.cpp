/*
 * Tests the recorder's schedule: what it accepts and refuses, and whether its memory, its stores
 * on disk and its armed timers say the same. A test makes a RecordingRig with its own clock, calls
 * the rig's recorder through run or awaitTask, then checks the answer against isScheduled, the
 * engine's armed ids and the store's file, read apart from the recorder. storedSchedule and
 * summary bring both sides into one text form, so that whole lists compare. Tests move the rig's
 * clock or timers themselves, so the order of those steps decides what has ended and what has been
 * written.
 */
#include "recording/recording_rig.h"

#include "support/test_registry.h"

#include "services/storage/kv_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <ctime>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Waits for a task that is expected to succeed and gives its value. A failure is logged first,
// because the dereference after it needs a value to be there; tests that expect a failure call
// awaitTask themselves and look at ok() or error.
template<typename T>
T run(QCoro::Task<T> task)
{
    auto out = awaitTask(std::move(task));
    if (!out.ok())
        qWarning("task failed: %s", qPrintable(out.errorMessage()));
    return *out.value;
}

// QVERIFY leaves the function it stands in, here this helper: a failed task marks the test as
// failed, but the calling test goes on with its next line.
void runVoid(QCoro::Task<void> task)
{
    QVERIFY(awaitTask(std::move(task)).ok());
}

// Each recording as its id, start and file.
QStringList summary(const QList<ScheduledRecording> &list)
{
    // The text has no milliseconds (Qt::ISODate leaves them out) and no title, so lists that
    // differ in those alone compare equal.
    QStringList out;
    for (const ScheduledRecording &recording : list)
        out << recording.id + ' ' + recording.start.toString(Qt::ISODate) + ' ' + recording.file;
    return out;
}

// The schedule as a fresh read of the store's file gives it: readable entries that have not
// ended by `now`, by start.
QStringList storedSchedule(const QDateTime &now)
{
    QFile file(storeFilePath("rec_sched_v1"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QList<ScheduledRecording> kept;
    // QJsonObject hands its keys out sorted, so the order of entries in the file has to come from
    // the raw bytes. It matters for equal starts, which the stable sort below leaves in file
    // order.
    for (const QString &key : KvStore::orderedKeys(bytes)) {
        const std::optional<ScheduledRecording> recording = ScheduledRecording::fromJson(object.value(key));
        // An entry that ends exactly at now still counts, the same limit that
        // scheduledDropsEndedAndUnreadable expects of the recorder.
        if (recording && recording->end >= now)
            kept << *recording;
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ScheduledRecording &a, const ScheduledRecording &b) { return a.start < b.start; });
    return summary(kept);
}

// Sets the process's time zone until it goes.
class ZoneForTest
{
public:
    // This changes the whole process, so it is declared ahead of the rig and of conversions to
    // local time; it then also outlives the rig.
    explicit ZoneForTest(const char *zone) : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library holds on to the zone it has read; tzset makes it read TZ again. The
        // destructor needs the same after putting the old value back.
        tzset();
    }
    ~ZoneForTest()
    {
        // An unset variable and an empty one both give an empty m_before; m_had tells them apart,
        // so that an unset TZ ends up unset again.
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_before;
    bool m_had;
};

// Counts the finished writes of one store: each moves a whole new file into place.
class StoreWrites
{
public:
    // The watch is on the folder, since a rename puts a new file in place and a watch on the old
    // file would stay with that. The folder has to exist by now for the watch to take hold, and
    // earlier writes are not counted.
    explicit StoreWrites(const QString &name)
        : m_file(QFileInfo(storeFilePath(name)).fileName().toUtf8()), m_fd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(storeFilePath(name)).path()).constData(), IN_MOVED_TO);
    }
    ~StoreWrites() { close(m_fd); }
    // A copy would close the same descriptor a second time.
    StoreWrites(const StoreWrites &) = delete;
    StoreWrites &operator=(const StoreWrites &) = delete;

    // Takes the queued events and adds them to a running total, so a second call gives the same
    // number unless a write came between. The descriptor does not block: with the queue empty,
    // read returns -1 and the loop ends.
    int count()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // len is the room taken by the name, padded with zero bytes, and 0 for an event
                // without a name. The comparison stops at the first zero, so padding does not
                // matter; files of other stores in the folder are passed over here.
                if (event->len > 0 && m_file == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_file;
    int m_fd;
    int m_count = 0;
};

// Makes missing folders and replaces what the file held. The QFile closes on return, which flushes
// the bytes, so a read after the call sees them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestRecordingSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second argument of schedule is how many recordings may run at the same moment. An
    // accepted recording gets a mark for its channel and start, a timer armed under its id, and
    // its entry and title in two stores; cancel has to undo mark, timer and entry together.
    void scheduleStoresArmsAndMarks()
    {
        RecordingRig rig;
        const QDateTime start = rig.clock.now().addSecs(3600);
        const ScheduledRecording quiz = rig.recording("live:7", start, start.addSecs(3600), "Quiz · City TV");
        QVERIFY(!rig.recorder->isScheduled("live:7", start));
        QCOMPARE(run(rig.recorder->schedule(quiz, 1)), RecordOutcome::scheduled);
        QVERIFY(rig.recorder->isScheduled("live:7", start));
        QVERIFY(rig.engine().isArmed(quiz.id));
        // Written at once, both stores, without the write-back wait.
        QVERIFY(QFile::exists(storeFilePath("rec_sched_v1")));
        KvStore titles("rec_titles_v1");
        runVoid(titles.load());
        QCOMPARE(titles.get(quiz.file).toString(), QStringLiteral("Quiz · City TV"));

        // The same channel and start again: one entry.
        QCOMPARE(run(rig.recorder->schedule(quiz, 1)), RecordOutcome::scheduled);
        QCOMPARE(run(rig.recorder->scheduled()).size(), 1);

        runVoid(rig.recorder->cancel(quiz));
        QVERIFY(!rig.recorder->isScheduled("live:7", start));
        QVERIFY(!rig.engine().isArmed(quiz.id));
        QVERIFY(run(rig.recorder->scheduled()).isEmpty());
    }

    void scheduledDropsEndedAndUnreadable()
    {
        const QDateTime now = RecordingRig::startTime();
        RecordingRig rig;
        {
            // Fills the store before the test's first call to the recorder. flush writes without
            // the write-back delay, and the store object is gone with this block before the
            // recorder is asked.
            KvStore store("rec_sched_v1");
            runVoid(store.load());
            const auto entry = [](const QString &id, QDateTime start, QDateTime end) {
                return ScheduledRecording{.id = id, .channelKey = "live:" + id, .start = start, .end = end,
                                          .file = id + ".ts"}
                    .toJson();
            };
            // Seen from now, "later" runs from +10 to +20 minutes, "now" ends at this very instant
            // and is kept, and "ended" is over by one millisecond and goes. "broken" has nothing
            // but an id and "text" is no object, so neither reads as a recording. "later" is put
            // before "now", which shows that the answer is sorted by start.
            store.put("later", entry("later", now.addSecs(600), now.addSecs(1200)));
            store.put("now", entry("now", now.addSecs(-600), now));
            store.put("ended", entry("ended", now.addSecs(-600), now.addMSecs(-1)));
            store.put("broken", QJsonObject{{"id", "broken"}});
            store.put("text", QStringLiteral("x"));
            runVoid(store.flush());
        }
        const QList<ScheduledRecording> kept = run(rig.recorder->scheduled());
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].id, QStringLiteral("now"));
        QCOMPARE(kept[1].id, QStringLiteral("later"));
        QVERIFY(rig.recorder->isScheduled("live:now", now.addSecs(-600)));
        QVERIFY(!rig.recorder->isScheduled("live:ended", now.addSecs(-600)));
        // The removals are written after the store's delayed write.
        const auto stored = [] {
            QFile file(storeFilePath("rec_sched_v1"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The answer is already without this entry while the file still has it.
        QVERIFY(stored().contains("broken"));
        rig.timers.advance(KvStore::kWriteBackDelay);
        // Advancing the rig's timers starts the write; the file is replaced some time after that,
        // hence the waiting form.
        QTRY_VERIFY(!stored().contains("broken"));
        QVERIFY(stored().contains("\"later\"") && stored().contains("\"now\"") && !stored().contains("\"ended\""));
    }

    void outcomes_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<int>("startMinutes"); // from now
        QTest::addColumn<int>("outcome");
        // The bytes a 60-minute recording needs. The last row has 47,185,920 fewer, 3,040,870,400,
        // and still passes with a 60-minute programme, because one minute of it is over: the need
        // is counted from now to the end, not from the start.
        const qint64 hour = 3'088'056'320;
        QTest::newRow("no figure passes") << qint64(-1) << 60 << int(RecordOutcome::scheduled);
        QTest::newRow("nothing free") << qint64(0) << 60 << int(RecordOutcome::noSpace);
        QTest::newRow("just enough") << hour << 60 << int(RecordOutcome::scheduled);
        QTest::newRow("a byte short") << hour - 1 << 60 << int(RecordOutcome::noSpace);
        QTest::newRow("a minute has passed") << hour - 47'185'920 << -1 << int(RecordOutcome::scheduled);
    }
    void outcomes()
    {
        QFETCH(qint64, free);
        QFETCH(int, startMinutes);
        QFETCH(int, outcome);
        RecordingRig rig;
        rig.free = free;
        // A 60-minute programme; one that began a minute ago has 59 left.
        const QDateTime start = rig.clock.now().addSecs(startMinutes * 60);
        const QDateTime end = startMinutes > 0 ? start.addSecs(3600) : rig.clock.now().addSecs(59 * 60);
        QCOMPARE(int(run(rig.recorder->schedule(rig.recording("live:1", start, end), 1))), outcome);
        // One call asks for the free space once, and of the folder the recording goes to.
        QCOMPARE(rig.spaceAsked, QStringList{rig.folder});
        QCOMPARE(run(rig.recorder->scheduled()).size(), outcome == int(RecordOutcome::scheduled) ? 1 : 0);
    }

    void conflictLeavesTheStoreAlone()
    {
        RecordingRig rig;
        const QDateTime start = rig.clock.now().addSecs(3600);
        QCOMPARE(run(rig.recorder->schedule(rig.recording("live:1", start, start.addSecs(3600)), 1)),
                 RecordOutcome::scheduled);
        // Begins 30 minutes into the first recording and overlaps it for 30. The refused try
        // leaves no entry, so the same object goes in once two may run together.
        const ScheduledRecording other = rig.recording("live:2", start.addSecs(1800), start.addSecs(5400));
        QCOMPARE(run(rig.recorder->schedule(other, 1)), RecordOutcome::conflict);
        QCOMPARE(run(rig.recorder->schedule(other, 2)), RecordOutcome::scheduled);
        QCOMPARE(run(rig.recorder->scheduled()).size(), 2);
    }

    void sharedNameGetsTheNextFree()
    {
        RecordingRig rig;
        const QDateTime start = rig.clock.now().addSecs(3600);
        // Two playlists' channels of one name, or two titles without Latin letters: one file name.
        ScheduledRecording first = rig.recording("live:1", start, start.addSecs(3600), "Новости · Первый");
        ScheduledRecording second = rig.recording("live:2", start, start.addSecs(3600), "Вести · Россия");
        QCOMPARE(first.file, second.file);
        QCOMPARE(run(rig.recorder->schedule(first, 2)), RecordOutcome::scheduled);
        QCOMPARE(run(rig.recorder->schedule(second, 2)), RecordOutcome::scheduled);
        // The names come from the stored entries, as the recorder may settle on another than it
        // was given: the second gets "-2" ahead of the time stamp. The titles are kept under the
        // settled names.
        const QList<ScheduledRecording> list = run(rig.recorder->scheduled());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].file, QStringLiteral("recording-202603011800.ts"));
        QCOMPARE(list[1].file, QStringLiteral("recording-2-202603011800.ts"));
        KvStore titles("rec_titles_v1");
        runVoid(titles.load());
        QCOMPARE(titles.get(list[0].file).toString(), QStringLiteral("Новости · Первый"));
        QCOMPARE(titles.get(list[1].file).toString(), QStringLiteral("Вести · Россия"));
        // Scheduling the first again keeps its own name.
        QCOMPARE(run(rig.recorder->schedule(first, 2)), RecordOutcome::scheduled);
        QCOMPARE(run(rig.recorder->scheduled())[0].file, QStringLiteral("recording-202603011800.ts"));
    }

    // The schedule in memory is, after every operation, what a fresh read of the store's file
    // gives; a recorder started again has the same schedule, marks and timers.
    void memoryAndFileAgree()
    {
        const QDateTime seven = RecordingRig::startTime().addSecs(2 * 3600); // 19:00
        QStringList before;
        {
            RecordingRig rig;
            // A failed QCOMPARE leaves this lambda alone, so the later steps still run.
            // storedSchedule drops ended entries by the same clock, which is why both sides agree
            // even while the file still holds one that scheduled() has let go.
            const auto agree = [&] {
                const QStringList memory = summary(run(rig.recorder->scheduled()));
                QCOMPARE(memory, storedSchedule(rig.clock.now()));
            };
            // The rig's clock starts at 17:00. First runs 19:00 to 20:00, Second 20:00 to 21:00,
            // Middle 19:30 to 20:30, Episode 21:00 to 21:30 and Soon 17:01 to 17:02.
            const ScheduledRecording first = rig.recording("live:1", seven, seven.addSecs(3600), "First");
            const ScheduledRecording second = rig.recording("live:2", seven.addSecs(3600), seven.addSecs(7200), "Second");
            const ScheduledRecording middle = rig.recording("live:3", seven.addSecs(1800), seven.addSecs(5400), "Middle");
            ScheduledRecording episode = rig.recording("live:4", seven.addSecs(7200), seven.addSecs(9000), "Episode");
            episode.series = QStringLiteral("series-1");
            const ScheduledRecording soon = rig.recording("live:5", rig.clock.now().addSecs(60),
                                                          rig.clock.now().addSecs(120), "Soon");
            QCOMPARE(run(rig.recorder->schedule(first, 2)), RecordOutcome::scheduled);
            agree();
            QCOMPARE(run(rig.recorder->schedule(second, 2)), RecordOutcome::scheduled);
            agree();
            // 19:30 to 20:30 against 19:00 to 20:00 and 20:00 to 21:00.
            QCOMPARE(run(rig.recorder->schedule(middle, 1)), RecordOutcome::conflict);
            agree();
            // Middle overlaps both others, yet First ends at 20:00 just as Second begins, so no
            // more than two run at one moment and a limit of 2 is enough. Counting the entries
            // that overlap it would give three and refuse it.
            QCOMPARE(run(rig.recorder->schedule(middle, 2)), RecordOutcome::scheduled);
            agree();
            // Same id, other title: the entry is replaced, not added, so the count below is 5 and
            // not 6.
            ScheduledRecording renamed = first;
            renamed.title = QStringLiteral("First again");
            QCOMPARE(run(rig.recorder->schedule(renamed, 2)), RecordOutcome::scheduled);
            agree();
            QCOMPARE(run(rig.recorder->schedule(episode, 2)), RecordOutcome::scheduled);
            QCOMPARE(run(rig.recorder->schedule(soon, 2)), RecordOutcome::scheduled);
            agree();
            QCOMPARE(run(rig.recorder->scheduled()).size(), 5);
            runVoid(rig.recorder->cancel(second));
            agree();
            QVERIFY(!rig.recorder->isScheduled("live:2", second.start));
            runVoid(rig.recorder->cancelSeries(QStringLiteral("series-1")));
            agree();
            QVERIFY(!rig.recorder->isScheduled("live:4", episode.start));
            // Ended: out of memory at once, out of the file with the delayed write.
            rig.clock.advance(3min);
            agree();
            QVERIFY(!rig.recorder->isScheduled("live:5", soon.start));
            before = summary(run(rig.recorder->scheduled()));
            QCOMPARE(before.size(), 2);
        }
        // The first rig went with its block, so what this one knows comes from the files. Its
        // clock is back at 17:00 and has to move the same three minutes before restore; otherwise
        // Soon, which ends at 17:02, could still count as to come.
        RecordingRig again(RecordingRig::shortLimits(), false);
        again.clock.advance(3min);
        QVERIFY(awaitTask(again.recorder->restore()).ok());
        QCOMPARE(summary(run(again.recorder->scheduled())), before);
        QVERIFY(again.recorder->isScheduled("live:1", seven));
        QVERIFY(again.recorder->isScheduled("live:3", seven.addSecs(1800)));
        QVERIFY(!again.recorder->isScheduled("live:5", RecordingRig::startTime().addSecs(60)));
        QVERIFY(again.engine().isArmed(RecordingIds::recordingId("live:1", seven)));
        QCOMPARE(storedSchedule(again.clock.now()), before);
    }

    // Schedules asked at once are decided one after another in call order, and those that wait
    // while a write runs share the next one; each outcome comes once its entry is on disk.
    void schedulesShareTheirWrites()
    {
        RecordingRig rig;
        StoreWrites writes("rec_sched_v1");
        const QDateTime first = rig.clock.now().addDays(1);
        QList<ScheduledRecording> episodes;
        // Half hours back to back: one ends at the instant the next begins, which is no overlap,
        // so all 40 fit with a limit of 1.
        for (int i = 0; i < 40; ++i)
            episodes << rig.recording("live:9", first.addSecs(i * 1800), first.addSecs(i * 1800 + 1800),
                                      QStringLiteral("Episode %1").arg(i));
        // Overlaps the first episode: it sees the first one's entry though neither is written.
        episodes.insert(1, rig.recording("live:8", first.addSecs(900), first.addSecs(2700)));
        // A QCoro task starts running when it is made, so the loop below makes all 41 calls in
        // list order before one is waited for. Waiting inside that loop would leave no calls to
        // share a write.
        std::vector<QCoro::Task<RecordOutcome>> asked;
        for (const ScheduledRecording &episode : std::as_const(episodes))
            asked.push_back(rig.recorder->schedule(episode, 1));
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            const auto outcome = awaitTask(std::move(asked[size_t(i)]));
            QVERIFY(outcome.ok());
            // The refused one covers minutes 15 to 45 and meets the first episode. It must leave
            // nothing behind, or the next episode, minutes 30 to 60, would be refused too.
            QCOMPARE(*outcome.value, i == 1 ? RecordOutcome::conflict : RecordOutcome::scheduled);
            if (i != 1) {
                QVERIFY(storedSchedule(rig.clock.now()).contains(summary({episodes[i]}).constFirst()));
                QVERIFY(rig.engine().isArmed(episodes[i].id));
            }
        }
        QCOMPARE(summary(run(rig.recorder->scheduled())), storedSchedule(rig.clock.now()));
        QCOMPARE(storedSchedule(rig.clock.now()).size(), 40);
        // 40 accepted schedules in fewer than 20 writes means that they share them. The lower
        // bound after it is needed as well: a counter that saw nothing would pass this check.
        QVERIFY2(writes.count() < 20, qPrintable(QString::number(writes.count())));
        QVERIFY(writes.count() >= 1);
    }

    // A write that fails fails every schedule waiting for it; their entries leave the memory, and
    // the schedules after it are written again.
    void aFailedWriteFailsEveryWaiter()
    {
        RecordingRig rig;
        const QDateTime first = rig.clock.now().addDays(1);
        // On disk before the backend closes and over an hour before the episodes begin, so it has
        // no part in their conflicts and has to come through the failure unchanged.
        const ScheduledRecording kept = rig.recording("live:1", first.addSecs(-7200), first.addSecs(-3600));
        QCOMPARE(run(rig.recorder->schedule(kept, 1)), RecordOutcome::scheduled);
        QList<ScheduledRecording> episodes;
        std::vector<QCoro::Task<RecordOutcome>> asked;
        for (int i = 0; i < 3; ++i) {
            episodes << rig.recording("live:9", first.addSecs(i * 1800), first.addSecs(i * 1800 + 1800));
            asked.push_back(rig.recorder->schedule(episodes.constLast(), 1));
        }
        // The first write runs; the others wait for the one after it. Both are refused.
        auto closing = closeBackend();
        for (size_t i = 0; i < asked.size(); ++i) {
            const auto outcome = awaitTask(std::move(asked[i]));
            // Checked apart from the error, so that a task that hangs is not taken for one that
            // failed.
            QVERIFY(outcome.finished);
            QVERIFY(outcome.error);
            QVERIFY(!rig.recorder->isScheduled("live:9", episodes[qsizetype(i)].start));
            QVERIFY(!rig.engine().isArmed(episodes[qsizetype(i)].id));
        }
        QVERIFY(awaitTask(std::move(closing)).ok());
        reopenBackend();
        QCOMPARE(summary(run(rig.recorder->scheduled())), summary({kept}));
        QCOMPARE(run(rig.recorder->schedule(episodes[2], 1)), RecordOutcome::scheduled);
        QCOMPARE(storedSchedule(rig.clock.now()), summary({kept, episodes[2]}));
        QCOMPARE(summary(run(rig.recorder->scheduled())), storedSchedule(rig.clock.now()));
    }

    // A mark is the instant of its start, whatever form of time asks for it: the same instant
    // given as UTC matches; the other pass of a local hour that repeats does not.
    void marksAreInstants()
    {
        const ZoneForTest zone("Europe/London"); // 01:00 to 02:00 twice on 25 October 2026
        RecordingRig rig;
        // 00:30 UTC is 01:30 in summer time and 01:30 UTC is 01:30 in winter time: the same
        // reading of the clock, an hour apart. With half an hour each they do not overlap, so both
        // fit a limit of 1.
        const QDateTime summer = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toLocalTime();
        const QDateTime winter = QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC).toLocalTime();
        QCOMPARE(summer.time(), winter.time());
        QCOMPARE(run(rig.recorder->schedule(rig.recording("live:1", summer, summer.addSecs(1800)), 1)),
                 RecordOutcome::scheduled);
        QVERIFY(rig.recorder->isScheduled("live:1", summer));
        QVERIFY(rig.recorder->isScheduled("live:1", summer.toUTC()));
        QVERIFY(rig.recorder->isScheduled("live:1", QDateTime::fromMSecsSinceEpoch(summer.toMSecsSinceEpoch())));
        QVERIFY(!rig.recorder->isScheduled("live:1", winter));
        QVERIFY(!rig.recorder->isScheduled("live:2", summer));
        QVERIFY(!rig.recorder->isScheduled("live:1", QDateTime()));
        QCOMPARE(run(rig.recorder->schedule(rig.recording("live:1", winter, winter.addSecs(1800)), 1)),
                 RecordOutcome::scheduled);
        runVoid(rig.recorder->cancel(rig.recording("live:1", summer, summer.addSecs(1800))));
        QVERIFY(!rig.recorder->isScheduled("live:1", summer));
        QVERIFY(rig.recorder->isScheduled("live:1", winter));
    }

    // A store that cannot be read makes the call fail instead of counting as empty. Scheduling
    // also stores the title, so a broken title store is enough to fail it, and no mark may stay
    // behind.
    void unreadableStoreFailsTheCall()
    {
        RecordingRig rig;
        writeFile(storeFilePath("rec_titles_v1"), "{not json");
        const QDateTime start = rig.clock.now().addSecs(3600);
        const auto scheduled = awaitTask(rig.recorder->schedule(rig.recording("live:1", start, start.addSecs(60)), 1));
        QVERIFY(scheduled.finished && scheduled.error);
        QVERIFY(!rig.recorder->isScheduled("live:1", start));
        QVERIFY(!QFile::exists(storeFilePath("rec_sched_v1")) || run(rig.recorder->scheduled()).isEmpty());
        QVERIFY(!awaitTask(rig.recorder->files(std::nullopt)).ok());

        // Valid JSON this time, but a list in place of an object: that fails as well.
        writeFile(storeFilePath("rec_series_v1"), "[1]");
        QVERIFY(!awaitTask(rig.recorder->seriesRules()).ok());
    }

    void seriesRules()
    {
        RecordingRig rig;
        // The rule's title is the programme's, cut before the season and episode mark, here
        // "Harbour Lights".
        SeriesRecordingRule harbour = SeriesRecordingRule::fromProgramme("live:1", "", "Harbour Lights S02E11 - The Storm");
        SeriesRecordingRule quiz = SeriesRecordingRule::fromProgramme("live:1", "", "quiz night");
        runVoid(rig.recorder->saveSeriesRule(quiz));
        runVoid(rig.recorder->saveSeriesRule(harbour));
        QList<SeriesRecordingRule> rules = run(rig.recorder->seriesRules());
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules[0].title, QStringLiteral("Harbour Lights")); // code-unit order: capitals first
        QCOMPARE(rules[1].title, QStringLiteral("quiz night"));

        const QDateTime start = rig.clock.now().addSecs(3600);
        ScheduledRecording episode = rig.recording("live:1", start, start.addSecs(1800), "Harbour Lights S02E12");
        // The rule's id ties a recording to its series. cancelSeries removes the rule and the
        // recordings that carry its id; single is on the same channel without it, and stays.
        episode.series = harbour.id;
        ScheduledRecording single = rig.recording("live:1", start.addSecs(1800), start.addSecs(3600));
        QCOMPARE(run(rig.recorder->schedule(episode, 1)), RecordOutcome::scheduled);
        QCOMPARE(run(rig.recorder->schedule(single, 1)), RecordOutcome::scheduled);
        runVoid(rig.recorder->cancelSeries(harbour.id));
        const QList<ScheduledRecording> left = run(rig.recorder->scheduled());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].id, single.id);
        QVERIFY(!rig.engine().isArmed(episode.id));
        rules = run(rig.recorder->seriesRules());
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules[0].id, quiz.id);
        runVoid(rig.recorder->removeSeriesRule(quiz.id));
        QVERIFY(run(rig.recorder->seriesRules()).isEmpty());
    }

    void filesAndDelete()
    {
        RecordingRig rig;
        const QString keep = rig.folder + "/Quiz-City-202603011700.ts";
        const QString older = rig.folder + "/Old-Film-202602011700.ts";
        writeFile(keep, QByteArray(2'000'000, 'x'));
        writeFile(older, "y");
        {
            // setFileTime needs an open file, and ReadWrite keeps the content. Three days of
            // difference fix the order of the list, newest change first.
            QFile file(older);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        }
        writeFile(rig.folder + "/Upper-202603011700.TS", "z");
        writeFile(rig.folder + "/notes.txt", "z");
        QDir().mkpath(rig.folder + "/folder.ts");
        writeFile(rig.folder + "/inner/Deep-202603011700.ts", "z");

        const QDateTime start = rig.clock.now().addSecs(60);
        ScheduledRecording quiz = rig.recording("live:1", start, start.addSecs(60), "Quiz · City");
        // Scheduling stores the title under this file name, so the file that is already there is
        // listed with it; the older file has no stored title and takes its own from its name.
        quiz.file = QStringLiteral("Quiz-City-202603011700.ts");
        QCOMPARE(run(rig.recorder->schedule(quiz, 1)), RecordOutcome::scheduled);

        QList<Recording> files = run(rig.recorder->files(std::nullopt));
        QCOMPARE(files.size(), 2);
        QCOMPARE(Recording::baseName(files[0].path), QStringLiteral("Quiz-City-202603011700.ts"));
        QCOMPARE(files[0].title(), QStringLiteral("Quiz · City"));
        QCOMPARE(files[0].bytes, qint64(2'000'000));
        QCOMPARE(files[0].size(), QStringLiteral("2 MB"));
        QCOMPARE(files[1].title(), QStringLiteral("Old Film"));
        QVERIFY(run(rig.recorder->files(rig.dir.path() + "/missing")).isEmpty());

        // Only a ".ts" file straight inside the folder is deleted.
        const auto refused = [&](const QString &path, std::optional<QString> folder) {
            return !run(rig.recorder->deleteFile(Recording{.path = path}, folder)) && QFileInfo::exists(path);
        };
        QVERIFY(refused(rig.folder + "/notes.txt", std::nullopt));
        QVERIFY(refused(rig.folder + "/Upper-202603011700.TS", std::nullopt));
        QVERIFY(refused(rig.folder + "/inner/Deep-202603011700.ts", std::nullopt));
        // The path leaves the inner folder and comes back to it, so looking for the folder at the
        // front of the path would not be enough to refuse it.
        QVERIFY(refused(rig.folder + "/inner/../inner/Deep-202603011700.ts", std::nullopt));
        QVERIFY(refused(keep, rig.dir.path()));
        QVERIFY(!run(rig.recorder->deleteFile(Recording{.path = rig.folder + "/gone.ts"}, std::nullopt)));

        QVERIFY(run(rig.recorder->deleteFile(files[0], rig.folder)));
        QVERIFY(!QFileInfo::exists(keep));
        // The stored title goes together with the file; left behind, it would pass to a later file
        // of the same name.
        KvStore titles("rec_titles_v1");
        runVoid(titles.load());
        QVERIFY(!titles.contains(quiz.file));
        QCOMPARE(run(rig.recorder->files(std::nullopt)).size(), 1);
    }
};

LURO_TEST(TestRecordingSchedule)

#include "tst_recording_schedule.moc"
