#include "support/test_registry.h"

#include "support/await.h"

#include "platform/cancel_token.h"
#include "platform/timers.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <optional>

class TestCancelToken : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void callbacksRunOnceInOrder()
    {
        CancelSource source;
        const CancelToken token = source.token();
        QStringList ran;
        auto first = token.onCancel([&] { ran << QStringLiteral("first"); });
        auto second = token.onCancel([&] { ran << QStringLiteral("second"); });
        auto dropped = token.onCancel([&] { ran << QStringLiteral("dropped"); });
        dropped.reset();
        QVERIFY(!token.cancelled());
        source.cancel();
        source.cancel();
        QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(token.cancelled());
        QVERIFY_THROWS_EXCEPTION(CancelledError, token.throwIfCancelled());
        // Too late to wait: the callback runs at once.
        auto late = token.onCancel([&] { ran << QStringLiteral("late"); });
        QCOMPARE(ran.last(), QStringLiteral("late"));
    }

    // A callback may end another one's subscription (a stream it aborts goes away): that one
    // is not called any more.
    void callbackMayDropAnother()
    {
        CancelSource source;
        int calls = 0;
        std::optional<CancelToken::Subscription> other;
        auto first = source.token().onCancel([&] { other.reset(); });
        other.emplace(source.token().onCancel([&] { ++calls; }));
        source.cancel();
        QCOMPARE(calls, 0);
    }

    void restartCancelsOnlyTheWorkSoFar()
    {
        CancelSource source;
        const CancelToken before = source.token();
        source.restart();
        QVERIFY(before.cancelled());
        QVERIFY(!source.token().cancelled());
        QVERIFY(!CancelToken().cancelled());

        CancelToken after;
        {
            CancelSource owner;
            after = owner.token();
        }
        QVERIFY(after.cancelled()); // the owner went
    }

    // The event loop's waits end on the next turn once cancelled, and only then.
    void systemWaitEndsWhenCancelled()
    {
        CancelSource source;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(20, [&] { source.cancel(); });
        QVERIFY(awaitTask(Timers::system().sleepUnless(std::chrono::minutes(10), source.token())).ok());
        QVERIFY(clock.elapsed() < 5000);

        QVERIFY(awaitTask(Timers::system().sleepUnless(std::chrono::minutes(10), source.token())).ok());

        CancelSource untouched;
        clock.restart();
        QVERIFY(awaitTask(Timers::system().sleepUnless(std::chrono::milliseconds(60), untouched.token())).ok());
        QVERIFY(clock.elapsed() >= 55);
    }
};

LURO_TEST(TestCancelToken)
#include "tst_cancel_token.moc"
