// The boot: from the first read of the settings to the first screen's phase.
#include "state/app_state.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/backup/profile_backup.h"
#include "services/device_country.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/guide/no_spoilers.h"
#include "services/kids/kids_catalogue.h"
#include "services/recording/desktop_recorder.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/stalker_auth_exception.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "services/updates/crash_reporter.h"
#include "services/updates/update_service.h"
#include "state/accounts.h"
#include "state/appearance.h"
#include "state/backups.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/movie_database.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"

#include <QPointer>

namespace {

// How long a channel's guide waits for a first full-guide load before asking the source.
constexpr std::chrono::seconds kGuideWait{15};

// The address a recording of the channel records from; none while the channel is not loaded.
// How long a recording's first address waits for the first live catalogue load to end, and how
// often it looks.
constexpr std::chrono::seconds kFirstLiveLoadWait{60};
// At this pace a full wait of 60 seconds takes about 240 looks.
constexpr std::chrono::milliseconds kLiveLoadLook{250};

// Finds the address for a recording when it is needed, or none if the channel is unknown or the
// AppState has gone. The flag is shared by all recordings, so once one wait is over later calls go
// straight to the channel.
QCoro::Task<std::optional<QString>> recordingUrl(QPointer<AppState> state, std::shared_ptr<bool> liveLoadOver,
                                                 QString channelKey)
{
    if (!state)
        co_return std::nullopt;
    // The stored schedule is armed before the channels have loaded: a recording that started
    // while the program was closed waits for them instead of finding no channel.
    if (!*liveLoadOver) {
        const QDateTime until = state->clock().now().addSecs(kFirstLiveLoadWait.count());
        Timers *timers = &state->timers();
        while (state) {
            // A failed load ends the wait as well, since looking longer would not bring the
            // channel. The deadline covers a load that neither succeeds nor fails.
            const LoadState load = state->catalogues().stateOf(MediaKind::live);
            if (load == LoadState::loaded || load == LoadState::failed || state->clock().now() >= until)
                break;
            co_await timers->sleep(kLiveLoadLook);
        }
        *liveLoadOver = true;
        // The AppState can go away during a sleep; the QPointer is null then and must be tested
        // before the catalogue is asked.
        if (!state)
            co_return std::nullopt;
    }
    const std::optional<MediaItem> channel = state->catalogues().byKey(channelKey);
    if (!channel)
        co_return std::nullopt;
    auto resolve = state->playables().resolveRecordingUrl(*channel);
    co_return co_await std::move(resolve);
}

// Starts the Kids video list and tells the screens once it has settled.
QCoro::Task<void> startKidsList(QPointer<AppState> state, KidsCatalogue *catalogue, KidsCatalogue::Host host)
{
    auto start = catalogue->start(std::move(host));
    co_await std::move(start);
    if (state)
        state->notifyListeners();
}

} // namespace

// Runs at most one boot at a time, and only before the first screen or after a failed boot. boot()
// is not awaited, so its exceptions reach failBoot() through the handler.
void AppState::startBoot()
{
    if (m_bootRunning || (m_phase != AppPhase::booting && !m_bootError))
        return;
    QPointer<AppState> self(this);
    detach(boot(), QStringLiteral("Start"), [self](const std::exception_ptr &error) {
        if (self)
            self->failBoot(error);
    });
}

// Clearing the error takes away one of the two conditions startBoot() accepts, so the phase must
// be set back to booting before it is called.
void AppState::retryBoot()
{
    if (!m_bootError || m_bootRunning)
        return;
    m_bootError.reset();
    m_phase = AppPhase::booting;
    notifyListeners();
    startBoot();
}

bool AppState::storesOpen() const
{
    return m_settings->ready() && m_library->ready();
}

