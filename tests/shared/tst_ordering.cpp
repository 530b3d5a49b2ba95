/*
 * Checks two pure list helpers and a holder that keeps only the most recently requested resource.
 * The helper tests compare whole lists, so the places of entries not named in the order are
 * checked too. The holder's tests use a harness whose openings wait for a gate and whose releases
 * take a moment or fail on demand; it logs openings and releases as they happen and notes what the
 * holder shows at each notification. A test starts requests, opens gates, awaits the tasks and
 * then compares the two records.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "services/latest_resource.h"
#include "services/ordering.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestOrdering : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applyOrder_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        // Entries missing from the order, here c and d, follow the listed ones and keep their
        // places among themselves.
        QTest::newRow("listed first") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "a"}
                                      << QStringList{"b", "a", "c", "d"};
        QTest::newRow("empty order") << QStringList{"c", "a", "b"} << QStringList{} << QStringList{"c", "a", "b"};
        QTest::newRow("stale keys match nothing") << QStringList{"a", "b"} << QStringList{"x", "b"}
                                                  << QStringList{"b", "a"};
        // The key a stands at places 0 and 2 and the later one counts, so b at place 1 comes
        // before it; c is not listed and goes last.
        QTest::newRow("twice counts at later place") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "a"}
                                                     << QStringList{"b", "a", "c"};
        QTest::newRow("one item") << QStringList{"z"} << QStringList{"a"} << QStringList{"z"};
    }
    void applyOrder()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        QList<QString> list(items.begin(), items.end());
        // The leading :: is needed because this slot has the same name and would hide the free
        // function. The same goes for moveInOrder below.
        const QList<QString> result = ::applyOrder(list, order, [](const QString &s) { return s; });
        QCOMPARE(QStringList(result), expected);
    }

    void moveInOrder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QStringList>("expected");
        // c is at place 2, and 2 - 5 is below zero, so it stops at the front. The row below stops
        // at the end in the same way.
        QTest::newRow("past the front") << "c" << -5 << false << QStringList{"c", "a", "b"};
        QTest::newRow("past the end") << "a" << 10 << false << QStringList{"b", "c", "a"};
        QTest::newRow("missing key") << "x" << 1 << false << QStringList{"a", "b", "c"};
        QTest::newRow("one down") << "a" << 1 << false << QStringList{"b", "a", "c"};
        // The top flag beats the step: moving c down by 1 would leave it last, but it goes to the
        // front.
        QTest::newRow("to the top") << "c" << 1 << true << QStringList{"c", "a", "b"};
    }
    void moveInOrder()
    {
        QFETCH(QString, key);
        QFETCH(int, by);
        QFETCH(bool, top);
        QFETCH(QStringList, expected);
        QCOMPARE(::moveInOrder(QStringList{"a", "b", "c"}, key, by, top), expected);
    }
};
LURO_TEST(TestOrdering)

namespace {

// Openings and releases that finish when the test says so.
struct Harness
{
    QStringList log;
    // One entry for each notification: the number held at that moment, or "-" when nothing is
    // held.
    QStringList shown;
    // A number without an entry reads as false, so an opening waits until the test sets its gate.
    QHash<int, bool> openGate;
    bool failRelease = false;
    // Declared last and so destroyed first, while the records that its callbacks write to still
    // exist. The callbacks capture this, so a harness must stay where it was made.
    std::unique_ptr<LatestResource<int>> holder;

    Harness()
    {
        holder = std::make_unique<LatestResource<int>>(
            [this](int r) { return release(r); },
            [this] { shown << (holder->current() ? QString::number(*holder->current()) : QStringLiteral("-")); });
    }

    // The log entry comes before the pause, so a release that then fails is logged too. The pause
    // makes the release finish later than the call, as a real one would.
    QCoro::Task<void> release(int r)
    {
        log << QStringLiteral("release %1").arg(r);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failRelease)
            throw std::runtime_error("release failed");
    }

    // Static, with the harness and the number as parameters: a coroutine copies its parameters
    // into its own frame, so it doesn't depend on the opener that started it still being there.
    static QCoro::Task<int> openWhenAllowed(Harness *h, int r)
    {
        h->log << QStringLiteral("open %1").arg(r);
        while (!h->openGate.value(r))
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        h->log << QStringLiteral("opened %1").arg(r);
        co_return r;
    }

    LatestResource<int>::Opener opener(int r)
    {
        return [this, r] { return openWhenAllowed(this, r); };
    }
};

} // namespace

class TestLatestResource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lateOpeningIsReleasedNotShown()
    {
        Harness h;
        auto first = h.holder->replace(h.opener(1));
        auto second = h.holder->replace(h.opener(2));
        auto third = h.holder->replace(h.opener(3));
        // The gate of 2 is never set. If the overtaken second request did start its opening, its
        // task could not end and the test would fail.
        h.openGate[1] = true; // the first opening finishes after the third request
        h.openGate[3] = true;
        QVERIFY(awaitTask(std::move(first)).ok());
        QVERIFY(awaitTask(std::move(second)).ok());
        QVERIFY(awaitTask(std::move(third)).ok());
        QCOMPARE(h.log, (QStringList{"open 1", "opened 1", "release 1", "open 3", "opened 3"}));
        QCOMPARE(h.shown, QStringList{"3"});
        QCOMPARE(*h.holder->current(), 3);
    }

    void heldResourceIsReleasedByTheNextRunningStep()
    {
        Harness h;
        h.openGate[1] = true;
        QVERIFY(awaitTask(h.holder->replace(h.opener(1))).ok());
        h.openGate[3] = true;
        auto second = h.holder->replace(h.opener(2));
        auto third = h.holder->replace(h.opener(3));
        QVERIFY(awaitTask(std::move(second)).ok());
        QVERIFY(awaitTask(std::move(third)).ok());
        QCOMPARE(h.log, (QStringList{"open 1", "opened 1", "release 1", "open 3", "opened 3"}));
        // The held 1 is let go before 3 is opened, so there is a moment with nothing to show, the
        // "-". The overtaken 2 appears in neither record.
        QCOMPARE(h.shown, (QStringList{"1", "-", "3"}));
    }

    void failedReleaseKeepsResourceAndQueueGoesOn()
    {
        Harness h;
        h.openGate[1] = h.openGate[2] = true;
        QVERIFY(awaitTask(h.holder->replace(h.opener(1))).ok());
        h.failRelease = true;
        // The old resource is released before the new one is opened. When that release throws, the
        // error reaches the caller of this request, 1 is still held and the opener of 2 is not
        // run; the same request goes through once releases work again.
        const auto failed = awaitTask(h.holder->replace(h.opener(2)));
        QCOMPARE(failed.errorMessage(), QStringLiteral("release failed"));
        QCOMPARE(*h.holder->current(), 1);
        QVERIFY(!h.log.contains(QStringLiteral("open 2")));
        h.failRelease = false;
        QVERIFY(awaitTask(h.holder->replace(h.opener(2))).ok());
        QCOMPARE(*h.holder->current(), 2);
    }

    void disposeReleasesAndStopsLaterRequests()
    {
        Harness h;
        h.openGate[1] = true;
        QVERIFY(awaitTask(h.holder->replace(h.opener(1))).ok());
        QVERIFY(awaitTask(h.holder->dispose()).ok());
        QVERIFY(!h.holder->current());
        QVERIFY(h.holder->disposed());
        // The gate is set so that an opening, if one were started after dispose(), would finish
        // and show up in the log. The request itself still ends without an error, and a second
        // dispose() releases nothing more.
        h.openGate[2] = true;
        QVERIFY(awaitTask(h.holder->replace(h.opener(2))).ok());
        QVERIFY(!h.holder->current());
        QVERIFY(awaitTask(h.holder->dispose()).ok());
        QCOMPARE(h.log, (QStringList{"open 1", "opened 1", "release 1"}));
    }

    void disposeDuringOpeningReleasesTheNewResource()
    {
        Harness h;
        auto opening = h.holder->replace(h.opener(1));
        auto disposing = h.holder->dispose();
        // The gate is set only after dispose() has been asked for, so the opening ends in a holder
        // that is already closing. The new resource is released at once and never shown.
        h.openGate[1] = true;
        QVERIFY(awaitTask(std::move(opening)).ok());
        QVERIFY(awaitTask(std::move(disposing)).ok());
        QCOMPARE(h.log, (QStringList{"open 1", "opened 1", "release 1"}));
        QVERIFY(h.shown.isEmpty());
    }
};
LURO_TEST(TestLatestResource)

#include "tst_ordering.moc"
