/*
 * Checks what makes an update manifest acceptable: the table of signing keys, the verification of
 * a signed envelope, and the floor of sequence and digest that is remembered in the preferences.
 * One test signer is registered once, and the cases take a well-formed payload or envelope, change
 * one thing and state whether it must still pass. The last test feeds a verified manifest into the
 * trust state and reads back the floor, in the same two parts that verification takes. Time comes
 * from fixed values, so the results do not depend on the day of the run.
 */
#include "update_rig.h"

#include "luro_error.h"
#include "platform/seal/signature.h"
#include "services/updates/update_trust.h"
#include "support/await.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

const QString kIssuer = QStringLiteral("https://updates.test");
const QString kKeyId = QStringLiteral("test-key");
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
// The same instant as kNow in plain seconds, for the arithmetic in the cases; the two must be
// changed together.
const qint64 kNowSeconds = 1'800'000'000;

// The length is in raw bytes before encoding, so 31 and 33 give well-encoded keys that are one
// byte off the 32 needed.
QString keyText(int bytes, char fill = 'k')
{
    return base64Url(QByteArray(bytes, fill));
}

} // namespace

// The key table, the verification of signed envelopes and the trust state kept between runs.
class UpdateManifestTest : public QObject
{
    Q_OBJECT
private:
    TestSigner m_signer;
    TrustedKeys m_keys;

    // Defaults to a first run, with sequence 0 and no digest as the floor. A sequence above the
    // floor passes whatever the digest, one below it is refused, and an equal one passes only with
    // the same digest. Take care with the order: UpdateManifest::verify() wants the digest before
    // the sequence.
    std::optional<VerifiedUpdateManifest> verify(const QJsonObject &envelope, qint64 floorSequence = 0,
                                                 std::optional<QString> floorDigest = std::nullopt,
                                                 const QDateTime &now = kNow) const
    {
        return UpdateManifest::verify(envelope, m_keys, now, floorDigest, floorSequence, kIssuer);
    }
    // The change is made before signing, so the signature fits the changed payload and a refusal
    // must come from the payload's content.
    QJsonObject signedPayload(const std::function<void(QJsonObject &)> &change) const
    {
        QJsonObject payload = TestManifest::payload(kIssuer, 7, kNow);
        change(payload);
        return TestManifest::envelope(m_signer, kKeyId, payload);
    }

private Q_SLOTS:
    // Runs once, before the tests; after that the key table is only read, so the tests cannot
    // influence each other through it.
    void initTestCase() { m_keys.put(kKeyId, m_signer.publicKey()); }

    void keyTable()
    {
        const QString good = keyText(32);
        // A bad entry is dropped without spoiling its neighbours. Dropped here are keys of 31 and
        // 33 bytes, an id of 65 characters, an id with a space and an exclamation mark, and an
        // entry with a colon too many. Spaces around an entry do no harm, and a key may come in
        // base64url or in standard base64, with or without padding.
        const QString table = QStringLiteral(" a:%1 , short:%2,long:%3,%4:%1,bad id!:%1,two:colons:%1, std:%5,"
                                             "padded:%6,a:%7")
                                  .arg(good, keyText(31), keyText(33), QString(65, QLatin1Char('x')),
                                       QString::fromLatin1(QByteArray(32, char(0xfb)).toBase64(
                                           QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)),
                                       QString::fromLatin1(QByteArray(32, 'p').toBase64()), keyText(32, 'z'));
        const TrustedKeys keys = UpdateManifest::parseKeys(table);
        QStringList ids;
        for (const auto &entry : keys.entries())
            ids << entry.first;
        // The id "a" keeps its first place in the order although its key comes from the last
        // entry.
        QCOMPARE(ids, (QStringList{QStringLiteral("a"), QStringLiteral("std"), QStringLiteral("padded")}));
        QCOMPARE(*keys.key(QStringLiteral("a")), QByteArray(32, 'z')); // the later entry replaced it
        // Three bytes of 0xfb read "+/v7" in standard base64, so this key really contains the two
        // characters that base64url writes differently.
        QCOMPARE(*keys.key(QStringLiteral("std")), QByteArray(32, char(0xfb)));

        // Called without a table, the parser returns the keys that are built in; they go through
        // the same check of 32 bytes.
        const TrustedKeys builtIn = UpdateManifest::parseKeys();
        QCOMPARE(builtIn.entries().size(), 2);
        for (const auto &entry : builtIn.entries()) {
            QVERIFY(entry.first.startsWith(QStringLiteral("release-")));
            QCOMPARE(entry.second.size(), 32);
        }
    }

