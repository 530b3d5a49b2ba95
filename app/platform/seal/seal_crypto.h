#pragma once

#include <QByteArray>

#include <optional>

// The few OpenSSL primitives the seals, the backup formats and the device link use. Every
// function reports a failure by an empty result and never throws. Any thread.
namespace SealCrypto {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// Bytes from the system's secure random source; empty when it fails.
QByteArray randomBytes(int count);

// AES-256-GCM: the cipher text followed by the 16-byte tag.
std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain,
                                  const QByteArray &associated);
// Opens what encrypt made (cipher text then tag); nothing when the tag does not match.
std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherAndTag,
                                  const QByteArray &associated);

// PBKDF2 with HMAC-SHA256.
std::optional<QByteArray> pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

// ChaCha20-Poly1305 (RFC 8439) with a 32-byte key and a 12-byte nonce: the cipher text followed
// by the 16-byte tag.
std::optional<QByteArray> chachaSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain,
                                     const QByteArray &associated);
// Opens what chachaSeal made; nothing when the tag does not match.
std::optional<QByteArray> chachaOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherAndTag,
                                     const QByteArray &associated);

// HMAC-SHA256 of data under key (32 bytes).
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
// The 32-byte SHA-256 digest.
QByteArray sha256(const QByteArray &data);

// Whether two byte strings are equal, in time that depends only on their length; strings of
// different lengths are unequal.
bool same(const QByteArray &a, const QByteArray &b);

// An X25519 key pair as its raw 32-byte halves.
struct X25519Keys
{
    QByteArray privateKey;
    QByteArray publicKey;
};
// A fresh key pair; none when the library fails.
std::optional<X25519Keys> x25519Generate();
// The 32-byte shared secret of our private key and their public key; none when the agreement
// fails or gives the all-zero secret of a degenerate public key.
std::optional<QByteArray> x25519Shared(const QByteArray &privateKey, const QByteArray &theirPublic);

// Standard base64 (with its padding) read strictly: nothing for any other character, missing or
// extra padding, or bits past the end; only the canonical text of some bytes is read.
std::optional<QByteArray> strictBase64(const QString &text);

} // namespace SealCrypto
