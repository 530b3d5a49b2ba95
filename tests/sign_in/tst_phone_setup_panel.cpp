/*
 * Runs the set-up card through its life without real waiting for its timers: home Wi-Fi pages,
 * relay codes, expiry and sign-in results. PanelRig ties the panel to manual timers, a fake relay
 * and an address that a test can change; the test calls make(), moves the clock with advance() and
 * polls with QTRY checks, because the network work behind the panel still finishes in its own
 * time. The panel reports sign-in details through two callbacks, which record them at once and
 * answer after one manual second. Changes to the rig's platform have to come before make().
 */
#include "support/await.h"
#include "support/fake_setup_relay.h"
#include "support/kit_test.h"
#include "support/loopback_port.h"
#include "support/manual_timers.h"
#include "support/raw_http_client.h"
#include "support/test_registry.h"

#include "services/signin/phone_setup.h"
#include "ui/screens/sign_in/phone_setup_panel.h"

#include <QAbstractButton>
#include <QSslConfiguration>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

// Gives the address as it is when the wait ends, not when it was asked for. The shared pointer is
// held by value, so the address stays valid while the task sleeps.
QCoro::Task<std::optional<QString>> addressAfter(Timers *timers, std::chrono::milliseconds wait,
                                                 std::shared_ptr<std::optional<QString>> address)
{
    // Without a wait the task does not touch the timers, so the address arrives with no advance()
    // from the test.
    if (wait.count() > 0) {
        auto waiting = timers->sleep(wait);
        co_await std::move(waiting);
    }
    // A copy: the task takes what it is given to return.
    const std::optional<QString> now = *address;
    co_return now;
}

// The answer is copied at the call, so changing the rig's flag later does not alter a sign-in that
// is already running.
QCoro::Task<bool> answerAfter(Timers *timers, std::chrono::milliseconds wait, bool answer)
{
    auto waiting = timers->sleep(wait);
    co_await std::move(waiting);
    co_return answer;
}

// A panel over manual timers, the fake relay and a home address the test changes.
struct PanelRig
{
    // addressWait holds up each address answer, which lets a test act in the middle of a start.
    // With port 0 the system picks a free port, and tests read it from localUrl().
    explicit PanelRig(bool offerHomeWifi, std::chrono::milliseconds addressWait = 0ms, quint16 port = 0)
        : timers(clock), address(std::make_shared<std::optional<QString>>(QStringLiteral("192.168.1.20")))
    {
        platform.timers = &timers;
        platform.relayBase = relay.base();
        // The server listens on loopback while the card shows 192.168.1.20. Requests therefore
        // take only the port and path from the URL, not its host.
        platform.local.bindAddress = QHostAddress(QHostAddress::LocalHost);
        platform.local.port = port;
        platform.local.timers = &timers;
        // Reads the shared address anew on each call, so a change made by a test is seen at the
        // panel's next check.
        platform.local.homeAddress = [this, addressWait] { return addressAfter(&timers, addressWait, address); };
        platform.openGuide = [this](QWidget *) { ++guides; };
        this->offerHomeWifi = offerHomeWifi;
    }

    // Builds the panel in a new window. A second call would replace the window and delete the
    // first panel with it.
    PhoneSetupPanel *make()
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 900);
        panel = new PhoneSetupPanel(
            false, offerHomeWifi,
            [this](SetupCode code) {
                // Recorded before the wait, so the list shows a sign-in as soon as it starts and
                // not when it is answered.
                details.append(code);
                return answerAfter(&timers, 1s, detailsAnswer);
            },
            [this](SentLogin login) {
                logins.append(login);
                return answerAfter(&timers, 1s, loginAnswer);
            },
            platform, window.get());
        window->show();
        return panel;
    }

    // QVERIFY2 returns from this helper alone: the failure is recorded, but the calling test goes
    // on to its next line.
    void click(const QString &key)
    {
        auto *button = panel->findChild<QAbstractButton *>(key);
        QVERIFY2(button && button->isVisible(), qPrintable(key));
        button->click();
    }

    // Declared before the timers, which are constructed from it.
    ManualClock clock;
    ManualTimers timers;
    FakeSetupRelay relay;
    std::shared_ptr<std::optional<QString>> address;
    PhoneSetupPanelPlatform platform;
    bool offerHomeWifi = true;
    // Declared after the timers, relay and address, so it is destroyed first and takes the panel
    // with it while they still exist.
    std::unique_ptr<QWidget> window;
    // Owned by the window. It is not cleared when a test deletes the panel, so it must not be used
    // after that.
    PhoneSetupPanel *panel = nullptr;
    QList<SetupCode> details;
    QList<SentLogin> logins;
    bool detailsAnswer = true;
    bool loginAnswer = true;
    int guides = 0;
};

