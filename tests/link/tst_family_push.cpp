/*
 * Tests the table of push routes a TV keeps for its paired phones, and the wakes it posts to a
 * relay. PushRig pairs two phones with the TV and sets a LinkFamilyPush over the TV's link, secure
 * store and clock. Registrations go in as JSON commands and end up as records in one entry of the
 * secure store, which the tests read back or overwrite; wakes are judged by the calls the fake
 * relay recorded. The push object keeps the table in memory once read, so a test that changes the
 * entry must call remake() for the change to count.
 */
#include "link_rig.h"

#include "support/await.h"
#include "support/fake_family_relay.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "platform/json_read.h"
#include "services/link/link_family_push.h"

#include <QElapsedTimer>
#include <QSslKey>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kPushRoutes = QStringLiteral("family_push_routes");
// A day in milliseconds. The 64-bit type matters: 31 days are 2,678,400,000 ms, more than a 32-bit
// int holds.
constexpr qint64 kDay = 24LL * 3600 * 1000;

// Routes, secrets and keys share this form of 64 hex digits; a different digit for each makes
// clear in a comparison which one was found.
QString hex(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// The expiry is a QJsonValue rather than a number so that a row can also pass a string or a
// fraction.
QJsonObject routeCommand(const QString &route, QJsonValue expires)
{
    return {{QStringLiteral("do"), QStringLiteral("family-register")},
            {QStringLiteral("route"), route},
            {QStringLiteral("secret"), hex('5')},
            {QStringLiteral("expires"), expires}};
}

// The stored form of a registration: "do" is gone and the peerKey is added. The expiry is cast to
// double because that is how a JSON number is compared here.
QJsonObject record(const QString &route, qint64 expires, const QString &peerKey)
{
    return {{QStringLiteral("route"), route},
            {QStringLiteral("secret"), hex('5')},
            {QStringLiteral("expires"), double(expires)},
            {QStringLiteral("peerKey"), peerKey}};
}

QByteArray tokenOf(const LuroLink &link, const QString &peerId)
{
    for (const LinkPeer &peer : link.peers())
        if (peer.id == peerId)
            return peer.token;
    return {};
}

// A TV with two paired phones and a parent-alert relay, the TV's routes made over its own store.
struct PushRig
{
    // A constructor cannot fail a test, so the outcome of both pairings is kept in a flag that the
    // tests check first. The second phone needs its own load(), since LinkRig knows nothing of it.
    PushRig()
    {
        second = std::make_unique<LinkSide>(link, QStringLiteral("127.0.0.4"), QStringLiteral("Bob's phone"));
        awaitTask(second->link->load(QStringLiteral("Bob's phone")));
        paired = link.pair().ok && link.pair(*second, *link.tv).ok;
        remake();
    }
    ~PushRig()
    {
        // The push was built on the TV's link and secure store, so it goes before them.
        push.reset();
        second.reset();
    }

    void remake()
    {
        // A new object over the same entry reads the table afresh, as after a restart of the
        // program; the relay and its recorded calls stay.
        push = std::make_unique<LinkFamilyPush>(*link.tv->link, *link.tv->secure, link.clock,
                                                FamilyRelay(relay.origin(), {FakeFamilyRelay::authority()}));
    }
    QString phoneId() const { return link.phone->link->id(); }
    QString secondId() const { return second->link->id(); }
    // The record holds a hash of the pairing's token, so it stops matching once the same phone has
    // a new token.
    QString keyOf(const QString &id) const { return LinkFamilyPush::hexHash(tokenOf(*link.tv->link, id)); }
    qint64 now() const { return link.clock.nowMs(); }
    QString stored() const { return link.tv->secure->entries().value(kPushRoutes); }
    void store(const FamilyRouteTable::Records &records)
    {
        // Writes past the push object, which learns nothing of it if it has already read the
        // table.
        awaitTask(link.tv->secure->write(kPushRoutes, QString::fromUtf8(FamilyRouteTable::text(records))));
    }
    FamilyRouteTable::Records table() const { return FamilyRouteTable::parse(stored().toUtf8()); }
    // An empty optional means that the task failed, false that the route was refused. Comparing
    // with false tells them apart, since an empty optional is not equal to false.
    std::optional<bool> registerRoute(const QString &id, const QJsonObject &command)
    {
        return awaitTask(push->registerRoute(id, command)).value;
    }
    LinkReply answer(const QString &id, const QJsonObject &command, bool locked = false)
    {
        // "none" marks a task that ended without a reply, so it cannot be taken for a refusal,
        // whose reason is empty or one of the named ones.
        return awaitTask(answerFamilyRegister(*push, locked, id, command)).value.value_or(LinkReply::refused("none"));
    }

    // Declared first and so destroyed last, because the second phone and the push both depend on
    // it.
    LinkRig link;
    std::unique_ptr<LinkSide> second;
    FakeFamilyRelay relay;
    std::unique_ptr<LinkFamilyPush> push;
    bool paired = false;
};

} // namespace

class FamilyPushTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registration_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<bool>("taken");
        // The rows are made before any PushRig exists, so they rely on a new ManualClock starting
        // at the same time as the rig's, and on that clock standing still until the command is
        // given.
        const qint64 now = ManualClock().nowMs();
        const auto withRoute = [now](const QString &route) { return routeCommand(route, double(now + kDay)); };
        const auto expiring = [](QJsonValue expires) { return routeCommand(hex('a'), expires); };
        QTest::newRow("a day ahead") << withRoute(hex('a')) << true;
        // The length stays 64, so the capital letter is the one fault in this row.
        QTest::newRow("an upper-case hex digit") << withRoute(hex('a').replace(7, 1, u'B')) << false;
        QTest::newRow("63 digits") << withRoute(hex('a').left(63)) << false;
        QTest::newRow("65 digits") << withRoute(hex('a') + u'a') << false;
        // The secret must pass the length check as well; the route and the expiry are valid here.
        QJsonObject shortSecret = withRoute(hex('a'));
        shortSecret.insert(QStringLiteral("secret"), QStringLiteral("55"));
        QTest::newRow("a short secret") << shortSecret << false;
        // The expiry must lie after the present moment; being equal to it is already too late.
        QTest::newRow("expires now") << expiring(double(now)) << false;
        // The upper limit is inclusive: 31 days to the millisecond pass, and one more millisecond
        // does not.
        QTest::newRow("exactly 31 days") << expiring(double(now + 31 * kDay)) << true;
        QTest::newRow("31 days and 1 ms") << expiring(double(now + 31 * kDay + 1)) << false;
        QTest::newRow("expires as a string") << expiring(QString::number(now + kDay)) << false;
        // A double can hold half a millisecond at this size, so the fraction really reaches the
        // check.
        QTest::newRow("expires as a fraction") << expiring(double(now + kDay) + 0.5) << false;
        // A withdrawal needs no earlier registration to succeed.
        QTest::newRow("off, nothing stored")
            << QJsonObject{{QStringLiteral("do"), QStringLiteral("family-register")}, {QStringLiteral("off"), true}} << true;
        // Only the JSON value true withdraws. The string is refused, and nothing else in the
        // command could make it a registration.
        QTest::newRow("off as the string true")
            << QJsonObject{{QStringLiteral("do"), QStringLiteral("family-register")}, {QStringLiteral("off"), QStringLiteral("true")}}
            << false;
    }

    // Each command from the paired phone on an empty table: a refusal writes nothing, a
    // registration stores the record bound to the pairing's token, a withdrawal an empty table.
    void registration()
    {
        QFETCH(QJsonObject, command);
        QFETCH(bool, taken);
        PushRig rig;
        QVERIFY(rig.paired);
        // Taken after pairing, which may have written to the store itself. Counting the changes
        // asked for also shows a write that would leave the contents the same.
        const int writes = rig.link.tv->secure->changesAsked();

        const LinkReply reply = rig.answer(rig.phoneId(), command);
        QCOMPARE(reply.ok, taken);
        QCOMPARE(reply.why, QString());
        if (!taken) {
            QCOMPARE(rig.link.tv->secure->changesAsked(), writes);
            QVERIFY(!rig.link.tv->secure->entries().contains(kPushRoutes));
            return;
        }
        const FamilyRouteTable::Records table = rig.table();
        if (command.value(QStringLiteral("off")).toBool()) {
            // A withdrawal leaves the entry in place with an empty object rather than removing it.
            QCOMPARE(rig.stored(), QStringLiteral("{}"));
            return;
        }
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.first().first, rig.phoneId());
        // The expected record is built from the TV's own token for the phone, which proves that
        // the key comes from the pairing and not from the command.
        QCOMPARE(table.first().second,
                 record(hex('a'), JsonRead::wholeNumber(command.value(QStringLiteral("expires"))).value(), rig.keyOf(rig.phoneId())));
    }

    // With 16 records the 17th phone is refused, while a phone among the 16 renews in place; only
    // the first 16 stored members are read, and only once: a change behind the table's back is
    // written over.
    void seventeenthPhoneAndRenewal()
    {
        PushRig rig;
        QVERIFY(rig.paired);
        FamilyRouteTable::Records full;
        // These ids belong to no paired phone and still take up places, so the limit counts
        // records and not usable routes.
        for (int i = 0; i < 16; ++i)
            full.append({QStringLiteral("other-%1").arg(i), record(hex('c'), rig.now() + kDay, hex('d'))});
        FamilyRouteTable::Records beyond = full;
        // The phone's own record stands in 17th place, where it is not read. Had it been read, the
        // registration below would have been a renewal and would have passed.
        beyond.append({rig.phoneId(), record(hex('e'), rig.now() + kDay, rig.keyOf(rig.phoneId()))});
        rig.store(beyond);
        const QString before = rig.stored();

        QCOMPARE(rig.registerRoute(rig.phoneId(), routeCommand(hex('a'), double(rig.now() + kDay))), false);
        QCOMPARE(rig.stored(), before);

        // 15 others and the phone at index 4 make a full table of 16.
        FamilyRouteTable::Records renewing = full.mid(0, 15);
        renewing.insert(4, {rig.phoneId(), record(hex('e'), rig.now() + kDay, rig.keyOf(rig.phoneId()))});
        rig.store(renewing);
        // Without this the push would go on with the table it read before, in which the phone has
        // no place.
        rig.remake();
        QCOMPARE(rig.registerRoute(rig.phoneId(), routeCommand(hex('a'), double(rig.now() + 2 * kDay))), true);
        FamilyRouteTable::Records table = rig.table();
        QCOMPARE(table.size(), 16);
        QCOMPARE(table.at(4).first, rig.phoneId());
        QCOMPARE(table.at(4).second.value(QStringLiteral("route")).toString(), hex('a'));
        // The second phone is paired and its command is valid; the full table alone refuses it.
        QCOMPARE(rig.registerRoute(rig.secondId(), routeCommand(hex('b'), double(rig.now() + kDay))), false);

        rig.store({});
        // The entry is empty now, but the push writes its table from memory: 16 records again,
        // with the new route still at index 4.
        QCOMPARE(rig.registerRoute(rig.phoneId(), routeCommand(hex('f'), double(rig.now() + kDay))), true);
        table = rig.table();
        QCOMPARE(table.size(), 16);
        QCOMPARE(table.at(4).second.value(QStringLiteral("route")).toString(), hex('f'));
    }

    // The lock answers "not_ready" without a look at the table; a device that is not paired, or
    // that dropped the pairing, is refused; a table that cannot be written answers
    // "unavailable" and stays as it was.
    void refusals()
    {
        PushRig rig;
        QVERIFY(rig.paired);
        const QJsonObject command = routeCommand(hex('a'), double(rig.now() + kDay));
        // The baseline for the locked answer, which must come without a write.
        const int writes = rig.link.tv->secure->changesAsked();
        const LinkReply locked = rig.answer(rig.phoneId(), command, true);
        QCOMPARE(locked.ok, false);
        QCOMPARE(locked.why, QStringLiteral("not_ready"));
        QCOMPARE(rig.link.tv->secure->changesAsked(), writes);

        const LinkReply stranger = rig.answer(QStringLiteral("stranger"), command);
        QCOMPARE(stranger.ok, false);
        // The empty reason is the same one a malformed command gets, unlike "not_ready" and
        // "unavailable".
        QCOMPARE(stranger.why, QString());

        // A first registration gives the failing write something to spoil.
        QVERIFY(rig.answer(rig.phoneId(), command).ok);
        const QString before = rig.stored();
        rig.link.tv->secure->setFailWrites(true);
        const LinkReply unwritten = rig.answer(rig.phoneId(), routeCommand(hex('b'), double(rig.now() + kDay)));
        QCOMPARE(unwritten.ok, false);
        QCOMPARE(unwritten.why, QStringLiteral("unavailable"));
        rig.link.tv->secure->setFailWrites(false);
        QCOMPARE(rig.stored(), before);
        // The wake reaches route a and not b, so the failed write left the table in memory
        // unchanged too, not just the stored text.
        awaitTask(rig.push->wake(QStringLiteral("1")));
        QCOMPARE(rig.relay.routesOf(QStringLiteral("wake")), QStringList{hex('a')});

        // The phone forgets the TV; the TV learns it from the phone's answer to its next command.
        QVERIFY(rig.link.phone->receive());
        // The phone had to receive first, because the TV's next command needs somebody there to
        // answer that the pairing is gone.
        awaitTask(rig.link.phone->link->forget(rig.link.tv->link->id()));
        // What the command asks does not matter; the answer "not_paired" is what makes the TV note
        // that it was forgotten.
        const LinkReply told = awaitTask(rig.link.tv->link->send(rig.link.phone->device(), {{"do", "status"}})).value.value();
        QCOMPARE(told.why, QStringLiteral("not_paired"));
        QVERIFY(rig.link.tv->link->forgottenBy().contains(rig.phoneId()));
        QCOMPARE(rig.answer(rig.phoneId(), routeCommand(hex('c'), double(rig.now() + kDay))).ok, false);
        awaitTask(rig.push->wake(QStringLiteral("2")));
        // Route a is still stored and unexpired, so the dropped pairing is what stops this wake.
        // The one call is that of the wake before.
        QCOMPARE(rig.relay.calls().size(), 1);
    }

    // Two registrations at once both land; a wake goes only to routes that are paired, unexpired
    // and of the current pairing, carrying the request id's hash; once expired, nobody is woken.
    void wakes()
    {
        PushRig rig;
        QVERIFY(rig.paired);
        // An unexpired record of an id that is not paired. It keeps its place in the table but
        // must not be woken.
        rig.store({{QStringLiteral("ghost"), record(hex('9'), rig.now() + kDay, hex('9'))}});
        // Both tasks are started before either is waited for. If each wrote its own copy of the
        // table, one phone would be lost and the count below would be 2, not 3.
        auto first = startTask(rig.push->registerRoute(rig.phoneId(), routeCommand(hex('a'), double(rig.now() + kDay))));
        auto second = startTask(rig.push->registerRoute(rig.secondId(), routeCommand(hex('b'), double(rig.now() + 2 * kDay))));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, 10000);
        QVERIFY(first->value.value_or(false) && second->value.value_or(false));
        QCOMPARE(rig.table().size(), 3);

        rig.push->request(QStringLiteral("42"));
        // request() gives no task to wait for, unlike wake(), so the relay's calls are polled.
        QTRY_COMPARE_WITH_TIMEOUT(rig.relay.calls().size(), 2, 20000);
        // The wakes follow the order of the table. The outer parentheses keep the commas of the
        // braces from splitting the macro's arguments.
        QCOMPARE(rig.relay.routesOf(QStringLiteral("wake")), (QStringList{hex('a'), hex('b')}));
        const FakeFamilyRelay::Call call = rig.relay.calls().first();
        QCOMPARE(call.body, (QJsonObject{{QStringLiteral("route"), hex('a')},
                                         {QStringLiteral("secret"), hex('5')},
                                         {QStringLiteral("request"), LinkFamilyPush::hexHash("42")}}));
        QCOMPARE(call.contentType, QByteArray("application/json; charset=utf-8"));

        // An earlier pairing's route of the second phone is never used.
        FamilyRouteTable::Records stale = rig.table();
        // Index 0 is the ghost, 1 the phone and 2 the second phone, whose key now matches no
        // current token.
        stale[2].second.insert(QStringLiteral("peerKey"), hex('0'));
        rig.store(stale);
        rig.remake();
        awaitTask(rig.push->wake(QStringLiteral("43")));
        // The relay's list grows over the whole test: a and b from the first wake, then a alone.
        QCOMPARE(rig.relay.routesOf(QStringLiteral("wake")), (QStringList{hex('a'), hex('b'), hex('a')}));

        // The first phone's route expires at exactly this moment and counts as expired. The second
        // one has another day, but its key is stale, so the count stays at 3.
        rig.link.clock.advance(std::chrono::milliseconds(kDay));
        awaitTask(rig.push->wake(QStringLiteral("44")));
        QCOMPARE(rig.relay.calls().size(), 3);
    }

    void wakeGoesOnPastAFailure_data()
    {
        // Each row is an answer that does not count as success; the relay gives it to the first
        // phone's wake.
        QTest::addColumn<FakeFamilyRelay::Answer>("answer");
        QTest::newRow("redirect") << FakeFamilyRelay::Answer::redirect;
        QTest::newRow("201") << FakeFamilyRelay::Answer::created;
        QTest::newRow("8,193 bytes") << FakeFamilyRelay::Answer::oversize;
        QTest::newRow("not an object") << FakeFamilyRelay::Answer::notObject;
    }

    // A failed wake is dropped and the next phone is still woken, each over a connection of
    // its own.
    void wakeGoesOnPastAFailure()
    {
        QFETCH(FakeFamilyRelay::Answer, answer);
        PushRig rig;
        QVERIFY(rig.paired);
        QVERIFY(*rig.registerRoute(rig.phoneId(), routeCommand(hex('a'), double(rig.now() + kDay))));
        QVERIFY(*rig.registerRoute(rig.secondId(), routeCommand(hex('b'), double(rig.now() + kDay))));
        // One answer is queued for two wakes, so the second phone meets the relay's usual
        // behaviour.
        rig.relay.queue(answer);
        const auto woken = awaitTask(rig.push->wake(QStringLiteral("7")), 20000);
        // The wake as a whole succeeds even though one of its posts failed.
        QVERIFY(woken.ok());
        QCOMPARE(rig.relay.routesOf(QStringLiteral("wake")), (QStringList{hex('a'), hex('b')}));
        QCOMPARE(rig.relay.connections(), 2);
    }

    // The relay's own answers: 200 with an object of up to 8,192 bytes is the reply; every other
    // status, a longer body or another JSON value is refused; plain http is never used.
    void relayAnswers()
    {
        FakeFamilyRelay relay;
        const FamilyRelay post(relay.origin(), {FakeFamilyRelay::authority()});
        const QJsonObject body{{QStringLiteral("route"), hex('a')}};
        // Queues one answer and posts once, so that an answer belongs to exactly the call that
        // follows it.
        const auto outcome = [&](FakeFamilyRelay::Answer answer) {
            relay.queue(answer);
            return awaitTask(post.familyPost(QStringLiteral("wake"), body), 20000);
        };
        const auto full = outcome(FakeFamilyRelay::Answer::full);
        QVERIFY2(full.ok(), qPrintable(full.errorMessage()));
        // Written out again in compact form the object has 8192 bytes, which shows that the
        // accepted answer really sits on the limit.
        QCOMPARE(QJsonDocument(*full.value).toJson(QJsonDocument::Compact).size(), 8192);
        QCOMPARE(outcome(FakeFamilyRelay::Answer::oversize).errorMessage(), QStringLiteral("Invalid relay response"));
        QCOMPARE(outcome(FakeFamilyRelay::Answer::notObject).errorMessage(), QStringLiteral("Invalid relay response"));
        QCOMPARE(outcome(FakeFamilyRelay::Answer::created).errorMessage(), QStringLiteral("Parent alerts unavailable"));
        QCOMPARE(outcome(FakeFamilyRelay::Answer::redirect).errorMessage(), QStringLiteral("Parent alerts unavailable"));
        // Five posts and five calls: neither the refused bodies nor the redirect led to another
        // request here.
        QCOMPARE(relay.calls().size(), 5);
        QCOMPARE(relay.calls().first().body, body);

        // The same host and port with just the scheme changed, so the scheme is the sole reason
        // for the refusal.
        const FamilyRelay plain(QString(relay.origin()).replace(QStringLiteral("https:"), QStringLiteral("http:")));
        QCOMPARE(awaitTask(plain.familyPost(QStringLiteral("wake"), body)).errorMessage(),
                 QStringLiteral("Parent alerts unavailable"));
        // The count has not moved: the refusal came without a request reaching the relay.
        QCOMPARE(relay.calls().size(), 5);
    }

    // A relay that says nothing is given up after 12 s, one that takes no connection after
    // 8 s, and one that stalls its body after 8 s of silence.
    void relayTimeCaps()
    {
        FakeFamilyRelay relay;
        relay.queue(FakeFamilyRelay::Answer::silent);
        StalledListener stalled;
        QVERIFY(stalled.isValid());
        // The certificate and key come from the relay's fixtures, so the connection is accepted
        // and the stall falls in the body.
        ScriptedHttpServer stalling(QSslCertificate(tlsFixture(QStringLiteral("relay.crt")), QSsl::Pem),
                                    QSslKey(tlsFixture(QStringLiteral("relay.key")), QSsl::Ec, QSsl::Pem));
        ScriptedHttpServer::Reply halfway;
        halfway.body = R"({"ok":true})";
        // The body stops early and pauses for 20 s, well beyond the 8 s of silence allowed.
        halfway.pauseAfter = 3;
        halfway.pause = 20s;
        stalling.script("/family/wake", halfway);

        const QList<QSslCertificate> trusted{FakeFamilyRelay::authority()};
        const QJsonObject body{{QStringLiteral("route"), hex('a')}};
        QElapsedTimer clock;
        clock.start();
        // The three posts run side by side, so the test takes about 12 s instead of 8 + 8 + 12 =
        // 28 s. Each FamilyRelay is a temporary that is gone after its statement, so the task must
        // not depend on it.
        auto silent = startTask(FamilyRelay(relay.origin(), trusted).familyPost(QStringLiteral("wake"), body));
        auto unconnected = startTask(FamilyRelay(QStringLiteral("https://127.0.0.1:%1").arg(stalled.port()), trusted)
                                         .familyPost(QStringLiteral("wake"), body));
        auto stalledBody = startTask(FamilyRelay(stalling.url(QString()).toString(), trusted).familyPost(QStringLiteral("wake"), body));
        // An exception_ptr can only be looked into by throwing it again. -1 stands for an
        // exception that is not an HttpError.
        const auto kindOf = [](const std::exception_ptr &error) {
            try {
                std::rethrow_exception(error);
            } catch (const HttpError &http) {
                return int(http.kind());
            } catch (...) {
                return -1;
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(unconnected->finished && stalledBody->finished, 20000);
        QCOMPARE(kindOf(unconnected->error), int(HttpError::Kind::ConnectTimeout));
        QCOMPARE(kindOf(stalledBody->error), int(HttpError::Kind::IdleTimeout));
        // The bound is 100 ms below the 8 s cap to allow for timer slack; it fails if both posts
        // gave up early.
        QVERIFY(clock.elapsed() >= 7900);
        // Waited for separately, as its cap is 4 s longer than the other two.
        QTRY_VERIFY_WITH_TIMEOUT(silent->finished, 20000);
        QCOMPARE(kindOf(silent->error), int(HttpError::Kind::HeadTimeout));
        QVERIFY(clock.elapsed() >= 11900);
    }

    // A failed read leaves the stored routes as they are: registering answers "unavailable" and
    // waking wakes nobody until a read succeeds, after which the stored routes are kept.
    void failedReadKeepsTheStoredRoutes()
    {
        PushRig rig;
        QVERIFY(rig.paired);
        rig.store({{rig.secondId(), record(hex('b'), rig.now() + kDay, rig.keyOf(rig.secondId()))}});
        const QString before = rig.stored();
        // Set before the push has read the table for the first time; once read, the table would be
        // in memory and this would change nothing.
        rig.link.tv->secure->setFailReads(true);
        const QJsonObject command = routeCommand(hex('a'), double(rig.now() + kDay));
        const LinkReply refused = rig.answer(rig.phoneId(), command);
        QCOMPARE(refused.ok, false);
        QCOMPARE(refused.why, QStringLiteral("unavailable"));
        // A withdrawal is held back as well, since it would otherwise write an empty table over
        // routes that were never read.
        QCOMPARE(rig.answer(rig.phoneId(), QJsonObject{{QStringLiteral("off"), true}}).why, QStringLiteral("unavailable"));
        awaitTask(rig.push->wake(QStringLiteral("1")));
        QVERIFY(rig.relay.calls().isEmpty());
        QCOMPARE(rig.stored(), before);

        // The same push object goes on without remake(), so a failed read must not be remembered
        // as an empty table.
        rig.link.tv->secure->setFailReads(false);
        QVERIFY(rig.answer(rig.phoneId(), command).ok);
        const FamilyRouteTable::Records table = rig.table();
        QCOMPARE(table.size(), 2);
        // The stored record comes first and the new one is added behind it, which is also the
        // order of the wakes below.
        QCOMPARE(table.first().first, rig.secondId());
        awaitTask(rig.push->wake(QStringLiteral("2")));
        QCOMPARE(rig.relay.routesOf(QStringLiteral("wake")), (QStringList{hex('b'), hex('a')}));
    }

    // The stored form is read in text order, up to 16 members, up to the first fault.
    void storedForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("ids");
        // QJsonObject would sort the keys to b, m, z, so the order has to be taken from the text
        // itself.
        QTest::newRow("text order") << QByteArray(R"({"z":{"a":1},"b":{},"m":{}})") << QStringList{"z", "b", "m"};
        // Reading stops at b, so the valid member c behind it is not taken either.
        QTest::newRow("a value not an object") << QByteArray(R"({"a":{},"b":"x","c":{}})") << QStringList{"a"};
        // The text ends inside the second member; what was complete before that is kept.
        QTest::newRow("broken after one") << QByteArray(R"({"a":{"r":"1"},"b":{)") << QStringList{"a"};
        QTest::newRow("not an object") << QByteArray("[{}]") << QStringList{};
        QTest::newRow("escaped id") << QByteArray(R"({"\u0041b":{}})") << QStringList{"Ab"};
        QByteArray many = "{";
        QStringList first16;
        // Builds p0 to p19, of which p0 to p15 are expected. Sorted as text, p10 would come before
        // p2, so this row also shows a lost order.
        for (int i = 0; i < 20; ++i) {
            many += (i ? "," : "") + QByteArray("\"p") + QByteArray::number(i) + "\":{}";
            if (i < 16)
                first16 << QStringLiteral("p%1").arg(i);
        }
        QTest::newRow("20 members") << many + "}" << first16;
    }

    void storedForm()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, ids);
        const FamilyRouteTable::Records records = FamilyRouteTable::parse(text);
        QStringList read;
        for (const auto &[id, value] : records)
            read << id;
        QCOMPARE(read, ids);
        // Writing the records and reading them again must give the same ones in the same order.
        QCOMPARE(FamilyRouteTable::parse(FamilyRouteTable::text(records)), records);
    }
};

LURO_TEST(FamilyPushTest)
#include "tst_family_push.moc"
