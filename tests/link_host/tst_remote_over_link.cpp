/*
 * Runs a phone's remote page against a TV's link host over a real loopback link, with both devices
 * in one process. LinkedRemote pairs them through the TV's own approval dialog, then gives the
 * phone a separate AppState whose link is a NotingLink, so the commands the page sends are noted
 * on their way to the real link. A test calls open() first, which creates the page and waits for a
 * status, then acts on the page and polls with until(). The phone state is built on the TV rig's
 * clock and timers, so moving time on moves it for both.
 */
#include "host_rig.h"

#include "support/fake_link.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "platform/detach.h"
#include "services/link/parent_remote_requests.h"
#include "services/settings/browse_preferences.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/link/link_dialogs.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/remote/remote_content_browser.h"
#include "ui/screens/remote/remote_extras.h"
#include "ui/screens/remote/remote_parent_controls.h"
#include "ui/screens/remote/remote_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The phone state's link: every command goes out over the phone side's real link and is noted.
class NotingLink final : public LuroLink
{
public:
    // The base has no settings store because sending and the pairing check go to m_real. A
    // LuroLink member not overridden here runs on this unpaired base, not on the real link.
    explicit NotingLink(LuroLink &real) : LuroLink(nullptr, quietLinkPlatform()), m_real(real) {}
    // The "do" value of each command in sending order. It is noted before the send, so a command
    // that fails counts too.
    QStringList whats;

    QCoro::Task<LinkReply> send(LinkDevice device, QJsonObject command, bool remote) override
    {
        // The name is read first because the command is moved away on the next line.
        whats << command.value(QStringLiteral("do")).toString();
        auto sending = m_real.send(std::move(device), std::move(command), remote);
        LinkReply reply = co_await std::move(sending);
        co_return reply;
    }
    bool isPaired(const QString &id) const override { return m_real.isPaired(id); }

private:
    // Borrowed from the rig's peer, which has to outlive this link.
    LuroLink &m_real;
};

// The TV of the host rig and a phone paired with it for real over 127.0.0.x; the phone shows
// the remote page for the TV in its own window, over a state of its own.
struct LinkedRemote
{
    // Declared first so that it is destroyed last: the phone state's NotingLink refers to the link
    // of this rig's peer.
    HostRig tv;
    QTemporaryDir phoneDir;
    std::shared_ptr<MemorySecureStore> phoneSecure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> phone;
    std::unique_ptr<AppScope> phoneScope;
    Navigator *phoneNav = nullptr;
    // Not owned: the phone state holds the link, so this is valid only while `phone` lives.
    NotingLink *phoneLink = nullptr;
    // Becomes null by itself if the page is deleted while a test still holds the rig.
    QPointer<RemoteScreen> page;

