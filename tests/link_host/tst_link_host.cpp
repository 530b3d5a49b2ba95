/*
 * Exercises linking between a TV and another device from both ends: the side that receives and
 * asks a person to allow a pairing, and the side that finds a TV, pairs and sends commands. Two
 * clocks run side by side: dialog and search timers move when a test advances them by hand, while
 * link traffic takes real time and is waited for with QTRY macros of up to 20 s. Operations that
 * need a person are started without blocking, so the test can press keys while they are pending.
 * Key presses go to whatever has the focus, so tests first wait for the expected button to get it.
 */
#include "host_rig.h"

#include "support/await.h"
#include "support/fake_link.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/link/family_services.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/link/link_dialogs.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/link/remote_hands.h"
#include "ui/screens/link/tv_link.h"

#include <QApplication>
#include <QLayout>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Sends the key to the focused widget, not to a named button, so the caller must wait for the
// focus first. A failed QVERIFY here leaves this helper alone; the calling test fails but runs on.
void key(Qt::Key k)
{
    QWidget *to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClick(to, k);
    // Handles the events the key press queued, so that callers can check the new focus or
    // visibility on the next line.
    QCoreApplication::processEvents();
}

// Whether some pixel of the area (in the picture's coordinates) is near the colour.
bool shows(const QImage &picture, const QRect &area, const QColor &colour)
{
    // Clipping keeps pixelColor() within the picture. An area wholly outside it becomes empty, the
    // loops do not run and the answer is false.
    const QRect inside = area.intersected(picture.rect());
    // QRect's right() and bottom() are the last pixels inside, hence <=. Every second pixel is
    // sampled: an area 40 by 20 at (100, 50) gives x 100 to 138 and y 50 to 68, 200 samples at
    // most. A line one pixel wide can fall between them.
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            if (Screenshots::near(picture.pixelColor(x, y), colour, 30))
                return true;
        }
    }
    return false;
}

// Saves the window's picture and checks the dialog's panel, its code or title and the scrim.
void shoot(HostRig &rig, QWidget *dialog, QWidget *mark, const QColor &markColour, const QString &name)
{
    QCoreApplication::processEvents();
    const QImage picture = rig.scope->grab().toImage();
    // grab() gives a picture in device pixels, so the widget's size has to be scaled by the pixel
    // ratio before the two can be equal.
    QCOMPARE(picture.size(), rig.scope->size() * rig.scope->devicePixelRatio());
    // The width in the name keeps the rows of a data-driven test apart: a picture 1280 wide named
    // "picker" is saved as link-picker-1280.png, and the 1920 one does not overwrite it.
    QVERIFY(picture.save(Screenshots::dir() + QStringLiteral("/link-%1-%2.png").arg(name).arg(picture.width())));
    // The scrim darkens the page at the corner; the panel is on the surface colour; the mark
    // wears its colour.
    QVERIFY(picture.pixelColor(4, picture.height() - 4).lightness() < N3::bg().lightness() + 1);
    // The dialog has to be an OverlayBase, as the cast result is used directly. The panel and the
    // mark must also sit somewhere below the scope, because mapTo() works towards an ancestor.
    auto *panel = qobject_cast<OverlayBase *>(dialog)->panel();
    const QRect panelArea(panel->mapTo(rig.scope, QPoint(0, 0)), panel->size());
    QVERIFY(Screenshots::near(picture.pixelColor(panelArea.left() + 12, panelArea.top() + 6), N3::surface(), 24));
    QVERIFY(shows(picture, QRect(mark->mapTo(rig.scope, QPoint(0, 0)), mark->size()), markColour));
}

} // namespace

