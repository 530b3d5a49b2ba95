/*
 * Exercises the link between a phone and a receiving TV from both ends: sealed commands, refusals
 * of raw requests, epochs and restarts, peer records under storage failures, and the helpers
 * underneath. Some tests send through the phone's link; others seal an envelope by hand and post
 * it over raw HTTP, so that they can repeat, alter or misdate it. ScriptedReceiver stands in for
 * the TV where the reply itself has to be odd. Clock, uptime and timers move only by hand, which
 * allows limits to be tested to the millisecond. After a restart a side must receive again before
 * it can be asked.
 */
#include "link_rig.h"

#include "support/await.h"
#include "support/raw_http_client.h"
#include "support/test_registry.h"

#include "platform/json_read.h"
#include "platform/seal/seal_crypto.h"
#include "platform/server/http_server.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A body that does not parse becomes an object holding its text, so a failed comparison prints
// what actually came instead of an empty object.
QJsonObject plainBody(const RawHttpClient::Reply &reply)
{
    return JsonRead::object(reply.body).value_or(QJsonObject{{"unreadable", QString::fromUtf8(reply.body)}});
}

// A missing "why" and an empty one both give an empty string, so comparing with an empty string
// does not show that the key was there.
QString whyOf(const QJsonObject &o)
{
    return o.value(QStringLiteral("why")).toString();
}

// A receiver that speaks the envelope itself, so that a test can script replies a real link
// never gives: it knows the phone by a token the test stored, and answers every opened command
// with what `answer` makes of it.
class ScriptedReceiver
{
public:
    using Answer = std::function<QByteArray(const QJsonObject &command, const QByteArray &nonce)>;

    // The server's handler keeps this, so the object must not move once built. The server is the
    // last member: ids and token exist before it can take a request, and it is destroyed before
    // them.
    ScriptedReceiver(ManualTimers &timers, QString ownId, QString phoneId, QByteArray token)
        : m_id(std::move(ownId)), m_phoneId(std::move(phoneId)), m_token(std::move(token)),
          m_server(HttpServerCaps{}, timers, [this](std::shared_ptr<HttpExchange> exchange) { return serve(this, exchange); })
    {
        // Port 0 lets the system choose a free port, which is why device() asks the server for the
        // real one.
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0);
    }

    LinkDevice device() const { return LinkDevice{m_id, QStringLiteral("Scripted"), QStringLiteral("127.0.0.3"), m_server.port()}; }
    // Seals a reply object to the request of the nonce.
    QByteArray sealed(const QJsonObject &reply, const QByteArray &nonce) const
    {
        // A reply travels under a key of its own direction, with the receiver's id first and the
        // phone's second, the reverse of the request key in serve(). The request's nonce takes the
        // place of the command label, which ties the reply to that one request.
        return LinkSeal::seal(LinkSeal::wayKey(m_token, LinkSeal::Way::reply, m_id, m_phoneId), LinkWire::text(reply), nonce);
    }

    // Must be set before the first request arrives, since calling an empty std::function throws.
    Answer answer;
    QList<QJsonObject> seen;

private:
    // A static coroutine with plain parameters keeps its own copies of the pointer and the shared
    // exchange in its frame. They stay valid across the co_await, whatever happens to the lambda
    // that called it.
    static QCoro::Task<void> serve(ScriptedReceiver *self, std::shared_ptr<HttpExchange> exchange)
    {
        auto reading = exchange->readBody(4096);
        const std::optional<QByteArray> body = co_await std::move(reading);
        const std::optional<QByteArray> opened = LinkSeal::unseal(
            LinkSeal::wayKey(self->m_token, LinkSeal::Way::request, self->m_phoneId, self->m_id), body.value_or(QByteArray()),
            LinkSeal::commandLabel());
        // A body that is missing, does not open or is not an object ends up as an empty command.
        // It is still recorded and answered, so the size of `seen` counts requests and not only
        // good ones.
        const QJsonObject command = opened ? JsonRead::object(*opened).value_or(QJsonObject()) : QJsonObject();
        self->seen << command;
        exchange->respond(200, "application/octet-stream", self->answer(command, LinkSeal::nonceOf(body.value_or(QByteArray()))));
    }

    QString m_id;
    QString m_phoneId;
    QByteArray m_token;
    HttpServer m_server;
};

} // namespace

class LinkCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void aCommandCrossesSealedBothWays()
    {
        LinkRig rig;
        QCOMPARE(rig.pair().ok, true);
        QVERIFY(rig.phone->link->isPaired(rig.tv->link->id()));
        QVERIFY(rig.tv->link->isPaired(rig.phone->link->id()));
        // The remote flag must make no difference to the outcome, so both rounds expect the same
        // reply.
        for (const bool remote : {false, true}) {
            const auto sent = awaitTask(rig.phone->link->send(rig.tv->device(), QJsonObject{{"do", "key"}, {"k", "ok"}}, remote));
            QVERIFY(sent.ok());
            QCOMPARE(sent.value->ok, true);
            QCOMPARE(sent.value->why, QStringLiteral("done"));
            QCOMPARE(sent.value->data.value("seen").toString(), QStringLiteral("key"));
        }
        // The hook sees the whole command: its "ts" and the receiver's epoch, learnt by a hello.
        QCOMPARE(rig.tv->commands.size(), 2);
        QCOMPARE(rig.tv->commands[0].value("epoch").toString(), rig.tv->link->epoch());
        QCOMPARE(rig.tv->commands[0].value("ts").toInteger(), rig.clock.nowMs());
        QCOMPARE(rig.tv->link->epoch().size(), 32);
        QCOMPARE(rig.tv->link->id().size(), 16);
        QCOMPARE(rig.tv->settings->setup().linkId(), rig.tv->link->id());
    }

    // Each row is one raw request to the TV and the answer it must get.
    void badInputTable_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("why");

        const QByteArray body = R"({"x":1})";
        // The header promises 100 bytes that never follow, so the 403 has to be decided from the
        // caller's address without waiting for a body.
        QTest::newRow("public caller, body never sent")
            << "8.8.8.8" << QByteArray("POST /v2/cmd HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n") << 403 << "bad";
        QTest::newRow("shared address space caller") << "100.64.0.1" << RawHttpClient::request("POST", "/v2/other", body) << 403 << "bad";
        // The path does not exist, so 404 shows that the caller got past the address check, where
        // a refused caller gets 403.
        QTest::newRow("link-local caller passes") << "169.254.3.4" << RawHttpClient::request("POST", "/v2/other", body) << 404 << "bad";
        QTest::newRow("private caller passes") << "192.168.1.20" << RawHttpClient::request("POST", "/v2/other", body) << 404 << "bad";
        QTest::newRow("GET") << "" << RawHttpClient::request("GET", "/v2/cmd") << 405 << "bad";
        QTest::newRow("declares 4097") << ""
                                       << QByteArray("POST /v2/cmd HTTP/1.1\r\nHost: x\r\nContent-Length: 4097\r\n\r\n") << 405
                                       << "bad";
        // Chunked requests declare no total length, so the limit can only be noticed while
        // reading: 0x3e8 is 1000 bytes, and five such chunks make 5000, above the 4096 that the
        // row before exceeds by one.
        QByteArray chunked = "POST /v2/pair/start HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (int i = 0; i < 5; ++i)
            chunked += "3e8\r\n" + QByteArray(1000, 'a') + "\r\n";
        chunked += "0\r\n\r\n";
        QTest::newRow("chunked 5000") << "" << chunked << 400 << "bad";
        // The path is the unknown one that gives 404 with a JSON body above. Getting 400 here
        // shows that the body is parsed before the path is judged.
        QTest::newRow("not JSON") << "" << RawHttpClient::request("POST", "/v2/other", "nope") << 400 << "bad";
        QTest::newRow("JSON array") << "" << RawHttpClient::request("POST", "/v2/pair/start", "[1]") << 400 << "bad";
        QTest::newRow("unknown sender") << "" << commandRequest("nobody", QByteArray(64, 'x')) << 403 << "not_paired";
    }

    void badInputTable()
    {
        QFETCH(QString, caller);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, why);
        LinkRig rig;
        if (!caller.isEmpty()) {
            // The hook replaces the real loopback address with the row's caller. It is set before
            // the restart, after which receiving has to be started again; rows without a caller
            // use the rig as it is.
            rig.tv->platform.callerAddress = [caller](const QHostAddress &) { return QHostAddress(caller); };
            rig.tv->restart();
            QVERIFY(rig.tv->receive());
        }
        const RawHttpClient::Reply reply = RawHttpClient::exchange(rig.tv->link->httpPort(), request, rig.tv->host());
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(plainBody(reply), (QJsonObject{{"ok", false}, {"why", why}}));
    }

    void aSlowBodyIsCutAfterFifteenSeconds()
    {
        LinkRig rig;
        RawHttpClient client(rig.tv->link->httpPort(), rig.tv->host());
        // Only 12 of the 30 declared bytes are ever sent, six here and six after ten seconds, so
        // the body can end only by the time limit.
        client.send("POST /v2/pair/start HTTP/1.1\r\nHost: x\r\nContent-Length: 30\r\n\r\n{\"id\":");
        ManualTimers::settle();
        // Each piece comes within the wait for a piece; the whole body still takes too long.
        rig.timers.advance(10s);
        client.send("\"abc\",");
        ManualTimers::settle();
        // Together with the ten seconds before, this makes 15.001 s, just past the limit for the
        // whole body.
        rig.timers.advance(5s + 1ms);
        const RawHttpClient::Reply reply = client.next();
        QCOMPARE(reply.status, 400);
        QCOMPARE(whyOf(plainBody(reply)), QStringLiteral("bad"));
    }

    // Sealed commands the receiver refuses, one raw request each after pairing.
    void envelopeTable()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        LinkSide &tv = *rig.tv;
        LinkSide &phone = *rig.phone;
        const QString me = phone.link->id();
        const auto post = [&](const QString &sender, const QByteArray &envelope) {
            return RawHttpClient::exchange(tv.link->httpPort(), commandRequest(sender, envelope), tv.host());
        };
        // The epoch is always overwritten but a given "ts" is kept. Rows that need a wrong, null
        // or missing epoch therefore build their object by hand.
        const auto fresh = [&](QJsonObject command) {
            command.insert("epoch", tv.link->epoch());
            if (!command.contains("ts"))
                command.insert("ts", rig.clock.nowMs());
            return command;
        };

        // Plain refusals: the envelope does not open.
        const QByteArray good = sealFor(phone, tv, fresh({{"do", "ping"}}));
        QByteArray changed = good;
        changed[20] = char(changed[20] ^ 1);
        const QByteArray forged = LinkSeal::seal(LinkSeal::wayKey(QByteArray(32, 'z'), LinkSeal::Way::request, me, tv.link->id()),
                                                 LinkWire::text(fresh({{"do", "ping"}})), LinkSeal::commandLabel());
        // 27 bytes is one short of the 28 that nonce and tag take, `changed` has a single bit
        // flipped, and `forged` is well formed but sealed with another token. The refusal comes as
        // plain JSON. It must not count `good` as seen, because the first row below expects that
        // envelope to be carried out.
        for (const QByteArray &bad : {good.left(27), changed, forged}) {
            const RawHttpClient::Reply reply = post(me, bad);
            QCOMPARE(reply.status, 403);
            QCOMPARE(plainBody(reply), (QJsonObject{{"ok", false}, {"why", "not_paired"}}));
        }

        struct Row
        {
            const char *name;
            QByteArray envelope;
            int status;
            QString why;
        };
        const qint64 now = rig.clock.nowMs();
        // The order matters for the first two rows, where the same envelope is carried out once
        // and then refused. The limit on "ts" is inclusive: 120000 ms of difference passes and
        // 120001 ms does not, in either direction. A "ts" given as text is refused like a missing
        // one.
        const QList<Row> rows{
            {"carried out", good, 200, "done"},
            {"the same bytes again", good, 403, "stale"},
            {"no ts", sealFor(phone, tv, QJsonObject{{"do", "ping"}, {"epoch", tv.link->epoch()}}), 403, "stale"},
            {"ts 120000 ms old", sealFor(phone, tv, fresh({{"do", "ping"}, {"ts", now - 120'000}})), 200, "done"},
            {"ts 120001 ms old", sealFor(phone, tv, fresh({{"do", "ping"}, {"ts", now - 120'001}})), 403, "stale"},
            {"ts 120001 ms ahead", sealFor(phone, tv, fresh({{"do", "ping"}, {"ts", now + 120'001}})), 403, "stale"},
            {"ts a text", sealFor(phone, tv, fresh({{"do", "ping"}, {"ts", QString::number(now)}})), 403, "stale"},
            {"another epoch", sealFor(phone, tv, QJsonObject{{"do", "ping"}, {"ts", now}, {"epoch", "x"}}), 409, "epoch"},
            {"null epoch after the start window", sealFor(phone, tv, QJsonObject{{"do", "ping"}, {"ts", now}, {"epoch", QJsonValue()}}), 200, "done"},
            {"not an object", LinkSeal::seal(LinkSeal::wayKey(phone.link->peers()[0].token, LinkSeal::Way::request, me, tv.link->id()),
                                             "[1,2]", LinkSeal::commandLabel()),
             400, "bad"},
        };
        for (const Row &row : rows) {
            const RawHttpClient::Reply reply = post(me, row.envelope);
            QVERIFY2(reply.status == row.status, row.name);
            // Once an envelope has opened, even a refusal is sealed. It is opened here with the
            // row's own envelope, as each reply is bound to the request it answers.
            QCOMPARE(reply.header("Content-Type"), QByteArray("application/octet-stream"));
            const std::optional<QJsonObject> opened = openReply(phone, tv, row.envelope, reply.body);
            QVERIFY2(opened, row.name);
            QVERIFY2(whyOf(*opened) == row.why, row.name);
        }

        // A clock set back by a minute refuses everything until it passes the highest reading.
        rig.clock.advance(-60s);
        // The "ts" comes from the same set-back clock and so matches the receiver's time; the
        // refusal is about the clock itself. Going back 60 s and forward 61 s ends one second past
        // the highest reading, which is enough to be accepted again.
        const QByteArray behind = sealFor(phone, tv, fresh({{"do", "ping"}}));
        QCOMPARE(whyOf(*openReply(phone, tv, behind, post(me, behind).body)), QStringLiteral("clock"));
        rig.clock.advance(61s);
        const QByteArray again = sealFor(phone, tv, fresh({{"do", "ping"}}));
        QCOMPARE(whyOf(*openReply(phone, tv, again, post(me, again).body)), QStringLiteral("done"));

        // No hook: "off".
        tv.link->onCommand = nullptr;
        const QByteArray off = sealFor(phone, tv, fresh({{"do", "ping"}}));
        const RawHttpClient::Reply offReply = post(me, off);
        QCOMPARE(offReply.status, 503);
        QCOMPARE(whyOf(*openReply(phone, tv, off, offReply.body)), QStringLiteral("off"));
    }

    void theReplayTableFillsPerSender()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        RawHttpClient client(rig.tv->link->httpPort(), rig.tv->host());
        QByteArray pipelined;
        QByteArray last;
        // The loop runs one time more than the table holds for a sender. All requests go out on
        // one connection and are answered in order, so the reply left over from the reading loop
        // belongs to the extra one.
        for (int i = 0; i <= LinkReplayTable::kMaxPerSender; ++i) {
            last = sealFor(*rig.phone, *rig.tv, QJsonObject{{"do", "ping"}, {"ts", rig.clock.nowMs()}, {"epoch", rig.tv->link->epoch()}});
            pipelined += commandRequest(rig.phone->link->id(), last);
        }
        client.send(pipelined);
        RawHttpClient::Reply reply;
        for (int i = 0; i <= LinkReplayTable::kMaxPerSender; ++i)
            reply = client.next(20000);
        QCOMPARE(reply.status, 429);
        QCOMPARE(whyOf(*openReply(*rig.phone, *rig.tv, last, reply.body)), QStringLiteral("busy"));
        // The refused command was not handed to the hook, so the count stops at the limit.
        QCOMPARE(rig.tv->commands.size(), LinkReplayTable::kMaxPerSender);
    }

    void replayTableKeepsItsBounds()
    {
        LinkReplayTable table;
        for (int i = 0; i < LinkReplayTable::kMaxPerSender; ++i)
            table.record(QStringLiteral("a"), QByteArray::number(i), i);
        QVERIFY(table.full(QStringLiteral("a")));
        QVERIFY(!table.full(QStringLiteral("b")));
        // The second sender uses the same nonce texts as the first. They are separate entries,
        // since "a" can later lose its "9" while the one of "b" remains.
        for (int i = 0; i < LinkReplayTable::kMaxPerSender; ++i)
            table.record(QStringLiteral("b"), QByteArray::number(i), 10'000 + i);
        // Sender "c" has recorded nothing, yet it is full: two full senders already reach the
        // bound on the whole table.
        QVERIFY(table.full(QStringLiteral("c")));
        // What was seen 250000 ms ago stays; older entries go, oldest first.
        table.prune(250'000);
        QCOMPARE(table.size(), 2 * LinkReplayTable::kMaxPerSender);
        // Entry i of sender "a" was seen at i ms, so at 250010 the entries 0 to 9 are 250010 to
        // 250001 ms old and go, while entry 10 is exactly 250000 ms old and stays.
        table.prune(250'000 + 10);
        QCOMPARE(table.size(), 2 * LinkReplayTable::kMaxPerSender - 10);
        QVERIFY(!table.seen(QStringLiteral("a"), QByteArray::number(9)));
        QVERIFY(table.seen(QStringLiteral("a"), QByteArray::number(10)));
        QVERIFY(!table.full(QStringLiteral("a")));
    }

    void aNewReceiverAsksForItsEpochFirst()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        // Ten seconds after its start the TV refuses a command without epoch, but says hello.
        rig.tv->restart(LinkSide::Start::fresh);
        QVERIFY(rig.tv->receive());
        rig.tv->answerCommands();
        rig.uptime.advance(10s);
        RawHttpClient client(rig.tv->link->httpPort(), rig.tv->host());
        // Neither this command nor the hello after it carries an epoch. They differ only in what
        // they ask for, and that decides between "starting" and an answer.
        const QByteArray bare = sealFor(*rig.phone, *rig.tv, QJsonObject{{"do", "ping"}, {"ts", rig.clock.nowMs()}});
        client.send(commandRequest(rig.phone->link->id(), bare));
        RawHttpClient::Reply reply = client.next();
        QCOMPARE(reply.status, 409);
        QCOMPARE(whyOf(*openReply(*rig.phone, *rig.tv, bare, reply.body)), QStringLiteral("starting"));
        const QByteArray hello = sealFor(*rig.phone, *rig.tv, QJsonObject{{"do", "hello"}, {"ts", rig.clock.nowMs()}});
        client.send(commandRequest(rig.phone->link->id(), hello));
        reply = client.next();
        QCOMPARE(reply.status, 200);
        const QJsonObject greeting = *openReply(*rig.phone, *rig.tv, hello, reply.body);
        QCOMPARE(greeting.value("name").toString(), QStringLiteral("Lounge TV"));
        QCOMPARE(greeting.value("data").toObject().value("epoch").toString(), rig.tv->link->epoch());
        // Past 241 s of uptime the same kind of command is carried out.
        rig.uptime.advance(231s);
        const QByteArray later = sealFor(*rig.phone, *rig.tv, QJsonObject{{"do", "ping"}, {"ts", rig.clock.nowMs()}});
        client.send(commandRequest(rig.phone->link->id(), later));
        QCOMPARE(whyOf(*openReply(*rig.phone, *rig.tv, later, client.next().body)), QStringLiteral("done"));
    }

    void aRestartedReceiverIsResentOnceWithItsNewEpoch()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        // This first send teaches the phone the epoch of the current run, which the restart then
        // makes outdated.
        QVERIFY(awaitTask(rig.phone->link->send(rig.tv->device(), QJsonObject{{"do", "ping"}})).value->ok);
        const QString before = rig.tv->link->epoch();
        rig.tv->restart();
        QVERIFY(rig.tv->receive());
        rig.tv->answerCommands();
        rig.tv->commands.clear();
        QVERIFY(rig.tv->link->epoch() != before);
        const auto sent = awaitTask(rig.phone->link->send(rig.tv->device(), QJsonObject{{"do", "ping"}}));
        QCOMPARE(sent.value->ok, true);
        // One entry means that the attempt with the old epoch was refused before the hook, and
        // that the resend reached it once.
        QCOMPARE(rig.tv->commands.size(), 1);
        QCOMPARE(rig.tv->commands[0].value("epoch").toString(), rig.tv->link->epoch());
    }

    // A receiver whose hello carries an epoch of a length the sender does not keep.
    void hellosOfOddEpochsAreNotKept()
    {
        // The values sit on both sides of the two limits: 24 and 64 characters are kept, 23 and 65
        // are not.
        for (const int length : {23, 24, 64, 65}) {
            LinkRig rig;
            const QByteArray token(32, 't');
            const QString tvId = QStringLiteral("scriptedreceiver");
            rig.phone->secure->setFailReads(false);
            const QString stored = QString::fromUtf8(QJsonDocument(QJsonArray{LinkPeer{tvId, "Scripted", token}.toJson()}).toJson());
            // The peer is written straight into the phone's store, without any pairing. The
            // restart and load that follow make the phone take it up as if it had paired earlier.
            awaitTask(rig.phone->secure->write(QStringLiteral("link_peers"), stored));
            rig.phone->restart();
            awaitTask(rig.phone->link->load(QStringLiteral("Ann's phone")));
            ScriptedReceiver tv(rig.timers, tvId, rig.phone->link->id(), token);
            const QString epoch(length, QLatin1Char('e'));
            tv.answer = [&](const QJsonObject &command, const QByteArray &nonce) {
                if (command.value("do") == QJsonValue("hello"))
                    return tv.sealed({{"ok", true}, {"data", QJsonObject{{"epoch", epoch}}}}, nonce);
                return tv.sealed({{"ok", true}, {"why", ""}}, nonce);
            };
            const auto sent = awaitTask(rig.phone->link->send(tv.device(), QJsonObject{{"do", "ping"}}));
            QVERIFY(sent.value->ok);
            // The hello and then the command itself. An epoch that is not kept does not stop the
            // command; it only goes out without one.
            QCOMPARE(tv.seen.size(), 2);
            const bool kept = length == 24 || length == 64;
            QCOMPARE(tv.seen[1].contains("epoch"), kept);
            if (kept)
                QCOMPARE(tv.seen[1].value("epoch").toString(), epoch);
        }
    }

    void senderReasonsForOddAnswers()
    {
        LinkRig rig;
        const QByteArray token(32, 't');
        const QString tvId = QStringLiteral("scriptedreceiver");
        awaitTask(rig.phone->secure->write(QStringLiteral("link_peers"),
                                           QString::fromUtf8(QJsonDocument(QJsonArray{LinkPeer{tvId, "Scripted", token}.toJson()}).toJson())));
        rig.phone->restart();
        awaitTask(rig.phone->link->load(QStringLiteral("Ann's phone")));
        ScriptedReceiver tv(rig.timers, tvId, rig.phone->link->id(), token);
        QByteArray reply;
        tv.answer = [&](const QJsonObject &, const QByteArray &) { return reply; };
        const auto sendHello = [&](bool remote) {
            return awaitTask(rig.phone->link->send(tv.device(), QJsonObject{{"do", "hello"}}, remote)).value->why;
        };

        // This refusal is not sealed and is still acted upon: the phone notes that it was
        // forgotten. Any other unsealed reason, such as "busy" below, is not passed on and reads
        // as "offline".
        reply = R"({"ok":false,"why":"not_paired"})";
        QCOMPARE(sendHello(false), QStringLiteral("not_paired"));
        QVERIFY(rig.phone->link->forgottenBy().contains(tvId));
        QVERIFY(!rig.phone->link->isPaired(tvId));
        reply = R"({"ok":false,"why":"busy"})";
        QCOMPARE(sendHello(false), QStringLiteral("offline"));
        // A sealed reply of 65537 bytes is too large, kept-alive or not; 65536 bytes pass. The
        // sealed text {"ok":true,"why":"p..."} is 20 bytes and the padding, plus nonce and tag.
        qsizetype total = 0;
        tv.answer = [&](const QJsonObject &, const QByteArray &nonce) {
            return tv.sealed({{"ok", true}, {"why", QString(total - 28 - 20, QLatin1Char('p'))}}, nonce);
        };
        // 65537 less 28 bytes of nonce and tag and 20 of fixed text leaves 65489 letters of
        // padding. One letter fewer gives the largest reply that is accepted.
        total = 65'537;
        QCOMPARE(sendHello(false), QStringLiteral("offline"));
        QCOMPARE(sendHello(true), QStringLiteral("offline"));
        total = 65'536;
        QCOMPARE(sendHello(true).size(), 65'536 - 48);
        // A reply that opens proves that the receiver still holds the token, so the earlier mark
        // is gone and the device counts as paired again without a new pairing.
        QVERIFY(!rig.phone->link->forgottenBy().contains(tvId));
        QVERIFY(rig.phone->link->isPaired(tvId));
        // A device that was never paired is not asked at all.
        QCOMPARE(awaitTask(rig.phone->link->send(LinkDevice{"stranger", "x", "127.0.0.3", 1}, QJsonObject{{"do", "ping"}})).value->why,
                 QStringLiteral("not_paired"));
    }

    void aForgottenSenderLearnsItAndPairsAgain()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        awaitTask(rig.tv->link->forget(rig.phone->link->id()));
        QVERIFY(!rig.tv->storedPeers().contains(rig.phone->link->id()));
        QVERIFY(!rig.tv->link->isPaired(rig.phone->link->id()));
        QSignalSpy told(rig.phone->link.get(), &LuroLink::changed);
        const auto sent = awaitTask(rig.phone->link->send(rig.tv->device(), QJsonObject{{"do", "ping"}}));
        QCOMPARE(sent.value->why, QStringLiteral("not_paired"));
        QVERIFY(!rig.phone->link->isPaired(rig.tv->link->id()));
        QCOMPARE(told.size(), 1);
        // No prior peer on the TV: a new token, which the phone takes in place of its old one.
        const QByteArray oldToken = rig.phone->link->peers()[0].token;
        QVERIFY(rig.pair().ok);
        QVERIFY(rig.phone->link->peers()[0].token != oldToken);
        QCOMPARE(rig.phone->link->peers().size(), 1);
        QVERIFY(rig.phone->link->isPaired(rig.tv->link->id()));
        QVERIFY(awaitTask(rig.phone->link->send(rig.tv->device(), QJsonObject{{"do", "ping"}})).value->ok);
    }

    void aLostPortIsRetriedEveryThreeSeconds()
    {
        LinkRig rig;
        QTcpServer blocker;
        // The blocker takes a port first, and the TV is then told to use that very port, so its
        // first attempt to listen has to fail. No change is told for a failure.
        QVERIFY(blocker.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        rig.tv->platform.httpPort = blocker.serverPort();
        rig.tv->restart();
        QSignalSpy told(rig.tv->link.get(), &LuroLink::changed);
        QVERIFY(!rig.tv->receive());
        QCOMPARE(told.size(), 0);
        QVERIFY(rig.timers.asked.contains(3000ms));
        // The first retry still meets the blocker. The port is released only afterwards, so
        // success has to come from a further retry and the attempts must go on after one failure.
        rig.timers.advance(3s);
        QTRY_VERIFY(!rig.tv->link->receiving());
        blocker.close();
        rig.timers.advance(3s);
        QTRY_VERIFY(rig.tv->link->receiving());
        QCOMPARE(rig.tv->link->httpPort(), rig.tv->platform.httpPort);
        QVERIFY(told.size() >= 1);
        // Stopping ends the retries and closes both sockets.
        awaitTask(rig.tv->link->stopReceiving());
        QVERIFY(!rig.tv->link->receiving());
        QCOMPARE(rig.tv->link->discoveryPort(), quint16(0));
    }

    // A keyring that cannot be read at the start keeps what it holds: nothing is written over it
    // until a read succeeds.
    void aFailedReadNeverOverwritesThePeers()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        const QString stored = rig.tv->storedPeers();
        QVERIFY(stored.contains(rig.phone->link->id()));
        rig.tv->secure->setFailReads(true);
        // The restart happens while reads fail, so the TV comes up with an empty peer list
        // although its store still holds the first phone.
        rig.tv->restart();
        QVERIFY(rig.tv->receive());
        QVERIFY(rig.tv->link->peers().isEmpty());

        // A second phone pairs: the TV cannot store it and answers "bad"; forgetting fails too.
        LinkSide other(rig, QStringLiteral("127.0.0.4"), QStringLiteral("Bob's tablet"));
        awaitTask(other.link->load(QStringLiteral("Bob's tablet")));
        const auto pairOther = [&] {
            // The count is taken before pairing begins, so that the request answered below is the
            // new one and not one left from the first phone.
            const qsizetype asked = rig.tv->requests.size();
            const auto started = awaitTask(other.link->pairStart(rig.tv->device()));
            if (!started.ok() || !*started.value)
                return QStringLiteral("no start");
            // Finishing waits for the TV's side to accept, so it runs as a task while the request
            // is answered here; awaiting it directly would never reach the answer. A successful
            // pairing gives an empty reason.
            auto finish = startTask(other.link->pairFinish(**started.value));
            [[maybe_unused]] const bool shown = QTest::qWaitFor([&] { return rig.tv->requests.size() > asked; }, 5000);
            if (rig.tv->requests.size() > asked)
                rig.tv->requests.last()->answer(true);
            [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return finish->finished; }, 5000);
            return finish->value ? finish->value->why : QStringLiteral("unfinished");
        };
        QCOMPARE(pairOther(), QStringLiteral("bad"));
        QVERIFY(!awaitTask(rig.tv->link->forget(rig.phone->link->id())).ok());
        QCOMPARE(rig.tv->storedPeers(), stored);

        // Once the keyring answers, the stored peers come back: the first phone keeps its token
        // and the next change keeps both.
        rig.tv->secure->setFailReads(false);
        const QByteArray token = rig.phone->link->peers()[0].token;
        // Pairing makes the TV read its store again. The unchanged token and the single peer show
        // that the stored entry was found and used, not written anew beside the old one.
        QCOMPARE(rig.pair().ok, true);
        QCOMPARE(rig.phone->link->peers()[0].token, token);
        QCOMPARE(rig.tv->link->peers().size(), 1);
        QCOMPARE(pairOther(), QString());
        QCOMPARE(rig.tv->link->peers().size(), 2);
        const QJsonArray peers = QJsonDocument::fromJson(rig.tv->storedPeers().toUtf8()).array();
        QCOMPARE(peers.size(), 2);
        QCOMPARE(peers[0].toObject().value("id").toString(), rig.phone->link->id());
        QCOMPARE(peers[1].toObject().value("id").toString(), other.link->id());
    }

    void aFailedWriteLeavesThePeers()
    {
        LinkRig rig;
        QVERIFY(rig.pair().ok);
        rig.tv->secure->setFailWrites(true);
        QVERIFY(!awaitTask(rig.tv->link->forget(rig.phone->link->id())).ok());
        // With the write failed, the peer must also stay in memory, so that the running link and
        // the store keep agreeing. The same call succeeds once writes work.
        QVERIFY(rig.tv->link->isPaired(rig.phone->link->id()));
        rig.tv->secure->setFailWrites(false);
        QVERIFY(awaitTask(rig.tv->link->forget(rig.phone->link->id())).ok());
        QVERIFY(rig.tv->link->peers().isEmpty());
        QCOMPARE(rig.tv->storedPeers(), QStringLiteral("[]"));
    }

    // Bytes sealed by another implementation of ChaCha20-Poly1305 and HMAC-SHA256 (the fuzz seed,
    // after its option byte): the way key and the envelope are the protocol's, not only ours.
    void aCapturedEnvelopeOpens()
    {
        QFile file(QStringLiteral(LURO_FIXTURES_DIR "/link/sealed_command.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray envelope = file.readAll().mid(1);
        const QByteArray key = LinkSeal::wayKey(QByteArray(32, '\x5a'), LinkSeal::Way::request, "phone", "tv");
        QCOMPARE(LinkSeal::unseal(key, envelope, LinkSeal::commandLabel()),
                 std::optional<QByteArray>(R"({"do":"key","k":"ok","ts":1700000000000})"));
        // The right key with another label must fail, and so must the right label with the key for
        // the reply direction: both take part in opening an envelope.
        QVERIFY(!LinkSeal::unseal(key, envelope, "luro link cmX"));
        QVERIFY(!LinkSeal::unseal(LinkSeal::wayKey(QByteArray(32, '\x5a'), LinkSeal::Way::reply, "phone", "tv"), envelope,
                                  LinkSeal::commandLabel()));
    }

    void keyAgreement()
    {
        const SealCrypto::X25519Keys a = *SealCrypto::x25519Generate();
        const SealCrypto::X25519Keys b = *SealCrypto::x25519Generate();
        QCOMPARE(SealCrypto::x25519Shared(a.privateKey, b.publicKey), SealCrypto::x25519Shared(b.privateKey, a.publicKey));
        // A public key of low order gives the all-zero secret: refused, as is a short key.
        QVERIFY(!SealCrypto::x25519Shared(a.privateKey, QByteArray(32, '\0')));
        QVERIFY(!SealCrypto::x25519Shared(a.privateKey, b.publicKey.left(31)));
        QVERIFY(SealCrypto::same(a.publicKey, a.publicKey));
        // Keys of different length are unequal even when one is the beginning of the other.
        QVERIFY(!SealCrypto::same(a.publicKey, a.publicKey.left(31)));
    }

    void strictBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("padded") << "YWI=" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("no padding") << "YWI" << false;
        QTest::newRow("extra padding") << "YWI==" << false;
        // "YWI=" holds two bytes, which leaves two spare bits in its third letter. In "I" (8) they
        // are zero, in "J" (9) the last one is set, so a lenient decoder would give the same bytes
        // for both texts. Refusing the second keeps one text for each value.
        QTest::newRow("bits past the end") << "YWJ=" << false;
        QTest::newRow("url alphabet") << "-_-_" << false;
        QTest::newRow("blank") << "YW I=" << false;
        QTest::newRow("newline") << "YWI=\n" << false;
    }

    void strictBase64()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QCOMPARE(SealCrypto::strictBase64(text).has_value(), read);
    }

    void privateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("loopback") << "127.0.0.2" << true;
        QTest::newRow("v6 loopback") << "::1" << true;
        QTest::newRow("10/8") << "10.255.0.1" << true;
        // The 172 rows mark both ends of the private range, which runs from 172.16 to 172.31; its
        // neighbours 172.15 and 172.32 must be refused.
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.255" << true;
        QTest::newRow("172.32") << "172.32.0.1" << false;
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("192.168") << "192.168.1.20" << true;
        QTest::newRow("192.169") << "192.169.1.20" << false;
        QTest::newRow("link-local") << "169.254.3.4" << true;
        QTest::newRow("v6 link-local") << "fe80::1" << true;
        QTest::newRow("fc00::/7") << "fd12::1" << true;
        // fc00::/7 covers addresses beginning with fc or fd, so fe00:: is the first one past its
        // end. It is also outside the link-local range that fe80::1 belongs to.
        QTest::newRow("fe00::") << "fe00::1" << false;
        // An IPv4 address inside an IPv6 one is judged by the IPv4 part, which is the form a
        // dual-stack socket reports for IPv4 callers.
        QTest::newRow("mapped private") << "::ffff:192.168.0.5" << true;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("shared") << "100.64.0.1" << false;
        QTest::newRow("none") << "" << false;
    }

    void privateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(LuroLink::privateAddress(QHostAddress(address)), isPrivate);
    }
};

LURO_TEST(LinkCommandsTest)
#include "tst_link_commands.moc"
