// The full-guide load of the live source, the programme on now, and the guide time settings.
#include "state/accounts.h"
#include "state/catalogues.h"
#include "state/guide_access.h"

#include "platform/clock.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/guide/epg_service_clock.h"
#include "services/guide/guide_index.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/sources/empty_provider.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "state/sources.h"

#include <algorithm>

GuideAccess::GuideAccess(AppState &state) : m_state(state) {}

GuideAccess::~GuideAccess() = default;

void GuideAccess::notify()
{
    Q_EMIT guideSettingsChanged();
    m_state.notifyListeners();
}

// Loads for the list liveChannels() gives at the moment of the call. The series recordings are
// refreshed only once the load has ended, so they work from the guide it left behind.
QCoro::Task<void> GuideAccess::ensureGuide(bool force)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    // Without a source, or with the empty placeholder provider, there is nothing to load, and the
    // series refresh is skipped as well.
    if (!source || dynamic_cast<const EmptyProvider *>(source.get()))
        co_return;
    // The token is copied into the coroutine before the first await. The state may be gone when
    // the coroutine resumes, so the token is asked before m_state is used again.
    const CancelToken alive = m_state.life();
    auto load = m_state.guide().ensure(source, m_state.liveLists().liveChannels(), force);
    co_await std::move(load);
    if (alive.cancelled())
        co_return;
    auto series = m_state.reminders().refreshSeriesRecordings();
    co_await std::move(series);
}

QCoro::Task<void> GuideAccess::guideLater(quint64 version)
{
    const CancelToken alive = m_state.life();
    auto pause = m_state.timers().sleep(kGuideDelay);
    co_await std::move(pause);
    // A catalogue that arrived during the pause has its own version. A call made for version 5
    // that wakes to find version 6 ends here without loading.
    if (alive.cancelled() || m_state.catalogues().catalogVersion(MediaKind::live) != version)
        co_return;
    auto load = ensureGuide();
    co_await std::move(load);
}

int GuideAccess::guideCatchupDays()
{
    const quint64 version = m_state.catalogues().catalogVersion(MediaKind::live);
    // The presence of the cache is tested, not its value, so a result of 0 days is remembered too
    // and the channels are not walked again.
    if (m_guideCatchupDays && m_guideCatchupDays->version == version)
        return m_guideCatchupDays->days;
    int days = 0;
    for (const MediaItem &channel : m_state.catalogues().itemsOf(MediaKind::live)) {
        // Channels without catch-up are skipped; with channels of 3 and 7 days the result is 7.
        if (channel.hasCatchup())
            days = std::max(days, channel.catchupDays());
    }
    m_guideCatchupDays = CatchupDaysCache{version, days};
    return days;
}

std::optional<EpgProgramme> GuideAccess::programmeNow(const MediaItem &channel) const
{
    return m_state.epg().nowOn(channel);
}

ListingNotifier *GuideAccess::watchListing(const MediaItem &channel)
{
    return m_state.epg().watch(channel);
}

// ---- Guide time and spoilers ---------------------------------------------------------------

QCoro::Task<void> GuideAccess::setEpgOffset(int minutes, bool byLuro)
{
    const CancelToken alive = m_state.life();
    GuidePreferences &guidePrefs = m_state.settings().guide();
    // Both settings are written before the running services take the new offset.
    auto offset = guidePrefs.setEpgOffsetMins(minutes);
    co_await std::move(offset);
    // A zero offset is never marked as automatic: setEpgOffset(0, true) stores false here, which
    // leaves dropGuideCorrectionIfMended() nothing to remove.
    auto automatic = guidePrefs.setEpgOffsetByLuro(byLuro && minutes != 0);
    co_await std::move(automatic);
    // Throws to the awaiting caller when the state has ended, where ensureGuide() just returns;
    // nothing below may then touch m_state.
    alive.throwIfCancelled();
    // The channel listings and the full guide each hold their own offset, so both must be given
    // the same one. The listings are cleared after that, and the notice comes last, so screens
    // that ask again meet the new offset.
    m_state.epg().setOffset(std::chrono::minutes(minutes));
    m_state.guide().setOffset(std::chrono::minutes(minutes));
    m_state.epg().clear();
    notify();
}