// Tests the receiving end: the host's upkeep of the link, its approval dialog, and a command that
// travels from a paired phone to the hands that carry it out.
class TestLinkHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row, so the 720p
    // and 1080p runs do not share a home.
    void init() { TestEnv::freshHome(); }

    // The host starts receiving after its first frame, keeps it in step every 30 s and acts on a
    // notification only when one of the watched values changed.
    void receiving()
    {
        HostRig rig;
        LuroLink &link = rig.state().link();
        QVERIFY(rig.host->started());
        QTRY_VERIFY_WITH_TIMEOUT(link.receiving(), 20000);
        QCOMPARE(link.name(), QHostInfo::localHostName().isEmpty() ? QStringLiteral("Luro") : QHostInfo::localHostName());
        // The first notification counts as a change. The second one brings the same values and
        // must leave the count at 1; switching Kids mode on then takes it to 2.
        rig.state().notifyListeners();
        const int changes = rig.host->changes();
        QCOMPARE(changes, 1);
        rig.state().notifyListeners();
        QCOMPARE(rig.host->changes(), changes);
        rig.setKids(true);
        QCOMPARE(rig.host->changes(), changes + 1);

        // Stops the link without going through the host while the setting still allows receiving,
        // so that the periodic check has a difference to put right.
        awaitTask(link.stopReceiving());
        QVERIFY(!link.receiving());
        rig.timers().advance(LinkHost::kResync);
        QTRY_VERIFY_WITH_TIMEOUT(link.receiving(), 20000);
        // With the setting off, the same periodic check must work the other way and end the
        // receiving.
        awaitTask(rig.state().settings().setup().setLinkReceive(false));
        rig.timers().advance(LinkHost::kResync);
        QTRY_VERIFY_WITH_TIMEOUT(!link.receiving(), 20000);
    }

    // Parent alerts go off as Kids mode comes on; a change that keeps Kids mode off leaves them.
    void alertsOffInKidsMode()
    {
        HostRig rig;
        FamilyRemote &alerts = rig.state().familyRemote();
        // The expected value is an optional, so the comparison fails both for a false answer and
        // for a task that ended without one.
        QCOMPARE(awaitTask(alerts.setEnabled(true)).value, std::optional<bool>(true));
        QVERIFY(alerts.enabled());
        // This notification comes with Kids mode still off. Without it, a host that switched the
        // alerts off at any notification would pass the test too.
        awaitTask(rig.state().settings().setup().setLinkReceive(false));
        rig.state().notifyListeners();
        QVERIFY(alerts.enabled());
        rig.setKids(true);
        QTRY_VERIFY_WITH_TIMEOUT(!alerts.enabled(), 20000);
    }

    // No dialog in Kids mode; a dialog left alone refuses after 120 s; one answered elsewhere
    // goes; Allow reached with the arrows answers yes.
    void approval()
    {
        HostRig rig;
        rig.setKids(true);
        // The request is shared between the test and the host, so its answer can still be read
        // here once the dialog is gone.
        auto kids = std::make_shared<LinkPairRequest>(QStringLiteral("Ann's phone"), QStringLiteral("123456"));
        rig.host->askAllow(kids);
        // There is no wait before this check: in Kids mode askAllow() has to settle the request
        // before it returns.
        QVERIFY(kids->answered());
        QVERIFY(!rig.host->approval());
        rig.setKids(false);

        auto alone = std::make_shared<LinkPairRequest>(QStringLiteral("Ann's phone"), QStringLiteral("123456"));
        rig.host->askAllow(alone);
        QVERIFY(rig.host->approval());
        // Refuse gets the focus first, so a stray press of Enter cannot let a device in.
        QTRY_VERIFY(rig.host->approval()->refuseButton()->hasFocus());
        QCOMPARE(rig.host->approval()->titleLabel()->text(), QStringLiteral("Let Ann's phone send to this TV?"));
        QCOMPARE(rig.host->approval()->findChild<QLabel *>("link-code")->text(), QStringLiteral("123 456"));
        // 119 s and then 1 s make exactly 120 s, which pins the limit from both sides: still open
        // just before it, answered when it is reached.
        rig.timers().advance(119s);
        QVERIFY(!alone->answered());
        rig.timers().advance(1s);
        QTRY_VERIFY(alone->answered());
        QTRY_VERIFY(!rig.host->approval());

        auto cancelled = std::make_shared<LinkPairRequest>(QStringLiteral("Ann's phone"), QStringLiteral("654321"));
        rig.host->askAllow(cancelled);
        QVERIFY(rig.host->approval());
        cancelled->answer(false); // the phone cancelled
        QTRY_VERIFY(!rig.host->approval());

        auto allowed = std::make_shared<LinkPairRequest>(QStringLiteral("Ann's phone"), QStringLiteral("111222"));
        rig.host->askAllow(allowed);
        // The condition is evaluated again and again, so it tests approval() for null before
        // asking for its button.
        QTRY_VERIFY(rig.host->approval() && rig.host->approval()->refuseButton()->hasFocus());
        key(Qt::Key_Right);
        QVERIFY(rig.host->approval()->allowButton()->hasFocus());
        rig.timers().advance(800ms); // the safe choice leaves a choice already made alone
        QVERIFY(rig.host->approval()->allowButton()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(allowed->answered());
        // The awaitable's type is taken with decltype, and it enters the coroutine as a parameter
        // because parameters are copied or moved into the coroutine's frame, while a capture would
        // stay in the lambda object. A coroutine is needed at all because co_await cannot stand in
        // an ordinary test function. A missing value counts as a no.
        auto wait = allowed->result().wait();
        QVERIFY(awaitTask([](decltype(wait) w) -> QCoro::Task<bool> { co_return co_await w; }(wait)).value.value_or(false));
    }

    void approvalPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void approvalPicture()
    {
        QFETCH(QSize, size);
        HostRig rig(size);
        auto request = std::make_shared<LinkPairRequest>(QStringLiteral("Ann's phone"), QStringLiteral("482913"));
        rig.host->askAllow(request);
        // Waiting for the focus before the picture is taken means the dialog is up and has settled
        // on its first button.
        QTRY_VERIFY(rig.host->approval() && rig.host->approval()->refuseButton()->hasFocus());
        shoot(rig, rig.host->approval(), rig.host->approval()->findChild<QLabel *>("link-code"), N3::accent(), "approval");
        rig.host->approval()->close(false);
    }

    // A phone pairs with the TV for real, the person here allowing it with the keys, and its
    // sealed "key" command is pressed on this device.
    void sealedKeyEndToEnd()
    {
        HostRig rig;
        QTRY_VERIFY_WITH_TIMEOUT(rig.state().link().receiving(), 20000);
        PeerSide &phone = rig.peer();
        // Phone and TV run in this one process, so the pairing is started and the event loop left
        // free to serve both ends.
        const auto started = startTask(phone.link->pairStart(rig.tvDevice()));
        QTRY_VERIFY_WITH_TIMEOUT(started->finished, 20000);
        // There are two layers here: the outer value says the task produced a result, the inner
        // one that a pairing has begun. Both are checked before the double dereference.
        QVERIFY(started->ok() && *started->value);
        const LinkPairing pairing = **started->value;
        // Finishing depends on the person's answer, so this task stays pending until the keys
        // below choose Allow. Awaiting it here would block the test before it could press them.
        const auto finished = startTask(phone.link->pairFinish(pairing));
        QTRY_VERIFY_WITH_TIMEOUT(rig.host->approval(), 20000);
        // The dialog must show the very code the phone holds, since comparing the two is how the
        // person knows which device is asking.
        QCOMPARE(rig.host->approval()->findChild<QLabel *>("link-code")->text(), spacedCode(pairing.code));
        QTRY_VERIFY(rig.host->approval()->refuseButton()->hasFocus());
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(finished->finished, 20000);
        QVERIFY(finished->value && finished->value->ok);

        const auto sent = startTask(phone.link->send(rig.tvDevice(), QJsonObject{{"do", "key"}, {"k", "up"}}));
        QTRY_VERIFY_WITH_TIMEOUT(sent->finished, 20000);
        QVERIFY(sent->value);
        QVERIFY2(sent->value->ok, qPrintable(sent->value->why));
        // The whole list is compared, so a command carried out twice would fail as surely as one
        // that got lost.
        QCOMPARE(rig.hands->calls, QStringList{"key:up"});
    }
};

