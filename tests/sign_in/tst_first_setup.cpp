#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/backup/backup_platform_io.h"
#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/viewers.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/sign_in/first_setup.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <deque>

namespace {

const QString kAccountsTitle = QStringLiteral("Add another TV service or media server?");
const QString kPeopleTitle = QStringLiteral("Add another person?");
const QString kBackupTitle = QStringLiteral("Back up your master profile?");
const QString kBackedUp = QStringLiteral("Master profile backed up. Luro will keep it updated.");

OverlayDialog *openQuestion(SignInRig &rig)
{
    for (OverlayDialog *dialog : rig.nav->findChildren<OverlayDialog *>()) {
        if (!dialog->isDismissed())
            return dialog;
    }
    return nullptr;
}

// The set-up's rig: signed in to the main panel, with spare panels to add as extra accounts.
struct SetupRig
{
    FakeXtreamServer main;
    std::deque<FakeXtreamServer> spare = std::deque<FakeXtreamServer>(3);
    SignInRig rig;
    int added = 0;

    SetupRig()
    {
        int n = 0;
        for (FakeXtreamServer &panel : spare)
            panel.setLogin(QStringLiteral("extra%1").arg(++n), QStringLiteral("pw"));
        rig.services.realFirstSetup = true;
        [&] {
            QVERIFY(awaitTask(rig.state->backup().checkDevice()).ok());
            QVERIFY(awaitTask(rig.state->openProfileStores()).ok());
            QVERIFY(awaitTask(rig.state->accounts().loginSource(
                                  ProviderConfig::xtream(main.server(), main.username(), main.password())))
                        .ok());
            // The sign-in wrote the automatic backup; the set-up's question decides on a new one.
            QVERIFY(awaitTask(rig.state->backup().waitForSaves()).ok());
            QVERIFY(BackupPlatformIo::deleteAutomatic());
        }();
        rig.showEmptyStack();
    }

    ProviderConfig nextExtra()
    {
        FakeXtreamServer &panel = spare[added++];
        return ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
    }
};

// Answers the question on screen with its title checked: "yes" or "no" for the offers; for the
// backup question "yes" is its first focus. After a yes to the accounts offer, "add" signs in on
// the pushed page and "close" leaves it with Back.
void answer(SetupRig &s, const QString &title, const QString &step)
{
    QVERIFY2(SignInRig::waitFor([&] { return openQuestion(s.rig) != nullptr; }), qPrintable(title));
    OverlayDialog *dialog = openQuestion(s.rig);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), title);
    const bool backup = title == kBackupTitle;
    // "No, that is all" and "Back up now" take the first focus.
    QVERIFY(focusIsIn(backup ? QStringLiteral("backup-now") : QStringLiteral("more-no")));
    const bool yes = step != QLatin1String("no");
    if (yes != backup)
        press(backup ? Qt::Key_Left : Qt::Key_Right);
    press(Qt::Key_Space);
    QVERIFY(SignInRig::waitFor([&] { return openQuestion(s.rig) != dialog; }));
    if (title != kAccountsTitle || !yes)
        return;
    QVERIFY(SignInRig::waitFor([&] { return qobject_cast<LoginScreen *>(s.rig.nav->top()) != nullptr; }));
    auto *page = qobject_cast<LoginScreen *>(s.rig.nav->top());
    QVERIFY(page->flags().addingLiveAccount);
    if (step == QLatin1String("add")) {
        QVERIFY(awaitTask(page->signIn(s.nextExtra())).ok());
    } else {
        SignInRig::settle();
        press(Qt::Key_Escape);
    }
    QVERIFY(SignInRig::waitFor([&] { return s.rig.nav->depth() == 1; }));
}

} // namespace

