/*
 * Checks the list of TV accounts at three levels: the expiry sentence and colour as plain
 * functions, the rows built from the state, and the dialog that shows, removes and adds accounts.
 * Fake panels answer the sign-ins and the account checks, and the rig's manual clock supplies the
 * time that expiry dates are measured from. A dialog test signs in to the main panel, adds any
 * extras, opens the dialog and waits until the "…" of the extra rows gives way to an answer. After
 * that it works with keys and reads the labels by object name.
 */
#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "models/media.h"
#include "state/accounts.h"
#include "state/appearance.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/sign_in/live_accounts.h"
#include "ui/screens/sign_in/live_accounts_dialog.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kHourMs = 3'600'000;

// The panel's account reply with the expiry at the given time (none: no end date).
QByteArray accountReply(const QString &username, std::optional<qint64> expiryMs)
{
    // The panel gives the expiry as a quoted number of whole seconds, so 1'700'000'000'000 ms
    // becomes "1700000000" and any odd milliseconds are dropped. Without an expiry the field is a
    // bare null.
    const QByteArray expiry = expiryMs ? "\"" + QByteArray::number(*expiryMs / 1000) + "\"" : QByteArray("null");
    // The username goes in unescaped, so it must hold no quotes or backslashes.
    return R"({"user_info":{"username":")" + username.toUtf8() + R"(","auth":1,"status":"Active","exp_date":)" + expiry
        + R"(,"max_connections":"1","active_cons":"0"},"server_info":{"timestamp_now":1700000000}})";
}

void signInMain(SignInRig &rig, FakeXtreamServer &panel)
{
    const Awaited<void> done =
        awaitTask(rig.state->accounts().loginSource(ProviderConfig::xtream(panel.server(), panel.username(), panel.password())));
    QVERIFY2(done.ok(), qPrintable(done.errorMessage()));
}

// Signs in with whatever login the panel has at this moment, so setLogin must come before this
// call.
void addExtra(SignInRig &rig, FakeXtreamServer &panel, const QString &name)
{
    const Awaited<void> done = awaitTask(rig.state->accounts().addLiveExtraSource(
        ProviderConfig::xtream(panel.server(), panel.username(), panel.password()), name));
    QVERIFY2(done.ok(), qPrintable(done.errorMessage()));
}

// The row must have a label with this name, as the result of the search is used unchecked.
QString textOf(QWidget *row, const char *key)
{
    return row->findChild<QLabel *>(QString::fromLatin1(key))->text();
}

// Showing the dialog is a task that lasts until the dialog closes, so it is started and not
// awaited. A caller that wants to see the end passes closed and watches its finished flag. The
// result is null if no dialog came up.
LiveAccountsDialog *openDialog(SignInRig &rig, std::shared_ptr<Awaited<void>> *closed = nullptr)
{
    rig.showEmptyStack();
    auto shown = startTask(LiveAccountsDialog::show(rig.nav, rig.services));
    if (closed)
        *closed = shown;
    SignInRig::settle();
    return rig.nav->findChild<LiveAccountsDialog *>();
}

// Dismissed dialogs can still be children of the navigator for a while, so they are skipped.
// extrasRowsAndRemove waits for null here while the accounts dialog is still open, so that dialog
// must not count as a question.
OverlayDialog *question(SignInRig &rig)
{
    for (OverlayDialog *dialog : rig.nav->findChildren<OverlayDialog *>()) {
        if (!dialog->isDismissed())
            return dialog;
    }
    return nullptr;
}

} // namespace