// Tests the sending end with a second device: the wording of refusals, the TV picker, and the
// dialog that waits while the TV decides.
class TestSendSide : public QObject
{
    Q_OBJECT

    // Ends the three discovery passes of the picker.
    static void endSearch(HostRig &rig)
    {
        // Each pass first gives 50 ms of real time for answers to arrive over the network, and
        // then moves the timers 500 ms to end the pass. In the other order a pass could close
        // before its answers were read.
        for (int pass = 0; pass < 3; ++pass) {
            QTest::qWait(50);
            rig.timers().advance(500ms);
        }
        ManualTimers::settle();
    }

private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    void why_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("sentence");
        // Each row pairs a reason from the TV with the sentence shown for a TV named Lounge.
        // Several reasons share one sentence: "off" and "not_ready" ask for sign-in, "busy" and
        // "expired" say it could not be reached.
        QTest::newRow("not found") << "not_found" << "Lounge doesn't have this. It needs the same TV account.";
        QTest::newRow("kids") << "kids" << "Lounge is in Kids mode.";
        QTest::newRow("no box") << "no_box" << "Select a search or text box on Lounge first.";
        QTest::newRow("off") << "off" << "Lounge is not ready. Open Luro on it and sign in.";
        QTest::newRow("not ready") << "not_ready" << "Lounge is not ready. Open Luro on it and sign in.";
        QTest::newRow("no player") << "no_player" << "Open a video first to change subtitles.";
        QTest::newRow("busy") << "busy" << "Couldn't reach Lounge. Is Luro open on it?";
        QTest::newRow("expired") << "expired" << "Couldn't reach Lounge. Is Luro open on it?";
    }
    void why()
    {
        QFETCH(QString, reason);
        QFETCH(QString, sentence);
        QCOMPARE(TvLink::linkWhy(reason, QStringLiteral("Lounge")), sentence);
    }

    // The picker searches, lists the TV as not paired yet with the focus on its button, and
    // pairing with it shows the code until the TV allows it; Back does not close the wait.
    void pickAndPair_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void pickAndPair()
    {
        QFETCH(QSize, size);
        HostRig rig(size);
        // Asking the rig for its peer brings the second device into play. nothingFound() does not
        // do so, and its search ends empty.
        PeerSide &tv = rig.peer();
        // One task covers searching, choosing and pairing, so it stays pending through both
        // dialogs and finishes after the TV's answer near the end of the test.
        const auto picked = startTask(TvLink::pickTv(rig.pages->top()));
        TvPicker *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = rig.pages->findChild<TvPicker *>()), 20000);
        QCOMPARE(picker->titleLabel()->text(), QStringLiteral("Send to TV"));
        QVERIFY(picker->findChild<QWidget *>("tv-picker-searching"));
        QVERIFY(!picker->lookAgainButton()->isVisible());
        // A datagram lost on a loaded machine is looked for again, as a user would.
        for (int attempt = 0; attempt < 10 && !(picker->found() && !picker->found()->isEmpty()); ++attempt) {
            if (picker->found())
                picker->look();
            endSearch(rig);
        }
        QTRY_VERIFY(picker->found() && picker->found()->size() == 1);
        QTRY_VERIFY(picker->findChild<QLabel *>("tv-picker-unpaired"));
        auto *pick = picker->findChild<QPushButton *>("tv-picker-pick");
        QTRY_VERIFY(pick->hasFocus());
        QCOMPARE(pick->text(), QStringLiteral("Send"));
        QVERIFY(picker->lookAgainButton()->isVisible());
        shoot(rig, picker, picker->findChild<QLabel *>("tv-picker-name"), N3::text(), "picker");

        key(Qt::Key_Return);
        PairWaitDialog *wait = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((wait = rig.pages->findChild<PairWaitDialog *>()), 20000);
        // The dialog opens on this side before the request has necessarily reached the TV, so the
        // request is waited for before its code is compared.
        QTRY_VERIFY_WITH_TIMEOUT(!tv.requests.isEmpty(), 20000);
        QCOMPARE(wait->findChild<QLabel *>("link-code")->text(), spacedCode(tv.requests.first()->code()));
        QCOMPARE(wait->titleLabel()->text(), QStringLiteral("Pair with Bedroom TV"));
        QTRY_VERIFY(wait->cancelButton()->hasFocus());
        shoot(rig, wait, wait->findChild<QLabel *>("link-code"), N3::accent(), "pair-wait");
        key(Qt::Key_Escape);
        // key() has already handled the pending events, so a dialog that closed on Escape would be
        // hidden by now.
        QVERIFY(wait->isVisible());
        tv.requests.first()->answer(true);
        QTRY_VERIFY_WITH_TIMEOUT(picked->finished, 20000);
        // The outer value means the task ended normally, the inner one that a TV was chosen and
        // paired.
        QVERIFY(picked->value && *picked->value);
        QCOMPARE((*picked->value)->name, QStringLiteral("Bedroom TV"));
        QVERIFY(rig.state().link().isPaired((*picked->value)->id));
    }

    // Nothing found: the sentence and "Look again"; Cancel gives none and starts no pairing.
    void nothingFound_data() { pickAndPair_data(); }
    void nothingFound()
    {
        QFETCH(QSize, size);
        HostRig rig(size);
        // The second argument changes the picker's purpose: with true its title reads "Phone
        // remote", without it "Send to TV".
        const auto picked = startTask(TvLink::pickTv(rig.pages->top(), true));
        TvPicker *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = rig.pages->findChild<TvPicker *>()), 20000);
        QCOMPARE(picker->titleLabel()->text(), QStringLiteral("Phone remote"));
        endSearch(rig);
        QTRY_VERIFY(picker->found() && picker->found()->isEmpty());
        auto *none = picker->findChild<QLabel *>("tv-picker-none");
        QVERIFY(none && none->text().startsWith(QStringLiteral("No TV found")));
        QTRY_VERIFY(picker->cancelButton()->hasFocus());
        QVERIFY(picker->lookAgainButton()->isVisible());
        shoot(rig, picker, picker->titleLabel(), N3::text(), "picker-empty");
        // Look again stands to the left of Cancel. Going there and back checks both directions
        // before Return presses Cancel.
        key(Qt::Key_Left);
        QVERIFY(picker->lookAgainButton()->hasFocus());
        key(Qt::Key_Right);
        QVERIFY(picker->cancelButton()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(picked->finished);
        // Cancelling is an ordinary result: the task does give a value, and that value holds no
        // TV.
        QVERIFY(picked->value && !*picked->value);
    }

    // A pairing refused on the TV gives "{0} did not pair"; one cancelled here and confirmed by
    // the TV gives nothing.
    void refusedAndCancelled()
    {
        HostRig rig;
        PeerSide &tv = rig.peer();
        const auto refused = startTask(TvLink::pair(rig.pages->top(), tv.device()));
        QTRY_VERIFY_WITH_TIMEOUT(!tv.requests.isEmpty(), 20000);
        tv.requests.last()->answer(false);
        QTRY_VERIFY_WITH_TIMEOUT(refused->finished, 20000);
        QVERIFY(refused->value && !*refused->value);
        QTRY_VERIFY(SnackBar::current(rig.scope));
        QCOMPARE(SnackBar::current(rig.scope)->text(), QStringLiteral("Bedroom TV did not pair"));
        // Clears the first pairing's message, so that the check for no message at the end of the
        // test can be met by the second pairing alone.
        SnackBar::hide(rig.scope);

        rig.timers().advance(11s); // past the TV's pause between pairings from one address
        const auto cancelled = startTask(TvLink::pair(rig.pages->top(), tv.device()));
        PairWaitDialog *wait = nullptr;
        // The visibility check also keeps the first pairing's dialog from being accepted here if
        // it is closed but not yet deleted.
        QTRY_VERIFY_WITH_TIMEOUT((wait = rig.pages->findChild<PairWaitDialog *>()) && wait->isVisible(), 20000);
        QTRY_VERIFY(wait->cancelButton()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled->finished, 20000);
        QVERIFY(cancelled->value && !*cancelled->value);
        QVERIFY(!SnackBar::current(rig.scope));
    }
};

