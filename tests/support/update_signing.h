#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>

struct evp_pkey_st;

// An Ed25519 key pair made for one test.
class TestSigner
{
public:
    TestSigner();
    QByteArray publicKey() const;
    QByteArray sign(const QByteArray &message) const;

private:
    std::shared_ptr<evp_pkey_st> m_key;
};

QString base64Url(const QByteArray &bytes);

// Envelopes signed at test time: a payload that passes every check at `now`, and its envelope.
namespace TestManifest {

QJsonObject payload(const QString &issuer, qint64 sequence, const QDateTime &now);
QByteArray payloadBytes(const QJsonObject &payload);
// The envelope of the payload text signed as the service checks it.
QJsonObject envelope(const TestSigner &signer, const QString &keyId, const QString &payloadText);
QJsonObject envelope(const TestSigner &signer, const QString &keyId, const QJsonObject &payload);
QByteArray body(const QJsonObject &object);

} // namespace TestManifest

