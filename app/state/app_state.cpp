/*
 * Builds the program's one state object in dependency order: stores and services first, then the
 * feature owners, which receive the state itself. Services the caller left out get a fallback, so
 * their accessors have an object to hand out. The family remote, the family push and the guide
 * index wait for their first use. Changes are told through notifyListeners(), which also arms the
 * backup. openProfileStores() brings up the profile and then its library, and failBoot() records a
 * start that failed.
 */
#include "state/app_state.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/link/link_family_push.h"
#include "services/link/link_family_remote.h"
#include "services/link/luro_link.h"
#include "services/link/parent_remote_requests.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/playback/platform_reminder_scheduler.h"
#include "services/recording/desktop_recorder.h"
#include "services/settings/settings_errors.h"
#include "services/settings/settings_store.h"
#include "services/signin/login_file_fetch.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/kv_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "services/storage/storage_health.h"
#include "services/updates/crash_reporter.h"
#include "services/updates/update_service.h"
#include "state/absent_services.h"
#include "state/accounts.h"
#include "state/appearance.h"
#include "state/backups.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/first_run.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/movie_database.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "state/reviewed_kids_content.h"
#include "state/sign_in_secrets.h"
#include "state/sources.h"
#include "state/title_search.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"

#include <QTimer>

// Defaulted here and not in the header, because the header only forward-declares the services held
// by unique_ptr, and destroying those needs their complete types.
AppStateParts::AppStateParts() = default;
AppStateParts::~AppStateParts() = default;
AppStateParts::AppStateParts(AppStateParts &&) noexcept = default;
AppStateParts &AppStateParts::operator=(AppStateParts &&) noexcept = default;

namespace {

std::shared_ptr<SecureStore> programSecureStore()
{
    auto *service = PlatformServices::get<SecureStorageService>(PlatformServices::Slot::SecureStorage);
    return service ? service->store() : nullptr;
}

// The fallback type must derive from T and be default-constructible. It is made only when nothing
// was given, so the result is never null.
template<typename T, typename Absent>
std::unique_ptr<T> orAbsent(std::unique_ptr<T> given)
{
    if (given)
        return given;
    return std::make_unique<Absent>();
}

} // namespace

// The clock and timers are kept as bare pointers, so those passed in must outlive the state.
AppState::AppState(AppStateParts parts, QObject *parent)
    : QObject(parent),
      m_clock(parts.clock ? parts.clock : &Clock::system()),
      m_timers(parts.timers ? parts.timers : &Timers::system())
{
    // May stay null. The settings then get a store in memory, while the backup further down gets
    // the null itself.
    std::shared_ptr<SecureStore> secure = parts.secure ? parts.secure : programSecureStore();
    m_storageHealth = std::make_unique<StorageHealth>();
    // Without a secure store sign-ins live for this run only; the backup then counts as
    // unsupported, as it is given none.
    m_settings = std::make_unique<SettingsStore>(
        secure ? secure : std::make_shared<MemorySecureStore>(), *m_clock,
        parts.preferencesPath.isEmpty() ? PreferencesStore::defaultPath() : parts.preferencesPath);
    m_metadata = orAbsent<MetadataService, AbsentMetadata>(std::move(parts.metadata));
    m_library = std::make_unique<LibraryStore>(*m_clock, LibraryStore::Options{});
    m_profiles = std::make_unique<ProfileStore>(*m_clock);
    SettingsStore *settings = m_settings.get();
    m_backup = std::make_unique<ProfileBackup>(
        secure, [settings] { return settings->preferences(); }, *m_clock, std::move(parts.backupPlatform));
    // A link passed in is taken as it is; only one made here is given the state's clock and
    // timers.
    if (parts.link) {
        m_link = std::move(parts.link);
    } else {
        LinkPlatform linkPlatform;
        linkPlatform.clock = m_clock;
        linkPlatform.timers = m_timers;
        m_link = std::make_unique<LuroLink>(settings, std::move(linkPlatform));
    }
    m_epg = std::make_unique<EpgService>(*m_clock);
    m_updates = orAbsent<UpdateService, AbsentUpdates>(std::move(parts.updates));
    m_crashReporter = orAbsent<CrashReporter, AbsentCrashReporter>(std::move(parts.crashReporter));
    m_recorder = orAbsent<DesktopRecorder, AbsentRecorder>(std::move(parts.recorder));
    m_reminderScheduler = orAbsent<ReminderScheduler, PlatformReminderScheduler>(std::move(parts.reminderScheduler));
    m_kidsCatalogue = orAbsent<KidsCatalogue, AbsentKidsCatalogue>(std::move(parts.kidsCatalogue));
    if (parts.kidsContent)
        m_kidsContent = parts.kidsContent(*m_settings);
    // Covers both an absent maker and a maker that returned null. The settings must exist before
    // either kind is made.
    if (!m_kidsContent)
        m_kidsContent = std::make_unique<ReviewedKidsContent>(*m_settings);
    m_parentRequests = std::make_unique<ParentRemoteRequests>(m_settings->grownUpsPin(), *m_clock);
    // The push service is fetched inside the callback, so it is made at the first request that
    // passes the test and not here, where its maker is not stored yet. A request begun outside
    // Kids mode or under the household lock pushes nothing.
    m_parentRequests->setOnBegin([this](const QString &id) {
        if (kidsMode() && !householdLocked())
            familyPush().request(id);
    });
    m_makeFamilyRemote = std::move(parts.familyRemote);
    m_makeFamilyPush = std::move(parts.familyPush);
    // From here on each owner receives a state that is only partly built. An owner's constructor
    // may use the services above and the owners made before it; the accessor of a later one would
    // dereference a null pointer. Check the constructors before changing this order.
    m_reminders = std::make_unique<Reminders>(*this);
    m_search = std::make_unique<CatalogueSearch>(*this);
    m_guideAccess = std::make_unique<GuideAccess>(*this);
    m_kids = std::make_unique<KidsMode>(*this);
    m_appearance = std::make_unique<Appearance>(*this);
    m_viewers = std::make_unique<Viewers>(*this);
    m_playables = std::make_unique<Playables>(*this);
    m_accounts = std::make_unique<Accounts>(*this);
    m_catalogues = std::make_unique<Catalogues>(*this);
    m_liveLists = std::make_unique<LiveLists>(*this);
    // The phase has no public setter, so Sources writes it through this callback, as Backups does
    // with the restoring flag. Neither callback emits changed(), so whoever uses one has to send
    // the notice separately.
    m_sources = std::make_unique<Sources>(*this, [this](AppPhase phase) { m_phase = phase; });
    m_backups = std::make_unique<Backups>(*this, [this](bool on) { m_restoring = on; });
    m_firstRun = std::make_unique<FirstRun>(*this);
    m_movieDatabase = std::make_unique<MovieDatabase>(*this, std::move(parts.tmdbClient));

    // Connected only after the owners exist, because notifyListeners() uses m_backups.
    connect(m_updates.get(), &UpdateService::offerChanged, this, &AppState::notifyListeners);
    // Asked afresh for every report: the values of the sign-ins in use at that moment.
    m_crashReporter->setSecrets([this] { return loginSecrets(); });
}

