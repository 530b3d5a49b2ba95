// Accounts and sign-in: signing in, saved and extra TV accounts, signing out and forgetting every
// sign-in, the film-and-series choice, the logins offered for copying and the sign-in page.
#include "state/accounts.h"

#include "platform/detach.h"
#include "platform/http/tls_probe.h"
#include "services/settings/settings_errors.h"
#include "services/settings/settings_store.h"
#include "services/signin/login_file_fetch.h"
#include "services/sources/demo_provider.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/profile_store.h"
#include "services/time_limit.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QUrl>

namespace {

// Sign-ins, account switches, source edits and copied users run through accountOperation, which
// keeps a marker in m_accountOperations while each runs. logout sets m_signingOut, waits for those
// markers and then forgets the main source, so the two do not overlap; an operation asked for
// meanwhile is refused with this text. Many of the coroutines here copy the state's life token
// before their first wait and check it on resuming, because the state may have ended by then.
const QString kSignOutRunning = QStringLiteral("Sign-out is in progress.");

// Compares the connection details field by field and leaves names out, so that updateSteps can
// tell a rename, which needs no network, from a changed source, which must be reached again.
bool sameSource(const ProviderConfig &a, const ProviderConfig &b)
{
    return a.kind() == b.kind() && a.address() == b.address() && a.username() == b.username()
        && a.password() == b.password() && a.xmltv() == b.xmltv() && a.mac() == b.mac();
}

// Builds a nameless account just to get its id. This relies on the id coming from the source and
// not from the name, since the result is compared with the ids of named accounts.
QString accountIdOf(const ProviderConfig &config)
{
    return SavedAccount(QString(), config).id();
}

// Both fields must be filled: an Xtream source with a user name but an empty password is not
// offered for copying.
bool isXtreamWithLogin(const ProviderConfig &config)
{
    return config.kind() == ProviderKind::xtream && !config.username().isEmpty() && !config.password().isEmpty();
}

// Proves a login by asking the source for its account; a failure comes out as an exception. The
// arguments are taken by value so that the coroutine's frame owns the source and the login while
// it waits.
QCoro::Task<Accounts::ReachedLogin> reachedLogin(std::shared_ptr<XtreamProvider> source, XtreamCredentials login,
                                                 bool unencrypted)
{
    auto account = source->account();
    std::optional<AccountInfo> info = co_await std::move(account);
    co_return Accounts::ReachedLogin{std::move(login), std::move(source), std::move(info), unencrypted};
}

} // namespace

Accounts::Accounts(AppState &state) : m_state(state) {}

Accounts::~Accounts() = default;

// Tells both audiences, those connected to this object's signal and the listeners of the whole
// state. Call it after the members are in their final form, as listeners may read them at once.
void Accounts::notify()
{
    Q_EMIT accountsChanged();
    m_state.notifyListeners();
}

QString Accounts::unencryptedLinkNotice()
{
    return QStringLiteral("This server offers no secure link, so Luro signed in over an unencrypted connection. "
                          "Your password and what you watch can be read on the way.");
}

// Counts markers that are not done yet. A switch counts as two while it signs in, because
// switchSteps calls loginSource, which is an accountOperation of its own.
int Accounts::accountOperationsRunning() const
{
    int running = 0;
    for (const SharedOutcome<> &operation : m_accountOperations)
        running += operation.done() ? 0 : 1;
    return running;
}

// ---- Remembered accounts -------------------------------------------------------------------

QList<SavedAccount> Accounts::activeExtras() const
{
    // A locked household uses no extra accounts, though they stay in m_liveExtras and come back
    // once it is unlocked.
    if (m_state.householdLocked())
        return {};
    // mid stops at the end of the list, so a shorter list comes back whole and a longer stored one
    // is cut to its first kMaxActiveExtras entries.
    return m_liveExtras.mid(0, kMaxActiveExtras);
}

QCoro::Task<void> Accounts::loadAccounts()
{
    const CancelToken alive = m_state.life();
    auto saved = m_state.settings().signIns().loadAccounts();
    QList<SavedAccount> accounts = co_await std::move(saved);
    alive.throwIfCancelled();
    auto extras = m_state.settings().signIns().loadLiveExtras();
    QList<SavedAccount> live = co_await std::move(extras);
    alive.throwIfCancelled();
    // Both lists are read before either member is replaced, so a failed second read leaves the two
    // members as they were.
    m_savedAccounts = std::move(accounts);
    m_liveExtras = std::move(live);
}

// ---- Tracked operations and signing out ----------------------------------------------------