// The sending side over scripted devices: the player's hooks and the one-time parent approval.
class TestSendHooks : public QObject
{
    Q_OBJECT

    struct Rig
    {
        FakeLink *link = nullptr;
        std::unique_ptr<ContentRig> content;
        AppScope *scope = nullptr;
        Navigator *pages = nullptr;

        Rig()
        {
            // The callback runs while the state is being put together and swaps in the scripted
            // link. The state's parts own it; the plain pointer, taken before the move, is kept
            // just for the tests to script it and read what was sent.
            content = std::make_unique<ContentRig>(true, [this](AppStateParts &parts) {
                auto fake = std::make_unique<FakeLink>();
                link = fake.get();
                parts.link = std::move(fake);
            });
            scope = new AppScope(*content->state);
            pages = new Navigator;
            pages->setRoot(new QWidget);
            scope->layout()->addWidget(new TvGroup(pages, scope));
            scope->resize(1280, 720);
            KitTest::activate(scope);
        }
        ~Rig()
        {
            // The scope goes first, while content is still alive, because members are destroyed
            // after this body. Settling afterwards lets work left over from the widgets finish
            // before the state goes too.
            delete scope;
            ManualTimers::settle();
        }
    };

private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // The player's send hook hands the command to the device and its reply back.
    void playerHooks()
    {
        Rig rig;
        // The scripted reply is a refusal with data, so the test shows that the reason and the
        // profile both survive the way back, not just a plain success.
        rig.link->add("tv1", "Lounge", ScriptedPeer::replying(R"({"ok":false,"why":"kids","data":{"profile":"p1"}})"));
        const PlayerLinks links = TvLink::playerLinks(*rig.link);
        QVERIFY(links.pickTv && links.send && links.approveKidsHandoff && links.why);
        const LinkDevice tv = rig.link->devices.first().device;
        // The hook takes the player's own device type, so the link's device is copied over field
        // by field.
        const auto reply = awaitTask(links.send(TvDevice{tv.id, tv.name, tv.address, tv.port}, QJsonObject{{"do", "play"}}));
        QVERIFY(reply.value);
        QCOMPARE(reply.value->why, QStringLiteral("kids"));
        QCOMPARE(reply.value->data.value("profile").toString(), QStringLiteral("p1"));
        QCOMPARE(rig.link->commandsTo("tv1"), QStringList{"play"});
        QCOMPARE(links.why("kids", "Lounge"), QStringLiteral("Lounge is in Kids mode."));
    }