AppState::~AppState()
{
    // Runs before any member is destroyed, so a suspended operation that tests its token on
    // resuming stops there instead of going on with the state.
    m_life.cancel();
}

// ---- Owned services made on first use ------------------------------------------------------

namespace {

// The service in the slot, made on first use by its maker or else as the program's own.
template<typename T, typename Arg, typename Own>
T &madeOnce(std::unique_ptr<T> &slot, const std::function<std::unique_ptr<T>(Arg &)> &make, Arg &arg, Own own)
{
    // The slot is filled once and the same object is returned from then on. The own maker runs
    // only when the given one is empty or returns null.
    if (!slot) {
        slot = make ? make(arg) : nullptr;
        if (!slot)
            slot = own();
    }
    return *slot;
}

} // namespace

ParentRemoteRequests &AppState::parentRequests()
{
    return *m_parentRequests;
}

FamilyRemote &AppState::familyRemote()
{
    return madeOnce(m_familyRemote, m_makeFamilyRemote, *m_link, [this] {
        return std::make_unique<LinkFamilyRemote>(*m_link, m_settings->secureStore(), *m_timers);
    });
}

FamilyPush &AppState::familyPush()
{
    return madeOnce(m_familyPush, m_makeFamilyPush, *m_link, [this] {
        return std::make_unique<LinkFamilyPush>(*m_link, m_settings->secureStore(), *m_clock);
    });
}

GuideIndex &AppState::guide()
{
    if (!m_guide) {
        // The certificate setting is passed as a function, so each call reads it afresh and a
        // change needs no new index.
        SettingsStore *settings = m_settings.get();
        m_guide = std::make_unique<GuideIndex>(
            [settings] { return settings->playback().allowInvalidHomeCertificates(); }, *m_clock);
    }
    return *m_guide;
}

// ---- Reads of the settings -----------------------------------------------------------------

bool AppState::kidsMode() const
{
    return m_settings->kids().kidsMode();
}

std::optional<Profile> AppState::currentProfile() const
{
    const std::optional<QString> id = m_settings->currentProfile();
    if (!id)
        return std::nullopt;
    // None also results when the stored id matches no profile; openProfileStores() relies on this
    // to fall back to the first one.
    return m_profiles->byId(*id);
}

bool AppState::householdLocked() const
{
    return m_settings->setup().savedAccountsLocked();
}

