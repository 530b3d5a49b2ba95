#include "support/manual_stopwatch.h"
#include "support/await.h"
#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/live_recovery.h"
#include "services/playback/playback_health.h"
#include "services/playback/timeshift.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#include <unistd.h>

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

namespace {

constexpr qint64 MiB = 1024 * 1024;

MediaEngineConfig streamConfig(const QString &logLevel = QStringLiteral("warn"))
{
    MediaEngineConfig c;
    c.audioOutput = QStringLiteral("null");
    c.logLevel = logLevel;
    c.protocolWhitelist = {"tcp", "http", "https", "tls", "crypto", "file"};
    return c;
}

ScriptedHttpServer::Reply transportStream()
{
    ScriptedHttpServer::Reply reply;
    reply.body = MediaFixtures::readAll(MediaFixtures::files().transportStream);
    reply.headers = {{"Content-Type", "video/mp2t"}};
    // A live stream has no length, so the engine never asks for parts of it.
    reply.framing = ScriptedHttpServer::Framing::Chunked;
    return reply;
}

// The stream sends part of itself, then nothing more for an hour.
ScriptedHttpServer::Reply stallingStream(qsizetype bytes)
{
    ScriptedHttpServer::Reply reply = transportStream();
    reply.pauseAfter = bytes;
    reply.pause = 1h;
    return reply;
}

// Waits until the engine's position has not moved for 600 ms.
bool waitForStall(MediaEngine &engine)
{
    QElapsedTimer quiet;
    quiet.start();
    const auto connection =
        QObject::connect(&engine, &MediaEngine::positionChanged, &engine, [&quiet] { quiet.restart(); });
    QElapsedTimer total;
    total.start();
    while (quiet.elapsed() < 600 && total.elapsed() < 5000)
        QTest::qWait(50);
    QObject::disconnect(connection);
    return quiet.elapsed() >= 600;
}

MediaOpenRequest remote(const QUrl &url)
{
    return {url.toString(QUrl::FullyEncoded), {}, std::nullopt, true, MediaOrigin::remote};
}

double number(const std::optional<QString> &text)
{
    return text ? text->toDouble() : -1;
}

QCoro::Task<void> reopen(QPointer<MediaEngine> engine, QUrl url)
{
    if (!engine)
        co_return;
    QCoro::Task<void> open = engine->open(remote(url));
    co_await std::move(open);
}

// Reads stderr of the process into a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestEngineStreams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LURO_REQUIRE_MEDIA_FIXTURES(); }
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    void tunedEnginePlaysOverHttpWithRewindBufferOnDisk()
    {
        ScriptedHttpServer server;
        server.script("/live/1.ts", transportStream());
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        QTemporaryDir rewind;
        PlaybackSettings settings;
        settings.hardwareDecoding = false;
        settings.userAgent = "Luro/3";
        settings.audioBalance = 0.25;
        auto tuned = awaitTask(tunePlayer(&engine, TuneRequest::fullScreen(settings, false, true,
                                                                            Timeshift(rewind.path(), 200 * MiB, 2))));
        QVERIFY(tuned.ok());
        QCOMPARE(*tuned.value, true); // the gate holds on this engine

        auto read = [&engine](const char *name) { return *awaitTask(engine.property(name)).value; };
        QCOMPARE(read("ytdl"), std::optional<QString>("no"));
        QCOMPARE(read("cache"), std::optional<QString>("yes"));
        QCOMPARE(number(read("cache-pause-wait")), 1.0);
        QCOMPARE(number(read("network-timeout")), 10.0);
        QCOMPARE(read("user-agent"), std::optional<QString>("Luro/3"));
        QVERIFY(read("stream-lavf-o")->startsWith("reconnect=1,reconnect_streamed=1,"));
        QCOMPARE(read("hls-bitrate"), std::optional<QString>("max"));
        QCOMPARE(read("hwdec"), std::optional<QString>("no"));
        QCOMPARE(read("tls-verify"), std::optional<QString>("yes"));
        QCOMPARE(read("sid"), std::optional<QString>("no"));
        QCOMPARE(read("audio-channels"), std::optional<QString>("auto-safe"));
        QVERIFY2(read("af")->contains("pan=stereo|c0=0.75*c0|c1=1.00*c1"), qPrintable(*read("af")));
        // The rewind plan's values replace the buffer rows.
        QCOMPARE(read("cache-on-disk"), std::optional<QString>("yes"));
        QCOMPARE(read("cache-dir"), std::optional<QString>(rewind.path()));
        QCOMPARE(number(read("demuxer-max-bytes")), double(200 * MiB));
        QCOMPARE(number(read("demuxer-max-back-bytes")), double(200 * MiB));
        QCOMPARE(number(read("demuxer-readahead-secs")), 120.0);
        QCOMPARE(number(read("cache-secs")), 120.0);

        // The buffer really goes to that folder (kept visible while it is in use).
        QVERIFY(awaitTask(engine.setProperty("cache-unlink-files", "whendone")).ok());
        QVERIFY(awaitTask(applyPlaybackCertificatePolicy(&engine, server.url("/live/1.ts").toString(), false)).ok());
        QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(MediaFixtures::hasPicture(video->frame()), 5000); // the first frame on the software surface
        QCOMPARE(video->frame().size(), QSize(160, 120));
        QTRY_VERIFY_WITH_TIMEOUT(showingPicture(&engine), 5000); // size and playing state may follow the frame
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(rewind.path()).isEmpty(QDir::Files | QDir::Hidden), 5000);
        QCOMPARE(server.requests().first().header("User-Agent"), QByteArray("Luro/3"));
    }

    void hlsPlaylistOverHttp()
    {
        ScriptedHttpServer server;
        MediaFixtures::serveHls(server, "/hls");
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open(remote(server.url("/hls/index.m3u8")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 500ms, 5000);
        QVERIFY(MediaFixtures::hasPicture(video->frame()));
        QVERIFY(engine.duration() > 2500ms);
        bool segment = false;
        for (const auto &r : server.requests())
            segment = segment || r.path.endsWith(".ts");
        QVERIFY(segment);
    }

    void failingStreams_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("resetAfter");
        QTest::newRow("403") << 403 << qsizetype(-1);
        QTest::newRow("404") << 404 << qsizetype(-1);
        QTest::newRow("closes at once") << 200 << qsizetype(0);
    }
    void failingStreams()
    {
        QFETCH(int, status);
        QFETCH(qsizetype, resetAfter);
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply reply = transportStream();
        reply.status = status;
        reply.resetAfter = resetAfter;
        server.script("/live/1.ts", reply);
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
        QSignalSpy started(&engine, &MediaEngine::fileStarted);
        QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.playing() && !engine.buffering(), 5000);
        QCOMPARE(started.count(), 1);
        QVERIFY(!engine.completed());
        QVERIFY(!showingPicture(&engine));
    }

    void streamThatClosesMidwayEnds()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply reply = transportStream();
        reply.body.truncate(reply.body.size() / 2);
        reply.framing = ScriptedHttpServer::Framing::Close;
        server.script("/live/1.ts", reply);
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0ms, 5000);
        // What arrived plays out, then the file ends instead of hanging.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.playing(), 5000);
        QVERIFY(engine.position() < 2000ms);
    }

    void logLinesCarryNoLogin()
    {
        ScriptedHttpServer server;
        server.script("/live/alice/s3cret/1.ts", transportStream());
        MediaEngine engine(streamConfig(QStringLiteral("v")));
        auto video = videoControllerFor(&engine, false);
        QStringList texts;
        connect(&engine, &MediaEngine::logLine, this, [&texts](const QString &, const QString &t) { texts << t; });
        connect(&engine, &MediaEngine::errorOccurred, this, [&texts](const QString &t) { texts << t; });
        QSignalSpy errors(&engine, &MediaEngine::errorOccurred);

        QVERIFY(awaitTask(engine.open(remote(server.url("/live/alice/s3cret/1.ts")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0ms, 5000);
        const QUrl missing(QString("http://bob:pw0rd@127.0.0.1:%1/movie/alice/s3cret/2.mkv?token=t0k3n&x=1")
                               .arg(server.port()));
        QVERIFY(awaitTask(engine.open(remote(missing))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.playing(), 5000);

        const QString all = texts.join('\n');
        for (const char *secret : {"alice", "s3cret", "bob", "pw0rd", "t0k3n"})
            QVERIFY2(!all.contains(secret), qPrintable(all));
        QVERIFY2(all.contains("/live/***/***/1.ts"), qPrintable(all));
        QVERIFY2(all.contains("http://***@127.0.0.1"), qPrintable(all));
        QVERIFY2(all.contains("token=***&x=1"), qPrintable(all));
    }

    void libavLinesNeverReachStandardError()
    {
        // The first engine of the process goes while a later one plays a playlist whose
        // segment addresses carry the login: libav's own lines about them stay inside.
        ScriptedHttpServer server;
        MediaFixtures::serveHls(server, "/live/alice/s3cret");
        StderrCapture capture;
        auto *first = new MediaEngine(streamConfig());
        MediaEngine second(streamConfig(QStringLiteral("v")));
        delete first;
        MediaEngine::waitForReleases();
        auto video = videoControllerFor(&second, false);
        QVERIFY(awaitTask(second.open(remote(server.url("/live/alice/s3cret/index.m3u8")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(second.position() > 500ms, 5000);
        const QByteArray written = capture.restore();
        QVERIFY2(!written.contains("s3cret"), written.constData());
    }

    void positionReportsDriveHealth()
    {
        ScriptedHttpServer server;
        const qsizetype half = transportStream().body.size() / 2;
        server.script("/live/1.ts", stallingStream(half));
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        PlaybackHealth health;
        us now{0};
        health.begin(now);
        int advances = 0;
        connect(&engine, &MediaEngine::positionChanged, this, [&](std::chrono::milliseconds position) {
            now += 100ms; // the owner's stopwatch, moved by hand
            health.progress(position, now);
            advances += health.lastProgressAt() == now;
        });
        QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());
        QTRY_VERIFY_WITH_TIMEOUT(health.progressed() && health.lastPosition() > 300ms, 5000);
        // The server goes silent; the positions stop.
        QVERIFY(waitForStall(engine));
        QVERIFY(advances >= 3);
        const us last = health.lastProgressAt();
        QCOMPARE(health.lastPosition(), us(engine.position()));
        QVERIFY(health.lastPosition() < 1500ms);
        QVERIFY(!health.stalled(last + 5999ms, false));
        QVERIFY(health.stalled(last + 6s, false));
        QVERIFY(!health.stalled(last + 60s, true));
        QVERIFY(!health.stalled(last + 19s, false, true));
        QVERIFY(health.stalled(last + 20s, false, true));
        // A report of the same position later is no advance.
        QVERIFY(!health.progress(engine.position(), last + 2s));
        QCOMPARE(health.lastProgressAt(), last);
    }

    void liveRecoveryRestartsStalledStreamAndGivesUp()
    {
        ScriptedHttpServer server;
        const qsizetype half = transportStream().body.size() / 2;
        server.script("/live/1.ts", stallingStream(half));
        MediaEngine engine(streamConfig());
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());

        us now{0};
        int giveUps = 0;
        LiveRecovery::Callbacks callbacks;
        callbacks.isActive = [] { return true; };
        callbacks.position = [&engine] { return us(engine.position()); };
        const QUrl url = server.url("/live/1.ts");
        QPointer<MediaEngine> target(&engine);
        callbacks.restart = [target, url] { return reopen(target, url); };
        callbacks.onGiveUp = [&giveUps] { ++giveUps; };
        LiveRecovery recovery(std::move(callbacks), std::make_unique<ManualStopwatch>(&now), 1h);
        recovery.start();

        auto tickAt = [&](us at) {
            now = at;
            recovery.tick();
        };
        // It plays what arrived, then stalls.
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 300ms, 5000);
        QVERIFY(waitForStall(engine));
        tickAt(1s);
        QVERIFY(recovery.health().progressed());
        tickAt(6500ms);
        QCOMPARE(recovery.restarts(), 0);
        tickAt(7s); // 6 s silent: the first restart is due 0.5 s later
        QCOMPARE(recovery.restarts(), 0);
        // The reopened stream sends nothing at all from now on.
        server.script("/live/1.ts", stallingStream(0));
        tickAt(7500ms);
        QCOMPARE(recovery.restarts(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!recovery.restarting(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.position(), 0ms, 5000);

        // Each later stall gets the first-advance 15 s, then 1 s and 2 s before the restart.
        us t = 7500ms;
        const us waits[] = {1s, 2s};
        for (int n = 0; n < 2; ++n) {
            tickAt(t + 14500ms);
            QCOMPARE(recovery.restarts(), n + 1);
            tickAt(t + 15s);
            tickAt(t + 15s + waits[n] - 1ms);
            QCOMPARE(recovery.restarts(), n + 1);
            t = t + 15s + waits[n];
            tickAt(t);
            QCOMPARE(recovery.restarts(), n + 2);
            QTRY_VERIFY_WITH_TIMEOUT(!recovery.restarting(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), n + 3, 5000);
        }
        QCOMPARE(giveUps, 0);
        tickAt(t + 15s);
        QCOMPARE(giveUps, 1);
        QVERIFY(!recovery.watching());
        tickAt(t + 60s);
        QCOMPARE(giveUps, 1);
        QCOMPARE(recovery.restarts(), 3);
        QCOMPARE(server.requests().size(), 4);
    }

    void releaseDuringOpen()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply silent;
        silent.headDelay = 1h; // accepts, reads the request, never answers
        server.script("/live/1.ts", silent);
        StalledListener stalled;
        QVERIFY(stalled.isValid());

        QElapsedTimer timer;
        timer.start();
        {
            MediaEngine engine(streamConfig());
            auto video = videoControllerFor(&engine, false);
            QVERIFY(awaitTask(engine.open(remote(server.url("/live/1.ts")))).ok());
            QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
            QVERIFY(engine.buffering());
            QCOMPARE(engine.position(), 0ms);
            QElapsedTimer call;
            call.start();
            auto release = engine.release();
            QVERIFY2(call.elapsed() < 100, qPrintable(QString::number(call.elapsed())));
            QVERIFY(awaitTask(std::move(release)).ok());
        }
        {
            // Still connecting, and dropped without a release.
            auto *engine = new MediaEngine(streamConfig());
            auto video = videoControllerFor(engine, false);
            QVERIFY(awaitTask(engine->open(remote(QUrl(QString("http://127.0.0.1:%1/x.ts").arg(stalled.port())))))
                        .ok());
            QElapsedTimer call;
            call.start();
            delete engine;
            QVERIFY(call.elapsed() < 100);
        }
        MediaEngine::waitForReleases();
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    }
};
LURO_TEST(TestEngineStreams)

#include "tst_engine_streams.moc"
