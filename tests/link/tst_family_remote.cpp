/*
 * Checks how a phone keeps track of the receiving TVs it is paired with: which ones it lists, the
 * status each last gave, which parent requests are open, and when stored routes are withdrawn and
 * revoked. RemoteRig joins a phone, two receivers, a fake relay and hand-advanced timers; a test
 * starts a pass and then drives it, because the pauses of its discovery end only when those timers
 * are advanced. Each receiver logs the commands it gets, and polls and withdrawals are counted
 * from these logs.
 */
#include "link_rig.h"

#include "support/await.h"
#include "support/fake_family_relay.h"
#include "support/test_registry.h"

#include "services/link/link_family_remote.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString kParentRoutes = QStringLiteral("family_parent_routes");

// A receiver's command hook: "remote-status" gets the side's status, anything else ok.
QCoro::Task<LinkReply> answerAsReceiver(LinkSide *side, const QJsonObject *status, QJsonObject command)
{
    // Logged before the kind is looked at, so the counters below see a command even when the phone
    // later rejects the reply. The status is read through its pointer only when a poll arrives,
    // which lets a test change it between passes.
    side->commands << command;
    if (command.value(QStringLiteral("do")).toString() == QLatin1String("remote-status"))
        co_return LinkReply{.ok = true, .why = QString(), .data = *status};
    co_return LinkReply{.ok = true, .why = QString(), .data = {}};
}

int statusPolls(const LinkSide &side)
{
    return int(std::count_if(side.commands.cbegin(), side.commands.cend(), [](const QJsonObject &command) {
        return command.value(QStringLiteral("do")).toString() == QLatin1String("remote-status");
    }));
}

// The withdrawals {"do": "family-register", "off": true} the side received.
int withdrawals(const LinkSide &side)
{
    return int(std::count_if(side.commands.cbegin(), side.commands.cend(), [](const QJsonObject &command) {
        return command.value(QStringLiteral("do")).toString() == QLatin1String("family-register")
            && command.value(QStringLiteral("off")) == QJsonValue(true);
    }));
}

QStringList idsOf(const QList<LinkDevice> &devices)
{
    QStringList ids;
    for (const LinkDevice &device : devices)
        ids << device.id;
    return ids;
}

// A parent's phone paired with two receiving TVs ("Lounge TV" with an open parent request and
// "Den TV" without), its discovery asking both, and the relay its routes are revoked at.
struct RemoteRig
{
    RemoteRig()
    {
        den = std::make_unique<LinkSide>(link, QStringLiteral("127.0.0.5"), QStringLiteral("Den TV"));
        den->receive();
        // Targets are given by address and port, so the Den TV has to be receiving before its
        // discovery port is read here.
        link.phone->platform.discoveryTargets = QList<QPair<QHostAddress, quint16>>{
            {link.tv->host(), link.tv->link->discoveryPort()}, {den->host(), den->link->discoveryPort()}};
        link.phone->restart();
        awaitTask(link.phone->link->load(QStringLiteral("Ann's phone")));
        // The second pairing is tried only if the first worked, so this is true only with both in
        // place; the tests check it before anything else.
        paired = link.pair().ok && link.pair(*link.phone, *den).ok;
        // Both hooks hold this and pointers into the rig, so the rig must stay where it was built.
        // Its unique_ptr members rule out copying, and its own destructor suppresses the implicit
        // move.
        lounge().link->onCommand = [this](LinkPeer, QJsonObject command) {
            return answerAsReceiver(&lounge(), &loungeStatus, std::move(command));
        };
        den->link->onCommand = [this](LinkPeer, QJsonObject command) {
            return answerAsReceiver(den.get(), &denStatus, std::move(command));
        };
        remake();
    }
    ~RemoteRig()
    {
        // The remote is built on the phone's link and store, and den on the link rig, so the
        // remote goes first and den second, while what they were built on still exists.
        remote.reset();
        den.reset();
    }

