/*
 * Fetches login files from scripted loopback servers and checks three outcomes: a login, an empty
 * optional, or a FormatError raised to the caller. The test authority joins the process-wide
 * default TLS settings before the first test and is taken out after the last, so servers built
 * from m_authority are accepted while a self-signed one is not. Each test scripts its own server
 * and fetches through a new LoginFileFetch.
 */
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"
#include "support/test_authority.h"

#include "services/signin/login_file_fetch.h"
#include "services/sources/source_errors.h"

#include <QSslConfiguration>
#include <QTest>

namespace {

// Pads with spaces after the document, which JSON allows, so the text stays valid and only its
// length changes. The size must be no smaller than json's own.
QByteArray padded(const QByteArray &json, qsizetype size)
{
    QByteArray body = json;
    body.append(QByteArray(size - json.size(), ' '));
    return body;
}

// Two entries, so the expected id also shows that the first is taken and the m3u one after it is
// passed over.
const QByteArray kLogins = "{\"accounts\":[{\"type\":\"xtream\",\"server\":\"http://127.0.0.1:9\",\"username\":\"ann\","
                           "\"password\":\"pw\"},{\"type\":\"m3u\",\"url\":\"http://127.0.0.1:9/list.m3u\"}]}";

} // namespace

// The login file behind an https ".json" address, from a loopback TLS server whose certificate
// the test's own authority signed.
class LoginFile : public QObject
{
    Q_OBJECT
private:
    TestAuthority m_authority = TestAuthority::make();
    QSslConfiguration m_before;

private Q_SLOTS:
    void initTestCase()
    {
        m_before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = m_before;
        trusted.addCaCertificate(m_authority.authority);
        QSslConfiguration::setDefaultConfiguration(trusted);
    }
    void cleanupTestCase() { QSslConfiguration::setDefaultConfiguration(m_before); }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // the first login's id, or "" for none

        QTest::newRow("200 with logins") << 200 << kLogins << "xtream|http://127.0.0.1:9|ann";
        // 2 MiB is 2 × 1024 × 1024 = 2,097,152 bytes. A body of that length is still read; the
        // next row adds one space behind the same logins and gives none.
        QTest::newRow("exactly 2 MiB") << 200 << padded(kLogins, 2'097'152) << "xtream|http://127.0.0.1:9|ann";
        QTest::newRow("one byte over 2 MiB") << 200 << padded(kLogins, 2'097'153) << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html><body>Sign in first</body></html>") << "";
        QTest::newRow("JSON without a login list") << 200 << QByteArray("{\"hello\":\"world\"}") << "";
        QTest::newRow("empty list") << 200 << QByteArray("[]") << "";
        // The body is a good login file here, so the status alone decides.
        QTest::newRow("404") << 404 << kLogins << "";
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ScriptedHttpServer server(m_authority.server, m_authority.serverKey);
        ScriptedHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        server.script("/logins.json", reply);
        LoginFileFetch fetch;
        const auto got = awaitTask(fetch.fetch(server.url(QStringLiteral("/logins.json?k=1")).toString()));
        // Rows that expect no login must also end without an exception: they give an empty
        // optional, which the comparison below turns into an empty string.
        QVERIFY(got.ok());
        const std::optional<ProviderConfig> &login = *got.value;
        QCOMPARE(login ? login->id() : QString(), expected);
        // One request in every row: a bad reply is not asked for again.
        QCOMPARE(server.requests().size(), 1);
    }

    // An entry that names a kind but lacks its login is the user's to fix: its message comes
    // through, where every other failure only gives none.
    void incompleteEntryRaisesItsMessage()
    {
        ScriptedHttpServer server(m_authority.server, m_authority.serverKey);
        ScriptedHttpServer::Reply reply;
        reply.body = "[{\"type\":\"xtream\",\"server\":\"http://127.0.0.1:9\",\"username\":\"ann\"}]";
        server.script("/logins.json", reply);
        LoginFileFetch fetch;
        const auto got = awaitTask(fetch.fetch(server.url(QStringLiteral("/logins.json")).toString()));
        // The entry has no password, so the task has to end in an exception; the stored error is
        // rethrown to test its type.
        QVERIFY(got.finished && got.error);
        QVERIFY_THROWS_EXCEPTION(FormatError, got.rethrow());
        QCOMPARE(got.errorMessage(), QStringLiteral("The login file needs a server address, a username and a password."));
    }

    // A certificate nobody vouches for, or plain http, is never read as a login file.
    void untrustedOrPlainIsNotFetched()
    {
        ScriptedHttpServer untrusted(ScriptedHttpServer::Transport::SelfSignedTls);
        ScriptedHttpServer::Reply reply;
        reply.body = kLogins;
        untrusted.script("/logins.json", reply);
        LoginFileFetch fetch;
        auto got = awaitTask(fetch.fetch(untrusted.url(QStringLiteral("/logins.json")).toString()));
        QVERIFY(got.ok());
        QVERIFY(!*got.value);

        ScriptedHttpServer plain;
        plain.script("/logins.json", reply);
        got = awaitTask(fetch.fetch(plain.url(QStringLiteral("/logins.json")).toString()));
        QVERIFY(got.ok());
        QVERIFY(!*got.value);
        // No request arrived, so the plain address was turned down before anything was asked of
        // the server.
        QCOMPARE(plain.requests().size(), 0);
    }
};

LURO_TEST(LoginFile)
#include "tst_login_file.moc"
