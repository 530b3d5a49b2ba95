#pragma once

#include "platform/json_scanner.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

// The lenient reading of values in source replies: a missing or malformed field becomes absent
// (or empty text), never an error. Any thread.
namespace LenientJson {

// The value's text form: a text as it is, a number in plain decimal ("12", "4.5"), true or
// false as "true" / "false"; empty for a missing value, null, a list or an object.
QString text(const QJsonValue &value);
// The trimmed text form; absent when that is empty or "null".
std::optional<QString> optionalText(const QJsonValue &value);
// The text form read as a decimal integer ("12", 12, "-3"); absent when it is not one.
std::optional<qint64> wholeNumber(const QJsonValue &value);
// The text form read as a finite real number; absent when it is not one.
std::optional<double> realNumber(const QJsonValue &value);

// The same rules on values already taken apart, for readers that do not build QJsonValues.
QString numberText(double number);                     // the text form of a JSON number
std::optional<qint64> wholeNumber(double number);      // a JSON number with no fraction
std::optional<qint64> wholeNumber(const QString &text); // a text that is a decimal integer
std::optional<double> realNumber(const QString &text);  // a text that is a finite real number
std::optional<QString> optionalText(const QString &text);

// The same rules on values of the strict scanner (JsonScan), read in place without a document.
QString text(const JsonScan::Scalar &value);
// The text form of a value that is there and is a text, a readable number or a truth value.
std::optional<QString> presentText(const JsonScan::Scalar &value);
std::optional<QString> optionalText(const JsonScan::Scalar &value);
std::optional<qint64> wholeNumber(const JsonScan::Scalar &value);
std::optional<double> realNumber(const JsonScan::Scalar &value);

// read(begin, end) over a reply body's text for the strict scanner: malformed UTF-8 bytes become
// U+FFFD first, as in the text of every other reply. A syntax error becomes FormatError "The
// provider's reply is not JSON: <problem> at offset <n>".
void scanText(const QByteArray &body, const std::function<void(const char *begin, const char *end)> &read);

} // namespace LenientJson
