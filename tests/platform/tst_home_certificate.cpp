#include "support/test_registry.h"

#include "platform/http/home_certificate.h"

#include <QTest>

class TestHomeCertificate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("lan address") << QStringLiteral("192.168.1.20") << true;
        QTest::newRow("ten") << QStringLiteral("10.0.0.5") << true;
        QTest::newRow("172.20") << QStringLiteral("172.20.1.1") << true;
        QTest::newRow("localhost") << QStringLiteral("localhost") << true;
        QTest::newRow("upper case") << QStringLiteral("NAS.LAN") << true;
        QTest::newRow("172.32") << QStringLiteral("172.32.0.1") << false;
        QTest::newRow("public address") << QStringLiteral("8.8.8.8") << false;
        QTest::newRow("public name") << QStringLiteral("guide.example.com") << false;
        QTest::newRow("two labels") << QStringLiteral("media.box.lan") << false;
        QTest::newRow("trailing newline") << QStringLiteral("nas.lan\n") << false;
    }
    void rule()
    {
        QFETCH(QString, host);
        QFETCH(bool, allowed);
        QCOMPARE(mayAcceptBadHomeCertificate(host, true), allowed);
        QCOMPARE(mayAcceptBadHomeCertificate(host, false), false);
    }

    // The host of an address is what a URL parser reads, so nothing else in it can pass for one.
    void urlHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("lan with port and path") << QStringLiteral("https://192.168.1.20:8443/xmltv.php?u=a") << true;
        QTest::newRow("user info before a home host") << QStringLiteral("https://user:pw@10.0.0.5/guide.xml") << true;
        QTest::newRow("upper-case name") << QStringLiteral("https://NAS.LAN/epg.xml.gz") << true;
        QTest::newRow("home address as user info") << QStringLiteral("https://10.0.0.5@guide.example.com/") << false;
        QTest::newRow("home address in the query") << QStringLiteral("https://guide.example.com/?h=192.168.1.1") << false;
        QTest::newRow("home address in the path") << QStringLiteral("https://guide.example.com/192.168.1.1/") << false;
        QTest::newRow("home address as a label") << QStringLiteral("https://192.168.1.1.example.com/") << false;
        QTest::newRow("not an address") << QStringLiteral("192.168.1.1") << false;
    }
    void urlHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(mayAcceptBadHomeCertificate(QUrl(url), true), allowed);
        QCOMPARE(mayAcceptBadHomeCertificate(QUrl(url), false), false);
    }
};
LURO_TEST(TestHomeCertificate)

#include "tst_home_certificate.moc"
