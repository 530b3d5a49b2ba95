#include "support/test_registry.h"

#include "services/signin/login_labels.h"

#include <QTest>

using namespace LoginLabels;

class TestLoginLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void labels()
    {
        const QList<std::pair<QString, std::optional<QString>>> cases{
            {QStringLiteral("Password:"), kPassword},     {QStringLiteral("pass word ="), kPassword},
            {QStringLiteral("PWD"), kPassword},           {QStringLiteral("Account password"), kPassword},
            {QStringLiteral("User ID"), kUsername},       {QStringLiteral("login name"), kUsername},
            {QStringLiteral("Portal URL:"), kServer},     {QStringLiteral("Host name"), kServer},
            {QStringLiteral("Passward:"), kPassword},     {QStringLiteral("Server URL here"), std::nullopt},
            {QStringLiteral("abc.test"), std::nullopt},
        };
        for (const auto &[text, key] : cases)
            QVERIFY2(labelOf(text) == key, qPrintable(text));
        QVERIFY(isHeading(QStringLiteral(" Status ")));
        QVERIFY(isHeading(QStringLiteral("Expiry date:")) == false); // a heading is one word
        QVERIFY(isHeading(QStringLiteral("EXPIRES")));
    }

    void repairs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *kind, const char *input, const char *expected) {
            QTest::newRow(input) << QString::fromLatin1(kind) << QString::fromUtf8(input) << QString::fromUtf8(expected);
        };
        row("name", "Passward:", "Password:");
        row("name", "Hostnane - abc", "Server - abc");
        row("name", "Userld: abc", "Username: abc");
        row("name", "Server adres: abc", "Server: abc");
        row("name", "Server Name: abc", "Server Name: abc");
        row("name", "Sever: abc", "Sever: abc");
        row("name", "Serveradres: abc", "Serveradres: abc");
        row("protocol", "htps;// abc", "https://abc");
        row("protocol", "hitp:\\abc", "http://abc");
        row("protocol", "HTTP:/l abc", "http://abc");
        row("address", "Server: http:// abc test 8080", "Server: http://abc.test:8080");
        row("address", "http:// abc test", "http://abc.test");
        row("address", "http:// abc.test extra", "http:// abc.test extra");
        row("address", "http:// abc 8080", "http:// abc 8080");
        row("server", "http://abc . test : 8080", "http://abc.test:8080");
        row("server", "abc..test", "abc.test");
        row("server", "http://Iabc.test", "http://abc.test");
        row("scanned", "• abc123", "abc123");
        row("scanned", "(i) abc123", "abc123");
        row("scanned", "x abc", "abc");
        row("scanned", "a1", "a1");
        row("scanned", "-", "");
        row("scanned", "A", "");
    }
    void repairs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString got;
        if (kind == u"name")
            got = mendName(input);
        else if (kind == u"protocol")
            got = mendProtocol(input);
        else if (kind == u"address")
            got = mendAddress(input);
        else if (kind == u"server")
            got = serverValue(input);
        else
            got = scannedValue(input);
        QCOMPARE(got, expected);
    }

    void distances()
    {
        QCOMPARE(distance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
        QCOMPARE(distance(QString(), QStringLiteral("abc")), 3);
        QCOMPARE(distance(QStringLiteral("serveradres"), QStringLiteral("serveraddress")), 2);
    }

    void plausibleServers()
    {
        for (const char *yes : {"abc.test", "10.0.0.5:8080", "localhost:8080", "http://abc.test/path"})
            QVERIFY2(plausibleServer(QString::fromLatin1(yes)), yes);
        for (const char *no : {"abc", "abc test", "http://abc", "[::1]", "", "abc.test\"x"})
            QVERIFY2(!plausibleServer(QString::fromLatin1(no)), no);
    }
};

LURO_TEST(TestLoginLabels)
#include "tst_login_labels.moc"
