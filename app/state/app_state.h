#pragma once

#include "models/item_positions.h"
#include "models/media.h"
#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "services/backup/profile_backup.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/saved_account.h"
#include "services/settings/text_set.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/catalog_views.h"
#include "services/sources/provider_config.h"
#include "services/sources/xtream_credentials.h"
#include "state/live_groups.h"
#include "state/programme_marks.h"
#include "state/title_search.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

struct CatalogLookup;
class Clock;
struct ConnectionCheckResult;
class CrashReporter;
class DesktopRecorder;
class EpgService;
class FamilyPush;
class FamilyRemote;
class GuideIndex;
enum class ChannelCategory : quint8;
class KidsCatalogue;
class KidsContent;
class LibraryStore;
class LuroLink;
class MetadataService;
class ParentRemoteRequests;
class Profile;
class ProfileStore;
class ReminderScheduler;
class SecureStore;
class SettingsStore;
class StorageHealth;
class Timers;
class TmdbClient;
class UpdateService;
class XtreamProvider;
struct XtreamCredentials;

// The feature owners the state hands out.
class Accounts;
class Appearance;
class Backups;
class CatalogueSearch;
class Catalogues;
class FirstRun;
class GuideAccess;
class KidsMode;
class LiveLists;
class MovieDatabase;
class Playables;
class Reminders;
class Sources;
class Viewers;

// The phases of the program, in this order: starting, signed out, a source active.
enum class AppPhase { booting, loggedOut, ready };

// What the state object is made over. Empty members take the program's own: the system clock
// and timers, the preferences file of the application-support folder, and the absent services
// (state/absent_services.h) for the subsystems not in this build.
struct AppStateParts
{
    AppStateParts();
    ~AppStateParts();
    AppStateParts(AppStateParts &&) noexcept;
    AppStateParts &operator=(AppStateParts &&) noexcept;

    std::shared_ptr<SecureStore> secure;  // the secure store; none: the device has none
    QString preferencesPath;              // empty: PreferencesStore::defaultPath()
    const Clock *clock = nullptr;
    Timers *timers = nullptr;
    ProfileBackupPlatform backupPlatform{};
    std::unique_ptr<MetadataService> metadata;
    std::unique_ptr<LuroLink> link;
    std::unique_ptr<UpdateService> updates;
    std::unique_ptr<CrashReporter> crashReporter;
    std::unique_ptr<DesktopRecorder> recorder;
    std::unique_ptr<ReminderScheduler> reminderScheduler;
    // Made on first use.
    std::function<std::unique_ptr<FamilyRemote>(LuroLink &)> familyRemote;
    std::function<std::unique_ptr<FamilyPush>(LuroLink &)> familyPush;
    // The movie-database client for a key or token; none gives no client
    // (MovieDatabase::useProgramParts gives the program's).
    std::function<std::shared_ptr<TmdbClient>(const QString &key)> tmdbClient;
    std::unique_ptr<KidsCatalogue> kidsCatalogue;
    // The Kids area's reads and the video site as the content library uses them; none gives the
    // stand-in over the settings.
    std::function<std::unique_ptr<KidsContent>(SettingsStore &)> kidsContent;
};

// The one state object of the program: it owns the stores and services, holds the phase and the
// active sources, runs the boot and the source activation, and makes and hands out the feature
// owners (accounts, catalogues, live lists, reminders, search, guide access, Kids mode,
// appearance, viewers, playables, sources, backups, the first-run questions). Every
// change a screen must see is told through changed() (notifyListeners); an owner tells its own
// signals first and then the state's.
//
// Its own operations are grouped by concern, each group in a file of its own (app_state_*.cpp).
// Asynchronous operations interleave at their waits; each tests after every wait that what it
// works for is still current (the source, the profile pick), and work still running when the
// state goes ends at its next wait.
//
// UI thread only.
class AppState final : public QObject
{
    Q_OBJECT
public:
    // Login values for the crash reporter: groups of texts to remove from reports.
    using LoginSecrets = QList<QStringList>;

    explicit AppState(AppStateParts parts = {}, QObject *parent = nullptr);
    ~AppState() override;

    // ---- Owned stores and services -----------------------------------------------------------
    SettingsStore &settings() const { return *m_settings; }
    ParentRemoteRequests &parentRequests();
    MetadataService &metadata() const { return *m_metadata; }
    LibraryStore &library() const { return *m_library; }
    ProfileStore &profiles() const { return *m_profiles; }
    ProfileBackup &backup() const { return *m_backup; }
    LuroLink &link() const { return *m_link; }
    FamilyRemote &familyRemote();
    FamilyPush &familyPush();
    EpgService &epg() const { return *m_epg; }
    GuideIndex &guide();
    UpdateService &updates() const { return *m_updates; }
    CrashReporter &crashReporter() const { return *m_crashReporter; }
    DesktopRecorder &recorder() const { return *m_recorder; }
    ReminderScheduler &reminderScheduler() const { return *m_reminderScheduler; }
    StorageHealth &storageHealth() const { return *m_storageHealth; }
    const Clock &clock() const { return *m_clock; }
    Timers &timers() const { return *m_timers; }
    // The token of the state's life: cancelled when the state goes. The owners' asynchronous
    // work tests it after every wait.
    CancelToken life() const { return m_life.token(); }