// Opens the settings, then the services, language and profile stores, then accounts and
// recordings, and picks the first screen last. Each stage reads what earlier ones opened. The
// token is checked after the awaits because the members may be gone by then.
QCoro::Task<void> AppState::boot()
{
    if (m_bootRunning)
        co_return;
    const CancelToken alive = m_life.token();
    m_bootRunning = true;
    m_bootError.reset();
    m_phase = AppPhase::booting;

    // The full guide serves the per-channel guide; a channel waits at most kGuideWait for its
    // first load before the source is asked.
    QPointer<AppState> self(this);
    m_epg->followIndex(guide(), [self] {
        if (self)
            detach(self->guideAccess().ensureGuide(), QStringLiteral("Guide"));
    }, kGuideWait);

    // A retry after a later failure finds the settings open and does not initialise them twice.
    if (!m_settings->ready()) {
        auto init = m_settings->init();
        co_await std::move(init);
        alive.throwIfCancelled();
    }
    auto device = m_backup->checkDevice();
    co_await std::move(device);
    alive.throwIfCancelled();
    auto latestFirst = m_settings->latestFirstOnce();
    co_await std::move(latestFirst);
    alive.throwIfCancelled();

    auto services = startServices();
    co_await std::move(services);
    alive.throwIfCancelled();

    LookPreferences &looks = m_settings->looks();
    // The guess is made only while no region is stored, so a chosen one is never overwritten.
    if (!looks.region()) {
        auto region = looks.setRegion(Region::guess(deviceCountry().value_or(QString())).code);
        co_await std::move(region);
        alive.throwIfCancelled();
    }
    auto load = m_appearance->language().load(looks.language().value_or(I18n::deviceDefault()));
    co_await std::move(load);
    alive.throwIfCancelled();

    auto stores = openProfileStores();
    co_await std::move(stores);
    alive.throwIfCancelled();
    m_kids->syncKidsLock();
    KidsPreferences &kids = m_settings->kids();
    // Done once per store: recent channels that belong to the kids move to their own list. The
    // mark is written after the move, so a boot that stops in between tries the move again.
    if (!kids.kidsRecentSplit()) {
        const TextSet kidChannels = kids.kidChannels();
        m_library->moveRecentToKids(QSet<QString>(kidChannels.begin(), kidChannels.end()));
        auto mark = kids.markKidsRecentSplit();
        co_await std::move(mark);
        alive.throwIfCancelled();
    }

    setUse24HourClock(looks.clock24());
    QPointer<SettingsStore> settings(m_settings.get());
    // The installed function can outlive the settings, so it holds a QPointer and answers false
    // once they are gone.
    NoSpoilers::setIsOn([settings] { return settings && settings->guide().noSpoilers(); });
    applyStoredTheme();
    // The same correction goes to the guide service and to the full guide, so both show a
    // programme at the same time.
    const std::chrono::minutes correction(m_settings->guide().epgOffsetMins());
    m_epg->setOffset(correction);
    guide().setOffset(correction);

    auto accounts = m_accounts->loadAccounts();
    co_await std::move(accounts);
    alive.throwIfCancelled();
    // Reminders, smart recordings and the recorder are armed once per run (the reminder check's
    // first loop tells that they were).
    if (!m_reminders->started()) {
        auto reminders = m_reminders->initReminders();
        co_await std::move(reminders);
        alive.throwIfCancelled();
        auto recordings = m_reminders->initSmartRecordings();
        co_await std::move(recordings);
        alive.throwIfCancelled();
        // One flag for the whole run, shared by all the recordings that ask for an address.
        auto liveLoadOver = std::make_shared<bool>(false);
        // Set before restore() runs, because a restored recording may be due at once and needs
        // this to find its address.
        m_recorder->setUrlFor([self, liveLoadOver](QString channelKey) {
            return recordingUrl(self, liveLoadOver, std::move(channelKey));
        });
        detach(m_recorder->restore(), QStringLiteral("Recordings"));
    }
    auto tmdb = m_movieDatabase->initTmdb();
    co_await std::move(tmdb);
    alive.throwIfCancelled();

    auto start = chooseStart();
    co_await std::move(start);
    m_bootRunning = false;
}

// The services that start once per run: the crash reporter, the update service and the Kids
// video list (the slow ones are not waited for).
QCoro::Task<void> AppState::startServices()
{
    if (m_servicesStarted)
        co_return;
    // Raised before the first await, so a repeated boot does not start the services a second time.
    m_servicesStarted = true;
    const CancelToken alive = m_life.token();
    detach(m_crashReporter->start(CrashReporter::Host{m_settings->preferences(), m_clock, m_timers}),
           QStringLiteral("Crash reports"));
    const QPointer<AppState> self = this;
    // Evaluated when it is called, so it reflects the recorder at that moment; it gives false once
    // the AppState or the recorder is gone.
    auto recorderBusy = [self] { return self && self->m_recorder && self->m_recorder->busy(); };
    // The one service awaited here; the crash reporter and the Kids list run on beside the boot.
    auto updates = m_updates->start(
        UpdateService::Host{m_settings->preferences(), std::move(recorderBusy), m_clock, m_timers});
    co_await std::move(updates);
    alive.throwIfCancelled();
    detach(startKidsList(QPointer<AppState>(this), m_kidsCatalogue.get(),
                         KidsCatalogue::Host{m_settings->preferences(), m_clock}),
           QStringLiteral("Kids videos"));
}

