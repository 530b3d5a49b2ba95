/*
 * Turns JSON that crosses the link into plain C++ values and back, with stateless functions that
 * give 0 or empty text for values they can't use.
 */
#include "services/link/link_wire.h"

#include "platform/json_read.h"

#include <QJsonDocument>

#include <cmath>

namespace LinkWire {

qint64 timestamp(const QJsonObject &command)
{
    return JsonRead::wholeNumber(command.value(QStringLiteral("ts"))).value_or(0);
}

QByteArray text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 9e15 a whole double is exact and fits qint64, so 1234567 keeps its digits; the
        // default number format would give 1.23457e+06.
        if (std::abs(number) < 9e15 && number == std::trunc(number))
            return QString::number(qint64(number));
        return QString::number(number);
    }
    default:
        return QString();
    }
}

} // namespace LinkWire
