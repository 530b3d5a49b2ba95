#include "extras_rig.h"

#include "support/kit_test.h"
#include "support/manual_stopwatch.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "services/guide/no_spoilers.h"
#include "services/playback/live_recovery.h"
#include "ui/screens/live/shared/live_preview.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

namespace {

// Channels 1..4 on a loopback server that serves the stream for each; the source asks for a
// token header, as a media server does.
struct PreviewRig
{
    KitTest::Environment env{FormFactor::desktop, QSizeF(1280, 720)};
    ExtrasRig rig;
    ScriptedHttpServer server;
    QStringList trace;
    us now{0};
    int taps = 0;
    QWidget page;
    LivePreview *preview = nullptr;

    ~PreviewRig()
    {
        // The engine's release ends before what its steps report to goes.
        if (preview) {
            awaitTask(preview->stop());
            delete preview;
        }
    }

    explicit PreviewRig(bool activate = true)
    {
        QFile ts(ExtrasMedia::files().silent);
        ScriptedHttpServer::Reply stream;
        if (ts.open(QIODevice::ReadOnly))
            stream.body = ts.readAll();
        QList<MediaItem> list;
        for (int i = 1; i <= 4; ++i) {
            const QString id = QString::number(i);
            server.script("/live/" + id.toLatin1() + ".ts", stream);
            rig.source->addresses.insert(id, server.url("/live/" + id + ".ts").toString());
            list << liveChannel(id, QStringLiteral("Channel ") + id);
        }
        ScriptedHttpServer::Reply silent;
        silent.headDelay = 1h;
        server.script("/live/9.ts", silent);
        rig.source->addresses.insert("9", server.url("/live/9.ts").toString());
        list << liveChannel("9", "Frozen");
        list << liveChannel("20", "Sky Sports Main Event");
        rig.source->headers = {{"User-Agent", "LuroTest/1"}, {"X-Emby-Token", "token-1"}};
        if (activate)
            rig.activate(list);
        page.resize(640, 360);
    }

    void make(const MediaItem &first)
    {
        LivePreviewParts parts;
        parts.timers = &rig.timers;
        parts.audioOutput = "null";
        parts.stopwatch = [this] { return std::make_unique<ManualStopwatch>(&now); };
        parts.recoveryPeriod = 1h;
        parts.appActive = [] { return true; };
        parts.trace = [this](const QString &line) { trace << line; };
        preview = new LivePreview(*rig, first, [this] { ++taps; }, parts, &page);
        preview->setGeometry(0, 0, 480, 270);
        page.show();
    }

    int asked(const QString &what) const { return int(rig.source->asked.count(what)); }
    int served(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    int traced(const QString &start) const
    {
        int n = 0;
        for (const QString &l : trace)
            n += l.startsWith(start) ? 1 : 0;
        return n;
    }
    int tracedLast(const QString &start) const
    {
        for (int i = int(trace.size()) - 1; i >= 0; --i)
            if (trace.at(i).startsWith(start))
                return i;
        return -1;
    }
};

MediaItem ch(const QString &id)
{
    return liveChannel(id, QStringLiteral("Channel ") + id);
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { MediaEngine::waitForReleases(); }
    void init() { LURO_REQUIRE_EXTRAS_MEDIA(); }

    // The first channel plays at the first frame; three moves 300 ms apart open only the last,
    // 900 ms after it, on the same engine; a second request for it changes nothing, a refresh
    // reopens it. The preview's request carries the source's own headers.
    void restAndReuse()
    {
        PreviewRig p;
        p.make(ch("1"));
        QTRY_COMPARE(p.asked("live:1"), 1);
        QTRY_COMPARE(p.served("/live/1.ts"), 1);
        QTRY_COMPARE(p.preview->face(), LivePreview::Face::picture);
        MediaEngine *engine = p.preview->engine();
        QVERIFY(engine);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 100ms, 8000);
        const auto request = p.server.requests().first();
        QCOMPARE(request.header("X-Emby-Token"), QByteArray("token-1"));
        QCOMPARE(request.header("User-Agent"), QByteArray("LuroTest/1"));

        p.preview->schedule(ch("2"));
        p.rig.timers.advance(300ms);
        p.preview->schedule(ch("3"));
        p.rig.timers.advance(300ms);
        p.preview->schedule(ch("4"));
        p.rig.timers.advance(899ms);
        QCOMPARE(p.rig.source->asked, QStringList{"live:1"});
        p.rig.timers.advance(1ms);
        QTRY_COMPARE(p.asked("live:4"), 1);
        QTRY_COMPARE(p.served("/live/4.ts"), 1);
        QCOMPARE(p.asked("live:2") + p.asked("live:3"), 0);
        QCOMPARE(p.preview->engine(), engine);

        QVERIFY(awaitTask(p.preview->play(ch("4"))).ok());
        QCOMPARE(p.traced("preview duplicate ignored spoiler=false"), 1);
        QCOMPARE(p.asked("live:4"), 1);
        QVERIFY(awaitTask(p.preview->play(ch("4"), true)).ok());
        QCOMPARE(p.asked("refresh:4"), 1);
        QTRY_COMPARE(p.served("/live/4.ts"), 2);

        QTest::mouseClick(p.preview, Qt::LeftButton);
        QCOMPARE(p.taps, 1);
    }

