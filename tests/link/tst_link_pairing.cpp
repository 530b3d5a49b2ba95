#include "link_rig.h"

#include "support/await.h"
#include "support/raw_http_client.h"
#include "support/test_registry.h"

#include "platform/json_read.h"
#include "platform/seal/seal_crypto.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A phone that speaks the pairing requests by hand, from a caller address the test picks.
struct HandPairing
{
    HandPairing(LinkRig &owner, QString phoneId) : rig(owner), id(std::move(phoneId)) {}

    LinkRig &rig;
    QString id;
    SealCrypto::X25519Keys keys = *SealCrypto::x25519Generate();
    QByteArray theirPublic;
    QByteArray secret;

    QPair<int, QJsonObject> post(const QByteArray &path, const QJsonObject &body, const QString &caller)
    {
        rig.tv->link->setProperty("caller", caller);
        const RawHttpClient::Reply reply = RawHttpClient::exchange(
            rig.tv->link->httpPort(), RawHttpClient::request("POST", path, LinkWire::text(body)), rig.tv->host());
        return {reply.status, JsonRead::object(reply.body).value_or(QJsonObject())};
    }
    QPair<int, QJsonObject> start(const QString &caller, const QString &name = QStringLiteral("Hand"))
    {
        const auto answer = post("/v2/pair/start",
                                 {{"id", id}, {"name", name}, {"commit", QString::fromLatin1(SealCrypto::sha256(keys.publicKey).toBase64())}},
                                 caller);
        theirPublic = QByteArray::fromBase64(answer.second.value("pub").toString().toLatin1());
        return answer;
    }
    QPair<int, QJsonObject> reveal(const QString &caller, const QByteArray &pub = {})
    {
        const auto answer = post("/v2/pair/reveal", {{"id", id}, {"pub", QString::fromLatin1((pub.isEmpty() ? keys.publicKey : pub).toBase64())}}, caller);
        if (answer.first == 200)
            secret = *SealCrypto::x25519Shared(keys.privateKey, theirPublic);
        return answer;
    }
    QPair<int, QJsonObject> finish(const QString &caller, const QByteArray &proof)
    {
        return post("/v2/pair/finish", {{"id", id}, {"proof", QString::fromLatin1(proof.toBase64())}}, caller);
    }
};

QString whyOf(const QPair<int, QJsonObject> &answer)
{
    return answer.second.value("why").toString();
}

// Every request to the TV is judged as coming from the address its "caller" property names.
void judgeByProperty(LinkRig &rig)
{
    LinkSide *tv = rig.tv.get();
    tv->platform.callerAddress = [tv](const QHostAddress &seen) {
        const QString caller = tv->link ? tv->link->property("caller").toString() : QString();
        return caller.isEmpty() ? seen : QHostAddress(caller);
    };
    tv->restart();
    tv->receive();
}

} // namespace

class LinkPairingTest : public QObject
{
    Q_OBJECT

private slots:
    void scriptedApprovals()
    {
        for (const auto approval : {LinkRig::Approval::yes, LinkRig::Approval::no, LinkRig::Approval::none}) {
            LinkRig rig;
            const LinkReply reply = rig.pair(approval);
            const bool yes = approval == LinkRig::Approval::yes;
            QCOMPARE(reply.ok, yes);
            QCOMPARE(reply.why, yes ? QString() : QStringLiteral("refused"));
            QCOMPARE(rig.tv->link->isPaired(rig.phone->link->id()), yes);
            QCOMPARE(rig.phone->link->isPaired(rig.tv->link->id()), yes);
            QCOMPARE(rig.tv->requests.size(), 1);
            QCOMPARE(rig.tv->requests[0]->phoneName(), QStringLiteral("Ann's phone"));
            if (yes) {
                QCOMPARE(rig.tv->link->peers()[0].token, rig.phone->link->peers()[0].token);
                QCOMPARE(rig.phone->link->peers()[0].name, QStringLiteral("Lounge TV"));
                const QJsonArray stored = QJsonDocument::fromJson(rig.tv->storedPeers().toUtf8()).array();
                QCOMPARE(stored.size(), 1);
                QCOMPARE(stored[0].toObject().value("token").toString(),
                         QString::fromLatin1(rig.tv->link->peers()[0].token.toBase64()));
            } else {
                QVERIFY(rig.tv->storedPeers().isEmpty());
            }
        }
    }