QCoro::Task<void> Accounts::accountOperation(std::function<QCoro::Task<void>()> operation)
{
    if (m_signingOut)
        throw StateError(kSignOutRunning);
    const CancelToken alive = m_state.life();
    // The marker is a shared handle: the copy in the list and the copies logout takes all see it
    // finish when this local one does.
    SharedOutcome<> marker;
    m_accountOperations << marker;
    // C++ does not allow co_await inside a catch block, and the marker must be settled on failure
    // too, so the exception is kept here and thrown again at the end.
    std::exception_ptr failure;
    try {
        auto run = operation();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    // The marker succeeds even when the operation failed, since those waiting need to know only
    // that it is over; the failure goes to the operation's own caller. It is a local, so it can be
    // settled before the life token is checked, while the member list below may not be touched
    // without that check.
    marker.succeed();
    if (!alive.cancelled())
        m_accountOperations.removeIf([](const SharedOutcome<> &o) { return o.done(); });
    if (failure)
        std::rethrow_exception(failure);
}

// Signs out of the main source but leaves the saved and extra accounts in place. A second call
// during a running sign-out returns at once without waiting for the first to finish.
QCoro::Task<void> Accounts::logout()
{
    if (m_signingOut)
        co_return;
    const CancelToken alive = m_state.life();
    // Set before the wait below, so that no new operation can join while the running ones are
    // drained.
    m_signingOut = true;
    try {
        // Waits on a copy, because each operation removes finished markers from
        // m_accountOperations as it ends, which would disturb a loop over the member itself.
        const QList<SharedOutcome<>> running = m_accountOperations;
        for (const SharedOutcome<> &operation : running) {
            auto done = operation.wait();
            co_await done;
            alive.throwIfCancelled();
        }
        SetupPreferences &setup = m_state.settings().setup();
        // The first test matters: with neither a live base nor a provider, two null pointers would
        // compare equal. The mark is stored before the main source is forgotten, while the two can
        // still be compared.
        if (m_state.sources().liveBase() && m_state.sources().liveBase() == m_state.sources().provider()) {
            auto mark = setup.markLiveOffMain();
            co_await std::move(mark);
        }
        auto forget = m_state.settings().signIns().saveProviderConfig(std::nullopt);
        co_await std::move(forget);
        alive.throwIfCancelled();
        auto leave = setup.leaveStartModes();
        co_await std::move(leave);
        alive.throwIfCancelled();
        m_vodAccountInfo.reset();
        m_unencryptedLink = false;
        m_state.sources().leaveSources();
        // There is a profile to choose only outside Kids mode and with at least two profiles: one
        // profile gives true, two give false, and Kids mode gives true for any number.
        m_state.viewers().setProfileChosen(m_state.kidsMode() || m_state.profiles().all().size() < 2);
    } catch (...) {
        // After a failure the flag has to drop, or every later accountOperation would be refused.
        // If the state has ended, the member is gone and only the exception goes on.
        if (!alive.cancelled())
            m_signingOut = false;
        throw;
    }
    // Cleared before notify, so that a listener which starts a new sign-in in answer is not turned
    // away.
    m_signingOut = false;
    notify();
}

// Forgets every stored sign-in and puts profiles, Kids mode, PIN and setup choices back to a fresh
// start. False means that the backup could not be removed or the saved accounts could not be
// unlocked; both are settled before the first sign-in is forgotten.
QCoro::Task<bool> Accounts::signOutAndForget(bool keepMasterBackup)
{
    const CancelToken alive = m_state.life();
    const QList<SharedOutcome<>> running = m_accountOperations;
    for (const SharedOutcome<> &operation : running) {
        auto done = operation.wait();
        co_await done;
        alive.throwIfCancelled();
    }
    // The backup is dealt with first, while the accounts and profiles it may draw on are still
    // there.
    if (keepMasterBackup) {
        auto keep = m_state.backups().preserveMasterBackup();
        co_await std::move(keep);
    } else {
        auto removal = m_state.backups().removeAutomaticBackup();
        const bool removed = co_await std::move(removal);
        if (!removed)
            co_return false;
    }
    alive.throwIfCancelled();
    auto unlock = m_state.settings().setup().unlockSavedAccounts();
    const bool unlocked = co_await std::move(unlock);
    alive.throwIfCancelled();
    if (!unlocked)
        co_return false;

    // Forgetting the entries whole also drops elements this version could not read, which a
    // save of an empty list would write back.
    SignInEntries &signIns = m_state.settings().signIns();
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
    // The members are emptied only after the stored entries are gone, so a failure while
    // forgetting leaves the lists in memory as they were.
    m_savedAccounts.clear();
    m_liveExtras.clear();
    m_extraInfo.clear();
    m_extrasDown.clear();

    // logout forgets the main source's stored config, which is why it is missing from the entries
    // forgotten above. The profiles are replaced after it, once the sources have been left.
    auto out = logout();
    co_await std::move(out);
    alive.throwIfCancelled();
    auto fresh = m_state.viewers().replaceProfilesWithFresh();
    co_await std::move(fresh);
    alive.throwIfCancelled();

    auto kids = m_state.settings().kids().setKidsMode(false);
    co_await std::move(kids);
    alive.throwIfCancelled();
    // Follows the stored change, so that the lock is brought in line with Kids mode being off.
    m_state.kids().syncKidsLock();
    GrownUpsPin &pin = m_state.settings().grownUpsPin();
    auto noPin = pin.setPin(std::nullopt);
    co_await std::move(noPin);
    auto lock = pin.setPinLock(0, std::nullopt);
    co_await std::move(lock);
    SetupPreferences &setup = m_state.settings().setup();
    auto vodMode = setup.setVodMode(QString());
    co_await std::move(vodMode);
    // With this false, firstSetupDue depends on firstSetupOwed alone.
    auto setupDone = setup.setProfileSetupDone(false);
    co_await std::move(setupDone);
    auto layout = m_state.settings().browse().clearDashboardLayoutChoice();
    co_await std::move(layout);
    co_return true;
}

// ---- Reaching sources ----------------------------------------------------------------------

QCoro::Task<Accounts::ReachedLogin> Accounts::reach(XtreamCredentials credentials)
{
    const CancelToken alive = m_state.life();
    std::exception_ptr first;
    try {
        auto attempt = reachedLogin(m_state.sources().xtream(credentials), credentials, false);
        co_return co_await std::move(attempt);
    } catch (const XtreamAuthException &) {
        throw;
    } catch (...) {
        // Kept for two reasons: the probe below cannot be awaited inside the catch block, and this
        // first error is the one reported if the fallback fails as well.
        first = std::current_exception();
    }
    alive.throwIfCancelled();
    const QString secure = QStringLiteral("https://");
    // An address that was not https to begin with has nothing to fall back to, so its failure
    // stands.
    if (!credentials.server.startsWith(secure))
        std::rethrow_exception(first);
    // Plain http only where the server has no secure link to offer: a certificate that does not
    // verify may be an interception, and the password must not follow it in clear.
    auto probe = probeTls(QUrl(credentials.server), kTlsProbeLimit);
    const TlsAnswer answer = co_await std::move(probe);
    alive.throwIfCancelled();
    // Two answers let the login go on unencrypted: the secure connection was refused, or the port
    // spoke plain http. With any other answer the first error is thrown and the password is not
    // sent again.
    if (answer != TlsAnswer::refused && answer != TlsAnswer::plainHttp)
        std::rethrow_exception(first);

    XtreamCredentials plain = credentials;
    // The prefix is 8 characters long, so mid(8) keeps the host, any port and any path, and only
    // the scheme changes.
    plain.server = QStringLiteral("http://") + credentials.server.mid(secure.size());
    try {
        auto attempt = reachedLogin(m_state.sources().xtream(plain), plain, true);
        co_return co_await std::move(attempt);
    } catch (const XtreamAuthException &) {
        throw;
    } catch (...) {
    }
    std::rethrow_exception(first);
}

// Gives the source, its account and the config to store for any kind of source. Only Xtream logins
// have the plain http fallback; the others are asked once at the address given.
QCoro::Task<Accounts::Reached> Accounts::reachSource(ProviderConfig config)
{
    if (config.kind() != ProviderKind::xtream) {
        std::shared_ptr<CatalogProvider> source = m_state.sources().providerFor(config);
        auto account = source->account();
        std::optional<AccountInfo> info = co_await std::move(account);
        co_return Reached{config, std::move(source), std::move(info), false};
    }
    auto reaching = reach(XtreamCredentials{config.address(), config.username(), config.password()});
    ReachedLogin login = co_await std::move(reaching);
    // The config is rebuilt from the login that worked. After a fallback its server starts with
    // http, and storing the original would repeat the failing attempt at the next start.
    co_return Reached{ProviderConfig::xtream(login.credentials.server, login.credentials.username,
                                             login.credentials.password),
                      std::move(login.source), std::move(login.account), login.unencrypted};
}

// ---- Saved accounts ------------------------------------------------------------------------

QCoro::Task<void> Accounts::saveSavedAccounts()
{
    auto save = m_state.settings().signIns().saveAccounts(m_savedAccounts);
    co_await std::move(save);
}

// Adds the source to the saved accounts or refreshes the entry with the same id, then writes the
// whole list. A blank name keeps the name an existing entry has and gives a new one the source's
// default name.
QCoro::Task<void> Accounts::rememberSource(ProviderConfig config, std::optional<QString> name)
{
    const QString given = name.value_or(QString()).trimmed();
    const SavedAccount fresh(given.isEmpty() ? config.defaultName() : given, config, QString());
    bool found = false;
    for (SavedAccount &account : m_savedAccounts) {
        if (account.id() != fresh.id())
            continue;
        // The film-and-series choice and the live number are carried over, so signing in again
        // does not reset them.
        account = SavedAccount(given.isEmpty() ? account.name() : given, config, account.vodMode(),
                               account.vodLogin(), account.vodSource(), account.liveNumber());
        found = true;
        break;
    }
    if (!found)
        m_savedAccounts << fresh;
    auto save = saveSavedAccounts();
    co_await std::move(save);
}

namespace {

// Stores the main source and remembers it as a saved account. Without a working credential store
// (none on this device, or its owner declined to set one up when it asked) the sign-in goes on
// unremembered: asking the store again for the next entry would only ask its owner again, so the
// first entry it refuses ends the remembering. A saved-accounts list that could not be read is
// left as stored.
QCoro::Task<void> rememberSignIn(AppState &state, ProviderConfig config, std::optional<QString> name)
{
    // Both writes share one try block: if the store refuses the main source, rememberSource is not
    // reached and no second request is made. Other exceptions pass through and end the sign-in.
    try {
        auto store = state.settings().signIns().saveProviderConfig(config);
        co_await std::move(store);
        auto remember = state.accounts().rememberSource(std::move(config), std::move(name));
        co_await std::move(remember);
    } catch (const SecureStoreError &) {
        qWarning("AppState: the secure store did not take the sign-in; it is not remembered on this device");
    } catch (const SecureEntryUnreadError &) {
        qWarning("AppState: the saved accounts could not be read, so the sign-in was not added to them");
    }
}

} // namespace

QCoro::Task<void> Accounts::loginSource(ProviderConfig config, std::optional<QString> name)
{
    // The lambda holds copies and loginSteps takes its arguments by value, so nothing in the
    // running operation refers to the caller's variables.
    auto run = accountOperation([this, config, name] { return loginSteps(config, name); });
    co_await std::move(run);
}

// The source is reached before anything is stored or changed, so a wrong password or a dead server
// leaves the current sign-in as it was.
QCoro::Task<void> Accounts::loginSteps(ProviderConfig config, std::optional<QString> name)
{
    if (m_state.householdLocked())
        throw StateError(QStringLiteral("Unlock the household before signing in."));
    const CancelToken alive = m_state.life();
    auto reaching = reachSource(config);
    Reached reached = co_await std::move(reaching);
    alive.throwIfCancelled();
    auto remember = rememberSignIn(m_state, reached.config, name);
    co_await std::move(remember);
    alive.throwIfCancelled();
    auto leave = m_state.settings().setup().leaveStartModes();
    co_await std::move(leave);
    alive.throwIfCancelled();
    // The config, account and link flag are set before activate, so that they already describe the
    // new source when it starts.
    m_state.sources().setConfig(reached.config);
    m_state.sources().setAccountInfo(reached.account);
    m_unencryptedLink = reached.unencrypted;
    auto start = m_state.sources().activate(reached.source, false);
    co_await std::move(start);
    alive.throwIfCancelled();
    // The backup is not awaited, so its length or failure does not hold up the sign-in. It is left
    // out while the household is locked or a master backup is being kept.
    if (!m_state.householdLocked() && !m_state.backups().keepMasterBackup())
        detach(m_state.backup().save(false, true), QStringLiteral("Backup after sign-in"));
}

QCoro::Task<void> Accounts::switchAccount(SavedAccount account)
{
    auto run = accountOperation([this, account] { return switchSteps(account); });
    co_await std::move(run);
}

// Signs in to the saved account's source and then brings back the film-and-series choice stored
// with it. It needs an unlocked household and a ready app that is not showing the examples.
QCoro::Task<void> Accounts::switchSteps(SavedAccount account)
{
    if (m_state.householdLocked() || showingExamples() || m_state.phase() != AppPhase::ready)
        throw StateError(QStringLiteral("Sign in before switching to a saved user."));
    const CancelToken alive = m_state.life();
    auto login = loginSource(account.source());
    co_await std::move(login);
    alive.throwIfCancelled();
    SignInEntries &signIns = m_state.settings().signIns();
    const QString mode = account.vodMode();
    // Only the entry that matches the mode is kept: "separate" stores the login and clears the
    // library, "library" does the reverse, and any other mode clears both. These and the mode must
    // be stored before restoreVod runs.
    auto vodLogin = signIns.saveVodCredentials(mode == u"separate" ? account.vodLogin() : std::nullopt);
    co_await std::move(vodLogin);
    auto library = signIns.saveVodSource(mode == u"library" ? account.vodSource() : std::nullopt);
    co_await std::move(library);
    auto vodMode = m_state.settings().setup().setVodMode(mode);
    co_await std::move(vodMode);
    alive.throwIfCancelled();
    auto vod = m_state.sources().restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    notify();
}

// Removes a saved account. If it was the active one, the remaining accounts are tried in their
// saved order, and the user is signed out when none of them works.
QCoro::Task<void> Accounts::removeAccount(SavedAccount account)
{
    const CancelToken alive = m_state.life();
    auto keep = m_state.backups().preserveMasterBackup();
    co_await std::move(keep);
    alive.throwIfCancelled();
    // Asked before the list is changed, because the answer decides whether another account has to
    // take over.
    const bool wasActive = m_state.sources().activeAccountId() == account.id();
    m_savedAccounts.removeIf([&account](const SavedAccount &a) { return a.id() == account.id(); });
    auto save = saveSavedAccounts();
    co_await std::move(save);
    alive.throwIfCancelled();
    if (!wasActive) {
        notify();
        co_return;
    }
    // A copy, because a switch that succeeds or fails part-way may already have changed
    // m_savedAccounts through rememberSource.
    const QList<SavedAccount> remaining = m_savedAccounts;
    for (const SavedAccount &next : remaining) {
        try {
            auto attempt = accountOperation([this, next] { return switchSteps(next); });
            co_await std::move(attempt);
            co_return;
        } catch (...) {
            // A failed switch just moves on to the next account, unless the state has ended, in
            // which case the loop must not touch it again.
            alive.throwIfCancelled();
        }
    }
    // Runs outside accountOperation, as logout waits for running operations to finish.
    auto out = logout();
    co_await std::move(out);
}

QCoro::Task<void> Accounts::updateSourceAccount(SavedAccount account, QString name, ProviderConfig config)
{
    auto run = accountOperation([this, account, name, config] { return updateSteps(account, name, config); });
    co_await std::move(run);
}

// Renames a saved account, changes its source, or both. With an unchanged source nothing is
// contacted, and the stored source is used as it stands.
QCoro::Task<void> Accounts::updateSteps(SavedAccount account, QString name, ProviderConfig config)
{
    const CancelToken alive = m_state.life();
    const bool wasActive = m_state.sources().activeAccountId() == account.id();
    const bool changed = !sameSource(config, account.source());
    std::optional<Reached> reached;
    if (changed) {
        auto reaching = reachSource(config);
        reached = co_await std::move(reaching);
        alive.throwIfCancelled();
    }
    const ProviderConfig description = reached ? reached->config : account.source();
    const QString given = name.trimmed();
    const SavedAccount entry(given.isEmpty() ? description.defaultName() : given, description, account.vodMode(),
                             account.vodLogin(), account.vodSource(), account.liveNumber());
    const QString oldId = account.id();
    const QString newId = entry.id();
    // The edited entry takes the old one's place, and another entry that already has the new id is
    // dropped. With A, B and C saved, editing A until its id equals C's gives the new entry
    // followed by B.
    QList<SavedAccount> rebuilt;
    bool placed = false;
    for (const SavedAccount &saved : std::as_const(m_savedAccounts)) {
        if (saved.id() == oldId) {
            if (!placed)
                rebuilt << entry;
            placed = true;
        } else if (saved.id() != newId) {
            rebuilt << saved;
        }
    }
    // The account may not be in the list, for example if it was removed meanwhile; the entry is
    // then added at the end.
    if (!placed)
        rebuilt << entry;
    m_savedAccounts = rebuilt;
    auto save = saveSavedAccounts();
    co_await std::move(save);
    alive.throwIfCancelled();
    // Only a changed source of the active account needs a restart. A rename, or an edit of another
    // account, just tells the listeners.
    if (wasActive && reached) {
        auto store = m_state.settings().signIns().saveProviderConfig(description);
        co_await std::move(store);
        alive.throwIfCancelled();
        m_state.sources().setConfig(description);
        m_state.sources().setAccountInfo(reached->account);
        m_unencryptedLink = reached->unencrypted;
        auto start = m_state.sources().activate(reached->source, false);
        co_await std::move(start);
        alive.throwIfCancelled();
    } else {
        notify();
    }
    m_state.backups().backupSoon();
}

// ---- Extra TV accounts ---------------------------------------------------------------------

namespace {

// Loads the live list and then the full guide, not awaited by the caller.
QCoro::Task<void> loadLiveThenGuide(AppState *state, CancelToken alive)
{
    auto load = state->catalogues().ensureLoaded(MediaKind::live);
    co_await std::move(load);
    // The state pointer is used again only if the token, held by this coroutine, says the state is
    // still there.
    if (alive.cancelled())
        co_return;
    auto guide = state->guideAccess().ensureGuide();
    co_await std::move(guide);
}

} // namespace

// Reaches the account, gives it a free name, saves it and starts loading the larger live list
// without waiting for it. Adding an account that is already an extra replaces its entry and moves
// it to the end.
QCoro::Task<void> Accounts::addLiveExtraSource(ProviderConfig config, QString name)
{
    if (m_liveExtras.size() >= kMaxActiveExtras)
        throw LuroError(QStringLiteral("You can have up to 4 TV accounts."));
    const CancelToken alive = m_state.life();
    auto reaching = reachSource(config);
    Reached reached = co_await std::move(reaching);
    alive.throwIfCancelled();
    const QString id = accountIdOf(reached.config);
    // The main account is refused only while it also supplies the live list. If live TV comes from
    // another base, the same account may be added as an extra.
    if (id == m_state.sources().activeAccountId() && m_state.sources().liveBase() && m_state.sources().liveBase() == m_state.sources().provider())
        throw LuroError(QStringLiteral("That is the account you are already signed in with."));

    QList<SavedAccount> kept;
    for (const SavedAccount &extra : std::as_const(m_liveExtras)) {
        if (extra.id() != id)
            kept << extra;
    }
    const QString given = name.trimmed();
    const QString main = m_state.sources().displayName();
    // Names must differ because m_extraInfo and m_extrasDown are keyed by name; the main source's
    // name counts as taken too.
    auto taken = [&kept, &main](const QString &candidate) {
        if (candidate == main)
            return true;
        for (const SavedAccount &extra : kept) {
            if (extra.name() == candidate)
                return true;
        }
        return false;
    };
    // The main account counts as the first, so with no extras the default is "Account 2" and with
    // one it is "Account 3".
    QString chosen = given.isEmpty() ? QStringLiteral("Account %1").arg(kept.size() + 2) : given;
    const QString base = given.isEmpty() ? QStringLiteral("Account") : given;
    // A taken name gets the first free number from 2 up: "Home" becomes "Home 2", then "Home 3".
    // If the only extra is called "Account 3", the default "Account 3" is taken and "Account 2" is
    // chosen.
    for (int n = 2; taken(chosen); ++n)
        chosen = base + u' ' + QString::number(n);

    kept << SavedAccount(chosen, reached.config, QString());
    m_extraInfo.insert(chosen, reached.account);
    m_extrasDown.remove(chosen);
    auto save = m_state.settings().signIns().saveLiveExtras(kept);
    m_liveExtras = co_await std::move(save);
    alive.throwIfCancelled();
    // The base stays the same; it is set again because the extras that go with it have changed, so
    // this has to follow the assignment to m_liveExtras.
    m_state.sources().setLive(m_state.sources().liveBase());
    notify();
    detach(loadLiveThenGuide(&m_state, alive), QStringLiteral("Live list after an added TV account"));
}

// Takes the entry out by id but clears its account details and down mark by name, the key those
// two use.
QCoro::Task<void> Accounts::removeLiveExtra(SavedAccount account)
{
    const CancelToken alive = m_state.life();
    QList<SavedAccount> kept = m_liveExtras;
    kept.removeIf([&account](const SavedAccount &extra) { return extra.id() == account.id(); });
    m_extraInfo.remove(account.name());
    m_extrasDown.remove(account.name());
    auto save = m_state.settings().signIns().saveLiveExtras(kept);
    m_liveExtras = co_await std::move(save);
    alive.throwIfCancelled();
    m_state.sources().setLive(m_state.sources().liveBase());
    notify();
    detach(loadLiveThenGuide(&m_state, alive), QStringLiteral("Live list after a removed TV account"));
}

// Asks each active extra for its account and notes which of them answered. One that fails is
// marked as down and does not end the check for the others.
QCoro::Task<void> Accounts::checkLiveExtras()
{
    const QList<SavedAccount> extras = activeExtras();
    if (extras.isEmpty() || showingExamples() || m_state.phase() != AppPhase::ready)
        co_return;
    const CancelToken alive = m_state.life();
    // Kept only to compare addresses later, and not to be dereferenced, as the provider may be
    // replaced during the waits.
    const CatalogProvider *main = m_state.sources().provider().get();
    // The checks are all created before the first is awaited, and QCoro tasks start at once, so
    // slow accounts are waited for side by side and not one after another.
    std::vector<QCoro::Task<std::optional<AccountInfo>>> checks;
    checks.reserve(size_t(extras.size()));
    for (const SavedAccount &extra : extras) {
        std::shared_ptr<CatalogProvider> source = m_state.sources().providerFor(extra.source());
        checks.push_back(withTimeLimit(source->account(), kAccountCheckLimit, source));
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        const QString name = extras.at(qsizetype(i)).name();
        // The outer optional tells whether the account answered, the inner one whether it sent any
        // details. An answer without details still counts as up; only an exception leaves the
        // outer one empty.
        std::optional<std::optional<AccountInfo>> answer;
        try {
            answer = co_await std::move(checks[i]);
        } catch (...) {
        }
        if (alive.cancelled())
            co_return;
        // If the user changed source or left the ready phase during a wait, the answer belongs to
        // the earlier setup and is dropped. The loop still goes on to await the remaining checks.
        const bool current = m_state.sources().provider().get() == main && m_state.phase() == AppPhase::ready
            && !showingExamples();
        if (!current)
            continue;
        if (answer) {
            m_extraInfo.insert(name, *answer);
            m_extrasDown.remove(name);
        } else {
            m_extrasDown.insert(name);
        }
    }
    notify();
}

// Checks the extras again and reloads the live list. A call during a running retry waits for that
// one and does not start a second.
QCoro::Task<void> Accounts::retryLive()
{
    if (retryingLive()) {
        // A copy of the shared outcome keeps the awaited object in place even if m_liveRetry is
        // replaced during the wait.
        const SharedOutcome<> running = *m_liveRetry;
        auto joined = running.wait();
        co_await joined;
        co_return;
    }
    const CancelToken alive = m_state.life();
    SharedOutcome<> outcome;
    m_liveRetry = outcome;
    try {
        auto check = checkLiveExtras();
        co_await std::move(check);
        alive.throwIfCancelled();
        // The cast gives null when the live source is not a merged one, or when there is none, and
        // the reload is then skipped.
        if (auto *merged = dynamic_cast<MergedLiveProvider *>(m_state.sources().live().get()))
            merged->reload();
        auto load = m_state.catalogues().ensureLoaded(MediaKind::live, true);
        co_await std::move(load);
    } catch (...) {
        // The outcome is settled on failure as well as on success; otherwise callers that joined
        // this retry would wait without end.
        outcome.fail(std::current_exception());
        throw;
    }
    outcome.succeed();
}

// ---- Films and series ----------------------------------------------------------------------

QCoro::Task<void> Accounts::setVod(QString mode, std::optional<XtreamCredentials> creds)
{
    const CancelToken alive = m_state.life();
    SignInEntries &signIns = m_state.settings().signIns();
    std::optional<XtreamCredentials> reachedLogin;
    if (mode == u"separate") {
        if (!creds)
            throw StateError(QStringLiteral("Enter the film-and-series login first."));
        // The new login is reached before anything is saved, so a rejected one leaves the previous
        // choice in force.
        auto reaching = reach(*creds);
        ReachedLogin reached = co_await std::move(reaching);
        alive.throwIfCancelled();
        m_vodAccountInfo = reached.account;
        reachedLogin = reached.credentials;
        auto save = signIns.saveVodCredentials(reachedLogin);
        co_await std::move(save);
    } else {
        auto save = signIns.saveVodCredentials(std::nullopt);
        co_await std::move(save);
        m_vodAccountInfo = mode == u"same" ? m_state.sources().accountInfo() : std::nullopt;
    }
    alive.throwIfCancelled();
    // None of the modes set here uses a library, so a stored one is cleared before restoreVod
    // reads the choice.
    auto library = signIns.saveVodSource(std::nullopt);
    co_await std::move(library);
    auto store = m_state.settings().setup().setVodMode(mode);
    co_await std::move(store);
    alive.throwIfCancelled();
    auto vod = m_state.sources().restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    auto remember = rememberVodOnAccount(mode, reachedLogin);
    co_await std::move(remember);
    alive.throwIfCancelled();
    // Turning films and series off while the app is in its film mode would leave it on an empty
    // side, so it is moved to live TV.
    if (mode == u"off" && m_state.settings().browse().appMode() == u"vod") {
        auto live = m_state.settings().browse().setAppMode(QStringLiteral("live"));
        co_await std::move(live);
        alive.throwIfCancelled();
    }
    notify();
}

QCoro::Task<void> Accounts::setVodSource(ProviderConfig config)
{
    if (!SavedAccount::isLibraryKind(config.kind()))
        throw SettingsArgumentError(QStringLiteral("Not a library source"));
    const CancelToken alive = m_state.life();
    std::shared_ptr<CatalogProvider> source = m_state.sources().providerFor(config);
    // The library has to answer before the old choice is replaced; if it throws, neither the
    // stored entries nor the members have changed.
    auto account = source->account();
    std::optional<AccountInfo> info = co_await std::move(account);
    alive.throwIfCancelled();
    m_vodAccountInfo = std::move(info);
    SignInEntries &signIns = m_state.settings().signIns();
    auto login = signIns.saveVodCredentials(std::nullopt);
    co_await std::move(login);
    auto library = signIns.saveVodSource(config);
    co_await std::move(library);
    auto mode = m_state.settings().setup().setVodMode(QStringLiteral("library"));
    co_await std::move(mode);
    alive.throwIfCancelled();
    auto vod = m_state.sources().restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    auto remember = rememberVodOnAccount(QStringLiteral("library"), std::nullopt, config);
    co_await std::move(remember);
    alive.throwIfCancelled();
    notify();
}

// Copies the choice onto the saved entry of the active account, so that switchSteps can bring it
// back later. Without an active id or a matching entry it does nothing, not even a save.
QCoro::Task<void> Accounts::rememberVodOnAccount(QString mode, std::optional<XtreamCredentials> creds,
                                                 std::optional<ProviderConfig> library)
{
    const std::optional<QString> id = m_state.sources().activeAccountId();
    if (!id)
        co_return;
    bool found = false;
    for (SavedAccount &account : m_savedAccounts) {
        if (account.id() != *id)
            continue;
        // The login is kept only for "separate" and the library only for "library", so an entry
        // does not hold details that its mode does not use.
        account = SavedAccount(account.name(), account.source(), mode, mode == u"separate" ? creds : std::nullopt,
                               mode == u"library" ? library : std::nullopt, account.liveNumber());
        found = true;
        break;
    }
    if (!found)
        co_return;
    auto save = saveSavedAccounts();
    co_await std::move(save);
}

// True as soon as the main source lists one category of films or, failing that, of series. An
// exception gives false, so false can also mean that the server did not answer. Each question has
// its own time limit.
QCoro::Task<bool> Accounts::mainLoginHasVod()
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().provider();
    if (!source)
        co_return false;
    try {
        for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
            auto ask = withTimeLimit(source->categories(kind), kAccountCheckLimit, source);
            const QList<Category> categories = co_await std::move(ask);
            if (!categories.isEmpty())
                co_return true;
        }
    } catch (...) {
    }
    co_return false;
}

