#include "small_guide.h"
#include "support/await.h"
#include "support/fake_xmltv_server.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "services/guide/guide_address.h"
#include "services/guide/xmltv_download.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

namespace {

constexpr qint64 kFetchWindowStart = 1'700'000'000;
constexpr qint64 kFetchWindowEnd = kFetchWindowStart + 108'000;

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
        return awaitTask(downloadXmltv(url.toString(), u"LuroTest/1"_qs, filter, kFetchWindowStart, kFetchWindowEnd, names,
                                       allowHome, limits));
    }
};

QStringList g_logged;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}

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
        QTest::newRow("tiny pieces") << u"/drip.xml"_qs;
    }
    // The fixture guide in every form the server has gives the same classified programmes.
    void forms()
    {
        QFETCH(QString, path);
        FakeXmltvServer server;
        Fixture f;
        f.filter.clear();
        f.names = SmallGuide::names();
        const Awaited<XmltvGuide> result = f.run(server.url(path));
        QVERIFY2(result.ok(), qPrintable(result.errorMessage()));
        const XmltvGuide &g = *result.value;
        QCOMPARE(g.progs, SmallGuide::expected());
        const GuideClassification classes = classifyGuide(g.progs, f.names);
        QCOMPARE(g.sportKinds, classes.sportKinds);
        QCOMPARE(g.pickScores, classes.pickScores);
        QCOMPARE(int(g.sportKinds.at(0)), 1); // Arsenal v Chelsea: Football
        QCOMPARE(int(g.pickScores.at(0)), 9); // live event 6, two hours 1, big channel 2
        QCOMPARE(int(g.sportKinds.at(3)), 7); // golf category on a golf channel
        QCOMPARE(int(g.sportKinds.at(5)), 0); // no name for the channel
        QCOMPARE(server.userAgents().last(), QByteArray("LuroTest/1"));
    }

    // A body cut off mid-way fails the download: half a guide is not handed out as the guide.
    void cutOff()
    {
        FakeXmltvServer server;
        Fixture f;
        const Awaited<XmltvGuide> result = f.run(server.url(u"/cut.xml"_qs));
        QVERIFY(result.finished && !result.ok());
        QVERIFY_THROWS_EXCEPTION(HttpError, result.rethrow());
    }

    // Cancelling mid-body stops the download at once, long before its 5 s body limit.
    void cancelledMidBody()
    {
        FakeXmltvServer server;
        server.setDrip(16, std::chrono::milliseconds(20));
        Fixture f;
        CancelSource work;
        const auto result = startTask(downloadXmltv(server.url(u"/drip.xml"_qs).toString(), u"ua"_qs, f.filter,
                                                    kFetchWindowStart, kFetchWindowEnd, f.names, false, f.limits, work.token()));
        QTest::qWait(100);
        QVERIFY(!result->finished);
        QElapsedTimer stopped;
        stopped.start();
        work.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(result->finished, 2000);
        QVERIFY(stopped.elapsed() < 2000);
        QVERIFY_THROWS_EXCEPTION(CancelledError, result->rethrow());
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
            downloadXmltv(address, u"ua"_qs, {}, kFetchWindowStart, kFetchWindowEnd, {}, false, f.limits));
        QVERIFY(result.finished && !result.ok());
        QCOMPARE(result.errorMessage(), u"Invalid guide address"_qs);
    }

    // Guide addresses of Xtream sources carry the login: no error text and no log line of the
    // download quotes it, whatever failed.
    void loginStaysOut_data()
    {
        QTest::addColumn<QString>("address"); // %1: the server's port
        QTest::newRow("404, login in the query") << u"http://127.0.0.1:%1/xmltv.php?username=luro-user&password=s3cret"_qs;
        QTest::newRow("404, login in the path") << u"http://127.0.0.1:%1/luro-user/s3cret/xmltv.xml"_qs;
        QTest::newRow("cut off, login in the query") << u"http://127.0.0.1:%1/cut.xml?username=luro-user&password=s3cret"_qs;
        QTest::newRow("cut off, user info") << u"http://luro-user:s3cret@127.0.0.1:%1/cut.xml"_qs;
        QTest::newRow("refused") << u"http://127.0.0.1:1/xmltv.php?username=luro-user&password=s3cret"_qs;
    }
    void loginStaysOut()
    {
        QFETCH(QString, address);
        FakeXmltvServer server;
        Fixture f;
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        const Awaited<XmltvGuide> result = f.run(QUrl(address.contains(u"%1") ? address.arg(server.port()) : address));
        qInstallMessageHandler(previous);
        QVERIFY(result.finished && !result.ok());
        for (const QString &text : QStringList{result.errorMessage()} + g_logged) {
            QVERIFY2(!text.contains(u"s3cret"_qs) && !text.contains(u"luro-user"_qs), qPrintable(text));
        }
    }

    void addressTexts()
    {
        const QUrl xtream(u"http://user1:pw1@panel.example:8080/xmltv.php?username=luro-user&password=s3cret"_qs);
        QCOMPARE(guideAddressForLog(xtream), u"http://panel.example:8080/\u2026"_qs);
        QCOMPARE(guideAddressForLog(QUrl(u"https://epg.example/a/b.xml.gz"_qs)), u"https://epg.example/\u2026"_qs);
        const QString fallback = u"fallback"_qs;
        for (const QString &quoting : {
                 u"Error transferring http://panel.example:8080/xmltv.php?username=luro-user&password=s3cret - server replied: Forbidden"_qs,
                 u"Bad request for panel.example:8080/xmltv.php"_qs,
                 u"Login s3cret refused"_qs,
                 u"Unknown user LURO-USER"_qs,
                 u"user1 rejected"_qs,
                 u"redirected to ftp://elsewhere/"_qs,
             })
            QCOMPARE(withoutGuideAddress(quoting, xtream, fallback), fallback);
        for (const QString &plainText : {u"Connection refused"_qs, u"Host panel.example not found"_qs, u"Connection closed"_qs})
            QCOMPARE(withoutGuideAddress(plainText, xtream, fallback), plainText);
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
        server.setDrip(512, std::chrono::milliseconds(10));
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
