/*
 * Tests how sign-ins are copied to another device, from reading its code to the answer that comes
 * back. A code leads either to a page on the local network, which gets plain JSON, or to a relay,
 * which gets a sealed box that only the holder of the key can open. The helpers build numbered
 * logins and both kinds of target, so a test can tell by number which entries arrived. Sends go to
 * a real set-up server, a scripted server or a fake relay on loopback, and each result is compared
 * with the status that was answered.
 */
#include "support/await.h"
#include "support/fake_setup_relay.h"
#include "support/loopback_port.h"
#include "support/test_registry.h"

#include "platform/timers.h"
#include "services/signin/copy_sign_in.h"
#include "services/signin/local_setup_server.h"
#include "services/signin/phone_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

// Code and token are both 22 characters long, and the tables below shorten or lengthen them by one
// to test the limits.
const QString kRelayCode = QStringLiteral("CopyCode-0123456789_ab");
// The same 32 byte key seals the box on sending and opens it in the checks.
const QByteArray kRelayKey(32, 'k');
const QString kPageToken = QStringLiteral("Tok_en-0123456789abcde");

// The number goes into both host and user name: 3 gives host tv3 and user3. The password length is
// free, so a test can make a login as large as it needs.
CopyLogin copyLogin(int n, const QString &name = {}, qsizetype passwordLength = 8)
{
    return CopyLogin{XtreamCredentials{QStringLiteral("http://tv%1.example.com:8080").arg(n), QStringLiteral("user%1").arg(n),
                                       QString(passwordLength, QLatin1Char('p'))},
                     name};
}

// Numbers start at 1, so the first login is user1 with the name "Name 1".
QList<CopyLogin> copyLogins(int count, qsizetype passwordLength = 8)
{
    QList<CopyLogin> out;
    for (int i = 1; i <= count; ++i)
        out << copyLogin(i, QStringLiteral("Name %1").arg(i), passwordLength);
    return out;
}

// Code and key follow the # sign, separated by a dot. A browser does not send that part of an
// address to the server.
QString copyLink(const QString &code, const QString &key)
{
    return PhoneSetup::defaultRelayBase() + QStringLiteral("/pair#") + code + QLatin1Char('.') + key;
}

