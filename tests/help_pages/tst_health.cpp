/*
 * Runs the connection page against fake servers and compares its results, summary line and cards
 * with what each kind of fault should give. The page tests build their fakes, then a HelpRig, push
 * a ConnectionHealthScreen that holds a ConnectionChecker, and wait for checking() to turn false
 * before they read results(). The source comes from a ProviderConfig handed to the page or,
 * without one, from the account signed in through the rig. Result cards are also built alone,
 * without page or server.
 */
#include "help_rig.h"

#include "keys_journey.h"
#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/sources/provider_config.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QTest>

using namespace KeysJourney;

namespace {

// Four seconds per limit leaves the fakes ample time to answer, so these checks should end on the
// reply and not on the clock.
constexpr ConnectionChecker::Limits kShort{std::chrono::milliseconds(4000), std::chrono::milliseconds(4000),
                                           std::chrono::milliseconds(4000)};
// Must stay well below the delay of the slow fake: 300 ms against 1500 ms makes the request run
// out of time while the row stays quick.
constexpr ConnectionChecker::Limits kTiny{std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                          std::chrono::milliseconds(300)};

// Keeps the order of the results, so comparing the list also checks the order in which the page
// reports them.
QStringList titlesOf(const ConnectionHealthScreen *page)
{
    QStringList titles;
    for (const ConnectionCheckResult &result : page->results())
        titles << result.title;
    return titles;
}

// The label must exist under this object name, because the found pointer is used at once.
QString summaryOf(const ConnectionHealthScreen *page)
{
    return page->findChild<QLabel *>(QStringLiteral("health-summary"))->text();
}

} // namespace

