// The state operations of the sign-in page and the first-run notice.

#include "state/app_state.h"

#include "services/settings/settings_errors.h"
#include "services/settings/settings_store.h"
#include "services/signin/login_file_fetch.h"
#include "services/sources/demo_provider.h"

// A saved account or a locked household rules the examples out. A provider that is already set
// does too, unless nothing has been added yet.
bool AppState::examplesAllowed() const
{
    if (householdLocked() || !m_savedAccounts.isEmpty())
        return false;
    return !m_provider || nothingAddedYet();
}

// Judged by the provider's runtime type; with no provider the cast gives null and the answer is
// false.
bool AppState::showingExamples() const
{
    return dynamic_cast<const DemoProvider *>(m_provider.get()) != nullptr;
}

bool AppState::firstSetupDue() const
{
    const SetupPreferences &setup = m_settings->setup();
    return !setup.profileSetupDone() && setup.firstSetupOwed();
}

bool AppState::backupsSupported() const
{
    return m_backup->supported();
}

// A missing, empty or unreadable PIN comes back as none, so a caller never gets an empty text to
// compare with. Errors other than SecureStoreError pass through to the caller.
QCoro::Task<std::optional<QString>> AppState::householdPin()
{
    std::optional<QString> pin;
    try {
        auto read = m_settings->grownUpsPin().pin();
        pin = co_await std::move(read);
    } catch (const SecureStoreError &) {
        co_return std::nullopt; // an unreadable PIN unlocks nothing
    }
    if (pin && pin->isEmpty())
        pin.reset();
    co_return pin;
}

QCoro::Task<bool> AppState::clearHouseholdLock()
{
    auto unlock = m_settings->setup().unlockSavedAccounts();
    const bool stored = co_await std::move(unlock);
    // Listeners hear of the unlock only once it is stored.
    if (stored)
        notifyListeners();
    co_return stored;
}

QCoro::Task<std::optional<ProviderConfig>> AppState::loginFromJsonAddress(QString text)
{
    // The fetcher is made on first use and kept for later calls.
    if (!m_loginFiles)
        m_loginFiles = std::make_unique<LoginFileFetch>();
    auto fetch = m_loginFiles->fetch(std::move(text));
    co_return co_await std::move(fetch);
}

void AppState::setFirstSetupBusy(bool on)
{
    if (m_firstSetupBusy == on)
        return;
    m_firstSetupBusy = on;
    notifyListeners();
}
