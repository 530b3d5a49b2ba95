// Restoring a whole-profile backup.
#include "state/app_state.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/kids_mode.h"
#include "state/viewers.h"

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
