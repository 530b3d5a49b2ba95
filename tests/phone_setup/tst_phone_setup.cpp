/*
 * Drives PhoneSetup through a phone sign-in against a fake relay: start() asks for a session,
 * poll() asks whether a box has arrived, and open() unseals the box into a login. The relay
 * supplies the code, while the key appears just in the session and its address. Both are needed
 * again to open a box, so the tests vary one and keep the other. Table tests queue a scripted
 * reply before calling PhoneSetup, because the call itself sends the request. Results come in two
 * layers: ok() tells that the task ended without an error, and the optional inside tells whether
 * there is a session or a login.
 */
#include "support/await.h"
#include "support/fake_setup_relay.h"
#include "support/test_registry.h"

#include "platform/seal/seal_crypto.h"
#include "services/signin/phone_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Twenty-one letters and an underscore make 22 characters, the length a session code must have.
// The underscore belongs to the URL-safe base64 alphabet, so this code also covers a character
// that is neither letter nor digit.
const QString kCode = QStringLiteral("ABCDEFGHIJKLMNOPQRSTU_");

// A key of 32 equal bytes. Rows that should open use 'k', the key opensBoxes() opens with, and the
// wrong-key row uses 'x'.
QByteArray keyOf(char fill)
{
    return QByteArray(32, fill);
}

