#include "support/manual_stopwatch.h"
#include "support/test_registry.h"

#include "services/playback/live_recovery.h"
#include "services/playback/playback_health.h"

#include <QFuture>
#include <QPromise>
#include <QTest>

#include <QCoro/QCoroFuture>

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

namespace {

// A recovery under test: the clock moves by hand and the ticks are run by hand.
struct RecoveryRig
{
    us now{0};
    bool active = true;
    us position{0};
    int restarts = 0;
    int giveUps = 0;
    std::shared_ptr<QPromise<void>> pendingRestart; // when set, restarts wait for it
    std::unique_ptr<LiveRecovery> recovery;

    RecoveryRig()
    {
        LiveRecovery::Callbacks callbacks;
        callbacks.isActive = [this] { return active; };
        callbacks.position = [this] { return position; };
        callbacks.restart = [this] { return restart(this); };
        callbacks.onGiveUp = [this] { ++giveUps; };
        recovery = std::make_unique<LiveRecovery>(std::move(callbacks), std::make_unique<ManualStopwatch>(&now), 1h);
    }

    static QCoro::Task<void> restart(RecoveryRig *rig)
    {
        ++rig->restarts;
        if (rig->pendingRestart) {
            QFuture<void> wait = rig->pendingRestart->future();
            co_await wait;
        }
    }

