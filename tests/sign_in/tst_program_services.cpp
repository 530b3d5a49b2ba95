/*
 * Runs the services the program hands to its sign-in code over a page stack from the test rig and
 * checks what they show and what they answer. The prompt, the connection page and the film step
 * are tasks that stay open while their page is up, so a test starts one, acts on the page it finds
 * under the rig's navigator, and then waits for the task or the page to end. Connection checks
 * talk to a fake panel whose mode decides the outcome. Tests with several cases take their rows
 * from the matching _data slot.
 */
#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/vod_login_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Three seconds for each of the three limits; openHealth passes them to every page it opens.
constexpr ConnectionChecker::Limits kShortLimits{std::chrono::milliseconds(3000), std::chrono::milliseconds(3000),
                                                 std::chrono::milliseconds(3000)};

// Keeps the order of results(), so comparing with a list checks order and number as well as
// wording.
QStringList cardTitles(const ConnectionHealthScreen *page)
{
    QStringList titles;
    for (const ConnectionCheckResult &result : page->results())
        titles << result.title;
    return titles;
}

// The label is found by its object name, so a rename in the page has to be followed here.
QString summaryText(const ConnectionHealthScreen *page)
{
    return page->findChild<QLabel *>(QStringLiteral("health-summary"))->text();
}

// The program's services push the page for the description over the rig's page stack.
ConnectionHealthScreen *openHealth(SignInRig &rig, ProgramSignInServices &services, ProviderConfig config)
{
    // The stack has to be up before the service pushes its page onto it.
    rig.showEmptyStack();
    // The task's handle is dropped, because the tests watch the page itself and not the end of the
    // task.
    startTask(services.openConnectionHealth(rig.nav, kShortLimits, std::move(config)));
    SignInRig::settle();
    // The cast gives null when the top page is of another class, which is why callers begin with
    // QVERIFY(page).
    return qobject_cast<ConnectionHealthScreen *>(rig.nav->top());
}

} // namespace

// Lets the list travel through the data table of summaryCountsProblemsThenNotes. The macro belongs
// at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(QList<ConnectionCheckState>)