// A box of any JSON text, sealed as the phone page seals it.
QString sealText(const QString &code, const QByteArray &key, const QByteArray &plain)
{
    // The 12-byte nonce travels unencrypted at the front of the box, because the reader needs it
    // before it can decrypt. pollsABoxToTheEnd() splits a box at the same place.
    const QByteArray nonce = SealCrypto::randomBytes(12);
    // The code is passed to the cipher beside the text and is not stored in the box. A reader that
    // supplies another code therefore fails to open it, even with the right key.
    const QByteArray sealed = nonce + *SealCrypto::encrypt(key, nonce, plain, code.toUtf8());
    return QString::fromLatin1(sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sealObject(const QString &code, const QByteArray &key, const QJsonObject &object)
{
    // QJsonObject writes its keys sorted, so a login comes out as password, server, username, v.
    // Opening such a box shows that the reader does not depend on "v" coming first.
    return sealText(code, key, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

ScriptedHttpServer::Reply reply(int status, const QByteArray &body)
{
    ScriptedHttpServer::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

} // namespace

// The TV side of the relay against the fake relay over loopback TLS: sessions, polls, boxes.
class PhoneSetupTest : public QObject
{
    Q_OBJECT
private:
    // An optional, so that the trust starts in initTestCase() and ends in cleanupTestCase()
    // instead of lasting as long as the test object.
    std::optional<TrustSetupRelay> m_trust;

private Q_SLOTS:
    void initTestCase() { m_trust.emplace(); }
    void cleanupTestCase() { m_trust.reset(); }

    void opensASession()
    {
        FakeSetupRelay relay;
        PhoneSetup setup(nullptr, relay.base());
        const auto got = awaitTask(setup.start());
        QVERIFY(got.ok());
        QVERIFY(*got.value);
        const PairSession &session = **got.value;
        QCOMPARE(session.code, relay.codes().value(0));
        QCOMPARE(session.key.size(), 32);
        // Code and key stand after the '#'. A browser keeps that part of an address to itself, so
        // opening the page does not send the key to the relay.
        QVERIFY(session.url.startsWith(relay.base() + QStringLiteral("/pair#") + session.code + QLatin1Char('.')));
        // The last '.' is the right place to split: the host may hold dots, but the base64
        // alphabet has none, so the last section is the whole key.
        const QString key = session.url.section(QLatin1Char('.'), -1);
        // Each base64 character carries 6 bits, so 32 bytes (256 bits) need 43 characters once the
        // padding is left out.
        QCOMPARE(key.size(), 43);
        QCOMPARE(QByteArray::fromBase64(key.toLatin1(), QByteArray::Base64UrlEncoding), session.key);
        const ScriptedHttpServer::Request &asked = relay.requests().first();
        QCOMPARE(asked.method, QByteArray("POST"));
        QCOMPARE(asked.body, QByteArray("{}"));
        QCOMPARE(asked.header("Content-Type"), QByteArray("application/json"));
        // The key never goes to the relay.
        const auto polled = awaitTask(setup.poll(session));
        QVERIFY(polled.ok());
        QCOMPARE(polled.value->first, PairState::waiting);
        // Checked after the poll, so that the request for the session and the request for the box
        // are both covered.
        for (const ScriptedHttpServer::Request &request : relay.requests())
            QVERIFY(!request.target.contains(key.toLatin1()) && !request.body.contains(key.toLatin1()));
    }

    void refusesBadSessions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // Each row breaks one rule and keeps the others, so a refusal has one cause. The rows with
        // '+' and '/' have the right 22 characters, but these two belong to ordinary base64, not
        // to its URL-safe form.
        QTest::newRow("21 characters") << 200 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTU\"}");
        QTest::newRow("23 characters") << 200 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTUVW\"}");
        QTest::newRow("with +") << 200 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTU+\"}");
        QTest::newRow("with /") << 200 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTU/\"}");
        QTest::newRow("a number") << 200 << QByteArray("{\"code\":12}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        // The body is valid here and in the next row, so the status alone causes the refusal: even
        // another success status than 200 is not accepted.
        QTest::newRow("201") << 201 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTU_\"}");
        QTest::newRow("500") << 500 << QByteArray("{\"code\":\"ABCDEFGHIJKLMNOPQRSTU_\"}");
    }
    void refusesBadSessions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeSetupRelay relay;
        relay.queueNew(reply(status, body));
        PhoneSetup setup(nullptr, relay.base());
        const auto got = awaitTask(setup.start());
        // A refused session is an ordinary result: the task finishes without an error and its
        // optional is empty.
        QVERIFY(got.ok());
        QVERIFY(!*got.value);
    }

    void refusesUnsafeOrSilentRelays()
    {
        FakeSetupRelay relay;
        QString plain = relay.base();
        // Just the scheme changes; host and port still point at the running relay. The refusal
        // thus comes from the address being http, and the relay counts no request for a session.
        plain.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        PhoneSetup cleartext(nullptr, plain);
        QVERIFY(!*awaitTask(cleartext.start()).value);
        QCOMPARE(relay.newRequests(), 0);

        // The body would be accepted if it came in time. With the head held back for 20 s against
        // a limit of 300 ms, the delay is the one reason left for the refusal.
        ScriptedHttpServer::Reply stall = reply(200, "{\"code\":\"ABCDEFGHIJKLMNOPQRSTU_\"}");
        stall.headDelay = 20s;
        relay.queueNew(stall);
        PhoneSetup impatient(nullptr, relay.base(), 300ms);
        const auto got = awaitTask(impatient.start());
        QVERIFY(got.ok());
        QVERIFY(!*got.value);
    }

    void readsPolls_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");

        // The rows separate states that can still change from final ones. A server error or an
        // unreadable body leaves the session waiting, so that a later poll may succeed; a 404
        // means it expired, and a JSON answer without a text box means it failed.
        QTest::newRow("204") << 204 << QByteArray() << int(PairState::waiting);
        QTest::newRow("404") << 404 << QByteArray() << int(PairState::expired);
        QTest::newRow("500") << 500 << QByteArray() << int(PairState::waiting);
        QTest::newRow("200 not JSON") << 200 << QByteArray("oops") << int(PairState::waiting);
        QTest::newRow("200 numeric box") << 200 << QByteArray("{\"box\":12}") << int(PairState::failed);
        QTest::newRow("200 without box") << 200 << QByteArray("{\"other\":\"x\"}") << int(PairState::failed);
        // The body is 70,010 bytes, above the limit of 65,536. It is well-formed JSON with a text
        // box, so it is the size that makes the poll answer waiting instead of trying the box and
        // failing.
        QTest::newRow("200 over 64 KiB") << 200 << QByteArray("{\"box\":\"" + QByteArray(70'000, 'A') + "\"}")
                                         << int(PairState::waiting);
    }
    void readsPolls()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        FakeSetupRelay relay;
        relay.answerPolls(kCode, reply(status, body));
        PhoneSetup setup(nullptr, relay.base());
        // poll() works from the session it is given and needs no start() before it, so a session
        // made by hand with an empty address is enough.
        const auto got = awaitTask(setup.poll({kCode, keyOf('k'), {}}));
        QVERIFY(got.ok());
        QCOMPARE(int(got.value->first), state);
        QVERIFY(!got.value->second);
    }

    void opensBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("expected"); // "server|user|password|name|extras", or "" for none

        const QByteArray key = keyOf('k');
        // The address ends in a slash and the expected one does not: open() normalizes the server
        // before returning it.
        const QJsonObject login{{"v", 1}, {"server", "http://tv.example:8080/"}, {"username", "ann"}, {"password", "pw"}};
        QTest::newRow("a login") << sealObject(kCode, key, login) << "http://tv.example:8080|ann|pw||0";
        QJsonObject v2 = login;
        // A higher version number does not stop the reader. The name is tidied as well: outer
        // spaces go and the tab becomes a space, so " Ann\tSmith " reads as "Ann Smith".
        v2.insert("v", 2);
        v2.insert("name", QStringLiteral(" Ann\tSmith "));
        QTest::newRow("v 2 and a name") << sealObject(kCode, key, v2) << "http://tv.example:8080|ann|pw|Ann Smith|0";
        // There are no username or password fields, and no "v" either. Both values come from the
        // query of the playlist address, and the server is cut down to scheme, host and port.
        QTest::newRow("playlist address") << sealObject(kCode, key,
                                                        {{"server", "http://tv.example:8080/get.php?username=bo&password=p2&type=m3u"}})
                                          << "http://tv.example:8080|bo|p2||0";
        // Twelve complete extra logins are offered and nine are kept, so one box yields at most
        // ten logins with the main one. The surplus is dropped without refusing the box.
        QJsonArray more;
        for (int i = 0; i < 12; ++i)
            more.append(QJsonObject{{"server", QStringLiteral("http://x%1.example").arg(i)}, {"username", "u"}, {"password", "p"}});
        QJsonObject many = login;
        many.insert("more", more);
        QTest::newRow("twelve extras") << sealObject(kCode, key, many) << "http://tv.example:8080|ann|pw||9";
        QTest::newRow("padded base64") << sealObject(kCode, key, login) + QStringLiteral("==") << "";
        QTest::newRow("wrong key") << sealObject(kCode, keyOf('x'), login) << "";
        QTest::newRow("other session's code") << sealObject(QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZ"), key, login) << "";
        // This is well-formed base64, so the row gets past decoding. After the 12 bytes of the
        // nonce, 17 bytes are left that were never sealed with the key.
        QTest::newRow("29 bytes")
            << QString::fromLatin1(QByteArray(29, 'a').toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            << "";
        QTest::newRow("no server") << sealObject(kCode, key, {{"username", "ann"}, {"password", "pw"}}) << "";
        // A number is not turned into text: the wrong type for a field refuses the whole login.
        QTest::newRow("numeric password") << sealObject(kCode, key, {{"server", "http://tv.example"}, {"username", "a"}, {"password", 5}})
                                          << "";
        QTest::newRow("incomplete login") << sealObject(kCode, key, {{"server", "http://tv.example"}, {"username", "a"}}) << "";
        // This box decrypts correctly, so the refusal comes from the step after it, reading the
        // plain text as JSON.
        QTest::newRow("not JSON inside") << sealText(kCode, key, "hello") << "";
        QTest::newRow("not base64") << QStringLiteral("***") << "";
    }
    void opensBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, expected);
        const std::optional<SentLogin> opened = PhoneSetup::open(kCode, keyOf('k'), box);
        // Joining the fields lets one column state the whole result. A box that does not open
        // gives a null string, which compares equal to the "" in the table.
        const QString got = opened ? QStringList{opened->server, opened->username, opened->password, opened->name,
                                                 QString::number(opened->more.size())}
                                         .join(QLatin1Char('|'))
                                   : QString();
        // Readers take a box with or without padding: a padded box is the same login.
        if (QTest::currentDataTag() == QByteArray("padded base64"))
            QCOMPARE(got, QStringLiteral("http://tv.example:8080|ann|pw||0"));
        else
            QCOMPARE(got, expected);
    }

    void pollsABoxToTheEnd()
    {
        FakeSetupRelay relay;
        PhoneSetup setup(nullptr, relay.base());
        // Copied, not bound by reference, because the awaited result is a temporary that is gone
        // after this statement.
        const PairSession session = **awaitTask(setup.start()).value;
        SentLogin login;
        login.server = QStringLiteral("http://tv.example:8080");
        login.username = QStringLiteral("ann");
        login.password = QStringLiteral("pw");
        login.name = QStringLiteral("Ann");
        const QString box = *PhoneSetup::seal(session.code, session.key, login);
        // The writer's text: "v" first, then the login in the table's order.
        relay.putBox(session.code, box);
        const auto got = awaitTask(setup.poll(session));
        QVERIFY(got.ok());
        QCOMPARE(got.value->first, PairState::done);
        QCOMPARE(got.value->second->username, QStringLiteral("ann"));
        QCOMPARE(got.value->second->name, QStringLiteral("Ann"));

        const QByteArray decoded = QByteArray::fromBase64(box.toLatin1(), QByteArray::Base64UrlEncoding);
        const std::optional<QByteArray> plain =
            SealCrypto::decrypt(session.key, decoded.first(12), decoded.sliced(12), session.code.toUtf8());
        // Compared as bytes, since comparing JSON objects would ignore the order of the keys. It
        // also pins that a login without extras writes no "more" field.
        QCOMPARE(*plain, QByteArray("{\"v\":1,\"server\":\"http://tv.example:8080\",\"username\":\"ann\",\"password\":\"pw\",\"name\":\"Ann\"}"));

        // Under a session of the same key but another code it does not open.
        PairSession other = session;
        other.code = QStringLiteral("YYYYYYYYYYYYYYYYYYYYYY");
        relay.putBox(other.code, box);
        // The key still fits and the code does not, so the box cannot be opened. The poll reports
        // failed rather than waiting, since asking again would bring the same box.
        QCOMPARE(awaitTask(setup.poll(other)).value->first, PairState::failed);
    }
};

LURO_TEST(PhoneSetupTest)
#include "tst_phone_setup.moc"