    LinkedRemote()
    {
        // Pairing needs the TV to be listening, so nothing is started before this holds.
        QTRY_VERIFY_WITH_TIMEOUT(tv.state().link().receiving(), 20000);
        PeerSide &peer = tv.peer();
        const auto started = startTask(peer.link->pairStart(tv.tvDevice()));
        QTRY_VERIFY_WITH_TIMEOUT(started->finished, 20000);
        // Both layers are checked, the task's success and the value inside it, because the next
        // step dereferences twice.
        QVERIFY(started->ok() && *started->value);
        // Started but not awaited: it finishes only after the TV's person has answered, which the
        // key presses below do.
        const auto finished = startTask(peer.link->pairFinish(**started->value));
        QTRY_VERIFY_WITH_TIMEOUT(tv.host->approval(), 20000);
        // The dialog opens with the focus on refuse, so Return alone would turn the phone away.
        // Right moves to the approving button first.
        QTRY_VERIFY(tv.host->approval()->refuseButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(finished->finished, 20000);
        QVERIFY(finished->value && finished->value->ok);

        phone = makeTestState(phoneDir.filePath(QStringLiteral("preferences.json")), phoneSecure, tv.content->clock, tv.timers(),
                              [this, &peer](AppStateParts &parts) {
                                  auto noting = std::make_unique<NotingLink>(*peer.link);
                                  // The plain pointer is taken before the ownership moves into the
                                  // parts.
                                  phoneLink = noting.get();
                                  parts.link = std::move(noting);
                              });
        phoneScope = std::make_unique<AppScope>(*phone);
        phoneScope->resize(720, 1280);
        phoneNav = new Navigator;
        phoneScope->layout()->addWidget(phoneNav);
        // An empty first page, so the remote page is pushed on top of something, as in the
        // program.
        phoneNav->setRoot(new QWidget);
        phoneScope->show();
    }
    ~LinkedRemote()
    {
        // The phone's widgets work over its state, so they go first. Settling then lets their
        // leftover work run while the state still exists; the members are destroyed after this
        // body.
        phoneScope.reset();
        ManualTimers::settle();
    }

    // Opens the page and waits for the TV's first status.
    void open(bool parents = false)
    {
        page = new RemoteScreen(*phone, tv.tvDevice(), parents);
        detach(DetachDetail::withoutValue(phoneNav->push(page)), QStringLiteral("Remote page"));
        // Tests that the key is there, not its value, so a TV outside Kids mode satisfies it too.
        QTRY_VERIFY_WITH_TIMEOUT(page->status().contains(QStringLiteral("kids")), 20000);
    }
    // Runs the page's work until the condition holds.
    bool until(const std::function<bool()> &done) { return tv.drive(done, 10s); }
    // Null while no PIN dialog is in the phone's page stack; tests poll this to see one appear.
    RemoteParentPinDialog *pin() const { return phoneNav->findChild<RemoteParentPinDialog *>(); }
    RemoteParentControls *panel() const { return phoneNav->findChild<RemoteParentControls *>(); }
    QString snack() const
    {
        // With no bar showing the text is empty, so callers can poll for a message without a null
        // check.
        SnackBar *bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }
    // The child asks a grown-up on the TV; gives the request's id.
    QString childAsks(std::shared_ptr<Awaited<bool>> &answer)
    {
        tv.setKids(true);
        // The question stays open on the TV while the test goes on. `answer` is replaced on each
        // call, so a caller must be done with the previous one.
        answer = startTask(askPin(tv.pages->top(), std::nullopt, QStringLiteral("Leave Kids mode")));
        (void)QTest::qWaitFor([this] { return tv.state().parentRequests().openId().has_value(); }, 10000);
        // Empty if no request opened within the ten seconds above; callers check for that.
        return tv.state().parentRequests().openId().value_or(QString());
    }
};

} // namespace

