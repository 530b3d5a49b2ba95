/*
 * Builds the list with a fallback: the main sign-in is looked up only when no saved account was
 * copyable, so the two kinds never appear together, and the lock is tested before either is read.
 */
#include "state/copy_logins.h"

#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/app_state.h"

QList<CopyLogin> copyLoginsOf(const AppState &state)
{
    if (state.settings().setup().savedAccountsLocked())
        return {};
    QList<CopyLogin> logins;
    for (const SavedAccount &account : state.accounts().copyableAccounts()) {
        const ProviderConfig &source = account.source();
        logins << CopyLogin{XtreamCredentials{source.address(), source.username(), source.password()}, account.name()};
    }
    if (logins.isEmpty())
        if (const std::optional<XtreamCredentials> main = state.accounts().copyableLogin())
            logins << CopyLogin{*main, QString()};
    return logins;
}
