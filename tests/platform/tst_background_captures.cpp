#include "support/await.h"
#include "support/test_registry.h"

#include "platform/background.h"

#include <QTest>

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
};
LURO_TEST(TestBackgroundCaptures)

#include "tst_background_captures.moc"
