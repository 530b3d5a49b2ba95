#pragma once

#include <QByteArray>

#include <optional>

// The few OpenSSL primitives the seals and the backup formats use. Every function reports a
// failure by an empty result and never throws. Any thread.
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

} // namespace SealCrypto
