#pragma once

#include "services/kids/kids_discovery.h"
#include "services/updates/update_manifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A signed list of reviewed videos that passed every check.
struct KidsVerifiedList
{
    KidsDiscoveryList entries; // in the order of the list, repeats dropped
    qint64 sequence = 0;
};

// The signed envelope of the reviewed-video list: {"schema", "key_id", "payload", "signature"},
// the payload the base64 of the payload JSON and the Ed25519 signature over
// "luro-kids-videos-v1" "." and the payload text as it stands in the envelope. Pure; any thread
// (the catalogue runs it on a worker).
class KidsListManifest
{
public:
    static constexpr qsizetype kMaxPayloadChars = 8'388'608;
    static constexpr qsizetype kMaxSignatureChars = 128;
    static constexpr qint64 kFutureAllowanceSeconds = 300;
    static constexpr qint64 kMaxSpanSeconds = 34'560'000; // 400 days
    static constexpr qsizetype kMaxSourceChars = 40;

    static const QString &schema();   // "luro-kids-videos-v1"
    static const QString &audience(); // "luro-kids-videos"

    // The list, or none when any rule fails (one bad video fails the whole list); never throws.
    // The issuer must be the maker's web service; the sequence must be at least minimumSequence.
    static std::optional<KidsVerifiedList> verify(const QJsonObject &envelope, const TrustedKeys &keys,
                                                  const QDateTime &now, qint64 minimumSequence = 0);
    // The same for an envelope as received: strict UTF-8 holding one JSON object.
    static std::optional<KidsVerifiedList> verifyText(const QByteArray &utf8, const TrustedKeys &keys,
                                                      const QDateTime &now, qint64 minimumSequence = 0);

    // Whether the text is strict UTF-8 JSON holding one object.
    static bool isJsonObject(const QByteArray &utf8);
    // The bytes the signature covers.
    static QByteArray signedText(const QString &payloadText);
    // The payload JSON checked and read at now (in seconds); none when a rule fails. Throws the
    // scanner's error for text that is not JSON.
    static std::optional<KidsVerifiedList> readPayload(const QByteArray &utf8, qint64 nowSeconds,
                                                       qint64 minimumSequence);
};