QString tokenOf(const std::optional<QString> &url)
{
    return url ? QUrl(*url).path() : QString();
}

} // namespace

// The phone set-up card on compressed timers: renewals, network changes, relay codes, logins.
class PhoneSetupPanelTest : public QObject
{
    Q_OBJECT
private:
    // Kept for the whole class, while the kit environment below is made anew for each test.
    std::optional<TrustSetupRelay> m_trust;
    std::unique_ptr<KitTest::Environment> m_kit;

private Q_SLOTS:
    void initTestCase() { m_trust.emplace(); }
    void cleanupTestCase() { m_trust.reset(); }
    void init() { m_kit = std::make_unique<KitTest::Environment>(); }
    void cleanup() { m_kit.reset(); }

    // Renewed every 570 s six times; then, when the last run ends, the card says so instead of
    // showing a code whose page no longer answers.
    void renewsSixTimesThenSaysTheCodeRanOut()
    {
        PanelRig rig(true);
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->localUrl());
        QCOMPARE(QUrl(*panel->localUrl()).host(), QStringLiteral("192.168.1.20"));
        QVERIFY(panel->bodyTexts().contains(QStringLiteral("192.168.1.20")));
        QString token = tokenOf(panel->localUrl());
        for (int renewal = 1; renewal <= 6; ++renewal) {
            rig.timers.advance(570s);
            // The URL can be missing for a moment between two runs, so it is tested before the
            // tokens are compared.
            QTRY_VERIFY(panel->localUrl() && tokenOf(panel->localUrl()) != token);
            token = tokenOf(panel->localUrl());
            QCOMPARE(panel->restarts(), renewal);
        }
        // The page of the last run still answers until its 600 s are over.
        const QUrl last(*panel->localUrl());
        // The six renewals are used up, so the same 570 s that renewed before must now leave the
        // token as it is. settle() gives a wrong renewal time to show itself.
        rig.timers.advance(570s);
        ManualTimers::settle();
        QCOMPARE(tokenOf(panel->localUrl()), token);
        QCOMPARE(RawHttpClient::exchange(quint16(last.port()), RawHttpClient::request("GET", last.path().toLatin1())).status,
                 200);
        // 570 + 29 is 599 s, just inside the last run's 600; the 2 s after that bring it to 601.
        rig.timers.advance(29s);
        QVERIFY(panel->localUrl());
        rig.timers.advance(2s);
        QTRY_VERIFY(!panel->localUrl());
        QCOMPARE(panel->bodyTexts(), (QStringList{QStringLiteral("The code ran out."), QStringLiteral("Show a new code")}));
        // Running out must not move the card over to the relay by itself.
        QCOMPARE(rig.relay.newRequests(), 0);

