// Kids mode: entering and leaving it, its device lock and the rule for films and series.
#include "state/catalogues.h"
#include "state/kids_mode.h"

#include "platform/detach.h"
#include "services/guide/guide_index.h"
#include "services/kids/kids_lock.h"
#include "services/kids/kids_shows.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/catalogue_search.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"

#include <algorithm>

namespace {

// Takes only the flag and holds no reference to KidsMode or the state, so the detached task does
// not depend on either of them living until it ends. The check has finished before the lock is
// applied.
QCoro::Task<void> applyKidsLock(bool on)
{
    auto check = KidsLock::check();
    co_await std::move(check);
    auto apply = KidsLock::apply(on);
    co_await std::move(apply);
}

} // namespace

KidsMode::KidsMode(AppState &state) : m_state(state) {}

KidsMode::~KidsMode() = default;

bool KidsMode::kidsFilmsOffered() const
{
    // With films and series switched off, no stored group or pick can bring them back.
    if (!m_state.sources().vodEnabled())
        return false;
    const SettingsStore &settings = m_state.settings();
    if (!settings.kids().kidVodGroups().isEmpty())
        return true;
    const QString scope = m_state.catalogues().remoteContentScope();
    // Picks carry their kind as a prefix, so a set holding only "live:" entries does not count.
    const auto filmOrSeries = [](const TextSet &picks) {
        return std::any_of(picks.begin(), picks.end(), [](const QString &pick) {
            return pick.startsWith(u"movie:") || pick.startsWith(u"series:");
        });
    };
    return filmOrSeries(settings.browse().remoteVodPicks(scope)) || filmOrSeries(settings.browse().remoteCategoryPicks(scope));
}

bool KidsMode::hasVisibleKidsLinks() const
{
    return !KidsShows::visible(m_state.settings(), m_state.catalogues().remoteContentScope()).isEmpty();
}

void KidsMode::notify()
{
    Q_EMIT kidsModeChanged();
    m_state.notifyListeners();
}

QCoro::Task<void> KidsMode::enterKidsMode()
{
    const CancelToken alive = m_state.life();
    // Runs before the first await, so the relock does not wait for the two settings writes.
    m_state.liveLists().relockGroups();
    KidsPreferences &kids = m_state.settings().kids();
    // The palette in use is stored before the mode is switched on. In the other order, an end
    // between the two writes would leave Kids mode on without the palette that exitKidsMode()
    // returns to.
    auto previous = kids.setKidsPrevPalette(m_state.settings().looks().palette());
    co_await std::move(previous);
    auto on = kids.setKidsMode(true);
    co_await std::move(on);
    alive.throwIfCancelled();
    // Must follow the write of the mode, because syncKidsLock() reads the mode to decide whether
    // the lock goes on or off.
    syncKidsLock();
    m_state.appearance().theme().use(kids.kidsTheme());
    // The guide and the search are cleared before the notice, so listeners that react to it do not
    // read what was gathered under the other mode.
    m_state.guide().clear();
    m_state.search().clear();
    notify();
}

QCoro::Task<void> KidsMode::exitKidsMode()
{
    const CancelToken alive = m_state.life();
    KidsPreferences &kids = m_state.settings().kids();
    auto off = kids.setKidsMode(false);
    co_await std::move(off);
    alive.throwIfCancelled();
    syncKidsLock();
    // With several profiles the choice is withdrawn and has to be made again; with a single one
    // there is nothing to choose.
    if (m_state.profiles().all().size() > 1)
        m_state.viewers().setProfileChosen(false);
    // Without a remembered palette the one now in the settings is kept.
    const QString scheme = kids.kidsPrevPalette().value_or(m_state.settings().looks().palette());
    m_state.appearance().theme().use(scheme);
    auto store = m_state.settings().looks().setPalette(scheme);
    co_await std::move(store);
    // The write was a second suspension, so the state has to be checked a second time.
    alive.throwIfCancelled();
    m_state.guide().clear();
    m_state.search().clear();
    notify();
}

void KidsMode::syncKidsLock()
{
    // Needs both the mode and the lock setting; when either is off, false is passed on and the
    // lock is applied as off.
    const bool on = m_state.kidsMode() && m_state.settings().kids().kidsDeviceLock();
    detach(applyKidsLock(on), QStringLiteral("Kids device lock"));
}

KidsRule KidsMode::kidsRule() const
{
    if (!m_state.kidsMode())
        return {};
    // A copy of the stored groups, so adding the remote picks leaves the setting itself unchanged.
    TextSet groups = m_state.settings().kids().kidVodGroups();
    for (const QString &group : m_state.catalogues().remoteCategoryPicks())
        groups.insert(group);
    return KidsRule(std::move(groups), m_state.catalogues().remoteVodPicks());
}

bool KidsMode::kidsAllows(const MediaItem &item) const
{
    // Builds the whole rule anew for a single item.
    return kidsRule().allows(item);
}

QCoro::Task<void> KidsMode::setKidsYoutube(bool on)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().kids().setKidsYoutube(on);
    co_await std::move(store);
    alive.throwIfCancelled();
    notify();
}

QList<KidsShowRow> KidsMode::showRows() const
{
    return kidsShowRows(m_state.settings(), m_state.catalogues().remoteContentScope());
}

QJsonArray KidsMode::starterVideos() const
{
    return kidsStarterVideos(m_state.settings(), m_state.catalogues().remoteContentScope());
}

QCoro::Task<bool> KidsMode::setShowOn(QString show, bool on)
{
    const CancelToken alive = m_state.life();
    auto store = KidsShows::setShown(m_state.settings(), m_state.catalogues().remoteContentScope(), std::move(show), on);
    // False means that the child does not have the show, so there is no change to announce.
    const bool known = co_await std::move(store);
    alive.throwIfCancelled();
    if (known)
        notify();
    co_return known;
}
