#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The country code of the device's locale (two upper-case letters), with the retired codes
// "BU", "DD", "FX", "TP", "YD" and "ZR" read as "MM", "DE", "FR", "TL", "YE" and "CD"; none when
// the locale names no country. Any thread.
std::optional<QString> deviceCountry(const QLocale &device = QLocale::system());
// The same for a code as a locale name gives it ("DD" -> "DE"); none for an empty code.
std::optional<QString> currentCountryCode(const QString &code);