void AppState::applyStoredTheme()
{
    const LookPreferences &looks = m_settings->looks();
    m_appearance->theme().use(kidsMode() ? m_settings->kids().kidsTheme() : looks.palette());
    const QString highlight = looks.highlight();
    // Stays empty when no highlight is stored, the stored key is unknown or its entry has no
    // colour, and that empty value is still passed on to the theme.
    std::optional<QColor> colour;
    for (const Highlight &entry : N3::highlights()) {
        if (!highlight.isEmpty() && entry.key == highlight && entry.colour)
            colour = QColor::fromRgba(*entry.colour);
    }
    m_appearance->theme().setHighlight(colour);
    m_appearance->applyLookSwitches();
    m_appearance->theme().setHighContrast(looks.highContrast());
    m_appearance->theme().setColourSafe(looks.colourSafe());
}

// Ends in one of three ways: signed out for a locked household or when nothing is set up, the
// examples or an empty source when a setup mode allows it, or the stored source activated.
QCoro::Task<void> AppState::chooseStart()
{
    const CancelToken alive = m_life.token();
    if (householdLocked()) {
        m_phase = AppPhase::loggedOut;
        notifyListeners();
        co_return;
    }
    auto read = m_settings->signIns().loadProviderConfig();
    std::optional<ProviderConfig> stored = co_await std::move(read);
    alive.throwIfCancelled();
    if (!stored) {
        const SetupPreferences &setup = m_settings->setup();
        // Any one of the three settings is enough to start without a stored source.
        if (!setup.noSourceMode() && !setup.demoMode() && !setup.examplesKept()) {
            m_phase = AppPhase::loggedOut;
            notifyListeners();
            co_return;
        }
        auto activation = m_sources->examplesByDefault() ? m_sources->activateExamples() : m_sources->activateEmpty();
        co_await std::move(activation);
        co_return;
    }
    std::shared_ptr<CatalogProvider> source = m_sources->providerFor(*stored);
    m_sources->setConfig(*stored);
    auto activation = m_sources->activate(std::move(source), false);
    co_await std::move(activation);
    alive.throwIfCancelled();
    if (!householdLocked() && !m_backups->keepMasterBackup())
        detach(m_backup->save(false, true), QStringLiteral("Backup"));
    // Neither check is awaited, so a slow server does not hold up the start. The current source is
    // passed along so that the check can tell later whether it was replaced.
    detach(checkAccountAfterBoot(m_sources->provider()), QStringLiteral("Account check"));
    detach(m_accounts->checkLiveExtras(), QStringLiteral("TV accounts"));
}

// Asks the source for its account after the start. A rejected login signs out; any other
// failure leaves the source active.
QCoro::Task<void> AppState::checkAccountAfterBoot(std::shared_ptr<CatalogProvider> source)
{
    if (!source)
        co_return;
    const CancelToken alive = m_life.token();
    bool rejected = false;
    try {
        auto ask = source->account();
        std::optional<AccountInfo> info = co_await std::move(ask);
        // If another source became active during the request, the answer belongs to the old one
        // and is dropped.
        if (alive.cancelled() || m_sources->provider() != source)
            co_return;
        m_sources->setAccountInfo(std::move(info));
        notifyListeners();
    } catch (const XtreamAuthException &) {
        // Only noted here, because a handler cannot contain the co_await that the sign-out needs.
        rejected = true;
    } catch (const StalkerAuthException &) {
        rejected = true;
    } catch (...) {
        co_return;
    }
    // The source is compared again, so a rejection of the old login cannot sign out an account
    // that was switched to meanwhile.
    if (rejected && !alive.cancelled() && m_sources->provider() == source) {
        auto signOut = m_accounts->logout();
        co_await std::move(signOut);
    }
}
