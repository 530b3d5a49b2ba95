/*
 * Derives the link's keys, proofs and pairing code by HMAC and wraps messages in envelopes. Each
 * purpose has its own label, so a value made for one cannot stand in for another made from the
 * same secret. Both devices must build exactly the same bytes, which makes labels, separators and
 * id order part of the protocol. seal puts the nonce in front of the cipher text, and unseal and
 * nonceOf cut at the same 12 bytes.
 */
#include "services/link/link_seal.h"

#include "platform/seal/seal_crypto.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The fixed labels; each distinct from every other.
constexpr char kWayPrefix[] = "luro-link ";             // 10
constexpr char kRequestWord[] = "cmd";                  // 3
constexpr char kReplyWord[] = "reply";                  // 5
constexpr char kCommandLabel[] = "luro link cmd";       // 13
constexpr char kCodeLabel[] = "luro pair code";         // 14
constexpr char kTokenLabel[] = "luro pair token";       // 15
constexpr char kSenderLabel[] = "luro pair sender";     // 16
constexpr char kReceiverLabel[] = "luro pair receiving"; // 19
constexpr char kReuseLabel[] = "luro pair receiver reuses"; // 25
constexpr char kPriorLabel[] = "luro pair prior";       // 15
constexpr char kCancelLabel[] = "luro pair cancel:";    // 17
constexpr char kCancelledLabel[] = "luro pair cancelled:"; // 20

// The subtraction leaves out the closing zero byte. A label whose length changes stops the build;
// one altered at equal length still compiles but no longer agrees with other devices.
static_assert(sizeof(kWayPrefix) - 1 == 10 && sizeof(kRequestWord) - 1 == 3 && sizeof(kReplyWord) - 1 == 5
              && sizeof(kCommandLabel) - 1 == 13);
static_assert(sizeof(kCodeLabel) - 1 == 14 && sizeof(kTokenLabel) - 1 == 15 && sizeof(kSenderLabel) - 1 == 16
              && sizeof(kReceiverLabel) - 1 == 19 && sizeof(kReuseLabel) - 1 == 25 && sizeof(kPriorLabel) - 1 == 15
              && sizeof(kCancelLabel) - 1 == 17 && sizeof(kCancelledLabel) - 1 == 20);

constexpr char kIdAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
static_assert(sizeof(kIdAlphabet) - 1 == 32);

// JSON quoting keeps the ids apart: "ab" with "c" and "a" with "bc" give different texts. The
// order counts, sender first.
QByteArray pairIds(const QString &senderId, const QString &receiverId)
{
    return QJsonDocument(QJsonArray{senderId, receiverId}).toJson(QJsonDocument::Compact);
}

} // namespace

namespace LinkSeal {

QByteArray commandLabel()
{
    return QByteArray(kCommandLabel);
}

QByteArray wayKey(const QByteArray &token, Way way, const QString &from, const QString &to)
{
    QByteArray text(kWayPrefix);
    // A request from a to b uses the text "luro-link cmd a>b" and its reply "luro-link reply b>a",
    // so the two directions never share a key.
    text += way == Way::request ? kRequestWord : kReplyWord;
    text += ' ';
    text += from.toUtf8();
    text += '>';
    text += to.toUtf8();
    return SealCrypto::hmacSha256(token, text);
}

QByteArray seal(const QByteArray &key, const QByteArray &plain, const QByteArray &associated)
{
    const QByteArray nonce = SealCrypto::randomBytes(kNonceBytes);
    if (nonce.isEmpty())
        return {};
    const std::optional<QByteArray> sealed = SealCrypto::chachaSeal(key, nonce, plain, associated);
    // Even an empty plain text gives 28 bytes, so an empty result can only mean failure.
    return sealed ? nonce + *sealed : QByteArray();
}

std::optional<QByteArray> unseal(const QByteArray &key, const QByteArray &envelope, const QByteArray &associated)
{
    if (envelope.size() < kMinEnvelope)
        return std::nullopt;
    return SealCrypto::chachaOpen(key, envelope.left(kNonceBytes), envelope.mid(kNonceBytes), associated);
}

QByteArray nonceOf(const QByteArray &envelope)
{
    return envelope.left(kNonceBytes);
}

QString codeFor(const QByteArray &secret)
{
    const QByteArray mac = SealCrypto::hmacSha256(secret, kCodeLabel);
    if (mac.size() < 4)
        return {};
    const auto *b = reinterpret_cast<const unsigned char *>(mac.constData());
    // Reads the first four bytes with the highest first and clears the top bit: ff 00 00 01
    // becomes 2130706433, which gives the code 706433. Small remainders are padded, so 42 shows as
    // "000042".
    const quint32 number = ((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3])) & 0x7fffffffU;
    return QStringLiteral("%1").arg(number % 1000000U, 6, 10, QLatin1Char('0'));
}

QByteArray tokenFor(const QByteArray &secret)
{
    return SealCrypto::hmacSha256(secret, kTokenLabel);
}

QByteArray senderProof(const QByteArray &secret)
{
    return SealCrypto::hmacSha256(secret, kSenderLabel);
}

QByteArray receiverProof(const QByteArray &secret, bool reuse)
{
    // The reuse flag picks the label, so it is covered by the proof: a receiver's answer checked
    // with the wrong flag does not match.
    return SealCrypto::hmacSha256(secret, reuse ? kReuseLabel : kReceiverLabel);
}

// The earlier token is the key and the new secret part of the text, so the proof needs both and
// does not carry over to another attempt.
QByteArray priorProof(const QByteArray &token, const QByteArray &secret)
{
    return SealCrypto::hmacSha256(token, QByteArray(kPriorLabel) + secret);
}

QByteArray cancelProof(const QByteArray &secret, const QString &senderId, const QString &receiverId)
{
    return SealCrypto::hmacSha256(secret, QByteArray(kCancelLabel) + pairIds(senderId, receiverId));
}

// Takes the ids in the same order as cancelProof; the different label keeps a returned cancel
// proof from passing as the answer.
QByteArray cancelledProof(const QByteArray &secret, const QString &senderId, const QString &receiverId)
{
    return SealCrypto::hmacSha256(secret, QByteArray(kCancelledLabel) + pairIds(senderId, receiverId));
}

QString randomId()
{
    const QByteArray bytes = SealCrypto::randomBytes(16);
    if (bytes.size() != 16)
        return {};
    QString id;
    id.reserve(16);
    // 256 is a multiple of 32: the low five bits of a random byte are uniform.
    for (const char byte : bytes)
        id += QLatin1Char(kIdAlphabet[quint8(byte) & 31U]);
    return id;
}

QString randomEpoch()
{
    const QByteArray bytes = SealCrypto::randomBytes(24);
    if (bytes.size() != 24)
        return {};
    // 24 bytes divide evenly into groups of three, so the text carries no "=" padding.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace LinkSeal