    // Declined: nothing is sent. Approved with a PIN: the hand-off carries the PIN and the
    // refusal's profile and account, and its reply comes back.
    void parentApproval()
    {
        Rig rig;
        rig.link->add("tv1", "Lounge", ScriptedPeer::replying(R"({"ok":true,"why":""})"));
        const LinkDevice tv = rig.link->devices.first().device;
        const QJsonObject play{{"do", "play"}, {"key", "live:k9"}, {"posMs", 0}};
        // What the TV is taken to have answered to the play command. Its profile and account have
        // to turn up again in the hand-off.
        const LinkReply refusal{.ok = false, .why = "kids", .data = QJsonObject{{"profile", "p1"}, {"account", "a1"}}};

        const auto declined = startTask(TvLink::approveKidsHandoff(rig.pages->top(), tv, play, refusal));
        QWidget *ask = nullptr;
        QTRY_VERIFY((ask = rig.pages->findChild<QWidget *>("handoff-ask")) && ask->isVisible());
        QCOMPARE(ask->findChild<QLabel *>("dialog-title")->text(), QStringLiteral("Play on Lounge?"));
        QTRY_VERIFY(ask->findChild<QPushButton *>("handoff-cancel")->hasFocus());
        // Cancel holds the focus when the question opens, so Return alone declines.
        key(Qt::Key_Return);
        QTRY_VERIFY(declined->finished);
        QCOMPARE(declined->value->why, QStringLiteral("cancelled"));
        QVERIFY(rig.link->sent.isEmpty());

        const auto approved = startTask(TvLink::approveKidsHandoff(rig.pages->top(), tv, play, refusal));
        // The first question has been closed, so the widget is looked up afresh and must be
        // visible before keys are sent.
        QTRY_VERIFY((ask = rig.pages->findChild<QWidget *>("handoff-ask")) && ask->isVisible());
        QTRY_VERIFY(ask->findChild<QPushButton *>("handoff-cancel")->hasFocus());
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        RemoteParentPinDialog *pad = nullptr;
        QTRY_VERIFY((pad = rig.pages->findChild<RemoteParentPinDialog *>()) && pad->isVisible());
        QCOMPARE(pad->findChild<QLabel *>("parent-pin-title")->text(), QStringLiteral("Approve this programme"));
        // Closing the pad with a PIN stands for entering it; the pad's own keys are not tested
        // here.
        pad->close(QStringLiteral("4321"));
        QTRY_VERIFY(approved->finished);
        QVERIFY(approved->value && approved->value->ok);
        QCOMPARE(rig.link->sent.size(), 1);
        const QJsonObject sent = rig.link->sent.first().second;
        // The hand-off is the play command under another name with the approval added: "do" turns
        // from "play" into "parent-handoff", "key" stays "live:k9", and the PIN, profile and
        // account are new.
        QCOMPARE(sent.value("do").toString(), QStringLiteral("parent-handoff"));
        QCOMPARE(sent.value("key").toString(), QStringLiteral("live:k9"));
        QCOMPARE(sent.value("pin").toString(), QStringLiteral("4321"));
        QCOMPARE(sent.value("profile").toString(), QStringLiteral("p1"));
        QCOMPARE(sent.value("account").toString(), QStringLiteral("a1"));
    }
};

