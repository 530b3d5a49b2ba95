/*
 * Drives a real LocalSetupServer through raw HTTP requests on loopback and checks the status,
 * headers, exact body and set-up codes it hands over. Run is the shared fixture: it starts a
 * server whose clock, timers, recognizer and home address the test controls, and each code the
 * server passes on ends up in a list the test can read. A test builds a Run, sends requests with
 * send() or post(), or with a RawHttpClient when it needs half-finished requests, and then looks
 * at the reply and the list. Time moves only when a test advances the manual timers. Address
 * picking and page writing are static calls and are tested without a running server.
 */
#include "support/await.h"
#include "support/fixed_recognizer.h"
#include "support/manual_timers.h"
#include "support/qr_pictures.h"
#include "support/raw_http_client.h"
#include "support/test_registry.h"

#include "services/signin/local_setup_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

// Every word its own name, so that a reply shows which word it carries.
LocalSetupWords namedWords()
{
    LocalSetupWords w;
    w.title = QStringLiteral("title");
    w.intro = QStringLiteral("intro");
    w.takePhoto = QStringLiteral("takePhoto");
    w.chooseFile = QStringLiteral("chooseFile");
    w.typeDetails = QStringLiteral("typeDetails");
    w.addressLabel = QStringLiteral("addressLabel");
    w.usernameLabel = QStringLiteral("usernameLabel");
    w.passwordLabel = QStringLiteral("passwordLabel");
    w.send = QStringLiteral("send");
    w.sending = QStringLiteral("sending");
    w.sent = QStringLiteral("sent");
    w.addressTaken = QStringLiteral("addressTaken");
    w.nothingFound = QStringLiteral("nothingFound");
    w.notSetupCode = QStringLiteral("notSetupCode");
    w.failed = QStringLiteral("failed");
    w.needAll = QStringLiteral("needAll");
    w.reading = QStringLiteral("reading");
    w.review = QStringLiteral("review");
    w.noText = QStringLiteral("noText");
    return w;
}

// The address is taken by value because a coroutine keeps its parameters in its own frame; a
// reference to the caller's temporary could dangle once the coroutine suspends.
QCoro::Task<std::optional<QString>> fixedAddress(QString address)
{
    co_return address;
}

QCoro::Task<std::optional<QString>> noAddress()
{
    co_return std::nullopt;
}

// Stands in for the receiver of set-up codes and reports success for each one. Both parameters are
// by value, so the coroutine frame holds its own share of the list and its own code for as long as
// it runs.
QCoro::Task<bool> record(std::shared_ptr<QList<SetupCode>> into, SetupCode code)
{
    into->append(std::move(code));
    co_return true;
}

// A local set-up server on loopback whose home address is 192.168.1.20; requests go to
// 127.0.0.1 at its port.
struct Run
{
    // Members are initialised in the order they are declared, not the order written here.
    // platform() runs while server is being built and reads timers and recognizer, so both must be
    // declared before server. The lambda captures its own share of the list instead of the Run.
    Run()
        : timers(clock), codes(std::make_shared<QList<SetupCode>>()), recognizer(std::make_shared<FixedRecognizer>()),
          server([codes = codes](SetupCode code) { return record(codes, std::move(code)); }, namedWords(), 600s,
                 platform())
    {
        // url stays empty if the start fails or finds no home address, so ok() is tested before
        // the value is opened. The value is doubly wrapped: the outer layer says the call
        // succeeded, the inner one says an address was found.
        const auto got = awaitTask(server.start());
        if (got.ok() && *got.value)
            url = QUrl(**got.value);
    }

    LocalSetupPlatform platform()
    {
        LocalSetupPlatform p;
        p.homeAddress = [] { return fixedAddress(QStringLiteral("192.168.1.20")); };
        p.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // A plain pointer into this Run, so a Run must not be copied or moved once its server
        // exists.
        p.timers = &timers;
        // Shared with the server, which lets a test change the recognizer's reply after the server
        // has started.
        p.recognizer = recognizer;
        return p;
    }

