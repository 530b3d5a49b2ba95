#include "link_rig.h"

#include "support/await.h"
#include "support/test_registry.h"

#include "services/link/link_discovery.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

using namespace std::chrono_literals;

namespace {

const QString kOwnId = QStringLiteral("ownid");

QList<QHostAddress> addresses(const QStringList &texts)
{
    QList<QHostAddress> out;
    for (const QString &text : texts)
        out << QHostAddress(text);
    return out;
}

// The phone, its queries sent to the TV's discovery socket, discovers through its three passes.
QList<LinkDevice> discoverFromPhone(LinkRig &rig)
{
    rig.phone->platform.discoveryTargets = QList<QPair<QHostAddress, quint16>>{{rig.tv->host(), rig.tv->link->discoveryPort()}};
    rig.phone->restart();
    awaitTask(rig.phone->link->load(QStringLiteral("Ann's phone")));
    auto finding = startTask(rig.phone->link->discover());
    for (int pass = 0; pass < 3; ++pass) {
        QTest::qWait(50);
        rig.timers.advance(500ms);
    }
    [[maybe_unused]] const bool waited = QTest::qWaitFor([&] { return finding->finished; }, 5000);
    return finding->value.value_or(QList<LinkDevice>());
}

} // namespace

class LinkDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void queryIsWrittenInItsOrder()
    {
        QCOMPARE(LinkDiscovery::query(QStringLiteral("abc")), QByteArray(R"({"t":"luro-link","v":1,"q":1,"id":"abc"})"));
    }

    void receiverAnswers_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("answered");
        const QByteArray query = R"({"t":"luro-link","v":1,"q":1,"id":"other"})";
        QTest::newRow("a query") << query << "192.168.1.20" << true;
        QTest::newRow("q 2") << QByteArray(R"({"t":"luro-link","q":2,"id":"other"})") << "192.168.1.20" << false;
        QTest::newRow("q as text") << QByteArray(R"({"t":"luro-link","q":"1","id":"other"})") << "192.168.1.20" << false;
        QTest::newRow("no t") << QByteArray(R"({"q":1,"id":"other"})") << "192.168.1.20" << false;
        QTest::newRow("own id") << QByteArray(R"({"t":"luro-link","q":1,"id":"ownid"})") << "192.168.1.20" << false;
        QTest::newRow("public source") << query << "8.8.8.8" << false;
        QTest::newRow("not JSON") << QByteArray("luro-link") << "192.168.1.20" << false;
        QTest::newRow("an array") << QByteArray("[1]") << "192.168.1.20" << false;
        QByteArray padded = query;
        padded.insert(1, QByteArray(256 - query.size(), ' '));
        QTest::newRow("256 bytes") << padded << "192.168.1.20" << true;
        QTest::newRow("257 bytes") << QByteArray(padded).insert(1, ' ') << "192.168.1.20" << false;
    }

    void receiverAnswers()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, source);
        QFETCH(bool, answered);
        const std::optional<QByteArray> answer =
            LinkDiscovery::answerTo(datagram, QHostAddress(source), kOwnId, QStringLiteral("Lounge \"TV\""), 47820);
        QCOMPARE(answer.has_value(), answered);
        if (answered)
            QCOMPARE(*answer, QByteArray("{\"t\":\"luro-link\",\"v\":1,\"id\":\"ownid\",\"name\":\"Lounge \\\"TV\\\"\",\"port\":47820}"));
    }

    void senderReadsAnswers_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("device"); // "id name address port", empty when ignored
        QTest::newRow("whole") << QByteArray(R"({"t":"luro-link","v":1,"id":"tv1","name":"Den","port":5000})") << "192.168.1.9"
                               << "tv1 Den 192.168.1.9 5000";
        QTest::newRow("no port") << QByteArray(R"({"t":"luro-link","id":"tv1","name":"Den"})") << "10.0.0.2" << "tv1 Den 10.0.0.2 47820";
        QTest::newRow("port as text") << QByteArray(R"({"t":"luro-link","id":"tv1","name":"Den","port":"47820"})") << "10.0.0.2"
                                      << "tv1 Den 10.0.0.2 47820";
        QTest::newRow("port with a fraction") << QByteArray(R"({"t":"luro-link","id":"tv1","name":"Den","port":5000.5})") << "10.0.0.2"
                                              << "tv1 Den 10.0.0.2 47820";
        QTest::newRow("no name") << QByteArray(R"({"t":"luro-link","id":"tv1"})") << "10.0.0.2" << "tv1 Luro 10.0.0.2 47820";
        QTest::newRow("no id") << QByteArray(R"({"t":"luro-link","name":"Den"})") << "10.0.0.2" << "";
        QTest::newRow("own id") << QByteArray(R"({"t":"luro-link","id":"ownid"})") << "10.0.0.2" << "";
        QTest::newRow("other tag") << QByteArray(R"({"t":"other","id":"tv1"})") << "10.0.0.2" << "";
        QTest::newRow("public source") << QByteArray(R"({"t":"luro-link","id":"tv1"})") << "8.8.8.8" << "";
        QTest::newRow("broken UTF-8") << QByteArray("{'t':'luro-link','id':'#'}").replace('\'', '"').replace('#', QByteArray(1, char(0xff))) << "10.0.0.2" << "";
    }

    void senderReadsAnswers()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, source);
        QFETCH(QString, device);
        const std::optional<LinkDevice> got = LinkDiscovery::deviceFrom(datagram, QHostAddress(source), kOwnId);
        const QString text = got ? QStringLiteral("%1 %2 %3 %4").arg(got->id, got->name, got->address).arg(got->port) : QString();
        QCOMPARE(text, device);
    }

    void targetsAndSweep()
    {
        const QList<QHostAddress> own = addresses({"10.0.0.7"});
        QCOMPARE(LinkDiscovery::askTargets(own), addresses({"255.255.255.255", "10.0.0.255"}));
        const QList<QHostAddress> sweep = LinkDiscovery::sweep(own);
        QCOMPARE(sweep.size(), 253);
        QCOMPARE(sweep.first(), QHostAddress("10.0.0.1"));
        QCOMPARE(sweep[5], QHostAddress("10.0.0.6"));
        QCOMPARE(sweep[6], QHostAddress("10.0.0.8"));
        QCOMPARE(sweep.last(), QHostAddress("10.0.0.254"));
        QVERIFY(!sweep.contains(QHostAddress("10.0.0.7")));
        // Two addresses of one subnet give one broadcast target.
        QCOMPARE(LinkDiscovery::askTargets(addresses({"192.168.1.5", "192.168.1.9", "10.1.2.3"})),
                 addresses({"255.255.255.255", "192.168.1.255", "10.1.2.255"}));
        QCOMPARE(LinkDiscovery::askTargets({}), addresses({"255.255.255.255"}));
    }

    void devicesComeBackByName()
    {
        QList<LinkDevice> devices{{"1", "beta", "", 1}, {"2", "Alpha", "", 1}, {"3", "alpha", "", 1}};
        LinkDiscovery::sortByName(devices);
        QCOMPARE(devices[0].name, QStringLiteral("Alpha"));
        QCOMPARE(devices[1].name, QStringLiteral("alpha"));
        QCOMPARE(devices[2].name, QStringLiteral("beta"));
    }

    // The phone asks the TV's discovery socket (its port named as the target) over loopback.
    void twoLinksFindEachOther()
    {
        LinkRig rig;
        QVERIFY(rig.tv->link->discoveryPort() != 0);
        const QList<LinkDevice> found = discoverFromPhone(rig);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, rig.tv->link->id());
        QCOMPARE(found[0].name, QStringLiteral("Lounge TV"));
        QCOMPARE(found[0].address, QStringLiteral("127.0.0.3"));
        QCOMPARE(found[0].port, rig.tv->link->httpPort());
        QCOMPARE(rig.timers.asked.count(500ms), 3);

        // The receiver ignores a query from a public address.
        rig.tv->platform.callerAddress = [](const QHostAddress &) { return QHostAddress(QStringLiteral("8.8.8.8")); };
        rig.tv->restart();
        QVERIFY(rig.tv->receive());
        QVERIFY(discoverFromPhone(rig).isEmpty());
    }

    // The real broadcast, in a network of its own: this program again, inside a user and network
    // namespace with a veth pair, runs broadcastChild.
    void theRealBroadcastInANamespace()
    {
        if (qEnvironmentVariableIsSet("LURO_LINK_NETNS_CHILD"))
            QSKIP("Runs only as the parent");
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
        if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("This machine refuses network namespaces");
        const QString setUp = QStringLiteral(
            "ip link add va type veth peer vb && ip addr add 10.9.0.1/24 dev va && ip addr add 10.9.0.2/24 dev vb "
            "&& ip link set va up && ip link set vb up && ip link set lo up && exec \"$0\" LinkDiscoveryTest broadcastChild");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LURO_LINK_NETNS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), setUp,
                                                QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        if (output.contains("ip: ") || output.contains("RTNETLINK"))
            QSKIP("This machine refuses a veth pair in a namespace");
        QVERIFY2(child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : LinkDiscoveryTest::broadcastChild()"), output.constData());
    }

    void broadcastChild()
    {
        if (!qEnvironmentVariableIsSet("LURO_LINK_NETNS_CHILD"))
            QSKIP("Runs only inside the namespace");
        // The fixed ports and the real targets: the broadcasts and the sweep of 10.9.0.0/24.
        ManualClock clock;
        ManualTimers timers(clock);
        SettingsStore tvSettings(std::make_shared<MemorySecureStore>(), clock, QDir::temp().filePath("luro-netns-tv.json"));
        SettingsStore phoneSettings(std::make_shared<MemorySecureStore>(), clock, QDir::temp().filePath("luro-netns-phone.json"));
        awaitTask(tvSettings.init());
        awaitTask(phoneSettings.init());
        LinkPlatform tvPlatform;
        tvPlatform.timers = &timers;
        LuroLink tv(&tvSettings, tvPlatform);
        awaitTask(tv.load(QStringLiteral("Namespace TV")));
        awaitTask(tv.startReceiving());
        QVERIFY(tv.receiving());
        QCOMPARE(tv.discoveryPort(), LuroLink::kDiscoveryPort);
        const QList<QHostAddress> own = LinkDiscovery::ownAddresses();
        QCOMPARE(own.size(), 2);
        QVERIFY(own.contains(QHostAddress("10.9.0.1")) && own.contains(QHostAddress("10.9.0.2")));
        LuroLink phone(&phoneSettings);
        awaitTask(phone.load(QStringLiteral("Namespace phone")));
        const auto found = awaitTask(phone.discover(), 20000);
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), 1);
        QCOMPARE(found.value->at(0).id, tv.id());
        QCOMPARE(found.value->at(0).port, LuroLink::kHttpPort);
        QVERIFY(found.value->at(0).address.startsWith(QStringLiteral("10.9.0.")));
    }
};

LURO_TEST(LinkDiscoveryTest)
#include "tst_link_discovery.moc"