        rig.click(QStringLiteral("phone-setup-new-code"));
        QTRY_VERIFY(panel->localUrl());
        // A code asked for by hand starts the count again, so it has its own six renewals.
        QCOMPARE(panel->restarts(), 0);
    }

    void followsTheNetwork()
    {
        PanelRig rig(true);
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->localUrl());
        *rig.address = QStringLiteral("10.0.0.9");
        rig.timers.advance(3s);
        // value_or() covers the gap between two runs, when there is no URL to read.
        QTRY_COMPARE(QUrl(panel->localUrl().value_or(QString())).host(), QStringLiteral("10.0.0.9"));
        // The network goes: the relay code.
        rig.address->reset();
        rig.timers.advance(3s);
        QTRY_VERIFY(panel->session());
        QVERIFY(!panel->localUrl());
        QVERIFY(panel->bodyTexts().contains(QStringLiteral("Use home Wi-Fi instead")));
    }

    void switchesToTheInternetAndBack()
    {
        PanelRig rig(true);
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->localUrl());
        // Copied now, because the panel drops its URL when the route changes and the port is still
        // needed below.
        const QUrl local(*panel->localUrl());
        rig.click(QStringLiteral("phone-setup-use-internet"));
        QTRY_VERIFY(panel->session());
        QVERIFY(!panel->localUrl());
        QVERIFY(panel->session()->url.startsWith(rig.relay.base() + QStringLiteral("/pair#")));
        // The page of the local run is closed.
        RawHttpClient gone(quint16(local.port()));
        // A refused connection passes, and so does one that is accepted and then closed.
        QVERIFY(!gone.connected() || gone.waitClosed());
        // Address checks stop on the internet route.
        rig.address->reset();
        rig.timers.advance(3s);
        ManualTimers::settle();
        QVERIFY(panel->session());
        *rig.address = QStringLiteral("192.168.1.20");
        // The address is back before this click, since the home route needs one to show a page.
        rig.click(QStringLiteral("phone-setup-use-local"));
        QTRY_VERIFY(panel->localUrl());
        QVERIFY(!panel->session());
    }

    void replacesExpiredRelayCodesSixTimes()
    {
        PanelRig rig(false);
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->session());
        QVERIFY(!panel->bodyTexts().contains(QStringLiteral("Use home Wi-Fi instead")));
        // Seven expiries: the first six are replaced and the seventh ends the series.
        for (int expiry = 1; expiry <= 7; ++expiry) {
            const QString code = panel->session()->code;
            rig.relay.expire(code);
            rig.timers.advance(3s);
            if (expiry <= 6) {
                QTRY_VERIFY(panel->session() && panel->session()->code != code);
            } else {
                // The session is also empty while a replacement is being fetched, so its absence
                // alone would not prove that the panel gave up.
                QTRY_VERIFY(!panel->session() && !panel->starting());
            }
        }
        // The first code and its six replacements; the seventh expiry must not ask for another.
        QCOMPARE(rig.relay.newRequests(), 7);
        QCOMPARE(panel->bodyTexts(), (QStringList{QStringLiteral("The code ran out."), QStringLiteral("Show a new code")}));
        rig.click(QStringLiteral("phone-setup-new-code"));
        QTRY_VERIFY(panel->session());
        QCOMPARE(panel->restarts(), 0);
    }

    void showsAFailedRelayLoginWithANewCode()
    {
        PanelRig rig(false);
        rig.loginAnswer = false;
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->session());
        // Copied, because the panel replaces its session after the failed login.
        const PairSession first = *panel->session();
        SentLogin login;
        login.server = QStringLiteral("http://tv.example:8080");
        login.username = QStringLiteral("ann");
        login.password = QStringLiteral("pw");
        // Sealed with this session's own code and key, so the panel can open it at its next look
        // at the relay.
        rig.relay.putBox(first.code, *PhoneSetup::seal(first.code, first.key, login));
        rig.timers.advance(3s);
        QTRY_COMPARE(rig.logins.size(), 1);
        QCOMPARE(rig.logins.first().username, QStringLiteral("ann"));
        QTRY_COMPARE(panel->bodyTexts(), QStringList{QStringLiteral("Got your details. Signing in\u2026")});
        // Lets the one-second answer arrive. It is false, so the panel needs a new code and has to
        // remember the failure.
        rig.timers.advance(1s);
        QTRY_VERIFY(panel->session() && panel->session()->code != first.code && panel->loginFailed());
        QVERIFY(panel->bodyTexts().contains(
            QStringLiteral("That login didn't work (see the message beside). Scan again to try once more.")));
        // A box that does not open: the code ran out.
        const PairSession second = *panel->session();
        // Sealed with a key that is not the session's, so the box cannot be opened.
        rig.relay.putBox(second.code, *PhoneSetup::seal(second.code, QByteArray(32, 'x'), login));
        rig.timers.advance(3s);
        QTRY_VERIFY(!panel->session() && !panel->starting());
        QCOMPARE(panel->bodyTexts().first(), QStringLiteral("The code ran out."));
        // The unreadable box was not passed on as a login, so the count is still that of the
        // first.
        QCOMPARE(rig.logins.size(), 1);
    }

    void relayOutOfReachIsShown()
    {
        PanelRig rig(false);
        // Changed before make(), which hands the platform to the panel.
        rig.platform.relayBase = QStringLiteral("https://127.0.0.1:%1").arg(closedLoopbackPort());
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->relayUnreachable());
        QCOMPARE(panel->bodyTexts(),
                 (QStringList{QStringLiteral("Couldn't reach 127.0.0.1. Type your details instead, or try again."),
                              QStringLiteral("Show a new code")}));
        // The guide stays within reach when the relay is not. The rig's openGuide just counts the
        // call.
        rig.click(QStringLiteral("phone-setup-open-guide"));
        QCOMPARE(rig.guides, 1);
    }

    // Details from the page while a sign-in runs are answered "sent" but not passed on; a failed
    // sign-in keeps the same page and shows the failure line.
    void ignoresDetailsWhileSigningIn()
    {
        PanelRig rig(true);
        rig.detailsAnswer = false;
        PhoneSetupPanel *panel = rig.make();
        QTRY_VERIFY(panel->localUrl());
        const QUrl url(*panel->localUrl());
        const QByteArray body = "{\"server\":\"http://tv.example:8080\",\"username\":\"ann\",\"password\":\"pw\"}";
        const QByteArray request = RawHttpClient::request("POST", url.path().toLatin1() + "/details", body);
        QCOMPARE(RawHttpClient::exchange(quint16(url.port()), request).status, 200);
        QTRY_VERIFY(panel->gotDetails());
        // The first sign-in is still waiting for its manual second, so this request arrives in the
        // middle of it.
        QCOMPARE(RawHttpClient::exchange(quint16(url.port()), request).status, 200);
        ManualTimers::settle();
        QCOMPARE(rig.details.size(), 1);
        rig.timers.advance(1s);
        QTRY_VERIFY(panel->loginFailed() && !panel->gotDetails());
        // The page open on the phone stays valid, so the details can be sent again without a new
        // scan.
        QCOMPARE(*panel->localUrl(), url.toString());
        QVERIFY(panel->bodyTexts().contains(
            QStringLiteral("That login didn't work (see the message beside). Scan again to try once more.")));
    }

    void leavingMidStartClosesTheNewServer()
    {
        // A fixed port, because a deleted panel can no longer say where its server would have
        // listened.
        const quint16 port = closedLoopbackPort();
        {
            PanelRig rig(true, 5s, port);
            rig.make();
            delete rig.panel; // the sign-in page goes while the address is asked for
            // Ends the address wait after the panel has gone, which is when the rest of the start
            // would open the server.
            rig.timers.advance(5s);
            ManualTimers::settle();
            RawHttpClient probe(port);
            QVERIFY(!probe.connected() || probe.waitClosed());
            QCOMPARE(rig.relay.newRequests(), 0);
        }
        // Left alone, the same start listens there.
        PanelRig rig(true, 5s, port);
        PhoneSetupPanel *panel = rig.make();
        rig.timers.advance(5s);
        QTRY_VERIFY(panel->localUrl());
        // Proves that the probe above looked in the right place: without this run it would also
        // pass if the panel ignored the port it was given.
        QCOMPARE(QUrl(*panel->localUrl()).port(), int(port));
    }
};

LURO_TEST(PhoneSetupPanelTest)
#include "tst_phone_setup_panel.moc"