    quint16 port() const { return quint16(url.port()); }
    // The URL's path is a slash followed by the token, so dropping one character leaves the bare
    // token.
    QByteArray token() const { return url.path().mid(1).toLatin1(); }
    // afterToken is appended directly to the token, so it must bring its own leading slash, or be
    // empty to ask for the page itself.
    RawHttpClient::Reply send(const QByteArray &method, const QByteArray &afterToken, const QByteArray &body = {})
    {
        return RawHttpClient::exchange(port(), RawHttpClient::request(method, "/" + token() + afterToken, body));
    }
    // A body that is not a JSON object comes back as an empty object. Callers that expect "ok" to
    // be false therefore read it with toBool(true), so that an absent key fails the check instead
    // of passing as false.
    QJsonObject post(const QByteArray &endpoint, const QByteArray &body, int *status = nullptr)
    {
        const RawHttpClient::Reply reply = send("POST", "/" + endpoint, body);
        if (status)
            *status = reply.status;
        return QJsonDocument::fromJson(reply.body).object();
    }

    // The declaration order matters: clock comes before the timers built on it, and everything the
    // server uses comes before server. Destruction runs the other way, so the server goes first,
    // while its timers still exist.
    ManualClock clock;
    ManualTimers timers;
    std::shared_ptr<QList<SetupCode>> codes;
    std::shared_ptr<FixedRecognizer> recognizer;
    LocalSetupServer server;
    QUrl url;
};

// Builds the JSON body for the details endpoint. The three login fields are inserted after extra,
// so they replace entries of the same name in it.
QByteArray login(const QString &server, const QString &user, const QString &password, const QJsonObject &extra = {})
{
    QJsonObject body = extra;
    body.insert(QStringLiteral("server"), server);
    body.insert(QStringLiteral("username"), user);
    body.insert(QStringLiteral("password"), password);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A failed check returns from this helper only. The test is still marked as failed, but the caller
// carries on with its next line. The policy is compared at its start and end, which leaves the
// directives in between open.
void checkSecurityHeaders(const RawHttpClient::Reply &reply)
{
    QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
    QCOMPARE(reply.header("X-Content-Type-Options"), QByteArray("nosniff"));
    QCOMPARE(reply.header("Referrer-Policy"), QByteArray("no-referrer"));
    QVERIFY(reply.header("Content-Security-Policy").startsWith("default-src 'none'; style-src 'unsafe-inline';"));
    QVERIFY(reply.header("Content-Security-Policy").endsWith("form-action 'none'; base-uri 'none'"));
}

} // namespace