// The first set-up after a first sign-in: the first-run profile, the offers of more TV accounts
// and more people with their loops, and the backup question.
class FirstSetupFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    void sequence_data()
    {
        QTest::addColumn<int>("extrasBefore");  // extra accounts saved before the set-up
        QTest::addColumn<int>("editorAdds");    // how many new-profile dialogs really add one
        QTest::addColumn<QStringList>("script"); // "accounts:yes|no|add|close", "people:yes|no", "backup:yes|no"
        QTest::addColumn<int>("extrasAfter");
        QTest::addColumn<int>("newProfileDialogs");
        QTest::addColumn<bool>("backedUp");

        QTest::newRow("everything declined") << 0 << 0 << QStringList{"accounts:no", "people:no", "backup:no"} << 0 << 0
                                             << false;
        QTest::newRow("account page closed: the people offer follows")
            << 0 << 0 << QStringList{"accounts:close", "people:no", "backup:no"} << 0 << 0 << false;
        QTest::newRow("each added account brings one more offer, 3 at most")
            << 0 << 0 << QStringList{"accounts:add", "accounts:add", "accounts:add", "people:no", "backup:no"} << 3 << 0
            << false;
        QTest::newRow("an added account, then declined")
            << 0 << 0 << QStringList{"accounts:add", "accounts:no", "people:no", "backup:no"} << 1 << 0 << false;
        QTest::newRow("main and 3 extras: no accounts offer") << 3 << 0 << QStringList{"people:no", "backup:no"} << 3 << 0
                                                              << false;
        QTest::newRow("a person dialog that adds nobody ends the offer")
            << 0 << 0 << QStringList{"accounts:no", "people:yes", "backup:no"} << 0 << 1 << false;
        QTest::newRow("people added until 6 profiles")
            << 0 << 9
            << QStringList{"accounts:no", "people:yes", "people:yes", "people:yes", "people:yes", "people:yes", "backup:no"}
            << 0 << 5 << false;
        QTest::newRow("back up now") << 0 << 0 << QStringList{"accounts:no", "people:no", "backup:yes"} << 0 << 0 << true;
    }
    void sequence()
    {
        QFETCH(int, extrasBefore);
        QFETCH(int, editorAdds);
        QFETCH(QStringList, script);
        QFETCH(int, extrasAfter);
        QFETCH(int, newProfileDialogs);
        QFETCH(bool, backedUp);
        SetupRig s;
        for (int i = 0; i < extrasBefore; ++i)
            QVERIFY(awaitTask(s.rig.state->accounts().addLiveExtraSource(s.nextExtra(), QString())).ok());
        s.rig.services.addsLeft = editorAdds;
        const int profilesBefore = s.rig.state->viewers().profileCount();
        QVERIFY(!s.rig.state->settings().setup().profileSetupDone());

        auto run = startTask(finishProfileSetup(s.rig.nav, s.rig.services));
        for (const QString &step : script) {
            const QString part = step.section(u':', 0, 0);
            const QString how = step.section(u':', 1, 1);
            answer(s, part == QLatin1String("accounts") ? kAccountsTitle
                          : part == QLatin1String("people") ? kPeopleTitle
                                                            : kBackupTitle,
                   how);
        }
        QVERIFY(SignInRig::waitFor([&] { return run->finished; }));
        QVERIFY(!openQuestion(s.rig));

        // The first-run form of the current profile came first; the set-up is marked done.
        QVERIFY(!s.rig.services.editorCalls.isEmpty());
        QCOMPARE(s.rig.services.editorCalls[0].profileId, std::optional<QString>(s.rig.state->currentProfile()->id()));
        QVERIFY(s.rig.services.editorCalls[0].firstRun);
        QCOMPARE(s.rig.services.editorCalls.size() - 1, newProfileDialogs);
        QVERIFY(s.rig.state->settings().setup().profileSetupDone());
        QCOMPARE(s.rig.state->accounts().liveExtras().size(), extrasAfter);
        QCOMPARE(s.rig.state->viewers().profileCount(), profilesBefore + qMin(editorAdds, newProfileDialogs));
        QCOMPARE(QFile::exists(BackupPlatformIo::automaticFilePath()), backedUp);
        QCOMPARE(s.rig.services.snacks, backedUp ? QStringList{kBackedUp} : QStringList{});
    }

    // No save is tried, and nothing is shown, under the household lock.
    void noBackupUnderTheLock()
    {
        SetupRig s;
        QVERIFY(awaitTask(s.rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
        auto run = startTask(finishProfileSetup(s.rig.nav, s.rig.services));
        // The lock keeps the extra accounts out of use, so the offer counts the saved ones.
        answer(s, kAccountsTitle, QStringLiteral("no"));
        answer(s, kPeopleTitle, QStringLiteral("no"));
        answer(s, kBackupTitle, QStringLiteral("yes"));
        QVERIFY(SignInRig::waitFor([&] { return run->finished; }));
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
        QVERIFY(s.rig.services.snacks.isEmpty());
    }

    // A first sign-in on the page runs the set-up after the film step.
    void firstSignInRunsTheSetUp()
    {
        FakeXtreamServer panel;
        SignInRig rig;
        rig.services.realFirstSetup = true;
        QVERIFY(awaitTask(rig.state->openProfileStores()).ok());
        QVERIFY(awaitTask(acceptNotice(*rig.state)).ok());
        LoginScreen *page = rig.openPage();
        page->showSourceChoice();
        page->openForm();
        SignInRig::settle();
        auto signIn = startTask(page->signIn(ProviderConfig::xtream(panel.server(), panel.username(), panel.password())));
        QVERIFY(SignInRig::waitFor([&] { return openQuestion(rig) != nullptr; }));
        QVERIFY(rig.state->accounts().firstSetupBusy());
        QCOMPARE(rig.services.vodSteps, QList<SignInServices::VodStep>{SignInServices::VodStep::afterSignIn});
        QCOMPARE(rig.services.editorCalls.size(), 1);
        QVERIFY(rig.services.editorCalls[0].firstRun);
        // Back on each question is a no.
        while (!signIn->finished) {
            if (openQuestion(rig))
                press(Qt::Key_Escape);
            SignInRig::settle();
            QTest::qWait(10);
        }
        QVERIFY(!rig.state->accounts().firstSetupBusy());
        QVERIFY(rig.state->settings().setup().profileSetupDone());
    }
};

LURO_TEST(FirstSetupFlows)
#include "tst_first_setup.moc"
