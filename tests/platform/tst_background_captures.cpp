#include "support/await.h"
#include "support/test_registry.h"

#include "platform/background.h"
#include "platform/release_over_turns.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <vector>

// A job that owns heap data (a QString capture) must be destroyed exactly once on both sides of
// the worker; AddressSanitizer reports a use after free otherwise.
class TestBackgroundCaptures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void capturedTextSurvivesTheRoundTrip()
    {
        const QString text = QStringLiteral("a text long enough to live on the heap");
        auto task = [](QString copy) -> QCoro::Task<QString> {
            auto job = runInBackground([copy] { return copy + u'!'; });
            QString result = co_await std::move(job);
            co_return result + copy;
        };
        const auto result = awaitTask(task(text));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, text + u'!' + text);
        QCOMPARE(text, QStringLiteral("a text long enough to live on the heap"));
    }
    void voidJobWithCapture()
    {
        auto seen = std::make_shared<QString>();
        const QString text = QStringLiteral("another text long enough for the heap");
        auto job = runInBackground([seen, text] { *seen = text; });
        QVERIFY(awaitTask(std::move(job)).ok());
        QCOMPARE(*seen, text);
    }

    // A long list goes over later turns, all of it; a short one goes at once.
    void longListLetGoOfOverTurns()
    {
        const auto one = std::make_shared<int>(1);
        releaseOverTurns(QList<std::shared_ptr<int>>(200'000, one));
        QCOMPARE(one.use_count(), 200'001);
        QTRY_COMPARE(one.use_count(), 1);
        releaseOverTurns(std::vector<std::shared_ptr<int>>(10, one));
        QCOMPARE(one.use_count(), 1);
    }

    // Jobs that hold every background worker leave the toolkit's global pool, where painting
    // splits its fills, free.
    void busyJobsLeaveTheGlobalPoolFree()
    {
        const int workers = backgroundPool().maxThreadCount();
        auto release = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QSemaphore>();
        std::vector<QCoro::Task<void>> jobs;
        for (int i = 0; i < workers; ++i)
            jobs.push_back(runInBackground([release, started] {
                started->release();
                release->acquire();
            }));
        QVERIFY(started->tryAcquire(workers, 10'000));
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QSemaphore painted;
        QThreadPool::globalInstance()->start([&painted] { painted.release(); });
        QVERIFY(painted.tryAcquire(1, 10'000));
        release->release(workers);
        for (QCoro::Task<void> &job : jobs)
            QVERIFY(awaitTask(std::move(job)).ok());
    }
};
LURO_TEST(TestBackgroundCaptures)

#include "tst_background_captures.moc"