// The TV accounts: the expiry sentence and colour, the rows, and the dialog that lists, removes and
// adds accounts.
class LiveAccountsFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void expiryTexts_data()
    {
        QTest::addColumn<bool>("info");
        QTest::addColumn<qint64>("offsetMs"); // expiry minus now; 0 with info: no expiry date
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // "", "gold", "danger"
        // The expected dates are worked out from this moment, so the rows rely on the ManualClock
        // in expiryTexts starting at the same time.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        const auto date = [now](qint64 offset) {
            return prettyDate(now.addMSecs(offset).date().toString(Qt::ISODate)).value();
        };
        QTest::newRow("no state yet") << false << qint64(0) << QStringLiteral("…") << "";
        QTest::newRow("no expiry") << true << qint64(0) << QStringLiteral("No end date") << "";
        QTest::newRow("8 days ahead") << true << 8 * kDayMs + kHourMs
                                      << QStringLiteral("Expires %1 (8 days left)").arg(date(8 * kDayMs + kHourMs)) << "";
        QTest::newRow("7 days ahead") << true << 7 * kDayMs + kHourMs
                                      << QStringLiteral("Expires %1 (7 days left)").arg(date(7 * kDayMs + kHourMs))
                                      << "gold";
        QTest::newRow("3 days and some hours") << true << 3 * kDayMs + 5 * kHourMs
                                               << QStringLiteral("Expires %1 (3 days left)").arg(date(3 * kDayMs + 5 * kHourMs))
                                               << "gold";
        // Days are cut toward zero: 12 hours past is -0.5, which counts as 0 days left and stays
        // gold, while 30 hours past is -1.25, which counts as -1 and reads as expired.
        QTest::newRow("12 hours past") << true << -12 * kHourMs
                                       << QStringLiteral("Expires %1 (0 days left)").arg(date(-12 * kHourMs)) << "gold";
        QTest::newRow("30 hours past") << true << -30 * kHourMs << QStringLiteral("Expired %1").arg(date(-30 * kHourMs))
                                       << "danger";
        QTest::newRow("2 days past") << true << -2 * kDayMs << QStringLiteral("Expired %1").arg(date(-2 * kDayMs))
                                     << "danger";
    }
    void expiryTexts()
    {
        QFETCH(bool, info);
        QFETCH(qint64, offsetMs);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        KitTest::Environment kit(FormFactor::desktop, QSizeF(1280, 720));
        ManualClock clock;
        std::optional<AccountInfo> account;
        // No account at all stands for a check that has not answered yet; an account without an
        // expiry is one that has no end date.
        if (info) {
            account = AccountInfo{};
            if (offsetMs != 0)
                account->expiry = clock.now().addMSecs(offsetMs);
        }
        QCOMPARE(expiryText(account, clock), text);
        // The colour follows from the day count alone: none at 8 days, gold from 7 down to 0, the
        // danger colour below 0. An unset colour leaves the line as it is.
        const std::optional<QColor> shown = expiryColour(expiryDaysLeft(account, clock));
        if (colour.isEmpty())
            QVERIFY(!shown);
        else if (colour == QLatin1String("gold"))
            QCOMPARE(shown, std::optional<QColor>(QColor(0xFFF5B83D)));
        else
            QCOMPARE(shown, std::optional<QColor>(N3::danger()));
    }

    // Without extra accounts: one row "{0} (main)", never down, no Remove; "Add another account"
    // closes the dialog and opens the sign-in page to add a TV account.
    void mainAccountAlone()
    {
        FakeXtreamServer panel;
        SignInRig rig;
        signInMain(rig, panel);
        const QList<LiveAccountRow> rows = liveAccountRows(*rig.state);
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows[0].down);
        // The main account's row carries no extra account, and the dialog gives it no Remove
        // button.
        QVERIFY(!rows[0].account);

        std::shared_ptr<Awaited<void>> closed;
        LiveAccountsDialog *dialog = openDialog(rig, &closed);
        QVERIFY(dialog);
        QCOMPARE(dialog->rows().size(), 1);
        QCOMPARE(textOf(dialog->rows()[0], "account-title"), QStringLiteral("%1 (main)").arg(rows[0].name));
        QVERIFY(!dialog->rows()[0]->findChild<QPushButton *>(QStringLiteral("account-remove")));
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("accounts-add")); }));
        press(Qt::Key_Return);
        // The sign-in page is looked for once the dialog's task has finished, as the dialog closes
        // before the page is of interest.
        QVERIFY(SignInRig::waitFor([&] { return closed->finished; }));
        auto *page = qobject_cast<LoginScreen *>(rig.nav->top());
        QVERIFY(page);
        QVERIFY(page->flags().addingLiveAccount);
        QVERIFY(!page->flags().addingSource && !page->flags().startAtSourceChoice);
        press(Qt::Key_Escape); // the adding page closes on Back
        QVERIFY(SignInRig::waitFor([&] { return rig.nav->depth() == 1; }));
    }

    // Rows of the extra accounts follow their check; the fourth account is refused with the
    // snack bar and the dialog stays; Remove asks first and "Keep it" changes nothing.
    void extrasRowsAndRemove()
    {
        // The panels are declared before the rig and so outlive it, along with any request it
        // still has under way.
        FakeXtreamServer main, soon, later, gone;
        soon.setLogin(QStringLiteral("sue"), QStringLiteral("pw"));
        later.setLogin(QStringLiteral("lee"), QStringLiteral("pw"));
        gone.setLogin(QStringLiteral("gus"), QStringLiteral("pw"));
        SignInRig rig;
        signInMain(rig, main);
        const qint64 now = rig.clock.now().toMSecsSinceEpoch();
        // The four spare hours keep this at 3 days. The 30 days below have none to spare, so that
        // count holds only while the manual clock stands still.
        soon.setReply(QString(), accountReply(QStringLiteral("sue"), now + 3 * kDayMs + 4 * kHourMs));
        later.setReply(QString(), accountReply(QStringLiteral("lee"), now + 30 * kDayMs));
        addExtra(rig, soon, QStringLiteral("Soon"));
        addExtra(rig, later, QStringLiteral("Later"));
        addExtra(rig, gone, QStringLiteral("Gone"));
        // The panel answers normally while the account is added and fails from here on, so the
        // dialog's own check is the one that meets the error.
        gone.setMode(FakeXtreamServer::Mode::ServerError);

        LiveAccountsDialog *dialog = openDialog(rig);
        QVERIFY(dialog);
        // The check starts after the first frame; its answers rebuild the rows.
        QVERIFY(SignInRig::waitFor([&] {
            return dialog->rows().size() == 4 && textOf(dialog->rows()[3], "account-subtitle") != QStringLiteral("…")
                && textOf(dialog->rows()[1], "account-subtitle") != QStringLiteral("…");
        }));
        // Rows are read from the dialog again each time, because a rebuild replaces them and a
        // kept pointer would go stale.
        QCOMPARE(textOf(dialog->rows()[1], "account-title"), QStringLiteral("Soon"));
        QVERIFY(textOf(dialog->rows()[1], "account-subtitle").endsWith(QStringLiteral("(3 days left)")));
        QVERIFY(textOf(dialog->rows()[2], "account-subtitle").endsWith(QStringLiteral("(30 days left)")));
        QCOMPARE(textOf(dialog->rows()[3], "account-subtitle"), QStringLiteral("Not answering right now"));
        for (int i = 1; i < 4; ++i)
            QVERIFY(dialog->rows()[i]->findChild<QPushButton *>(QStringLiteral("account-remove")));

        // A fifth account: the snack bar, and the dialog stays.
        dialog->addButton()->setFocus();
        press(Qt::Key_Return);
        // The limit includes the main account: one main and three extras make 4. The depth check
        // below shows that no sign-in page was pushed.
        QCOMPARE(rig.services.snacks, QStringList{QStringLiteral("You can have up to 4 TV accounts.")});
        QVERIFY(!dialog->isDismissed());
        QCOMPARE(rig.nav->depth(), 1);

        // Remove "Later": "Keep it" first, then "Remove".
        for (const bool confirm : {false, true}) {
            // Row 2 is "Later", after the main account and "Soon". It is looked up in both passes,
            // since the rows may have been rebuilt in between.
            QPushButton *remove = dialog->rows()[2]->findChild<QPushButton *>(QStringLiteral("account-remove"));
            remove->setFocus();
            press(Qt::Key_Return);
            QVERIFY(SignInRig::waitFor([&] { return question(rig) != nullptr; }));
            QCOMPARE(question(rig)->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                     QStringLiteral("Remove Later?"));
            // The harmless answer has the first focus, so Space alone keeps the account and Right
            // is needed to reach "Remove".
            QVERIFY(focusIsIn(QStringLiteral("remove-keep")));
            if (confirm)
                press(Qt::Key_Right);
            press(Qt::Key_Space);
            QVERIFY(SignInRig::waitFor([&] { return !question(rig); }));
            QVERIFY(SignInRig::waitFor([&] { return rig.state->accounts().liveExtras().size() == (confirm ? 2 : 3); }));
        }
        // With "Later" gone, "Gone" moves up from row 3 to row 2.
        QVERIFY(SignInRig::waitFor([&] { return dialog->rows().size() == 3; }));
        QCOMPARE(textOf(dialog->rows()[2], "account-title"), QStringLiteral("Gone"));
        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&] { return !rig.nav->findChild<LiveAccountsDialog *>(); }));
    }

    // The dialog at both sizes: the gold line within a week, blue in the colour-safe mode.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("colourSafe");
        QTest::newRow("1280x720") << QSize(1280, 720) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
        QTest::newRow("1280x720 colour-safe") << QSize(1280, 720) << true;
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(bool, colourSafe);
        FakeXtreamServer main, soon;
        soon.setLogin(QStringLiteral("sue"), QStringLiteral("pw"));
        SignInRig rig(FormFactor::desktop, window);
        signInMain(rig, main);
        soon.setReply(QString(), accountReply(QStringLiteral("sue"), rig.clock.now().toMSecsSinceEpoch() + 3 * kDayMs));
        addExtra(rig, soon, QStringLiteral("Sports"));
        // The colour mode is set before the dialog opens, so its rows are built with the right
        // colours from the start.
        if (colourSafe)
            awaitTask(rig.state->appearance().setColourSafe(true));
        std::shared_ptr<Awaited<void>> closed;
        LiveAccountsDialog *dialog = openDialog(rig, &closed);
        QVERIFY(SignInRig::waitFor(
            [&] { return dialog->rows().size() == 2 && textOf(dialog->rows()[1], "account-subtitle") != QStringLiteral("…"); }));
        // The picture and the widget boxes must refer to the same window, so the scope widget is
        // used for both.
        QWidget *win = rig.scope.get();
        const QImage shot = shoot(win, QStringLiteral("live-accounts-%1%2").arg(window.width()).arg(colourSafe ? "-safe" : ""));
        QLabel *line = dialog->rows()[1]->findChild<QLabel *>(QStringLiteral("account-subtitle"));
        // Three days left falls within the gold range of expiryTexts; the colour-safe mode swaps
        // that gold for blue.
        QVERIFY(colourInside(shot, win, line, colourSafe ? QColor(0xFF56B4E9) : QColor(0xFFF5B83D), 40));
        QVERIFY(colourInside(shot, win, dialog->addButton(), N3::accent()));
        QVERIFY(colourInside(shot, win, dialog->panel(), N3::surface(), 6));
        // Waiting for the task to finish keeps it from still running when the rig is destroyed.
        dialog->close();
        QVERIFY(SignInRig::waitFor([&] { return closed->finished; }));
    }
};

LURO_TEST(LiveAccountsFlows)
#include "tst_live_accounts.moc"
