/*
 * Runs real MediaEngine objects and checks what they report about playing, seeking, refused
 * addresses, request headers, tuning and closing. A test builds an engine from testConfig,
 * attaches a video controller where it needs one, opens a source and then polls, since a
 * successful open says nothing yet about size, duration or playback. Generated pictures go in
 * through openBuiltIn, files and network addresses through open. Cores may still be closing after
 * their engine is gone, which is why several tests end in waitForReleases.
 */
#include "support/await.h"
#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

MediaEngineConfig testConfig()
{
    MediaEngineConfig c;
    // The null output plays to no device, so the tests run on machines without sound.
    c.audioOutput = QStringLiteral("null");
    // The row "released on a log line" needs at least one logLine under this configuration;
    // without one its engine is never released and the row times out.
    c.logLevel = QStringLiteral("warn");
    c.protocolWhitelist = {"udp", "rtp", "tcp", "tls", "data", "file", "http", "https", "crypto"};
    return c;
}

} // namespace

class TestMediaEngine : public QObject
{
    Q_OBJECT
    QString m_clip;
    QString m_hls;

private Q_SLOTS:
    // Qt Test calls this before each test function, so the paths are set whichever test is run
    // alone.
    void init()
    {
        m_clip = MediaFixtures::files().transportStream;
        m_hls = MediaFixtures::files().hlsPlaylist;
    }

