#pragma once

#include "services/backup/profile_backup.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AppState;

// The whole-profile backups: the automatic backup armed after changes, freezing or removing the
// automatic backup file (the master kept), and restoring a found backup. Whether a restore is
// underway stays the state's: it is set through the callback the owner is made with.
//
// UI thread only.
class Backups final : public QObject
{
    Q_OBJECT
public:
    // The pause before the automatic backup, after the last change.
    static constexpr std::chrono::milliseconds kBackupDelay{20'000};
    // Tells the state whether a restore is underway.
    using SetRestoring = std::function<void(bool)>;

    Backups(AppState &state, SetRestoring setRestoring);
    ~Backups() override;

    bool keepMasterBackup() const { return m_keepMasterBackup; }
    bool backupPending() const { return m_backupTimer.has_value(); }
    // Reads the stored keep flag ("keepMasterBackup") once the settings are open.
    void readKeepFlag();

    // Arms the automatic backup when one is due (see the conditions in the .cpp).
    void backupSoon();
    // Freezes the automatic backup file. Throws StateError when the keep flag is not stored.
    QCoro::Task<void> preserveMasterBackup();
    // Deletes the automatic backup file and freezes it; false when either fails.
    QCoro::Task<bool> removeAutomaticBackup();
    // Restores a found backup and starts the program again; this run then writes no store.
    QCoro::Task<void> restoreBackup(FoundBackup found);

    // ---- What the sign-in page asks of the backup ----
    // Whether automatic backups exist on this device.
    bool supported() const;
    // The automatic backup of this device; none when there is none or it does not open.
    QCoro::Task<std::optional<FoundBackup>> findBackup();
    // A backup file the user picks; none when they cancel. Throws BackupException.
    QCoro::Task<std::optional<FoundBackup>> pickBackup();
    // The backup with its password copies opened by the password; none when none opens.
    QCoro::Task<std::optional<FoundBackup>> unlockBackup(FoundBackup found, QString password);
    // The library written out, then the automatic backup written even when unchanged; none (no
    // save tried) while the household is locked, outside the ready phase or for the examples; else
    // whether it was saved.
    QCoro::Task<std::optional<bool>> backUpNow();

private:
    bool backupAllowed() const;
    QCoro::Task<void> backupLater(quint64 id);

    AppState &m_state;
    SetRestoring m_setRestoring;
    std::optional<quint64> m_backupTimer; // the pending automatic backup's number
    quint64 m_backupTimers = 0;
    bool m_keepMasterBackup = false;
};
