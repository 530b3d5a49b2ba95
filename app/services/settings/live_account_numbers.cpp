/*
 * Gives numbers to accounts that lack one, in two passes after collecting those already held; the
 * caller must keep the returned highest for the next call, or a removed account's number could be
 * reused.
 */
#include "services/settings/live_account_numbers.h"

#include <QSet>

#include <algorithm>

namespace LiveAccountNumbers {

Numbered assign(QList<SavedAccount> accounts, int highestGiven)
{
    Numbered out;
    out.highest = std::max(highestGiven, 0);
    QSet<int> taken;
    for (const SavedAccount &account : accounts) {
        if (account.liveNumber()) {
            taken.insert(*account.liveNumber());
            out.highest = std::max(out.highest, *account.liveNumber());
        }
    }
    // For accounts with none, 1, none, the first finds position 1 taken, the third gets 3, and the
    // loop below gives the first 4.
    if (highestGiven <= 0) {
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            const int position = int(i + 1);
            if (accounts[i].liveNumber() || taken.contains(position))
                continue;
            accounts[i] = accounts[i].withLiveNumber(position);
            taken.insert(position);
            out.highest = std::max(out.highest, position);
            out.changed = true;
        }
    }
    for (SavedAccount &account : accounts) {
        if (account.liveNumber())
            continue;
        account = account.withLiveNumber(++out.highest);
        out.changed = true;
    }
    out.accounts = std::move(accounts);
    return out;
}

} // namespace LiveAccountNumbers