    // Runs once after the last test, so that cores still closing are gone before the process ends.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    void builtInSourceDrawsPicture()
    {
        MediaEngine engine(testConfig());
        QVERIFY(!engine.isReleased());
        // The controller is declared after the engine and so is destroyed before it, also when a
        // failed check returns early.
        auto video = videoControllerFor(&engine, false);
        QVERIFY(!video->usesOpenGl()); // offscreen: software output
        QVERIFY(video->view());
        QVERIFY(awaitTask(engine.openBuiltIn("av://lavfi:testsrc=size=160x120:rate=25")).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.videoWidth() == 160 && engine.videoHeight() == 120, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(engine.playing() && engine.position() > 0ms, 5000);
        QVERIFY(showingPicture(&engine));
        // The engine's state and the controller's frame are checked apart: the engine can report
        // playback before a picture has been drawn.
        QTRY_VERIFY_WITH_TIMEOUT(MediaFixtures::hasPicture(video->frame()), 5000);
        QCOMPARE(video->frame().size(), QSize(160, 120));
        QCOMPARE(engine.tracks().video.size(), 1);
        QVERIFY(awaitTask(engine.release()).ok());
        QVERIFY(engine.isReleased());
        QVERIFY(!showingPicture(&engine));
    }

    // Engines whose cores start on workers: the call returns before any core exists, all start
    // together, each with the options of its configuration, and each plays.
    void enginesStartedOnWorkers()
    {
        // Both limits differ from testConfig so that they can be read back from each core below,
        // which shows that the configuration reached it.
        MediaEngineConfig config = testConfig();
        config.bufferBytes = 16LL * 1024 * 1024;
        config.decoderThreads = 2;
        // The tasks are collected first and awaited in a second loop. Awaiting each one right away
        // would start the engines one after another.
        std::vector<QCoro::Task<MediaEngine *>> starting;
        for (int i = 0; i < 4; ++i)
            starting.push_back(MediaEngine::start(config));
        std::vector<std::unique_ptr<MediaEngine>> engines;
        std::vector<std::unique_ptr<VideoController>> videos;
        for (auto &start : starting) {
            auto started = awaitTask(std::move(start));
            QVERIFY(started.ok() && *started.value);
            // start() hands over a bare pointer; from here the unique_ptr owns the engine.
            engines.emplace_back(*started.value);
            QVERIFY(!engines.back()->isReleased());
            videos.push_back(videoControllerFor(engines.back().get(), false));
            QVERIFY(awaitTask(engines.back()->openBuiltIn("av://lavfi:testsrc=size=160x120:rate=25")).ok());
        }
        for (size_t i = 0; i < engines.size(); ++i) {
            MediaEngine *engine = engines[i].get();
            QTRY_VERIFY_WITH_TIMEOUT(engine->playing() && engine->position() > 0ms, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(MediaFixtures::hasPicture(videos[i]->frame()), 5000);
            // The value is nested: the outer optional is empty when the read failed, the inner one
            // when the property has no value. Both become an empty string, so the comparison fails
            // instead of reading an empty optional.
            QCOMPARE(awaitTask(engine->property("vd-lavc-threads")).value.value_or(std::nullopt).value_or(QString()), QString("2"));
            QCOMPARE(awaitTask(engine->property("demuxer-max-bytes")).value.value_or(std::nullopt).value_or(QString()),
                     QString::number(16LL * 1024 * 1024));
        }
        for (auto &engine : engines)
            QVERIFY(awaitTask(engine->release()).ok());
        // Controllers go before the engines they were made for.
        videos.clear();
        engines.clear();
        MediaEngine::waitForReleases();
    }

    void localFilePlaysSeeksPausesAndCompletes()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        MediaEngine engine(testConfig());
        auto video = videoControllerFor(&engine, false);
        // The spies are in place before the open, so the counts below cover the whole life of the
        // file.
        QSignalSpy completed(&engine, &MediaEngine::completedChanged);
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        // The fields are address, headers, start position, whether to play at once, and origin.
        // The false here opens the clip paused.
        QVERIFY(awaitTask(engine.open({m_clip, {}, std::nullopt, false, MediaOrigin::local})).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.duration() > 1500ms, 5000);
        QVERIFY(engine.duration() < 2500ms);
        QTRY_COMPARE_WITH_TIMEOUT(engine.tracks().audio.size(), 1, 5000);
        QCOMPARE(engine.tracks().video.size(), 1);
        QCOMPARE(engine.tracks().video.first().width, 160);
        QVERIFY(!engine.playing()); // opened paused

        QVERIFY(awaitTask(engine.seek(1200ms)).ok());
        // The seek may land a little early, so 1100 ms is accepted for the 1200 ms asked for.
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= 1100ms, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.buffering(), 5000);
        QTest::qWait(300); // the seek has settled
        // Two equal readings 300 ms apart show that the position stands still. Taken before the
        // seek has settled, they could differ although the player is paused.
        const auto held = engine.position();
        QTest::qWait(300);
        QCOMPARE(engine.position(), held); // still paused

        // With under 2500 ms of clip and a position near 1200 ms, at most about 1300 ms are left,
        // or some 325 ms at this rate.
        QVERIFY(awaitTask(engine.setRate(4)).ok());
        QVERIFY(awaitTask(engine.playOrPause()).ok());
        // It plays on to the end (at four times the speed the end may come before the playing
        // state is reported).
        QTRY_VERIFY_WITH_TIMEOUT(engine.completed(), 5000);
        // Exactly one change means that the seek didn't report an end of its own.
        QCOMPARE(completed.count(), 1);
        QVERIFY(!engine.playing());
        QVERIFY(errors.isEmpty());
        // Reading and setting properties as text.
        QCOMPARE(*awaitTask(engine.property("speed")).value, std::optional<QString>("4.000000"));
        // The read of an unknown name succeeds and yields an empty inner optional; it isn't an
        // error.
        QVERIFY(!awaitTask(engine.property("no-such-property")).value->has_value());
        QVERIFY(awaitTask(engine.setProperty("no-such-property", "1")).ok()); // rejected values are no failure
    }

