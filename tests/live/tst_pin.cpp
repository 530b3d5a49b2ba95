#include "live_rig.h"

#include "support/test_registry.h"

#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// What one question did: its answer, whether the dialog showed, the notices it left.
struct Asked
{
    bool answer = false;
    bool dialog = false;
    QStringList messages;
};

// Asks once; when the dialog shows, types `typed` and presses Unlock, or cancels when none.
Asked ask(LiveRig &rig, std::optional<QString> typed, std::optional<QString> pin = std::nullopt)
{
    const int before = int(rig.host->messages().size());
    auto asked = startTask(askPin(rig.root, pin));
    rig.settle();
    [&] { QTRY_VERIFY(asked->finished || rig.nav->findChild<PinDialog *>()); }();
    Asked out;
    if (auto *dialog = rig.nav->findChild<PinDialog *>(); dialog && !asked->finished) {
        out.dialog = true;
        if (typed) {
            dialog->field()->setText(*typed);
            dialog->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
        } else {
            dialog->findChild<QPushButton *>(QStringLiteral("pin-cancel"))->click();
        }
    }
    [&] { QTRY_VERIFY(asked->finished); }();
    rig.settle();
    out.answer = asked->value.value_or(false);
    out.messages = rig.host->messages().mid(before);
    return out;
}

qint64 lockLeftMs(LiveRig &rig)
{
    const std::optional<QDateTime> until = rig.state->settings().grownUpsPin().pinLockedUntil();
    return until ? until->toMSecsSinceEpoch() - rig.clock.nowMs() : -1;
}

} // namespace

