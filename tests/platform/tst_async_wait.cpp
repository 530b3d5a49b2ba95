#include "support/await.h"
#include "support/test_registry.h"

#include "platform/async_wait.h"

#include <QTest>

#include <memory>

namespace {

// Records when it resumes and what the wait said.
QCoro::Task<void> waitOn(const WaitList &list, std::shared_ptr<QStringList> log, QString name)
{
    auto turn = list.wait();
    const bool woken = co_await turn;
    log->append(name + (woken ? QStringLiteral(" woken") : QStringLiteral(" closed")));
}

// Holds only the wait, not the outcome: a waiter does not keep the work's owner alive.
QCoro::Task<int> outcomeOf(SharedOutcome<int>::Awaiter wait)
{
    co_return co_await wait;
}

} // namespace

class TestAsyncWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Waking never resumes inside the waking call: the waiter runs from the event loop.
    void wakeIsQueued()
    {
        WaitList list;
        auto log = std::make_shared<QStringList>();
        const auto a = startTask(waitOn(list, log, QStringLiteral("a")));
        const auto b = startTask(waitOn(list, log, QStringLiteral("b")));
        const auto c = startTask(waitOn(list, log, QStringLiteral("c")));
        QCOMPARE(list.size(), 3);
        QVERIFY(list.wakeNewest());
        QVERIFY(list.wakeOldest());
        QVERIFY(log->isEmpty());
        QTRY_COMPARE(*log, (QStringList{QStringLiteral("c woken"), QStringLiteral("a woken")}));
        QCOMPARE(list.size(), 1);
        list.wakeAll();
        QTRY_VERIFY(b->finished);
        QVERIFY(!list.wakeOldest());
        QVERIFY(a->ok() && c->ok());
    }

    // The owner may go first: its waiters still resume, learning that it closed, and later waits
    // end at once.
    void ownerGoesFirst()
    {
        auto log = std::make_shared<QStringList>();
        std::shared_ptr<Awaited<void>> waiting;
        {
            WaitList list;
            waiting = startTask(waitOn(list, log, QStringLiteral("a")));
        }
        QVERIFY(log->isEmpty());
        QTRY_VERIFY(waiting->finished);
        QCOMPARE(*log, QStringList{QStringLiteral("a closed")});

        WaitList closed;
        closed.close();
        QVERIFY(awaitTask(waitOn(closed, log, QStringLiteral("b"))).ok());
        QCOMPARE(log->last(), QStringLiteral("b closed"));
    }

    void sharedOutcome()
    {
        SharedOutcome<int> outcome;
        const auto first = startTask(outcomeOf(outcome.wait()));
        const auto second = startTask(outcomeOf(outcome.wait()));
        outcome.succeed(7);
        outcome.succeed(8); // the first outcome stays
        QVERIFY(!first->finished);
        QTRY_VERIFY(first->finished && second->finished);
        QCOMPARE(*first->value, 7);
        QCOMPARE(*second->value, 7);
        QCOMPARE(*awaitTask(outcomeOf(outcome.wait())).value, 7); // finished: no suspension

        SharedOutcome<int> failing;
        const auto failed = startTask(outcomeOf(failing.wait()));
        failing.fail(std::make_exception_ptr(LuroError(QStringLiteral("no"))));
        QTRY_VERIFY(failed->finished);
        QCOMPARE(failed->errorMessage(), QStringLiteral("no"));

        // Dropped unfinished: the waiters are not left behind.
        std::shared_ptr<Awaited<int>> orphan;
        {
            SharedOutcome<int> dropped;
            orphan = startTask(outcomeOf(dropped.wait()));
        }
        QTRY_VERIFY(orphan->finished);
        QVERIFY_THROWS_EXCEPTION(CancelledError, orphan->rethrow());
    }
};

LURO_TEST(TestAsyncWait)
#include "tst_async_wait.moc"
