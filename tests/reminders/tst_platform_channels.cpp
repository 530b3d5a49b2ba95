/*
 * Checks the reminder and picture-in-picture bridges against a MethodChannel whose native side is
 * a coroutine in the test. That handler notes the call, then runs an outcome which returns a value
 * or throws, so a test picks the reply and afterwards reads what was sent. The scheduler is given
 * its channel in the constructor, while Pip keeps one that its static functions share, so a test
 * that replaces it must put back one without a handler.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/method_channel.h"
#include "services/playback/pip.h"
#include "services/playback/platform_reminder_scheduler.h"

#include <QDateTime>
#include <QTest>

#include <stdexcept>

namespace {

struct Call
{
    QString method;
    QVariantMap arguments;
};

// A native side that notes every call and answers with the given outcome.
MethodChannel::Handler nativeSide(QList<Call> *calls, std::function<QVariant()> outcome)
{
    // The call is noted before the outcome runs, so one that throws still leaves its entry, and
    // the exception travels in the returned task. The list is held by pointer and must outlive the
    // use of the channel.
    return [calls, outcome](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
        calls->append(Call{method, arguments});
        co_return outcome();
    };
}

} // namespace

class TestPlatformChannels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What the reminder channel's answers and failures give the caller.
    void reminderAnswers()
    {
        struct Case
        {
            const char *what;
            std::function<QVariant()> outcome;
            bool answer;
            // True when the exception has to come out of the awaited task instead of turning into
            // false; the answer is then not compared.
            bool reachesCaller;
        };
        // The throwing lambdas spell out their return type, since a body with only a throw is
        // deduced as void and would not convert to a function returning QVariant.
        const QList<Case> cases{
            {"accepted", [] { return QVariant(true); }, true, false},
            {"declined", [] { return QVariant(false); }, false, false},
            {"none", [] { return QVariant(); }, false, false},
            {"no handler", []() -> QVariant { throw MethodChannelError(ChannelFailure::noHandler, "gone"); }, false, false},
            {"platform error", []() -> QVariant { throw MethodChannelError(ChannelFailure::platformError, "denied"); },
             false, false},
            {"other error", []() -> QVariant { throw MethodChannelError(ChannelFailure::other, "bad codec"); }, false, true},
        };
        for (const Case &c : cases) {
            QList<Call> calls;
            PlatformReminderScheduler scheduler(MethodChannel(PlatformReminderScheduler::kChannel, nativeSide(&calls, c.outcome)));
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'767'000'000'000);
            const Awaited<bool> scheduled = awaitTask(scheduler.schedule("live:7", "live:7@1767000000000", start, "Late news"));
            const Awaited<bool> cancelled = awaitTask(scheduler.cancel("live:7@1767000000000"));
            QVERIFY2(scheduled.finished && cancelled.finished, c.what);
            QVERIFY2(bool(scheduled.error) == c.reachesCaller && bool(cancelled.error) == c.reachesCaller, c.what);
            if (!c.reachesCaller) {
                QVERIFY2(*scheduled.value == c.answer && *cancelled.value == c.answer, c.what);
            }
            // Holds for the throwing cases too: a failed schedule does not stop the cancel after
            // it.
            QCOMPARE(calls.size(), 2);
            QCOMPARE(calls[0].method, QStringLiteral("schedule"));
            // The whole map is compared, so an extra key fails as well. The notice is due 300,000
            // ms, five minutes, before the start: 1767000000000 gives 1766999700000.
            QCOMPARE(calls[0].arguments,
                     (QVariantMap{{"id", "live:7@1767000000000"},
                                  {"channelKey", "live:7"},
                                  {"title", "Late news"},
                                  {"startMs", qint64(1'767'000'000'000)},
                                  {"notifyMs", qint64(1'767'000'000'000 - 300'000)}}));
            QCOMPARE(calls[1].method, QStringLiteral("cancel"));
            QCOMPARE(calls[1].arguments, (QVariantMap{{"id", "live:7@1767000000000"}}));
        }
    }

    // This build's channels have no native side: no answer but no, and no failure.
    void noNativeSideHere()
    {
        PlatformReminderScheduler scheduler;
        const Awaited<bool> scheduled = awaitTask(scheduler.schedule("live:7", "id", QDateTime::currentDateTime(), "x"));
        QVERIFY(scheduled.ok());
        QCOMPARE(*scheduled.value, false);
        QCOMPARE(*awaitTask(scheduler.cancel("id")).value, false);
        QVERIFY(!Pip::channel().hasNativeSide());
        QCOMPARE(*awaitTask(Pip::supported()).value, false);
        QCOMPARE(*awaitTask(Pip::enter()).value, false);
        QVERIFY(awaitTask(Pip::ready(true, "Pause", "Play")).ok());
    }

    // With a native side: "enter" answers its reply, false for none or a failure; "ready" sends
    // its map and swallows failures.
    void pipCalls()
    {
        QList<Call> calls;
        QVariant reply = true;
        bool fail = false;
        // The outcome reads reply and fail by reference, so changing them alters the next answer
        // without a new channel. They are locals, so the channel has to be replaced before this
        // function ends.
        Pip::useChannel(MethodChannel(Pip::kChannel, nativeSide(&calls, [&]() -> QVariant {
                                          if (fail)
                                              throw std::runtime_error("native side went away");
                                          return reply;
                                      })));
        QCOMPARE(*awaitTask(Pip::supported()).value, true);
        QCOMPARE(*awaitTask(Pip::enter()).value, true);
        reply = QVariant();
        QCOMPARE(*awaitTask(Pip::enter()).value, false);
        fail = true;
        QCOMPARE(*awaitTask(Pip::enter()).value, false);
        QVERIFY(awaitTask(Pip::ready(true, "Pause", "Play")).ok());
        fail = false;
        QVERIFY(awaitTask(Pip::ready(false, "Pause", "Play", false, 160, 120)).ok());
        Pip::useChannel(MethodChannel(Pip::kChannel));
        // Three calls of enter and two of ready; supported() answered true without sending
        // anything.
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[0].method, QStringLiteral("enter"));
        QVERIFY(calls[0].arguments.isEmpty());
        // Index 3 is the ready whose handler threw, noted all the same. Called with three
        // arguments, it sends playing as true and a size of 16 by 9.
        QCOMPARE(calls[3].arguments,
                 (QVariantMap{{"on", true}, {"playing", true}, {"w", 16}, {"h", 9}, {"play", "Play"}, {"pause", "Pause"}}));
        QCOMPARE(calls[4].arguments,
                 (QVariantMap{{"on", false}, {"playing", false}, {"w", 160}, {"h", 120}, {"play", "Play"}, {"pause", "Pause"}}));
    }
};

LURO_TEST(TestPlatformChannels)
#include "tst_platform_channels.moc"
