/*
 * Tests recordings against a loopback server, both through the engine's record() alone and through
 * the recorder's schedule, and once across a restart with playback of the joined file. Two kinds
 * of time run side by side: starts and the pauses between attempts wait on the manual timers until
 * a test advances them, while network traffic and the HTTP client's own waits take real time and
 * are polled for. A scheduled test therefore advances the timers to the start first and then
 * polls. Request counts show the attempts made, file sizes what they added.
 */
#include "recording/recording_rig.h"

#include "sources/stalker_test_helpers.h"
#include "support/media_fixtures.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Repeats the letters a to w with a period of 23. The period shares no factor with a power of two,
// so a block that is lost, doubled or moved shows in a comparison: byte 1'024 is 'm' (1'024 % 23 =
// 12), not 'a'.
QByteArray bytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + i % 23);
    return out;
}

FakePlayerServer::Route ending(QByteArray body)
{
    FakePlayerServer::Route route;
    // The size is read before the body is moved out; after the move it could no longer be relied
    // on. The connection is dropped only once the whole body is sent.
    route.dropAfter = body.size();
    route.body = std::move(body);
    return route;
}

FakePlayerServer::Route status(int code, QByteArray location = {})
{
    FakePlayerServer::Route route;
    route.status = code;
    route.location = std::move(location);
    return route;
}

RecordLimits limitsWith(int attempts)
{
    RecordLimits limits = RecordingRig::shortLimits();
    limits.attempts = attempts;
    return limits;
}

