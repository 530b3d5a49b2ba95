/*
 * Runs two tables of cases against decisions that UpdateService makes without a running service or
 * a server. The first table asks whether a download address belongs to an origin. The second signs
 * and verifies a manifest where the row wants one, hands payload and manifest to pick(), and
 * compares the build offered and whether it can be installed. Refusals there come in two grades:
 * some payloads give no offer, others give an offer that cannot be installed.
 */
#include "update_rig.h"

#include "support/test_registry.h"

#include <QTest>

namespace {

// No port is named, so https makes it 443: an address that spells out 443 matches, one with 8443
// does not.
const QUrl kOrigin(QStringLiteral("https://luroplayer.app"));
const QString kSha = QString(64, QLatin1Char('a'));

} // namespace

// Which manifests make an offer, and which of those can be installed in the program.
class UpdateOfferTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("origin");
        QTest::addColumn<bool>("ours");
        const QUrl loopback(QStringLiteral("https://127.0.0.1:8443"));
        QTest::newRow("bare host") << "https://luroplayer.app/d/setup.exe" << kOrigin << true;
        QTest::newRow("www. prefix") << "https://www.luroplayer.app/d/setup.exe" << kOrigin << true;
        QTest::newRow("port 443 named") << "https://luroplayer.app:443/setup.exe" << kOrigin << true;
        QTest::newRow("port 8443") << "https://luroplayer.app:8443/setup.exe" << kOrigin << false;
        QTest::newRow("user information") << "https://me@luroplayer.app/setup.exe" << kOrigin << false;
        QTest::newRow("plain http") << "http://luroplayer.app/setup.exe" << kOrigin << false;
        // Begins with our host name but ends in another domain, so a comparison by prefix would
        // let it in.
        QTest::newRow("another host") << "https://luroplayer.app.example/setup.exe" << kOrigin << false;
        QTest::newRow("a sub-domain") << "https://cdn.luroplayer.app/setup.exe" << kOrigin << false;
        QTest::newRow("not an address") << "setup.exe" << kOrigin << false;
        // The port has to be the origin's own: 8443 is refused for kOrigin above and accepted
        // here, while leaving it out means 443 and fails here.
        QTest::newRow("loopback origin, its port") << "https://127.0.0.1:8443/setup.exe" << loopback << true;
        QTest::newRow("loopback origin, no port") << "https://127.0.0.1/setup.exe" << loopback << false;
    }
    void downloadAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QUrl, origin);
        QFETCH(bool, ours);
        QCOMPARE(UpdateService::isOurDownload(address, origin), ours);
    }

    void picks_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("build");      // -1: no offer
        QTest::addColumn<bool>("installable");
        // The later rows change one field of this payload, so their result comes from that field.
        // The digest is in capitals with a space at each end; picks() expects it back trimmed and
        // in lower case.
        const QJsonObject full{{QStringLiteral("windows_build"), 94},
                               {QStringLiteral("windows_version"), QStringLiteral("1.0.76")},
                               {QStringLiteral("windows_url"), QStringLiteral("https://luroplayer.app/setup.exe")},
                               {QStringLiteral("windows_sha256"), QStringLiteral(" ") + kSha.toUpper() + QStringLiteral(" ")},
                               {QStringLiteral("windows_size"), 2000}};
        // An undefined value takes the key out; any other value replaces the one in full.
        const auto with = [&](const char *key, QJsonValue value) {
            QJsonObject payload = full;
            if (value.isUndefined())
                payload.remove(QLatin1String(key));
            else
                payload.insert(QLatin1String(key), value);
            return payload;
        };
        QTest::newRow("signed, full") << full << true << 94 << true;
        QTest::newRow("unsigned, full") << full << false << 94 << false;
        QTest::newRow("build 93") << with("windows_build", 93) << true << -1 << false;
        QTest::newRow("build as text") << with("windows_build", QStringLiteral("95")) << true << 95 << true;
        QJsonObject plainBuild = with("windows_build", QJsonValue::Undefined);
        // windows_build is gone, so 96 can only come from the plain key.
        plainBuild.insert(QStringLiteral("build"), 96);
        QTest::newRow("plain build key") << plainBuild << true << 96 << true;
        QTest::newRow("build not a number") << with("windows_build", QStringLiteral("new")) << true << -1 << false;
        // A bad size costs the right to install, not the offer. The largest size allowed is 512 *
        // 1024 * 1024 = 536870912 bytes.
        QTest::newRow("size 0") << with("windows_size", 0) << true << 94 << false;
        QTest::newRow("size 536870912") << with("windows_size", 536'870'912) << true << 94 << true;
        QTest::newRow("size 536870913") << with("windows_size", 536'870'913) << true << 94 << false;
        QTest::newRow("size 1.5") << with("windows_size", 1.5) << true << 94 << false;
        QTest::newRow("digest of 63") << with("windows_sha256", kSha.left(63)) << true << 94 << false;
        // Unlike a bad size or digest, an address on another host leaves no offer at all.
        QTest::newRow("installer elsewhere") << with("windows_url", QStringLiteral("https://mirror.example/s.exe"))
                                             << true << -1 << false;
    }
    void picks()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(bool, verified);
        QFETCH(int, build);
        QFETCH(bool, installable);
        ManualClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        TestSigner signer;
        TrustedKeys keys;
        keys.put(QStringLiteral("k"), signer.publicKey());
        // The row's fields are laid over a complete payload, so that verification does not fail
        // for want of the others. pick() still gets the bare row.
        QJsonObject signedPayload = TestManifest::payload(kOrigin.toString(), 1, clock.now());
        for (auto it = payload.begin(); it != payload.end(); ++it)
            signedPayload.insert(it.key(), it.value());
        std::shared_ptr<const VerifiedUpdateManifest> manifest;
        if (verified) {
            auto checked = UpdateManifest::verify(TestManifest::envelope(signer, QStringLiteral("k"), signedPayload),
                                                  keys, clock.now(), std::nullopt, 0, kOrigin.toString());
            QVERIFY(checked);
            manifest = std::make_shared<const VerifiedUpdateManifest>(*checked);
        }
        const std::optional<UpdateInfo> offer = UpdateService::pick(payload, manifest, kOrigin);
        QCOMPARE(offer.has_value(), build >= 0);
        // Rows with build -1 end here, so their installable column is not looked at.
        if (!offer)
            return;
        QCOMPARE(offer->build, build);
        QCOMPARE(offer->canInstall(clock), installable);
        // The row with 63 characters has to leave this empty: a digest kept from it could not
        // equal the 64 of kSha.
        if (offer->sha256)
            QCOMPARE(*offer->sha256, kSha);
    }
};

LURO_TEST(UpdateOfferTest)
#include "tst_update_offer.moc"
