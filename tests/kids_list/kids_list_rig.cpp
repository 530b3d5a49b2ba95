/*
 * Builds signed lists of reviewed videos for the tests from the inside out: video objects go into
 * a payload, the payload becomes compact JSON and then base64 text, and the envelope carries that
 * text with its signature. Each step can be called on its own, so a test can spoil one layer and
 * keep the layers around it well formed.
 */
#include "kids_list_rig.h"

#include "services/kids/kids_list_manifest.h"
#include "services/maker_site.h"

#include <QJsonDocument>

// Eight zero-filled digits follow the prefix, so 7000 gives "vid00007000"; from 100000000 on the
// id outgrows its 11 characters.
QString KidsListRig::videoId(int n)
{
    return QStringLiteral("vid%1").arg(n, 8, 10, QLatin1Char('0'));
}

QJsonObject KidsListRig::video(const QString &id, const QString &region, const QString &language, const QString &source)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("region"), region},
                       {QStringLiteral("language"), language},
                       {QStringLiteral("reviewed"), QStringLiteral("2026-11-02")},
                       {QStringLiteral("title"), QStringLiteral("Episode ") + id},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("age"), QStringLiteral("3\u20137")}};
}

// The times lie around nowSeconds: issued a minute before it, expiring 86400 s (one day) after it.
QJsonObject KidsListRig::payload(qint64 sequence, const QJsonArray &videos, qint64 nowSeconds)
{
    return QJsonObject{{QStringLiteral("issuer"), MakerSite::issuer()},
                       {QStringLiteral("audience"), QStringLiteral("luro-kids-videos")},
                       {QStringLiteral("sequence"), sequence},
                       {QStringLiteral("issued_at"), nowSeconds - 60},
                       {QStringLiteral("expires_at"), nowSeconds + 86'400},
                       {QStringLiteral("videos"), videos}};
}

QByteArray KidsListRig::json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The signature is made over what KidsListManifest::signedText returns for the text. Nothing is
// parsed here, so even a payload that is no JSON gets a genuine signature.
QJsonObject KidsListRig::envelope(const TestSigner &signer, const QString &payloadText, const QString &keyId)
{
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("luro-kids-videos-v1")},
                       {QStringLiteral("key_id"), keyId},
                       {QStringLiteral("payload"), payloadText},
                       {QStringLiteral("signature"), base64Url(signer.sign(KidsListManifest::signedText(payloadText)))}};
}

QJsonObject KidsListRig::envelope(const TestSigner &signer, const QJsonObject &payload)
{
    return envelope(signer, base64Url(json(payload)));
}

QByteArray KidsListRig::listBody(const TestSigner &signer, qint64 sequence, int videos, int base, qint64 nowSeconds)
{
    QJsonArray list;
    for (int i = 0; i < videos; ++i)
        list.append(video(videoId(base + i)));
    return json(envelope(signer, payload(sequence, list, nowSeconds)));
}
