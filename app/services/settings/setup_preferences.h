#pragma once

#include "services/settings/preference_access.h"

#include <QList>
#include <QMap>

#include <utility>

// How this device is set up: the source modes and examples, the household lock, the first-run
// steps and the home-network link and phone remote. Part of the settings store; getters apply
// their defaults, setters complete with the preferences store's outcome (true: stored).
// UI thread only.
class SetupPreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    // ---- Sources and examples ----------------------------------------------------------------
    bool demoMode() const;
    QCoro::Task<bool> setDemoMode(bool on);
    bool examplesKept() const;
    QCoro::Task<bool> setExamplesKept(bool kept);
    bool examplesHidden() const;
    QCoro::Task<bool> setExamplesHidden(bool hidden);
    bool noSourceMode() const;
    QCoro::Task<bool> setNoSourceMode(bool on);
    // Turns the demo, the kept examples and the no-source mode off, as a real source takes over;
    // true when all three were stored.
    QCoro::Task<bool> leaveStartModes();
    // Writes "liveUsesMain" false (nothing reads it).
    QCoro::Task<bool> markLiveOffMain();
    // "", "same", "separate", "library" or "off".
    QString vodMode() const;
    QCoro::Task<bool> setVodMode(QString mode);
    // The automatic backup file is frozen: nothing rewrites it until a backup is restored.
    bool keepMasterBackup() const;
    QCoro::Task<bool> setKeepMasterBackup(bool keep);
    // The household lock.
    bool savedAccountsLocked() const;
    // Only ever unlocks: writes false; when that write is not stored, the earlier value is
    // written back and the result is false (callers then stop what they were doing).
    QCoro::Task<bool> unlockSavedAccounts();

    // ---- Start-up and first run --------------------------------------------------------------
    bool noticeAccepted() const;
    // Writes "noticeAccepted" true.
    QCoro::Task<bool> acceptNotice();
    bool firstSetupOwed() const;
    // Writes "firstSetupOwed" true.
    QCoro::Task<bool> markFirstSetupOwed();
    bool profileSetupDone() const;
    QCoro::Task<bool> setProfileSetupDone(bool done);

    // ---- Home-network link and phone remote --------------------------------------------------
    // This device's link id; empty until the link has made one.
    QString linkId() const;
    QCoro::Task<bool> setLinkId(QString id);
    QString linkName() const;
    // Trims the name.
    QCoro::Task<bool> setLinkName(QString name);
    bool linkReceive(bool defaultValue) const;
    QCoro::Task<bool> setLinkReceive(bool on);
    // Network identity -> home name. Never fails; empty before init.
    QMap<QString, QString> linkHomes() const;
    // The same entries in the order they are stored (each key once); none when the stored value
    // is not an object of texts.
    QList<std::pair<QString, QString>> linkHomesInOrder() const;
    // Stores the entries in the order given.
    QCoro::Task<bool> setLinkHomes(QList<std::pair<QString, QString>> homes);
    bool phoneRemoteEnabled() const;
    QCoro::Task<bool> setPhoneRemoteEnabled(bool on);
    bool remoteGuidePending() const;
    QCoro::Task<bool> setRemoteGuidePending(bool pending);
};