    // Suspended while the link is on its way: nothing is opened, no recovery starts, the engine
    // goes; resuming makes a new engine only after the release has completed.
    void suspendWhileResolving()
    {
        PreviewRig p;
        p.rig.source->holdResolve = true;
        p.make(ch("1"));
        QTRY_COMPARE(p.asked("live:1"), 1);
        QVERIFY(p.preview->engine());
        auto released = startTask(p.preview->suspend());
        QVERIFY(!p.preview->engine());
        p.rig.source->openGate();
        QTRY_VERIFY(released->finished);
        QVERIFY(released->ok());
        QTest::qWait(100);
        QCOMPARE(p.served("/live/1.ts"), 0);
        QVERIFY(!p.preview->recovery());
        QCOMPARE(p.traced("preview opened"), 0);

        // While suspended, requests are only noted.
        p.preview->schedule(ch("2"));
        p.rig.timers.advance(900ms);
        QCOMPARE(p.preview->pendingChannel()->key(), QStringLiteral("live:2"));
        QCOMPARE(p.asked("live:2"), 0);

        const int before = int(p.trace.size());
        QVERIFY(awaitTask(p.preview->resume(ch("2"))).ok());
        QTRY_COMPARE(p.served("/live/2.ts"), 1);
        const QStringList after = p.trace.mid(before);
        QVERIFY(after.contains("preview resume"));
        QVERIFY(p.trace.contains("preview native disposed"));
        QVERIFY(p.tracedLast("preview native disposed") < p.tracedLast("preview previous disposal complete"));
        QVERIFY(p.preview->recovery());
    }

    // Covered by another page, the preview lets its engine go and plays the pending channel at
    // once when shown again.
    void coveredAndShownAgain()
    {
        PreviewRig p;
        p.make(ch("1"));
        QTRY_VERIFY(p.preview->engine());
        p.preview->hide();
        QVERIFY(!p.preview->active());
        QVERIFY(!p.preview->engine());
        p.preview->schedule(ch("3"));
        p.rig.timers.advance(900ms);
        QCOMPARE(p.asked("live:3"), 0);
        p.preview->show();
        QTRY_COMPARE(p.asked("live:3"), 1);
        QTRY_VERIFY(p.preview->engine());
    }

