#include "services/link/link_wire.h"

#include "platform/json_read.h"

#include <QJsonDocument>

namespace LinkWire {

qint64 timestamp(const QJsonObject &command)
{
    return JsonRead::wholeNumber(command.value(QStringLiteral("ts"))).value_or(0);
}

QByteArray text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace LinkWire
