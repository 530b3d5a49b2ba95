/*
 * Decodes signed envelopes and decides whether the version manifest inside one may be believed.
 * verify hands the envelope to signedPayload, which finds the named key, decodes both texts and
 * checks the Ed25519 signature; then the payload is parsed and its issuer, audience, times and
 * sequence are compared. Nothing inside the payload is read before the signature holds. The class
 * keeps no state: keys, trusted time and the floor come from the caller, and a failed check gives
 * none without a reason.
 */
#include "services/updates/update_manifest.h"

#include "platform/json_read.h"
#include "platform/seal/signature.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// The maker's release keys; their private halves never enter the repository.
const QString kBuiltInTable = QStringLiteral("release-20261217:9fLT5ei8oBlRLm8VrmWHuV0TVJPNguia6cZkM6PFmlk,"
                                             "release-20270601:Kibq80COg9fFBZgjwo3WOnYzQ0MzeaVopZfbF_X0mVE");

bool validKeyId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// Without the abort option Qt skips characters outside the alphabet, and many different texts
// would decode to the same bytes.
std::optional<QByteArray> decodeBase64(QByteArray text, QByteArray::Base64Options alphabet)
{
    const auto result = QByteArray::fromBase64Encoding(text, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

} // namespace

std::optional<QByteArray> UpdateManifest::fromAnyBase64(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    // toLatin1 replaces what it cannot hold, so comparing the text converted back finds any
    // character that was lost.
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    // Maps the URL-safe characters to the standard ones, so "-_" is read as "+/" and one decoder
    // serves both alphabets, even mixed in one text.
    bytes.replace('-', '+').replace('_', '/');
    return decodeBase64(bytes, QByteArray::Base64Encoding);
}

std::optional<QJsonObject> UpdateManifest::jsonObject(const QByteArray &bytes)
{
    return JsonRead::object(bytes);
}

// Keeps each id unique, so key can stop at its first match. The key's length is not checked here.
void TrustedKeys::put(const QString &id, const QByteArray &key)
{
    for (auto &entry : m_entries) {
        if (entry.first == id) {
            entry.second = key;
            return;
        }
    }
    m_entries.append({id, key});
}

std::optional<QByteArray> TrustedKeys::key(const QString &id) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == id)
            return entry.second;
    }
    return std::nullopt;
}

// Checks nothing itself; verify must have finished every check before it calls this.
VerifiedUpdateManifest::VerifiedUpdateManifest(QJsonObject payload, qint64 sequence, QString digest,
                                               QDateTime issuedAt, QDateTime expiresAt)
    : m_payload(std::move(payload)), m_sequence(sequence), m_digest(std::move(digest)),
      m_issuedAt(std::move(issuedAt)), m_expiresAt(std::move(expiresAt))
{
}

const QString &UpdateManifest::schema()
{
    static const QString text = QStringLiteral("luro-update-v1");
    return text;
}

// Compared with the payload's own field, so a payload signed by a known key for another audience
// is refused.
const QString &UpdateManifest::audience()
{
    static const QString text = QStringLiteral("luro-player-updates");
    return text;
}

const QString &UpdateManifest::builtInTable()
{
    return kBuiltInTable;
}

// A broken entry costs just itself. In "a:K1,b,a:K2", with K1 and K2 standing for valid keys, "b"
// has one part and is skipped, and the second "a" replaces the first, which leaves one entry
// holding K2.
TrustedKeys UpdateManifest::parseKeys(const QString &table)
{
    TrustedKeys keys;
    for (const QString &piece : table.split(QLatin1Char(','))) {
        const QStringList parts = piece.trimmed().split(QLatin1Char(':'));
        if (parts.size() != 2 || !validKeyId(parts[0]))
            continue;
        const std::optional<QByteArray> key = fromAnyBase64(parts[1]);
        if (!key || key->size() != Ed25519::kPublicKeyBytes)
            continue;
        keys.put(parts[0], *key);
    }
    return keys;
}

// For the payload text "abc" this gives "luro-update-v1.abc". signedPayload builds the same form
// from its rules, so a change to one must be made in the other.
QByteArray UpdateManifest::signedText(const QString &payloadText)
{
    return (schema() + QLatin1Char('.') + payloadText).toUtf8();
}

std::optional<qint64> UpdateManifest::wholeNumber(const QJsonValue &value)
{
    return JsonRead::wholeNumber(value);
}

// Unlike fromAnyBase64 this refuses "+" and "/", as it does no mapping between the alphabets.
std::optional<QByteArray> UpdateManifest::fromBase64Url(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    return decodeBase64(bytes, QByteArray::Base64UrlEncoding);
}

