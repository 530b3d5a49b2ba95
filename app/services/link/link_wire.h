#pragma once

#include <QByteArray>
#include <QJsonObject>

// Reading and writing what crosses the link. Pure; any thread.
namespace LinkWire {

// A command's "ts" when it is a whole number, else 0.
qint64 timestamp(const QJsonObject &command);
// The compact UTF-8 JSON text of an object.
QByteArray text(const QJsonObject &object);

} // namespace LinkWire
