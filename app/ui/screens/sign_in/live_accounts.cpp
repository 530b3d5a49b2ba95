/*
 * Turns account state into list rows and words or colours an account's end date. expiryDaysLeft
 * supplies the whole-day count that expiryText prints and that expiryColour takes as its input.
 */
#include "ui/screens/sign_in/live_accounts.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/clock.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"

QList<LiveAccountRow> liveAccountRows(const AppState &state)
{
    const QStringList down = state.liveLists().liveDown();
    QList<LiveAccountRow> rows;
    const QString mainName = state.sources().displayName();
    // The main account comes first and has no SavedAccount, so the empty last field tells it from
    // the extras.
    rows.append({mainName, state.sources().accountInfo(), down.contains(mainName), std::nullopt});
    const Accounts &accounts = state.accounts();
    for (const SavedAccount &extra : accounts.liveExtras()) {
        const auto info = accounts.extraInfo().constFind(extra.name());
        // An extra without an entry gets empty info, which expiryText shows as "…".
        rows.append({extra.name(), info != accounts.extraInfo().cend() ? *info : std::nullopt,
                     down.contains(extra.name()), extra});
    }
    return rows;
}

// 36 hours ahead gives 1, 12 hours past gives 0 and 36 hours past gives -1.
std::optional<qint64> expiryDaysLeft(const std::optional<AccountInfo> &info, const Clock &clock)
{
    if (!info || !info->expiry)
        return std::nullopt;
    // Integer division rounds toward zero: 0 within the last day and the first day after.
    return clock.now().msecsTo(*info->expiry) / 86'400'000;
}

QString expiryText(const std::optional<AccountInfo> &info, const Clock &clock)
{
    if (!info)
        return QStringLiteral("…");
    if (!info->expiry)
        return Luro::tr(QStringLiteral("No end date"));
    // Both cases in which the count is empty have returned above.
    const qint64 days = *expiryDaysLeft(info, clock);
    const QString date = prettyDate(info->expiry->date().toString(Qt::ISODate)).value_or(QString());
    if (days < 0)
        return Luro::tr(QStringLiteral("Expired {0}"), {date});
    return Luro::tr(QStringLiteral("Expires {0} ({1} days left)"), {date, days});
}

// No count or 8 days and more keeps the default colour; 0 to 7 warns, below 0 is danger.
std::optional<QColor> expiryColour(std::optional<qint64> daysLeft)
{
    if (!daysLeft || *daysLeft > 7)
        return std::nullopt;
    if (*daysLeft < 0)
        return N3::danger();
    return N3::colourSafe() ? QColor(0xFF56B4E9) : QColor(0xFFF5B83D);
}
