/*
 * Wraps OpenSSL calls for authenticated encryption, key derivation, hashing, random bytes and
 * X25519 in functions that take and return byte arrays. The AES-256-GCM and ChaCha20-Poly1305
 * functions differ only in the cipher they pass to aeadSeal() and aeadOpen(), which share their
 * setup in startAead(). Contexts and keys sit in unique pointers, so an early return frees them
 * too. A failure comes back as an empty optional, or as an empty array where the function returns
 * a plain one. Nothing is kept between calls.
 */
#include "platform/seal/seal_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The pointer reaches into the array's own buffer, so it is valid only while that array lives
// unchanged.
const auto *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// OpenSSL gets the key and nonce as bare pointers and reads as many bytes as the cipher needs, so
// a shorter array would be read past its end. Both AEAD functions check this before startAead().
bool validKeyAndNonce(const QByteArray &key, const QByteArray &nonce)
{
    return key.size() == SealCrypto::kKeyBytes && nonce.size() == SealCrypto::kNonceBytes;
}

// Starts an AEAD context (AES-256-GCM or ChaCha20-Poly1305) with the key, the 12-byte nonce and
// the associated data.
CipherContext startAead(const EVP_CIPHER *cipher, bool encrypting, const QByteArray &key, const QByteArray &nonce,
                        const QByteArray &associated)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return nullptr;
    const int enc = encrypting ? 1 : 0;
    int written = 0;
    // The order matters: the cipher is chosen first without a key, then the nonce length is set,
    // and only then are key and nonce loaded, because the nonce is read with the length in force
    // at that moment.
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, enc) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, SealCrypto::kNonceBytes, nullptr) != 1
        || EVP_CipherInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce), enc) != 1)
        return nullptr;
    // A null output pointer marks the input as associated data: the tag covers it, but it is not
    // encrypted or written anywhere. It has to go in before the first byte of the text.
    if (!associated.isEmpty()
        && EVP_CipherUpdate(context.get(), nullptr, &written, bytesOf(associated), int(associated.size())) != 1)
        return nullptr;
    return context;
}

std::optional<QByteArray> aeadSeal(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &nonce,
                                   const QByteArray &plain, const QByteArray &associated)
{
    if (!validKeyAndNonce(key, nonce))
        return std::nullopt;
    const CipherContext context = startAead(cipher, true, key, nonce, associated);
    if (!context)
        return std::nullopt;
    // Both ciphers give exactly as many bytes as they take, so the tag starts at offset
    // plain.size().
    QByteArray out(plain.size() + SealCrypto::kTagBytes, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int finalWritten = 0;
    // The tag can be fetched only after the final step, which completes it.
    if (EVP_CipherUpdate(context.get(), target, &written, bytesOf(plain), int(plain.size())) != 1
        || EVP_CipherFinal_ex(context.get(), target + written, &finalWritten) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, SealCrypto::kTagBytes, target + plain.size()) != 1)
        return std::nullopt;
    return out;
}

// Reverses aeadSeal(): it expects the tag as the last kTagBytes of the input and gives the plain
// text only when key, nonce, associated data and cipher text all match that tag. Input of just a
// tag is valid and gives an engaged, empty array.
std::optional<QByteArray> aeadOpen(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &nonce,
                                   const QByteArray &cipherAndTag, const QByteArray &associated)
{
    if (!validKeyAndNonce(key, nonce) || cipherAndTag.size() < SealCrypto::kTagBytes)
        return std::nullopt;
    const CipherContext context = startAead(cipher, false, key, nonce, associated);
    if (!context)
        return std::nullopt;
    const qsizetype cipherSize = cipherAndTag.size() - SealCrypto::kTagBytes;
    QByteArray tag = cipherAndTag.right(SealCrypto::kTagBytes);
    QByteArray out(cipherSize, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int finalWritten = 0;
    // The update already writes plain text into the buffer before anything is verified. The final
    // step compares the tag, so the tag must be set before it, and the buffer must not be handed
    // out unless that step succeeds.
    if (EVP_CipherUpdate(context.get(), target, &written, bytesOf(cipherAndTag), int(cipherSize)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, SealCrypto::kTagBytes, tag.data()) != 1
        || EVP_CipherFinal_ex(context.get(), target + written, &finalWritten) != 1)
        return std::nullopt;
    return out;
}

struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct PkeyContextFree
{
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

QByteArray rawKey(EVP_PKEY *key, bool isPrivate)
{
    // In and out value: OpenSSL reads the room in the buffer from it and stores the number of
    // bytes written.
    size_t length = SealCrypto::kKeyBytes;
    QByteArray out(int(length), Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    const int done = isPrivate ? EVP_PKEY_get_raw_private_key(key, target, &length)
                               : EVP_PKEY_get_raw_public_key(key, target, &length);
    if (done != 1 || length != size_t(SealCrypto::kKeyBytes))
        return {};
    return out;
}

} // namespace

namespace SealCrypto {

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero or less gives the same empty array as a failed generator, so callers need
    // only test for empty.
    if (count <= 0 || RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        return {};
    return out;
}

std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain,
                                  const QByteArray &associated)
{
    return aeadSeal(EVP_aes_256_gcm(), key, nonce, plain, associated);
}

std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherAndTag,
                                  const QByteArray &associated)
{
    return aeadOpen(EVP_aes_256_gcm(), key, nonce, cipherAndTag, associated);
}

// The same password, salt, iteration count and length give the same bytes again, so whoever must
// repeat the derivation has to keep the last three.
std::optional<QByteArray> pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    if (iterations <= 0 || length <= 0)
        return std::nullopt;
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytesOf(salt), int(salt.size()), iterations,
                          EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return std::nullopt;
    return out;
}

} // namespace SealCrypto

