#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading and writing what crosses the link. Pure; any thread.
namespace LinkWire {

// A command's "ts" when it is a whole number, else 0.
qint64 timestamp(const QJsonObject &command);
// The compact UTF-8 JSON text of an object.
QByteArray text(const QJsonObject &object);
// A command member read as text: a missing member (or null) is the empty text, a whole
// number its digits, any other value its text form.
QString textOf(const QJsonValue &value);

} // namespace LinkWire
