/*
 * Runs the feedback form against a fake crash reporter that records each message and gives the
 * answer a test has set. FeedbackRig opens the page and the form and keeps the task that ends when
 * the form closes, so tests can tell an open form from a finished one. To look at the form in the
 * middle of sending, a test installs held() as the reporter's answer before it presses "Send",
 * then releases it through the shared HeldAnswer. Messages are checked through the fake's list,
 * the outcome through the error text or the snack bar.
 */
#include "settings_rig.h"

#include "support/test_registry.h"

#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/settings/feedback_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// A hint is read only from a multi-line editor; for any other kind of editor the result is empty.
QString placeholder(TvTextField *field)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(field->editor());
    return edit ? edit->placeholderText() : QString();
}

// An answer of the feedback service that waits until the test releases it.
struct HeldAnswer
{
    // Stays true once set, so a later send that uses the same object is answered without waiting.
    // accepted is read only after this turns true and therefore has to be set before it.
    bool released = false;
    bool accepted = false;
};

// Makes the function the fake calls for its answer. The test and the function share one
// HeldAnswer, so the test can change the outcome after sending has begun. The captured pointer
// lives in the function object, which therefore has to outlast the task it starts.
std::function<QCoro::Task<bool>()> held(std::shared_ptr<HeldAnswer> answer)
{
    return [answer]() -> QCoro::Task<bool> {
        while (!answer->released) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            // Each wait of 5 ms hands control back to the event loop; without it the loop would
            // block the very test that is to set released.
            co_await tick;
        }
        co_return answer->accepted;
    };
}

// A settings page with the feedback form already open over it.
struct FeedbackRig : SettingsRig
{
    FakeCrashReporter &reporter;
    std::shared_ptr<Awaited<void>> shown;
    // Turns null by itself when the form is deleted, which the destructor relies on.
    QPointer<FeedbackDialog> dialog;

    // The base class is built first, so its state exists when the reporter reference is bound. The
    // cast holds only as long as the rig installs a FakeCrashReporter.
    FeedbackRig() : reporter(static_cast<FakeCrashReporter &>(state->crashReporter()))
    {
        open();
        shown = startTask(showFeedbackDialog(screen));
        settle();
        dialog = scope->findChild<FeedbackDialog *>(QStringLiteral("feedback-dialog"));
    }

    // Runs before the members and the base are destroyed, so the form's task can still finish
    // while the page exists. It closes a form left open by a test that ended early and waits up to
    // two seconds; the result is ignored because a destructor has nothing to return to the test.
    ~FeedbackRig()
    {
        if (dialog && !dialog->isDismissed())
            dialog->close();
        [[maybe_unused]] const bool closed = QTest::qWaitFor([this] { return shown->finished; }, 2000);
    }

    void type(const QString &message, const QString &email = {})
    {
        dialog->message()->setText(message);
        dialog->email()->setText(email);
    }
    // Returns after settling, not after the answer: with a held answer the form is still sending
    // at this point.
    void send()
    {
        dialog->sendButton()->click();
        settle();
    }
    QString snack() const
    {
        SnackBar *bar = SnackBar::current(screen);
        return bar ? bar->text() : QString();
    }
};

} // namespace