class PinPrompt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitText_data()
    {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("125 s") << qint64(125'000) << "3 min";
        QTest::newRow("59 s") << qint64(59'000) << "1 min";
        QTest::newRow("58.4 s") << qint64(58'400) << "59 s";
        QTest::newRow("44.5 s") << qint64(44'500) << "45 s";
        QTest::newRow("ends now") << qint64(0) << "1 s";
        QTest::newRow("600 s") << qint64(600'000) << "11 min";
    }
    void waitText()
    {
        QFETCH(qint64, msLeft);
        QFETCH(QString, text);
        QCOMPARE(pinWaitText(msLeft), text);
    }

    // Wrong PINs in a row: none of the first four locks, then 30 s doubling to at most 600 s; a
    // lock-out that ran out keeps the count, so the next wrong PIN locks again at once.
    void lockOutTable()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("1234"));
        const QList<qint64> locks{-1, -1, -1, -1, 30'000, 60'000, 120'000, 240'000, 480'000, 600'000, 600'000};
        for (int n = 1; n <= locks.size(); ++n) {
            const Asked wrong = ask(rig, QStringLiteral("0000"));
            QVERIFY(wrong.dialog);
            QVERIFY(!wrong.answer);
            QCOMPARE(wrong.messages, QStringList{"Wrong PIN"});
            QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(n));
            QCOMPARE(lockLeftMs(rig), locks[n - 1]);
            if (n == 5) {
                rig.clock.advance(1ms);
                const Asked locked = ask(rig, QStringLiteral("1234"));
                QVERIFY(!locked.dialog);
                QVERIFY(!locked.answer);
                QCOMPARE(locked.messages, QStringList{"Too many wrong PINs. Try again in 30 s."});
                // An end exactly at the present still counts as locked.
                rig.clock.advance(30s - 1ms);
                QCOMPARE(ask(rig, QStringLiteral("1234")).messages,
                         QStringList{"Too many wrong PINs. Try again in 1 s."});
            }
            if (n != 5 && locks[n - 1] > 0)
                rig.clock.advance(std::chrono::milliseconds(locks[n - 1] + 1));
            if (n == 5)
                rig.clock.advance(1ms);
        }
        // A right PIN after the lock-out ran out starts the count afresh.
        const Asked right = ask(rig, QStringLiteral("1234"));
        QVERIFY(right.answer);
        QVERIFY(right.messages.isEmpty());
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(0));
        QCOMPARE(lockLeftMs(rig), -1);
    }

    void cancelCountsNothing()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("1234"));
        const Asked cancelled = ask(rig, std::nullopt);
        QVERIFY(cancelled.dialog);
        QVERIFY(!cancelled.answer);
        QVERIFY(cancelled.messages.isEmpty());
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(0));
    }

    void noPinAndGivenPin()
    {
        LiveRig rig;
        const Asked open = ask(rig, QStringLiteral("9"));
        QVERIFY(open.answer);
        QVERIFY(!open.dialog);
        // A given PIN is matched in place of the stored one; the count is shared.
        rig.setPin(QStringLiteral("1234"));
        QVERIFY(ask(rig, QStringLiteral("777"), QStringLiteral("777")).answer);
        QVERIFY(!ask(rig, QStringLiteral("1234"), QStringLiteral("777")).answer);
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(1));
    }

    // The field takes at most eight digits, so a longer PIN can never be matched.
    void nineDigitsNeverMatch()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("123456789"));
        QVERIFY(!ask(rig, QStringLiteral("123456789")).answer);
        QVERIFY(ask(rig, QStringLiteral("1234"), QStringLiteral("1234")).answer);
    }

    // A lock-out end further away than any wrong PIN earns (a clock set back, an edited file)
    // counts as the longest lock-out from now, and the record is rewritten so that it runs out.
    void farLockOutEndIsShortened()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("1234"));
        QVERIFY(rig.ok(rig.state->settings().grownUpsPin().setPinLock(7, rig.clock.now().addDays(30))));
        const Asked locked = ask(rig, QStringLiteral("1234"));
        QCOMPARE(locked.messages, QStringList{"Too many wrong PINs. Try again in 11 min."});
        rig.clock.advance(1s);
        QCOMPARE(lockLeftMs(rig), qint64(599'000));
        rig.clock.advance(600s);
        QVERIFY(ask(rig, QStringLiteral("1234")).answer);
    }

    // A secure store that cannot be read refuses with a notice and counts nothing.
    void unreadableStoreFailsClosed()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("1234"));
        rig.secure->setFailReads(true);
        const Asked failed = ask(rig, QStringLiteral("1234"));
        QVERIFY(!failed.answer);
        QVERIFY(!failed.dialog);
        QCOMPARE(failed.messages, QStringList{"Couldn't check the PIN"});
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(0));
        rig.secure->setFailReads(false);
        QVERIFY(ask(rig, QStringLiteral("1234")).answer);
    }

    // Keys from the window, as the user presses them: the PIN typed and OK answer yes, Back
    // answers no; either way the prompt goes.
    void keysAnswerThePrompt()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("2468"));
        rig.show();
        QWindow *window = rig.scope->windowHandle();
        for (const bool typed : {true, false}) {
            auto asked = startTask(askPin(rig.root));
            QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
            QTRY_VERIFY(QApplication::focusWidget());
            if (typed) {
                for (const Qt::Key digit : {Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_8})
                    QTest::keyClick(window, digit);
                QTest::keyClick(window, Qt::Key_Return);
            } else {
                QTest::keyClick(window, Qt::Key_Escape);
            }
            QTRY_VERIFY(asked->finished);
            QCOMPARE(*asked->value, typed);
            QTRY_VERIFY(!rig.nav->findChild<PinDialog *>());
        }
        QCOMPARE(rig.state->settings().grownUpsPin().pinFails(), qint64(0));
    }

    void goneViewAnswersNo()
    {
        LiveRig rig;
        rig.setPin(QStringLiteral("1234"));
        auto *view = new QWidget(rig.root);
        auto asked = startTask(askPin(view));
        delete view;
        QTRY_VERIFY(asked->finished);
        QVERIFY(!*asked->value);
        QVERIFY(!rig.nav->findChild<PinDialog *>());
    }
};

LURO_TEST(PinPrompt)
#include "tst_pin.moc"
