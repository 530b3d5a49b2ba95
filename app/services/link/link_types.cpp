/*
 * Converts peers to and from their JSON form and builds the text key of a discovered device.
 */
#include "services/link/link_types.h"

#include "platform/seal/seal_crypto.h"

#include <QJsonValue>

QJsonObject LinkPeer::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("token"), QString::fromLatin1(token.toBase64())}};
}

std::optional<LinkPeer> LinkPeer::fromJson(const QJsonValue &value)
{
    // A value that is no object yields an empty one here, so the lookups are harmless before
    // isObject() is tested below.
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue token = o.value(QStringLiteral("token"));
    if (!value.isObject() || !id.isString() || !name.isString() || !token.isString())
        return std::nullopt;
    std::optional<QByteArray> bytes = SealCrypto::strictBase64(token.toString());
    if (!bytes)
        return std::nullopt;
    return LinkPeer{id.toString(), name.toString(), *bytes};
}

// The same device at a new address or port gets a different key; compare ids to recognise the
// device itself.
QString LinkDevice::key() const
{
    return id + QLatin1Char('@') + address + QLatin1Char(':') + QString::number(port);
}
