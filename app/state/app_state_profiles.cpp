// Wiping the household and restoring a whole-profile backup.
#include "state/app_state.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/kids_mode.h"
#include "state/viewers.h"

QCoro::Task<bool> AppState::signOutAndForget(bool keepMasterBackup)
{
    const CancelToken alive = m_life.token();
    const QList<SharedOutcome<>> running = m_accountOperations;
    for (const SharedOutcome<> &operation : running) {
        auto done = operation.wait();
        co_await done;
        alive.throwIfCancelled();
    }
    if (keepMasterBackup) {
        auto keep = preserveMasterBackup();
        co_await std::move(keep);
    } else {
        auto removal = removeAutomaticBackup();
        const bool removed = co_await std::move(removal);
        if (!removed)
            co_return false;
    }
    alive.throwIfCancelled();
    auto unlock = m_settings->setup().unlockSavedAccounts();
    const bool unlocked = co_await std::move(unlock);
    alive.throwIfCancelled();
    if (!unlocked)
        co_return false;

    // Forgetting the entries whole also drops elements this version could not read, which a
    // save of an empty list would write back.
    SignInEntries &signIns = m_settings->signIns();
    auto accounts = signIns.forgetAccounts();
    co_await std::move(accounts);
    auto extras = signIns.forgetLiveExtras();
    co_await std::move(extras);
    auto live = signIns.forgetLiveCredentials();
    co_await std::move(live);
    auto vodLogin = signIns.saveVodCredentials(std::nullopt);
    co_await std::move(vodLogin);
    auto library = signIns.saveVodSource(std::nullopt);
    co_await std::move(library);
    alive.throwIfCancelled();
    m_savedAccounts.clear();
    m_liveExtras.clear();
    m_extraInfo.clear();
    m_extrasDown.clear();

    auto out = logout();
    co_await std::move(out);
    alive.throwIfCancelled();
    auto fresh = m_viewers->replaceProfilesWithFresh();
    co_await std::move(fresh);
    alive.throwIfCancelled();

    auto kids = m_settings->kids().setKidsMode(false);
    co_await std::move(kids);
    alive.throwIfCancelled();
    m_kids->syncKidsLock();
    GrownUpsPin &pin = m_settings->grownUpsPin();
    auto noPin = pin.setPin(std::nullopt);
    co_await std::move(noPin);
    auto lock = pin.setPinLock(0, std::nullopt);
    co_await std::move(lock);
    SetupPreferences &setup = m_settings->setup();
    auto vodMode = setup.setVodMode(QString());
    co_await std::move(vodMode);
    auto setupDone = setup.setProfileSetupDone(false);
    co_await std::move(setupDone);
    auto layout = m_settings->browse().clearDashboardLayoutChoice();
    co_await std::move(layout);
    co_return true;
}

QCoro::Task<void> AppState::restoreBackup(FoundBackup found)
{
    if (householdLocked())
        throw StateError(QStringLiteral("Unlock the household before restoring a profile."));
    if (m_restoring)
        throw StateError(QStringLiteral("A profile restore is already underway."));
    const CancelToken alive = m_life.token();
    m_restoring = true;
    const bool kept = m_keepMasterBackup;
    m_backupTimer.reset();
    std::exception_ptr failure;
    try {
        auto flush = m_library->flush();
        co_await std::move(flush);
        auto saves = m_backup->waitForSaves();
        co_await std::move(saves);
        alive.throwIfCancelled();
        auto unfreeze = m_settings->setup().setKeepMasterBackup(false);
        co_await std::move(unfreeze);
        alive.throwIfCancelled();
        m_keepMasterBackup = false;
        // The restore closes the stores to this run's writers and ends the program, so nothing
        // this run holds in memory is written over what was restored on the way out.
        auto restore = m_backup->restore(std::move(found));
        co_await std::move(restore);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return; // restoring stays set: this run is ending
    if (alive.cancelled())
        std::rethrow_exception(failure);
    m_keepMasterBackup = kept;
    auto back = m_settings->setup().setKeepMasterBackup(kept);
    co_await std::move(back);
    if (!alive.cancelled())
        m_restoring = false;
    std::rethrow_exception(failure);
}