// The connection page over the fakes, opened for a description or for the active source.
class HealthPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The titles are the complete list for a row, so they also fix where the checking stops. With
    // no channels, for example, the list ends at "Channels" and neither the playback route nor the
    // guide is reported.
    void checksOverTheFakes_data()
    {
        QTest::addColumn<QString>("fake");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("summary");
        QTest::newRow("refused sign-in") << u"refused"_qs << QStringList{u"Sign-in details"_qs}
                                         << u"Luro found one thing to check."_qs;
        // An empty guide is only a note: all four checks are reported and the summary still says
        // that the connection works.
        QTest::newRow("an empty short guide")
            << u"empty guide"_qs
            << QStringList{u"Media source"_qs, u"Channels"_qs, u"Playback route"_qs, u"Programme guide"_qs}
            << u"Your connection works. There is one note below."_qs;
        QTest::newRow("no channels") << u"no channels"_qs << QStringList{u"Media source"_qs, u"Channels"_qs}
                                     << u"Luro found one thing to check."_qs;
        QTest::newRow("slower than the limits") << u"slow"_qs << QStringList{u"Media source"_qs}
                                                << u"Luro found one thing to check."_qs;
        QTest::newRow("a portal refusing the device") << u"stalker"_qs << QStringList{u"Portal and device ID"_qs}
                                                      << u"Luro found one thing to check."_qs;
        QTest::newRow("a kind this version cannot open") << u"unknown kind"_qs << QStringList{u"Media source"_qs}
                                                         << u"Luro found one thing to check."_qs;
    }
    void checksOverTheFakes()
    {
        QFETCH(QString, fake);
        QFETCH(QStringList, titles);
        QFETCH(QString, summary);
        // Both fakes exist in every row, though at most one is asked. They are declared before the
        // rig, so at the end of the test the rig is destroyed first, while the servers are still
        // there.
        FakeXtreamServer panel;
        FakeStalkerServer portal;
        ConnectionChecker::Limits limits = kShort;
        // The default description, which most branches keep while they change the panel's
        // behaviour; the last two replace it.
        ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
        if (fake == u"refused") {
            panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        } else if (fake == u"empty guide") {
            // Replaces the reply to this one action, so sign-in and channels still succeed and the
            // check gets as far as the guide.
            panel.setReply(u"get_short_epg"_qs, R"({"epg_listings":[]})");
        } else if (fake == u"no channels") {
            panel.setMode(FakeXtreamServer::Mode::EmptyLists);
        } else if (fake == u"slow") {
            panel.setMode(FakeXtreamServer::Mode::Slow);
            panel.setSlowDelay(std::chrono::milliseconds(1500));
            limits = kTiny;
        } else if (fake == u"stalker") {
            portal.setHandshakeWithoutToken(true);
            config = ProviderConfig::stalker(u"00:1A:79:00:00:01"_qs, portal.address());
        } else if (fake == u"unknown kind") {
            // Neither fake serves this description; the row expects the refusal message for the
            // kind of library, checked further down.
            config = ProviderConfig::mediaServer(ProviderKind::plex, u"http://127.0.0.1:9"_qs, u"token"_qs, u"ann"_qs);
        }
        HelpRig rig;
        auto *page = rig.pushed(new ConnectionHealthScreen(ConnectionChecker(limits), config));
        QTRY_VERIFY_WITH_TIMEOUT(!page->checking(), 10000);
        QCOMPARE(titlesOf(page), titles);
        QCOMPARE(summaryOf(page), summary);
        QCOMPARE(page->findChildren<ConnectionResultCard *>().size(), titles.size());
        if (fake == u"unknown kind")
            QCOMPARE(page->results().constFirst().message,
                     u"This kind of library is not available in this version of Luro."_qs);
        // Nothing was stored or made active.
        QVERIFY(!rig.state->sources().config());
        QVERIFY(rig.state->accounts().savedAccounts().isEmpty());
    }

    // The icon's colour by state, with and without the colour-safe palette, and the title told to
    // screen readers with the icon.
    void resultCards_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("colourSafe");
        // The values read as alpha, red, green, blue: 0xFFF5B83D is opaque with red F5, green B8
        // and blue 3D. The test compares them with rgba(), so the alpha byte counts too.
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("note") << int(ConnectionCheckState::note) << false << QRgb(0xFFF5B83D);
        QTest::newRow("note, colour-safe") << int(ConnectionCheckState::note) << true << QRgb(0xFF56B4E9);
        QTest::newRow("problem") << int(ConnectionCheckState::problem) << false << QRgb(0xFFF87171);
        QTest::newRow("problem, colour-safe") << int(ConnectionCheckState::problem) << true << QRgb(0xFFFF9F43);
    }
    void resultCards()
    {
        QFETCH(int, state);
        QFETCH(bool, colourSafe);
        QFETCH(QRgb, colour);
        HelpRig rig;
        // colourOf is static and is given only the state, so the palette reaches it through the
        // shared theme. It has to be set before the first colour is read.
        rig.kit.theme().setColourSafe(colourSafe);
        const ConnectionCheckResult result{u"Channels"_qs, u"m"_qs, u"a"_qs, ConnectionCheckState(state)};
        QCOMPARE(ConnectionResultCard::colourOf(result.state).rgba(), colour);
        // A good result has the accent colour under either palette, since this line runs for rows
        // with and without the colour-safe one.
        QCOMPARE(ConnectionResultCard::colourOf(ConnectionCheckState::good), N3::accent());
        ConnectionResultCard card(result);
        QStringList spoken;
        // Collects each accessible name that was set inside the card. Expecting exactly one means
        // that a second named widget, which would make a screen reader repeat itself, fails the
        // test.
        for (const QWidget *w : card.findChildren<QWidget *>()) {
            if (!w->accessibleName().isEmpty())
                spoken << w->accessibleName();
        }
        QCOMPARE(spoken, QStringList{u"Channels"_qs});
        QCOMPARE(card.findChildren<QLabel *>().size(), 3);
    }

    // Without a description the page checks the active live source.
    void checksTheActiveSource()
    {
        FakeXtreamServer panel;
        HelpRig rig;
        rig.signIn(panel);
        // Taken after the sign-in, whose own requests must not count as the page's check.
        const qsizetype before = panel.requests().size();
        auto *page = rig.pushed(new ConnectionHealthScreen(ConnectionChecker(kShort)));
        QTRY_VERIFY_WITH_TIMEOUT(!page->checking(), 10000);
        QVERIFY(panel.requests().size() > before);
        QCOMPARE(titlesOf(page).constFirst(), u"Media source"_qs);
        QCOMPARE(page->results().constFirst().state, ConnectionCheckState::good);
    }

    // Leaving during a check drops its results; opening the page again starts a new check.
    void leavingAndComingBackChecksAgain()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::Held);
        HelpRig rig;
        const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
        // The QPointer turns null when the page is deleted, which is how the test sees below that
        // Escape really destroyed it.
        QPointer<ConnectionHealthScreen> first = rig.pushed(new ConnectionHealthScreen(ConnectionChecker(kShort), config));
        // Waits until the held server has a request, so that Escape arrives in the middle of a
        // check and not before it.
        QTRY_VERIFY(!panel.requests().isEmpty());
        QTRY_VERIFY2(focusIn(u"health-back"_qs), focusChain());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!first);
        const qsizetype asked = panel.requests().size();
        // The mode changes before the held answers are let go, and the rig settles afterwards, so
        // late work for the first page has run before the second page opens.
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        panel.releaseHeld();
        rig.settle();
        auto *second = rig.pushed(new ConnectionHealthScreen(ConnectionChecker(kShort), config));
        // More requests than before prove that the second page asked for itself and did not reuse
        // an earlier answer.
        QTRY_VERIFY(panel.requests().size() > asked);
        QTRY_VERIFY_WITH_TIMEOUT(!second->checking(), 10000);
        QCOMPARE(titlesOf(second), QStringList{u"Sign-in details"_qs});
    }
};
LURO_TEST(HealthPage)

#include "tst_health.moc"