// The services the program uses: the real PIN prompt, the start-up's message, the connection page and
// the film step.
class ProgramServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void askPinShowsThePrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("right") << QStringLiteral("2468") << true;
        QTest::newRow("wrong") << QStringLiteral("1357") << false;
        // An empty text means cancelling: the test then presses Escape and types nothing.
        QTest::newRow("cancelled") << QString() << false;
    }
    void askPinShowsThePrompt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        SignInRig rig;
        rig.showEmptyStack();
        ProgramSignInServices services;
        // The task cannot be awaited here, since it ends only after the prompt is answered further
        // down.
        auto asked = startTask(services.askPin(rig.nav, QStringLiteral("2468")));
        QVERIFY(SignInRig::waitFor([&] { return rig.nav->findChild<PinDialog *>() != nullptr; }));
        auto *dialog = rig.nav->findChild<PinDialog *>();
        if (typed.isEmpty()) {
            // The key goes to whatever holds the focus, so this row also relies on the prompt
            // having taken the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            dialog->field()->setText(typed);
            dialog->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
        }
        QVERIFY(SignInRig::waitFor([&] { return asked->finished; }));
        // A task that ended without a value falls back to the opposite of the expected answer and
        // so fails. For "right" the expected answer is true and the fallback false.
        QCOMPARE(asked->value.value_or(!answer), answer);
    }

    void bootErrorIsTheStateOne()
    {
        SignInRig rig;
        ProgramSignInServices services;
        // A fresh state has no start-up error. The expected value is an empty optional, which
        // differs from an optional holding an empty string.
        QCOMPARE(services.bootError(*rig.state), std::optional<QString>());
    }

    // Each kind of outcome as cards and the summary line; the check never changes the accounts.
    void connectionPageShowsTheCheck_data()
    {
        // The mode travels as an int and is cast back in the test, so the server's enum needs no
        // meta type of its own.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("refused") << int(FakeXtreamServer::Mode::RefusedLogin)
                                 << QStringLiteral("Luro found one thing to check.")
                                 << QStringList{QStringLiteral("Sign-in details")};
        // Two cards but one thing to check, because the summary line counts problems and not
        // cards.
        QTest::newRow("no channels") << int(FakeXtreamServer::Mode::EmptyLists)
                                     << QStringLiteral("Luro found one thing to check.")
                                     << QStringList{QStringLiteral("Media source"), QStringLiteral("Channels")};
    }
    void connectionPageShowsTheCheck()
    {
        QFETCH(int, mode);
        QFETCH(QString, summary);
        QFETCH(QStringList, titles);
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode(mode));
        SignInRig rig;
        ProgramSignInServices services;
        // The details are the panel's own, so a refusal comes from the mode set above and not from
        // a wrong password.
        ConnectionHealthScreen *page =
            openHealth(rig, services, ProviderConfig::xtream(panel.server(), panel.username(), panel.password()));
        QVERIFY(page);
        // openHealth only lets the page settle; the check itself waits on the panel's answers and
        // may still be running.
        QVERIFY(SignInRig::waitFor([page] { return !page->checking(); }));
        QCOMPARE(cardTitles(page), titles);
        QCOMPARE(summaryText(page), summary);
        // Compares the card widgets with the results, as a result could be stored without being
        // drawn.
        QCOMPARE(page->findChildren<ConnectionResultCard *>().size(), titles.size());
        QVERIFY(rig.state->accounts().savedAccounts().isEmpty());
        // The page worked from the description it was given, so no source may have become the
        // active one.
        QVERIFY(!rig.state->sources().config());
    }

    void summaryCountsProblemsThenNotes_data()
    {
        using S = ConnectionCheckState;
        QTest::addColumn<QList<ConnectionCheckState>>("states");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all good") << QList<S>{S::good, S::good} << QStringLiteral("Everything Luro checked is working.");
        QTest::newRow("one note") << QList<S>{S::good, S::note} << QStringLiteral("Your connection works. There is one note below.");
        QTest::newRow("two notes") << QList<S>{S::note, S::good, S::note}
                                   << QStringLiteral("Your connection works. There are 2 notes below.");
        // One problem and one note: the note is not mentioned, and the sentence speaks of the
        // problem alone.
        QTest::newRow("problem beats notes") << QList<S>{S::note, S::problem}
                                             << QStringLiteral("Luro found one thing to check.");
        // Four results, of which three are problems, give "3 things"; the note is left out of the
        // number.
        QTest::newRow("three problems") << QList<S>{S::problem, S::note, S::problem, S::problem}
                                        << QStringLiteral("Luro found 3 things to check.");
    }
    void summaryCountsProblemsThenNotes()
    {
        QFETCH(QList<ConnectionCheckState>, states);
        QFETCH(QString, summary);
        KitTest::Environment kit;
        QList<ConnectionCheckResult> results;
        // Title and message are the same in every result, so nothing but the states can change the
        // sentence.
        for (ConnectionCheckState state : states)
            results << ConnectionCheckResult{QStringLiteral("t"), QStringLiteral("m"), std::nullopt, state};
        QCOMPARE(ConnectionHealthScreen::summaryOf(results), summary);
    }

    // A kind this version cannot open never reaches the checker: one problem card with the reason.
    void connectionPageForAnUnsupportedKind()
    {
        // No panel is started for this test, as the page has to reach its answer without one.
        SignInRig rig;
        ProgramSignInServices services;
        const ProviderConfig plex = ProviderConfig::mediaServer(ProviderKind::plex, QStringLiteral("http://127.0.0.1:9"),
                                                                QStringLiteral("token"), QStringLiteral("ann"));
        ConnectionHealthScreen *page = openHealth(rig, services, plex);
        QVERIFY(page);
        QVERIFY(SignInRig::waitFor([page] { return !page->checking(); }));
        QCOMPARE(page->results().size(), 1);
        QCOMPARE(page->results().constFirst().state, ConnectionCheckState::problem);
        QCOMPARE(page->results().constFirst().message,
                 QStringLiteral("This kind of library is not available in this version of Luro."));
    }

    // "Check again" is off while a check runs and runs a new one; Back leaves with keys alone,
    // and a check left running drops its results.
    void checkAgainAndBack()
    {
        FakeXtreamServer panel;
        // Held keeps the panel's answers back until releaseHeld(), which leaves time to look at
        // the page in the middle of a check.
        panel.setMode(FakeXtreamServer::Mode::Held);
        SignInRig rig;
        ProgramSignInServices services;
        // A QPointer, because Back destroys the page and the test then waits for this pointer to
        // turn null.
        QPointer<ConnectionHealthScreen> page =
            openHealth(rig, services, ProviderConfig::xtream(panel.server(), panel.username(), panel.password()));
        QVERIFY(page);
        auto *again = page->findChild<PageButton *>(QStringLiteral("health-again"));
        // Waits until the panel has been asked, so the check is known to be under way and held.
        QVERIFY(SignInRig::waitFor([&] { return !panel.requests().isEmpty(); }));
        QVERIFY(page->checking());
        QVERIFY(!again->isEnabled());
        QCOMPARE(summaryText(page), QStringLiteral("Checking the route from Luro to your media source…"));
        QVERIFY(focusIsIn(QStringLiteral("health-back")));

        // The mode changes before the release, so what the check asks from here on is not held
        // again.
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        panel.releaseHeld();
        QVERIFY(SignInRig::waitFor([&] { return !page->checking(); }));
        QVERIFY(again->isEnabled());
        // The number of requests before the restart. Only a count above it shows that "Check
        // again" really asked the panel anew.
        const qsizetype asked = panel.requests().size();
        press(Qt::Key_Down);
        QVERIFY(focusIsIn(QStringLiteral("health-again")));
        // Held again before the key press, otherwise the second check could finish before the page
        // is looked at.
        panel.setMode(FakeXtreamServer::Mode::Held);
        press(Qt::Key_Return);
        QVERIFY(page->checking());
        // A restart empties the old results at once, so cards from the first check do not stand
        // beside a running one.
        QVERIFY(page->results().isEmpty());
        QVERIFY(focusIsIn(QStringLiteral("health-back"))); // not lost with the disabled button
        QVERIFY(SignInRig::waitFor([&] { return panel.requests().size() > asked; }));

        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&] { return !page; }));
        // Only the root page is left, so Back took away one page and no more.
        QCOMPARE(rig.nav->depth(), 1);
        // The answers of the second check arrive after its page is gone. Settling gives them time
        // to be delivered, so a result still aimed at the old page would show up here.
        panel.releaseHeld();
        SignInRig::settle();
    }

    void connectionPagePictures_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void connectionPagePictures()
    {
        QFETCH(QSize, window);
        FakeXtreamServer panel;
        SignInRig rig(FormFactor::desktop, window);
        ProgramSignInServices services;
        ConnectionHealthScreen *page =
            openHealth(rig, services, ProviderConfig::xtream(panel.server(), panel.username(), panel.password()));
        QVERIFY(page);
        QVERIFY(SignInRig::waitFor([page] { return !page->checking(); }));
        // The first card is used below, and constFirst() needs a list that is not empty.
        QVERIFY(!page->results().isEmpty());
        const QImage shot = shoot(rig.scope.get(), QStringLiteral("connection-health-%1").arg(window.width()));
        // The picture is in device pixels: a 1280x720 window at a ratio of 2 gives 2560x1440.
        QCOMPARE(shot.size(), window * shot.devicePixelRatio());
        // The first card's icon in its state's colour, the page colour at the far corner.
        const ConnectionResultCard *card = page->findChildren<ConnectionResultCard *>().constFirst();
        // The colour is derived from the first result's own state, so the test does not depend on
        // which state the check ends in.
        QVERIFY(colourInside(shot, rig.scope.get(), card,
                             ConnectionResultCard::colourOf(page->results().constFirst().state), 2));
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(), N3::bg().rgb());
    }

    // The film step as the sign-in page and the shell open it: over the page stack, with Back
    // unless it follows a sign-in; leaving it answers that nothing was set up.
    void filmStepOpensAPage_data()
    {
        // 0 and 1 go through the sign-in services with a different step each, 2 through the
        // shell's services. The expected title shows that the right variant was opened.
        QTest::addColumn<int>("opener");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("back");
        QTest::newRow("media server alone") << 0 << QStringLiteral("Add your media server") << true;
        QTest::newRow("after sign-in") << 1 << QStringLiteral("Step 2 of 2 · Movies & TV Shows") << false;
        QTest::newRow("shell") << 2 << QStringLiteral("Movies & TV Shows login") << true;
    }
    void filmStepOpensAPage()
    {
        QFETCH(int, opener);
        QFETCH(QString, title);
        QFETCH(bool, back);
        SignInRig rig;
        rig.showEmptyStack();
        ProgramSignInServices services;
        ProgramShellServices shell;
        // Both services return the same kind of task, so one handle serves the three rows.
        auto step = startTask(opener == 2 ? shell.vodLogin(rig.nav)
                                          : services.vodLogin(rig.nav, opener == 0 ? SignInServices::VodStep::libraryOnly
                                                                                   : SignInServices::VodStep::afterSignIn));
        SignInRig::settle();
        auto *page = qobject_cast<VodLoginScreen *>(rig.nav->top());
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("vod-title"))->text(), title);
        // Without Back the button must not exist at all; a hidden one would still be found and
        // fail the row.
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("vod-back")) != nullptr, back);
        // Popped from the stack and not through the button, since the row after a sign-in has
        // none.
        rig.nav->pop();
        QVERIFY(SignInRig::waitFor([&] { return step->finished; }));
        // Compared with an optional holding false, so a task that ended without an answer fails
        // too.
        QCOMPARE(step->value, std::optional<bool>(false));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
LURO_TEST(ProgramServices)
#include "tst_program_services.moc"
