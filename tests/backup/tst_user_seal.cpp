/*
 * Checks a seal that encrypts bytes under a random key kept in a secure store and bound to a
 * purpose text. Two helpers run the asynchronous seal and open to their end and fold a failed task
 * and an empty result into nullopt, so the cases only ask whether bytes came back. One case takes
 * a single sealed value through a reopened seal, another user, another purpose and damaged bytes;
 * the other gives the seal a store that is absent, unreadable or unwritable.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/seal/keyed_user_seal.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/secure/memory_secure_store.h"

#include <QTest>

namespace {

const QByteArray kPurpose = QByteArrayLiteral("Luro master profile v1");

std::optional<QByteArray> sealNow(UserSeal &seal, const QByteArray &plain)
{
    Awaited<std::optional<QByteArray>> done = awaitTask(seal.seal(plain));
    return done.ok() ? *done.value : std::nullopt;
}

std::optional<QByteArray> openNow(UserSeal &seal, const QByteArray &sealed)
{
    Awaited<std::optional<QByteArray>> done = awaitTask(seal.open(sealed));
    return done.ok() ? *done.value : std::nullopt;
}

} // namespace

class TestUserSeal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sealsWithARandomKeyOfTheUser()
    {
        auto alice = std::make_shared<MemorySecureStore>();
        KeyedUserSeal seal(alice, kPurpose);
        QVERIFY(alice->entries().isEmpty());
        const std::optional<QByteArray> sealed = sealNow(seal, "household");
        QVERIFY(sealed);
        QVERIFY(!sealed->contains("household"));
        QCOMPARE(openNow(seal, *sealed), std::optional<QByteArray>("household"));
        // Empty input is sealed too: the result is dereferenced unchecked, and it must open to an
        // empty array, not to nullopt.
        QCOMPARE(openNow(seal, *sealNow(seal, {})), std::optional<QByteArray>(QByteArray()));

        // The key lives in the secure store: a new seal over it (a new start) still opens.
        const QString key = alice->entries().value(KeyedUserSeal::keyEntryName());
        // The entry is base64 text that must decode to a 32-byte key.
        QCOMPARE(QByteArray::fromBase64(key.toLatin1()).size(), 32);
        KeyedUserSeal again(alice, kPurpose);
        QCOMPARE(openNow(again, *sealed), std::optional<QByteArray>("household"));

        // Another user's key is another random key; the fixed text alone opens nothing.
        auto bob = std::make_shared<MemorySecureStore>();
        KeyedUserSeal bobs(bob, kPurpose);
        // Bob's store holds no key yet, so nothing can open here; the same check after his first
        // seal runs against a real but different key.
        QVERIFY(!openNow(bobs, *sealed));
        QVERIFY(sealNow(bobs, "x"));
        QVERIFY(bob->entries().value(KeyedUserSeal::keyEntryName()) != key);
        QVERIFY(!openNow(bobs, *sealed));

        // The fixed text is bound as associated data.
        KeyedUserSeal otherPurpose(alice, "another purpose");
        QVERIFY(!openNow(otherPurpose, *sealed));

        // Flips one bit in the first byte, in byte 5 and in the last byte; each change alone must
        // make the open fail.
        for (const qsizetype at : {qsizetype(0), qsizetype(5), sealed->size() - 1}) {
            QByteArray tampered = *sealed;
            tampered[at] = char(tampered.at(at) ^ 0x10);
            QVERIFY2(!openNow(seal, tampered), qPrintable(QString::number(at)));
        }
        QVERIFY(!openNow(seal, sealed->left(28)));
    }

    void noSecureStoreNoSeal()
    {
        KeyedUserSeal none(nullptr, kPurpose);
        // value_or(true) makes a task without a value fail the check, so only an explicit false
        // passes.
        QVERIFY(!awaitTask(none.available()).value.value_or(true));
        QVERIFY(!sealNow(none, "x"));

        auto failing = std::make_shared<MemorySecureStore>();
        failing->setFailReads(true);
        KeyedUserSeal unreadable(failing, kPurpose);
        QVERIFY(!awaitTask(unreadable.available()).value.value_or(true));
        QVERIFY(!sealNow(unreadable, "x")); // a failed read never makes a new key
        QVERIFY(failing->entries().isEmpty());

        auto refusing = std::make_shared<MemorySecureStore>();
        refusing->setFailWrites(true);
        KeyedUserSeal unwritable(refusing, kPurpose);
        // A new key that cannot be stored must not be used: no later start could open what it
        // sealed.
        QVERIFY(!sealNow(unwritable, "x"));
    }
};
LURO_TEST(TestUserSeal)

#include "tst_user_seal.moc"
