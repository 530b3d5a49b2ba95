/*
 * Produces signed update manifests for tests. A signer holds a fresh Ed25519 key pair; the
 * manifest helpers build a payload, encode it as base64url text and wrap it in an envelope with a
 * signature over that text. Payload and envelope are plain JSON objects, so a test can change a
 * field between the steps.
 */
#include "support/update_signing.h"

#include "services/updates/update_manifest.h"

#include <QJsonDocument>

#include <openssl/evp.h>

TestSigner::TestSigner()
{
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);
    // The shared pointer takes over the key and frees it with OpenSSL's own function.
    m_key.reset(key, EVP_PKEY_free);
}

QByteArray TestSigner::publicKey() const
{
    // A raw Ed25519 public key is 32 bytes long, and a signature, below, 64.
    QByteArray bytes(32, Qt::Uninitialized);
    size_t length = size_t(bytes.size());
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(bytes.data()), &length);
    return bytes;
}

QByteArray TestSigner::sign(const QByteArray &message) const
{
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // The digest is null because Ed25519 does its own hashing; it also needs the whole message in
    // a single call.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QString base64Url(const QByteArray &bytes)
{
    // Without padding, 32 bytes become 43 characters.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject TestManifest::payload(const QString &issuer, qint64 sequence, const QDateTime &now)
{
    // Whole seconds, with the milliseconds dropped. The payload is issued a minute before now and
    // expires a day (86,400 s) after it.
    const qint64 seconds = now.toMSecsSinceEpoch() / 1000;
    return QJsonObject{{QStringLiteral("issuer"), issuer},
                       {QStringLiteral("audience"), QStringLiteral("luro-player-updates")},
                       {QStringLiteral("sequence"), double(sequence)},
                       {QStringLiteral("issued_at"), double(seconds - 60)},
                       {QStringLiteral("expires_at"), double(seconds + 86'400)}};
}

QByteArray TestManifest::payloadBytes(const QJsonObject &payload)
{
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// Signs the text exactly as given, without checking that it decodes, so a malformed payload can
// carry a matching signature too.
QJsonObject TestManifest::envelope(const TestSigner &signer, const QString &keyId, const QString &payloadText)
{
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("luro-update-v1")},
                       {QStringLiteral("key_id"), keyId},
                       {QStringLiteral("payload"), payloadText},
                       {QStringLiteral("signature"), base64Url(signer.sign(UpdateManifest::signedText(payloadText)))}};
}

QJsonObject TestManifest::envelope(const TestSigner &signer, const QString &keyId, const QJsonObject &payload)
{
    // Encoded once, so the text in the envelope and the text that is signed are the same.
    return envelope(signer, keyId, base64Url(payloadBytes(payload)));
}

QByteArray TestManifest::body(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

