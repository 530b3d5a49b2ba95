/*
 * Converts loosely typed JSON values to text, whole numbers and real numbers, giving absent or
 * empty results where a value does not fit. Values arrive either as QJsonValue or as
 * JsonScan::Scalar, and both sets of overloads lead to the same double and QString versions, which
 * keeps the two kinds of reader in agreement. The scalar overloads add shortcuts for plain digits
 * that avoid a double or a decoded string. scanText supplies the text for scanner-based readers
 * and turns their syntax errors into FormatError.
 */
#include "services/sources/lenient_json.h"

#include "services/sources/source_errors.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <cmath>
#include <limits>

namespace LenientJson {

namespace {

using JsonScan::Scalar;
using JsonScan::decodeString;
using JsonScan::numberValue;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A plain integer of at most 15 digits: exact as a double, its own text form.
bool isPlainInteger(QByteArrayView raw)
{
    qsizetype i = raw.startsWith('-') ? 1 : 0;
    const qsizetype digits = raw.size() - i;
    // A leading zero is accepted only for "0" itself. "-0" is turned away too, because copying it
    // would give "-0" where the route through double gives "0".
    if (digits < 1 || digits > 15 || (raw[i] == '0' && (digits > 1 || i == 1)))
        return false;
    for (; i < raw.size(); ++i) {
        if (!isAsciiDigit(raw[i]))
            return false;
    }
    return true;
}

// Digits with an optional sign, short enough not to overflow.
std::optional<qint64> plainDigits(QByteArrayView raw)
{
    // Eighteen digits stay below the qint64 limit of about 9.22e18, so the loop needs no overflow
    // check. Longer input is reported as absent, and wholeNumber then tries its slower route.
    qsizetype i = (raw.startsWith('-') || raw.startsWith('+')) ? 1 : 0;
    if (raw.size() - i < 1 || raw.size() - i > 18)
        return std::nullopt;
    qint64 n = 0;
    for (; i < raw.size(); ++i) {
        if (!isAsciiDigit(raw[i]))
            return std::nullopt;
        n = n * 10 + (raw[i] - '0');
    }
    return raw.startsWith('-') ? -n : n;
}

} // namespace

QString numberText(double d)
{
    // Whole numbers in the range where doubles are exact print without a fraction.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// From 2^53 on, neighbouring integers share one double: 9007199254740993 would come back as
// 9007199254740992. Such values are absent rather than slightly wrong.
std::optional<qint64> wholeNumber(double d)
{
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return qint64(d);
    return std::nullopt;
}

// Text is parsed straight to 64 bits, so it keeps digits a double would lose. It is stricter about
// form, though: the text "12.0" is absent while the number 12.0 gives 12.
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
    // Only the lower-case word counts as missing; "NULL" is kept as text.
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

QString text(const Scalar &s)
{
    switch (s.type) {
    case Scalar::String:
        return decodeString(s);
    case Scalar::Number:
        // Copies the digits as they stand. Other forms go through a double and are normalised, so
        // 1.50 becomes "1.5".
        if (isPlainInteger(s.raw()))
            return QString::fromLatin1(s.begin, s.size);
        if (const std::optional<double> d = numberValue(s))
            return numberText(*d);
        return {};
    case Scalar::True:
        return QStringLiteral("true");
    case Scalar::False:
        return QStringLiteral("false");
    default:
        return {};
    }
}

// Unlike optionalText, this keeps an empty string and the word "null" as present values and does
// not trim. An unreadable number is absent here, where text would give an empty string.
std::optional<QString> presentText(const Scalar &s)
{
    if (s.type == Scalar::Number && !isPlainInteger(s.raw()) && !numberValue(s))
        return std::nullopt;
    if (s.type == Scalar::String || s.type == Scalar::Number || s.type == Scalar::True || s.type == Scalar::False)
        return text(s);
    return std::nullopt;
}

std::optional<QString> optionalText(const Scalar &s)
{
    if (s.type == Scalar::String || s.type == Scalar::Number || s.type == Scalar::True || s.type == Scalar::False)
        return optionalText(text(s));
    return std::nullopt;
}

std::optional<qint64> wholeNumber(const Scalar &s)
{
    if (s.type == Scalar::Number) {
        if (isPlainInteger(s.raw()))
            return plainDigits(s.raw());
        // Fractions, exponents and integers over 15 digits come this way, so 1e3 gives 1000 and
        // 1.5 is absent.
        const std::optional<double> d = numberValue(s);
        return d ? wholeNumber(*d) : std::nullopt;
    }
    if (s.type != Scalar::String)
        return std::nullopt;
    // Unescaped digits are read in place. Padded text such as " 12 ", escaped text and 19-digit
    // values fall through to the decoded route below.
    if (!s.escaped) {
        if (const auto n = plainDigits(s.raw()))
            return n;
    }
    return wholeNumber(decodeString(s));
}

std::optional<double> realNumber(const Scalar &s)
{
    if (s.type == Scalar::Number)
        return numberValue(s);
    if (s.type != Scalar::String)
        return std::nullopt;
    return realNumber(decodeString(s));
}

// The pointers given to read are good only during the call, since a repaired copy is destroyed on
// return; results must not refer back into the text. Exceptions other than SyntaxError pass
// through unchanged.
void scanText(const QByteArray &body, const std::function<void(const char *, const char *)> &read)
{
    try {
        if (QUtf8StringView(body).isValidUtf8()) {
            read(body.constBegin(), body.constEnd());
            return;
        }
        const QByteArray repaired = QString(QStringDecoder(QStringConverter::Utf8).decode(body)).toUtf8();
        read(repaired.constBegin(), repaired.constEnd());
    } catch (const JsonScan::SyntaxError &e) {
        throw FormatError(QStringLiteral("The provider's reply is not JSON: %1 at offset %2")
                              .arg(QLatin1String(e.what()))
                              .arg(e.offset));
    }
}

} // namespace LenientJson