    void startPositionAndLocalPlaylist()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        MediaEngine engine(testConfig());
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open({m_hls, {}, 1500ms, true, MediaOrigin::local})).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() >= 1400ms, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.videoWidth(), 160, 5000);
        // The playlist is longer than 2500 ms and the clip shorter, so the duration tells which of
        // the two is loaded.
        QVERIFY(engine.duration() > 2500ms);
        // The start position belonged to that file alone: the next one starts at its beginning.
        QVERIFY(awaitTask(engine.open({m_clip, {}, std::nullopt, false, MediaOrigin::local})).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.duration() > 1500ms && engine.duration() < 2500ms, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.buffering(), 5000);
        // Opened paused, the clip stays near its beginning; a start position left over from the
        // playlist would put it near 1500 ms.
        QVERIFY(engine.position() < 500ms);
        QCOMPARE(*awaitTask(engine.property("start")).value, std::optional<QString>("none"));
    }

    void schemeRuleKeepsAddressesFromEngine()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        MediaEngine engine(testConfig());
        QSignalSpy started(&engine, &MediaEngine::fileStarted);
        // The clip is a real, playable file and is opened at the end of this test, so its refusals
        // here come from the address rule and not from a missing file.
        const QList<MediaOpenRequest> refused{
            {"av://lavfi:testsrc", {}, std::nullopt, true, MediaOrigin::remote},
            {"av://lavfi:testsrc", {}, std::nullopt, true, MediaOrigin::local},
            {m_clip, {}, std::nullopt, true, MediaOrigin::remote},
            {"file://" + m_clip, {}, std::nullopt, true, MediaOrigin::remote},
            {"edl://" + m_clip, {}, std::nullopt, true, MediaOrigin::local},
            {"memory://#EXTM3U", {}, std::nullopt, true, MediaOrigin::local},
        };
        for (const MediaOpenRequest &r : refused) {
            auto result = awaitTask(engine.open(r));
            QVERIFY2(!result.ok(), qPrintable(r.address));
            QCOMPARE(result.errorMessage(), QString("This address can't be played."));
        }
        QVERIFY(!awaitTask(engine.command({"loadfile", m_clip})).ok());
        QVERIFY(!awaitTask(engine.command({"sub-add", "av://lavfi:testsrc"}, MediaOrigin::local)).ok());
        QVERIFY(!awaitTask(engine.command({"sub-add", m_clip})).ok());
        // Gives a file start that slipped through time to be reported before the count is read.
        QTest::qWait(100);
        QCOMPARE(started.count(), 0);
        QVERIFY(!awaitTask(engine.property("path")).value->has_value());
        // The same engine still opens an allowed address.
        QVERIFY(awaitTask(engine.open({m_clip, {}, std::nullopt, true, MediaOrigin::local})).ok());
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
    }

    void requestHeadersStayWhole()
    {
        ScriptedHttpServer server; // unscripted: every request gets a 404
        MediaEngine engine(testConfig());
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        // The values with commas would break apart if the headers were joined into a
        // comma-separated list. The value with a line break and the name with a space must be left
        // out, while the open itself still succeeds.
        MediaOpenRequest r{server.url("/live.ts").toString(),
                           {{"User-Agent", "Luro/2"},
                            {"Referer", "http://x/a,b"},
                            {"X-List", "a, b"},
                            {"X-Bad", "v\r\nInjected: 1"},
                            {"Bad Name", "x"}},
                           std::nullopt, true, MediaOrigin::remote};
        QVERIFY(awaitTask(engine.open(r)).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), 5000);
        const auto &request = server.requests().first();
        QCOMPARE(request.header("User-Agent"), QByteArray("Luro/2"));
        QCOMPARE(request.header("Referer"), QByteArray("http://x/a,b"));
        QCOMPARE(request.header("X-List"), QByteArray("a, b"));
        // A Referer split at its comma would show up as a header named b, and the line break in
        // X-Bad as one named Injected.
        for (const auto &header : request.headers) {
            QVERIFY(header.first != "Injected" && header.first != "X-Bad" && header.first != "b");
            QVERIFY(!header.first.contains(' '));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000); // the 404 reaches the error stream

        // The next open without headers sends none of them.
        QVERIFY(awaitTask(engine.open({server.url("/next.ts").toString(), {}, std::nullopt, true,
                                       MediaOrigin::remote})).ok());
        // One request for each open, so at(1) belongs to the second open.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 5000);
        QVERIFY(server.requests().at(1).header("Referer").isEmpty());
        QVERIFY(server.requests().at(1).header("X-List").isEmpty());
    }

    void slotsMayDeleteOrReleaseTheEngine_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("deleted when loading starts") << false;
        QTest::newRow("released on a log line") << true;
    }
    void slotsMayDeleteOrReleaseTheEngine()
    {
        // A preview tile lets go of its engine from a slot; the event being handled must not be
        // read afterwards (ASan catches it when it is).
        QFETCH(bool, release);
        // The QPointer turns null when the engine is deleted, which is how the test sees the
        // deletion and why the delete at the end is harmless in that row.
        QPointer<MediaEngine> engine = new MediaEngine(testConfig());
        if (release) {
            connect(engine, &MediaEngine::logLine, engine, [engine] {
                // Further log lines can arrive after the first; the check keeps release() from
                // being called again.
                if (!engine->isReleased())
                    engine->release();
            });
        } else {
            connect(engine, &MediaEngine::bufferingChanged, engine, [engine](bool buffering) {
                if (buffering)
                    delete engine.data();
            });
        }
        // The result is ignored on purpose: the engine may go before the open has an answer.
        awaitTask(engine->openBuiltIn("av://lavfi:testsrc=size=64x48:rate=5"), 3000);
        if (release)
            QTRY_VERIFY_WITH_TIMEOUT(engine->isReleased(), 3000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(engine.isNull(), 3000);
        QTest::qWait(100);
        delete engine.data();
        MediaEngine::waitForReleases();
    }

    // A reply can come in just before the engine goes while its waiter is resumed only after: the
    // waiter learns that the engine is closed, and a tuning under way stops there.
    void replyDeliveredAfterTheEngineWent()
    {
        // Both tasks are started while the engine lives and awaited only after it is deleted.
        auto *engine = new MediaEngine(testConfig());
        QCoro::Task<bool> checked = engine->setPropertyChecked(QStringLiteral("volume"), QStringLiteral("50"));
        QCoro::Task<bool> tuning = tunePlayer(engine, TuneRequest::preview({}));
        // The engine takes its replies in; nothing waiting on them runs yet.
        QElapsedTimer drained;
        drained.start();
        // The replies arrive in their own time, so the queue is emptied again and again for 300
        // ms. Only queued calls addressed to the engine are delivered; a normal event loop would
        // also resume the waiting tasks.
        while (drained.elapsed() < 300) {
            QCoreApplication::sendPostedEvents(engine, QEvent::MetaCall);
            QThread::msleep(2);
        }
        delete engine;
        QCOMPARE(awaitTask(std::move(checked)).errorMessage(), QString("The player has been closed."));
        const auto tuned = awaitTask(std::move(tuning));
        QVERIFY(tuned.ok());
        // The tuning ends normally with false, whereas the checked property write above fails with
        // a message.
        QCOMPARE(*tuned.value, false);
        MediaEngine::waitForReleases();
    }

    void releaseIsQuickAndFinal()
    {
        auto *engine = new MediaEngine(testConfig());
        auto video = videoControllerFor(engine, false);
        video->setKeepAwakeWhilePlaying(true);
        QVERIFY(awaitTask(engine->openBuiltIn("av://lavfi:testsrc=size=320x240:rate=30")).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine->playing(), 5000);
        QVERIFY(video->keepingAwake());
        QSignalSpy released(engine, &MediaEngine::released);
        // A read in flight when the engine goes fails instead of hanging.
        auto pending = engine->property("time-pos");
        QElapsedTimer timer;
        timer.start();
        // The release takes effect within the call: the closed state, the released signal and the
        // end of keeping awake are checked before the task is awaited.
        auto release = engine->release();
        QVERIFY(timer.elapsed() < 200); // the UI thread is not held
        QVERIFY(engine->isReleased());
        QCOMPARE(released.count(), 1);
        QVERIFY(!video->keepingAwake());
        auto done = awaitTask(std::move(release));
        QVERIFY(done.ok());
        QCOMPARE(awaitTask(std::move(pending)).errorMessage(), QString("The player has been closed."));
        auto afterwards = awaitTask(engine->setProperty("pause", "yes"));
        QCOMPARE(afterwards.errorMessage(), QString("The player has been closed."));
        MediaOpenRequest late;
        late.address = "http://127.0.0.1:1/x";
        // An http address passes the address rule for either origin, so this refusal comes from
        // the closed engine.
        QVERIFY(!awaitTask(engine->open(late)).ok());
        QVERIFY(awaitTask(engine->release()).ok()); // a second release waits for the same one
        video.reset();
        delete engine;

        // Engines dropped without an explicit release while they play: the cores still go,
        // and their threads are joined.
        for (int i = 0; i < 3; ++i) {
            auto *e = new MediaEngine(testConfig());
            auto v = videoControllerFor(e, false);
            awaitTask(e->openBuiltIn("av://lavfi:testsrc=size=160x120:rate=25"));
            QTRY_VERIFY_WITH_TIMEOUT(e->playing(), 5000);
            // The controller is still alive here, so it has to cope with its engine going first.
            delete e;
        }
        MediaEngine::waitForReleases();
    }
};
LURO_TEST(TestMediaEngine)

#include "tst_media_engine.moc"
