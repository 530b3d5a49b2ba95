#pragma once

#include "support/update_signing.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Reviewed-video lists signed at test time with a key pair of the test's own.
namespace KidsListRig {

inline const QString kKeyId = QStringLiteral("kids-test");
constexpr qint64 kNowSeconds = 1'800'000'000;

// An 11-character video id made from a number.
QString videoId(int n);
QJsonObject video(const QString &id, const QString &region = QStringLiteral("GB"),
                  const QString &language = QStringLiteral("en"), const QString &source = QStringLiteral("Bluey"));
// The payload of a list that passes every check at kNowSeconds.
QJsonObject payload(qint64 sequence, const QJsonArray &videos, qint64 nowSeconds = kNowSeconds);
QByteArray json(const QJsonObject &object);
// The envelope of the payload text, signed over the text as it stands.
QJsonObject envelope(const TestSigner &signer, const QString &payloadText, const QString &keyId = kKeyId);
QJsonObject envelope(const TestSigner &signer, const QJsonObject &payload);
// A signed envelope of n videos (ids videoId(base + i)) as the service sends it.
QByteArray listBody(const TestSigner &signer, qint64 sequence, int videos, int base = 0,
                    qint64 nowSeconds = kNowSeconds);

} // namespace KidsListRig
