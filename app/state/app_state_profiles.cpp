// Viewer profiles: picking, adding, changing and deleting them, wiping the household, and
// restoring a whole-profile backup.
#include "state/app_state.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "ui/theme/n3.h"

bool AppState::profileUsable(const Profile &profile) const
{
    return m_profiles->usable(profile);
}

bool AppState::pickCurrent(int generation, const QString &profileId) const
{
    return generation == m_profileGeneration && m_settings->currentProfile() == profileId;
}

QCoro::Task<void> AppState::pickProfile(Profile profile)
{
    if (!profileUsable(profile) || (kidsMode() && !profile.kids()))
        co_return;
    const CancelToken alive = m_life.token();
    const int generation = ++m_profileGeneration;
    const QString id = profile.id();
    const QString suffix = profile.storeSuffix();
    auto current = m_settings->setCurrentProfile(id);
    co_await std::move(current);
    if (alive.cancelled() || !pickCurrent(generation, id))
        co_return;
    m_groupsUnlocked = false;
    auto use = m_library->useProfile(suffix);
    co_await std::move(use);
    if (alive.cancelled() || !pickCurrent(generation, id) || !m_library->ready() || m_library->suffix() != suffix)
        co_return;
    if (profile.kids()) {
        if (!kidsMode()) {
            auto enter = enterKidsMode();
            co_await std::move(enter);
        }
    } else if (profile.palette() && *profile.palette() != m_settings->looks().palette()) {
        const QString scheme = *profile.palette();
        auto store = m_settings->looks().setPalette(scheme);
        co_await std::move(store);
        if (alive.cancelled() || !pickCurrent(generation, id))
            co_return;
        theme().use(scheme);
    }
    if (alive.cancelled() || !pickCurrent(generation, id))
        co_return;
    m_profileChosen = true;
    notifyListeners();
}

QCoro::Task<std::optional<Profile>> AppState::addProfile(int colour, bool kids, QString name)
{
    if (!m_profiles->canAdd())
        co_return std::nullopt;
    const CancelToken alive = m_life.token();
    auto add = m_profiles->add(colour, name, kids);
    Profile added = co_await std::move(add);
    alive.throwIfCancelled();
    notifyListeners();
    co_return added;
}

QCoro::Task<void> AppState::saveProfile(Profile profile)
{
    const CancelToken alive = m_life.token();
    auto save = m_profiles->save(profile);
    co_await std::move(save);
    alive.throwIfCancelled();
    notifyListeners();
}

QCoro::Task<bool> AppState::deleteProfile(Profile profile)
{
    if (m_settings->currentProfile() == profile.id() || m_profiles->all().size() <= 1)
        co_return false;
    const CancelToken alive = m_life.token();
    auto keep = preserveMasterBackup();
    co_await std::move(keep);
    alive.throwIfCancelled();
    auto remove = m_profiles->remove(profile.id());
    const bool removed = co_await std::move(remove);
    alive.throwIfCancelled();
    if (!removed)
        co_return false;
    auto forget = forgetProfile(profile);
    co_await std::move(forget);
    alive.throwIfCancelled();
    notifyListeners();
    co_return true;
}

QCoro::Task<void> AppState::forgetProfile(Profile profile)
{
    auto wipe = m_library->wipe(profile.storeSuffix());
    co_await std::move(wipe);
    auto forget = m_settings->forgetProfile(profile.id());
    co_await std::move(forget);
}

QCoro::Task<Profile> AppState::deleteAllProfiles()
{
    const CancelToken alive = m_life.token();
    auto removal = removeAutomaticBackup();
    const bool removed = co_await std::move(removal);
    alive.throwIfCancelled();
    if (!removed)
        throw StateError(QStringLiteral("Could not remove the saved master profile. Try again."));
    auto replace = replaceProfilesWithFresh();
    co_return co_await std::move(replace);
}

QCoro::Task<Profile> AppState::replaceProfilesWithFresh()
{
    const CancelToken alive = m_life.token();
    auto add = m_profiles->add(0, Luro::tr(QStringLiteral("Me")));
    const Profile fresh = co_await std::move(add);
    alive.throwIfCancelled();
    auto current = m_settings->setCurrentProfile(fresh.id());
    co_await std::move(current);
    alive.throwIfCancelled();
    m_groupsUnlocked = false;
    auto use = m_library->useProfile(fresh.storeSuffix());
    co_await std::move(use);
    alive.throwIfCancelled();
    const QList<Profile> all = m_profiles->all();
    for (const Profile &profile : all) {
        if (profile.id() == fresh.id())
            continue;
        auto remove = m_profiles->remove(profile.id());
        co_await std::move(remove);
        alive.throwIfCancelled();
        auto forget = forgetProfile(profile);
        co_await std::move(forget);
        alive.throwIfCancelled();
    }
    m_profileChosen = true;
    notifyListeners();
    co_return fresh;
}