// Without padding, 32 bytes become 43 characters, the length a key in a link must have.
QString copyKeyText(int bytes)
{
    return QString::fromLatin1(QByteArray(bytes, '\x5a').toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

ScriptedHttpServer::Reply answer(int status, const QByteArray &body = {})
{
    ScriptedHttpServer::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// Keeps scheme, host and port of the base and puts the page token as the only path segment. The
// sender adds the rest of the path itself.
CopyTarget localAt(const QUrl &base)
{
    CopyTarget target;
    target.url = base.toString(QUrl::RemovePath) + QLatin1Char('/') + kPageToken;
    return target;
}

// Only code and key are set. With no url the target counts as a relay and not as local.
CopyTarget relayCode(const QString &code = kRelayCode)
{
    CopyTarget target;
    target.code = code;
    target.key = kRelayKey;
    return target;
}

// Both parameters are taken by value, so they live in the coroutine's frame, and the shared list
// stays alive for as long as a call holds it.
QCoro::Task<bool> recordCode(std::shared_ptr<QList<SetupCode>> into, SetupCode code)
{
    into->append(std::move(code));
    co_return true;
}

QCoro::Task<std::optional<QString>> homeAt()
{
    co_return QStringLiteral("192.168.1.20");
}

} // namespace

// Copying sign-ins to another device: reading its code, the body and the sealed box, and the
// sends to a real local set-up server, the fake relay and a scripted server, all on loopback.
class CopySignInTest : public QObject
{
    Q_OBJECT
private:
    // An optional, so that the two hooks below decide its lifetime: it holds from before the first
    // test until after the last.
    std::optional<TrustSetupRelay> m_trust;

private Q_SLOTS:
    void initTestCase() { m_trust.emplace(); }
    void cleanupTestCase() { m_trust.reset(); }

    // A row with a url expects a local target, a row with the relay flag expects a relay target,
    // and a row with neither expects a refusal.
    void readsCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url"); // the local target, or empty
        QTest::addColumn<bool>("relay");
        const QString token = kPageToken;
        const QString key = copyKeyText(32);
        QTest::newRow("local") << QStringLiteral("http://192.168.1.20:8080/") + token
                               << QStringLiteral("http://192.168.1.20:8080/") + token << false;
        // White space at both ends is removed, and the expected url is the bare one.
        QTest::newRow("local, white space around")
            << QStringLiteral("  http://192.168.1.20:8080/") + token + QStringLiteral("\n")
            << QStringLiteral("http://192.168.1.20:8080/") + token << false;
        QTest::newRow("link-local host") << QStringLiteral("http://169.254.10.10:8080/") + token
                                         << QStringLiteral("http://169.254.10.10:8080/") + token << false;
        // Two limits in one row: the last address of that private block and the lowest port taken.
        // The rows for port 1023 and for the next block lie just past them.
        QTest::newRow("172.31.255.255") << QStringLiteral("http://172.31.255.255:1024/") + token
                                        << QStringLiteral("http://172.31.255.255:1024/") + token << false;
        QTest::newRow("relay link") << copyLink(kRelayCode, key) << QString() << true;
        const auto refused = [](const char *tag, const QString &text) { QTest::newRow(tag) << text << QString() << false; };
        refused("port 1023", QStringLiteral("http://192.168.1.20:1023/") + token);
        refused("no port", QStringLiteral("http://192.168.1.20/") + token);
        refused("query", QStringLiteral("http://192.168.1.20:8080/") + token + QStringLiteral("?a=1"));
        refused("fragment", QStringLiteral("http://192.168.1.20:8080/") + token + QStringLiteral("#x"));
        refused("user information", QStringLiteral("http://ann@192.168.1.20:8080/") + token);
        refused("second segment", QStringLiteral("http://192.168.1.20:8080/") + token + QStringLiteral("/x"));
        refused("token of 21", QStringLiteral("http://192.168.1.20:8080/") + token.left(21));
        refused("https", QStringLiteral("https://192.168.1.20:8080/") + token);
        refused("scheme in capitals", QStringLiteral("HTTP://192.168.1.20:8080/") + token);
        // Loopback is refused when read from a code, which is why the sending tests fill in their
        // targets by hand.
        refused("loopback", QStringLiteral("http://127.0.0.1:8080/") + token);
        refused("public address", QStringLiteral("http://8.8.8.8:8080/") + token);
        refused("172.32.0.1", QStringLiteral("http://172.32.0.1:8080/") + token);
        refused("host name", QStringLiteral("http://tv.home:8080/") + token);
        refused("a space inside", QStringLiteral("http://192.168.1.20:8080/ ") + token);
        // Only white space at the ends is forgiven; a break within the link makes it invalid.
        refused("a line break inside", copyLink(kRelayCode, key).insert(30, QLatin1Char('\n')));
        refused("301 characters", QStringLiteral("http://192.168.1.20:8080/") + token + QString(301, QLatin1Char('a')));
        // One character short of the 43 that 32 bytes need; the next row is one too long.
        refused("key of 42", copyLink(kRelayCode, key.left(42)));
        refused("key of 44", copyLink(kRelayCode, key + QLatin1Char('A')));
        refused("code of 21", copyLink(kRelayCode.left(21), key));
        refused("code of 23", copyLink(kRelayCode + QLatin1Char('x'), key));
        refused("third part", copyLink(kRelayCode, key) + QStringLiteral(".x"));
        refused("another base", QStringLiteral("https://relay.example.com/pair#") + kRelayCode + QLatin1Char('.') + key);
        refused("plain text", QStringLiteral("hello"));
    }
    void readsCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(bool, relay);
        const std::optional<CopyTarget> target = CopySignIn::parseCopyTarget(text);
        // A target is expected exactly when the row names a url or sets the relay flag.
        QCOMPARE(bool(target), relay || !url.isEmpty());
        if (!target)
            return;
        QCOMPARE(target->isLocal(), !relay);
        if (relay) {
            QCOMPARE(target->code, kRelayCode);
            // The key comes back as raw bytes, decoded from the text in the link.
            QCOMPARE(target->key, QByteArray(32, '\x5a'));
        } else {
            QCOMPARE(*target->url, url);
        }
    }

    void bodyKeysAndLimits()
    {
        // A name of blanks alone counts as no name, and with a single login and no version there
        // is neither "v" nor "more".
        const QByteArray one = CopySignIn::body({copyLogin(1, QStringLiteral("  "))});
        // The name is trimmed to "Ann", the version goes in front, and the second login, which has
        // no name, gets no "name" key.
        const QByteArray two = CopySignIn::body({copyLogin(1, QStringLiteral(" Ann ")), copyLogin(2)}, 1);
        const QByteArray first = "\"server\":\"http://tv1.example.com:8080\",\"username\":\"user1\",\"password\":\"pppppppp\"";
        const QByteArray second = "\"server\":\"http://tv2.example.com:8080\",\"username\":\"user2\",\"password\":\"pppppppp\"";
        // Compared as bytes, so the order of the keys is fixed as well as their values.
        QCOMPARE(one, "{" + first + "}");
        QCOMPARE(two, "{\"v\":1," + first + ",\"name\":\"Ann\",\"more\":[{" + second + "}]}");
        const QJsonObject twelve = QJsonDocument::fromJson(CopySignIn::body(copyLogins(12))).object();
        // The first login sits at the top level and nine more in the list, which makes ten.
        QCOMPARE(twelve.value(QLatin1String("more")).toArray().size(), 9); // the tenth is the last sent
    }

    void sealedBoxesOpen()
    {
        const std::optional<QString> box = CopySignIn::sealSignIn(kRelayCode, kRelayKey, copyLogins(3));
        // The box is written without padding characters.
        QVERIFY(box && !box->contains(QLatin1Char('=')));
        QVERIFY(CopySignIn::sealSignIn(kRelayCode, kRelayKey, copyLogins(3)) != box); // a new nonce each time
        const std::optional<SentLogin> opened = PhoneSetup::open(kRelayCode, kRelayKey, *box);
        QVERIFY(opened);
        QCOMPARE(opened->username, QStringLiteral("user1"));
        QCOMPARE(opened->name, QStringLiteral("Name 1"));
        // The first of the three is the opened login itself, so the list holds the other two.
        QCOMPARE(opened->more.size(), 2);
        QCOMPARE(opened->more[1].config.username(), QStringLiteral("user3"));
        // The key is right but the code is not: a box opens only with the code it was sealed for.
        QVERIFY(!PhoneSetup::open(QStringLiteral("OtherCode-0123456789_ab"), kRelayKey, *box));
    }

    void sendsToALocalSetupPage()
    {
        // Shared between the test and the server's callback, which fills it while the test waits.
        auto codes = std::make_shared<QList<SetupCode>>();
        LocalSetupPlatform platform;
        // The address the server announces differs from the one it listens on, so the test reaches
        // no real network.
        platform.homeAddress = [] { return homeAt(); };
        platform.bindAddress = QHostAddress(QHostAddress::LocalHost);
        LocalSetupServer server([codes](SetupCode code) { return recordCode(codes, std::move(code)); }, {}, 600s, platform);
        const auto started = awaitTask(server.start());
        // Two things are checked: the start ran to its end, and it gave a page address.
        QVERIFY(started.ok() && *started.value);
        const QUrl page(**started.value);
        CopyTarget target;
        // Port and token path come from the announced page, while the host is replaced by
        // loopback, where the server listens.
        target.url = QStringLiteral("http://127.0.0.1:%1%2").arg(page.port()).arg(page.path());

        const auto sent = awaitTask(CopySignIn::sendSignIns(target, copyLogins(3)));
        QVERIFY(sent.ok());
        QCOMPARE(sent.value->result, CopyResult::sent);
        // The number comes from the server's answer, not from a count on the sending side.
        QCOMPARE(sent.value->taken, std::optional<int>(3));
        // The callback may run after the answer has been sent, so its result is waited for.
        QVERIFY(QTest::qWaitFor([&] { return codes->size() == 1; }));
        QCOMPARE(codes->first().config->username(), QStringLiteral("user1"));
        QCOMPARE(codes->first().name, QStringLiteral("Name 1"));
        QCOMPARE(codes->first().more.size(), 2);

        // Twelve travel as ten, the most the body holds.
        const auto ten = awaitTask(CopySignIn::sendSignIns(target, copyLogins(12)));
        // The sender shortens the list before it sends, so the server reports ten and not twelve.
        QCOMPARE(ten.value->taken, std::optional<int>(10));

        // The page of an earlier run (another token) answers 404.
        CopyTarget stale;
        stale.url = QStringLiteral("http://127.0.0.1:%1/%2").arg(page.port()).arg(kPageToken);
        const auto gone = awaitTask(CopySignIn::sendSignIns(stale, copyLogins(1)));
        // An unknown token means the page is gone, which is told apart from a server that refuses.
        QCOMPARE(gone.value->result, CopyResult::expired);
    }

    // The status alone decides the result; the count is extra and stays empty when the answer
    // gives no usable one.
    void localStatuses_data()
    {
        QTest::addColumn<ScriptedHttpServer::Reply>("answer");
        QTest::addColumn<CopyResult>("result");
        QTest::addColumn<std::optional<int>>("taken");
        QTest::newRow("200 with taken") << answer(200, "{\"ok\":true,\"taken\":2}") << CopyResult::sent << std::optional<int>(2);
        // A 200 is a success even if its body cannot be read as JSON; only the count is missing.
        QTest::newRow("200 without JSON") << answer(200, "thanks") << CopyResult::sent << std::optional<int>();
        // 1.5 is not rounded to 1 or 2 but treated as no count.
        QTest::newRow("200, taken not whole") << answer(200, "{\"taken\":1.5}") << CopyResult::sent << std::optional<int>();
        // Only the first 4096 bytes are kept: the object does not end in them.
        QTest::newRow("200 over 4096 bytes")
            << answer(200, "{\"taken\":2,\"pad\":\"" + QByteArray(5000, 'x') + "\"}") << CopyResult::sent
            << std::optional<int>();
        QTest::newRow("404") << answer(404) << CopyResult::expired << std::optional<int>();
        QTest::newRow("409") << answer(409) << CopyResult::refused << std::optional<int>();
        QTest::newRow("500") << answer(500) << CopyResult::refused << std::optional<int>();
        QTest::newRow("a redirect, not followed") << ScriptedHttpServer::Reply::redirect("/elsewhere") << CopyResult::refused
                                                  << std::optional<int>();
        ScriptedHttpServer::Reply silent = answer(200, "{}");
        // Far longer than the 500 ms the test allows, so the sender gives up before the status
        // line arrives.
        silent.headDelay = 3s;
        QTest::newRow("silence") << silent << CopyResult::unreachable << std::optional<int>();
        ScriptedHttpServer::Reply stalled = answer(200, "{\"taken\":1}");
        // The answer starts with a 200 and then stops for longer than the limit. A body that does
        // not finish in time makes the send unreachable, not sent.
        stalled.pauseAfter = 3;
        stalled.pause = 3s;
        QTest::newRow("a body that stalls") << stalled << CopyResult::unreachable << std::optional<int>();
    }
    void localStatuses()
    {
        QFETCH(ScriptedHttpServer::Reply, answer);
        QFETCH(CopyResult, result);
        QFETCH(std::optional<int>, taken);
        ScriptedHttpServer server;
        // The sender adds "/details" to the page address; a request to another path would not get
        // this answer.
        server.script(QByteArray("/") + kPageToken.toLatin1() + "/details", answer);
        // The short limit keeps the two slow rows quick while leaving loopback answers ample time.
        const auto sent = awaitTask(CopySignIn::sendSignIns(localAt(server.url(QString())), copyLogins(2), nullptr, {}, 500ms));
        QVERIFY(sent.ok());
        QCOMPARE(sent.value->result, result);
        QCOMPARE(sent.value->taken, taken);
        QCOMPARE(server.requests().size(), 1); // never the redirect's target
        const ScriptedHttpServer::Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The plain body has no random part, so building it again from the same logins gives the
        // same bytes.
        QCOMPARE(request.body, CopySignIn::body(copyLogins(2)));
    }

    void nothingToSendOrNoOneThere()
    {
        ScriptedHttpServer server;
        // An empty list is refused before a connection is made, as the empty request list shows.
        const auto none = awaitTask(CopySignIn::sendSignIns(localAt(server.url(QString())), {}));
        QCOMPARE(none.value->result, CopyResult::refused);
        QVERIFY(server.requests().isEmpty());
        // Nothing listens on this port, so the connection itself fails and no status is ever
        // received.
        const auto closed = awaitTask(
            CopySignIn::sendSignIns(localAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort()))), copyLogins(1)));
        QCOMPARE(closed.value->result, CopyResult::unreachable);
    }

    // The relay's statuses read differently from those of a local page: 202 is the success and 200
    // is refused, and 409 says that the code was already filled.
    void relayStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<CopyResult>("result");
        QTest::newRow("202") << 202 << CopyResult::sent;
        QTest::newRow("404") << 404 << CopyResult::expired;
        QTest::newRow("409") << 409 << CopyResult::alreadyFilled;
        QTest::newRow("200") << 200 << CopyResult::refused;
    }
    void relayStatuses()
    {
        QFETCH(int, status);
        QFETCH(CopyResult, result);
        FakeSetupRelay relay;
        relay.answerSends(kRelayCode, answer(status));
        const auto sent = awaitTask(CopySignIn::sendSignIns(relayCode(), copyLogins(1), nullptr, relay.base()));
        QVERIFY(sent.ok());
        QCOMPARE(sent.value->result, result);
        // The relay cannot open the box, so it has no number of sign-ins to report.
        QCOMPARE(sent.value->taken, std::optional<int>());
        QCOMPARE(relay.requests().size(), 1);
        // The code is part of the path, so the relay can match the box to the waiting device
        // without learning the key.
        QCOMPARE(relay.requests().first().path, QByteArray("/pair/s/") + kRelayCode.toLatin1());
    }

    void twelveToARelayAreShortenedToFit()
    {
        // Long passwords make the box limit bite before the limit of ten logins does.
        FakeSetupRelay relay;
        relay.answerSends(kRelayCode, answer(202));
        // Each sign-in takes some 600 characters of the box: six fit in 4096.
        const auto sent = awaitTask(CopySignIn::sendSignIns(relayCode(), copyLogins(12, 400), nullptr, relay.base()));
        QCOMPARE(sent.value->result, CopyResult::sent);
        const QJsonObject posted = QJsonDocument::fromJson(relay.requests().first().body).object();
        const QString box = posted.value(QLatin1String("box")).toString();
        QVERIFY(box.size() <= CopySignIn::kMaxBoxLength);
        // The posted box is opened as the receiver would, which shows that the shortened list is
        // still a valid whole.
        const std::optional<SentLogin> opened = PhoneSetup::open(kRelayCode, kRelayKey, box);
        QVERIFY(opened);
        // The list holds the logins after the first, so one is added for the first.
        const qsizetype kept = opened->more.size() + 1;
        // Fewer than ten were kept, so it was the size of the box that cut the list and not the
        // limit on the number of logins.
        QVERIFY(kept > 1 && kept < 10);
        // One more would not have fitted.
        QVERIFY(CopySignIn::sealSignIn(kRelayCode, kRelayKey, copyLogins(int(kept) + 1, 400))->size() > CopySignIn::kMaxBoxLength);

        // A single sign-in goes whatever its size.
        const auto one = awaitTask(CopySignIn::sendSignIns(relayCode(), copyLogins(1, 5000), nullptr, relay.base()));
        // Shortening stops at one login. A password of 5000 characters still goes out, although
        // its box is over the limit.
        QCOMPARE(one.value->result, CopyResult::sent);
        // The posted body is longer than the password alone, so the login was not cut to fit.
        QVERIFY(relay.requests().last().body.size() > 5000);
    }
};

LURO_TEST(CopySignInTest)
#include "tst_copy_sign_in.moc"