    // ---- Feature owners ----------------------------------------------------------------------
    Reminders &reminders() const { return *m_reminders; }
    CatalogueSearch &search() const { return *m_search; }
    GuideAccess &guideAccess() const { return *m_guideAccess; }
    KidsMode &kids() const { return *m_kids; }
    Appearance &appearance() const { return *m_appearance; }
    Viewers &viewers() const { return *m_viewers; }
    Playables &playables() const { return *m_playables; }
    Accounts &accounts() const { return *m_accounts; }
    Catalogues &catalogues() const { return *m_catalogues; }
    LiveLists &liveLists() const { return *m_liveLists; }
    Sources &sources() const { return *m_sources; }
    Backups &backups() const { return *m_backups; }
    FirstRun &firstRun() const { return *m_firstRun; }
    MovieDatabase &movieDatabase() const { return *m_movieDatabase; }

    // ---- State object ------------------------------------------------------------------------
    AppPhase phase() const { return m_phase; }
    bool restoring() const { return m_restoring; }

    // Tells every listener, then arms the automatic backup when one is due.
    void notifyListeners();
    void refresh() { notifyListeners(); }
    // The login values of every source and account in use, made afresh on each call.
    LoginSecrets loginSecrets() const;
    // Ends a failed boot: signed out.
    void failBoot(std::exception_ptr error);
    // Opens the profile stores at start: the first profile named "Me" in the interface
    // language, the current profile (or the first) made current, its library opened, and the
    // backup armed by their changes. profileChosen follows.
    QCoro::Task<void> openProfileStores();

    // The preference "kidsMode".
    bool kidsMode() const;
    // The profile of the preference "profile", or none.
    std::optional<Profile> currentProfile() const;
    // The household lock, read afresh.
    bool householdLocked() const;

    // ---- boot ----------------------------------------------------------------------------------
    // Brings the state from booting to loggedOut or ready: settings, backup device, services,
    // region, language, profiles and library, Kids lock, theme, accounts, reminders, recordings
    // and the movie-database client, then the stored source, the examples, the empty source or
    // the sign-in path. Steps that start services run on the first boot only; a boot that runs
    // again after a failure picks up the rest.
    QCoro::Task<void> boot();
    // Runs boot() without waiting for it and hands a failure to failBoot(). Does nothing while a
    // boot runs or once one has ended well.
    void startBoot();
    // The text of the failure that ended the last boot; none when it did not fail.
    const std::optional<QString> &bootError() const { return m_bootError; }
    // Runs the boot again after a failure (the "Try again" of the failed start); nothing otherwise.
    void retryBoot();
    // Whether the settings and the current profile's library are open, so that what the user
    // changes is kept: signing in is offered only then.
    bool storesOpen() const;
    KidsCatalogue &kidsCatalogue() const { return *m_kidsCatalogue; }
    KidsContent &kidsContent() const { return *m_kidsContent; }

private:
    QCoro::Task<void> startServices();
    void applyStoredTheme();
    QCoro::Task<void> chooseStart();
    QCoro::Task<void> checkAccountAfterBoot(std::shared_ptr<CatalogProvider> source);
    std::unique_ptr<KidsCatalogue> m_kidsCatalogue;
    std::unique_ptr<KidsContent> m_kidsContent;
    std::optional<QString> m_bootError;
    bool m_bootRunning = false;
    bool m_servicesStarted = false;

Q_SIGNALS:
    // The state changed in a way a screen shows.
    void changed();

private:
    const Clock *m_clock;
    Timers *m_timers;
    CancelSource m_life; // cancelled when the state goes
    std::unique_ptr<Reminders> m_reminders;
    std::unique_ptr<CatalogueSearch> m_search;
    std::unique_ptr<GuideAccess> m_guideAccess;
    std::unique_ptr<KidsMode> m_kids;
    std::unique_ptr<Appearance> m_appearance;
    std::unique_ptr<Viewers> m_viewers;
    std::unique_ptr<Playables> m_playables;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<Catalogues> m_catalogues;
    std::unique_ptr<LiveLists> m_liveLists;
    std::unique_ptr<Sources> m_sources;
    std::unique_ptr<Backups> m_backups;
    std::unique_ptr<FirstRun> m_firstRun;
    std::unique_ptr<MovieDatabase> m_movieDatabase;

    // Owned stores and services, in the order they are declared in the state's table.
    std::unique_ptr<StorageHealth> m_storageHealth;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ParentRemoteRequests> m_parentRequests;
    std::unique_ptr<MetadataService> m_metadata;
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<ProfileStore> m_profiles;
    std::unique_ptr<ProfileBackup> m_backup;
    std::unique_ptr<LuroLink> m_link;
    std::unique_ptr<FamilyRemote> m_familyRemote;
    std::unique_ptr<FamilyPush> m_familyPush;
    bool m_restoring = false;
    std::unique_ptr<EpgService> m_epg;
    std::unique_ptr<GuideIndex> m_guide;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<DesktopRecorder> m_recorder;
    std::unique_ptr<ReminderScheduler> m_reminderScheduler;
    std::function<std::unique_ptr<FamilyRemote>(LuroLink &)> m_makeFamilyRemote;
    std::function<std::unique_ptr<FamilyPush>(LuroLink &)> m_makeFamilyPush;

    AppPhase m_phase = AppPhase::booting;
    bool m_followingStores = false;
};

// A failure of a state operation the user started; the message is the sentence shown.
class StateError : public LuroError
{
public:
    using LuroError::LuroError;
};
