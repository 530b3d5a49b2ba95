#include "services/sources/lenient_json.h"

#include <cmath>
#include <limits>

namespace LenientJson {

QString numberText(double d)
{
    // Whole numbers in the range where doubles are exact print without a fraction.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<qint64> wholeNumber(double d)
{
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return qint64(d);
    return std::nullopt;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<double> realNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QString> optionalText(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t == u"null")
        return std::nullopt;
    return t;
}

QString text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    return optionalText(text(value));
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return wholeNumber(value.toDouble());
    if (!value.isString())
        return std::nullopt;
    return wholeNumber(value.toString());
}

std::optional<double> realNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    return realNumber(value.toString());
}

} // namespace LenientJson
