#include "support/await.h"
#include "support/fake_xmltv_server.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "services/guide/xmltv_download.h"

#include <QTcpServer>
#include <QTest>

namespace {

constexpr qint64 kWindowStart = 1'700'000'000;
constexpr qint64 kWindowEnd = kWindowStart + 108'000;

QByteArray guide(int count)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n<channel id=\"Sky.Golf\"><display-name>Sky Sports Golf</display-name></channel>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray channel = i % 2 ? "Sky.Golf" : "Other.Channel";
        doc += "<programme start=\"20231114221320 +0000\" stop=\"20231114231320 +0000\" channel=\"" + channel
            + "\"><title>The Masters " + QByteArray::number(i) + "</title><desc>Caf\xC3\xA9</desc><category>Golf</category></programme>\n";
    }
    return doc + "</tv>\n";
}

struct Fixture
{
    QSet<QString> filter{u"sky.golf"_qs};
    GuideNames names{{u"sky.golf"_qs, u"Sky Sports Golf"_qs}};
    XmltvDownloadLimits limits;

    Fixture()
    {
        limits.connect = std::chrono::milliseconds(5000);
        limits.head = std::chrono::milliseconds(5000);
        limits.idle = std::chrono::milliseconds(5000);
        limits.body = std::chrono::milliseconds(5000);
    }

    Awaited<XmltvGuide> run(const QUrl &url, bool allowHome = false)
    {
        return awaitTask(downloadXmltv(url.toString(), u"LuroTest/1"_qs, filter, kWindowStart, kWindowEnd, names,
                                       allowHome, limits));
    }
};

} // namespace

class TestXmltvDownload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << u"/guide.xml"_qs;
        QTest::newRow("gzip file without content encoding") << u"/guide.xml.gz"_qs;
        QTest::newRow("gzip content encoding") << u"/encoded.xml"_qs;
        QTest::newRow("redirect") << u"/moved"_qs;
    }
    void forms()
    {
        QFETCH(QString, path);
        FakeXmltvServer server;
        server.setGuide(guide(40));
        Fixture f;
        const Awaited<XmltvGuide> result = f.run(server.url(path));
        QVERIFY2(result.ok(), qPrintable(result.errorMessage()));
        const XmltvGuide &g = *result.value;
        QCOMPARE(g.progs.size(), 20); // only the wanted channel
        QCOMPARE(g.progs.first().channel, u"sky.golf"_qs);
        QCOMPARE(*g.progs.first().desc, u"Café"_qs);
        QCOMPARE(g.sportKinds.size(), 20);
        QCOMPARE(g.pickScores.size(), 20);
        QCOMPARE(int(g.sportKinds.first()), 7); // Golf
        QCOMPARE(server.userAgents().last(), QByteArray("LuroTest/1"));
    }

    void badStatus()
    {
        FakeXmltvServer server;
        Fixture f;
        const Awaited<XmltvGuide> result = f.run(server.url(u"/nothing.xml"_qs));
        QVERIFY(result.finished && !result.ok());
        QCOMPARE(result.errorMessage(), u"Guide download failed (404)"_qs);
    }

    void badAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("local file") << u"file:///etc/passwd"_qs;
        QTest::newRow("ftp") << u"ftp://127.0.0.1/guide.xml"_qs;
        QTest::newRow("no host") << u"http:///guide.xml"_qs;
        QTest::newRow("text") << u"guide"_qs;
    }
    void badAddress()
    {
        QFETCH(QString, address);
        Fixture f;
        const Awaited<XmltvGuide> result = awaitTask(
            downloadXmltv(address, u"ua"_qs, {}, kWindowStart, kWindowEnd, {}, false, f.limits));
        QVERIFY(result.finished && !result.ok());
        QCOMPARE(result.errorMessage(), u"Invalid guide address"_qs);
    }

    void refused()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        Fixture f;
        const Awaited<XmltvGuide> result = f.run(QUrl(u"http://127.0.0.1:%1/guide.xml"_qs.arg(port)));
        QVERIFY(result.finished && !result.ok());
        QVERIFY_THROWS_EXCEPTION(HttpError, result.rethrow());
    }

    // Reaching the programme cap ends the read early and is no failure.
    void programmeCap()
    {
        FakeXmltvServer server;
        server.setGuide(guide(40000));
        Fixture f;
        f.filter.clear();
        f.limits.caps.maxProgrammes = 100;
        const Awaited<XmltvGuide> result = f.run(server.url(u"/guide.xml"_qs));
        QVERIFY2(result.ok(), qPrintable(result.errorMessage()));
        QVERIFY(result.value->progs.size() > 100);
        QVERIFY(result.value->progs.size() < 40000);
        QCOMPARE(result.value->sportKinds.size(), result.value->progs.size());
    }

    // The whole body has its own deadline, even while pieces keep arriving.
    void bodyDeadline()
    {
        FakeXmltvServer server;
        server.setGuide(guide(400));
        server.setDripInterval(std::chrono::milliseconds(10));
        Fixture f;
        f.limits.body = std::chrono::milliseconds(300);
        QElapsedTimer timer;
        timer.start();
        const Awaited<XmltvGuide> result = f.run(server.url(u"/drip.xml"_qs));
        QVERIFY(result.finished && !result.ok());
        try {
            result.rethrow();
        } catch (const HttpError &error) {
            QCOMPARE(error.kind(), HttpError::Kind::TotalTimeout);
        }
        QVERIFY(timer.elapsed() < 3000);
    }

    // A self-signed certificate passes only with the setting on and a home-network host.
    void certificateRule()
    {
        FakeXmltvServer server(FakeXmltvServer::Transport::SelfSignedTls);
        server.setGuide(guide(10));
        Fixture f;
        const Awaited<XmltvGuide> refused = f.run(server.url(u"/guide.xml"_qs), false);
        QVERIFY(refused.finished && !refused.ok());
        QVERIFY_THROWS_EXCEPTION(HttpError, refused.rethrow());
        const Awaited<XmltvGuide> accepted = f.run(server.url(u"/guide.xml"_qs), true);
        QVERIFY2(accepted.ok(), qPrintable(accepted.errorMessage()));
        QCOMPARE(accepted.value->progs.size(), 5);
    }
};
LURO_TEST(TestXmltvDownload)

#include "tst_xmltv_download.moc"