// The local set-up server over loopback: its address, endpoints, caps and replies.
class LocalSetupServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows pin down a ranking. An adapter that looks like a VPN, a container bridge or
    // loopback comes after ordinary ones, but is still used when nothing else is there. Among
    // ordinary adapters 192.168 beats 10, which beats 172.16 to 172.31, and equals keep the order
    // they were given in.
    void picksTheHomeAddress_data()
    {
        using Pairs = QList<QPair<QString, QString>>;
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QString>("chosen"); // "" for none

        QTest::newRow("VPN and Wi-Fi") << Pairs{{"OpenVPN TAP", "10.8.0.2"}, {"Wi-Fi", "192.168.1.20"}} << "192.168.1.20";
        QTest::newRow("only the VPN") << Pairs{{"OpenVPN TAP", "10.8.0.2"}} << "10.8.0.2";
        QTest::newRow("192.168 before 10") << Pairs{{"eth0", "10.0.0.5"}, {"wlan0", "192.168.0.9"}} << "192.168.0.9";
        QTest::newRow("172.16-31 after 10") << Pairs{{"eth0", "172.20.1.4"}, {"eth1", "10.1.1.1"}} << "10.1.1.1";
        // By range alone the 10 address would win, so this result shows that the adapter's name
        // counts before its range.
        QTest::newRow("WireGuard on Linux") << Pairs{{"wg0", "10.6.0.2"}, {"eth0", "172.16.4.4"}} << "172.16.4.4";
        QTest::newRow("docker bridge") << Pairs{{"docker0", "172.17.0.1"}, {"enp3s0", "10.0.0.7"}} << "10.0.0.7";
        // Both addresses are in the same range, where the first would normally win. Choosing the
        // second shows that "lo" is set back, and that "local" is not, although it starts with the
        // same letters.
        QTest::newRow("lo only when named so") << Pairs{{"lo", "10.9.9.9"}, {"local", "10.1.2.3"}} << "10.1.2.3";
        // 172.32 lies just past the last private block, 172.16 to 172.31, so it tests the upper
        // edge.
        QTest::newRow("172.32 and CGNAT never") << Pairs{{"eth0", "172.32.0.1"}, {"eth1", "100.64.0.1"}} << "";
        QTest::newRow("public, link-local, IPv6")
            << Pairs{{"eth0", "8.8.8.8"}, {"eth0", "169.254.1.1"}, {"eth0", "fd00::1"}, {"eth0", "127.0.0.1"}} << "";
        // eth1 is listed first and wins although eth0 sorts lower by both name and address, so the
        // choice must not sort equals.
        QTest::newRow("system order among equals") << Pairs{{"eth1", "10.0.0.2"}, {"eth0", "10.0.0.1"}} << "10.0.0.2";
        QTest::newRow("no pairs") << Pairs{} << "";
    }
    void picksTheHomeAddress()
    {
        using Pairs = QList<QPair<QString, QString>>;
        // The alias is needed because QFETCH is a macro: the comma inside the pair type would
        // split it into two arguments.
        QFETCH(Pairs, pairs);
        QFETCH(QString, chosen);
        QCOMPARE(LocalSetupServer::pickHomeAddress(pairs).value_or(QString()), chosen);
        // These three checks do not depend on the row. An address needs four parts, all of them
        // numeric.
        QVERIFY(!LocalSetupServer::isHomeAddress(QStringLiteral("10.0.0")));
        QVERIFY(!LocalSetupServer::isHomeAddress(QStringLiteral("10.a.0.1")));
        QVERIFY(LocalSetupServer::isHomeAddress(QStringLiteral("10.999.0.1"))); // no range check of the parts
    }

    void startsARunWithAToken()
    {
        Run run;
        QCOMPARE(run.url.scheme(), QStringLiteral("http"));
        QCOMPARE(run.url.host(), QStringLiteral("192.168.1.20"));
        QVERIFY(run.port() > 0);
        // The token is one path segment, so its characters must stand in a URL without escaping.
        // Letters, digits, "-" and "_" do.
        QCOMPARE(run.token().size(), 22);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(QString::fromLatin1(run.token())).hasMatch());

        // Having no home address is not an error: start() succeeds with an empty inner value, and
        // the server does not run.
        LocalSetupPlatform none;
        none.homeAddress = [] { return noAddress(); };
        none.bindAddress = QHostAddress(QHostAddress::LocalHost);
        LocalSetupServer homeless({}, namedWords(), 600s, none);
        const auto got = awaitTask(homeless.start());
        QVERIFY(got.ok());
        QVERIFY(!*got.value);
        QVERIFY(!homeless.isRunning());
    }

    // The rows show the order of the decisions. A first segment other than the token gives 404
    // whatever follows. After that, a method or number of segments that fits no endpoint gives
    // 405, while a fitting shape with an unknown name gives 404.
    void answersTheEndpointTable_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path"); // "%t" stands for the token
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body"); // the start of the body

        const QByteArray plain = "text/plain";
        const QByteArray js = "text/javascript; charset=utf-8";
        QTest::newRow("bare root") << QByteArray("GET") << QByteArray("/") << 404 << plain << QByteArray("Not found");
        QTest::newRow("wrong first segment") << QByteArray("GET") << QByteArray("/abc") << 404 << plain << QByteArray("Not found");
        QTest::newRow("token as a later segment") << QByteArray("GET") << QByteArray("/x/%t") << 404 << plain
                                                  << QByteArray("Not found");
        QTest::newRow("the page") << QByteArray("GET") << QByteArray("/%t") << 200 << QByteArray("text/html; charset=utf-8")
                                  << QByteArray("<!DOCTYPE html>");
        QTest::newRow("the page, query ignored") << QByteArray("GET") << QByteArray("/%t?x=1") << 200
                                                 << QByteArray("text/html; charset=utf-8") << QByteArray("<!DOCTYPE html>");
        // The trailing slash makes a second, empty segment, so this is no longer the page's path.
        QTest::newRow("trailing slash") << QByteArray("GET") << QByteArray("/%t/") << 405 << plain << QByteArray("Not allowed");
        QTest::newRow("page script") << QByteArray("GET") << QByteArray("/%t/ocr/phone_setup.js") << 200 << js
                                     << QByteArray("// The phone side");
        // The expected start is empty and matches any body, so this row checks only the status,
        // type and headers.
        QTest::newRow("a core") << QByteArray("GET") << QByteArray("/%t/ocr/core/tesseract-core-simd.wasm.js") << 200 << js
                                << QByteArray();
        // The two bytes are the gzip signature. The file must arrive still packed and without a
        // Content-Encoding header, because a browser would otherwise unpack it before the script
        // sees it.
        QTest::newRow("language data unchanged") << QByteArray("GET") << QByteArray("/%t/ocr/lang/eng.traineddata.gz") << 200
                                                 << QByteArray("application/octet-stream") << QByteArray("\x1f\x8b");
        QTest::newRow("unlisted script") << QByteArray("GET") << QByteArray("/%t/ocr/evil.js") << 404 << plain
                                         << QByteArray("Not found");
        // Names are matched exactly, so one capital letter is enough for 404.
        QTest::newRow("listed name, other case") << QByteArray("GET") << QByteArray("/%t/ocr/Phone_setup.js") << 404 << plain
                                                 << QByteArray("Not found");
        QTest::newRow("climbing out") << QByteArray("GET") << QByteArray("/%t/ocr/../../etc/passwd") << 404 << plain
                                      << QByteArray("Not found");
        QTest::newRow("ocr alone") << QByteArray("GET") << QByteArray("/%t/ocr") << 405 << plain << QByteArray("Not allowed");
        QTest::newRow("PUT the page") << QByteArray("PUT") << QByteArray("/%t") << 405 << plain << QByteArray("Not allowed");
        QTest::newRow("POST one segment") << QByteArray("POST") << QByteArray("/%t") << 405 << plain << QByteArray("Not allowed");
        QTest::newRow("POST another name") << QByteArray("POST") << QByteArray("/%t/upload") << 404 << plain
                                           << QByteArray("Not found");
        QTest::newRow("POST three segments") << QByteArray("POST") << QByteArray("/%t/details/x") << 405 << plain
                                             << QByteArray("Not allowed");
        QTest::newRow("DELETE details") << QByteArray("DELETE") << QByteArray("/%t/details") << 405 << plain
                                        << QByteArray("Not allowed");
    }
    void answersTheEndpointTable()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        Run run;
        // The token exists only once the server has started, after the rows were built, so the
        // placeholder is filled in here. Each row has its own Run and so its own token and post
        // count.
        path.replace("%t", run.token());
        const RawHttpClient::Reply reply = RawHttpClient::exchange(run.port(), RawHttpClient::request(method, path));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Content-Type"), type);
        QVERIFY2(reply.body.startsWith(body), reply.body.left(80).constData());
        QVERIFY(reply.header("Content-Encoding").isEmpty());
        checkSecurityHeaders(reply);
    }

    void countsPostsPerRun()
    {
        // A run takes 40 posts. The 39 below and one set of details use them up, and the next post
        // is refused.
        Run run;
        // Posts to other names count too.
        for (int i = 0; i < 39; ++i)
            QCOMPARE(run.send("POST", "/upload").status, 404);
        int status = 0;
        QCOMPARE(run.post("details", login("http://tv.example:8080", "ann", "pw"), &status).value("message").toString(),
                 QStringLiteral("sent"));
        QCOMPARE(status, 200);
        // This is post 41. It is refused before its details are used: the list still holds a
        // single code although the body is a valid login.
        const RawHttpClient::Reply refused = run.send("POST", "/details", login("http://tv.example:8080", "ann", "pw"));
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.body, QByteArray("{\"ok\":false,\"message\":\"failed\"}"));
        checkSecurityHeaders(refused);
        QCOMPARE(run.codes->size(), 1);
        // A GET is not counted and still works.
        QCOMPARE(run.send("GET", "").status, 200);

        // Starting again opens a new run with the post count back at zero. The URL has to be read
        // again, since requests are built from its port and token.
        const auto again = awaitTask(run.server.start());
        QVERIFY(again.ok() && *again.value);
        run.url = QUrl(**again.value);
        QCOMPARE(run.post("details", login("http://tv.example:8080", "ann", "pw"), &status).value("ok").toBool(), true);
        QCOMPARE(run.server.postCount(), 1);
    }

    void takesDetails()
    {
        Run run;
        // Nine good extra logins are followed by three bad ones: a wrong scheme, an empty user
        // name and an entry that is not an object. Bad entries are skipped without failing the
        // request.
        QJsonArray more;
        for (int i = 0; i < 9; ++i)
            more.append(QJsonObject{{"server", QStringLiteral("http://extra%1.example").arg(i)},
                                    {"username", "u"},
                                    {"password", "p"}});
        more.append(QJsonObject{{"server", "ftp://bad.example"}, {"username", "u"}, {"password", "p"}});
        more.append(QJsonObject{{"server", "http://x.example"}, {"username", ""}, {"password", "p"}});
        more.append(QStringLiteral("not an object"));
        const QString longName(80, QLatin1Char('n'));
        const RawHttpClient::Reply reply = run.send(
            "POST", "/details",
            login(" http://tv.example:8080 ", " ann ", "pw", {{"more", more}, {"name", longName}}));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The count covers the main login plus the nine good extras, so 1 + 9 = 10.
        QCOMPARE(reply.body, QByteArray("{\"ok\":true,\"message\":\"sent\",\"taken\":10}"));
        // Polls with the event loop running, so the check holds whether the code is handed over
        // before or after the reply arrives.
        QTRY_COMPARE(run.codes->size(), 1);
        const SetupCode &code = run.codes->first();
        QVERIFY(code.config);
        // The spaces sent around the address and user name are trimmed before the code is made.
        QCOMPARE(code.config->address(), QStringLiteral("http://tv.example:8080"));
        QCOMPARE(code.config->username(), QStringLiteral("ann"));
        // Holds the extras only; the main login is in config.
        QCOMPARE(code.more.size(), 9);
        // The name was sent with 80 characters and is cut to 60 rather than refused.
        QCOMPARE(code.name, QString(60, QLatin1Char('n')));
    }

    void refusesIncompleteDetails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty password") << login("http://tv.example", "ann", "") << 400 << "needAll";
        QTest::newRow("blank password") << login("http://tv.example", "ann", "   ") << 400 << "needAll";
        // A number is not turned into text: a user name of 7 without quotes counts as absent.
        QTest::newRow("number as user") << QByteArray("{\"server\":\"http://tv.example\",\"username\":7,\"password\":\"p\"}")
                                        << 400 << "needAll";
        QTest::newRow("not JSON") << QByteArray("server=x") << 400 << "needAll";
        QTest::newRow("a list") << QByteArray("[1,2]") << 400 << "needAll";
        // The cap is 8192 bytes, so 8193 is the smallest refused size. The body is not valid JSON
        // either, and getting 413 instead of 400 shows that size is checked before parsing.
        QTest::newRow("one byte over") << QByteArray(8193, ' ') << 413 << "failed";
    }
    void refusesIncompleteDetails()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        Run run;
        int got = 0;
        const QJsonObject reply = run.post("details", body, &got);
        QCOMPARE(got, status);
        QCOMPARE(reply.value("ok").toBool(true), false);
        QCOMPARE(reply.value("message").toString(), message);
        QCOMPARE(run.codes->size(), 0);
    }

    // A declared length over the cap is answered at once, before any of the body is sent.
    void refusesADeclaredOversizedBodyUnread()
    {
        Run run;
        RawHttpClient client(run.port());
        // Only the headers are sent. A server that waited for the 9000 bytes would never answer
        // here, so the reply must come from the declared length alone.
        client.send("POST /" + run.token() + "/details HTTP/1.1\r\nContent-Length: 9000\r\n\r\n");
        const RawHttpClient::Reply reply = client.next();
        QCOMPARE(reply.status, 413);
        QCOMPARE(reply.body, QByteArray("{\"ok\":false,\"message\":\"failed\"}"));
        QVERIFY(client.waitClosed());
        // A stalled body ends in 500 after its wait.
        RawHttpClient stalled(run.port());
        // Sends 9 of the 100 declared bytes and then stops, so the server is left waiting for the
        // rest.
        stalled.send("POST /" + run.token() + "/details HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"server\"");
        // The refused request above counts as the first post, so a count of 2 means the stalled
        // one has been taken on. The clock must not move earlier, or the wait for the body would
        // start after the jump and never run out.
        QTRY_COMPARE(run.server.postCount(), 2);
        ManualTimers::settle();
        // 61 seconds outlast the wait for a body but stay well within the run's 600, so the server
        // itself is still up to answer.
        run.timers.advance(61s);
        const RawHttpClient::Reply late = stalled.next();
        QCOMPARE(late.status, 500);
        QCOMPARE(late.body, QByteArray("Error"));
    }

    // Extraction only reads text and sends back what it found for the user to check. Nothing is
    // handed over, which the empty list at the end confirms.
    void extractsText()
    {
        Run run;
        int status = 0;
        const RawHttpClient::Reply found = run.send(
            "POST", "/extract",
            QJsonDocument(QJsonObject{{"text", "Server: http://tv.example:8080\nUsername: ann\nPassword: secret1"}})
                .toJson(QJsonDocument::Compact));
        QCOMPARE(found.status, 200);
        // The comparison is byte for byte, so the order of the keys matters. QJsonObject sorts its
        // keys and would put "details" first, so a reply written through it would not match.
        QCOMPARE(found.body, QByteArray("{\"ok\":true,\"details\":{\"server\":\"http://tv.example:8080\",\"username\":"
                                        "\"ann\",\"password\":\"secret1\"},\"message\":\"review\"}"));
        // Text without details is a valid request with an empty result, hence status 200 with "ok"
        // false. Only a body without usable text gives 400.
        QCOMPARE(run.post("extract", "{\"text\":\"nothing here\"}", &status).value("ok").toBool(true), false);
        QCOMPARE(status, 200);
        QCOMPARE(run.post("extract", "{\"text\":5}", &status).value("message").toString(), QStringLiteral("noText"));
        QCOMPARE(status, 400);
        QCOMPARE(run.post("extract", "{", &status).value("message").toString(), QStringLiteral("noText"));
        QCOMPARE(status, 400);
        // The cap is enforced here too, but the message is this endpoint's own word and not the
        // "failed" that details uses.
        QCOMPARE(run.post("extract", QByteArray(9000, 'x'), &status).value("message").toString(), QStringLiteral("noText"));
        QCOMPARE(status, 413);
        QCOMPARE(run.codes->size(), 0);
    }

    void readsPictures()
    {
        // Walks through the outcomes in order: a login code, a bare address, an unrelated code,
        // readable text, nothing, and a picture too large. Only the first two add to the list,
        // which is why it ends at two entries.
        Run run;
        int status = 0;
        // A code with a whole login.
        const QByteArray loginCode = QrPictures::file(QrPictures::code(
            QStringLiteral("http://tv.example:8080/get.php?username=ann&password=pw&type=m3u"), 600));
        // Compared as objects, so the order of the keys does not matter here, unlike in the raw
        // comparisons below.
        QCOMPARE(run.post("picture", loginCode, &status), (QJsonObject{{"ok", true}, {"message", "sent"}}));
        QTRY_COMPARE(run.codes->size(), 1);
        QCOMPARE(run.codes->at(0).config->username(), QStringLiteral("ann"));
        // A code with only an address.
        const QByteArray linkCode = QrPictures::file(QrPictures::code(QStringLiteral("http://tv.example:8080/"), 600));
        const RawHttpClient::Reply link = run.send("POST", "/picture", linkCode);
        QCOMPARE(link.body, QByteArray("{\"ok\":true,\"message\":\"addressTaken\"}"));
        QTRY_COMPARE(run.codes->size(), 2);
        // A bare address arrives as a link with no config, because there is no user name or
        // password to build one from.
        QVERIFY(run.codes->at(1).link && !run.codes->at(1).config);
        // A code that is no set-up code, and no text.
        const QByteArray otherCode = QrPictures::file(QrPictures::code(QStringLiteral("hello there"), 600));
        QCOMPARE(run.post("picture", otherCode).value("message").toString(), QStringLiteral("notSetupCode"));
        // No code but readable details.
        run.recognizer->reply =
            FixedRecognizer::textReply(QStringLiteral("Server: http://tv.example:8080\nUsername: bob\nPassword: pw2"));
        // What is drawn hardly matters as long as it holds no QR code: the details expected below
        // come from the recognizer's prepared reply.
        const QByteArray letter = QrPictures::file(QrPictures::letter({QStringLiteral("details")}, QSize(400, 300)));
        const RawHttpClient::Reply details = run.send("POST", "/picture", letter);
        // Details read from a picture come with "ok" false, while the extract endpoint sends the
        // same shape with "ok" true.
        QCOMPARE(details.body, QByteArray("{\"ok\":false,\"details\":{\"server\":\"http://tv.example:8080\",\"username\":"
                                          "\"bob\",\"password\":\"pw2\"},\"message\":\"review\"}"));
        // Nothing at all.
        run.recognizer->reply.reset();
        QCOMPARE(run.post("picture", letter).value("message").toString(), QStringLiteral("nothingFound"));
        QCOMPARE(run.codes->size(), 2);
        // Declared over 20 MiB.
        RawHttpClient big(run.port());
        // 20 MiB is 20 * 1024 * 1024 = 20971520 bytes, so this declares one byte more.
        big.send("POST /" + run.token() + "/picture HTTP/1.1\r\nContent-Length: 20971521\r\n\r\n");
        const RawHttpClient::Reply refused = big.next();
        QCOMPARE(refused.status, 413);
        QCOMPARE(refused.body, QByteArray("{\"ok\":false,\"message\":\"nothingFound\"}"));
    }

    void endsAfterItsLife()
    {
        Run run;
        const quint16 port = run.port();
        QCOMPARE(run.send("GET", "").status, 200);
        // The run lasts 600 seconds. At 599 it must still be up, and two more seconds bring it to
        // 601, past the end.
        run.timers.advance(599s);
        QVERIFY(run.server.isRunning());
        run.timers.advance(2s);
        QVERIFY(!run.server.isRunning());
        RawHttpClient late(port);
        // Both outcomes count as closed: the connection is refused, or it is accepted and then
        // dropped.
        QVERIFY(!late.connected() || late.waitClosed());
        // close() is harmless on a closed server.
        QVERIFY(awaitTask(run.server.close()).ok());
    }

    void writesThePage()
    {
        LocalSetupWords words = namedWords();
        // Contains each character that HTML gives a meaning to, so the title check below covers
        // all the escapes at once, the slash included.
        words.title = QStringLiteral("<b>\"Luro\" & 'TV'</b>");
        // This word ends up inside a script element, where the browser stops at the first closing
        // tag even within a quoted string.
        words.reading = QStringLiteral("Reading…</script><script>alert(1)</script>");
        const QString page = LocalSetupServer::page(words, QStringLiteral("tok"));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(page.contains(QStringLiteral("content=\"width=device-width,initial-scale=1\"")));
        QVERIFY(page.contains(QStringLiteral("<title>&lt;b&gt;&quot;Luro&quot; &amp; &#39;TV&#39;&lt;&#47;b&gt;</title>")));
        QVERIFY(!page.contains(QStringLiteral("<b>")));
        // The id is also the failure message, so a failing run names the element that is absent.
        for (const char *id : {"msg", "cam", "pic", "show", "form", "server", "user", "pass"})
            QVERIFY2(page.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(id))), id);
        QVERIFY(page.contains(QStringLiteral("role=\"status\" aria-live=\"polite\"")));
        QVERIFY(page.contains(QStringLiteral("accept=\"image/*\" capture=\"environment\"")));
        QVERIFY(page.contains(QStringLiteral("accept=\"image/*,.txt,.json,text/plain,application/json\"")));
        QVERIFY(page.contains(QStringLiteral("<form id=\"form\" hidden novalidate>")));
        QVERIFY(page.contains(QStringLiteral("src=\"/tok/ocr/phone_setup.js\"")));
        // The script's words: the six keys, and no text that ends the script early.
        const qsizetype start = page.indexOf(QStringLiteral("window.LURO_SETUP_WORDS=")) + 24;
        // start lies just past the assignment's 24 characters, so the cut leaves only the JSON
        // object. If the variable is renamed, that number must change with it.
        const qsizetype end = page.indexOf(QStringLiteral(";</script>"), start);
        const QJsonObject keyed = QJsonDocument::fromJson(page.mid(start, end - start).toUtf8()).object();
        // keys() returns them sorted, so the expected list has to be in alphabetical order.
        QCOMPARE(keyed.keys(), (QStringList{"failed", "needAll", "noText", "reading", "review", "sending"}));
        // The escaping must be undone by plain JSON parsing, so the phone shows the word exactly
        // as given.
        QCOMPARE(keyed.value("reading").toString(), words.reading);
        // One closing tag ends the words and one ends the element that loads the page script. The
        // two inside the reading word would make four if they were written out unescaped.
        QCOMPARE(page.count(QStringLiteral("</script>")), 2);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file and not
// in a header.
LURO_TEST(LocalSetupServerTest)
#include "tst_local_setup_server.moc"
