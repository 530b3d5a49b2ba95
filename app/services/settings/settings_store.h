#pragma once

#include "platform/prefs/preferences_store.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/guide_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/look_preferences.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/preference_access.h"
#include "services/settings/secure_entries.h"
#include "services/settings/setup_preferences.h"
#include "services/settings/sign_in_entries.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Clock;
class SecureStore;

// The typed settings of the player over two stores: the preferences file (typed values under
// text keys) and the secure store (sign-ins, the movie-database key, the grown-ups PIN). One
// store lives as long as the process; init() is the first step of the boot and nothing reads a
// preference before it has finished.
//
// The store is the one place callers reach every setting through, one part per concern:
// playback(), looks(), guide(), browse(), kids(), setup() hold the typed preference keys,
// signIns() the secure sign-in entries, grownUpsPin() the PIN and its lock-out, kidsTime() the
// Kids-time records. Getters are synchronous and apply their defaults, which are never written
// back; a missing key or a value of another type gives the default. Setters complete with the
// preferences store's outcome (true: stored).
//
// Change notices: every set or removal that changes what a preference holds is told by
// changed(key) at once (the new value already reads back, its write may still run); the values
// screens bind to also have their own notice. Secure entries send none.
//
// Secrets never go to the preferences file and never to a log.
//
// UI thread only.
class SettingsStore final : public QObject
{
    Q_OBJECT
public:
    explicit SettingsStore(std::shared_ptr<SecureStore> secure, const Clock &clock,
                           QString preferencesPath = PreferencesStore::defaultPath(), QObject *parent = nullptr);
    ~SettingsStore() override;

    // ---- Start-up, migrations and profile scope ----------------------------------------------

    // Opens the preferences file, runs the start-up migrations in order and sets ready.
    QCoro::Task<void> init();
    // The one-time film-order migration; the boot calls it after init.
    QCoro::Task<void> latestFirstOnce();
    bool ready() const { return m_ready; }

    // The opened preferences store (null before init), for the parts that own their own keys
    // and the whole-profile backup, which copies every key.
    std::shared_ptr<PreferencesStore> preferences() const { return m_access.store(); }
    SecureStore &secureStore() const { return m_secure.store(); }

    std::optional<QString> currentProfile() const;
    QCoro::Task<bool> setCurrentProfile(QString id);
    // Removes every preference that belongsToProfile gives to the profile, one after the other;
    // true when every removal was stored.
    QCoro::Task<bool> forgetProfile(QString profileId);
    static bool belongsToProfile(const QString &key, const QString &profileId);

    // The six per-scope prefixes (each ends in ":").
    static const QStringList &scopePrefixes();

    // ---- The parts ---------------------------------------------------------------------------
    PlaybackPreferences &playback() { return m_playback; }
    const PlaybackPreferences &playback() const { return m_playback; }
    LookPreferences &looks() { return m_looks; }
    const LookPreferences &looks() const { return m_looks; }
    GuidePreferences &guide() { return m_guide; }
    const GuidePreferences &guide() const { return m_guide; }
    BrowsePreferences &browse() { return m_browse; }
    const BrowsePreferences &browse() const { return m_browse; }
    KidsPreferences &kids() { return m_kids; }
    const KidsPreferences &kids() const { return m_kids; }
    SetupPreferences &setup() { return m_setup; }
    const SetupPreferences &setup() const { return m_setup; }
    SignInEntries &signIns() { return m_signIns; }
    const SignInEntries &signIns() const { return m_signIns; }
    GrownUpsPin &grownUpsPin() { return m_pin; }
    const GrownUpsPin &grownUpsPin() const { return m_pin; }
    KidsTimeRecords &kidsTime() { return m_kidsTime; }
    const KidsTimeRecords &kidsTime() const { return m_kidsTime; }

Q_SIGNALS:
    // A preference was set to another value or removed.
    void changed(const QString &key);
    // "interfaceSize" changed; the size it reads as now.
    void interfaceSizeChanged(InterfaceSize size);
    // One of the preferences the app-wide theme is made from changed (look, scheme, highlight,
    // contrast, colour-safe, kids look).
    void themeChanged();
    // "language" changed; the code stored now, empty when none.
    void languageChanged(const QString &code);

private:
    void notePreferenceChanged(const QString &key);
    QCoro::Task<void> runStartupMigrations();

    PreferenceAccess m_access;
    SecureEntries m_secure;
    QString m_preferencesPath;
    bool m_ready = false;

    PlaybackPreferences m_playback{m_access};
    LookPreferences m_looks{m_access};
    GuidePreferences m_guide{m_access};
    BrowsePreferences m_browse{m_access};
    KidsPreferences m_kids{m_access};
    SetupPreferences m_setup{m_access};
    SignInEntries m_signIns{m_secure, m_access};
    GrownUpsPin m_pin;
    KidsTimeRecords m_kidsTime;
};