// The feedback form: its checks, what it sends and how it ends.
class FeedbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortest_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        QTest::newRow("two letters") << QStringLiteral("ok") << false;
        // Seven characters as typed but two once trimmed, so this is refused just like a plain
        // "ok".
        QTest::newRow("spaces around two") << QStringLiteral("   ok \n ") << false;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("three letters") << QStringLiteral("yes") << true;
    }
    // Fewer than three characters once trimmed are refused; what is sent is the text as typed.
    void shortest()
    {
        QFETCH(QString, message);
        QFETCH(bool, sent);
        FeedbackRig rig;
        QVERIFY(rig.dialog);
        QVERIFY(rig.dialog->message()->editor()->hasFocus());
        rig.type(message, QStringLiteral(" Me@Example.org  "));
        rig.send();
        // Also guards the reads of the first entry below, which exist only when something was
        // sent.
        QCOMPARE(rig.reporter.feedback.size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(rig.dialog->errorText(), QStringLiteral("Please write a few words first."));
            QVERIFY(!rig.shown->finished);
            return;
        }
        QCOMPARE(rig.reporter.feedback[0].type, QStringLiteral("suggestion"));
        QCOMPARE(rig.reporter.feedback[0].message, message);
        // The spaces and capitals come through unchanged, so the form does not tidy the address.
        QCOMPARE(rig.reporter.feedback[0].email, QStringLiteral(" Me@Example.org  "));
        QTRY_VERIFY(rig.shown->finished);
        QCOMPARE(rig.snack(), QStringLiteral("Thank you — your message has been sent to the Luro team."));
    }

    // The hint follows the type and the typed text stays; a long paste is cut at 4,000.
    void hintByType()
    {
        FeedbackRig rig;
        rig.type(QStringLiteral("It froze"));
        QCOMPARE(placeholder(rig.dialog->message()), QStringLiteral("What would make Luro better for you?"));
        // The type is changed once through the chip and later through choose(), and the hint has
        // to follow both ways.
        rig.dialog->chip(QStringLiteral("bug"))->activate();
        QCOMPARE(rig.dialog->type(), QStringLiteral("bug"));
        QCOMPARE(placeholder(rig.dialog->message()), QStringLiteral("What happened, and what were you doing just before?"));
        QCOMPARE(rig.dialog->message()->text(), QStringLiteral("It froze"));
        QVERIFY(chipFaceOf(rig.dialog->chip(QStringLiteral("bug")))->isSelected());
        QVERIFY(!chipFaceOf(rig.dialog->chip(QStringLiteral("suggestion")))->isSelected());
        rig.dialog->choose(QStringLiteral("other"));
        QCOMPARE(placeholder(rig.dialog->message()), QStringLiteral("Tell us anything"));
        rig.dialog->message()->setText(QString(4100, u'x'));
        QCOMPARE(rig.dialog->message()->text().size(), 4000);
    }

    // While sending nothing reacts; a refusal keeps the form, a later acceptance closes it.
    void inertWhileSending()
    {
        FeedbackRig rig;
        auto answer = std::make_shared<HeldAnswer>();
        rig.reporter.answer = held(answer);
        rig.type(QStringLiteral("Subtitles drift"), QStringLiteral("a@b.c"));
        rig.dialog->choose(QStringLiteral("bug"));
        rig.send();
        QVERIFY(rig.dialog->sending());
        QVERIFY(!rig.dialog->sendButton()->isEnabled());
        QVERIFY(!rig.dialog->cancelButton()->isEnabled());
        // Three attempts while the first send is held: another type, the cancel button and a
        // second send. The second send has to return without waiting for the held answer, or
        // awaitTask() would not come back in time. Type, message count and open form are then
        // unchanged.
        rig.dialog->choose(QStringLiteral("other"));
        rig.dialog->cancelButton()->click();
        awaitTask(rig.dialog->send());
        rig.settle();
        QCOMPARE(rig.dialog->type(), QStringLiteral("bug"));
        QCOMPARE(rig.reporter.feedback.size(), 1);
        QVERIFY(!rig.shown->finished);

        // 500 or no answer: the failure text, everything typed kept, "Send" usable again.
        answer->released = true;
        // accepted is still false, so the release counts as a refusal.
        QTRY_VERIFY(!rig.dialog->sending());
        QCOMPARE(rig.dialog->errorText(), QStringLiteral("Couldn't send it. Check the internet connection and try again."));
        QCOMPARE(rig.dialog->message()->text(), QStringLiteral("Subtitles drift"));
        QCOMPARE(rig.dialog->email()->text(), QStringLiteral("a@b.c"));
        QVERIFY(rig.dialog->sendButton()->isEnabled());
        QVERIFY(rig.snack().isEmpty());

        // 202: closes with thanks.
        answer->accepted = true;
        // The answer is still released from before, so this send gets its acceptance without a
        // wait. The second message is again a "bug", as the choice made during sending was
        // ignored.
        rig.send();
        QTRY_VERIFY(rig.shown->finished);
        QCOMPARE(rig.reporter.feedback.size(), 2);
        QCOMPARE(rig.reporter.feedback[1].type, QStringLiteral("bug"));
        QCOMPARE(rig.snack(), QStringLiteral("Thank you — your message has been sent to the Luro team."));
    }

    // Closed while sending: the late answer shows nothing.
    void closedWhileSending()
    {
        FeedbackRig rig;
        auto answer = std::make_shared<HeldAnswer>();
        answer->accepted = true;
        rig.reporter.answer = held(answer);
        rig.type(QStringLiteral("Lovely app"));
        rig.send();
        QVERIFY(rig.dialog->sending());
        // Escape still closes the form although its cancel button is disabled during sending.
        QTest::keyClick(rig.dialog->message()->editor(), Qt::Key_Escape);
        QTRY_VERIFY(rig.shown->finished);
        answer->released = true;
        // Ten times the 5 ms tick, which gives the held answer time to notice the release and the
        // form's task a chance to react.
        QTest::qWait(50);
        rig.settle();
        QVERIFY(rig.snack().isEmpty());
        // Each opening starts afresh.
        auto again = startTask(showFeedbackDialog(rig.screen));
        rig.settle();
        FeedbackDialog *fresh = nullptr;
        for (auto *d : rig.scope->findChildren<FeedbackDialog *>(QStringLiteral("feedback-dialog"))) {
            // The first form may still exist as a dismissed child under the same name, so only one
            // that is not dismissed counts as the new opening.
            if (!d->isDismissed())
                fresh = d;
        }
        QVERIFY(fresh);
        QCOMPARE(fresh->type(), QStringLiteral("suggestion"));
        QVERIFY(fresh->message()->text().isEmpty());
        QVERIFY(fresh->errorText().isEmpty());
        // The rig's destructor looks after its own form only, so this second one is closed here
        // and its task awaited.
        fresh->close();
        QTRY_VERIFY(again->finished);
    }
};
LURO_TEST(FeedbackTest)

#include "tst_feedback.moc"