    void aPriorTokenIsKept()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        const QByteArray token = rig.tv->link->peers()[0].token;
        QVERIFY(rig.pair().ok);
        QCOMPARE(rig.tv->link->peers()[0].token, token);
        QCOMPARE(rig.phone->link->peers()[0].token, token);
        QCOMPARE(rig.tv->link->peers().size(), 1);
    }

    void cancellingTwice()
    {
        LinkRig rig;
        const auto started = awaitTask(rig.phone->link->pairStart(rig.tv->device()));
        const LinkPairing pairing = **started.value;
        QVERIFY(pairing.canCancel);
        QCOMPARE(pairing.code.size(), 6);
        QTRY_COMPARE(rig.tv->requests.size(), 1);
        QCOMPARE(rig.tv->requests[0]->code(), pairing.code);
        const auto first = awaitTask(rig.phone->link->cancelPairing(pairing));
        QCOMPARE(first.value->ok, true);
        QVERIFY(rig.tv->requests[0]->answered());
        const auto second = awaitTask(rig.phone->link->cancelPairing(pairing));
        QCOMPARE(second.value->ok, false);
        QCOMPARE(second.value->why, QStringLiteral("unknown"));
        LinkPairing old = pairing;
        old.canCancel = false;
        QCOMPARE(awaitTask(rig.phone->link->cancelPairing(old)).value->why, QStringLiteral("unsupported"));
    }

    void stoppingMidPairingSaysNo()
    {
        LinkRig rig;
        const auto started = awaitTask(rig.phone->link->pairStart(rig.tv->device()));
        auto finish = startTask(rig.phone->link->pairFinish(**started.value));
        QTRY_COMPARE(rig.tv->requests.size(), 1);
        ManualTimers::settle();
        awaitTask(rig.tv->link->stopReceiving());
        QVERIFY(rig.tv->requests[0]->answered());
        QTRY_VERIFY(finish->finished);
        QCOMPARE(finish->value->ok, false);
        QVERIFY(finish->value->why == QStringLiteral("expired") || finish->value->why == QStringLiteral("offline"));
        QVERIFY(!rig.phone->link->isPaired(rig.tv->link->id()));
    }

    void wrongCommitmentAndProof()
    {
        LinkRig rig;
        judgeByProperty(rig);
        HandPairing hand{rig, QStringLiteral("handphone")};
        const QString a = QStringLiteral("192.168.1.20");
        QCOMPARE(hand.start(a).first, 200);
        // Another key than the committed one: refused, and the pairing is gone.
        const QByteArray otherKey = SealCrypto::x25519Generate()->publicKey;
        const auto bad = hand.reveal(a, otherKey);
        QCOMPARE(bad.first, 400);
        QCOMPARE(whyOf(bad), QStringLiteral("bad"));
        QCOMPARE(hand.reveal(a).first, 409);

        QCOMPARE(hand.start(a).first, 200);
        QCOMPARE(hand.reveal(a).first, 200);
        // A wrong proof is refused and the pairing stays for the right one.
        const auto wrong = hand.finish(a, QByteArray(32, 'w'));
        QCOMPARE(wrong.first, 403);
        QCOMPARE(whyOf(wrong), QStringLiteral("bad"));
        QTRY_COMPARE(rig.tv->requests.size(), 1);
        rig.tv->requests.last()->answer(true);
        const auto right = hand.finish(a, LinkSeal::senderProof(hand.secret));
        QCOMPARE(right.first, 200);
        QCOMPARE(QByteArray::fromBase64(right.second.value("proof").toString().toLatin1()),
                 LinkSeal::receiverProof(hand.secret, false));
        QVERIFY(rig.tv->link->isPaired(QStringLiteral("handphone")));
        QCOMPARE(rig.tv->link->peers()[0].token, LinkSeal::tokenFor(hand.secret));
    }

    void startLimits_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // Each step: a caller letter (A or B), "s" start, "r" reveal, "+10s" or "+11m" to wait.
        // Expected: the statuses in order.
        QTest::newRow("five from one address") << "As As As As As As" << "200 200 200 200 200 429";
        QTest::newRow("ten minutes later again") << "As As As As As +11m As" << "200 200 200 200 200 200";
        QTest::newRow("another while one awaits approval") << "As Ar Bs" << "200 200 429";
        QTest::newRow("the same address replaces") << "As Ar As" << "200 200 200";
        QTest::newRow("another once the start expired") << "As +11s Bs" << "200 200";
        QTest::newRow("a reveal eleven seconds late") << "As +11s Ar" << "200 409";
        QTest::newRow("another while one is started") << "As Bs" << "200 429";
    }

    void startLimits()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        LinkRig rig;
        judgeByProperty(rig);
        HandPairing a{rig, QStringLiteral("phonea")};
        HandPairing b{rig, QStringLiteral("phoneb")};
        QStringList got;
        for (const QString &step : script.split(' ')) {
            if (step == "+10s" || step == "+11s" || step == "+11m") {
                rig.timers.advance(step == "+11m" ? 660s : step == "+11s" ? 11s : 10s);
                continue;
            }
            HandPairing &who = step[0] == 'A' ? a : b;
            const QString address = step[0] == 'A' ? QStringLiteral("192.168.1.20") : QStringLiteral("192.168.1.30");
            const auto answer = step[1] == 's' ? who.start(address) : who.reveal(address);
            got << QString::number(answer.first);
        }
        QCOMPARE(got.join(' '), expected);
    }

    void thirtyStartsInAll()
    {
        LinkRig rig;
        judgeByProperty(rig);
        QList<int> statuses;
        for (int i = 0; i < 31; ++i) {
            HandPairing hand{rig, QStringLiteral("p%1").arg(i)};
            // One per address, each after the last one's start expired.
            statuses << hand.start(QStringLiteral("10.0.0.%1").arg(i + 1)).first;
            rig.timers.advance(11s);
        }
        QCOMPARE(statuses.count(200), 30);
        QCOMPARE(statuses.last(), 429);
    }

    void startFields_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::newRow("empty name") << "phone" << "" << 200;
        QTest::newRow("name of 60") << "phone" << QString(60, 'n') << 200;
        QTest::newRow("name of 61") << "phone" << QString(61, 'n') << 400;
        QTest::newRow("id of 64") << QString(64, 'i') << "x" << 200;
        QTest::newRow("id of 65") << QString(65, 'i') << "x" << 400;
        QTest::newRow("no id") << "" << "x" << 400;
    }

    void startFields()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(int, status);
        LinkRig rig;
        HandPairing hand{rig, id};
        QCOMPARE(hand.start(QString(), name).first, status);
        if (status == 200 && name.isEmpty()) {
            QCOMPARE(hand.reveal(QString()).first, 200);
            QTRY_COMPARE(rig.tv->requests.size(), 1);
            QCOMPARE(rig.tv->requests[0]->phoneName(), QStringLiteral("A phone"));
        }
        // A commitment that is not base64, or not 32 bytes.
        for (const char *commit : {"not base64!", "AAAA"}) {
            const auto answer = hand.post("/v2/pair/start", {{"id", "x"}, {"name", "x"}, {"commit", commit}}, QString());
            QCOMPARE(answer.first, 400);
        }
    }

    void notReceivingMeansNoPairing()
    {
        LinkRig rig;
        awaitTask(rig.tv->link->stopReceiving());
        QVERIFY(!awaitTask(rig.phone->link->pairStart(rig.tv->device())).value->has_value());
    }

    void theCodeIsSixDigits()
    {
        // HMAC-SHA256 of a fixed secret under the code label: its first four bytes, top bit cleared, modulo a million.
        const QByteArray secret(32, '\x01');
        const QString code = LuroLink::codeFor(secret);
        QCOMPARE(code.size(), 6);
        const QByteArray mac = SealCrypto::hmacSha256(secret, "luro pair code");
        const quint32 n = (quint32(quint8(mac[0])) << 24 | quint32(quint8(mac[1])) << 16 | quint32(quint8(mac[2])) << 8
                           | quint32(quint8(mac[3])))
            & 0x7fffffffU;
        QCOMPARE(code, QStringLiteral("%1").arg(n % 1000000U, 6, 10, QLatin1Char('0')));
    }
};

LURO_TEST(LinkPairingTest)
#include "tst_link_pairing.moc"
