#pragma once

#include "services/link/link_types.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The datagrams of link discovery and where a discovery sends them. Pure apart from
// ownAddresses(); UI thread only.
namespace LinkDiscovery {

constexpr qsizetype kMaxQueryBytes = 256;

// {"t":"luro-link","v":1,"q":1,"id":...}
QByteArray query(const QString &ownId);
// The answer a receiver sends to a query from source, or none when the query is to be ignored
// (not from a private address, too long, not a query, or our own).
std::optional<QByteArray> answerTo(const QByteArray &datagram, const QHostAddress &source, const QString &ownId,
                                   const QString &ownName, quint16 linkPort);
// The device an answer from source describes, or none when it is to be ignored.
std::optional<LinkDevice> deviceFrom(const QByteArray &datagram, const QHostAddress &source, const QString &ownId);

// "255.255.255.255", then the a.b.c.255 of each own address, without repeats.
QList<QHostAddress> askTargets(const QList<QHostAddress> &own);
// Every a.b.c.1 to a.b.c.254 of each own address but the address itself.
QList<QHostAddress> sweep(const QList<QHostAddress> &own);
// The private IPv4 addresses of this device's interfaces, without loopback and link-local ones.
QList<QHostAddress> ownAddresses();

// By name, in code-unit order.
void sortByName(QList<LinkDevice> &devices);

} // namespace LinkDiscovery
