#pragma once

#include "services/settings/saved_account.h"
#include "services/sources/catalog_provider.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class AppState;
class Clock;

// One TV account as the screens list it: the main account first, then the saved extra ones.
struct LiveAccountRow
{
    QString name;
    std::optional<AccountInfo> info; // none until its source answered
    bool down = false;               // did not answer its last check, or its channels failed
    std::optional<SavedAccount> account; // none for the main account
};

// The rows of the TV accounts, made anew on every call: the main account, then every stored extra
// account in stored order.
QList<LiveAccountRow> liveAccountRows(const AppState &state);

// Whole days from now to the account's expiry, rounded toward zero; none without an account state
// or without an expiry date.
std::optional<qint64> expiryDaysLeft(const std::optional<AccountInfo> &info, const Clock &clock);

// "…" before any account state, "No end date", "Expired {0}" or "Expires {0} ({1} days left)".
// The clock is the state's (AppState::clock()).
QString expiryText(const std::optional<AccountInfo> &info, const Clock &clock);

// The colour of an account's expiry line in the accounts list: danger once expired, gold (blue in
// the colour-safe mode) within a week, else none (the normal text colour).
std::optional<QColor> expiryColour(std::optional<qint64> daysLeft);
