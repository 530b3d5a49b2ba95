#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Trusted signing keys by id, in the order of their table; a later entry with the same id
// replaced an earlier one in place.
class TrustedKeys
{
public:
    void put(const QString &id, const QByteArray &key);
    // The key of an id, or none.
    std::optional<QByteArray> key(const QString &id) const;
    const QList<QPair<QString, QByteArray>> &entries() const { return m_entries; }

private:
    QList<QPair<QString, QByteArray>> m_entries;
};

// A manifest whose signature, issuer, audience, validity window and sequence have been checked.
// Made only by UpdateManifest::verify; read-only.
class VerifiedUpdateManifest
{
public:
    const QJsonObject &payload() const { return m_payload; }
    qint64 sequence() const { return m_sequence; }
    // SHA-256 of the decoded payload bytes, 64 lower-case hexadecimal digits.
    const QString &digest() const { return m_digest; }
    const QDateTime &issuedAt() const { return m_issuedAt; }
    const QDateTime &expiresAt() const { return m_expiresAt; }

private:
    friend class UpdateManifest;
    VerifiedUpdateManifest(QJsonObject payload, qint64 sequence, QString digest, QDateTime issuedAt,
                           QDateTime expiresAt);

    QJsonObject m_payload;
    qint64 m_sequence;
    QString m_digest;
    QDateTime m_issuedAt;
    QDateTime m_expiresAt;
};

// What a signed envelope of the maker must hold: its schema (also the prefix of the signed text),
// the caps on its two texts and whether the standard base64 alphabet passes besides the URL-safe.
struct SignedEnvelopeRules
{
    QString schema;
    qsizetype maxPayloadChars;
    qsizetype maxSignatureChars;
    bool eitherAlphabet;
};

// The signed envelope of the version manifest and the table of keys allowed to sign it. The
// envelope is {"schema", "key_id", "payload", "signature"}: the payload is the base64url of the
// payload JSON, and the Ed25519 signature covers "luro-update-v1" + "." + that base64url text.
class UpdateManifest
{
public:
    static constexpr qsizetype kMaxPayloadChars = 131'072;
    static constexpr qsizetype kMaxSignatureChars = 128;
    static constexpr qint64 kFutureAllowanceSeconds = 300;
    static constexpr qint64 kMaxSpanSeconds = 2'678'400; // 31 days
    static const QString &schema();   // "luro-update-v1"
    static const QString &audience(); // "luro-player-updates"

    // The table compiled into the program.
    static const QString &builtInTable();
    // "id:key" entries separated by ","; an entry that breaks a rule (id pattern, 32-byte base64
    // key in either alphabet) is skipped. Never fails.
    static TrustedKeys parseKeys(const QString &table = builtInTable());

    // The manifest, or none when any check fails; never throws. trustedNow is the trusted clock;
    // the floor is the last accepted manifest's sequence (0 for none) and digest.
    static std::optional<VerifiedUpdateManifest> verify(const QJsonObject &envelope, const TrustedKeys &keys,
                                                        const QDateTime &trustedNow,
                                                        const std::optional<QString> &floorDigest,
                                                        qint64 floorSequence, const QString &issuer);

    // The bytes the signature covers.
    static QByteArray signedText(const QString &payloadText);
    // The decoded payload of an envelope {"schema", "key_id", "payload", "signature"} whose
    // Ed25519 signature over schema "." payload text verifies with the named key of the table,
    // or none. Never throws.
    static std::optional<QByteArray> signedPayload(const QJsonObject &envelope, const TrustedKeys &keys,
                                                   const SignedEnvelopeRules &rules);
    // The same over the envelope's texts, the payload and signature as Latin-1 bytes (one a
    // character, "?" for one beyond Latin-1).
    static std::optional<QByteArray> signedPayload(const QString &keyId, const QByteArray &payloadText,
                                                   const QByteArray &signatureText, const TrustedKeys &keys,
                                                   const SignedEnvelopeRules &rules);
    // A JSON number that is whole and within ±2^53, else none.
    static std::optional<qint64> wholeNumber(const QJsonValue &value);
    // Strict UTF-8 holding one JSON object, or none.
    static std::optional<QJsonObject> jsonObject(const QByteArray &utf8);
    // Base64url without or with padding; none when it does not decode.
    static std::optional<QByteArray> fromBase64Url(const QString &text);
    // Base64 in the standard or the URL-safe alphabet, padding optional; none when it does not decode.
    static std::optional<QByteArray> fromAnyBase64(const QString &text);
};
