#include "support/test_registry.h"

#include "platform/cancel_token.h"
#include "platform/detach.h"

#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> failLater(std::exception_ptr error)
{
    QTimer timer;
    timer.start(5ms);
    co_await timer;
    std::rethrow_exception(error);
}

QCoro::Task<int> valueLater(std::shared_ptr<bool> ran)
{
    QTimer timer;
    timer.start(5ms);
    co_await timer;
    *ran = true;
    co_return 1;
}

} // namespace

class TestDetach : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A dropped task's failure is logged with its context and handed on; nothing of the raw
    // error text reaches the log without the interface's wording installed.
    void failureIsLoggedAndHandedOn()
    {
        QTest::ignoreMessage(QtWarningMsg, "Picture load: failed");
        QString handed;
        detach(failLater(std::make_exception_ptr(LuroError(QStringLiteral("http://user:secret@host/")))),
               QStringLiteral("Picture load"), [&](const std::exception_ptr &error) {
            try {
                std::rethrow_exception(error);
            } catch (const LuroError &e) {
                handed = e.message();
            }
        });
        QTRY_COMPARE(handed, QStringLiteral("http://user:secret@host/"));
    }

    void cancelledAndFinishedWorkIsQuiet()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(Cancelled|Value):")));
        bool handed = false;
        const auto onError = [&](const std::exception_ptr &) { handed = true; };
        detach(failLater(std::make_exception_ptr(CancelledError())), QStringLiteral("Cancelled"), onError);
        auto ran = std::make_shared<bool>(false);
        detach(valueLater(ran), QStringLiteral("Value"), onError);
        QTRY_VERIFY(*ran);
        QTest::qWait(20);
        QVERIFY(!handed);
    }
};

LURO_TEST(TestDetach)
#include "tst_detach.moc"