// The waiting dialog when the TV does not confirm a cancellation: it stays with the note and
// still closes with the outcome; an outcome that comes while the cancellation is being
// confirmed is kept and closes it once the cancellation fails.
class TestPairWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    void unconfirmedCancel()
    {
        HostRig rig;
        const LinkPairing refusesCancels{LinkDevice{"tv9", "Den TV", "127.0.0.2", 47820}, "123456", QByteArray(32, 's'), false};
        // The dialog and the test share this outcome, so the test can play the TV's part and
        // settle it whenever the case calls for it.
        SharedOutcome<LinkReply> first;
        auto *wait = new PairWaitDialog(rig.state().link(), refusesCancels, first);
        // Stays empty until the dialog reports that it has finished, which tells a dialog still
        // open from one closed with a refusal.
        std::optional<LinkReply> closedWith;
        QObject::connect(wait, &PairWaitDialog::finished, [&closedWith](LinkReply reply) { closedWith = reply; });
        wait->showOver(rig.pages->top());
        QTRY_VERIFY(wait->cancelButton()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(wait->cancelFailed());
        QVERIFY(!wait->cancelling());
        QVERIFY(wait->noteLabel()->text().startsWith(QStringLiteral("Couldn't confirm cancellation.")));
        QVERIFY(wait->isVisible());
        // The person pressed Cancel, yet the TV went ahead and paired. The dialog must report that
        // real outcome, not a cancellation.
        first.succeed(LinkReply{.ok = true, .why = {}, .data = {}});
        QTRY_VERIFY(closedWith);
        QVERIFY(closedWith->ok);

        // A TV that takes the cancellation and never answers it, until it drops the connection.
        QTcpServer silent;
        // Port 0 lets the system choose a free port. The server must be listening before the
        // pairing below is built, as that reads the port from it.
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        const LinkPairing slow{LinkDevice{"tv9", "Den TV", "127.0.0.2", silent.serverPort()}, "654321", QByteArray(32, 's'), true};
        SharedOutcome<LinkReply> second;
        auto *late = new PairWaitDialog(rig.state().link(), slow, second);
        // Without this reset the first dialog's reply would still be here, and the wait for the
        // second one would pass at once.
        closedWith.reset();
        QObject::connect(late, &PairWaitDialog::finished, [&closedWith](LinkReply reply) { closedWith = reply; });
        late->showOver(rig.pages->top());
        QTRY_VERIFY(late->cancelButton()->hasFocus());
        key(Qt::Key_Return);
        // A waiting connection proves that the cancellation has gone out and is now without an
        // answer, the state the next checks rely on.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        QVERIFY(late->cancelling());
        QVERIFY(!late->cancelButton()->isEnabled());
        QCOMPARE(late->cancelButton()->text(), QStringLiteral("Cancelling…"));
        // The outcome succeeds as a task but carries a refusal. It arrives while the cancellation
        // is open, so it is kept in lateResult() and the dialog stays.
        second.succeed(LinkReply::refused(QStringLiteral("refused")));
        QTRY_VERIFY(late->lateResult());
        QVERIFY(late->isVisible());
        // Deleting the socket closes the connection, so the cancellation fails and the reply kept
        // earlier closes the dialog.
        delete silent.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(closedWith, 20000);
        QCOMPARE(closedWith->why, QStringLiteral("refused"));
    }
};

// Registers the four classes with the test program. The moc include that follows is needed because
// classes with Q_OBJECT are defined in this .cpp.
LURO_TEST(TestLinkHost)
LURO_TEST(TestSendHooks)
LURO_TEST(TestPairWait)
LURO_TEST(TestSendSide)

#include "tst_link_host.moc"
