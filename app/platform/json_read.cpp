/*
 * Reads outside JSON into an object or an exact integer, and returns nothing for input that does
 * not fit.
 */
#include "platform/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringConverter>

#include <cmath>

namespace JsonRead {

std::optional<QJsonObject> object(const QByteArray &utf8)
{
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53 doubles skip integers. 3.0 passes, 3.5 does not.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9'007'199'254'740'992.0)
        return std::nullopt;
    return qint64(number);
}

} // namespace JsonRead
