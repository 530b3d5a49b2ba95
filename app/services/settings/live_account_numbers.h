#pragma once

#include "services/settings/saved_account.h"

#include <QList>

// The numbers of the extra TV accounts. Each account keeps the number it was given for its
// life, and no number is given twice, so that the channel ids, favourites, Kids picks and locked
// groups that carry it keep naming the same account when others are removed or reordered.
// Pure functions; any thread.
namespace LiveAccountNumbers {

struct Numbered
{
    QList<SavedAccount> accounts;
    int highest = 0;      // the highest number ever given, these included
    bool changed = false; // some account got its number now
};

// Numbers the accounts that have none. While no number was ever given (highestGiven 0), an
// account keeps its position from 1 (the number its channels had before accounts carried
// numbers) unless another account holds it; every other one gets the next number above all
// numbers given so far.
Numbered assign(QList<SavedAccount> accounts, int highestGiven);

} // namespace LiveAccountNumbers
