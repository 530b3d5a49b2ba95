// Kids mode, the look of the interface, region and language, the movie-database key, the
// guide time correction and the rebuilding of the sources after a change of playback settings.
#include "state/app_state.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/guide/epg_service_clock.h"
#include "services/guide/guide_index.h"
#include "services/kids/kids_lock.h"
#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/profile_store.h"
#include "ui/theme/n3.h"

#include <cmath>

namespace {

QCoro::Task<void> applyKidsLock(bool on)
{
    auto check = KidsLock::check();
    co_await std::move(check);
    auto apply = KidsLock::apply(on);
    co_await std::move(apply);
}

} // namespace

// Prefers the theme that ThemeState::current() reports, asked again on each call, and falls back
// on one made at first need, so callers get a usable reference either way.
ThemeState &AppState::theme()
{
    if (ThemeState *current = ThemeState::current())
        return *current;
    if (!m_ownTheme)
        m_ownTheme = std::make_unique<ThemeState>();
    return *m_ownTheme;
}

I18n &AppState::language()
{
    if (m_language)
        return *m_language;
    if (!m_ownLanguage)
        m_ownLanguage = std::make_unique<I18n>();
    return *m_ownLanguage;
}

// ---- Kids mode -----------------------------------------------------------------------------

QCoro::Task<void> AppState::enterKidsMode()
{
    // Taken before the first wait, so a cancellation that happens during the stores is seen at the
    // check below and the rest is skipped.
    const CancelToken alive = m_life.token();
    // Locks opened with unlockGroups() close again here, and withoutLocked() filters once more.
    m_groupsUnlocked = false;
    KidsPreferences &kids = m_settings->kids();
    // The palette is put aside before the mode goes on; exitKidsMode() reads it back from here.
    auto previous = kids.setKidsPrevPalette(m_settings->looks().palette());
    co_await std::move(previous);
    auto on = kids.setKidsMode(true);
    co_await std::move(on);
    alive.throwIfCancelled();
    syncKidsLock();
    theme().use(kids.kidsTheme());
    // liveChannels() answers from another list in Kids mode, so a guide or search index built
    // before the switch would still hold channels the mode leaves out.
    guide().clear();
    m_searchIndex.clear();
    m_searchIndexBuilds.clear();
    notifyListeners();
}

QCoro::Task<void> AppState::exitKidsMode()
{
    const CancelToken alive = m_life.token();
    KidsPreferences &kids = m_settings->kids();
    auto off = kids.setKidsMode(false);
    co_await std::move(off);
    alive.throwIfCancelled();
    syncKidsLock();
    if (m_profiles->all().size() > 1)
        m_profileChosen = false;
    // A missing stored palette falls back on the one in the look settings. The theme changes
    // before the palette is saved, so the new look does not wait for the store.
    const QString scheme = kids.kidsPrevPalette().value_or(m_settings->looks().palette());
    theme().use(scheme);
    auto store = m_settings->looks().setPalette(scheme);
    co_await std::move(store);
    alive.throwIfCancelled();
    guide().clear();
    m_searchIndex.clear();
    m_searchIndexBuilds.clear();
    notifyListeners();
}

// The device lock is wanted only while both the mode and its own setting are on; otherwise the
// same path switches it off. The work is detached, so callers go on without its result. Call this
// after the mode is stored, since it reads kidsMode().
void AppState::syncKidsLock()
{
    const bool on = kidsMode() && m_settings->kids().kidsDeviceLock();
    detach(applyKidsLock(on), QStringLiteral("Kids device lock"));
}

