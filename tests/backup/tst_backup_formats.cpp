/*
 * Checks which backup bytes open and what can be read from them, for copies sealed with a password
 * and for the automatic format sealed with a key from the secure store. Most password cases build
 * a copy with the fixture's own OpenSSL code and open it through BackupFormats, so the two sides
 * must agree on the byte layout and key derivation. Refused bytes are expected to give an empty
 * result, not a failed task. The last test feeds odd JSON straight to FoundBackup's readers.
 */
#include "backup_fixture.h"
#include "password_copy.h"
#include "support/test_registry.h"
#include "support/test_env.h"
#include "services/backup/found_backup.h"

#include "platform/seal/keyed_user_seal.h"
#include "services/backup/backup_content.h"
#include "services/backup/backup_formats.h"

#include <QJsonDocument>

namespace {

// Gives nullopt both when the task fails and when the bytes are refused, so a negated check does
// not tell these apart. The wait is up to 60 seconds because a password copy's key takes 600,000
// PBKDF2 rounds.
std::optional<QJsonObject> opened(const QByteArray &bytes, const QString &password)
{
    Awaited<std::optional<QJsonObject>> done = awaitTask(BackupFormats::openWithPassword(bytes, password), 60000);
    return done.ok() ? *done.value : std::nullopt;
}

// The arguments come in another order than the template's markers: content(3, 200, "late") gives
// saved 200, protectedSequence 3 and pin "late". The pin is put in unescaped, so it must hold no
// quote or backslash.
QByteArray content(int sequence, qint64 saved, const QString &pin)
{
    static const char *const kTemplate = "{\"v\":1,\"saved\":%1,\"protectedSequence\":%2,\"secure\":{\"pin\":\"%3\"}}";
    return QString::fromLatin1(kTemplate)
        .arg(saved)
        .arg(sequence)
        .arg(pin)
        .toUtf8();
}

const QString kPassword = QStringLiteral("correct horse");

} // namespace

class TestBackupFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Files an earlier version wrote still open: the furnished household's content as collect
    // makes it, and the same as a password copy sealed with a fixed key (the fuzz target's).
    void storedBackupsStillOpen()
    {
        Household h;
        furnish(h);
        const Awaited<QJsonObject> collected = awaitTask(h.backup->collect());
        QVERIFY(collected.ok());
        // The checks below read the bytes storedFixture hands back, not the encoding just made.
        // The expected PIN, user name and profile names are those furnish() writes.
        const QByteArray stored = TestEnv::storedFixture(u"backup/household.json"_qs, BackupContent::encode(*collected.value));
        const std::optional<QJsonObject> content = BackupContent::decode(stored);
        QVERIFY(content);
        const FoundBackup found = FoundBackup::unlocked(*content);
        QCOMPARE(found.pin(), u"2468"_qs);
        QCOMPARE(found.login()->username, u"amy"_qs);
        QStringList names = found.profileNames();
        // Sorted because the reader orders profiles by age, which would put Tom, created at 50,
        // before Amy, created at 100.
        names.sort();
        QCOMPARE(names, (QStringList{u"Amy"_qs, u"Tom"_qs}));

        // With key, salt and nonce all fixed, sealedCopy gives the same bytes for the same text.
        // The key is used directly, so no password derivation takes part here.
        const QByteArray key(32, '\x5a');
        const QByteArray fresh = sealedCopy(stored, reinterpret_cast<const unsigned char *>(key.constData()),
                                            QByteArray(16, '\x11'), QByteArray(12, '\x22'));
        const QByteArray copy = TestEnv::storedFixture(u"backup/household.copy"_qs, fresh);
        QVERIFY(BackupFormats::isPasswordCopy(copy));
        QCOMPARE(BackupFormats::openPasswordCopy(copy, key), content);
    }

    void passwordCopyOpensWithItsPasswordOnly()
    {
        const QByteArray copy = passwordCopy(content(1, 5, "1234"), kPassword);
        const std::optional<QJsonObject> open = opened(copy, kPassword);
        QVERIFY(open);
        QCOMPARE(open->value("secure").toObject().value("pin").toString(), QStringLiteral("1234"));
        QVERIFY(!opened(copy, kPassword + "!"));

        QByteArray tampered = copy;
        tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1); // the tag
        QVERIFY(!opened(tampered, kPassword));
        // The magic takes bytes 0 to 6 and the salt bytes 7 to 22, so index 10 lies in the salt.
        // The change also leads to another derived key.
        QByteArray salted = copy;
        salted[10] = char(salted.at(10) ^ 1); // the salt is associated data
        QVERIFY(!opened(salted, kPassword));
        // Both of these are sealed correctly with the right password, so decryption succeeds and
        // it is the content that gets refused: an unknown version, then text that is not JSON.
        const QByteArray version2 = "{\"v\":2}";
        QVERIFY(!opened(passwordCopy(version2, kPassword), kPassword));
        QVERIFY(!opened(passwordCopy("not json", kPassword), kPassword));
    }

    // Passwords of 12 to 1024 characters are accepted, both ends included. Each copy is sealed
    // with the very password that is then tried, so a refusal can only come from the length.
    void passwordLengthsAtTheLimits()
    {
        const QString eleven(11, u'p');
        const QString twelve(12, u'\u00e9'); // characters, not bytes, count
        const QString longest(1024, u'q');
        const QString tooLong(1025, u'q');
        QVERIFY(!opened(passwordCopy(content(1, 1, "1"), eleven), eleven));
        QVERIFY(!opened(passwordCopy(content(1, 1, "1"), tooLong), tooLong));
        QVERIFY(opened(passwordCopy(content(1, 1, "1"), twelve), twelve));
        QVERIFY(opened(passwordCopy(content(1, 1, "1"), longest), longest));
    }

    void passwordCopySizeLimits()
    {
        // Seven bytes of magic, 16 of salt, 12 of nonce and 16 of tag make 51; the 50-byte case
        // below is cut inside the tag.
        const QByteArray smallest = passwordCopy({}, kPassword); // empty cipher text: 51 bytes
        QCOMPARE(smallest.size(), 51);
        QVERIFY(!opened(smallest, kPassword)); // opens, but an empty text is no content
        QVERIFY(!opened(smallest.left(50), kPassword));
        QVERIFY(!opened(QByteArray(), kPassword));
    }

    // The higher protectedSequence wins, and the saved time decides only between equal ones.
    // Sequence 2 saved at 900 loses to sequence 3, and of the two with 3 the one saved at 200
    // beats the one saved at 100. The copy with sequence 9 would beat them all but does not open
    // with this password, so it is passed over.
    void newestCopyWins()
    {
        Household h;
        const QByteArray older = passwordCopy(content(3, 100, "3"), kPassword);
        const QByteArray newer = passwordCopy(content(2, 900, "2"), kPassword);
        const QByteArray sameSequenceLater = passwordCopy(content(3, 200, "late"), kPassword);
        const QByteArray otherPassword = passwordCopy(content(9, 999, "x"), QStringLiteral("another password"));
        const FoundBackup locked = FoundBackup::locked({older, newer, otherPassword, sameSequenceLater});
        QVERIFY(locked.isLocked());
        // Four copies with a random salt each need a key derivation each, hence the longer wait.
        Awaited<std::optional<FoundBackup>> done = awaitTask(h.backup->unlockPasswordCopy(locked, kPassword), 120000);
        QVERIFY(done.ok() && *done.value);
        const FoundBackup unlocked = **done.value;
        QVERIFY(!unlocked.isLocked());
        QCOMPARE(unlocked.pin(), std::optional<QString>("late"));
        QCOMPARE(unlocked.password(), std::optional<QString>(kPassword));

        // When no copy opens, the task still succeeds and carries an empty result; a wrong
        // password is not an error.
        done = awaitTask(h.backup->unlockPasswordCopy(FoundBackup::locked({otherPassword}), kPassword), 60000);
        QVERIFY(done.ok() && !*done.value);
    }

    void automaticFormat()
    {
        auto secure = std::make_shared<MemorySecureStore>();
        KeyedUserSeal seal(secure, BackupFormats::sealPurpose());
        QCOMPARE(BackupFormats::sealPurpose().size(), 22);
        const QJsonObject c = QJsonDocument::fromJson(content(0, 1, "5")).object();
        const Awaited<std::optional<QByteArray>> sealed = awaitTask(BackupFormats::sealAutomatic(c, seal));
        QVERIFY(sealed.ok() && *sealed.value);
        const QByteArray bytes = **sealed.value;
        QVERIFY(bytes.startsWith("LUROMPW"));
        Awaited<std::optional<QJsonObject>> back = awaitTask(BackupFormats::openAutomatic(bytes, seal));
        QVERIFY(back.ok() && *back.value);
        QCOMPARE(**back.value, c);
        // The bad inputs are the magic alone, the sealed body behind the password copy's magic,
        // and a file cut to 20 bytes. mid(7) drops the seven-byte magic before the other is put
        // on.
        for (const QByteArray &bad : {QByteArray("LUROMPW"), QByteArray("LUROMP2") + bytes.mid(7), bytes.left(20)}) {
            back = awaitTask(BackupFormats::openAutomatic(bad, seal));
            QVERIFY(back.ok() && !*back.value);
        }
        // Sealing takes a content of version 2 without complaint; the version is checked on
        // opening.
        const QJsonObject v2 = QJsonDocument::fromJson("{\"v\":2}").object();
        const QByteArray sealedV2 = **awaitTask(BackupFormats::sealAutomatic(v2, seal)).value;
        back = awaitTask(BackupFormats::openAutomatic(sealedV2, seal));
        QVERIFY(back.ok() && !*back.value);
    }

    // An empty user means that no login is expected. Stores and secure entries are JSON text held
    // in JSON strings, hence the double escaping.
    void foundBackupReadersNeverThrow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << QByteArray("{\"v\":1}") << QString() << QStringList();
        QTest::newRow("wrong shapes") << QByteArray("{\"v\":1,\"secure\":[1],\"stores\":{\"profiles_v1\":7},\"saved\":\"x\"}")
                                      << QString() << QStringList();
        // The provider_source entry cannot be parsed, so the login is expected from the xtream
        // entry.
        QTest::newRow("source not json")
            << QByteArray("{\"v\":1,\"secure\":{\"provider_source\":\"{nope\",\"xtream\":\"{\\\"server\\\":\\\"s\\\",\\\"username\\\":\\\"u\\\",\\\"password\\\":\\\"p\\\"}\"}}")
            << "u" << QStringList();
        QTest::newRow("m3u source has no login")
            << QByteArray("{\"v\":1,\"secure\":{\"provider_source\":\"{\\\"kind\\\":\\\"m3u\\\",\\\"address\\\":\\\"http://a\\\"}\"}}")
            << QString() << QStringList();
        // C is the oldest and comes first; A and B were both created at 2, and A, with the lower
        // id, goes before B. The entry "x" with its empty object yields no name.
        QTest::newRow("profiles by age")
            << QByteArray("{\"v\":1,\"stores\":{\"profiles_v1\":\"{\\\"bbbbbb\\\":{\\\"name\\\":\\\"B\\\",\\\"created\\\":2},\\\"aaaaaa\\\":{\\\"name\\\":\\\"A\\\",\\\"created\\\":2},\\\"cccccc\\\":{\\\"name\\\":\\\"C\\\",\\\"created\\\":1},\\\"x\\\":{}}\"}}")
            << QString() << QStringList{"C", "A", "B"};
    }
    void foundBackupReadersNeverThrow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, user);
        QFETCH(QStringList, names);
        // The object goes to FoundBackup without passing through BackupContent::decode, so the
        // readers themselves must cope with the wrong shapes.
        const FoundBackup found = FoundBackup::unlocked(QJsonDocument::fromJson(json).object());
        QCOMPARE(found.login() ? found.login()->username : QString(), user);
        QCOMPARE(found.profileNames(), names);
        // These hold for every row, as none has a pin and saved is either absent or a string,
        // which must read as time 0.
        QVERIFY(!found.pin());
        QCOMPARE(found.saved().toMSecsSinceEpoch(), 0);
    }
};
LURO_TEST(TestBackupFormats)

#include "tst_backup_formats.moc"
