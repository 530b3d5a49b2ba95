#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// Strict reads of JSON that came from outside. Pure; any thread.
namespace JsonRead {

// Strict UTF-8 holding one JSON object, or none.
std::optional<QJsonObject> object(const QByteArray &utf8);
// A JSON number that is whole and within ±2^53, else none.
std::optional<qint64> wholeNumber(const QJsonValue &value);

} // namespace JsonRead
