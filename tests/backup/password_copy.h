#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

// A password copy as another program writes it: magic, salt, nonce, AES-256-GCM cipher text and
// tag, the associated data the magic and salt. Links OpenSSL::Crypto.
inline QByteArray sealedCopy(const QByteArray &plain, const unsigned char *key, const QByteArray &salt,
                             const QByteArray &nonce)
{
    const QByteArray header = QByteArray("LUROMP2") + salt;
    QByteArray cipher(plain.size(), '\0');
    unsigned char tag[16];
    int written = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, reinterpret_cast<const unsigned char *>(nonce.constData()));
    EVP_EncryptUpdate(context, nullptr, &written, reinterpret_cast<const unsigned char *>(header.constData()), int(header.size()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(cipher.data()) + written, &written);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(context);
    return header + nonce + cipher + QByteArray(reinterpret_cast<const char *>(tag), 16);
}

// The key PBKDF2-HMAC-SHA256 of the password with 600,000 rounds, salt and nonce random.
inline QByteArray passwordCopy(const QByteArray &plain, const QString &password)
{
    QByteArray salt(16, '\0');
    QByteArray nonce(12, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), 16);
    RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), 12);
    const QByteArray utf8 = password.toUtf8();
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()), 16,
                      600000, EVP_sha256(), 32, key);
    return sealedCopy(plain, key, salt, nonce);
}