std::optional<QByteArray> UpdateManifest::signedPayload(const QJsonObject &envelope, const TrustedKeys &keys,
                                                         const SignedEnvelopeRules &rules)
{
    try {
        // A missing field reads as an undefined value, which equals no string, so an envelope
        // without a schema fails here as well.
        if (envelope.value(QStringLiteral("schema")) != QJsonValue(rules.schema))
            return std::nullopt;
        const QJsonValue payloadValue = envelope.value(QStringLiteral("payload"));
        const QJsonValue signatureValue = envelope.value(QStringLiteral("signature"));
        const QJsonValue keyId = envelope.value(QStringLiteral("key_id"));
        if (!payloadValue.isString() || !signatureValue.isString() || !keyId.isString())
            return std::nullopt;
        return signedPayload(keyId.toString(), payloadValue.toString().toLatin1(),
                             signatureValue.toString().toLatin1(), keys, rules);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QByteArray> UpdateManifest::signedPayload(const QString &keyId, const QByteArray &payloadText,
                                                         const QByteArray &signatureText, const TrustedKeys &keys,
                                                         const SignedEnvelopeRules &rules)
{
    try {
        const std::optional<QByteArray> key = keys.key(keyId);
        // The key length is tested again because a table can also be filled through put, which
        // takes any bytes. The caps come before the decoding, so oversized texts cost no work.
        if (!key || key->size() != Ed25519::kPublicKeyBytes || payloadText.size() > rules.maxPayloadChars
            || signatureText.size() > rules.maxSignatureChars)
            return std::nullopt;
        // "?" (what stands for a character beyond Latin-1) and every byte above 0x7F are outside
        // both alphabets, so the decoding refuses them. Text that decodes is ASCII: its bytes are
        // also the UTF-8 bytes the signature covers.
        const auto decode = [&rules](const QByteArray &text) {
            std::optional<QByteArray> bytes = decodeBase64(text, QByteArray::Base64UrlEncoding);
            // A second try is worth making only when "+" or "/" occurs; without them the standard
            // alphabet could not succeed where the URL-safe one failed.
            if (bytes || !rules.eitherAlphabet || (!text.contains('+') && !text.contains('/')))
                return bytes;
            QByteArray standard = text;
            standard.replace('-', '+').replace('_', '/');
            return decodeBase64(std::move(standard), QByteArray::Base64Encoding);
        };
        const std::optional<QByteArray> payloadBytes = decode(payloadText);
        const std::optional<QByteArray> signature = decode(signatureText);
        if (!payloadBytes || !signature || signature->size() != Ed25519::kSignatureBytes)
            return std::nullopt;
        // The signature covers the payload text exactly as received, not the decoded bytes or a
        // text encoded again, which could differ in padding or alphabet.
        QByteArray signedBytes = rules.schema.toUtf8();
        signedBytes.reserve(signedBytes.size() + 1 + payloadText.size());
        signedBytes.append('.').append(payloadText);
        if (!Ed25519::verify(*key, signedBytes, *signature))
            return std::nullopt;
        return payloadBytes;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<VerifiedUpdateManifest> UpdateManifest::verify(const QJsonObject &envelope, const TrustedKeys &keys,
                                                             const QDateTime &trustedNow,
                                                             const std::optional<QString> &floorDigest,
                                                             qint64 floorSequence, const QString &issuer)
{
    try {
        // The last value turns the standard alphabet off, so a manifest must use the URL-safe one.
        const std::optional<QByteArray> payloadBytes =
            signedPayload(envelope, keys, {schema(), kMaxPayloadChars, kMaxSignatureChars, false});
        if (!payloadBytes)
            return std::nullopt;

        const std::optional<QJsonObject> payload = jsonObject(*payloadBytes);
        if (!payload)
            return std::nullopt;
        if (payload->value(QStringLiteral("issuer")) != QJsonValue(issuer)
            || payload->value(QStringLiteral("audience")) != QJsonValue(audience()))
            return std::nullopt;
        const std::optional<qint64> sequence = wholeNumber(payload->value(QStringLiteral("sequence")));
        const std::optional<qint64> issuedAt = wholeNumber(payload->value(QStringLiteral("issued_at")));
        const std::optional<qint64> expiresAt = wholeNumber(payload->value(QStringLiteral("expires_at")));
        // A sequence starts at 1, because a floor of 0 means that nothing has been accepted yet.
        if (!sequence || *sequence <= 0 || !issuedAt || !expiresAt)
            return std::nullopt;

        // Whole seconds, the unit of the payload's times; the rest is cut off, so 1,999 ms counts
        // as 1.
        const qint64 now = trustedNow.toMSecsSinceEpoch() / 1000;
        // With now at 1000, issued_at may be at most 1300, which allows for a clock running
        // behind, while expires_at of 1000 is already too late. The span may be exactly 31 days
        // but no longer.
        if (*issuedAt > now + kFutureAllowanceSeconds || now >= *expiresAt || *issuedAt >= *expiresAt
            || *expiresAt - *issuedAt > kMaxSpanSeconds)
            return std::nullopt;

        const QString digest = Sha256::hex(*payloadBytes);
        // With a floor of 7, sequence 6 is refused as a step back, 8 passes, and 7 passes only
        // with the same digest. The site can therefore serve one manifest again and again, but not
        // two different ones under one number.
        if (digest.isEmpty() || *sequence < floorSequence)
            return std::nullopt;
        if (*sequence == floorSequence && (!floorDigest || *floorDigest != digest))
            return std::nullopt;

        // wholeNumber keeps the seconds within 2^53, so multiplying by 1000 gives about 9.007e18
        // at most and still fits in qint64.
        return VerifiedUpdateManifest(*payload, *sequence, digest,
                                      QDateTime::fromMSecsSinceEpoch(*issuedAt * 1000, Qt::UTC),
                                      QDateTime::fromMSecsSinceEpoch(*expiresAt * 1000, Qt::UTC));
    } catch (...) {
        return std::nullopt;
    }
}