// Live channels pass here because channelKeptAway() decides on them. For films and series a single
// pick is enough, then a picked category; an item without a category that was not picked itself is
// refused.
bool AppState::kidsAllows(const MediaItem &item) const
{
    if (!kidsMode() || item.kind() == MediaKind::live)
        return true;
    if (remoteVodPicks().contains(item.key()))
        return true;
    const std::optional<QString> category = item.categoryId();
    if (!category)
        return false;
    // The kind is part of the entry, so a film category 12 and a series category 12 are picked
    // separately.
    const QString entry = mediaKindName(item.kind()) + u':' + *category;
    return m_settings->kids().kidVodGroups().contains(entry) || remoteCategoryPicks().contains(entry);
}

QCoro::Task<void> AppState::setKidsYoutube(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->kids().setKidsYoutube(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    notifyListeners();
}

// ---- Appearance ----------------------------------------------------------------------------

QCoro::Task<void> AppState::setPalette(QString id)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setPalette(id);
    co_await std::move(store);
    alive.throwIfCancelled();
    // Read after the wait, so the palette goes to the profile current at that moment. In Kids mode
    // the choice is only stored: neither the profile nor the visible theme changes.
    const std::optional<Profile> profile = currentProfile();
    if (profile && !kidsMode()) {
        ProfileChanges changes;
        changes.palette = id;
        auto save = m_profiles->save(profile->copyWith(changes, *m_clock));
        co_await std::move(save);
        alive.throwIfCancelled();
    }
    if (!kidsMode())
        theme().use(id);
    notifyListeners();
}

// Both switches are set each time, so going from flat to glass also clears flat. A look other than
// these two turns both off.
void AppState::applyLookSwitches()
{
    const QString look = m_settings->looks().look();
    theme().setFlat(look == u"flat");
    theme().setGlass(look == u"glass");
}

QCoro::Task<void> AppState::setLook(QString look)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setLook(look);
    co_await std::move(store);
    alive.throwIfCancelled();
    applyLookSwitches();
    notifyListeners();
}

