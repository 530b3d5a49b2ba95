#pragma once

#include "platform/cancel_token.h"

#include "services/async_lane.h"
#include "services/backup/backup_exception.h"
#include "services/backup/backup_restore.h"
#include "services/backup/found_backup.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class FileChooser;
class PreferencesStore;
class ProgramRestart;
class SecureStore;
class UserSeal;

// What the whole-profile backup reaches the platform through; empty members take the real ones.
struct ProfileBackupPlatform
{
    std::shared_ptr<UserSeal> seal;          // UserSeal::forThisUser over the secure store
    FileChooser *chooser = nullptr;          // the registered file chooser
    std::shared_ptr<ProgramRestart> restart; // ProcessRestart
    BackupRestore::WriteGate writeGate;      // every restore write goes ahead
};

// The whole-profile backup: keeps the automatic file in the documents folder up to date (saves
// run one at a time in call order and skip a content that is unchanged since the last write of
// this run), finds it, lets the user pick a backup file, unlocks password-protected copies and
// restores a backup over this installation, which then starts again.
//
// A restore closes the store backend to other writers, writes everything as one transaction
// (the device is as it was when a step fails) and ends the program without the quit flush, so
// no store of the running program overwrites what was restored.
//
// Created once by the state object; lives for the process. UI thread only.
class ProfileBackup
{
public:
    // The opened preferences store (null before the settings have started).
    using PreferencesSource = std::function<std::shared_ptr<PreferencesStore>()>;

    using Platform = ProfileBackupPlatform;

    static QString noFileChooserMessage();
    static QString cannotOpenMessage();
    static QString lockedMessage();
    // What the screens say where automatic backups cannot exist on this device.
    static QString unsupportedMessage();

    // A null secure store means the device has none: automatic backups are then unsupported.
    ProfileBackup(std::shared_ptr<SecureStore> secure, PreferencesSource preferences, const Clock &clock,
                  Platform platform = {});
    ~ProfileBackup();
    ProfileBackup(const ProfileBackup &) = delete;
    ProfileBackup &operator=(const ProfileBackup &) = delete;

    // Whether automatic backups exist on this device: false without a working secure store
    // (known after checkDevice). When false, save gives false, find nothing and remove true,
    // and no file is touched.
    bool supported() const { return m_supported; }
    // Asks the user seal whether it can work here; the boot calls it once.
    QCoro::Task<void> checkDevice();

    // Brings the automatic file up to date. True when it holds the current content afterwards;
    // false without a signed-in source or when sealing or writing failed. ask writes even an
    // unchanged content; askOnce does so on the first save ever on this device. Never throws.
    QCoro::Task<bool> save(bool ask = false, bool askOnce = false);
    // Completes when no save runs or waits, including saves started meanwhile.
    QCoro::Task<void> waitForSaves();
    // Deletes the automatic file; the next save writes again. False on an error.
    QCoro::Task<bool> remove();

    // The automatic backup; nothing when there is none or it does not open. Never throws.
    QCoro::Task<std::optional<FoundBackup>> find();
    // A backup file the user picks; nothing when they cancel or the file is too large or
    // unreadable. Throws BackupException when there is no file chooser or the file opens as
    // no backup.
    QCoro::Task<std::optional<FoundBackup>> pick();
    // An unlocked backup from the copy that opens with the password (the newest one when
    // several do); nothing when none opens. An unlocked backup comes back unchanged.
    QCoro::Task<std::optional<FoundBackup>> unlockPasswordCopy(FoundBackup found, QString password);

    // Writes a backup's content over this installation as one transaction. Throws
    // BackupException (nothing changed) for a content that cannot be restored or a failed write.
    QCoro::Task<void> apply(QJsonObject content);
    // Refuses a locked backup; otherwise closes the store backend, applies the content and
    // starts the program again, which ends this one. On a failure the backend opens again and
    // the failure is thrown.
    QCoro::Task<void> restore(FoundBackup found);

    // The content of this installation as a backup holds it. Throws when it cannot be read.
    QCoro::Task<QJsonObject> collect();

private:
    QCoro::Task<bool> saveInTurn(bool ask, bool askOnce, CancelToken alive);
    QCoro::Task<std::optional<FoundBackup>> openBytes(QByteArray bytes);

    std::shared_ptr<SecureStore> m_secure;
    PreferencesSource m_preferences;
    const Clock &m_clock;
    Platform m_platform;
    bool m_supported;
    std::optional<QByteArray> m_lastWritten; // fingerprint of the content last written
    AsyncLane m_saves;
    int m_savesInProgress = 0;
    CancelSource m_lifetime; // a save still running when the object goes stops at its next step
};
