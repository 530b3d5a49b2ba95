#include "sign_in_rig.h"
#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/provider_kind_selector.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/source_choice_view.h"
#include "state/accounts.h"
#include "state/sources.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

const QByteArray kPlaylist = "#EXTM3U\n"
                             "#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",News One\nhttp://127.0.0.1:9/one.ts\n"
                             "#EXTINF:-1 tvg-id=\"two\" group-title=\"Sport\",Sport Two\nhttp://127.0.0.1:9/two.ts\n";

QString shownMessage(LoginScreen *page)
{
    QLabel *label = page->form()->message;
    return label->isVisible() ? label->text() : QString();
}

// Runs the sign-in flow of the page to its end, as the sign-in button does.
void signIn(LoginScreen *page)
{
    QVERIFY(awaitTask(page->signIn()).ok());
    SignInRig::settle();
}

// Opens the form of a root page from the welcome view through the source choice.
void openForm(LoginScreen *page)
{
    page->showSourceChoice();
    page->openForm();
    SignInRig::settle();
}

} // namespace

// The sign-in page over real sources on loopback: each kind signs in, a failure offers the
// connection check, the household lock asks for its PIN, the cleartext question can stop it.
class LoginScreenFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void xtreamSignsInWithTheLoginInTheLink()
    {
        FakeXtreamServer panel;
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        QCOMPARE(page->view(), LoginScreen::View::form);
        // A complete link in the server box, with the username and password fields empty.
        const QString link = panel.server() + QStringLiteral("/get.php?username=ann&password=p%40ss%20w%2Frd%26%2B&type=m3u");
        typeInto(page->form()->address->field(), link);
        QCOMPARE(page->kind(), ProviderKind::xtream);
        signIn(page);
        QCOMPARE(shownMessage(page), QString());
        QCOMPARE(rig.state->phase(), AppPhase::ready);
        QVERIFY(rig.state->sources().config());
        QCOMPARE(rig.state->sources().config()->kind(), ProviderKind::xtream);
        QCOMPARE(rig.state->sources().config()->username(), QStringLiteral("ann"));
        QCOMPARE(rig.state->sources().config()->password(), QStringLiteral("p@ss w/rd&+"));
        // The film-and-series step follows a sign-in; nothing was owed, so no first set-up.
        QCOMPARE(rig.services.vodSteps, QList<SignInServices::VodStep>{SignInServices::VodStep::afterSignIn});
        QCOMPARE(rig.services.firstSetups, 0);
    }

    void playlistSignsIn()
    {
        ScriptedHttpServer playlists;
        ScriptedHttpServer::Reply reply;
        reply.body = kPlaylist;
        playlists.script("/list.m3u", reply);
        SignInRig rig;
        awaitTask(acceptNotice(*rig.state)); // a first set-up is owed from here
        LoginScreen *page = rig.openPage();
        openForm(page);
        page->selectProviderKind(ProviderKind::m3u);
        SignInRig::settle();
        QVERIFY(page->form()->link->isVisible());
        QVERIFY(!page->form()->address->isVisible());
        typeInto(page->form()->link, playlists.url(QStringLiteral("/list.m3u")).toString());
        typeInto(page->form()->guide, QStringLiteral("   "));
        signIn(page);
        QCOMPARE(shownMessage(page), QString());
        QCOMPARE(rig.state->phase(), AppPhase::ready);
        QCOMPARE(rig.state->sources().config()->kind(), ProviderKind::m3u);
        QVERIFY(!rig.state->sources().config()->xmltv()); // a blank guide address is none
        QCOMPARE(rig.services.firstRunHomes, 1);
        QCOMPARE(rig.services.firstSetups, 1);
        QVERIFY(!rig.state->accounts().firstSetupBusy());
    }

    void portalSignsInWithATidiedMac()
    {
        FakeStalkerServer portal;
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        page->selectProviderKind(ProviderKind::stalker);
        SignInRig::settle();
        typeInto(page->form()->link, portal.address());
        page->form()->mac->setText(QString());
        typeInto(page->form()->mac, QStringLiteral("00-1a-79-ab-cd-ef"));
        signIn(page);
        QCOMPARE(shownMessage(page), QString());
        QCOMPARE(rig.state->phase(), AppPhase::ready);
        QCOMPARE(rig.state->sources().config()->kind(), ProviderKind::stalker);
        QCOMPARE(rig.state->sources().config()->mac(), std::optional<QString>(QStringLiteral("00:1A:79:AB:CD:EF")));
    }

    void refusedLoginOffersTheCheck()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        typeInto(page->form()->address->field(), panel.server());
        typeInto(page->form()->username, QStringLiteral("ann"));
        typeInto(page->form()->password, QStringLiteral("wrong"));
        QVERIFY(!page->form()->check->isVisible());
        signIn(page);
        QCOMPARE(shownMessage(page), QStringLiteral("Username or password was rejected by the provider"));
        QCOMPARE(rig.state->phase(), AppPhase::booting);
        QVERIFY(page->checkConfig());
        QCOMPARE(page->checkConfig()->username(), QStringLiteral("ann"));
        QVERIFY(page->form()->check->isVisible());
        QCOMPARE(page->form()->username->text(), QStringLiteral("ann")); // inputs kept
        QCOMPARE(page->form()->password->text(), QStringLiteral("wrong"));
        QTest::mouseClick(page->form()->check, Qt::LeftButton);
        SignInRig::settle();
        QCOMPARE(rig.services.checked.size(), 1);
        QCOMPARE(rig.services.checked.first().id(), page->checkConfig()->id());
        // "Clear details" empties everything, the MAC box too, and drops the check.
        QTest::mouseClick(page->form()->clear, Qt::LeftButton);
        SignInRig::settle();
        QCOMPARE(page->form()->mac->text(), QString());
        QCOMPARE(page->serverAddress().full(), QString());
        QVERIFY(!page->checkConfig());
        QCOMPARE(shownMessage(page), QString());
    }

    // A secure store that does not take the sign-in (no keyring, or its owner declined to make
    // one when asked) is asked once; the sign-in goes on without being remembered, and the
    // login is not kept anywhere else instead.
    void signInWithoutSecureStorage_data()
    {
        QTest::addColumn<bool>("readsFail"); // at start, when the saved accounts are read
        QTest::addColumn<bool>("writesFail");
        QTest::addColumn<int>("asked"); // writes and removals asked of the store; -1: not counted
        QTest::newRow("store refuses the sign-in") << false << true << 1;
        QTest::newRow("no credential store at all") << true << true << 1;
        QTest::newRow("saved accounts unreadable at start") << true << false << -1;
    }
    void signInWithoutSecureStorage()
    {
        QFETCH(bool, readsFail);
        QFETCH(bool, writesFail);
        QFETCH(int, asked);
        FakeXtreamServer panel;
        SignInRig rig;
        rig.secure->setFailReads(readsFail);
        awaitTask(rig.state->accounts().loadAccounts()); // as the boot reads them
        rig.secure->setFailReads(false);
        rig.secure->setFailWrites(writesFail);
        LoginScreen *page = rig.openPage();
        openForm(page);
        typeInto(page->form()->address->field(), panel.server());
        typeInto(page->form()->username, panel.username());
        typeInto(page->form()->password, panel.password());
        page->form()->signIn->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return !page->busy(); }));
        SignInRig::settle();

        QCOMPARE(shownMessage(page), QString());
        QCOMPARE(rig.state->phase(), AppPhase::ready);
        QVERIFY(rig.state->sources().config());
        QCOMPARE(rig.state->sources().config()->username(), panel.username());
        QCOMPARE(rig.services.vodSteps, QList<SignInServices::VodStep>{SignInServices::VodStep::afterSignIn});
        if (asked >= 0)
            QCOMPARE(rig.secure->changesAsked(), asked);
        const QMap<QString, QString> stored = rig.secure->entries();
        QCOMPARE(stored.contains(QStringLiteral("provider_source")), !writesFail);
        QVERIFY(!stored.contains(QStringLiteral("accounts"))); // unread or refused: left as it was
        // Nothing of the login went to the preferences or any other file instead.
        awaitTask(rig.state->backup().waitForSaves());
        const QByteArray password = panel.password().toUtf8();
        for (const QString &folder : {QDir::homePath(), rig.preferences.path()}) {
            for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains(password), qPrintable(file.fileName()));
            }
        }
    }

    // With keys only: Return in each field moves on to the next one and signs in from the last;
    // an error line goes with the first change to what it was about, while a failed start-up's
    // message stays.
    void returnMovesOnAndTypingClearsTheError_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("bootError");
        QTest::newRow("desktop 1280x720") << FormFactor::desktop << QSize(1280, 720) << QString();
        QTest::newRow("desktop 1920x1080") << FormFactor::desktop << QSize(1920, 1080) << QString();
        QTest::newRow("tv 1280x720") << FormFactor::tv << QSize(1280, 720) << QString();
        QTest::newRow("after a failed start-up")
            << FormFactor::desktop << QSize(1280, 720) << QStringLiteral("The guide could not be read.");
    }
    void returnMovesOnAndTypingClearsTheError()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        QFETCH(QString, bootError);
        const QString shot = QStringLiteral("%1-%2x%3").arg(QLatin1String(form == FormFactor::tv ? "tv" : "desktop"))
                                 .arg(window.width()).arg(window.height());
        const bool photo = bootError.isEmpty();
        FakeXtreamServer panel;
        SignInRig rig(form, window);
        if (!bootError.isEmpty())
            rig.services.bootErrorText = bootError;
        LoginScreen *page = rig.openPage();
        QWidget *w = rig.scope.get();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("welcome-start")); }));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("choice-tv-service")); }));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("server-address")); }));

        // Address, Return, username, Return, a wrong password, Return: the sign-in runs and fails.
        typeHere(QStringLiteral("127.0.0.1:%1").arg(panel.port()));
        actionKey();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("login-username")); }));
        typeHere(panel.username());
        actionKey();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("login-password")); }));
        typeHere(QStringLiteral("wrong"));
        actionKey();
        QVERIFY(SignInRig::waitFor([page] { return !page->busy() && page->checkConfig(); }, 15'000));
        const QString refused = QStringLiteral("Username or password was rejected by the provider");
        QCOMPARE(shownMessage(page), refused);
        QVERIFY(panel.requests().size() > 0);

        // Back to the source choice and into the form again: the error is still there.
        for (int i = 0; i < 3 && page->view() == LoginScreen::View::form; ++i)
            press(Qt::Key_Escape);
        QCOMPARE(page->view(), LoginScreen::View::sourceChoice);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("choice-tv-service")); }));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("server-address")); }));
        QCOMPARE(shownMessage(page), refused);
        if (photo)
            shoot(w, QStringLiteral("sign-in-error-line-") + shot);

        // The first change to the address takes the error line away.
        typeHere(QStringLiteral("/"));
        QCOMPARE(shownMessage(page), bootError);
        if (photo)
            shoot(w, QStringLiteral("sign-in-error-cleared-") + shot);
        press(Qt::Key_Backspace);
        QCOMPARE(page->serverAddress().full(), panel.server());

        // Return, Return, the right password, Return: signed in from the last field.
        actionKey();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("login-username")); }));
        actionKey();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("login-password")); }));
        typeHere(QString());
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Backspace);
        QCOMPARE(page->form()->password->text(), QString());
        typeHere(panel.password());
        actionKey();
        QVERIFY(SignInRig::waitFor([&] { return rig.state->phase() == AppPhase::ready; }, 15'000));
        QCOMPARE(rig.state->sources().config()->password(), panel.password());
    }

    // What the form refuses before anything else happens.
    void formErrors_data()
    {
        QTest::addColumn<ProviderKind>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mac"); // appended to the prefilled "00:1A:79:"
        QTest::addColumn<QString>("message");
        QTest::newRow("xtream without login") << ProviderKind::xtream << "tv.example.com" << ""
                                              << "Enter your server address, username and password — or paste your full "
                                                 "playlist link into the server box.";
        QTest::newRow("empty playlist link") << ProviderKind::m3u << "  " << ""
                                             << "Type the link to your playlist, or choose a playlist or login file.";
        QTest::newRow("empty portal") << ProviderKind::stalker << "" << "12:34:56" << "Type the portal address.";
        QTest::newRow("prefilled MAC alone") << ProviderKind::stalker << "https://portal.example.com/c" << ""
                                             << "Enter a MAC address such as 00:1A:79:12:34:56.";
        QTest::newRow("MAC too short") << ProviderKind::stalker << "https://portal.example.com/c" << "12:34"
                                       << "Enter a MAC address such as 00:1A:79:12:34:56.";
    }
    void formErrors()
    {
        QFETCH(ProviderKind, kind);
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QFETCH(QString, message);
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        page->selectProviderKind(kind);
        SignInRig::settle();
        if (kind == ProviderKind::xtream)
            typeInto(page->form()->address->field(), address);
        else
            typeInto(page->form()->link, address);
        typeInto(page->form()->mac, mac);
        signIn(page);
        QCOMPARE(shownMessage(page), message);
        QCOMPARE(rig.state->phase(), AppPhase::booting);
        QCOMPARE(page->form()->link->text(), kind == ProviderKind::xtream ? QString() : address); // inputs kept
    }

    void cleartextQuestion()
    {
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        // A plain http address of another machine (127.0.0.2 answers nothing here).
        typeInto(page->form()->address->field(), QStringLiteral("http://127.0.0.2:1"));
        typeInto(page->form()->username, QStringLiteral("ann"));
        typeInto(page->form()->password, QStringLiteral("pw"));
        QTest::mouseClick(page->form()->signIn, Qt::LeftButton);
        SignInRig::settle();
        auto *question = rig.nav->findChild<OverlayDialog *>(QStringLiteral("cleartext-question"));
        QVERIFY(question);
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Use an unencrypted connection?"));
        // Cancel has the first focus: OK at once cancels.
        QVERIFY(SignInRig::waitFor([question] { return question->focusWidget() && question->focusWidget()->objectName() == "cleartext-cancel"; }));
        QTest::keyClick(question->focusWidget(), Qt::Key_Space);
        SignInRig::settle();
        QVERIFY(!page->busy());
        QCOMPARE(shownMessage(page), QString());
        QCOMPARE(page->serverAddress().full(), QStringLiteral("http://127.0.0.2:1")); // inputs as they were
        QCOMPARE(page->form()->password->text(), QStringLiteral("pw"));
        QVERIFY(!page->checkConfig());

        // Continue goes on to the sign-in, which fails here and says so.
        QTest::mouseClick(page->form()->signIn, Qt::LeftButton);
        SignInRig::settle();
        question = rig.nav->findChild<OverlayDialog *>(QStringLiteral("cleartext-question"));
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("cleartext-continue")), Qt::LeftButton);
        QVERIFY(SignInRig::waitFor([page] { return !page->busy() && page->checkConfig(); }, 15'000));
        QVERIFY(!shownMessage(page).isEmpty());
    }

    void householdLock_data()
    {
        QTest::addColumn<QString>("pin");        // "" for none
        QTest::addColumn<bool>("rightPin");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no PIN") << "" << false << false;
        QTest::newRow("wrong or cancelled PIN") << "2468" << false << false;
        QTest::newRow("right PIN") << "2468" << true << true;
    }
    void householdLock()
    {
        QFETCH(QString, pin);
        QFETCH(bool, rightPin);
        QFETCH(bool, signedIn);
        FakeXtreamServer panel;
        SignInRig rig;
        if (!pin.isEmpty())
            awaitTask(rig.state->settings().grownUpsPin().setPin(pin));
        awaitTask(rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true));
        QVERIFY(rig.state->householdLocked());
        rig.services.pinAnswer = rightPin;
        LoginScreen *page = rig.openPage();
        openForm(page);
        typeInto(page->form()->address->field(), panel.server());
        typeInto(page->form()->username, panel.username());
        typeInto(page->form()->password, panel.password());
        signIn(page);
        if (signedIn)
            QCOMPARE(shownMessage(page), QString());
        QCOMPARE(rig.services.askedPins, pin.isEmpty() ? QStringList() : QStringList{pin});
        QCOMPARE(rig.services.snacks,
                 pin.isEmpty() ? QStringList{"The household PIN is unavailable. Your saved accounts remain protected."}
                               : QStringList());
        QCOMPARE(rig.state->householdLocked(), !signedIn);
        QCOMPARE(rig.state->phase() == AppPhase::ready, signedIn);
        QVERIFY(panel.requests().isEmpty() != signedIn); // a locked household sends nothing
    }

    void kindsCarryTheirAddress()
    {
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        // A playlist link pasted into the server box switches to the playlist form.
        page->form()->address->field()->setText(QStringLiteral("https://tv.example.com/live/list.m3u8?token=1"));
        QCOMPARE(page->kind(), ProviderKind::m3u);
        QCOMPARE(page->form()->link->text(), QStringLiteral("https://tv.example.com/live/list.m3u8?token=1"));

        page->clearDetails();
        page->selectProviderKind(ProviderKind::xtream);
        typeInto(page->form()->address->field(), QStringLiteral("192.168.1.20:8080"));
        QVERIFY(page->serverAddress().plainHttp());
        page->selectProviderKind(ProviderKind::m3u); // the empty link takes the address with its scheme
        QCOMPARE(page->form()->link->text(), QStringLiteral("http://192.168.1.20:8080"));
        QVERIFY(page->showAllKinds());

        page->clearDetails();
        page->selectProviderKind(ProviderKind::m3u);
        typeInto(page->form()->link, QStringLiteral("http://tv.example.com:8080"));
        page->selectProviderKind(ProviderKind::xtream); // back: the link fills the empty server box
        QCOMPARE(page->serverAddress().full(), QStringLiteral("http://tv.example.com:8080"));
    }

    // The scheme menu checks the current choice; while it is open Back does not leave the form.
    void schemeMenu()
    {
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        typeInto(page->form()->address->field(), QStringLiteral("10.0.0.7"));
        SchemePicker *picker = page->form()->address->picker();
        QCOMPARE(picker->button()->text(), QStringLiteral("http://"));
        picker->toggleMenu();
        QVERIFY(SignInRig::waitFor([&] { return page->serverAddress().menuOpen(); }));
        const QList<QAction *> entries = picker->menu()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("http://  Home network"));
        QCOMPARE(entries[1]->text(), QStringLiteral("https://  Internet"));
        QVERIFY(entries[0]->isChecked() && !entries[1]->isChecked());
        QCOMPARE(picker->menu()->activeAction(), entries[0]);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(page, &back);
        QCOMPARE(page->view(), LoginScreen::View::form);
        entries[1]->trigger();
        picker->menu()->hide();
        QVERIFY(SignInRig::waitFor([&] { return !page->serverAddress().menuOpen(); }));
        QCOMPARE(page->serverAddress().full(), QStringLiteral("https://10.0.0.7"));
        QCOMPARE(picker->button()->text(), QStringLiteral("https://"));
        // With the menu closed, Back leaves the form for the source choice it came from.
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(page->view(), LoginScreen::View::sourceChoice);
    }

    // A login-file address whose file cannot be read is used as a playlist address; plain http
    // is never fetched as a login file.
    void unreadableLoginFileIsAPlaylist()
    {
        ScriptedHttpServer files;
        ScriptedHttpServer::Reply reply;
        reply.body = kPlaylist;
        files.script("/channels.json", reply);
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        openForm(page);
        page->selectProviderKind(ProviderKind::m3u);
        typeInto(page->form()->link, files.url(QStringLiteral("/channels.json")).toString());
        signIn(page);
        QVERIFY(rig.state->sources().config());
        QCOMPARE(rig.state->sources().config()->kind(), ProviderKind::m3u);
        QCOMPARE(rig.state->sources().config()->address(), files.url(QStringLiteral("/channels.json")).toString());
    }

    void notNowOnAnAddingPage()
    {
        SignInRig rig;
        LoginScreen::Flags flags;
        flags.addingSource = true;
        flags.startAtSourceChoice = true;
        LoginScreen *page = rig.openPage(flags);
        QCOMPARE(page->view(), LoginScreen::View::sourceChoice);
        QCOMPARE(rig.nav->depth(), 2);
        // "Not now" on an adding page only closes it.
        QTest::mouseClick(page->findChild<SourceChoiceView *>()->notNow, Qt::LeftButton);
        SignInRig::settle();
        QCOMPARE(rig.nav->depth(), 1);
        QCOMPARE(rig.state->phase(), AppPhase::booting);
        QVERIFY(!rig.state->settings().setup().noSourceMode());
    }

    // An extra TV account: the name is asked first, the button says "Add account", and the page
    // closes once the account joins.
    void extraTvAccount()
    {
        SignInRig rig;
        FakeXtreamServer main;
        FakeXtreamServer extra;
        extra.setLogin(QStringLiteral("bob"), QStringLiteral("pw2"));
        QVERIFY(awaitTask(rig.state->accounts().loginSource(ProviderConfig::xtream(main.server(), main.username(), main.password()))).ok());
        LoginScreen::Flags live;
        live.addingLiveAccount = true;
        rig.nav->setRoot(new QWidget);
        auto *page = new LoginScreen(rig.services, live, rig.nav);
        QCoro::Task<QVariant> pushed = rig.nav->push(page);
        rig.scope->show();
        KitTest::activate(rig.scope.get());
        SignInRig::settle();
        QCOMPARE(page->view(), LoginScreen::View::form);
        QCOMPARE(page->form()->signIn->text(), QStringLiteral("Add account"));
        QVERIFY(page->form()->name->isVisible());
        QVERIFY(page->form()->close->isVisible());
        QVERIFY(!page->form()->back->isVisible());
        typeInto(page->form()->name, QStringLiteral("Sports"));
        typeInto(page->form()->address->field(), extra.server());
        typeInto(page->form()->username, QStringLiteral("bob"));
        typeInto(page->form()->password, QStringLiteral("pw2"));
        QPointer<LoginScreen> watched(page);
        QTest::mouseClick(page->form()->signIn, Qt::LeftButton);
        QVERIFY(awaitTask(std::move(pushed)).ok()); // the page closed itself
        QCOMPARE(rig.nav->depth(), 1);
        QCOMPARE(rig.state->accounts().liveExtras().size(), 1);
        QCOMPARE(rig.state->accounts().liveExtras().first().name(), QStringLiteral("Sports"));
    }
};

LURO_TEST(LoginScreenFlows)
#include "tst_login_screen.moc"