    void remake()
    {
        // The new remote is complete before the assignment destroys the old one. Store, relay and
        // phone link carry over with whatever they hold, so a test can prepare the store and then
        // begin with a remote that has not read it yet.
        remote = std::make_unique<LinkFamilyRemote>(*link.phone->link, *link.phone->secure, link.timers,
                                                    FamilyRelay(relay.origin(), {FakeFamilyRelay::authority()}));
    }
    LinkSide &lounge() const { return *link.tv; }
    QString loungeId() const { return link.tv->link->id(); }
    QString denId() const { return den->link->id(); }
    SecureStore &secure() const { return *link.phone->secure; }
    QString stored() const { return link.phone->secure->entries().value(kParentRoutes); }
    void store(const QByteArray &text) { awaitTask(secure().write(kParentRoutes, QString::fromUtf8(text))); }

    // Lets a pass that is running now through its three discovery pauses and waits for its end.
    bool drive(const std::function<bool()> &done)
    {
        // The real wait lets sockets and coroutines get as far as starting their next pause; only
        // then can advancing the manual timers end it. The three steps move manual time by 1.5 s
        // in all, far less than the 30 s between timed passes, so driving one pass does not set
        // off the next.
        for (int pause = 0; pause < 3; ++pause) {
            QTest::qWait(50);
            link.timers.advance(500ms);
        }
        return QTest::qWaitFor(done, 15000);
    }
    bool pass()
    {
        auto passing = startTask(remote->refresh());
        return drive([&] { return passing->finished; });
    }

    LinkRig link;
    std::unique_ptr<LinkSide> den;
    FakeFamilyRelay relay;
    std::unique_ptr<LinkFamilyRemote> remote;
    QJsonObject loungeStatus{{QStringLiteral("profileName"), QStringLiteral("Kids")},
                             {QStringLiteral("accountName"), QStringLiteral("Home")},
                             {QStringLiteral("parent"), QJsonObject{{QStringLiteral("request"), QStringLiteral("r1")},
                                                                    {QStringLiteral("label"), QStringLiteral("Unlock Cartoons")}}}};
    // The null request means that nothing is open here, so with both receivers answering,
    // openRequests() holds the lounge's "r1" and no entry for this device.
    QJsonObject denStatus{{QStringLiteral("profileName"), QStringLiteral("Ann")},
                          {QStringLiteral("parent"), QJsonObject{{QStringLiteral("request"), QJsonValue::Null}}}};
    bool paired = false;
};

} // namespace

class FamilyRemoteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A pass lists the paired devices with their statuses; open requests are kept only while
    // enabled. A device that stops answering stays as offline; one that forgets this phone is
    // offline first and then removed everywhere, its stored route left as it is, unread.
    void refreshWithTwoReceivers()
    {
        RemoteRig rig;
        QVERIFY(rig.paired);
        rig.store(QJsonDocument(QJsonObject{{rig.denId(), QJsonObject{{QStringLiteral("route"), QStringLiteral("r")},
                                                                      {QStringLiteral("manage"), QStringLiteral("m")}}}})
                      .toJson(QJsonDocument::Compact));
        const QString routes = rig.stored();
        QSignalSpy changes(rig.remote.get(), &FamilyRemote::changed);

        QVERIFY(rig.pass());
        // The Den TV is expected first although the discovery targets name the lounge first, so
        // the list does not simply follow the order of asking.
        QCOMPARE(idsOf(rig.remote->devices()), (QStringList{rig.denId(), rig.loungeId()}));
        QCOMPARE(rig.remote->statuses().value(rig.loungeId()), rig.loungeStatus);
        QCOMPARE(rig.remote->statuses().value(rig.denId()), rig.denStatus);
        // The lounge's status just compared carries request "r1", but nothing has been enabled
        // yet, so it must not be collected.
        QVERIFY(rig.remote->openRequests().isEmpty());
        QCOMPARE(changes.count(), 1);

        QVERIFY(awaitTask(rig.remote->setEnabled(true)).value.value_or(false));
        // Enabling starts a pass by itself, which needs driving like one started by hand. Together
        // they add two change notices to the one before, hence the 3 below.
        QVERIFY(rig.drive([&] { return rig.remote->openRequests().contains(rig.loungeId()); }));
        QCOMPARE(rig.remote->openRequests(), (QHash<QString, QString>{{rig.loungeId(), QStringLiteral("r1")}}));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 3, 10000);

        // Two ways of losing a device: the Den TV still runs but no longer knows this phone, while
        // the lounge stops receiving. Both read as offline after the next pass, and only the pass
        // after that tells them apart.
        awaitTask(rig.den->link->forget(rig.link.phone->link->id()));
        awaitTask(rig.lounge().link->stopReceiving());
        QVERIFY(rig.pass());
        const QJsonObject offline{{QStringLiteral("offline"), true}};
        QCOMPARE(idsOf(rig.remote->devices()), (QStringList{rig.denId(), rig.loungeId()}));
        QCOMPARE(rig.remote->statuses().value(rig.loungeId()), offline);
        QCOMPARE(rig.remote->statuses().value(rig.denId()), offline);
        QVERIFY(rig.remote->openRequests().isEmpty());
        QVERIFY(rig.link.phone->link->forgottenBy().contains(rig.denId()));

        QVERIFY(rig.pass());
        QCOMPARE(idsOf(rig.remote->devices()), QStringList{rig.loungeId()});
        QCOMPARE(rig.remote->statuses().keys(), QStringList{rig.loungeId()});
        QCOMPARE(rig.stored(), routes);
        QVERIFY(rig.relay.calls().isEmpty());
    }

    // A second call during a pass is dropped; a status of the wrong shape ends its pass without
    // a change notice, and the next pass runs again.
    void onePassAtATime()
    {
        RemoteRig rig;
        QVERIFY(rig.paired);
        QSignalSpy changes(rig.remote.get(), &FamilyRemote::changed);
        auto first = startTask(rig.remote->refresh());
        auto second = startTask(rig.remote->refresh());
        QTRY_VERIFY(second->finished);
        // No timer has been advanced, so the first pass is still held in its discovery while the
        // second call has already returned.
        QVERIFY(!first->finished);
        QVERIFY(rig.drive([&] { return first->finished; }));
        QCOMPARE(statusPolls(rig.lounge()), 1);
        QCOMPARE(statusPolls(*rig.den), 1);
        QCOMPARE(changes.count(), 1);

        rig.denStatus.insert(QStringLiteral("parent"), QStringLiteral("not an object"));
        QVERIFY(rig.pass());
        QCOMPARE(changes.count(), 1);
        QVERIFY(rig.pass());
        // One poll from each of the three passes. If the malformed status had left its pass marked
        // as running, the last call would have been dropped and the count would stay at 2.
        QCOMPARE(statusPolls(*rig.den), 3);
    }

    // Off clears the open requests, revokes and empties the stored routes, and withdraws this
    // phone's route from every known device without waiting, even when none is stored; after a
    // failed read the stored routes stay and nothing is revoked until a read succeeds.
    void turningOff()
    {
        RemoteRig rig;
        QVERIFY(rig.paired);
        // This device was never paired with the phone, so remembering it must leave the list
        // empty.
        rig.remote->remember(LinkDevice{QStringLiteral("stranger"), QStringLiteral("Shop TV"), QStringLiteral("127.0.0.9"), 1});
        QVERIFY(rig.remote->devices().isEmpty());
        QSignalSpy changes(rig.remote.get(), &FamilyRemote::changed);
        rig.remote->remember(rig.lounge().device());
        rig.remote->remember(rig.den->device());
        QCOMPARE(idsOf(rig.remote->devices()), (QStringList{rig.loungeId(), rig.denId()}));
        QCOMPARE(changes.count(), 0);

        // The remote was never turned on, yet turning it off still writes the empty table, gives
        // one notice and sends the withdrawals. These are not awaited by the call, hence the timed
        // check below.
        QVERIFY(awaitTask(rig.remote->setEnabled(false)).value.value_or(false));
        QCOMPARE(rig.stored(), QStringLiteral("{}"));
        QCOMPARE(changes.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(withdrawals(rig.lounge()) == 1 && withdrawals(*rig.den) == 1, 10000);
        QVERIFY(rig.relay.calls().isEmpty());

        // The two entries differ on purpose: the lounge has both "route" and "manage", the Den TV
        // only "route". One revoke call is therefore expected at the end, with "manage" sent as
        // "secret" and "kind" left out.
        const QByteArray routes = FamilyRouteTable::text(
            {{rig.loungeId(), QJsonObject{{QStringLiteral("route"), QStringLiteral("R1")},
                                          {QStringLiteral("manage"), QStringLiteral("M1")},
                                          {QStringLiteral("kind"), QStringLiteral("x")}}},
             {rig.denId(), QJsonObject{{QStringLiteral("route"), QStringLiteral("R2")}}}});
        rig.store(routes);
        rig.remake();
        rig.link.phone->secure->setFailReads(true);
        rig.remote->remember(rig.lounge().device());
        QVERIFY(awaitTask(rig.remote->setEnabled(false)).value.value_or(false));
        // The lounge's log still holds the withdrawal from the first part, so the one sent now
        // makes two.
        QTRY_COMPARE_WITH_TIMEOUT(withdrawals(rig.lounge()), 2, 10000);
        QCOMPARE(rig.stored(), QString::fromUtf8(routes));
        // Gives an unwanted revoke time to reach the relay; without the wait, the empty list would
        // prove little.
        QTest::qWait(200);
        QVERIFY(rig.relay.calls().isEmpty());

        rig.link.phone->secure->setFailReads(false);
        QVERIFY(awaitTask(rig.remote->setEnabled(false)).value.value_or(false));
        QCOMPARE(rig.stored(), QStringLiteral("{}"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.relay.calls().size(), 1, 10000);
        QCOMPARE(rig.relay.calls().first().name, QStringLiteral("revoke"));
        QCOMPARE(rig.relay.calls().first().body,
                 (QJsonObject{{QStringLiteral("route"), QStringLiteral("R1")}, {QStringLiteral("secret"), QStringLiteral("M1")}}));
    }

    // While on, a pass runs every 30 s; off stops the timer; after disposal nothing runs or
    // tells a change.
    void timerAndDisposal()
    {
        RemoteRig rig;
        QVERIFY(rig.paired);
        QVERIFY(awaitTask(rig.remote->setEnabled(true)).ok());
        QVERIFY(rig.drive([&] { return statusPolls(*rig.den) == 1; }));
        QVERIFY(rig.link.timers.asked.contains(LinkFamilyRemote::kRefreshEvery));
        // The poll count rises when the Den TV's hook runs, before the phone has the reply. The
        // wait lets the pass end, as a timer tick during it would be dropped as a second call.
        QTest::qWait(100);
        rig.link.timers.advance(LinkFamilyRemote::kRefreshEvery);
        QVERIFY(rig.drive([&] { return statusPolls(*rig.den) == 2; }));

        QVERIFY(awaitTask(rig.remote->setEnabled(false)).ok());
        QTest::qWait(100);
        rig.link.timers.advance(LinkFamilyRemote::kRefreshEvery);
        QTest::qWait(300);
        QCOMPARE(statusPolls(*rig.den), 2);

        QSignalSpy changes(rig.remote.get(), &FamilyRemote::changed);
        // The pass is disposed of during its discovery, before it has polled anyone. It must still
        // finish, but the count stays at 2 and no change is told.
        auto passing = startTask(rig.remote->refresh());
        rig.remote->dispose();
        QVERIFY(rig.drive([&] { return passing->finished; }));
        QCOMPARE(statusPolls(*rig.den), 2);
        QVERIFY(awaitTask(rig.remote->refresh()).ok());
        QCOMPARE(changes.count(), 0);
    }
};

LURO_TEST(FamilyRemoteTest)
#include "tst_family_remote.moc"
