/*
 * Seals and opens byte blocks under one random key that is read from the secure store once and
 * then remembered in m_key. seal() and open() both await key() first, then hand copies of the key
 * and the data to a background job, so that job touches no member. seal() may create the key;
 * open() may not, since a new key could open nothing sealed earlier. A step that fails gives an
 * empty optional.
 */
#include "platform/seal/keyed_user_seal.h"

#include "platform/background.h"
#include "platform/seal/seal_crypto.h"
#include "platform/secure/secure_store.h"

namespace {

constexpr char kFormat = 1;
// The length of a seal of empty data. GCM does not pad, so a seal is longer than its plain text by
// exactly this much.
constexpr qsizetype kOverhead = 1 + SealCrypto::kNonceBytes + SealCrypto::kTagBytes;

} // namespace

KeyedUserSeal::KeyedUserSeal(std::shared_ptr<SecureStore> secure, QByteArray associatedText)
    : m_secure(std::move(secure)), m_associated(std::move(associatedText))
{
}

QCoro::Task<bool> KeyedUserSeal::available()
{
    if (!m_secure)
        co_return false;
    auto probing = m_secure->probe();
    co_return co_await std::move(probing);
}

QCoro::Task<std::optional<QByteArray>> KeyedUserSeal::key(bool create)
{
    // Each co_return below hands over a copy or a local: QCoro moves from an lvalue handed to
    // co_return, which would leave m_key engaged but empty for the next seal.
    if (m_key)
        co_return QByteArray(*m_key);
    if (!m_secure)
        co_return std::nullopt;
    auto reading = m_secure->read(keyEntryName());
    const SecureRead stored = co_await std::move(reading);
    if (stored.found()) {
        const QByteArray key = QByteArray::fromBase64(stored.value.toLatin1());
        if (key.size() != SealCrypto::kKeyBytes)
            co_return std::nullopt; // a damaged key is never replaced: it may still open old seals
        m_key = key;
        co_return key;
    }
    // A failed read does not mean there is no key: creating one here could overwrite a key that
    // old seals still need.
    if (stored.failed() || !create)
        co_return std::nullopt;
    const QByteArray fresh = SealCrypto::randomBytes(SealCrypto::kKeyBytes);
    if (fresh.isEmpty())
        co_return std::nullopt;
    auto writing = m_secure->write(keyEntryName(), QString::fromLatin1(fresh.toBase64()));
    if (!co_await std::move(writing))
        co_return std::nullopt;
    // Remembered only after the write succeeded, so nothing is sealed under a key that would be
    // gone at the next start.
    m_key = fresh;
    co_return fresh;
}

QCoro::Task<std::optional<QByteArray>> KeyedUserSeal::seal(QByteArray plain)
{
    auto fetching = key(true);
    const std::optional<QByteArray> secret = co_await std::move(fetching);
    if (!secret)
        co_return std::nullopt;
    // A backup may be some 20 MB: it is sealed on a worker, so the UI thread keeps drawing.
    auto job = [key = *secret, plain = std::move(plain), associated = m_associated]() -> std::optional<QByteArray> {
        // Drawn anew for each seal: GCM loses its protection when a nonce repeats under one key.
        const QByteArray nonce = SealCrypto::randomBytes(SealCrypto::kNonceBytes);
        if (nonce.isEmpty())
            return std::nullopt;
        const std::optional<QByteArray> cipher = SealCrypto::encrypt(key, nonce, plain, associated);
        if (!cipher)
            return std::nullopt;
        return QByteArray(1, kFormat) + nonce + *cipher;
    };
    auto sealing = runInBackground(std::move(job));
    co_return co_await std::move(sealing);
}

QCoro::Task<std::optional<QByteArray>> KeyedUserSeal::open(QByteArray sealed)
{
    if (sealed.size() < kOverhead || sealed.at(0) != kFormat)
        co_return std::nullopt;
    auto fetching = key(false);
    const std::optional<QByteArray> secret = co_await std::move(fetching);
    if (!secret)
        co_return std::nullopt;
    auto job = [key = *secret, sealed = std::move(sealed), associated = m_associated] {
        // With the 12-byte nonce, bytes 1 to 12 are the nonce and byte 13 starts the cipher text,
        // which ends with the tag.
        return SealCrypto::decrypt(key, sealed.mid(1, SealCrypto::kNonceBytes), sealed.mid(1 + SealCrypto::kNonceBytes),
                                   associated);
    };
    auto opening = runInBackground(std::move(job));
    co_return co_await std::move(opening);
}
