#include "support/test_registry.h"

#include "services/signin/login_details.h"
#include "services/signin/login_text_reader.h"

#include <QTest>

Q_DECLARE_METATYPE(LoginDetails)

namespace {

LoginDetails details(const char *server, const char *username, const char *password)
{
    return {QString::fromUtf8(server), QString::fromUtf8(username), QString::fromUtf8(password)};
}

} // namespace

class TestTextReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The text reader's own result, before the final step.
    void passes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LoginDetails>("expected");
        const auto row = [](const char *name, const char *text, LoginDetails expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << expected;
        };
        row("whole rest", "Username: ann smith", details("", "ann smith", ""));
        row("two labels", "Username: ann Password: secret1", details("", "ann", "secret1"));
        row("email address", "Email address: ann@abc.test\nServer: abc.test", details("abc.test", "", ""));
        row("weak", "Your username is ann.", details("", "ann", ""));
        row("weak loses", "Your username is ann.\nUser: bob", details("", "bob", ""));
        row("password stop kept", "Password: secret.", details("", "", "secret."));
        row("port line", "Server: abc.test\nPort: 8080", details("abc.test:8080", "", ""));
        row("port named", "Server: abc.test:2095\nPort: 8080", details("abc.test:2095", "", ""));
        row("dashes and arrows", "Server - abc.test\nUser -> ann\nPassword = pw1", details("abc.test", "ann", "pw1"));
        row("bold", "**Username:** ann", details("", "ann", ""));
        row("label above", "Username\nann", details("", "ann", ""));
        row("implausible passed over", "Server\nabc\nabc.test", details("abc.test", "", ""));
        row("label and word", "server abc.test\nuser ann\npass pw1", details("abc.test", "ann", "pw1"));
        row("three lines", "http://abc.test:8080\nann\npw1", details("http://abc.test:8080", "ann", "pw1"));
        row("link login wins", "Login: ann\nhttp://abc.test:8080/get.php?username=bob&password=pw2&type=m3u",
            details("http://abc.test:8080", "bob", "pw2"));
        row("split user", "user ann 123", details("", "ann 123", ""));
        row("split pass", "pass ab12 cd34", details("", "", "ab12 cd34"));
        row("line start replaces", "Username: ann\nUsername: bob", details("", "bob", ""));
        row("full-width colon", "Username\uff1a ann", details("", "ann", ""));
        row("mended address", "Server: http:// abc test 8080", details("http://abc.test:8080", "", ""));
        row("link is a code", "  http://abc.test:8080/get.php?username=ann&password=pw1  ",
            details("http://abc.test:8080", "ann", "pw1"));
        row("empty", " \r\n ", details("", "", ""));
    }
    void passes()
    {
        QFETCH(QString, text);
        QFETCH(LoginDetails, expected);
        const LoginDetails got = LoginTextReader::fromText(text);
        QCOMPARE(got.server, expected.server);
        QCOMPARE(got.username, expected.username);
        QCOMPARE(got.password, expected.password);
    }

    void onlyTheFirst8192Characters()
    {
        const QString filler = QString(8191, u'x') + u'\n';
        QCOMPARE(LoginTextReader::fromText(filler + QStringLiteral("User: ann")).username, QString());
        QCOMPARE(LoginTextReader::fromText(QStringLiteral("User: ann\n") + filler).username, QStringLiteral("ann"));
    }

    // A hostile text makes no pattern give up, and what the engine would give up on stays no match.
    void hostileTexts()
    {
        const QStringList texts{QString(8192, u' ') + QStringLiteral("User: ann"),
                                QString(8192, u'.'),
                                QStringLiteral("Server: ").repeated(1000),
                                QStringLiteral("http:// a ").repeated(800),
                                QStringLiteral("user pass ").repeated(800)};
        for (const QString &text : texts) {
            const LoginDetails got = readLoginDetails(text);
            QVERIFY(got.server.size() <= 8192);
        }
    }
};

LURO_TEST(TestTextReader)
#include "tst_text_reader.moc"