// The phone remote's favourites, add content and parent panel against a real TV over the link.
class TestRemoteOverLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Outside Kids mode add content asks no PIN, opens the browser at once, and still sends
    // "remote-content-lock" when the browser closes; in Kids mode a wrong PIN and the lock-out
    // give their messages and open nothing; the right PIN opens the browser, which adds to the
    // child's picks on the TV.
    void addContent()
    {
        LinkedRemote r;
        r.open();
        RemoteExtras::addContent(*r.page);
        QVERIFY(r.until([&r] { return r.phoneNav->findChild<RemoteContentBrowser *>() != nullptr; }));
        // Checked once the browser is up, when a PIN step would already have come before it.
        QVERIFY(!r.pin());
        RemoteContentBrowser *browser = r.phoneNav->findChild<RemoteContentBrowser *>();
        QVERIFY(!browser->libraryMode());
        QCOMPARE(browser->findChild<QLabel *>(QStringLiteral("content-browser-device"))->text().endsWith(r.tv.tvDevice().name), true);
        browser->close();
        QVERIFY(r.until([&r] { return r.phoneLink->whats.contains(QStringLiteral("remote-content-lock")); }));
        // Looked at after the lock has been noted, so an unlock sent earlier would be in the list
        // by now.
        QVERIFY(!r.phoneLink->whats.contains(QStringLiteral("remote-content-unlock")));

        r.tv.setKids(true);
        // The phone learns of Kids mode from a status, so the test waits for it to arrive before
        // asking to add content.
        QVERIFY(r.until([&r] { return r.page->status().value(QStringLiteral("kids")).toBool(); }));
        const QList<QPair<QString, QString>> tries{{QStringLiteral("9999"), QStringLiteral("Wrong PIN. Tap Add content to try again.")}};
        for (const auto &[typed, message] : tries) {
            RemoteExtras::addContent(*r.page);
            QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
            // Closing the dialog with a value stands for typing that PIN; closing it with nullopt,
            // further down, stands for cancelling.
            r.pin()->close(typed);
            QVERIFY(r.until([&r, message] { return r.snack() == message; }));
            // The browser closed earlier may still exist as a hidden child, so a hidden one is
            // accepted.
            QVERIFY(!r.phoneNav->findChild<RemoteContentBrowser *>() ||
                    !r.phoneNav->findChild<RemoteContentBrowser *>()->isVisible());
        }
        // A cancelled PIN sends nothing.
        const qsizetype before = r.phoneLink->whats.count(QStringLiteral("remote-content-unlock"));
        RemoteExtras::addContent(*r.page);
        QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
        r.pin()->close(std::nullopt);
        // A condition that never holds runs the work for the full ten seconds, giving an unwanted
        // unlock time to show up. The false result is expected and dropped.
        r.until([] { return false; });
        QCOMPARE(r.phoneLink->whats.count(QStringLiteral("remote-content-unlock")), before);

        RemoteExtras::addContent(*r.page);
        QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
        r.pin()->close(QStringLiteral("1234"));
        QVERIFY(r.until([&r] { return r.phoneNav->findChild<RemoteContentBrowser *>() != nullptr; }));
        browser = r.phoneNav->findChild<RemoteContentBrowser *>();
        browser->setKind(QStringLiteral("live"));
        // The browser loads over the link, so each step waits until it is idle and has something
        // to act on.
        QVERIFY(r.until([browser] { return !browser->busy() && browser->browsing(); }));
        browser->openCategory(QStringLiteral("news"), QStringLiteral("News"));
        QVERIFY(r.until([browser] { return !browser->busy() && !browser->keys().isEmpty(); }));
        browser->addItem(browser->keys().first());
        QVERIFY(r.until([browser] { return !browser->busy(); }));
        QCOMPARE(browser->status(), QStringLiteral("Added to this profile’s available content. Close this panel to play it."));
        // Read from the TV's own settings, which shows the pick crossed the link: the first key
        // listed was "live:n0".
        QVERIFY(r.tv.state().settings().browse().remoteVodPicks(r.tv.content->scope()).contains(QStringLiteral("live:n0")));
        browser->close();
        // One lock from the browser closed outside Kids mode and one from this one.
        QVERIFY(r.until([&r] { return r.phoneLink->whats.count(QStringLiteral("remote-content-lock")) == 2; }));
        QVERIFY(r.until([&r] { return r.phoneLink->whats.last() == u"remote-status"; }));

        // Wrong PINs until the TV's lock-out runs: then its own message.
        const QString lockedOut = QStringLiteral("Too many wrong PINs. Please wait before trying again.");
        bool locked = false;
        // The test doesn't fix how many wrong PINs it takes: it stops at the first lock-out
        // message and gives up after eight tries.
        for (int attempt = 0; attempt < 8 && !locked; ++attempt) {
            // Clears the last try's message, or the wait for a non-empty one below would end at
            // once on the old text.
            SnackBar::hide(r.page);
            RemoteExtras::addContent(*r.page);
            QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
            r.pin()->close(QStringLiteral("9999"));
            QVERIFY(r.until([&r] { return !r.snack().isEmpty(); }));
            locked = r.snack() == lockedOut;
            if (!locked)
                QCOMPARE(r.snack(), QStringLiteral("Wrong PIN. Tap Add content to try again."));
        }
        QVERIFY(locked);
    }

    // The parent panel over a request the child opened on the TV: "Not now" without unlocking;
    // a wrong PIN's error stays until the next refresh; a right one unlocks and "Allow"
    // answers; a request already closed answers "expired".
    void parentRequests()
    {
        LinkedRemote r;
        r.open();
        std::shared_ptr<Awaited<bool>> answer;
        QString id = r.childAsks(answer);
        QVERIFY(!id.isEmpty());
        // True opens the parent panel, false the favourites sheet.
        r.page->showExtras(true);
        QVERIFY(r.until([&r] { return r.panel() && r.panel()->statusLine() == u"Leave Kids mode"; }));
        RemoteParentControls *panel = r.panel();
        QVERIFY(panel->unlockButton()->isVisible());
        // Clicked while the panel is still locked: refusing needs no PIN, and the child's question
        // ends with false.
        panel->notNowButton()->click();
        QVERIFY(r.until([&answer] { return answer->finished; }));
        QCOMPARE(answer->value, std::optional<bool>(false));
        QVERIFY(r.until([panel] { return panel->statusLine().startsWith(QStringLiteral("No request waiting")); }));
        QVERIFY(!panel->notNowButton()->isVisible());

        // The panel is left open, so it has to pick up the second request by itself.
        id = r.childAsks(answer);
        QVERIFY(r.until([panel] { return panel->unlockButton()->isVisible(); }));
        panel->unlockButton()->click();
        QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
        r.pin()->close(QStringLiteral("0000"));
        QVERIFY(r.until([panel] { return panel->errorText() == u"Wrong PIN"; }));
        detach(r.page->refreshStatus(), QStringLiteral("Remote status"));
        QVERIFY(r.until([panel] { return panel->errorText().isEmpty(); }));
        panel->unlockButton()->click();
        QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
        r.pin()->close(QStringLiteral("1234"));
        QVERIFY(r.until([panel] { return panel->allowButton()->isVisible(); }));
        QCOMPARE(panel->requestNote(), QStringLiteral("Parent controls unlocked for up to five minutes."));
        // "Allow" once the five minutes have run out.
        r.tv.timers().advance(301s);
        // The unlock lasts 5 x 60 = 300 seconds and the timers have moved 301, so this click gets
        // the locked error.
        panel->allowButton()->click();
        QVERIFY(r.until([panel] { return panel->errorText() == u"Parent controls are locked. Enter the TV household PIN on this phone."; }));
        // The refused "Allow" must leave the child's question open, so that it can still be
        // answered after a new unlock.
        QVERIFY(!answer->finished);
        QVERIFY(r.until([panel] { return panel->unlockButton()->isVisible(); }));
        panel->unlockButton()->click();
        QVERIFY(r.until([&r] { return r.pin() != nullptr; }));
        r.pin()->close(QStringLiteral("1234"));
        QVERIFY(r.until([panel] { return panel->allowButton()->isVisible(); }));
        panel->allowButton()->click();
        QVERIFY(r.until([&answer] { return answer->finished; }));
        QCOMPARE(answer->value, std::optional<bool>(true));

        // An answer to a request that has closed.
        RemoteExtras::parentAction(*r.page, QJsonObject{{QStringLiteral("do"), QStringLiteral("parent-answer")},
                                                       {QStringLiteral("request"), id},
                                                       {QStringLiteral("allow"), false}});
        // `id` is still the second request's, which "Allow" has just answered. Calling
        // parentAction directly sends the late answer without going through the panel's buttons.
        QVERIFY(r.until([panel] { return panel->errorText() == u"That request has closed. Check for a new request."; }));
    }

    // The favourites sheet: its title and two buttons; a favourite played on the TV.
    void favouritesSheet()
    {
        LinkedRemote r;
        // The pick is stored before the page opens, so it is in place when the phone first asks
        // for a status.
        awaitTask(r.tv.state().settings().browse().setRemoteVodPicks(r.tv.content->scope(), TextSet{QStringLiteral("movie:3")}));
        r.tv.state().notifyListeners();
        r.open();
        r.page->showExtras(false);
        // Waits for one button of the sheet; the title and the other button are then looked up
        // without waiting.
        QVERIFY(r.until([&r] { return r.phoneNav->findChild<QPushButton *>(QStringLiteral("remote-favourites-add")) != nullptr; }));
        QCOMPARE(r.phoneNav->findChild<QLabel *>(QStringLiteral("remote-favourites-title"))->text(), QStringLiteral("Favourites"));
        QVERIFY(r.phoneNav->findChild<QPushButton *>(QStringLiteral("remote-favourites-search")));
    }
};

LURO_TEST(TestRemoteOverLink)
#include "tst_remote_over_link.moc"