void AppState::switchProfile()
{
    if (kidsMode())
        return;
    m_profileChosen = false;
    notifyListeners();
}

QCoro::Task<bool> AppState::signOutAndForget(bool keepMasterBackup)
{
    const CancelToken alive = m_life.token();
    const QList<SharedOutcome<>> running = m_accountOperations;
    for (const SharedOutcome<> &operation : running) {
        auto done = operation.wait();
        co_await done;
        alive.throwIfCancelled();
    }
    if (keepMasterBackup) {
        auto keep = preserveMasterBackup();
        co_await std::move(keep);
    } else {
        auto removal = removeAutomaticBackup();
        const bool removed = co_await std::move(removal);
        if (!removed)
            co_return false;
    }
    alive.throwIfCancelled();
    auto unlock = m_settings->setup().unlockSavedAccounts();
    const bool unlocked = co_await std::move(unlock);
    alive.throwIfCancelled();
    if (!unlocked)
        co_return false;

    // Forgetting the entries whole also drops elements this version could not read, which a
    // save of an empty list would write back.
    SignInEntries &signIns = m_settings->signIns();
    auto accounts = signIns.forgetAccounts();
    co_await std::move(accounts);
    auto extras = signIns.forgetLiveExtras();
    co_await std::move(extras);
    auto live = signIns.forgetLiveCredentials();
    co_await std::move(live);
    auto vodLogin = signIns.saveVodCredentials(std::nullopt);
    co_await std::move(vodLogin);
    auto library = signIns.saveVodSource(std::nullopt);
    co_await std::move(library);
    alive.throwIfCancelled();
    m_savedAccounts.clear();
    m_liveExtras.clear();
    m_extraInfo.clear();
    m_extrasDown.clear();

    auto out = logout();
    co_await std::move(out);
    alive.throwIfCancelled();
    auto fresh = replaceProfilesWithFresh();
    co_await std::move(fresh);
    alive.throwIfCancelled();

    auto kids = m_settings->kids().setKidsMode(false);
    co_await std::move(kids);
    alive.throwIfCancelled();
    syncKidsLock();
    GrownUpsPin &pin = m_settings->grownUpsPin();
    auto noPin = pin.setPin(std::nullopt);
    co_await std::move(noPin);
    auto lock = pin.setPinLock(0, std::nullopt);
    co_await std::move(lock);
    SetupPreferences &setup = m_settings->setup();
    auto vodMode = setup.setVodMode(QString());
    co_await std::move(vodMode);
    auto setupDone = setup.setProfileSetupDone(false);
    co_await std::move(setupDone);
    auto layout = m_settings->browse().clearDashboardLayoutChoice();
    co_await std::move(layout);
    co_return true;
}

QCoro::Task<void> AppState::restoreBackup(FoundBackup found)
{
    if (householdLocked())
        throw StateError(QStringLiteral("Unlock the household before restoring a profile."));
    if (m_restoring)
        throw StateError(QStringLiteral("A profile restore is already underway."));
    const CancelToken alive = m_life.token();
    m_restoring = true;
    const bool kept = m_keepMasterBackup;
    m_backupTimer.reset();
    std::exception_ptr failure;
    try {
        auto flush = m_library->flush();
        co_await std::move(flush);
        auto saves = m_backup->waitForSaves();
        co_await std::move(saves);
        alive.throwIfCancelled();
        auto unfreeze = m_settings->setup().setKeepMasterBackup(false);
        co_await std::move(unfreeze);
        alive.throwIfCancelled();
        m_keepMasterBackup = false;
        // The restore closes the stores to this run's writers and ends the program, so nothing
        // this run holds in memory is written over what was restored on the way out.
        auto restore = m_backup->restore(std::move(found));
        co_await std::move(restore);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return; // restoring stays set: this run is ending
    if (alive.cancelled())
        std::rethrow_exception(failure);
    m_keepMasterBackup = kept;
    auto back = m_settings->setup().setKeepMasterBackup(kept);
    co_await std::move(back);
    if (!alive.cancelled())
        m_restoring = false;
    std::rethrow_exception(failure);
}
