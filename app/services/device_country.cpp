/*
 * Turns a locale's territory into a country code and passes it through one table that replaces
 * retired codes.
 */
#include "services/device_country.h"

#include <QHash>

std::optional<QString> currentCountryCode(const QString &code)
{
    static const QHash<QString, QString> retired{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    const QString upper = code.trimmed().toUpper();
    if (upper.isEmpty())
        return std::nullopt;
    // A code outside the table comes back as its trimmed upper-case self: " zr" gives "CD", "de"
    // gives "DE".
    return retired.value(upper, upper);
}

std::optional<QString> deviceCountry(const QLocale &device)
{
    if (device.territory() == QLocale::AnyTerritory)
        return std::nullopt;
    return currentCountryCode(QLocale::territoryToCode(device.territory()));
}
