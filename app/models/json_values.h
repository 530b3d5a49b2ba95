#pragma once

#include <QJsonValue>

#include <cmath>
#include <optional>

// A JSON number that is a whole number JSON can hold exactly (|n| <= 2^53); nullopt for anything
// else (fractions, texts, null, absent). Any thread.
inline std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::trunc(d) || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}
