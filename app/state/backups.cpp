// The whole-profile backups: the automatic one, freezing or removing it, and restoring one.
#include "state/backups.h"

#include "platform/detach.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/sources.h"

Backups::Backups(AppState &state, SetRestoring setRestoring) : m_state(state), m_setRestoring(std::move(setRestoring)) {}

Backups::~Backups() = default;

void Backups::readKeepFlag()
{
    m_keepMasterBackup = m_state.settings().setup().keepMasterBackup();
}

// Asked when the backup is armed, when its pause ends and again after the library is flushed,
// because the answer can change during each wait.
bool Backups::backupAllowed() const
{
    return !m_state.restoring() && !m_keepMasterBackup && !m_state.householdLocked() && m_state.phase() == AppPhase::ready
        && !m_state.sources().examplesOrEmpty();
}

// A pending backup is left as it is, so further changes do not restart the pause. Armed at 0 s
// with another change at 15 s, it still wakes at 20 s and covers both.
void Backups::backupSoon()
{
    if (m_backupTimer || !m_state.backup().supported() || !backupAllowed())
        return;
    // The number is set before backupLater() starts, which compares it with its own after the
    // pause.
    const quint64 id = ++m_backupTimers;
    m_backupTimer = id;
    detach(backupLater(id), QStringLiteral("Automatic backup"));
}

QCoro::Task<void> Backups::backupLater(quint64 id)
{
    const CancelToken alive = m_state.life();
    auto wait = m_state.timers().sleep(kBackupDelay);
    co_await std::move(wait);
    // A reset does not stop the sleeping task, it only makes the numbers differ. If backup 1 was
    // dropped and 2 armed since, the task of 1 wakes, finds 2 and leaves without touching it.
    if (alive.cancelled() || m_backupTimer != id)
        co_return;
    // Cleared before the flush and the save, so a change that comes during them can arm the next
    // backup.
    m_backupTimer.reset();
    if (!backupAllowed())
        co_return;
    // Flushing first lets the backup include library changes that were still waiting to be
    // written.
    auto flush = m_state.library().flush();
    co_await std::move(flush);
    if (alive.cancelled() || !backupAllowed())
        co_return;
    auto save = m_state.backup().save();
    co_await std::move(save);
}

// Drops the pending backup and lets running saves finish before the flag is stored. The flag in
// memory follows only after the store has confirmed it, so the two do not part when storing fails.
QCoro::Task<void> Backups::preserveMasterBackup()
{
    const CancelToken alive = m_state.life();
    m_backupTimer.reset();
    auto saves = m_state.backup().waitForSaves();
    co_await std::move(saves);
    alive.throwIfCancelled();
    auto keep = m_state.settings().setup().setKeepMasterBackup(true);
    const bool stored = co_await std::move(keep);
    alive.throwIfCancelled();
    if (!stored)
        throw StateError(QStringLiteral("Could not keep the master profile. Try again."));
    m_keepMasterBackup = true;
}

// The file goes first and the flag second, so a failed removal leaves automatic backups on. False
// can therefore also mean that the file is gone but the flag was not stored.
QCoro::Task<bool> Backups::removeAutomaticBackup()
{
    const CancelToken alive = m_state.life();
    m_backupTimer.reset();
    auto saves = m_state.backup().waitForSaves();
    co_await std::move(saves);
    alive.throwIfCancelled();
    auto removal = m_state.backup().remove();
    const bool removed = co_await std::move(removal);
    alive.throwIfCancelled();
    if (!removed)
        co_return false;
    auto keep = m_state.settings().setup().setKeepMasterBackup(true);
    const bool stored = co_await std::move(keep);
    alive.throwIfCancelled();
    if (stored)
        m_keepMasterBackup = true;
    co_return stored;
}

QCoro::Task<void> Backups::restoreBackup(FoundBackup found)
{
    if (m_state.householdLocked())
        throw StateError(QStringLiteral("Unlock the household before restoring a profile."));
    if (m_state.restoring())
        throw StateError(QStringLiteral("A profile restore is already underway."));
    const CancelToken alive = m_state.life();
    // Set before the first wait, so that a second restore is refused and backupAllowed() says no
    // for the whole time.
    m_setRestoring(true);
    const bool kept = m_keepMasterBackup;
    m_backupTimer.reset();
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block, and putting the flag back needs one.
    std::exception_ptr failure;
    try {
        auto flush = m_state.library().flush();
        co_await std::move(flush);
        auto saves = m_state.backup().waitForSaves();
        co_await std::move(saves);
        alive.throwIfCancelled();
        auto unfreeze = m_state.settings().setup().setKeepMasterBackup(false);
        co_await std::move(unfreeze);
        alive.throwIfCancelled();
        m_keepMasterBackup = false;
        // The restore closes the stores to this run's writers and ends the program, so nothing
        // this run holds in memory is written over what was restored on the way out.
        auto restore = m_state.backup().restore(std::move(found));
        co_await std::move(restore);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return; // restoring stays set: this run is ending
    // The state has ended, so the error is passed on without touching members or settings.
    if (alive.cancelled())
        std::rethrow_exception(failure);
    // Undoes the change to the keep flag, in memory and in the store, whichever step failed.
    // Restoring is cleared only after that, so neither a new restore nor an automatic backup
    // starts in between.
    m_keepMasterBackup = kept;
    auto back = m_state.settings().setup().setKeepMasterBackup(kept);
    co_await std::move(back);
    if (!alive.cancelled())
        m_setRestoring(false);
    std::rethrow_exception(failure);
}

bool Backups::supported() const
{
    return m_state.backup().supported();
}

QCoro::Task<std::optional<FoundBackup>> Backups::findBackup()
{
    auto finding = m_state.backup().find();
    co_return co_await std::move(finding);
}

QCoro::Task<std::optional<FoundBackup>> Backups::pickBackup()
{
    auto picking = m_state.backup().pick();
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<FoundBackup>> Backups::unlockBackup(FoundBackup found, QString password)
{
    auto unlocking = m_state.backup().unlockPasswordCopy(std::move(found), std::move(password));
    co_return co_await std::move(unlocking);
}

// Has its own conditions instead of backupAllowed(), so the keep flag does not hold back a backup
// asked for by hand.
QCoro::Task<std::optional<bool>> Backups::backUpNow()
{
    const CancelToken alive = m_state.life();
    auto flush = m_state.library().flush();
    co_await std::move(flush);
    // Checked after the flush, since the household may have been locked or the phase changed
    // during it.
    if (alive.cancelled() || m_state.householdLocked() || m_state.phase() != AppPhase::ready
        || m_state.accounts().showingExamples())
        co_return std::nullopt;
    auto save = m_state.backup().save(true);
    const bool saved = co_await std::move(save);
    co_return saved;
}
