#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The keys, envelopes and proofs of the device link, over SealCrypto. Both sides of the link use
// the same fixed labels, so they are part of the protocol. Pure; any thread.
namespace LinkSeal {

constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Nonce and tag: nothing shorter is an envelope.
constexpr int kMinEnvelope = kNonceBytes + kTagBytes;

enum class Way { request, reply };

// The associated data of every request envelope.
QByteArray commandLabel();

// The key of one direction between two devices: HMAC-SHA256 under the peer token over the way
// label, the way's word, the sender's link id, ">" and the receiver's.
QByteArray wayKey(const QByteArray &token, Way way, const QString &from, const QString &to);

// A fresh nonce, the ChaCha20-Poly1305 cipher text and its tag; empty when the library fails.
QByteArray seal(const QByteArray &key, const QByteArray &plain, const QByteArray &associated);
// The plain text of an envelope; none when it is too short or does not open.
std::optional<QByteArray> unseal(const QByteArray &key, const QByteArray &envelope, const QByteArray &associated);
// The nonce of an envelope (its first 12 bytes).
QByteArray nonceOf(const QByteArray &envelope);

// Pairing values; all HMAC-SHA256 results of 32 bytes.
QString codeFor(const QByteArray &secret); // six digits
QByteArray tokenFor(const QByteArray &secret);
QByteArray senderProof(const QByteArray &secret);
QByteArray receiverProof(const QByteArray &secret, bool reuse);
QByteArray priorProof(const QByteArray &token, const QByteArray &secret);
// The cancel proof of the sender and the receiver's answer to it, for the two link ids.
QByteArray cancelProof(const QByteArray &secret, const QString &senderId, const QString &receiverId);
QByteArray cancelledProof(const QByteArray &secret, const QString &senderId, const QString &receiverId);

// A new link id: 16 characters from "abcdefghijkmnpqrstuvwxyz23456789", each drawn uniformly
// from the secure random source; empty when it fails.
QString randomId();
// URL-safe base64 of 24 random bytes (32 characters); empty when the source fails.
QString randomEpoch();

} // namespace LinkSeal
