#include "player_rig.h"

#include "state/guide_access.h"
#include "state/viewers.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "services/device.h"
#include "services/storage/library_store.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The paths the fake server was asked for, in order.
QStringList asked(const FakePlayerServer &server)
{
    QStringList paths;
    for (const auto &r : server.requests())
        paths << QString::fromLatin1(r.path);
    return paths;
}

// Every message the page shows, in order.
struct Toasts
{
    QStringList seen;
    explicit Toasts(PlayerCore &core)
    {
        QObject::connect(&core, &PlayerCore::toast, &core, [this](const QString &t) { seen << t; });
    }
};

} // namespace

class TestPlayerCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LURO_REQUIRE_PLAYER_FIXTURES(); }
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    // A channel none of whose copies plays: the copies are tried at once (the 4K one last),
    // then the last copy gets its six retries and the error view follows. Every request
    // carries the source's header, retries and failover included.
    void failoverThenRetriesThenErrorView()
    {
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "News"), PlayerRig::channel("3", "News 4K"),
                         PlayerRig::channel("2", "News HD")});
        for (const char *id : {"1", "2", "3"})
            rig.serveLive(id, PlayerRig::refused());
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "News")}));
        Toasts toasts(page->core());
        QTRY_VERIFY_WITH_TIMEOUT(page->core().error().has_value(), 20000);
        QCOMPARE(*page->core().error(), QStringLiteral("Lost connection to the stream."));
        QCOMPARE(asked(rig.server), (QStringList{"/live/1.ts", "/live/2.ts", "/live/3.ts", "/live/3.ts", "/live/3.ts",
                                                 "/live/3.ts", "/live/3.ts", "/live/3.ts", "/live/3.ts"}));
        QCOMPARE(toasts.seen.value(0), QStringLiteral("Channel dropped — switched to backup: News HD"));
        QCOMPARE(toasts.seen.value(1), QStringLiteral("Channel dropped — switched to backup: News 4K"));
        QCOMPARE(toasts.seen.count(QStringLiteral("Connection problem — retrying…")), 6);
        for (const auto &r : rig.server.requests())
            QCOMPARE(r.header("X-Token"), QByteArray("abc"));
        QCOMPARE(rig.source->asked, (QStringList{"refresh:2", "refresh:3", "refresh:3", "refresh:3", "refresh:3",
                                                 "refresh:3", "refresh:3", "refresh:3"}));

        // The error view's "Try again" reopens the copy it holds and forgets what was tried:
        // the copies are tried again.
        rig.serveLive("2");
        QVERIFY(page->findChild<QWidget *>("playerError")->isVisible());
        page->core().tryAgain();
        QTRY_VERIFY_WITH_TIMEOUT(!page->core().error() && page->core().position() > 0ms, 15000);
        QCOMPARE(asked(rig.server).value(9), QStringLiteral("/live/3.ts"));
        QVERIFY(asked(rig.server).mid(10).contains(QStringLiteral("/live/2.ts")));
        rig.server.closeAll();
    }

    void withoutAutoBackupOnlyRetries()
    {
        PlayerRig rig;
        awaitTask(rig->settings().playback().setAutoBackup(false));
        rig.useChannels({PlayerRig::channel("1", "News"), PlayerRig::channel("2", "News HD")});
        rig.serveLive("1", PlayerRig::refused());
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "News")}));
        QTRY_VERIFY_WITH_TIMEOUT(page->core().error().has_value(), 20000);
        QCOMPARE(rig.server.requestsFor("/live/2.ts"), 0);
        QCOMPARE(rig.server.requestsFor("/live/1.ts"), 7);
    }

    // A playing live stream that stalls or drops is reopened with its own message.
    void stallAndDropReconnect_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("message");
        QTest::newRow("stall") << true << QStringLiteral("Stream stalled — reconnecting…");
        QTest::newRow("drop") << false << QStringLiteral("Stream dropped — reconnecting…");
    }
    void stallAndDropReconnect()
    {
        QFETCH(bool, stall);
        QFETCH(QString, message);
        PlayerRig rig;
        FakePlayerServer::Route route = PlayerRig::liveRoute();
        // About four seconds of the stream, then silence or the end.
        (stall ? route.stallAfter : route.dropAfter) = route.body.size() / 5;
        rig.serveLive("7", route);
        PlayerScreen *page = rig.open(pageOf({rig.live("7", "Seven")}));
        Toasts toasts(page->core());
        QTRY_VERIFY_WITH_TIMEOUT(page->core().position() > 500ms, 10000);
        if (stall) {
            // Positions stop; then the stall window passes on the stall clock.
            QTRY_VERIFY_WITH_TIMEOUT(page->core().position() > 2s, 10000);
            QElapsedTimer quiet;
            quiet.start();
            auto last = page->core().position();
            QElapsedTimer total;
            total.start();
            while (quiet.elapsed() < 800 && total.elapsed() < 15000) {
                QTest::qWait(50);
                if (page->core().position() != last) {
                    last = page->core().position();
                    quiet.restart();
                }
            }
            QVERIFY(quiet.elapsed() >= 800);
            QVERIFY(toasts.seen.isEmpty());
            rig.now += 21s;
        } else {
            QTRY_VERIFY(rig.server.requestsFor("/live/7.ts") >= 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(toasts.seen.contains(message), 20000);
        QCOMPARE(toasts.seen.first(), message);
        const int before = rig.server.requestsFor("/live/7.ts");
        // A real engine reconnecting: on two busy cores it has taken just over 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(rig.server.requestsFor("/live/7.ts") > before, 15000);
        rig.server.closeAll();
    }

    // On a machine whose sound device does not work the engine complains about it; that is no
    // fault of the stream: a healthy start shows no retry message and opens the stream once. A
    // stream the server refuses is still retried with the message.
    void noSoundDevice_data()
    {
        QTest::addColumn<bool>("healthy");
        QTest::newRow("healthy start") << true;
        QTest::newRow("refused stream") << false;
    }
    void noSoundDevice()
    {
        QFETCH(bool, healthy);
        PlayerRig rig;
        rig.audioOutput = QStringLiteral("no-such-output");
        FakePlayerServer::Route route = PlayerRig::liveRoute();
        route.body = PlayerFixtures::files().liveSound;
        rig.serveLive("1", healthy ? route : PlayerRig::refused());
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "News")}));
        Toasts toasts(page->core());
        const int opening = page->core().openGeneration();
        if (healthy) {
            QTRY_VERIFY_WITH_TIMEOUT(page->core().position() > 2s, 15000);
            QVERIFY(!page->core().engine()->tracks().audio.isEmpty());
            QVERIFY2(toasts.seen.isEmpty(), qPrintable(toasts.seen.join(QStringLiteral(" | "))));
            QCOMPARE(page->core().retries(), 0);
            QCOMPARE(page->core().openGeneration(), opening);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toasts.seen.contains(QStringLiteral("Connection problem — retrying…")), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(page->core().openGeneration() > opening, 15000);
        }
        rig.server.closeAll();
    }

    // A restart whose fresh link never comes counts as failed after its time limit, so the
    // retries go on towards the give-up step instead of waiting for ever.
    void hangingRestartCountsAsFailed()
    {
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One")});
        FakePlayerServer::Route route = PlayerRig::liveRoute();
        route.dropAfter = route.body.size() / 5;
        rig.serveLive("1", route);
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}));
        PlayerCore &core = page->core();
        Toasts toasts(core);
        QTRY_VERIFY_WITH_TIMEOUT(core.position() > 500ms, 10000);
        rig.source->holdRefresh = true;
        QTRY_VERIFY_WITH_TIMEOUT(toasts.seen.contains(QStringLiteral("Stream dropped — reconnecting…")), 20000);
        QTRY_COMPARE(rig.source->asked.count(QStringLiteral("refresh:1")), 1);
        QVERIFY(core.resolving());
        QVERIFY(!toasts.seen.contains(QStringLiteral("Connection problem — retrying…")));
        QTRY_VERIFY_WITH_TIMEOUT(toasts.seen.contains(QStringLiteral("Connection problem — retrying…")), 5000);
        QCOMPARE(core.retries(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.source->asked.count(QStringLiteral("refresh:1")), 2, 5000);
        rig.source->holdRefresh = false;
        rig.source->release();
        rig.server.closeAll();
    }

    // A film that fails before it ever plays reopens at its requested start, not at 0, and
    // the stored point is kept meanwhile; once it plays, closing stores where it was.
    void filmResumeSurvivesRetry()
    {
        PlayerRig rig;
        ResumeEntry stored;
        stored.key = QStringLiteral("movie:9");
        stored.itemKey = stored.key;
        stored.title = QStringLiteral("Film");
        stored.positionMs = 40'000;
        stored.durationMs = 70'000;
        rig->viewers().saveResumePoint(stored);
        rig.server.serveFirst("/film.mp4", PlayerRig::refused(), 1, PlayerRig::filmRoute());
        PlayerScreen *page = rig.open(pageOf({rig.film("/film.mp4", "movie:9", "Film")}, 0, 30s));
        QTRY_VERIFY_WITH_TIMEOUT(page->core().position() >= 30s, 15000);
        QVERIFY(page->core().position() < 40s);
        QCOMPARE(page->core().retries(), 1);
        for (const auto &r : rig.server.requests())
            QCOMPARE(r.header("X-Token"), QByteArray("film"));
        QVERIFY(rig->viewers().resumePoint("movie:9").has_value());

        const qint64 at = page->core().position().count();
        rig.close();
        const std::optional<ResumeEntry> saved = rig->viewers().resumePoint("movie:9");
        QVERIFY(saved);
        QVERIFY(saved->positionMs >= at - 1000);
        QCOMPARE(saved->durationMs, 70'000);
    }

    // Three failures of a film before it plays end in the engine's error, in words.
    void filmErrorView()
    {
        PlayerRig rig;
        rig.server.serve("/film.mp4", PlayerRig::refused());
        PlayerScreen *page = rig.open(pageOf({rig.film("/film.mp4", "movie:5", "Film")}));
        QTRY_VERIFY_WITH_TIMEOUT(page->core().error().has_value(), 15000);
        // One opening and two retries; an engine may report one failed opening twice.
        QVERIFY(rig.server.requestsFor("/film.mp4") >= 2 && rig.server.requestsFor("/film.mp4") <= 3);
        QVERIFY(!page->core().error()->isEmpty());
        QVERIFY(*page->core().error() != QStringLiteral("Lost connection to the stream."));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("playerTryAgain"));
        // Back in the error view closes the page.
        QSignalSpy closing(page, &PlayerScreen::closeRequested);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
    }

    // Seeking a film stays inside it; a film of under a minute stores no resume point.
    void filmSeekingAndShortFilms()
    {
        PlayerRig rig;
        rig.server.serve("/film.mp4", PlayerRig::filmRoute());
        PlayerScreen *page = rig.open(pageOf({rig.film("/film.mp4", "movie:1", "Film")}));
        PlayerCore &core = page->core();
        QTRY_VERIFY_WITH_TIMEOUT(core.duration() >= 69s && core.position() > 0ms, 10000);
        core.seekBy(-10);
        QCOMPARE(core.position(), 0ms);
        core.seekTo(65s);
        core.seekBy(10);
        QCOMPARE(core.position(), core.duration() - 1s);
        QTRY_VERIFY_WITH_TIMEOUT(core.position() >= 66s, 10000); // the engine went there
    }

    // A second request for the entry whose link is still being fetched asks for it once;
    // zapping on while it is fetched drops the first answer.
    void openWhileResolving()
    {
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One"), PlayerRig::channel("2", "Two"), PlayerRig::channel("3", "Three")});
        for (const char *id : {"1", "2", "3"})
            rig.serveLive(id);
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One"), rig.live("2", "Two"), rig.live("3", "Three")}));
        PlayerCore &core = page->core();
        QTRY_VERIFY_WITH_TIMEOUT(core.position() > 0ms, 10000);
        rig.source->hold = true;
        core.openAt(1);
        core.openAt(1);
        QCOMPARE(rig.source->asked, QStringList{"live:2"});
        QCOMPARE(core.navigationIndex(), 1);
        QCOMPARE(core.index(), 0); // the old channel goes on meanwhile
        core.openAt(2);            // zapping on
        QCOMPARE(core.navigationIndex(), 2);
        rig.source->hold = false;
        rig.source->release();
        QTRY_COMPARE(core.index(), 2);
        QTest::qWait(100);
        QCOMPARE(core.index(), 2);
        QCOMPARE(rig.server.requestsFor("/live/2.ts"), 0);
        QCOMPARE(core.previousIndex(), 0);
        rig.server.closeAll();
    }

    // Pausing a live channel puts it behind live; going live reopens at the edge; on a
    // catch-up channel the programme on now starts over and "Back to live" returns.
    void liveLatePositions()
    {
        PlayerRig rig;
        EpgProgramme now;
        now.title = QStringLiteral("Morning Show");
        now.start = rig.clock.now().addSecs(-600);
        now.end = rig.clock.now().addSecs(1200);
        now.hasArchive = true;
        rig.source->guide = {now};
        rig.useChannels({PlayerRig::channel("1", "One", true)});
        rig.serveLive("1");
        rig.server.serve("/archive/1.ts", PlayerRig::liveRoute());
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}));
        PlayerCore &core = page->core();
        Toasts toasts(core);
        QTRY_VERIFY_WITH_TIMEOUT(core.playing() && core.position() > 0ms, 10000);

        core.seekBy(10);
        QCOMPARE(toasts.seen.last(), QStringLiteral("You're watching live"));
        QVERIFY(!core.behindLive());
        core.toggle();
        QVERIFY(core.behindLive());
        QVERIFY(core.userPaused());
        QTRY_VERIFY(core.behindSeconds().has_value());
        core.goLive();
        QVERIFY(!core.behindLive());
        QVERIFY(!core.behindSeconds());
        QCOMPARE(toasts.seen.last(), QStringLiteral("Back to live"));
        QTRY_VERIFY_WITH_TIMEOUT(core.playing(), 10000);

        rig->guideAccess().watchListing(*core.channel());
        QTRY_VERIFY(core.canStartOver());
        QVERIFY(awaitTask(core.startOver()).ok());
        QVERIFY(core.current().key.startsWith(QLatin1String("cu:live:1:")));
        QCOMPARE(core.current().title, QStringLiteral("Morning Show"));
        QVERIFY(!core.currentLive());
        QVERIFY(core.startOverChannel().has_value());
        QCOMPARE(toasts.seen.last(), QStringLiteral("Watching Morning Show from the start"));
        // The engine may open the address again on a slow answer: what counts is that it asks.
        QTRY_VERIFY_WITH_TIMEOUT(rig.server.requestsFor("/archive/1.ts") >= 1, 20000);
        core.backToLive();
        QVERIFY(core.currentLive());
        QVERIFY(!core.startOverChannel());
        QCOMPARE(core.current().key, QStringLiteral("live:1"));
        rig.server.closeAll();
    }

    // A live channel buffers ahead no more than the budget's live figure, even from a server
    // that sends far faster than the picture plays; a film on the same page gets the whole
    // player buffer again.
    void liveBufferFollowsTheBudget()
    {
        PlayerRig rig;
        FakePlayerServer::Route fast = PlayerRig::liveRoute();
        fast.body = PlayerFixtures::files().liveHeavy;
        const qint64 live = Device::budget().liveAheadBytes;
        QVERIFY(fast.body.size() > 3 * live / 2);
        rig.serveLive("1", fast);
        rig.server.serve("/film.mp4", PlayerRig::filmRoute());
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One"), rig.film("/film.mp4", "movie:1", "Film")}));
        PlayerCore &core = page->core();
        auto read = [&core](const char *name) {
            return awaitTask(core.engine()->property(QString::fromLatin1(name))).value->value_or(QString());
        };
        QTRY_VERIFY_WITH_TIMEOUT(core.position() > 0ms, 10000);
        QCOMPARE(read("demuxer-max-bytes").toLongLong(), live);
        qint64 most = 0;
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < 1500) {
            const QJsonObject cache = QJsonDocument::fromJson(read("demuxer-cache-state").toUtf8()).object();
            most = std::max(most, qint64(cache.value(QStringLiteral("fw-bytes")).toDouble()));
            QTest::qWait(50);
        }
        QVERIFY2(most > live / 2 && most <= live + live / 4, qPrintable(QString::number(most)));

        core.openAt(1);
        QTRY_VERIFY_WITH_TIMEOUT(!core.currentLive() && core.position() > 0ms, 10000);
        QCOMPARE(read("demuxer-max-bytes").toLongLong(), Device::budget().playerBufferBytes);
        rig.server.closeAll();
    }

    // Without a programme on now, start over only says so.
    void startOverWithoutProgramme()
    {
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One", false)});
        rig.serveLive("1");
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}));
        Toasts toasts(page->core());
        QVERIFY(!page->core().canStartOver());
        QVERIFY(awaitTask(page->core().startOver()).ok());
        QCOMPARE(toasts.seen.last(), QStringLiteral("This programme can't be started over"));
        QVERIFY(page->core().currentLive());
        rig.server.closeAll();
    }

    // Going to the background saves and restarts the stall clock on return.
    void backgroundKeepsStallClock()
    {
        PlayerRig rig;
        rig.serveLive("1");
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}));
        PlayerCore &core = page->core();
        Toasts toasts(core);
        QTRY_VERIFY_WITH_TIMEOUT(core.position() > 0ms, 10000);
        core.applicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(core.background());
        rig.now += 60s;
        QTest::qWait(100);
        core.applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(100);
        QVERIFY(toasts.seen.isEmpty());
        QCOMPARE(core.retries(), 0);
        rig.server.closeAll();
    }
};

LURO_TEST(TestPlayerCore)
#include "tst_player_core.moc"