    // No-spoiler mode keeps a sport channel's card up, without an engine, for that channel
    // until another one comes.
    void noSpoilerCard()
    {
        PreviewRig p;
        NoSpoilers::setIsOn([] { return true; });
        const MediaItem sport = liveChannel("20", "Sky Sports Main Event");
        p.make(sport);
        QTRY_COMPARE(p.preview->face(), LivePreview::Face::spoilerCard);
        QVERIFY(!p.preview->engine());
        QCOMPARE(p.asked("live:20"), 0);
        const QImage card = p.preview->grab().toImage();
        QVERIFY(card.save(Screenshots::dir() + "/live-preview-spoiler-card.png"));
        QVERIFY(Screenshots::near(card.pixelColor(qRound(Ui::u(16)), qRound(Ui::u(16))), N3::danger(), 40));
        NoSpoilers::setIsOn(nullptr);
        QVERIFY(awaitTask(p.preview->play(sport)).ok());
        QCOMPARE(p.preview->face(), LivePreview::Face::spoilerCard);
        QCOMPARE(p.traced("preview duplicate ignored spoiler=true"), 1);
        QVERIFY(awaitTask(p.preview->play(ch("1"))).ok());
        QTRY_COMPARE(p.preview->face(), LivePreview::Face::picture);
    }

    // Without a live source nothing is made; a link that cannot be had shows the badge without
    // reaching the unhandled-error handler, and the next rest on that channel tries again.
    void fallbacks()
    {
        {
            PreviewRig p(false);
            p.make(ch("1"));
            QTRY_COMPARE(p.traced("preview no live source"), 1);
            QCOMPARE(p.preview->face(), LivePreview::Face::placeholder);
            QVERIFY(!p.preview->engine());
        }
        PreviewRig p;
        p.rig.source->noLink.insert("2");
        p.make(ch("2"));
        QTRY_VERIFY(p.preview->failed());
        QCOMPARE(p.preview->face(), LivePreview::Face::badge);
        QCOMPARE(p.traced("preview open error"), 1);
        const QImage badge = p.preview->grab().toImage();
        QVERIFY(badge.save(Screenshots::dir() + "/live-preview-badge.png"));
        QVERIFY(Screenshots::near(badge.pixelColor(240, 30), Qt::black, 10)); // black, not the page
        p.rig.source->noLink.clear();
        p.preview->schedule(ch("2"));
        p.rig.timers.advance(900ms);
        QTRY_COMPARE(p.asked("live:2"), 2);
        QTRY_COMPARE(p.served("/live/2.ts"), 1);
        QTRY_COMPARE(p.preview->face(), LivePreview::Face::picture);
    }

    // An engine error before the first picture shows the badge.
    void engineErrorBeforePicture()
    {
        PreviewRig p;
        p.rig.source->addresses.insert("3", p.server.url("/missing.ts").toString());
        p.make(ch("3"));
        QTRY_VERIFY_WITH_TIMEOUT(p.preview->failed(), 8000);
        QCOMPARE(p.preview->face(), LivePreview::Face::badge);
    }

    // A stream that never moves is restarted with a fresh link at 15.5 s, then after each
    // further stall, and after the fourth the badge stays.
    void stallRecovery()
    {
        PreviewRig p;
        p.make(liveChannel("9", "Frozen"));
        QTRY_VERIFY(p.preview->recovery());
        QTRY_COMPARE(p.served("/live/9.ts"), 1);
        LiveRecovery *r = p.preview->recovery();
        auto tickAt = [&](us at) {
            p.now = at;
            r->tick();
        };
        tickAt(15s);
        QCOMPARE(r->restarts(), 0);
        tickAt(15500ms);
        QCOMPARE(r->restarts(), 1);
        QTRY_COMPARE(p.asked("refresh:9"), 1);
        QTRY_VERIFY(!r->restarting());
        QCOMPARE(p.preview->recovery(), r); // the restart keeps its recovery
        us t = 15500ms;
        for (int n = 0; n < 2; ++n) {
            for (us step = t + 1s; step < t + 40s; step += 1s) {
                tickAt(step);
                if (r->restarts() == n + 2)
                    break;
            }
            QCOMPARE(r->restarts(), n + 2);
            t = p.now;
            QTRY_VERIFY(!r->restarting());
        }
        QCOMPARE(p.asked("refresh:9"), 3);
        for (us step = t + 1s; step < t + 60s && r->watching(); step += 1s)
            tickAt(step);
        QVERIFY(!r->watching());
        QVERIFY(p.preview->failed());
        QCOMPARE(p.preview->face(), LivePreview::Face::badge);
    }
};

LURO_TEST(PreviewTest)
#include "tst_preview.moc"
