// Viewer profiles: picking, adding, changing and deleting them; and the current profile's library.
#include "state/backups.h"
#include "state/viewers.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "ui/kit/theme/n3.h"

// One store object serves whichever profile is in use, so this single connection stays valid
// across useProfile.
Viewers::Viewers(AppState &state) : m_state(state)
{
    connect(&state.library(), &LibraryStore::changed, this, &Viewers::libraryChanged);
}

Viewers::~Viewers() = default;

void Viewers::notify()
{
    Q_EMIT profilesChanged();
    m_state.notifyListeners();
}

int Viewers::profileCount() const
{
    return int(m_state.profiles().all().size());
}

bool Viewers::profileUsable(const Profile &profile) const
{
    return m_state.profiles().usable(profile);
}

// True while no later pick has begun and the settings still name this profile. pickProfile asks
// again after its waits, since both can change while it is suspended.
bool Viewers::pickCurrent(int generation, const QString &profileId) const
{
    return generation == m_profileGeneration && m_state.settings().currentProfile() == profileId;
}

QCoro::Task<void> Viewers::pickProfile(Profile profile)
{
    // In kids mode only another kids profile can be picked, so picking is no way out of that mode.
    if (!profileUsable(profile) || (m_state.kidsMode() && !profile.kids()))
        co_return;
    const CancelToken alive = m_state.life();
    // Raised before the first wait, so that an earlier pick still under way gives up. If pick A
    // holds 1 and pick B then takes 2, A finds 1 != 2 when it resumes and ends without a notice.
    const int generation = ++m_profileGeneration;
    const QString id = profile.id();
    const QString suffix = profile.storeSuffix();
    auto current = m_state.settings().setCurrentProfile(id);
    co_await std::move(current);
    if (alive.cancelled() || !pickCurrent(generation, id))
        co_return;
    // Comes before the library switch, so the wait below does not run with groups left unlocked
    // from the former profile.
    m_state.liveLists().relockGroups();
    auto use = m_state.library().useProfile(suffix);
    co_await std::move(use);
    // The library must be open on this profile's own suffix. Otherwise the pick ends here: the
    // settings already name the profile, but it is not marked as chosen.
    if (alive.cancelled() || !pickCurrent(generation, id) || !m_state.library().ready() || m_state.library().suffix() != suffix)
        co_return;
    if (profile.kids()) {
        if (!m_state.kidsMode()) {
            auto enter = m_state.kids().enterKidsMode();
            co_await std::move(enter);
        }
    } else if (profile.palette() && *profile.palette() != m_state.settings().looks().palette()) {
        const QString scheme = *profile.palette();
        auto store = m_state.settings().looks().setPalette(scheme);
        co_await std::move(store);
        if (alive.cancelled() || !pickCurrent(generation, id))
            co_return;
        // The theme changes only after the palette is stored and the pick still holds, so an
        // overtaken pick does not recolour the screen. A kids profile does not reach this branch,
        // even if it has a palette.
        m_state.appearance().theme().use(scheme);
    }
    if (alive.cancelled() || !pickCurrent(generation, id))
        co_return;
    setProfileChosen(true);
    notify();
}

QCoro::Task<std::optional<Profile>> Viewers::addProfile(int colour, bool kids, QString name)
{
    if (!m_state.profiles().canAdd())
        co_return std::nullopt;
    const CancelToken alive = m_state.life();
    auto add = m_state.profiles().add(colour, name, kids);
    Profile added = co_await std::move(add);
    // Cancellation throws here, although the profile has already been added; pickProfile returns
    // quietly instead.
    alive.throwIfCancelled();
    notify();
    co_return added;
}

QCoro::Task<void> Viewers::saveProfile(Profile profile)
{
    const CancelToken alive = m_state.life();
    auto save = m_state.profiles().save(profile);
    co_await std::move(save);
    alive.throwIfCancelled();
    notify();
}

QCoro::Task<bool> Viewers::deleteProfile(Profile profile)
{
    // The profile in use and the last one left are refused, so the current id keeps pointing at a
    // listed profile.
    if (m_state.settings().currentProfile() == profile.id() || m_state.profiles().all().size() <= 1)
        co_return false;
    const CancelToken alive = m_state.life();
    // Awaited before the removal: if it throws, the profile and its data are still untouched.
    auto keep = m_state.backups().preserveMasterBackup();
    co_await std::move(keep);
    alive.throwIfCancelled();
    auto remove = m_state.profiles().remove(profile.id());
    const bool removed = co_await std::move(remove);
    alive.throwIfCancelled();
    // The stored data is wiped only after the profile has left the list, so a refused removal
    // loses nothing.
    if (!removed)
        co_return false;
    auto forget = forgetProfile(profile);
    co_await std::move(forget);
    alive.throwIfCancelled();
    notify();
    co_return true;
}

// Clears the two places that hold a profile's data: the library, found by store suffix, and the
// settings, found by id. It sends no notice; the callers do that once they are finished.
QCoro::Task<void> Viewers::forgetProfile(Profile profile)
{
    auto wipe = m_state.library().wipe(profile.storeSuffix());
    co_await std::move(wipe);
    auto forget = m_state.settings().forgetProfile(profile.id());
    co_await std::move(forget);
}