// Moves the manual clock in steps until the task has ended (pauses end as their time comes).
template<typename T>
void driveUntil(RecordingRig &rig, const std::shared_ptr<Awaited<T>> &out, std::chrono::milliseconds step = 500ms)
{
    // Gives up silently after 2'000 steps, that is 1'000 s of manual time at the default step, so
    // the caller has to check for itself that the task has finished.
    for (int i = 0; i < 2'000 && !out->finished; ++i)
        rig.timers.advance(step);
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

class TestRecordEngine : public QObject
{
    Q_OBJECT

    struct Counted
    {
        int asked = 0;
    };

    static QCoro::Task<QString> same(QString url) { co_return url; }

    static QCoro::Task<std::optional<QString>> recordingLink(CatalogProvider *source, MediaItem channel)
    {
        auto ask = source->resolveRecordingUrl(std::move(channel));
        co_return co_await std::move(ask);
    }

private Q_SLOTS:
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    // The body ends 30 times and each time adds its 1'000 bytes to the same file: 30 x 1'000 =
    // 30'000. The first attempt uses the address given, and only the 29 after it ask the callback
    // for a fresh one. The folders a/b do not exist beforehand.
    void endedBodiesReconnectToTheLastAttempt()
    {
        RecordingRig rig;
        rig.server.serve("/live/1.ts", ending(bytes(1'000)));
        const QString url = rig.server.url("/live/1.ts").toString();
        auto counted = std::make_shared<Counted>();
        const QString file = rig.folder + "/a/b/one.ts";
        auto out = awaitTask(rig.engine().record(url, file, rig.clock.now().addSecs(3600), std::make_shared<RecordJob>(),
                                                 [counted, url] {
                                                     ++counted->asked;
                                                     return same(url);
                                                 }),
                             30'000);
        QVERIFY(out.ok());
        QCOMPARE(*out.value, qint64(30'000));
        QCOMPARE(rig.server.requestsFor("/live/1.ts"), 30);
        QCOMPARE(counted->asked, 29);
        QVERIFY(rig.timers.asked.isEmpty()); // no pause after a body that ended by itself
        QCOMPARE(sizeOf(file), qint64(30'000));
    }

    // A refusal costs an attempt just as an ended body does, but is followed by a pause of 3 s,
    // even after the 30th and last. The end lies a day ahead, far past the 90 s of pauses, so it
    // is the count of attempts that stops the loop. The result is still a success with 0 bytes,
    // and the empty file stays.
    void refusalsAreRetriedAfterAPause()
    {
        RecordingRig rig;
        rig.server.serve("/live/404.ts", status(404));
        const QString url = rig.server.url("/live/404.ts").toString();
        auto out = startTask(rig.engine().record(url, rig.folder + "/404.ts", rig.clock.now().addSecs(86'400),
                                                 std::make_shared<RecordJob>(), [url] { return same(url); }));
        driveUntil(rig, out, 3s);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, qint64(0));
        QCOMPARE(rig.server.requestsFor("/live/404.ts"), 30);
        QCOMPARE(rig.timers.asked.count(3000ms), 30);
        QVERIFY(QFileInfo::exists(rig.folder + "/404.ts"));
    }

    // Covers the two waits the HTTP client times itself: for a head that never comes, and for the
    // next chunk after 4'000 bytes. Both count as failed attempts with a pause after each. What
    // came before a stall is kept, so two attempts at the second path leave 2 x 4'000 = 8'000
    // bytes.
    void stallsAndSlowHeadsFail()
    {
        RecordingRig rig(limitsWith(2));
        FakePlayerServer::Route silent;
        silent.silent = true;
        rig.server.serve("/slow.ts", silent);
        FakePlayerServer::Route stall;
        stall.body = bytes(4'000);
        stall.stallAfter = 4'000;
        rig.server.serve("/stall.ts", stall);
        for (const QByteArray &path : {QByteArray("/slow.ts"), QByteArray("/stall.ts")}) {
            rig.timers.asked.clear();
            const QString url = rig.server.url(path).toString();
            auto out = startTask(rig.engine().record(url, rig.folder + path, rig.clock.now().addSecs(3600),
                                                     std::make_shared<RecordJob>(), [url] { return same(url); }));
            // Each poll also moves the manual clock: the 400 ms waits need real time to pass, the
            // 3 s pauses need the timers advanced, and the task needs both to end.
            QTRY_VERIFY_WITH_TIMEOUT((driveUntil(rig, out, 1s), out->finished), 10'000);
            QVERIFY(out->ok());
            QCOMPARE(rig.server.requestsFor(path), 2);
            QCOMPARE(rig.timers.asked.count(3000ms), 2);
            QCOMPARE(*out->value, path == "/stall.ts" ? qint64(8'000) : qint64(0));
        }
        rig.server.closeAll();
    }

    // The free space is asked for every 64 KiB, so a body of 300'000 bytes is long enough to reach
    // a check. With 50 bytes free, the first check ends the whole recording, not just the attempt.
    // With -1 or 200'000'000 it goes through all three attempts: 3 x 300'000 = 900'000.
    void spaceChecks()
    {
        for (const qint64 free : {qint64(50), qint64(-1), qint64(200'000'000)}) {
            RecordingRig rig(limitsWith(3));
            rig.free = free;
            rig.server.serve("/big.ts", ending(bytes(300'000)));
            const QString url = rig.server.url("/big.ts").toString();
            const QString file = rig.folder + "/big.ts";
            auto out = awaitTask(rig.engine().record(url, file, rig.clock.now().addSecs(3600),
                                                     std::make_shared<RecordJob>(), [url] { return same(url); }));
            QVERIFY(out.ok());
            QCOMPARE(sizeOf(file), *out.value);
            QVERIFY(!rig.spaceAsked.isEmpty());
            QCOMPARE(rig.spaceAsked.first(), rig.folder);
            if (free == 50) {
                // Stopped at the first question; the file keeps what came.
                QCOMPARE(rig.server.requestsFor("/big.ts"), 1);
                // The exact size depends on how the network cuts the chunks, so only a range is
                // checked: past the first 65'536 bytes and at most one body.
                QVERIFY(*out.value > 64 * 1024 && *out.value <= 300'000);
                QCOMPARE(rig.spaceAsked.size(), 1);
            } else {
                QCOMPARE(*out.value, qint64(900'000));
                QCOMPARE(rig.server.requestsFor("/big.ts"), 3);
            }
        }
    }

    // A cancelled job ends as a success with the bytes it has: no second attempt, although the
    // limit would allow more, and no pause. The wait for 5'000 bytes comes first so that the
    // cancel meets a download in progress.
    void endAndCancelStopTheLoop()
    {
        RecordingRig rig;
        FakePlayerServer::Route stall;
        stall.body = bytes(5'000);
        stall.stallAfter = 5'000;
        rig.server.serve("/stall.ts", stall);
        const QString url = rig.server.url("/stall.ts").toString();
        const QString file = rig.folder + "/cancelled.ts";
        auto job = std::make_shared<RecordJob>();
        auto out = startTask(rig.engine().record(url, file, rig.clock.now().addSecs(3600), job,
                                                 [url] { return same(url); }));
        QTRY_COMPARE(sizeOf(file), qint64(5'000));
        job->cancelled = true;
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, qint64(5'000));
        QCOMPARE(rig.server.requestsFor("/stall.ts"), 1);
        QVERIFY(rig.timers.asked.isEmpty());

        // An end that has passed opens and closes the file without a request.
        auto ended = awaitTask(rig.engine().record(url, rig.folder + "/ended.ts", rig.clock.now(),
                                                   std::make_shared<RecordJob>(), [url] { return same(url); }));
        QCOMPARE(*ended.value, qint64(0));
        QVERIFY(QFileInfo::exists(rig.folder + "/ended.ts"));
        QCOMPARE(rig.server.requestsFor("/stall.ts"), 1);
        rig.server.closeAll();
    }

    // One path fails when its folder is made, as a plain file stands where a folder is needed; the
    // other opens, but writes to /dev/full fail as on a full disk. Unlike network failures, which
    // end as a success with the bytes so far, these end the task with an error.
    void fileFailures()
    {
        RecordingRig rig;
        rig.server.serve("/live/1.ts", ending(bytes(1'000)));
        const QString url = rig.server.url("/live/1.ts").toString();
        QDir().mkpath(rig.folder);
        QFile plain(rig.folder + "/plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        for (const QString &file : {rig.folder + "/plain/sub/x.ts", QStringLiteral("/dev/full")}) {
            auto out = awaitTask(rig.engine().record(url, file, rig.clock.now().addSecs(3600),
                                                     std::make_shared<RecordJob>(), [url] { return same(url); }));
            QVERIFY2(out.finished && out.error, qPrintable(file));
            QVERIFY(out.errorMessage().contains(QStringLiteral("Cannot write the recording")));
        }

        // Through the schedule: the failed recording leaves it.
        ScheduledRecording full = rig.recording("live:1", rig.clock.now(), rig.clock.now().addSecs(3600));
        full.folder = QStringLiteral("/dev");
        full.file = QStringLiteral("full");
        rig.resolveTo("/live/1.ts");
        QCOMPARE(*awaitTask(rig.recorder->schedule(full, 1)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        QTRY_VERIFY(!rig.recorder->isScheduled("live:1", full.start));
        QVERIFY(!rig.recorder->busy());
        QVERIFY(awaitTask(rig.recorder->scheduled()).value->isEmpty());
    }

    // Follows an entry from the schedule to the file. The resolved address ends in .m3u8, but the
    // server has only the .ts path, so the request shows the ending being swapped. The redirect to
    // /cdn/5.ts belongs to the same attempt, since the one attempt allowed still brings the 700
    // bytes.
    void scheduledRecordingRuns()
    {
        RecordingRig rig(limitsWith(1));
        rig.server.serve("/live/5.ts", status(302, "/cdn/5.ts"));
        rig.server.serve("/cdn/5.ts", ending(bytes(700)));
        rig.server.serve("/live/6.m3u8", ending(bytes(300)));

        const QDateTime start = rig.clock.now().addSecs(600);
        ScheduledRecording later = rig.recording("live:5", start, start.addSecs(3600), "Quiz · City");
        rig.resolveTo("/live/5.m3u8");
        QCOMPARE(*awaitTask(rig.recorder->schedule(later, 1)).value, RecordOutcome::scheduled);
        rig.timers.advance(599s);
        QCOMPARE(rig.server.requests().size(), 0);
        QVERIFY(rig.engine().isArmed(later.id));
        rig.timers.advance(1s);
        QTRY_VERIFY(!rig.recorder->isScheduled("live:5", start)); // done: off the schedule
        QCOMPARE(rig.fileBytes(later), bytes(700));
        QCOMPARE(rig.server.requestsFor("/live/5.ts"), 1);
        QCOMPARE(rig.server.requestsFor("/cdn/5.ts"), 1);
        const FakePlayerServer::Request &asked = rig.server.requests().first();
        QCOMPARE(asked.header("User-Agent"), QByteArray("Luro"));
        for (const QByteArray name : {"Referer", "Cookie", "Authorization", "Origin", "Range", "Icy-MetaData"})
            QVERIFY2(asked.header(name).isEmpty(), name.constData());

        // An address with a query after ".m3u8" is asked as it is.
        const QString query = rig.server.url("/live/6.m3u8").toString() + "?token=1";
        rig.recorder->setUrlFor([query](QString) { return RecordingRig::resolved(query); });
        ScheduledRecording now = rig.recording("live:6", rig.clock.now(), rig.clock.now().addSecs(60));
        QCOMPARE(*awaitTask(rig.recorder->schedule(now, 1)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        QTRY_VERIFY(!rig.recorder->isScheduled("live:6", now.start));
        QCOMPARE(rig.fileBytes(now), bytes(300));
    }

    // Here the address takes 10 s of manual time to arrive, which opens a window between the start
    // and the download. A cancel in that window has to hold when the address comes later, and an
    // entry that gets no address must not start a job.
    void noAddressOrCancelWhileResolvingRecordsNothing()
    {
        RecordingRig rig;
        rig.server.serve("/live/1.ts", ending(bytes(100)));
        const QString url = rig.server.url("/live/1.ts").toString();
        ManualTimers *timers = &rig.timers;
        rig.recorder->setUrlFor([timers, url](QString key) -> QCoro::Task<std::optional<QString>> {
            // The inner lambda captures nothing: a coroutine's captures die with the lambda
            // object, while its parameters live in the coroutine's frame across the sleep.
            return [](ManualTimers *t, QString k, QString u) -> QCoro::Task<std::optional<QString>> {
                co_await t->sleep(10s);
                if (k == QLatin1String("live:none"))
                    co_return std::nullopt;
                co_return u;
            }(timers, std::move(key), url);
        });
        const ScheduledRecording cancelled = rig.recording("live:1", rig.clock.now(), rig.clock.now().addSecs(3600));
        const ScheduledRecording unknown = rig.recording("live:none", rig.clock.now(), rig.clock.now().addSecs(3600));
        QCOMPARE(*awaitTask(rig.recorder->schedule(cancelled, 2)).value, RecordOutcome::scheduled);
        QCOMPARE(*awaitTask(rig.recorder->schedule(unknown, 2)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        QVERIFY(!rig.engine().isArmed(cancelled.id)); // resolving: neither armed nor running
        QVERIFY(!rig.recorder->busy());
        QVERIFY(awaitTask(rig.recorder->cancel(cancelled)).ok());
        rig.timers.advance(10s);
        ManualTimers::settle();
        QCOMPARE(rig.server.requests().size(), 0);
        QVERIFY(!rig.recorder->busy());
        QVERIFY(!QFileInfo::exists(rig.folder + "/" + cancelled.file));
        // Without an address the entry stays until its end.
        QVERIFY(rig.recorder->isScheduled("live:none", unknown.start));
    }

    // The stream stalls after 2'000 bytes, which keeps the download open while the same entry is
    // scheduled again. With one recording allowed the repeat is still accepted, so an entry does
    // not conflict with itself. Cancelling keeps the part already written.
    void oneDownloadPerIdAndCancel()
    {
        RecordingRig rig;
        FakePlayerServer::Route stall;
        stall.body = bytes(2'000);
        stall.stallAfter = 2'000;
        rig.server.serve("/live/1.ts", stall);
        rig.resolveTo("/live/1.ts");
        const ScheduledRecording running = rig.recording("live:1", rig.clock.now(), rig.clock.now().addSecs(3600));
        QCOMPARE(*awaitTask(rig.recorder->schedule(running, 1)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        QTRY_VERIFY(rig.recorder->busy());
        QTRY_COMPARE(rig.fileBytes(running).size(), 2'000);
        // Scheduling it again re-arms it; the running download goes on alone.
        QCOMPARE(*awaitTask(rig.recorder->schedule(running, 1)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        // Queued work is run before counting; a second download would otherwise not have had its
        // chance to ask.
        ManualTimers::settle();
        QCOMPARE(rig.server.requestsFor("/live/1.ts"), 1);
        QCOMPARE(rig.engine().jobs().size(), 1);

        QVERIFY(awaitTask(rig.recorder->cancel(running)).ok());
        QVERIFY(!rig.recorder->busy()); // out of the jobs at once
        QTRY_VERIFY(rig.server.requestsFor("/live/1.ts") == 1 && rig.fileBytes(running).size() == 2'000);
        rig.timers.advance(1s);
        QCOMPARE(rig.server.requestsFor("/live/1.ts"), 1);
        rig.server.closeAll();
    }

    // A portal's recording link is what is recorded; a refused link records nothing and the
    // entry stays until its end.
    void stalkerRecordingLink()
    {
        RecordingRig rig(limitsWith(1));
        StalkerFixture portal;
        portal.portal.setLinkBase(QStringLiteral("itv"), rig.server.url("/ch/").toString());
        const auto listed = awaitTask(portal.source->items(MediaKind::live));
        QVERIFY(listed.ok() && !listed.value->isEmpty());
        const MediaItem news = listed.value->first();
        CatalogProvider *source = portal.source.get();
        rig.recorder->setUrlFor([source, news](QString) { return recordingLink(source, news); });
        rig.server.serve("/ch/1001_", ending(bytes(900)));

        const ScheduledRecording given = rig.recording(news.key(), rig.clock.now(), rig.clock.now().addSecs(600));
        QCOMPARE(*awaitTask(rig.recorder->schedule(given, 2)).value, RecordOutcome::scheduled);
        rig.timers.advance(0ms);
        QTRY_VERIFY(!rig.recorder->isScheduled(news.key(), given.start));
        QCOMPARE(rig.fileBytes(given), bytes(900));
        QVERIFY(portal.portal.requests().last().rawQuery.contains("for_pvr=1"));

        portal.portal.setLinkBase(QStringLiteral("itv"), QString());
        const ScheduledRecording refused =
            rig.recording(news.key(), rig.clock.now().addSecs(1), rig.clock.now().addSecs(600), "Refused");
        QCOMPARE(*awaitTask(rig.recorder->schedule(refused, 2)).value, RecordOutcome::scheduled);
        rig.timers.advance(1s);
        // The second link request has to be seen before the checks below mean anything: until
        // then, no file and no job would only show that nothing has happened yet.
        QTRY_VERIFY(portal.portal.count(QStringLiteral("itv"), QStringLiteral("create_link")) == 2);
        ManualTimers::settle();
        QVERIFY(rig.recorder->isScheduled(news.key(), refused.start));
        QVERIFY(!rig.recorder->busy());
        QVERIFY(!QFileInfo::exists(rig.folder + "/" + refused.file));
    }

    // A recording cut short by closing the program goes on in the same file at the next start,
    // and the joined file plays as one stream.
    void restartContinuesOnePlayableFile()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        const QByteArray stream = MediaFixtures::channelStream();
        QVERIFY(!stream.isEmpty());
        // Lies off the exact middle, so the two parts differ in length: a stream of 10'000 bytes
        // would be split into 5'123 and 4'877.
        const qsizetype half = stream.size() / 2 + 123;
        // Outlives both rigs: a rig's own folder is deleted with it, and the second run has to
        // find the first one's file.
        QTemporaryDir keep;
        QString path;
        ScheduledRecording recording;
        {
            RecordingRig rig(limitsWith(1));
            FakePlayerServer::Route first;
            first.body = stream;
            first.stallAfter = half;
            rig.server.serve("/live/1.ts", first);
            rig.resolveTo("/live/1.ts");
            recording = rig.recording("live:1", rig.clock.now(), rig.clock.now().addSecs(3600), "Film · One");
            recording.folder = keep.path();
            QCOMPARE(*awaitTask(rig.recorder->schedule(recording, 1)).value, RecordOutcome::scheduled);
            rig.timers.advance(0ms);
            path = keep.path() + "/" + recording.file;
            QTRY_COMPARE(sizeOf(path), qint64(half));
            rig.recorder.reset(); // the program closes: the file is closed, the entry stays
            QCOMPARE(sizeOf(path), qint64(half));
            rig.server.closeAll();
        }
        {
            // The stores are kept, so restore() finds the entry the first rig left in them. The
            // new clock stands at 17:00 again, which is the entry's start, so advancing by 0 ms is
            // enough to start it.
            RecordingRig rig(limitsWith(1), false);
            // Serves only the rest of the stream, so the file matches the whole only if the second
            // run appends to it.
            rig.server.serve("/live/1.ts", ending(stream.mid(half)));
            rig.resolveTo("/live/1.ts");
            QVERIFY(awaitTask(rig.recorder->restore()).ok());
            QVERIFY(rig.recorder->isScheduled("live:1", recording.start));
            rig.timers.advance(0ms);
            QTRY_VERIFY(!rig.recorder->isScheduled("live:1", recording.start));
        }
        QFile joined(path);
        QVERIFY(joined.open(QIODevice::ReadOnly));
        QVERIFY(joined.readAll() == stream); // not a byte lost or doubled

        MediaEngineConfig config;
        config.audioOutput = QStringLiteral("null");
        config.logLevel = QStringLiteral("warn");
        config.protocolWhitelist = {"file"};
        MediaEngine engine(config);
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open({path, {}, std::nullopt, true, MediaOrigin::local})).ok());
        // A duration near 20 s covers both parts, so the join is not taken for the end of the
        // stream.
        QTRY_VERIFY_WITH_TIMEOUT(engine.duration() > 18s, 10'000);
        QVERIFY(engine.duration() < 22s);
        QTRY_VERIFY_WITH_TIMEOUT(MediaFixtures::hasPicture(video->frame()), 10'000);
        QVERIFY(awaitTask(engine.release()).ok());
    }
};

LURO_TEST(TestRecordEngine)

#include "tst_record_engine.moc"