// ---- Notices ------------------------------------------------------

void AppState::notifyListeners()
{
    // Directly connected slots run to their end inside this emit, before the backup is armed. A
    // slot that calls notifyListeners() unconditionally would therefore recurse without end.
    Q_EMIT changed();
    m_backups->backupSoon();
}

// ---- Crash-report secrets and the movie-database client ------------------------------------

AppState::LoginSecrets AppState::loginSecrets() const
{
    LoginSecrets out;
    // Takes the group by value and drops its empty texts: {"", "user", ""} is added as {"user"},
    // while {"", ""} adds nothing.
    auto add = [&out](QStringList group) {
        group.removeAll(QString());
        if (!group.isEmpty())
            out << group;
    };
    const std::shared_ptr<CatalogProvider> &main = m_sources->provider();
    const std::shared_ptr<CatalogProvider> &vod = m_sources->vodProvider();
    if (main)
        add(SignInSecrets::ofSource(*main));
    if (m_sources->config())
        add(SignInSecrets::ofConfig(*m_sources->config()));
    // Films may come from the main source object itself, whose values are already in the list.
    if (vod && vod != main)
        add(SignInSecrets::ofSource(*vod));
    // Goes through the whole list of extras and not activeExtras(), so the household lock and the
    // limit of three do not leave a login out. With five extras stored, all five are covered.
    for (const QList<SavedAccount> *accounts : {&m_accounts->savedAccounts(), &m_accounts->liveExtras()}) {
        for (const SavedAccount &account : *accounts) {
            add(SignInSecrets::ofConfig(account.source()));
            if (account.vodLogin())
                add(SignInSecrets::ofXtream(*account.vodLogin()));
            if (account.vodSource())
                add(SignInSecrets::ofConfig(*account.vodSource()));
        }
    }
    if (!m_movieDatabase->key().isEmpty())
        out << QStringList{m_movieDatabase->key()};
    return out;
}

// ---- Start and failure ---------------------------------------------------------------------

void AppState::failBoot(std::exception_ptr error)
{
    // Signed out, but held at the failure: the stores that did not open would drop every change.
    m_bootRunning = false;
    // The error text and the phase are both set before the notice, so a screen refreshed by it
    // sees them together.
    m_bootError = friendlyError(error);
    m_phase = AppPhase::loggedOut;
    notifyListeners();
}

QCoro::Task<void> AppState::openProfileStores()
{
    // The token is a local of the coroutine, so it can be tested after a wait without touching the
    // state, which may be gone by then. Keep each test ahead of the next use of a member.
    const CancelToken alive = m_life.token();
    m_backups->readKeepFlag();
    auto init = m_profiles->init(Luro::tr(QStringLiteral("Me")));
    co_await std::move(init);
    alive.throwIfCancelled();

    // The stored choice wins, else the first profile: with "b" stored but only "a" and "c"
    // present, "a" is taken. With no profile at all the function ends early, leaving the library
    // unopened and the chosen flag untouched.
    std::optional<Profile> profile = currentProfile();
    if (!profile && !m_profiles->all().isEmpty())
        profile = m_profiles->all().constFirst();
    if (!profile)
        co_return;
    // A profile without a palette of its own takes over the one in the settings; Kids profiles are
    // left as they are.
    if (!profile->palette() && !profile->kids()) {
        ProfileChanges changes;
        changes.palette = m_settings->looks().palette();
        auto save = m_profiles->save(profile->copyWith(changes, *m_clock));
        co_await std::move(save);
        alive.throwIfCancelled();
        // Reads the profile back so that the steps below work with what the store now holds; the
        // earlier copy serves if it is not found.
        profile = m_profiles->byId(profile->id()).value_or(*profile);
    }
    auto current = m_settings->setCurrentProfile(profile->id());
    co_await std::move(current);
    alive.throwIfCancelled();
    // Must come before init(), since it names the profile whose library is opened.
    auto use = m_library->useProfile(profile->storeSuffix());
    co_await std::move(use);
    alive.throwIfCancelled();
    auto open = m_library->init();
    co_await std::move(open);
    alive.throwIfCancelled();

    // This function can run again after a failed boot, and a second connect would call
    // backupSoon() twice for each change. On the first run, connecting this late also keeps the
    // palette save above from arming the backup through these connections.
    if (!m_followingStores) {
        m_followingStores = true;
        connect(m_library.get(), &LibraryStore::changed, m_backups.get(), &Backups::backupSoon);
        connect(m_profiles.get(), &ProfileStore::changed, m_backups.get(), &Backups::backupSoon);
    }
    // One profile leaves nothing to pick, and Kids mode asks for no pick either. With three
    // profiles outside Kids mode the flag is false.
    m_viewers->setProfileChosen(kidsMode() || m_profiles->all().size() < 2);
}