QCoro::Task<Profile> Viewers::deleteAllProfiles()
{
    const CancelToken alive = m_state.life();
    auto removal = m_state.backups().removeAutomaticBackup();
    const bool removed = co_await std::move(removal);
    alive.throwIfCancelled();
    // Thrown before any profile is touched, so the call can simply be repeated.
    if (!removed)
        throw StateError(QStringLiteral("Could not remove the saved master profile. Try again."));
    auto replace = replaceProfilesWithFresh();
    co_return co_await std::move(replace);
}

// The order matters: the new profile is added, made current and given the library before the
// others go. The list is therefore not emptied on the way, and the library being wiped is not the
// one in use. Cancellation during the loop leaves the remaining old profiles in place.
QCoro::Task<Profile> Viewers::replaceProfilesWithFresh()
{
    const CancelToken alive = m_state.life();
    auto add = m_state.profiles().add(0, Luro::tr(QStringLiteral("Me")));
    const Profile fresh = co_await std::move(add);
    alive.throwIfCancelled();
    auto current = m_state.settings().setCurrentProfile(fresh.id());
    co_await std::move(current);
    alive.throwIfCancelled();
    m_state.liveLists().relockGroups();
    auto use = m_state.library().useProfile(fresh.storeSuffix());
    co_await std::move(use);
    alive.throwIfCancelled();
    // A copy, because the loop removes profiles from the store and suspends between steps. With A,
    // B and the new one listed, A is removed and forgotten, then B, and the new one is passed
    // over.
    const QList<Profile> all = m_state.profiles().all();
    for (const Profile &profile : all) {
        if (profile.id() == fresh.id())
            continue;
        auto remove = m_state.profiles().remove(profile.id());
        co_await std::move(remove);
        alive.throwIfCancelled();
        auto forget = forgetProfile(profile);
        co_await std::move(forget);
        alive.throwIfCancelled();
    }
    setProfileChosen(true);
    notify();
    co_return fresh;
}

// Only the chosen mark is dropped; the stored current profile and the open library stay as they
// are until pickProfile changes them.
void Viewers::switchProfile()
{
    if (m_state.kidsMode())
        return;
    setProfileChosen(false);
    notify();
}

// ---- The current profile's library ---------------------------------------------------------

void Viewers::saveResumePoint(const ResumeEntry &entry)
{
    m_state.library().saveProgress(entry);
}

std::optional<ResumeEntry> Viewers::resumePoint(const QString &key) const
{
    return m_state.library().resume(key);
}

// Gives the index of the episode with the newest resume entry, or none if no episode has one. The
// comparison is strict, so the earlier episode wins a tie: times 50, none, 80, 80 give index 2. An
// entry with time 0 is not chosen.
std::optional<qsizetype> Viewers::latestEpisode(const QString &seriesKey, const QList<Episode> &episodes) const
{
    std::optional<qsizetype> chosen;
    qint64 newest = 0;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const std::optional<ResumeEntry> entry = resumePoint(episodeResumeKey(seriesKey, episodes[i].id));
        if (entry && entry->updatedMs > newest) {
            newest = entry->updatedMs;
            chosen = i;
        }
    }
    return chosen;
}

bool Viewers::inMyList(const QString &key) const
{
    return m_state.library().inMyList(key);
}

QStringList Viewers::myList() const
{
    return m_state.library().myList();
}

QList<ResumeEntry> Viewers::continueWatching() const
{
    return m_state.library().continueWatching();
}

void Viewers::toggleMyList(const QString &key)
{
    m_state.library().toggleMyList(key);
    // As with favourites: the library's own notice arms the automatic backup.
    Q_EMIT m_state.changed();
}

void Viewers::markPlayed(const WatchHistoryEntry &entry)
{
    m_state.library().markHistory(entry);
}

QList<WatchHistoryEntry> Viewers::watchHistory() const
{
    return m_state.library().watchHistory();
}

void Viewers::hideFromHistory(const QString &key)
{
    m_state.library().hideFromHistory(key);
}

QCoro::Task<void> Viewers::flushLibrary()
{
    auto flush = m_state.library().flush();
    co_await std::move(flush);
}

QCoro::Task<void> Viewers::clearLibrary()
{
    auto clearing = m_state.library().clear();
    co_await std::move(clearing);
}

bool Viewers::isFavouriteChannel(const QString &key) const
{
    return m_state.library().isFavouriteChannel(key);
}

bool Viewers::toggleFavouriteChannel(const QString &key)
{
    m_state.library().toggleFavouriteChannel(key);
    Q_EMIT favouritesChanged();
    // Only the listeners are told: the library's own notice arms the automatic backup.
    Q_EMIT m_state.changed();
    // Read back after the toggle, so the answer is the new state: true when the channel has just
    // become a favourite.
    return m_state.library().isFavouriteChannel(key);
}
