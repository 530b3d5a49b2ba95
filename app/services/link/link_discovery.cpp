/*
 * Builds and reads the datagrams by which devices find each other, and works out which addresses
 * to ask. What query() makes is what answerTo() on another device accepts, and that answer is what
 * deviceFrom() turns into a LinkDevice. The functions keep no state and send nothing themselves;
 * that is left to the caller.
 */
#include "services/link/link_discovery.h"

#include "platform/json_read.h"
#include "platform/json_writer.h"
#include "services/link/luro_link.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>

#include <algorithm>

namespace {

const QString kDiscoveryTag = QStringLiteral("luro-link");

// Gives 0 when the address has no IPv4 form; an IPv4-mapped IPv6 address gives its IPv4 value.
quint32 ipv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? value : 0;
}

} // namespace

namespace LinkDiscovery {

QByteArray query(const QString &ownId)
{
    JsonWriter out;
    out.raw(R"({"t":"luro-link","v":1,"q":1,"id":)");
    out.string(ownId);
    out.raw('}');
    return out.take();
}

std::optional<QByteArray> answerTo(const QByteArray &datagram, const QHostAddress &source, const QString &ownId,
                                   const QString &ownName, quint16 linkPort)
{
    // The size is tested before parsing, so an overlong datagram costs no JSON work.
    if (!LuroLink::privateAddress(source) || datagram.size() > kMaxQueryBytes)
        return std::nullopt;
    const std::optional<QJsonObject> o = JsonRead::object(datagram);
    if (!o)
        return std::nullopt;
    // Answers carry no "q", so an answer never sets off another one. The id test drops this
    // device's own query when a broadcast brings it back.
    const QJsonValue q = o->value(QStringLiteral("q"));
    if (o->value(QStringLiteral("t")) != QJsonValue(kDiscoveryTag) || !q.isDouble() || q.toDouble() != 1.0
        || o->value(QStringLiteral("id")).toString() == ownId)
        return std::nullopt;
    JsonWriter out;
    out.raw(R"({"t":"luro-link","v":1,"id":)");
    out.string(ownId);
    out.raw(R"(,"name":)");
    out.string(ownName);
    out.raw(R"(,"port":)");
    out.integer(linkPort);
    out.raw('}');
    return out.take();
}

std::optional<LinkDevice> deviceFrom(const QByteArray &datagram, const QHostAddress &source, const QString &ownId)
{
    if (!LuroLink::privateAddress(source))
        return std::nullopt;
    const std::optional<QJsonObject> o = JsonRead::object(datagram);
    if (!o)
        return std::nullopt;
    // A missing id or one that is not text reads as empty and is refused below.
    const QString id = o->value(QStringLiteral("id")).toString();
    if (o->value(QStringLiteral("t")) != QJsonValue(kDiscoveryTag) || id.isEmpty() || id == ownId)
        return std::nullopt;
    const QJsonValue port = o->value(QStringLiteral("port"));
    const QJsonValue name = o->value(QStringLiteral("name"));
    LinkDevice device;
    device.id = id;
    // Only an absent name gets the default; one that is not text becomes empty.
    device.name = name.isUndefined() ? QStringLiteral("Luro") : name.toString();
    // A port outside 1 to 65535 falls back to the link's usual one: 8080 is kept, 0 and 70000 are
    // not.
    const qint64 number = JsonRead::wholeNumber(port).value_or(0);
    device.port = number >= 1 && number <= 65535 ? quint16(number) : LuroLink::kHttpPort;
    bool v4 = false;
    const quint32 address = source.toIPv4Address(&v4);
    device.address = v4 ? QHostAddress(address).toString() : source.toString();
    return device;
}

QList<QHostAddress> askTargets(const QList<QHostAddress> &own)
{
    QList<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    for (const QHostAddress &address : own) {
        const QHostAddress broadcast((ipv4(address) & 0xffffff00U) | 0xffU);
        if (!targets.contains(broadcast))
            targets << broadcast;
    }
    return targets;
}

QList<QHostAddress> sweep(const QList<QHostAddress> &own)
{
    QList<QHostAddress> hosts;
    for (const QHostAddress &address : own) {
        const quint32 self = ipv4(address);
        for (quint32 n = 1; n <= 254; ++n) {
            const quint32 host = (self & 0xffffff00U) | n;
            if (host != self)
                hosts << QHostAddress(host);
        }
    }
    return hosts;
}

QList<QHostAddress> ownAddresses()
{
    QList<QHostAddress> own;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
            continue;
        if (LuroLink::privateAddress(address))
            own << address;
    }
    return own;
}

void sortByName(QList<LinkDevice> &devices)
{
    // Devices of equal name keep their earlier order. Names compare by character code, so "Z"
    // comes before "a".
    std::stable_sort(devices.begin(), devices.end(), [](const LinkDevice &a, const LinkDevice &b) { return a.name < b.name; });
}

} // namespace LinkDiscovery
