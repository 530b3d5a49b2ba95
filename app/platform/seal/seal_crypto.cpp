#include "platform/seal/seal_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const auto *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

bool validKeyAndNonce(const QByteArray &key, const QByteArray &nonce)
{
    return key.size() == SealCrypto::kKeyBytes && nonce.size() == SealCrypto::kNonceBytes;
}

// Starts a GCM context with the key, the 12-byte nonce and the associated data.
CipherContext startGcm(bool encrypting, const QByteArray &key, const QByteArray &nonce, const QByteArray &associated)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return nullptr;
    const int enc = encrypting ? 1 : 0;
    int written = 0;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, SealCrypto::kNonceBytes, nullptr) != 1
        || EVP_CipherInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce), enc) != 1)
        return nullptr;
    if (!associated.isEmpty()
        && EVP_CipherUpdate(context.get(), nullptr, &written, bytesOf(associated), int(associated.size())) != 1)
        return nullptr;
    return context;
}

} // namespace

namespace SealCrypto {

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count <= 0 || RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        return {};
    return out;
}

std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain,
                                  const QByteArray &associated)
{
    if (!validKeyAndNonce(key, nonce))
        return std::nullopt;
    const CipherContext context = startGcm(true, key, nonce, associated);
    if (!context)
        return std::nullopt;
    QByteArray out(plain.size() + kTagBytes, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), target, &written, bytesOf(plain), int(plain.size())) != 1
        || EVP_CipherFinal_ex(context.get(), target + written, &finalWritten) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, target + plain.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherAndTag,
                                  const QByteArray &associated)
{
    if (!validKeyAndNonce(key, nonce) || cipherAndTag.size() < kTagBytes)
        return std::nullopt;
    const CipherContext context = startGcm(false, key, nonce, associated);
    if (!context)
        return std::nullopt;
    const qsizetype cipherSize = cipherAndTag.size() - kTagBytes;
    QByteArray tag = cipherAndTag.right(kTagBytes);
    QByteArray out(cipherSize, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), target, &written, bytesOf(cipherAndTag), int(cipherSize)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1
        || EVP_CipherFinal_ex(context.get(), target + written, &finalWritten) != 1)
        return std::nullopt;
    return out;
}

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
