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
#include "services/playback/player_start_settings.h"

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
class Appearance;
class CatalogueSearch;
class GuideAccess;
class KidsMode;
class Playables;
class Reminders;
class Viewers;

// The phases of the program, in this order: starting, signed out, a source active.
enum class AppPhase { booting, loggedOut, ready };

// The load state of one media kind's catalogue.
enum class LoadState { idle, loading, loaded, failed };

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
    std::function<std::unique_ptr<ParentRemoteRequests>(SettingsStore &)> parentRequests;
    std::function<std::unique_ptr<FamilyRemote>(LuroLink &)> familyRemote;
    std::function<std::unique_ptr<FamilyPush>(LuroLink &)> familyPush;
    // The movie-database client for a key or token; none gives no client.
    std::function<std::shared_ptr<TmdbClient>(const QString &key)> tmdbClient;
    std::unique_ptr<KidsCatalogue> kidsCatalogue;
};

// The one state object of the program: it owns the stores and services, holds the phase, the
// active sources with their catalogues and the accounts, and makes and hands out the feature
// owners (reminders, search, guide access, Kids mode, appearance, viewers, playables). Every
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
    // The pause before the automatic backup, after the last change.
    static constexpr std::chrono::milliseconds kBackupDelay{20'000};
    // A cached catalogue older than this is refreshed in the background.
    static constexpr std::chrono::seconds kStaleAge{28'800};
    // The pause before the background refresh of a stale or merged cached catalogue.
    static constexpr std::chrono::milliseconds kRefreshDelay{6'000};
    // The pause before try i (from 0) of a catalogue fetch is i times this.
    static constexpr std::chrono::milliseconds kRetryStep{2'000};
    // Upcoming films are fetched again after this.
    static constexpr std::chrono::seconds kUpcomingAge{21'600};
    // The number of extra TV accounts used beside the main one.
    static constexpr int kMaxActiveExtras = 3;

    // Login values for the crash reporter: groups of texts to remove from reports.
    using LoginSecrets = QList<QStringList>;
    // What a sorted copy of films or series is kept under.
    struct VodSortKey
    {
        std::optional<QString> categoryId;
        VodSort sort = VodSort::newest;
        qint64 minute = 0; // the minute of a rating sort, else 0
        bool operator==(const VodSortKey &) const = default;
    };
    // The film and series views per kind, keyed by the film order.
    using KindViews = CatalogViews<VodSortKey>;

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

    // ---- State object ------------------------------------------------------------------------
    AppPhase phase() const { return m_phase; }
    bool restoring() const { return m_restoring; }
    bool keepMasterBackup() const { return m_keepMasterBackup; }
    bool profileChosen() const { return m_profileChosen; }
    // Whether the profile in use was picked (no notice).
    void setProfileChosen(bool chosen) { m_profileChosen = chosen; }
    bool backupPending() const { return m_backupTimer.has_value(); }

    // Tells every listener, then arms the automatic backup when one is due.
    void notifyListeners();
    // Arms the automatic backup when one is due (see the conditions in the .cpp).
    void backupSoon();
    // Freezes the automatic backup file. Throws StateError when the keep flag is not stored.
    QCoro::Task<void> preserveMasterBackup();
    // Deletes the automatic backup file and freezes it; false when either fails.
    QCoro::Task<bool> removeAutomaticBackup();
    // The login values of every source and account in use, made afresh on each call.
    LoginSecrets loginSecrets() const;
    // Builds the movie-database client from the stored key and hands it to the metadata.
    QCoro::Task<void> initTmdb();
    // Stores the movie-database key the user typed and builds the client again.
    QCoro::Task<void> setTmdbToken(QString text);
    // Ends a failed boot: signed out.
    void failBoot(std::exception_ptr error);
    // Opens the profile stores at start: the first profile named "Me" in the interface
    // language, the current profile (or the first) made current, its library opened, and the
    // backup armed by their changes. profileChosen follows.
    QCoro::Task<void> openProfileStores();

    // Reads the saved accounts and the extra TV accounts from the secure store.
    QCoro::Task<void> loadAccounts();

    // The preference "kidsMode".
    bool kidsMode() const;
    // The profile of the preference "profile", or none.
    std::optional<Profile> currentProfile() const;
    // The household lock, read afresh.
    bool householdLocked() const;

    // ---- Sources (activation) ----------------------------------------------------------------
    const std::shared_ptr<CatalogProvider> &provider() const { return m_provider; }
    const std::optional<ProviderConfig> &config() const { return m_config; }
    const std::optional<AccountInfo> &accountInfo() const { return m_accountInfo; }
    const std::shared_ptr<TmdbClient> &tmdb() const { return m_tmdb; }
    const std::shared_ptr<CatalogProvider> &liveProvider() const { return m_liveProvider; }
    const std::shared_ptr<CatalogProvider> &liveBase() const { return m_liveBase; }
    const std::shared_ptr<CatalogProvider> &vodProvider() const { return m_vodProvider; }
    const std::optional<AccountInfo> &vodAccountInfo() const { return m_vodAccountInfo; }
    const QList<SavedAccount> &liveExtras() const { return m_liveExtras; }
    const QHash<QString, std::optional<AccountInfo>> &extraInfo() const { return m_extraInfo; }
    const QSet<QString> &extrasDown() const { return m_extrasDown; }
    int extrasInUse() const { return m_extrasInUse; }
    const QList<SavedAccount> &savedAccounts() const { return m_savedAccounts; }
    bool signingOut() const { return m_signingOut; }

    // The live source in use; the examples or the empty source themselves; else none.
    std::shared_ptr<CatalogProvider> live() const;
    // The films-and-series source: the examples, the film source, the empty source, or none.
    std::shared_ptr<CatalogProvider> vod() const;
    bool vodEnabled() const { return vod() != nullptr; }
    // The active account's id in the form of SavedAccount::id; none without a description.
    std::optional<QString> activeAccountId() const;
    std::optional<QString> username() const;
    QString displayName() const;
    // The extra TV accounts in use: none while the household is locked, else the first three.
    QList<SavedAccount> activeExtras() const;
    bool extrasOn() const { return !activeExtras().isEmpty(); }

    // The scope of per-account preferences: the profile id, "|" and a digest of the account id
    // (the id itself may hold a password or a MAC address and never goes into a key name);
    // just the profile id and "|" without an account.
    static QString accountScope(const QString &profileId, const std::optional<QString> &accountId);
    // The digest of an account id used in preference key names.
    static QString accountDigest(const QString &accountId);
    // Moves per-account preferences still named by a raw account id to the digest's name.
    QCoro::Task<void> moveRawAccountScopes();

    // A new, unconnected source for a description. Throws UnsupportedOperationError for a
    // library kind this version cannot open.
    std::shared_ptr<CatalogProvider> providerFor(const ProviderConfig &config) const;
    std::shared_ptr<XtreamProvider> xtream(const XtreamCredentials &credentials) const;
    // The connection check of a source built for the description; nothing is activated.
    QCoro::Task<QList<ConnectionCheckResult>> checkSource(ProviderConfig config) const;
    // Makes the source the main one and enters ready: the only way there. A failure leaves the
    // source replaced and the catalogues forgotten, with the phase unchanged.
    QCoro::Task<void> activate(std::shared_ptr<CatalogProvider> source, bool checkAccount = true);
    // Sets the stored description of the main source (none for the examples and the empty one).
    void setConfig(std::optional<ProviderConfig> config) { m_config = std::move(config); }
    // The examples with their start flags written, checked through their account.
    QCoro::Task<void> activateExamples();
    // The empty source with its start flags written; no account check.
    QCoro::Task<void> activateEmpty();
    QCoro::Task<void> startDemo();
    // Throws StateError "Unlock the household before starting." while the household is locked.
    QCoro::Task<void> startWithoutSource();
    QCoro::Task<void> leaveExamples();
    QCoro::Task<void> startFree();
    bool examplesByDefault() const;
    // The extra TV account a merged channel comes from; "" otherwise.
    QString accountOf(const MediaItem &channel) const;
    // The channel and its copies in the other accounts.
    QList<MediaItem> sourcesFor(const MediaItem &channel) const;

    // Steps of the activation that account operations use on their own.
    void reset();
    void clearKind(MediaKind kind);
    QCoro::Task<void> restoreLive();
    void setLive(std::shared_ptr<CatalogProvider> base);
    std::shared_ptr<CatalogProvider> withExtras(std::shared_ptr<CatalogProvider> base) const;
    QCoro::Task<void> restoreVod();
    QCoro::Task<void> carryKidsVideos();
    void lockNewExtraGroups(const QList<Category> &categories);
    // Rebuilds the Xtream sources after the user agent or the live format changed.
    QCoro::Task<void> applyPlaybackSettings();

    // ---- Catalogue loading -------------------------------------------------------------------
    // Loads the kind when needed. Returns at once while it loads or is loaded (unless forced);
    // otherwise once the load has settled. A forced load (a refresh the user asked for) that
    // fails throws its error after the state is updated; the catalogue it had stays.
    QCoro::Task<void> ensureLoaded(MediaKind kind, bool force = false);
    LoadState stateOf(MediaKind kind) const { return m_loadStates.value(kind, LoadState::idle); }
    std::optional<QString> errorOf(MediaKind kind) const;
    void refresh() { notifyListeners(); }
    // The kind's items with the Kids rule for films and series: a shared copy of the same list
    // (same constData()) while its inputs stay the same.
    QList<MediaItem> itemsOf(MediaKind kind);
    QList<Category> categoriesOf(MediaKind kind) const;
    std::optional<MediaItem> byKey(const QString &key) const;
    QList<MediaItem> parentCatalogue(MediaKind kind) const { return m_items.value(kind); }
    QList<Category> parentCategories(MediaKind kind) const { return m_categories.value(kind); }
    // A number that changes whenever the kind's unfiltered items are replaced or cleared.
    quint64 catalogVersion(MediaKind kind) const { return m_catalogVersion.value(kind); }
    QCoro::Task<void> clearCache();
    QCoro::Task<void> ensureUpcoming();
    const QList<MediaItem> &upcoming() const { return m_upcoming; }
    bool upcomingLoading() const { return m_upcomingLoading; }
    const std::optional<QDateTime> &upcomingAt() const { return m_upcomingAt; }
    bool nothingAddedYet() const;
    QString remoteContentScope() const;
    TextSet remoteVodPicks() const;
    TextSet remoteCategoryPicks() const;
    // The channels Kids mode allows, in catalogue order.
    QList<MediaItem> kidChannels() const;
    // Puts a catalogue into the state (does not notify).
    void applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items);
    // The same with the items' lookup made before (on a worker).
    void applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items, CatalogLookup lookup);
    // The list a search of the kind covers (its version and items).
    QPair<quint64, QList<MediaItem>> searchList(MediaKind kind);

    // ---- Channel lists, groups and film ordering ---------------------------------------------
    // The channels live views may show, in catalogue order: in Kids mode the allowed ones, else
    // all but the hidden ones and those of locked groups.
    QList<MediaItem> liveChannels();
    // The shown channels of one group in the user's order (locked groups are the views' test).
    QList<MediaItem> liveIn(const QString &groupId);
    // Every channel of one group in the user's order.
    QList<MediaItem> channelsInOrder(const QString &groupId);
    // The groups live views offer: not hidden; in Kids mode only those with an allowed channel.
    QList<Category> liveGroups();
    // Every live group: the region's own groups, then the nearby ones, then the rest, and the
    // saved group order over that.
    QList<Category> allLiveGroupsOrdered();
    QList<MediaItem> favouriteChannels();
    QList<MediaItem> recentChannels();
    QList<MediaItem> catchupChannels();
    bool isLockedGroup(const std::optional<QString> &groupId) const;
    // The caller asks for the parent PIN first.
    void unlockGroups();
    // Locks the locked groups again (no notice).
    void relockGroups() { m_groupsUnlocked = false; }
    QCoro::Task<void> hideChannel(MediaItem channel);
    QCoro::Task<void> unhideAllChannels();
    // Names of the TV accounts whose channels failed to load; empty without extra accounts.
    QStringList liveDown() const;
    QList<MediaItem> itemsIn(MediaKind kind, const std::optional<QString> &categoryId);
    // The kind's items (or one category's) in the stored film order; kept per order until the
    // catalogue changes (the rating order at most a minute).
    QList<MediaItem> sortedVod(MediaKind kind, const std::optional<QString> &categoryId = std::nullopt);
    void sortVod(QList<MediaItem> &items, VodSort sort);
    // The first 30 of sortedVod(kind); the same list object while its inputs stay the same.
    QList<MediaItem> recentlyAdded(MediaKind kind);
    // The year field, else the year in the name; 0 when none.
    int yearOf(const MediaItem &item);
    // Whether the title and year keys of the kind's current catalogue are ready.
    bool sortKeysReady(MediaKind kind) const
    {
        return m_sortKeys.contains(kind) && m_sortKeys.value(kind).version == catalogVersion(kind);
    }
    // Whether Kids mode's allowed set or the parent lock keeps a channel from being played now.
    bool channelKeptAway(const MediaItem &channel);

    // ---- Film-and-series source --------------------------------------------------------------
    // Makes the source the film-and-series source as it is, without loading anything.
    void setVodSource(std::shared_ptr<CatalogProvider> source) { m_vodProvider = std::move(source); }

    // ---- Accounts and sign-in ----------------------------------------------------------------
    // A login received from another device, to be remembered under its name.
    struct ExtraLogin
    {
        ProviderConfig source;
        QString name;
    };
    // A reached source: its description (an Xtream one rebuilt from the login reached), the
    // source and its account state; unencrypted when an https address was reached over http.
    struct Reached
    {
        ProviderConfig config;
        std::shared_ptr<CatalogProvider> source;
        std::optional<AccountInfo> account;
        bool unencrypted = false;
    };
    struct ReachedLogin
    {
        XtreamCredentials credentials;
        std::shared_ptr<XtreamProvider> source;
        std::optional<AccountInfo> account;
        bool unencrypted = false;
    };
    // How long an extra account's check and the film-offer questions may take.
    static constexpr std::chrono::milliseconds kAccountCheckLimit{20'000};
    // How long each step of the look at an https server's secure link may take.
    static constexpr std::chrono::milliseconds kTlsProbeLimit{10'000};
    // What the screens say while the main source runs over plain http after its https address
    // offered no secure link.
    static QString unencryptedLinkNotice();

    // Signs in and makes the source the main one (tracked). Throws StateError while locked.
    QCoro::Task<void> loginSource(ProviderConfig config, std::optional<QString> name = std::nullopt);
    QCoro::Task<Reached> reachSource(ProviderConfig config);
    // Reaches an Xtream login. An https address is tried over http only when its server offers
    // no TLS at all (the port is closed to it or answers plain HTTP); a certificate that does not
    // verify, a time-out or any other failure is passed on, so a password never goes out in
    // clear because a link was intercepted.
    QCoro::Task<ReachedLogin> reach(XtreamCredentials credentials);
    QCoro::Task<void> rememberSource(ProviderConfig config, std::optional<QString> name);
    // Runs an operation that a sign-out waits for; throws StateError "Sign-out is in progress."
    // while one runs.
    QCoro::Task<void> accountOperation(std::function<QCoro::Task<void>()> operation);
    QCoro::Task<void> logout();
    QCoro::Task<void> switchAccount(SavedAccount account);
    QCoro::Task<void> removeAccount(SavedAccount account);
    QCoro::Task<void> updateSourceAccount(SavedAccount account, QString name, ProviderConfig config);
    QCoro::Task<void> addLiveExtraSource(ProviderConfig config, QString name);
    QCoro::Task<void> removeLiveExtra(SavedAccount account);
    QCoro::Task<void> checkLiveExtras();
    QCoro::Task<void> retryLive();
    QCoro::Task<void> setVod(QString mode, std::optional<XtreamCredentials> creds = std::nullopt);
    QCoro::Task<void> setVodSource(ProviderConfig config);
    QCoro::Task<void> rememberVodOnAccount(QString mode, std::optional<XtreamCredentials> creds,
                                           std::optional<ProviderConfig> library = std::nullopt);
    QCoro::Task<bool> mainLoginHasVod();
    std::optional<XtreamCredentials> copyableLogin() const;
    QList<SavedAccount> copyableAccounts() const;
    QCoro::Task<void> rememberCopiedUsers(QString name, QList<ExtraLogin> logins);
    // The main source was reached over http after its https address offered no secure link.
    bool unencryptedLink() const { return m_unencryptedLink; }
    int accountOperationsRunning() const;

private:
    QCoro::Task<void> loginSteps(ProviderConfig config, std::optional<QString> name);
    QCoro::Task<void> switchSteps(SavedAccount account);
    QCoro::Task<void> updateSteps(SavedAccount account, QString name, ProviderConfig config);
    QCoro::Task<void> copiedUsersSteps(QString name, QList<ExtraLogin> logins);
    QCoro::Task<void> saveSavedAccounts();
    bool m_unencryptedLink = false;

public:
    // ---- Household and backup ----------------------------------------------------------------
    // Wipes accounts, profiles, Kids settings and the PIN; false (nothing wiped) when the
    // automatic backup or the household lock cannot be cleared.
    QCoro::Task<bool> signOutAndForget(bool keepMasterBackup = false);
    // Restores a found backup and starts the program again; this run then writes no store.
    QCoro::Task<void> restoreBackup(FoundBackup found);

public:
    // ---- Fields other operations keep (lists, reminders, playables) ---------------------------
    bool groupsUnlocked() const { return m_groupsUnlocked; }

    // ---- sign-in ----
    // The first-run notice's accept: "noticeAccepted", "remoteGuidePending" and "firstSetupOwed"
    // are set, then every listener is told. Accepting twice leaves the same settings.
    QCoro::Task<void> acceptFirstRunNotice();
    bool noticeAccepted() const;
    // Whether the examples may be offered: no household lock, no saved account, and no main
    // source yet or nothing added yet.
    bool examplesAllowed() const;
    // Whether the main source is the built-in examples.
    bool showingExamples() const;
    // Whether a sign-in now runs the first set-up: the profile set-up is not done and the
    // first-run notice left it owed.
    bool firstSetupDue() const;
    // Whether automatic profile backups exist on this device.
    bool backupsSupported() const;
    // The household PIN; none when there is none or it cannot be read.
    QCoro::Task<std::optional<QString>> householdPin();
    // Clears the household lock; false when that was not stored.
    QCoro::Task<bool> clearHouseholdLock();
    // The first login of the JSON login file at an https ".json" address, or none; a login file
    // with an incomplete entry raises its FormatError.
    QCoro::Task<std::optional<ProviderConfig>> loginFromJsonAddress(QString text);
    // True while the sign-in page runs a first set-up; the update notices wait meanwhile.
    bool firstSetupBusy() const { return m_firstSetupBusy; }
    void setFirstSetupBusy(bool on);

private:
    std::unique_ptr<class LoginFileFetch> m_loginFiles;
    bool m_firstSetupBusy = false;

public:
    // ---- Player page ----
    // What a full-screen player page starts with, read once when it starts.
    PlayerStartSettings playerStartSettings() const;
    // The process-wide player sound ("playerVolume", "playerMuted").
    PlayerVolumePreferences playerVolume() const;
    // Stores the player sound; not awaited, a failed write changes nothing.
    void storePlayerVolume(double volume, bool muted);
    // Stores the picture size ("videoFit"); not awaited.
    void storeVideoFit(QString fit);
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
    // The first-run questions: whether the language was asked ("languageAsked", or the notice
    // accepted before it existed) and whether the notice was accepted; false before the
    // settings are open.
    bool languageAsked() const;
    // Keeps the interface language as it is and goes on to the notice.
    QCoro::Task<void> confirmLanguageAsked();
    // The stored region's code once the settings are open ("OTHER" for none of the list).
    std::optional<QString> regionCode() const;
    KidsCatalogue &kidsCatalogue() const { return *m_kidsCatalogue; }

private:
    QCoro::Task<void> startServices();
    void applyStoredTheme();
    QCoro::Task<void> chooseStart();
    QCoro::Task<void> checkAccountAfterBoot(std::shared_ptr<CatalogProvider> source);
    std::unique_ptr<KidsCatalogue> m_kidsCatalogue;
    std::optional<QString> m_bootError;
    bool m_bootRunning = false;
    bool m_servicesStarted = false;
public:
    // ---- live groups ----
    // The group list of a channel view: the built-in groups in the view's order (favourites,
    // recent and catch-up only when they hold a channel, all channels always), then the offered
    // live groups in their order, without any whose id is a built-in one. Kept until the
    // catalogue, the hidden or locked sets, the unlock, the lists or Kids mode change.
    QList<LiveGroup> liveGroupList(LiveGroupOrder order);
    // The channels a view shows for a group id: the built-in lists (all channels and catch-up
    // without locked groups' channels), else the group's visible channels in the saved order.
    QList<MediaItem> liveGroupChannels(const QString &groupId);
    // The English label for a group id: the built-in one, else the first live category's name
    // with that id, else "Channels".
    QString liveGroupTitle(const QString &groupId);
    // The name of the channel's live group, or none.
    std::optional<QString> liveGroupName(const MediaItem &channel);
    // The badge kind of a channel, from its group's name and its own; kept per group and name.
    ChannelCategory liveChannelCategory(const MediaItem &channel);

private:
    struct LiveGroupsCache;
    LiveGroupsCache &liveGroupsCache();
    std::shared_ptr<LiveGroupsCache> m_liveGroups;

public:
    // ---- live views ----
    // Every channel as a playable with the entry at the index resolved, and that index: copies
    // of one channel (equal keys) stay apart. An index outside the list takes the first entry.
    QCoro::Task<QPair<QList<Playable>, int>> resolveLivePlaylistAt(QList<MediaItem> channels, int index);
    // Adds the channel to the Top picks channels and makes them the picks' source, each write
    // awaited before the next, then notifies; false when a write failed.
    QCoro::Task<bool> pickChannelForTopPicks(MediaItem channel);
    // The same for the channel's live group: the picks' groups and source.
    QCoro::Task<bool> pickGroupForTopPicks(QString groupId);

private:
    // Awaits the write of a Top picks list, then stores `source` as the picks' source and notifies.
    QCoro::Task<bool> finishTopPicksWrite(QCoro::Task<bool> listWrite, QString source);

Q_SIGNALS:
    // The state changed in a way a screen shows.
    void changed();

private:
    struct LiveChannelsCache
    {
        quint64 version = 0; // of the unfiltered channel list
        TextSet hiddenGroups;
        TextSet hiddenChannels;
        QList<MediaItem> channels;
    };
    struct KidsVodEntry
    {
        quint64 sourceVersion = 0; // of the unfiltered list
        TextSet allowed;
        QList<MediaItem> result;
        quint64 version = 0; // of result
    };
    struct KidsLiveEntry
    {
        quint64 sourceVersion = 0;
        TextSet keys;
        TextSet groups;
        QList<MediaItem> result;
        quint64 version = 0;
    };

    // ---- Steps of catalogue loading ----
    struct Fetched
    {
        QList<Category> categories;
        QList<MediaItem> items;
    };
    QCoro::Task<Fetched> fetchWithRetry(MediaKind kind, std::shared_ptr<CatalogProvider> source, int attempts = 3);
    QCoro::Task<void> refreshInBackground(MediaKind kind, std::shared_ptr<CatalogProvider> source);
    QCoro::Task<void> refreshLater(MediaKind kind, std::shared_ptr<CatalogProvider> source);
    QCoro::Task<void> backupLater(quint64 id);
    bool isCurrent(MediaKind kind, const CatalogProvider *source) const;
    std::shared_ptr<CatalogProvider> sourceOf(MediaKind kind) const;
    static QString loadErrorText(const std::exception_ptr &error);
    bool kidsVod(MediaKind kind) const;
    void writeCache(MediaKind kind, const CatalogProvider &source, const QList<Category> &categories,
                    const QList<MediaItem> &items) const;
    quint64 nextVersion() { return ++m_versions; }
    const KidsLiveEntry &kidsLive();

    QCoro::Task<void> writeStartFlags(bool examples);

    // ---- Steps of channel lists and film ordering ----
    struct SortKeys
    {
        quint64 version = 0; // of the list they were made for
        QHash<QString, int> years;     // by item key
        QHash<QString, QString> titles; // lower-cased clean titles, by item key
    };
    struct GroupsCache
    {
        quint64 version = 0; // of the unfiltered channel list
        QString inputs;      // region, orders, hidden groups, Kids set
        QList<Category> groups;
    };
    static SortKeys makeSortKeys(const QList<MediaItem> &items);
    // Starts the duplicate map and the sort keys of a new catalogue on a worker.
    void prepareLists(MediaKind kind, quint64 version);
    QCoro::Task<void> prepareListsLater(MediaKind kind, quint64 version, QList<MediaItem> items);
    const SortKeys &sortKeys(MediaKind kind);
    QList<MediaItem> withoutLocked(const QList<MediaItem> &channels) const;
    bool lockedAway(const MediaItem &channel) const;
    KindViews &views(MediaKind kind) { return m_catalogViews[kind]; }
    qint64 ratingMinute(VodSort sort) const;

    // ---- Steps of the state object ----
    bool backupAllowed() const;
    bool mainSourceIsExamplesOrEmpty() const;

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
    std::optional<quint64> m_backupTimer; // the pending automatic backup's number
    quint64 m_backupTimers = 0;
    bool m_restoring = false;
    bool m_keepMasterBackup = false;
    bool m_profileChosen = true;
    std::unique_ptr<EpgService> m_epg;
    std::unique_ptr<GuideIndex> m_guide;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<DesktopRecorder> m_recorder;
    std::unique_ptr<ReminderScheduler> m_reminderScheduler;
    std::function<std::unique_ptr<ParentRemoteRequests>(SettingsStore &)> m_makeParentRequests;
    std::function<std::unique_ptr<FamilyRemote>(LuroLink &)> m_makeFamilyRemote;
    std::function<std::unique_ptr<FamilyPush>(LuroLink &)> m_makeFamilyPush;
    std::function<std::shared_ptr<TmdbClient>(const QString &)> m_makeTmdb;

    AppPhase m_phase = AppPhase::booting;
    std::shared_ptr<CatalogProvider> m_provider;
    std::optional<ProviderConfig> m_config;
    std::optional<AccountInfo> m_accountInfo;
    std::shared_ptr<TmdbClient> m_tmdb;
    QString m_tmdbKey; // for the crash reporter's secrets
    bool m_followingStores = false;
    QHash<MediaKind, QList<Category>> m_categories;
    QHash<MediaKind, QList<MediaItem>> m_items;
    QHash<MediaKind, LoadState> m_loadStates;
    QHash<MediaKind, QString> m_loadErrors;
    // Item keys to items: one map per kind from the item id to its place in the kind's items
    // (the last of equal ids wins); upcoming films apart.
    QHash<MediaKind, ItemPositions> m_itemsByKey;
    QHash<QString, MediaItem> m_upcomingByKey; // by item key
    std::shared_ptr<CatalogProvider> m_liveProvider;
    std::shared_ptr<CatalogProvider> m_liveBase;
    QList<SavedAccount> m_liveExtras;
    QHash<QString, std::optional<AccountInfo>> m_extraInfo;
    QSet<QString> m_extrasDown;
    int m_extrasInUse = 0;
    std::shared_ptr<CatalogProvider> m_vodProvider;
    std::optional<AccountInfo> m_vodAccountInfo;
    QList<SavedAccount> m_savedAccounts;
    bool m_signingOut = false;
    QList<SharedOutcome<>> m_accountOperations;
    std::optional<LiveChannelsCache> m_liveChannelsCache;
    bool m_groupsUnlocked = false;
    QList<MediaItem> m_upcoming;
    bool m_upcomingLoading = false;
    std::optional<QDateTime> m_upcomingAt;
    QHash<MediaKind, KidsVodEntry> m_kidsVodCache;
    QHash<MediaKind, KindViews> m_catalogViews;
    QHash<MediaKind, QPair<QString, QList<MediaItem>>> m_recentlyAddedCache;
    QHash<MediaKind, QHash<QString, int>> m_yearCache; // per kind, by item key

    // Channel lists, playables and reminders.
    QHash<MediaKind, SortKeys> m_sortKeys;
    std::optional<GroupsCache> m_groupsCache;

    // Versions of the item lists (see catalogVersion); never reused.
    QHash<MediaKind, quint64> m_catalogVersion;
    quint64 m_versions = 0;
    std::optional<KidsLiveEntry> m_kidsLive;
};

// A failure of a state operation the user started; the message is the sentence shown.
class StateError : public LuroError
{
public:
    using LuroError::LuroError;
};
