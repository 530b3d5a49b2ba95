#pragma once

#include "services/sources/catalog_provider.h"

#include <QColor>
#include <QString>

#include <optional>

class Clock;

// What the account strip shows of the main account's state, decided from the state and the
// clock alone. Any thread.
namespace AccountStripRules {

// Whether a status word counts as active: "active" in any case.
bool statusActive(const QString &status);

// The "Expires" cell: "Unlimited" without a state or an expiry date, else the date with the
// ending "  (expired)" or "  (N days left)" (not translated); the colour is muted without an
// expiry date, else the accounts list's expiry colour or the text colour.
struct Expiry
{
    QString text;
    QColor colour;
};
Expiry expiry(const std::optional<AccountInfo> &info, const Clock &clock);

// "{0} of {1} in use" for a state with a maximum connection count (active ones 0 when the
// source gives none); none otherwise.
std::optional<QString> connections(const std::optional<AccountInfo> &info);

} // namespace AccountStripRules