    // Ticks every 500 ms until `until`.
    void runTo(us until)
    {
        while (now + 500ms <= until) {
            now += 500ms;
            recovery->tick();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

class TestPlaybackHealth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void neverMovingStreamStallsAfterFifteenSeconds()
    {
        PlaybackHealth h;
        h.begin(1s);
        QVERIFY(!h.progress(0s, 2s));
        QVERIFY(!h.progress(-5s, 3s));
        QVERIFY(!h.stalled(us(16s) - 1us, false));
        QVERIFY(h.stalled(16s, false));
        QVERIFY(!h.stalled(10min, true)); // paused never stalls
    }

    void steadyRunNeedsFifteenSecondsWithoutGap()
    {
        PlaybackHealth h;
        h.begin(0s);
        // Reports every 2 s from 2 s: the report 15 s after the first one is steady.
        bool steadyAt14 = true, steadyAt16 = false;
        for (int t = 2; t <= 18; t += 2) {
            const bool steady = h.progress(std::chrono::seconds(t * 10), std::chrono::seconds(t));
            if (t == 16)
                steadyAt14 = steady;
            if (t == 18)
                steadyAt16 = steady;
        }
        QVERIFY(!steadyAt14); // 14 s after the first report
        QVERIFY(steadyAt16);  // 16 s after the first report

        // A gap of 3.5 s starts the run again at the report after it.
        PlaybackHealth g;
        g.begin(0s);
        g.progress(1s, 1s);
        g.progress(2s, 3s);
        g.progress(3s, us(6500ms));
        QCOMPARE(*g.steadySince(), us(6500ms));
        QVERIFY(!g.progress(4s, us(21s)));        // 14.5 s after 6.5 s but a 14.5 s gap too
        QCOMPARE(*g.steadySince(), us(21s));
        // Exactly 3 s is no gap.
        PlaybackHealth e;
        e.begin(0s);
        e.progress(1s, 1s);
        e.progress(2s, 4s);
        QCOMPARE(*e.steadySince(), us(1s));
    }

    void repeatedOrBackwardPositions()
    {
        PlaybackHealth h;
        h.begin(0s);
        QVERIFY(!h.progress(5s, 1s));
        QCOMPARE(h.lastProgressAt(), us(1s));
        h.progress(5s, 3s); // same position: no advance
        QCOMPARE(h.lastProgressAt(), us(1s));
        h.progress(2s, 4s); // backwards after a seek: an advance
        QCOMPARE(h.lastProgressAt(), us(4s));
        QCOMPARE(h.lastPosition(), us(2s));
    }

    void stallLimits()
    {
        PlaybackHealth h;
        h.begin(0s);
        h.progress(1s, 10s);
        QVERIFY(!h.stalled(us(16s) - 1000us, false));
        QVERIFY(h.stalled(16s, false));
        QVERIFY(!h.stalled(us(30s) - 1us, false, true));
        QVERIFY(h.stalled(30s, false, true));
        // resume restarts the stall clock but keeps the advance seen.
        h.resume(100s);
        QVERIFY(h.progressed());
        QVERIFY(!h.steadySince());
        QVERIFY(!h.stalled(us(105s), false));
        QVERIFY(h.stalled(us(106s), false));
    }

    void retryDelays_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("ms");
        QTest::newRow("-3") << -3 << 500;
        QTest::newRow("0") << 0 << 500;
        QTest::newRow("1") << 1 << 500;
        QTest::newRow("2") << 2 << 1000;
        QTest::newRow("3") << 3 << 2000;
        QTest::newRow("4") << 4 << 4000;
        QTest::newRow("5") << 5 << 8000;
        QTest::newRow("9") << 9 << 8000;
    }
    void retryDelays()
    {
        QFETCH(int, n);
        QFETCH(int, ms);
        QCOMPARE(PlaybackHealth::retryDelay(n).count(), ms);
    }

    void recoveryTimelineForDeadStream()
    {
        RecoveryRig rig;
        rig.recovery->start();
        rig.runTo(15s);
        QCOMPARE(rig.restarts, 0); // stalled at 15.0 s, restart due at 15.5 s
        rig.runTo(us(15500ms));
        QCOMPARE(rig.restarts, 1);
        // Fresh 15 s after the restart, then 1 s more.
        rig.runTo(us(30500ms));
        QCOMPARE(rig.restarts, 1);
        rig.runTo(us(31500ms));
        QCOMPARE(rig.restarts, 2);
        rig.runTo(us(46500ms));
        QCOMPARE(rig.restarts, 2);
        rig.runTo(us(48500ms));
        QCOMPARE(rig.restarts, 3);
        QCOMPARE(rig.giveUps, 0);
        rig.runTo(us(63500ms));
        QCOMPARE(rig.giveUps, 1);
        QVERIFY(!rig.recovery->watching());
        rig.runTo(us(90s));
        QCOMPARE(rig.giveUps, 1);
        QCOMPARE(rig.restarts, 3);
    }

    void steadyRunResetsRestarts()
    {
        RecoveryRig rig;
        rig.recovery->start();
        rig.runTo(us(15500ms));
        QCOMPARE(rig.recovery->restarts(), 1);
        // The stream plays steadily for 16 s: the count goes back to zero.
        for (int i = 0; i < 34; ++i) {
            rig.position += 500ms;
            rig.runTo(rig.now + 500ms);
        }
        QCOMPARE(rig.recovery->restarts(), 0);
    }

    void inactiveTimeIsNotStall()
    {
        RecoveryRig rig;
        rig.recovery->start();
        rig.active = false;
        rig.runTo(60s);
        rig.active = true;
        rig.runTo(us(74500ms));
        QCOMPARE(rig.restarts, 0); // silence counts from the last inactive tick
        rig.runTo(75s);
        QCOMPARE(rig.restarts, 0); // stalled at 75 s, due at 75.5 s
        rig.runTo(us(75500ms));
        QCOMPARE(rig.restarts, 1);
    }

    void failingRestartIsSwallowed()
    {
        us now{0};
        int calls = 0;
        LiveRecovery::Callbacks callbacks;
        callbacks.isActive = [] { return true; };
        callbacks.position = [] { return us{0}; };
        callbacks.restart = [&calls]() -> QCoro::Task<void> {
            ++calls;
            throw std::runtime_error("no link");
        };
        callbacks.onGiveUp = [] {};
        LiveRecovery recovery(std::move(callbacks), std::make_unique<ManualStopwatch>(&now), 1h);
        recovery.start();
        for (; now < us(16s);) {
            now += 500ms;
            recovery.tick();
        }
        QCOMPARE(calls, 1);
        QVERIFY(!recovery.restarting());
        QCOMPARE(recovery.health().lastProgressAt(), us(15500ms));
    }

    void lateRestartLeavesNewWatchAlone()
    {
        RecoveryRig rig;
        rig.pendingRestart = std::make_shared<QPromise<void>>();
        rig.pendingRestart->start();
        rig.recovery->start();
        rig.runTo(us(15500ms));
        QVERIFY(rig.recovery->restarting());
        rig.recovery->stop();
        rig.recovery->start(); // the clock starts at 0 again
        rig.now = 3s;
        rig.pendingRestart->finish();
        QTest::qWait(10);
        QVERIFY(!rig.recovery->restarting());
        QCOMPARE(rig.recovery->health().lastProgressAt(), us(0)); // not begun by the old restart
        QVERIFY(rig.recovery->watching());
    }

    // Restarts that never complete each count as failed after their time limit, so the
    // recovery still gives up after the third.
    void hangingRestartsStillGiveUp()
    {
        RecoveryRig rig;
        rig.pendingRestart = std::make_shared<QPromise<void>>();
        rig.pendingRestart->start();
        rig.recovery->start();
        rig.runTo(us(15500ms));
        QCOMPARE(rig.restarts, 1);
        rig.runTo(us(15500ms) + LiveRecovery::kRestartLimit - 500ms);
        QVERIFY(rig.recovery->restarting()); // still within its limit
        rig.runTo(us(15500ms) + LiveRecovery::kRestartLimit);
        QVERIFY(!rig.recovery->restarting());
        rig.runTo(us(200s));
        QCOMPARE(rig.restarts, 3);
        QCOMPARE(rig.giveUps, 1);
        QVERIFY(!rig.recovery->watching());
        rig.pendingRestart->finish(); // the hung restarts ending late change nothing
        QTest::qWait(10);
        QCOMPARE(rig.giveUps, 1);
    }
};
LURO_TEST(TestPlaybackHealth)

#include "tst_playback_health.moc"