// ---- Copying logins ------------------------------------------------------------------------

std::optional<XtreamCredentials> Accounts::copyableLogin() const
{
    if (showingExamples() || !m_state.sources().config() || !isXtreamWithLogin(*m_state.sources().config()))
        return std::nullopt;
    return XtreamCredentials{m_state.sources().config()->address(), m_state.sources().config()->username(), m_state.sources().config()->password()};
}

// Puts the active account first and keeps the saved order for the rest: A, B and C with B active
// come back as B, A, C.
QList<SavedAccount> Accounts::copyableAccounts() const
{
    if (showingExamples() || m_state.householdLocked())
        return {};
    const std::optional<QString> active = m_state.sources().activeAccountId();
    QList<SavedAccount> first;
    QList<SavedAccount> rest;
    for (const SavedAccount &account : m_savedAccounts) {
        if (!isXtreamWithLogin(account.source()))
            continue;
        (active && account.id() == *active ? first : rest) << account;
    }
    return first + rest;
}

QCoro::Task<void> Accounts::rememberCopiedUsers(QString name, QList<ExtraLogin> logins)
{
    auto run = accountOperation([this, name, logins] { return copiedUsersSteps(name, logins); });
    co_await std::move(run);
}

QCoro::Task<void> Accounts::copiedUsersSteps(QString name, QList<ExtraLogin> logins)
{
    // Returns quietly where loginSteps throws: the saved accounts are left alone while the
    // household is locked.
    if (m_state.householdLocked())
        co_return;
    const CancelToken alive = m_state.life();
    // A blank name leaves the current account's entry untouched; otherwise the entry is renamed,
    // or added if it is not saved yet.
    if (!name.trimmed().isEmpty() && m_state.sources().config()) {
        auto current = rememberSource(*m_state.sources().config(), name);
        co_await std::move(current);
        alive.throwIfCancelled();
    }
    // Each login is saved before the next is taken up, so those already stored remain if a later
    // save fails. The logins are not tried against their servers here.
    for (const ExtraLogin &login : logins) {
        auto remember = rememberSource(login.source, login.name);
        co_await std::move(remember);
        alive.throwIfCancelled();
    }
    notify();
}