QCoro::Task<void> GuideAccess::setNoSpoilers(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().guide().setNoSpoilers(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    m_state.epg().clear();
    notify();
}

std::optional<int> GuideAccess::guideTimeOffer() const
{
    const std::optional<AccountInfo> &account = m_state.sources().accountInfo();
    // No offer is made in Kids mode, while the examples are shown, or before the account's details
    // are known. Otherwise guideCorrectionOffer() decides from the clock offset, the correction in
    // force and the declined value.
    if (m_state.kidsMode() || m_state.accounts().showingExamples() || !account)
        return std::nullopt;
    const GuidePreferences &guidePrefs = m_state.settings().guide();
    return guideCorrectionOffer(m_state.clock().now(), account->clockOffset, guidePrefs.epgOffsetMins(),
                                guidePrefs.epgOfferDeclined());
}

QCoro::Task<void> GuideAccess::acceptGuideTimeOffer(int minutes)
{
    // The true marks the correction as automatic, which is what lets dropGuideCorrectionIfMended()
    // take it away later. A correction set without the mark is left alone there.
    auto set = setEpgOffset(minutes, true);
    co_await std::move(set);
}

QCoro::Task<void> GuideAccess::declineGuideTimeOffer(int minutes)
{
    const CancelToken alive = m_state.life();
    // Only the declined value is stored. The correction in force and the loaded guide stay as they
    // are, and guideTimeOffer() passes the value on the next time it is asked.
    auto store = m_state.settings().guide().setEpgOfferDeclined(minutes);
    co_await std::move(store);
    alive.throwIfCancelled();
    notify();
}

QCoro::Task<bool> GuideAccess::dropGuideCorrectionIfMended()
{
    const GuidePreferences &guidePrefs = m_state.settings().guide();
    if (!guidePrefs.epgOffsetByLuro() || guidePrefs.epgOffsetMins() == 0)
        co_return false;
    const std::optional<AccountInfo> &account = m_state.sources().accountInfo();
    // An unknown clock offset does not count as a mended clock, so the correction stays.
    if (!account || !account->clockOffset)
        co_return false;
    // The cast cuts towards zero, so an offset just short of 11 minutes in either direction still
    // counts as 10 and the correction is dropped; from 11 minutes on it is kept.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*account->clockOffset).count();
    if (minutes < -10 || minutes > 10)
        co_return false;
    // Setting 0 also clears the automatic mark, applies the offset to both services and tells the
    // listeners, so nothing more is needed here.
    auto drop = setEpgOffset(0);
    co_await std::move(drop);
    co_return true;
}

QList<GuideHit> GuideAccess::topPicks()
{
    const SettingsStore &settings = m_state.settings();
    const LookPreferences &looks = settings.looks();
    const GuidePreferences &guidePrefs = settings.guide();
    const Region &region = looks.regionInfo();
    // The region's own group words count only once a region is stored.
    const QStringList ownWords = looks.region() ? region.ownWords : QStringList();
    const LibraryStore &library = m_state.library();
    const TextSet favourites = TextSet::fromList(library.favouriteChannels());
    // The false asks for the recent channels kept outside Kids mode, whichever mode is on.
    const TextSet recent = TextSet::fromList(library.recentChannelsFor(false).mid(0, kPicksRecentChannels));
    return m_state.guide().topPicks(region.bigMatch, region.sport, guidePrefs.picksCategories(),
                                    guidePrefs.picksChannels(), favourites, ownWords, guidePrefs.picksInterests(),
                                    recent, guidePrefs.picksSource());
}
