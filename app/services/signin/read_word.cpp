/*
 * Converts a recognised word between JSON and ReadWord. Reading is strict and rejects a malformed
 * word as a whole, so the caller gets no half-filled one.
 */
#include "services/signin/read_word.h"

#include <QJsonArray>
#include <QJsonObject>

// The line number comes from the caller; a "line" member, as toJson writes it, is not read.
std::optional<ReadWord> ReadWord::fromJson(const QJsonValue &value, int line)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue box = object.value(QLatin1String("box"));
    if (!text.isString() || !box.isArray())
        return std::nullopt;
    const QJsonArray numbers = box.toArray();
    if (numbers.size() != 4)
        return std::nullopt;
    for (const QJsonValue &n : numbers) {
        // A number given as a string, such as "12", is refused.
        if (!n.isDouble())
            return std::nullopt;
    }
    // The order left, top, right, bottom must stay the same as in toJson.
    return ReadWord{text.toString(), numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                    numbers[3].toDouble(), line};
}

QJsonValue ReadWord::toJson() const
{
    return QJsonObject{{QStringLiteral("text"), text},
                       {QStringLiteral("box"), QJsonArray{left, top, right, bottom}},
                       {QStringLiteral("line"), line}};
}