// ---- The sign-in page ----------------------------------------------------------------------

bool Accounts::examplesAllowed() const
{
    if (m_state.householdLocked() || !m_savedAccounts.isEmpty())
        return false;
    return !m_state.sources().provider() || m_state.catalogues().nothingAddedYet();
}

bool Accounts::showingExamples() const
{
    // The cast of a null provider is null, so this is false when there is no source at all.
    return dynamic_cast<const DemoProvider *>(m_state.sources().provider().get()) != nullptr;
}

bool Accounts::firstSetupDue() const
{
    const SetupPreferences &setup = m_state.settings().setup();
    return !setup.profileSetupDone() && setup.firstSetupOwed();
}

bool Accounts::backupsSupported() const
{
    return m_state.backup().supported();
}

QCoro::Task<std::optional<QString>> Accounts::householdPin()
{
    std::optional<QString> pin;
    try {
        auto read = m_state.settings().grownUpsPin().pin();
        pin = co_await std::move(read);
    } catch (const SecureStoreError &) {
        co_return std::nullopt; // an unreadable PIN unlocks nothing
    }
    // An empty stored PIN counts as none, so callers have just two cases to handle: no PIN, or one
    // with characters in it.
    if (pin && pin->isEmpty())
        pin.reset();
    co_return pin;
}

// Listeners are told only when the unlocking was stored; on false the lock stands and nothing has
// changed for them.
QCoro::Task<bool> Accounts::clearHouseholdLock()
{
    auto unlock = m_state.settings().setup().unlockSavedAccounts();
    const bool stored = co_await std::move(unlock);
    if (stored)
        notify();
    co_return stored;
}

QCoro::Task<std::optional<ProviderConfig>> Accounts::loginFromJsonAddress(QString text)
{
    // Created at the first use and kept for later ones, so a run that never reads a login file
    // does not set it up.
    if (!m_loginFiles)
        m_loginFiles = std::make_unique<LoginFileFetch>();
    auto fetch = m_loginFiles->fetch(std::move(text));
    co_return co_await std::move(fetch);
}

void Accounts::setFirstSetupBusy(bool on)
{
    // An unchanged value tells no one, which also keeps a listener that sets the same value again
    // from starting an endless round of notifications.
    if (m_firstSetupBusy == on)
        return;
    m_firstSetupBusy = on;
    notify();
}