    void verifyEdgeCases()
    {
        // The envelope is a function, so it is built when its case runs. The defaults mean no
        // floor and the normal time, so a row names just what is special about it.
        struct Case
        {
            const char *name;
            std::function<QJsonObject()> envelope;
            bool accepted;
            qint64 floorSequence = 0;
            std::optional<QString> floorDigest = std::nullopt;
            QDateTime now = kNow;
        };
        const QJsonObject base = TestManifest::payload(kIssuer, 7, kNow);
        // SHA-256 over the payload's JSON bytes, not over their base64 text; verification must
        // report this value, and the floor cases hand it back in.
        const QString digest = Sha256::hex(TestManifest::payloadBytes(base));
        const auto plain = [&] { return TestManifest::envelope(m_signer, kKeyId, base); };
        // The returned function runs long after this call has ended, so it holds copies of the key
        // and value. Among the values tried is 9,007,199,254,740,994, which is 2^53 + 2: from 2^53
        // on a double can no longer hold every whole number, so such a sequence cannot be trusted
        // to be exact.
        const auto withPayload = [&](const char *key, QJsonValue value) {
            return [=, this] { return signedPayload([&](QJsonObject &p) { p.insert(QLatin1String(key), value); }); };
        };
        // Builds the cases at the time limits. An issue time may be up to 300 seconds ahead of the
        // clock, a manifest that expires at this very second has expired, and the span may be
        // 2,678,400 seconds, which is 31 times 86,400, but not one more.
        const auto times = [&](qint64 issued, qint64 expires) {
            return [=, this] {
                return signedPayload([&](QJsonObject &p) {
                    p.insert(QStringLiteral("issued_at"), double(issued));
                    p.insert(QStringLiteral("expires_at"), double(expires));
                });
            };
        };
        // A signed payload text of 131,072 characters (98,304 bytes), or that text and one more
        // character (no base64 text has such a length, so only the limit can be what refuses it).
        const auto ofLength = [&](qsizetype length) {
            return [=, this] {
                QJsonObject p = base;
                // The payload is measured with an empty pad first, and the pad then fills up what
                // is missing to 98,304 bytes. An "x" takes one byte in JSON, so the sum is exact,
                // and base64 turns every 3 bytes into 4 characters: 131,072.
                p.insert(QStringLiteral("pad"), QString());
                const qsizetype bare = TestManifest::payloadBytes(p).size();
                p.insert(QStringLiteral("pad"), QString(98'304 - bare, QLatin1Char('x')));
                QString text = base64Url(TestManifest::payloadBytes(p));
                if (length > text.size())
                    text += QLatin1Char('A');
                return TestManifest::envelope(m_signer, kKeyId, text);
            };
        };
        const QList<Case> cases{
            {"well signed", plain, true},
            {"another schema",
             [&] {
                 QJsonObject e = plain();
                 e.insert(QStringLiteral("schema"), QStringLiteral("luro-update-v2"));
                 return e;
             },
             false},
            {"unknown key id",
             [&] { return TestManifest::envelope(m_signer, QStringLiteral("other"), base); }, false},
            {"wrong key",
             [&] { return TestManifest::envelope(TestSigner(), kKeyId, base); }, false},
            {"payload of 131072 characters", ofLength(131'072), true},
            {"payload of 131073 characters", ofLength(131'073), false},
            {"signature of 129 characters",
             [&] {
                 QJsonObject e = plain();
                 // The real signature has 86 characters, and 43 more make 129.
                 e.insert(QStringLiteral("signature"), e.value(QStringLiteral("signature")).toString() + QString(43, 'A'));
                 return e;
             },
             false},
            {"signature over the decoded JSON",
             [&] {
                 QJsonObject e = plain();
                 // The prefix is right but is followed by the JSON itself. The signature has to
                 // cover the payload text as it is sent, so that it can be checked before anything
                 // is decoded.
                 const QByteArray json = TestManifest::payloadBytes(base);
                 e.insert(QStringLiteral("signature"), base64Url(m_signer.sign("luro-update-v1." + json)));
                 return e;
             },
             false},
            {"tampered payload",
             [&] {
                 // The payload is exchanged after signing and the old signature stays, so
                 // well-formed content alone must not be enough.
                 QJsonObject e = plain();
                 QJsonObject other = base;
                 other.insert(QStringLiteral("windows_build"), 999);
                 e.insert(QStringLiteral("payload"), base64Url(TestManifest::payloadBytes(other)));
                 return e;
             },
             false},
            {"payload \"[]\"",
             [&] { return TestManifest::envelope(m_signer, kKeyId, base64Url("[]")); }, false},
            {"payload not UTF-8",
             [&] { return TestManifest::envelope(m_signer, kKeyId, base64Url("{\"a\":\"\xff\"}")); }, false},
            {"another issuer", withPayload("issuer", QStringLiteral("https://updates.test/")), false},
            {"another audience", withPayload("audience", QStringLiteral("luro-player")), false},
            {"sequence 0", withPayload("sequence", 0), false},
            {"sequence 1.5", withPayload("sequence", 1.5), false},
            {"sequence as text", withPayload("sequence", QStringLiteral("7")), false},
            {"sequence past 2^53", withPayload("sequence", 9'007'199'254'740'994.0), false},
            {"issued at now + 300", times(kNowSeconds + 300, kNowSeconds + 3600), true},
            {"issued at now + 301", times(kNowSeconds + 301, kNowSeconds + 3600), false},
            {"expires at now", times(kNowSeconds - 60, kNowSeconds), false},
            {"span of 31 days", times(kNowSeconds - 60, kNowSeconds - 60 + 2'678'400), true},
            {"span of 31 days and a second", times(kNowSeconds - 60, kNowSeconds - 60 + 2'678'401), false},
            {"floor 7 with its digest", plain, true, 7, digest},
            {"floor 7 with another digest", plain, false, 7, QString(64, '0')},
            {"floor 7 without digest", plain, false, 7},
            {"floor 6", plain, true, 6, QString(64, '0')},
            {"floor 8", plain, false, 8, digest},
            {"clock set back before the issue time", plain, true, 0, std::nullopt, kNow.addSecs(-200)},
        };
        for (const Case &c : cases) {
            const std::optional<VerifiedUpdateManifest> verified =
                verify(c.envelope(), c.floorSequence, c.floorDigest, c.now);
            // The name is printed on failure, which is needed because the cases share one test
            // function; the first wrong one ends it.
            QVERIFY2(verified.has_value() == c.accepted, c.name);
            // The values read back belong to the unchanged payload: sequence 7 and an expiry one
            // day, 86,400 seconds, after kNow.
            if (verified && QByteArray(c.name) == "well signed") {
                QCOMPARE(verified->sequence(), 7);
                QCOMPARE(verified->digest(), digest);
                QCOMPARE(verified->expiresAt(), QDateTime::fromSecsSinceEpoch(kNowSeconds + 86'400, Qt::UTC));
            }
        }
        // The payload-length cases must really sit on the limits.
        QCOMPARE(ofLength(131'072)().value(QStringLiteral("payload")).toString().size(), 131'072);
        QCOMPARE(ofLength(131'073)().value(QStringLiteral("payload")).toString().size(), 131'073);
    }

    void trustState()
    {
        // Declared first and so destroyed last: the folder with the preferences file outlives the
        // store that uses it.
        QTemporaryDir folder;
        const std::shared_ptr<PreferencesStore> store =
            awaitTask(PreferencesStore::open(folder.filePath(QStringLiteral("p.json")))).value.value();
        // The trust state reads this clock again whenever it needs the time, so setting it below
        // takes effect at once.
        ManualClock clock(kNow);
        UpdateTrust trust(clock, store);

        // With nothing stored the floor is 0 without a digest, which lets a first manifest
        // through.
        QCOMPARE(trust.floor().sequence, 0);
        QVERIFY(!trust.floor().digest);
        // Written straight into the store under the older keys, which floor() falls back to as
        // long as there is no state of the newer kind.
        QVERIFY(awaitTask(store->setInt(UpdateTrust::kLegacySequence, 4)).ok());
        QVERIFY(awaitTask(store->setString(UpdateTrust::kLegacyDigest, QStringLiteral("d"))).ok());
        QCOMPARE(trust.floor().sequence, 4);
        QCOMPARE(*trust.floor().digest, QStringLiteral("d"));

        // An issue time ahead of a slow clock moves the trusted clock; setting the device clock
        // back afterwards leaves it there.
        QJsonObject payload = TestManifest::payload(kIssuer, 9, kNow);
        // 200 seconds ahead stays within the 300 allowed, so the manifest still verifies although
        // it seems to come from the future.
        payload.insert(QStringLiteral("issued_at"), double(kNowSeconds + 200));
        const auto manifest = verify(TestManifest::envelope(m_signer, kKeyId, payload));
        QVERIFY(manifest);
        QVERIFY(*awaitTask(trust.accept(*manifest)).value);
        QCOMPARE(trust.floor().sequence, 9);
        QCOMPARE(*trust.floor().digest, manifest->digest());
        // The floor is now this manifest's own sequence and digest, so the same one must pass
        // again, or it could not be used after being accepted.
        QVERIFY(trust.admits(*manifest));
        clock.set(kNow.addDays(-3));
        QCOMPARE(trust.trustedNow(), QDateTime::fromSecsSinceEpoch(kNowSeconds + 200));

        // The older keys count only while the state is absent; a malformed state blocks.
        QVERIFY(awaitTask(store->setString(UpdateTrust::kState, QStringLiteral("[]"))).ok());
        // Throws instead of answering with 0 or the older keys, since either would lower the floor
        // and let an older manifest in. admits() turns the same condition into a plain no.
        QVERIFY_THROWS_EXCEPTION(LuroError, trust.floor());
        QVERIFY(!trust.admits(*manifest));
        // Valid JSON with both members this time, but a sequence must be a whole number; 2.5 is
        // refused and not rounded.
        QVERIFY(awaitTask(store->setString(UpdateTrust::kState, QStringLiteral("{\"sequence\":2.5,\"digest\":\"d\"}"))).ok());
        QVERIFY_THROWS_EXCEPTION(LuroError, trust.floor());
    }
};

LURO_TEST(UpdateManifestTest)
#include "tst_update_manifest.moc"
