/*
 * Checks Ed25519 signatures in one call and computes SHA-256 digests piece by piece, both through
 * OpenSSL's EVP. A digest keeps its state in one context: add() feeds it, finish() closes it once,
 * and any failure on the way sets a flag that makes later calls do nothing.
 */
#include "platform/seal/signature.h"

#include <openssl/evp.h>

namespace {

const auto *unsignedBytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

bool Ed25519::verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // The sizes are checked first because the key and signature travel on as plain pointers with
    // lengths.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, unsignedBytes(publicKey), size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    bool valid = false;
    // Ed25519 hashes the message itself, so no digest is named here. Only a result of 1 counts as
    // valid, as EVP reports errors by other values.
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1)
        valid = EVP_DigestVerify(context, unsignedBytes(signature), size_t(signature.size()), unsignedBytes(message),
                                 size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

struct Sha256::Context
{
    EVP_MD_CTX *md = nullptr;
    bool broken = false;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_context->md = EVP_MD_CTX_new();
    m_context->broken = !m_context->md || EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr) != 1;
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char *data, qsizetype size)
{
    if (m_context->broken || size <= 0)
        return;
    if (EVP_DigestUpdate(m_context->md, data, size_t(size)) != 1)
        m_context->broken = true;
}

QString Sha256::finish()
{
    if (m_context->broken)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Set before finalising, so a second finish() gives an empty text and a later add() is
    // ignored.
    m_context->broken = true;
    if (EVP_DigestFinal_ex(m_context->md, digest, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString Sha256::hex(const QByteArray &data)
{
    Sha256 digest;
    digest.add(data);
    return digest.finish();
}
