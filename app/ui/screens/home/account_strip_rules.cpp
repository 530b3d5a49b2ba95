/*
 * Turns the main account's details into the strip's words and colours, with missing details
 * handled as ordinary cases.
 */
#include "ui/screens/home/account_strip_rules.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/clock.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/sign_in/live_accounts.h"

namespace AccountStripRules {

bool statusActive(const QString &status)
{
    return status.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0;
}

Expiry expiry(const std::optional<AccountInfo> &info, const Clock &clock)
{
    if (!info || !info->expiry)
        return {QStringLiteral("Unlimited"), N3::muted()};
    // The dereference relies on the check above, as days are counted only from an expiry date. Day
    // 0 is not yet expired: 0 gives "(0 days left)" and -1 gives "(expired)".
    const qint64 days = *expiryDaysLeft(info, clock);
    const QString date = prettyDate(info->expiry->date().toString(Qt::ISODate)).value_or(QString());
    const QString ending = days < 0 ? QStringLiteral("  (expired)") : QStringLiteral("  (%1 days left)").arg(days);
    return {date + ending, expiryColour(days).value_or(N3::text())};
}

std::optional<QString> connections(const std::optional<AccountInfo> &info)
{
    if (!info || !info->maxConnections)
        return std::nullopt;
    return Luro::tr(QStringLiteral("{0} of {1} in use"), {info->activeConnections.value_or(0), *info->maxConnections});
}

} // namespace AccountStripRules