namespace SealCrypto {

std::optional<QByteArray> chachaSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain,
                                     const QByteArray &associated)
{
    return aeadSeal(EVP_chacha20_poly1305(), key, nonce, plain, associated);
}

std::optional<QByteArray> chachaOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherAndTag,
                                     const QByteArray &associated)
{
    return aeadOpen(EVP_chacha20_poly1305(), key, nonce, cipherAndTag, associated);
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 0;
    // This call returns a pointer, null on failure, and not the 1 that the other calls are
    // compared with.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()), bytesOf(data),
                   size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()), &length)
        || length != size_t(out.size()))
        return {};
    return out;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &length,
                   EVP_sha256(), nullptr)
            != 1
        || length != 32)
        return {};
    return out;
}

// The time CRYPTO_memcmp takes does not depend on where the contents differ, so it does not tell
// how many leading bytes of a secret value were right. Only a difference in length returns early.
bool same(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

std::optional<X25519Keys> x25519Generate()
{
    const PkeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY *made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return std::nullopt;
    // Takes ownership of the generated key before anything else can return.
    const Pkey key(made);
    X25519Keys keys{rawKey(key.get(), true), rawKey(key.get(), false)};
    if (keys.privateKey.isEmpty() || keys.publicKey.isEmpty())
        return std::nullopt;
    return keys;
}

// Both sides reach the same 32 bytes, each from its own private key and the other's public key.
// The result is the raw curve output, not evenly random bytes, so it is normally put through a key
// derivation before use.
std::optional<QByteArray> x25519Shared(const QByteArray &privateKey, const QByteArray &theirPublic)
{
    if (privateKey.size() != kKeyBytes || theirPublic.size() != kKeyBytes)
        return std::nullopt;
    const Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(privateKey), size_t(privateKey.size())));
    const Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(theirPublic), size_t(theirPublic.size())));
    if (!own || !peer)
        return std::nullopt;
    const PkeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr));
    size_t length = kKeyBytes;
    QByteArray out(kKeyBytes, Qt::Uninitialized);
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char *>(out.data()), &length) != 1
        || length != size_t(kKeyBytes))
        return std::nullopt;
    // A peer key of small order gives all zeros whatever the private key is, so such a result
    // holds no secret and is refused.
    if (same(out, QByteArray(kKeyBytes, '\0')))
        return std::nullopt;
    return out;
}

// Accepts only the one canonical spelling of a byte string, so two different texts cannot decode
// to the same bytes. Empty text gives an engaged, empty array.
std::optional<QByteArray> strictBase64(const QString &text)
{
    const QByteArray ascii = text.toLatin1();
    // Characters outside Latin-1 are lost in the conversion, and the way back shows it. The length
    // test refuses text with its padding left off.
    if (QString::fromLatin1(ascii) != text || ascii.size() % 4 != 0)
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again catches stray bits in the last character: "QR==" decodes to the single byte
    // 0x41, which encodes as "QQ==", so it is refused.
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok || result.decoded.toBase64() != ascii)
        return std::nullopt;
    return result.decoded;
}

} // namespace SealCrypto