QCoro::Task<void> AppState::setFlatMode(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setFlatMode(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    applyLookSwitches();
    notifyListeners();
}

QCoro::Task<void> AppState::setHighContrast(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setHighContrast(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    theme().setHighContrast(on);
    notifyListeners();
}

QCoro::Task<void> AppState::setColourSafe(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setColourSafe(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    theme().setColourSafe(on);
    notifyListeners();
}

QCoro::Task<void> AppState::setHighlight(QString id)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setHighlight(id);
    co_await std::move(store);
    alive.throwIfCancelled();
    // Stays empty for an empty id, an unknown one or a highlight without a colour, and the theme
    // is then handed the empty value.
    std::optional<QColor> colour;
    for (const Highlight &highlight : N3::highlights()) {
        if (!id.isEmpty() && highlight.key == id && highlight.colour)
            colour = QColor::fromRgba(*highlight.colour);
    }
    theme().setHighlight(colour);
    notifyListeners();
}

QCoro::Task<void> AppState::setClock24(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->looks().setClock24(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    setUse24HourClock(on);
    notifyListeners();
}

QCoro::Task<void> AppState::applyRegion(QString region, QString language, bool rebuild)
{
    const CancelToken alive = m_life.token();
    LookPreferences &looks = m_settings->looks();
    auto storeRegion = looks.setRegion(region);
    co_await std::move(storeRegion);
    auto storeLanguage = looks.setLanguage(language);
    co_await std::move(storeLanguage);
    alive.throwIfCancelled();
    // The parameter hides the method of the same name, hence this->.
    auto load = this->language().load(language);
    co_await std::move(load);
    alive.throwIfCancelled();
    setUse24HourClock(looks.clock24());
    if (rebuild)
        this->language().advanceEpoch();
    notifyListeners();
}

QCoro::Task<void> AppState::setTmdbToken(QString text)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->signIns().setTmdbOverride(text);
    co_await std::move(store);
    alive.throwIfCancelled();
    auto rebuild = initTmdb();
    co_await std::move(rebuild);
    alive.throwIfCancelled();
    notifyListeners();
}

// ---- Guide time and spoilers ---------------------------------------------------------------

QCoro::Task<void> AppState::setEpgOffset(int minutes, bool byLuro)
{
    const CancelToken alive = m_life.token();
    GuidePreferences &guidePrefs = m_settings->guide();
    auto offset = guidePrefs.setEpgOffsetMins(minutes);
    co_await std::move(offset);
    // A zero offset is no correction, so the flag is cleared with it: 60 with byLuro gives true, 0
    // with byLuro gives false.
    auto automatic = guidePrefs.setEpgOffsetByLuro(byLuro && minutes != 0);
    co_await std::move(automatic);
    alive.throwIfCancelled();
    // The service and the guide index get the same offset, or the two would disagree on programme
    // times. The service is cleared afterwards, so it starts again under the new value.
    m_epg->setOffset(std::chrono::minutes(minutes));
    guide().setOffset(std::chrono::minutes(minutes));
    m_epg->clear();
    notifyListeners();
}

QCoro::Task<void> AppState::setNoSpoilers(bool on)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->guide().setNoSpoilers(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    m_epg->clear();
    notifyListeners();
}

std::optional<int> AppState::guideTimeOffer() const
{
    if (kidsMode() || showingExamples() || !m_accountInfo)
        return std::nullopt;
    const GuidePreferences &guidePrefs = m_settings->guide();
    return guideCorrectionOffer(m_clock->now(), m_accountInfo->clockOffset, guidePrefs.epgOffsetMins(),
                                guidePrefs.epgOfferDeclined());
}

QCoro::Task<void> AppState::acceptGuideTimeOffer(int minutes)
{
    auto set = setEpgOffset(minutes, true);
    co_await std::move(set);
}

QCoro::Task<void> AppState::declineGuideTimeOffer(int minutes)
{
    const CancelToken alive = m_life.token();
    auto store = m_settings->guide().setEpgOfferDeclined(minutes);
    co_await std::move(store);
    alive.throwIfCancelled();
    notifyListeners();
}

QCoro::Task<bool> AppState::dropGuideCorrectionIfMended()
{
    const GuidePreferences &guidePrefs = m_settings->guide();
    // Only a correction flagged through byLuro is dropped; one stored without the flag stays.
    if (!guidePrefs.epgOffsetByLuro() || guidePrefs.epgOffsetMins() == 0)
        co_return false;
    if (!m_accountInfo || !m_accountInfo->clockOffset)
        co_return false;
    // The cast cuts towards zero, so 10 minutes 59 seconds counts as 10 and passes, while 11
    // minutes does not. The clock must be within that margin on either side before the correction
    // goes.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*m_accountInfo->clockOffset).count();
    if (minutes < -10 || minutes > 10)
        co_return false;
    // Zero also clears the flag, so a second call returns false at the first test.
    auto drop = setEpgOffset(0);
    co_await std::move(drop);
    co_return true;
}

// ---- Playback settings ---------------------------------------------------------------------

QCoro::Task<void> AppState::applyPlaybackSettings()
{
    const CancelToken alive = m_life.token();
    // Compared before m_provider is replaced. Afterwards the old live base would no longer equal
    // it, and the two would end up as separate instances.
    const bool liveWasMain = m_liveBase && m_liveBase == m_provider;
    if (const auto *main = dynamic_cast<const XtreamProvider *>(m_provider.get()))
        m_provider = xtream(main->credentials());
    if (liveWasMain)
        m_liveBase = m_provider;
    else if (const auto *base = dynamic_cast<const XtreamProvider *>(m_liveBase.get()))
        m_liveBase = xtream(base->credentials());
    m_liveProvider = withExtras(m_liveBase);
    // A provider different from the base means extras were merged in; if withExtras() gives back
    // the base itself, or nothing, the count is 0.
    m_extrasInUse = m_liveProvider && m_liveProvider != m_liveBase ? int(activeExtras().size()) : 0;
    if (m_epg->provider() != live().get())
        m_epg->setProvider(live());
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    notifyListeners();
}
