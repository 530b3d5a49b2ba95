// Accounts and sign-in: signing in, saved and extra TV accounts, signing out, the
// film-and-series choice and the logins offered for copying.
#include "state/app_state.h"

#include "platform/detach.h"
#include "platform/http/tls_probe.h"
#include "services/settings/settings_errors.h"
#include "services/settings/settings_store.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/profile_store.h"
#include "services/time_limit.h"
#include "state/guide_access.h"

#include <QUrl>

namespace {

// Thrown by accountOperation() while logout() is at work, so work that starts late is turned away
// instead of mixing with the clearing of the account.
const QString kSignOutRunning = QStringLiteral("Sign-out is in progress.");

// Compares the six fields that describe a source. updateSteps() uses it to tell a mere rename,
// which needs no request to the server, from a change that must be tried out first.
bool sameSource(const ProviderConfig &a, const ProviderConfig &b)
{
    return a.kind() == b.kind() && a.address() == b.address() && a.username() == b.username()
        && a.password() == b.password() && a.xmltv() == b.xmltv() && a.mac() == b.mac();
}

// Wraps the source in a nameless SavedAccount just to ask for its id, so that the result can be
// compared with the ids of saved and extra accounts.
QString accountIdOf(const ProviderConfig &config)
{
    return SavedAccount(QString(), config).id();
}

// A user name without a password, or the reverse, does not count. Both copyable functions rely on
// this to offer complete logins.
bool isXtreamWithLogin(const ProviderConfig &config)
{
    return config.kind() == ProviderKind::xtream && !config.username().isEmpty() && !config.password().isEmpty();
}

// Asks the source for its account, which is the real test of a login: an exception from account()
// passes on to reach(). The parameters are taken by value, so the coroutine owns them, and the
// provider with them, while the request is under way.
QCoro::Task<AppState::ReachedLogin> reachedLogin(std::shared_ptr<XtreamProvider> source, XtreamCredentials login,
                                                 bool unencrypted)
{
    auto account = source->account();
    std::optional<AccountInfo> info = co_await std::move(account);
    co_return AppState::ReachedLogin{std::move(login), std::move(source), std::move(info), unencrypted};
}

} // namespace

// Belongs to the case that reach() reports as unencrypted: the https address failed and the same
// server then accepted the login over http.
QString AppState::unencryptedLinkNotice()
{
    return QStringLiteral("This server offers no secure link, so Luro signed in over an unencrypted connection. "
                          "Your password and what you watch can be read on the way.");
}

// Counts the markers not yet completed. Nested operations count separately: during its login step
// switchAccount() gives 2, one for the switch and one for the loginSource() inside it.
int AppState::accountOperationsRunning() const
{
    int running = 0;
    for (const SharedOutcome<> &operation : m_accountOperations)
        running += operation.done() ? 0 : 1;
    return running;
}

// ---- Tracked operations and signing out ----------------------------------------------------

QCoro::Task<void> AppState::accountOperation(std::function<QCoro::Task<void>()> operation)
{
    // logout() waits for the operations listed when it starts. One that started later would escape
    // that wait and could sign in again behind it, so it is refused here, before it is listed.
    if (m_signingOut)
        throw StateError(kSignOutRunning);
    // Taken before the first await and kept in the coroutine's own frame, so that after a
    // suspension it can be asked whether this AppState still lives without reading a member.
    const CancelToken alive = m_life.token();
    SharedOutcome<> marker;
    // The list gets a copy of the marker. Completing the local one is what logout() waits for and
    // what the clean-up below looks for.
    m_accountOperations << marker;
    std::exception_ptr failure;
    try {
        auto run = operation();
        co_await std::move(run);
    } catch (...) {
        // Held back until the marker is completed and the list tidied, then thrown on to the
        // caller.
        failure = std::current_exception();
    }
    // The marker says that the operation ended, not that it worked. It is completed after a
    // failure too, or a waiting logout() would never go on. It is a local, so this needs no check
    // of the token.
    marker.succeed();
    // The list is a member, so it is touched only while the AppState lives.
    if (!alive.cancelled())
        m_accountOperations.removeIf([](const SharedOutcome<> &o) { return o.done(); });
    if (failure)
        std::rethrow_exception(failure);
}

// Shuts out new operations, waits for the running ones, clears what is stored and then what is in
// memory. A second call during a sign-out returns at once and does not wait for the first.
QCoro::Task<void> AppState::logout()
{
    if (m_signingOut)
        co_return;
    const CancelToken alive = m_life.token();
    // Must be raised before the wait below, since accountOperation() tests it to keep the list of
    // running operations from growing.
    m_signingOut = true;
    try {
        // A copy, because operations that finish during the waits remove their markers from the
        // member list.
        const QList<SharedOutcome<>> running = m_accountOperations;
        for (const SharedOutcome<> &operation : running) {
            auto done = operation.wait();
            co_await done;
            alive.throwIfCancelled();
        }
        SetupPreferences &setup = m_settings->setup();
        // True when the live channels come from the main source itself. It has to be asked here,
        // as m_provider is dropped further down.
        if (m_liveBase && m_liveBase == m_provider) {
            auto mark = setup.markLiveOffMain();
            co_await std::move(mark);
        }
        // The stored source goes before the one in memory. If the store throws, the session in
        // memory is still whole and the user stays signed in.
        auto forget = m_settings->signIns().saveProviderConfig(std::nullopt);
        co_await std::move(forget);
        alive.throwIfCancelled();
        auto leave = setup.leaveStartModes();
        co_await std::move(leave);
        alive.throwIfCancelled();
        // There is no await from here to the notification, so no other coroutine on this thread
        // resumes between these assignments and meets a half-cleared account.
        m_provider.reset();
        m_config.reset();
        m_accountInfo.reset();
        m_vodProvider.reset();
        m_vodAccountInfo.reset();
        m_unencryptedLink = false;
        reset();
        setLive(nullptr);
        // With fewer than two profiles, or in kids mode, there is nothing to pick, so the profile
        // counts as chosen. With two or more outside kids mode it must be picked again.
        m_profileChosen = kidsMode() || m_profiles->all().size() < 2;
        m_phase = AppPhase::loggedOut;
    } catch (...) {
        // A failed sign-out lowers the flag so that operations, and another sign-out, can run.
        // After a cancel the member must not be touched.
        if (!alive.cancelled())
            m_signingOut = false;
        throw;
    }
    // Lowered before the listeners run, so an account operation started from one of them is
    // accepted.
    m_signingOut = false;
    notifyListeners();
}

// ---- Reaching sources ----------------------------------------------------------------------

QCoro::Task<AppState::ReachedLogin> AppState::reach(XtreamCredentials credentials)
{
    // Tries the login as given and, for an https address whose server turns out to have no TLS,
    // once more over http. A rejected login ends the search at once: the server has answered, and
    // a second try would only send the password in clear.
    const CancelToken alive = m_life.token();
    std::exception_ptr first;
    try {
        // Reports false even when the given address is plain http. The flag marks a fall back from
        // https, not the use of http as such.
        auto attempt = reachedLogin(xtream(credentials), credentials, false);
        co_return co_await std::move(attempt);
    } catch (const XtreamAuthException &) {
        throw;
    } catch (...) {
        // The error is kept because C++ allows no co_await inside a handler, and the probe below
        // has to be awaited. It is also the error reported whenever the second way is not taken or
        // fails.
        first = std::current_exception();
    }
    alive.throwIfCancelled();
    const QString secure = QStringLiteral("https://");
    // Without an https prefix there is nothing to fall back from, so the first error stands.
    if (!credentials.server.startsWith(secure))
        std::rethrow_exception(first);
    // Plain http only where the server has no secure link to offer: a certificate that does not
    // verify may be an interception, and the password must not follow it in clear.
    auto probe = probeTls(QUrl(credentials.server), kTlsProbeLimit);
    const TlsAnswer answer = co_await std::move(probe);
    alive.throwIfCancelled();
    // Two answers open the way to http. Whatever else the probe reports ends with the first error,
    // and the password is not sent again.
    if (answer != TlsAnswer::refused && answer != TlsAnswer::plainHttp)
        std::rethrow_exception(first);

    XtreamCredentials plain = credentials;
    // Cuts the 8 characters of the https prefix and leaves the rest as it is, so a port of 8443
    // stays 8443. These credentials go back to the caller, which makes the http address the one
    // that gets stored.
    plain.server = QStringLiteral("http://") + credentials.server.mid(secure.size());
    try {
        auto attempt = reachedLogin(xtream(plain), plain, true);
        co_return co_await std::move(attempt);
    } catch (const XtreamAuthException &) {
        // A rejection over http says more than the failed https attempt, so it replaces the first
        // error. Other failures of the second attempt are dropped in favour of the first.
        throw;
    } catch (...) {
    }
    std::rethrow_exception(first);
}

// Gives the source, its account and the configuration that really worked. Callers have to go on
// with Reached::config and not with their own argument, because reach() may have changed the
// address from https to http.
QCoro::Task<AppState::Reached> AppState::reachSource(ProviderConfig config)
{
    // Other kinds get a single attempt at the address as given, without the http fallback.
    if (config.kind() != ProviderKind::xtream) {
        std::shared_ptr<CatalogProvider> source = providerFor(config);
        auto account = source->account();
        std::optional<AccountInfo> info = co_await std::move(account);
        co_return Reached{config, std::move(source), std::move(info), false};
    }
    auto reaching = reach(XtreamCredentials{config.address(), config.username(), config.password()});
    ReachedLogin login = co_await std::move(reaching);
    co_return Reached{ProviderConfig::xtream(login.credentials.server, login.credentials.username,
                                             login.credentials.password),
                      std::move(login.source), std::move(login.account), login.unencrypted};
}

// ---- Saved accounts ------------------------------------------------------------------------

QCoro::Task<void> AppState::saveSavedAccounts()
{
    // Writes the list as it stands in memory, so callers change m_savedAccounts first.
    auto save = m_settings->signIns().saveAccounts(m_savedAccounts);
    co_await std::move(save);
}

// Adds the source to the saved accounts, or refreshes the entry with the same id. With no name or
// a blank one, an entry called Home stays Home and a new one gets the default name; " TV " makes
// either of them TV.
QCoro::Task<void> AppState::rememberSource(ProviderConfig config, std::optional<QString> name)
{
    const QString given = name.value_or(QString()).trimmed();
    const SavedAccount fresh(given.isEmpty() ? config.defaultName() : given, config, QString());
    bool found = false;
    for (SavedAccount &account : m_savedAccounts) {
        if (account.id() != fresh.id())
            continue;
        // The film-and-series choice and the live number are carried over from the old entry, so
        // signing in again does not lose them.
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
    // The two failures handled below let the sign-in go on. Any other exception passes through to
    // loginSteps() and ends the sign-in before it activates the source.
    try {
        auto store = state.settings().signIns().saveProviderConfig(config);
        co_await std::move(store);
        auto remember = state.rememberSource(std::move(config), std::move(name));
        co_await std::move(remember);
    } catch (const SecureStoreError &) {
        qWarning("AppState: the secure store did not take the sign-in; it is not remembered on this device");
    } catch (const SecureEntryUnreadError &) {
        qWarning("AppState: the saved accounts could not be read, so the sign-in was not added to them");
    }
}

} // namespace

// The lambda is no coroutine itself. It passes copies of its captures to loginSteps(), which owns
// them, so nothing depends on how long the lambda lives.
QCoro::Task<void> AppState::loginSource(ProviderConfig config, std::optional<QString> name)
{
    auto run = accountOperation([this, config, name] { return loginSteps(config, name); });
    co_await std::move(run);
}

// The new source is reached before anything is stored or replaced, so a wrong password or a dead
// server leaves the present account as it was.
QCoro::Task<void> AppState::loginSteps(ProviderConfig config, std::optional<QString> name)
{
    if (householdLocked())
        throw StateError(QStringLiteral("Unlock the household before signing in."));
    const CancelToken alive = m_life.token();
    auto reaching = reachSource(config);
    Reached reached = co_await std::move(reaching);
    alive.throwIfCancelled();
    // Stores the configuration that worked, which may hold an http address where the user typed
    // https.
    auto remember = rememberSignIn(*this, reached.config, name);
    co_await std::move(remember);
    alive.throwIfCancelled();
    auto leave = m_settings->setup().leaveStartModes();
    co_await std::move(leave);
    alive.throwIfCancelled();
    // The three members describe one login and change together, with no await between them, before
    // activate() brings up the source they belong to.
    m_config = reached.config;
    m_accountInfo = reached.account;
    m_unencryptedLink = reached.unencrypted;
    auto start = activate(reached.source, false);
    co_await std::move(start);
    alive.throwIfCancelled();
    // Not awaited: the sign-in is complete without the backup, and a failure there does not turn
    // it into a failed login.
    if (!householdLocked() && !m_keepMasterBackup)
        detach(m_backup->save(false, true), QStringLiteral("Backup after sign-in"));
}

// Tracks the whole switch and not just the login in it, so logout() also waits for the
// film-and-series writes that follow.
QCoro::Task<void> AppState::switchAccount(SavedAccount account)
{
    auto run = accountOperation([this, account] { return switchSteps(account); });
    co_await std::move(run);
}

// Signs in with the saved source, then stores the account's own film-and-series choice and
// restores it. It needs a finished start, an unlocked household and a real account on screen;
// otherwise it throws before changing anything.
QCoro::Task<void> AppState::switchSteps(SavedAccount account)
{
    if (householdLocked() || showingExamples() || m_phase != AppPhase::ready)
        throw StateError(QStringLiteral("Sign in before switching to a saved user."));
    const CancelToken alive = m_life.token();
    auto login = loginSource(account.source());
    co_await std::move(login);
    alive.throwIfCancelled();
    SignInEntries &signIns = m_settings->signIns();
    const QString mode = account.vodMode();
    // At most one of the two slots is filled. Mode "library" clears the login and stores the
    // source, "separate" does the reverse, and other modes clear both, so nothing of the previous
    // account stays behind.
    auto vodLogin = signIns.saveVodCredentials(mode == u"separate" ? account.vodLogin() : std::nullopt);
    co_await std::move(vodLogin);
    auto library = signIns.saveVodSource(mode == u"library" ? account.vodSource() : std::nullopt);
    co_await std::move(library);
    auto vodMode = m_settings->setup().setVodMode(mode);
    co_await std::move(vodMode);
    alive.throwIfCancelled();
    // Takes no arguments, so the login, the source and the mode have to be stored before it runs.
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    notifyListeners();
}

// Removes the entry by id. If it was the active account, the remaining ones are tried in their
// saved order until one signs in, and if none does the user is signed out.
QCoro::Task<void> AppState::removeAccount(SavedAccount account)
{
    const CancelToken alive = m_life.token();
    // Comes before the list is shortened and saved.
    auto keep = preserveMasterBackup();
    co_await std::move(keep);
    alive.throwIfCancelled();
    // Asked before the entry goes and before the awaits that follow, during which the active
    // account could change. With nobody signed in the comparison is false.
    const bool wasActive = activeAccountId() == account.id();
    m_savedAccounts.removeIf([&account](const SavedAccount &a) { return a.id() == account.id(); });
    auto save = saveSavedAccounts();
    co_await std::move(save);
    alive.throwIfCancelled();
    if (!wasActive) {
        notifyListeners();
        co_return;
    }
    // A copy, because a switch runs rememberSource(), which changes m_savedAccounts while this
    // loop is still going.
    const QList<SavedAccount> remaining = m_savedAccounts;
    for (const SavedAccount &next : remaining) {
        try {
            auto attempt = accountOperation([this, next] { return switchSteps(next); });
            co_await std::move(attempt);
            co_return;
        } catch (...) {
            // A failed switch just leads to the next account, unless the AppState has ended, in
            // which case the loop must stop.
            alive.throwIfCancelled();
        }
    }
    // This method does not track itself as an operation. logout() waits for the tracked ones, so
    // it would wait for its own caller and neither would finish.
    auto out = logout();
    co_await std::move(out);
}

QCoro::Task<void> AppState::updateSourceAccount(SavedAccount account, QString name, ProviderConfig config)
{
    auto run = accountOperation([this, account, name, config] { return updateSteps(account, name, config); });
    co_await std::move(run);
}

// Renames a saved account, changes its source, or both. A changed source must answer before the
// list is touched; a rename alone makes no request.
QCoro::Task<void> AppState::updateSteps(SavedAccount account, QString name, ProviderConfig config)
{
    const CancelToken alive = m_life.token();
    const bool wasActive = activeAccountId() == account.id();
    const bool changed = !sameSource(config, account.source());
    // Stays empty for a rename, and so tells the end of the method whether there is a new source
    // to activate.
    std::optional<Reached> reached;
    if (changed) {
        auto reaching = reachSource(config);
        reached = co_await std::move(reaching);
        alive.throwIfCancelled();
    }
    const ProviderConfig description = reached ? reached->config : account.source();
    const QString given = name.trimmed();
    // A blank name gives the default name of the source here, whereas rememberSource() would keep
    // the old one.
    const SavedAccount entry(given.isEmpty() ? description.defaultName() : given, description, account.vodMode(),
                             account.vodLogin(), account.vodSource(), account.liveNumber());
    const QString oldId = account.id();
    const QString newId = entry.id();
    // The entry takes the place of the old one, and another entry that already has the new id is
    // dropped. With A, B, C saved, changing A to the source of C gives the new C, then B. If the
    // old id is no longer listed, the entry goes to the end.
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
    if (!placed)
        rebuilt << entry;
    m_savedAccounts = rebuilt;
    auto save = saveSavedAccounts();
    co_await std::move(save);
    alive.throwIfCancelled();
    // The running source is replaced only when it is the edited one and really changed. Renaming
    // the active account does not interrupt playback sources; it just tells the listeners.
    if (wasActive && reached) {
        auto store = m_settings->signIns().saveProviderConfig(description);
        co_await std::move(store);
        alive.throwIfCancelled();
        m_config = description;
        m_accountInfo = reached->account;
        m_unencryptedLink = reached->unencrypted;
        auto start = activate(reached->source, false);
        co_await std::move(start);
        alive.throwIfCancelled();
    } else {
        notifyListeners();
    }
    backupSoon();
}

// ---- Extra TV accounts ---------------------------------------------------------------------

namespace {

// Loads the live list and then the full guide, not awaited by the caller.
QCoro::Task<void> loadLiveThenGuide(AppState *state, CancelToken alive)
{
    auto load = state->ensureLoaded(MediaKind::live);
    co_await std::move(load);
    // The state is a plain pointer, so the token has to be asked before it is used again.
    if (alive.cancelled())
        co_return;
    auto guide = state->guideAccess().ensureGuide();
    co_await std::move(guide);
}

} // namespace

QCoro::Task<void> AppState::addLiveExtraSource(ProviderConfig config, QString name)
{
    if (m_liveExtras.size() >= kMaxActiveExtras)
        throw LuroError(QStringLiteral("You can have up to 4 TV accounts."));
    const CancelToken alive = m_life.token();
    auto reaching = reachSource(config);
    Reached reached = co_await std::move(reaching);
    alive.throwIfCancelled();
    const QString id = accountIdOf(reached.config);
    // The main account is refused as an extra only while it already supplies the live list. When
    // live comes from elsewhere, the same login may be added.
    if (id == activeAccountId() && m_liveBase && m_liveBase == m_provider)
        throw LuroError(QStringLiteral("That is the account you are already signed in with."));

    // Adding an extra a second time replaces it: the old entry is left out here and the new one
    // goes to the end.
    QList<SavedAccount> kept;
    for (const SavedAccount &extra : std::as_const(m_liveExtras)) {
        if (extra.id() != id)
            kept << extra;
    }
    const QString given = name.trimmed();
    const QString main = displayName();
    // Names must differ from each other and from the main account's, because m_extraInfo and
    // m_extrasDown are keyed by name.
    auto taken = [&kept, &main](const QString &candidate) {
        if (candidate == main)
            return true;
        for (const SavedAccount &extra : kept) {
            if (extra.name() == candidate)
                return true;
        }
        return false;
    };
    // The main account counts as the first, so with one extra kept the proposal is "Account 3". If
    // that is taken, the loop tries "Account 2", then "Account 3" and so on; a taken "Sport"
    // becomes "Sport 2".
    QString chosen = given.isEmpty() ? QStringLiteral("Account %1").arg(kept.size() + 2) : given;
    const QString base = given.isEmpty() ? QStringLiteral("Account") : given;
    for (int n = 2; taken(chosen); ++n)
        chosen = base + u' ' + QString::number(n);

    kept << SavedAccount(chosen, reached.config, QString());
    m_extraInfo.insert(chosen, reached.account);
    m_extrasDown.remove(chosen);
    auto save = m_settings->signIns().saveLiveExtras(kept);
    m_liveExtras = co_await std::move(save);
    alive.throwIfCancelled();
    // The base is the same as before. The call is needed because the extras beside it have
    // changed.
    setLive(m_liveBase);
    notifyListeners();
    // Not awaited, so the caller is done once the account is added and does not wait for channels
    // or guide.
    detach(loadLiveThenGuide(this, alive), QStringLiteral("Live list after an added TV account"));
}

QCoro::Task<void> AppState::removeLiveExtra(SavedAccount account)
{
    const CancelToken alive = m_life.token();
    // Works on a copy; the member is replaced by the list that the save returns.
    QList<SavedAccount> kept = m_liveExtras;
    kept.removeIf([&account](const SavedAccount &extra) { return extra.id() == account.id(); });
    // These two are keyed by name and would otherwise hand the removed account's state to a later
    // extra of the same name.
    m_extraInfo.remove(account.name());
    m_extrasDown.remove(account.name());
    auto save = m_settings->signIns().saveLiveExtras(kept);
    m_liveExtras = co_await std::move(save);
    alive.throwIfCancelled();
    setLive(m_liveBase);
    notifyListeners();
    detach(loadLiveThenGuide(this, alive), QStringLiteral("Live list after a removed TV account"));
}

// Asks the extras for their accounts and records which of them are down. It does nothing during
// the examples or before the start is finished.
QCoro::Task<void> AppState::checkLiveExtras()
{
    const QList<SavedAccount> extras = activeExtras();
    if (extras.isEmpty() || showingExamples() || m_phase != AppPhase::ready)
        co_return;
    const CancelToken alive = m_life.token();
    // Kept for comparison and never dereferenced, so it does no harm if that source has gone by
    // then.
    const CatalogProvider *main = m_provider.get();
    std::vector<QCoro::Task<std::optional<AccountInfo>>> checks;
    checks.reserve(size_t(extras.size()));
    // A QCoro task starts when it is created, so the checks run side by side and the total wait is
    // near one time limit, not one for each extra.
    for (const SavedAccount &extra : extras) {
        std::shared_ptr<CatalogProvider> source = providerFor(extra.source());
        checks.push_back(withTimeLimit(source->account(), kAccountCheckLimit, source));
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        const QString name = extras.at(qsizetype(i)).name();
        // The outer optional is empty when the check failed or ran out of time. The inner one is
        // empty when the source answered but had no account details, which still counts as up.
        std::optional<std::optional<AccountInfo>> answer;
        try {
            answer = co_await std::move(checks[i]);
        } catch (...) {
        }
        if (alive.cancelled())
            co_return;
        // If the main source changed during the wait, the answer is not recorded, but the loop
        // goes on to collect the remaining tasks.
        const bool current = m_provider.get() == main && m_phase == AppPhase::ready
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
    notifyListeners();
}

// Checks the extras first, so that the reload works with fresh marks of which are down. The cast
// gives null when the live source is not a merged one, and the reload is then skipped.
QCoro::Task<void> AppState::retryLive()
{
    const CancelToken alive = m_life.token();
    auto check = checkLiveExtras();
    co_await std::move(check);
    alive.throwIfCancelled();
    if (auto *merged = dynamic_cast<MergedLiveProvider *>(live().get()))
        merged->reload();
    auto load = ensureLoaded(MediaKind::live, true);
    co_await std::move(load);
}

// ---- Films and series ----------------------------------------------------------------------

QCoro::Task<void> AppState::setVod(QString mode, std::optional<XtreamCredentials> creds)
{
    // Stores a film-and-series choice in the settings and on the active account. For "separate"
    // the login is reached first, so one that fails leaves the old choice in place.
    const CancelToken alive = m_life.token();
    SignInEntries &signIns = m_settings->signIns();
    std::optional<XtreamCredentials> reachedLogin;
    if (mode == u"separate") {
        if (!creds)
            throw StateError(QStringLiteral("Enter the film-and-series login first."));
        auto reaching = reach(*creds);
        ReachedLogin reached = co_await std::move(reaching);
        alive.throwIfCancelled();
        m_vodAccountInfo = reached.account;
        // The login that worked, possibly with an http address, is what gets stored, not the one
        // passed in.
        reachedLogin = reached.credentials;
        auto save = signIns.saveVodCredentials(reachedLogin);
        co_await std::move(save);
    } else {
        auto save = signIns.saveVodCredentials(std::nullopt);
        co_await std::move(save);
        // With "same" the films come from the main login, so its account details apply. Other
        // modes reaching this branch have none.
        m_vodAccountInfo = mode == u"same" ? m_accountInfo : std::nullopt;
    }
    alive.throwIfCancelled();
    // A library source is chosen through setVodSource(), so the modes set here leave its slot
    // empty.
    auto library = signIns.saveVodSource(std::nullopt);
    co_await std::move(library);
    auto store = m_settings->setup().setVodMode(mode);
    co_await std::move(store);
    alive.throwIfCancelled();
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    auto remember = rememberVodOnAccount(mode, reachedLogin);
    co_await std::move(remember);
    alive.throwIfCancelled();
    // Without films and series the film-only mode would have nothing to show, so the app moves to
    // live.
    if (mode == u"off" && m_settings->browse().appMode() == u"vod") {
        auto live = m_settings->browse().setAppMode(QStringLiteral("live"));
        co_await std::move(live);
        alive.throwIfCancelled();
    }
    notifyListeners();
}

// Takes a media library as the source of films and series. The kind is checked and the source
// asked for its account before anything is stored, so a failure in either leaves the stored choice
// alone.
QCoro::Task<void> AppState::setVodSource(ProviderConfig config)
{
    if (!SavedAccount::isLibraryKind(config.kind()))
        throw SettingsArgumentError(QStringLiteral("Not a library source"));
    const CancelToken alive = m_life.token();
    std::shared_ptr<CatalogProvider> source = providerFor(config);
    auto account = source->account();
    std::optional<AccountInfo> info = co_await std::move(account);
    alive.throwIfCancelled();
    m_vodAccountInfo = std::move(info);
    SignInEntries &signIns = m_settings->signIns();
    auto login = signIns.saveVodCredentials(std::nullopt);
    co_await std::move(login);
    auto library = signIns.saveVodSource(config);
    co_await std::move(library);
    auto mode = m_settings->setup().setVodMode(QStringLiteral("library"));
    co_await std::move(mode);
    alive.throwIfCancelled();
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    auto remember = rememberVodOnAccount(QStringLiteral("library"), std::nullopt, config);
    co_await std::move(remember);
    alive.throwIfCancelled();
    notifyListeners();
}

// Writes the choice onto the saved entry of the active account, where switchSteps() finds it
// later. Without an active account, or when it is not in the list, nothing is written.
QCoro::Task<void> AppState::rememberVodOnAccount(QString mode, std::optional<XtreamCredentials> creds,
                                                 std::optional<ProviderConfig> library)
{
    const std::optional<QString> id = activeAccountId();
    if (!id)
        co_return;
    bool found = false;
    for (SavedAccount &account : m_savedAccounts) {
        if (account.id() != *id)
            continue;
        // Keeps only the data that fits the mode, so a login passed along with another mode is not
        // stored.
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

// Asks for film categories and, if there are none, for series. The first list with an entry gives
// true; two empty lists, no source, or a failure or time-out give false.
QCoro::Task<bool> AppState::mainLoginHasVod()
{
    // Holds the source through the awaits, even if a switch or sign-out replaces m_provider
    // meanwhile.
    const std::shared_ptr<CatalogProvider> source = m_provider;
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

std::optional<XtreamCredentials> AppState::copyableLogin() const
{
    // The examples, a missing account, other kinds of source and incomplete logins all give no
    // login to copy.
    if (showingExamples() || !m_config || !isXtreamWithLogin(*m_config))
        return std::nullopt;
    return XtreamCredentials{m_config->address(), m_config->username(), m_config->password()};
}

// Lists the complete Xtream logins with the active one in front and the others in saved order: A,
// B, C with B active gives B, A, C. A locked household gets an empty list, so no passwords are
// handed out.
QList<SavedAccount> AppState::copyableAccounts() const
{
    if (showingExamples() || householdLocked())
        return {};
    const std::optional<QString> active = activeAccountId();
    QList<SavedAccount> first;
    QList<SavedAccount> rest;
    for (const SavedAccount &account : m_savedAccounts) {
        if (!isXtreamWithLogin(account.source()))
            continue;
        (active && account.id() == *active ? first : rest) << account;
    }
    return first + rest;
}

QCoro::Task<void> AppState::rememberCopiedUsers(QString name, QList<ExtraLogin> logins)
{
    auto run = accountOperation([this, name, logins] { return copiedUsersSteps(name, logins); });
    co_await std::move(run);
}

// A locked household ends this quietly, where loginSteps() would throw. Logins are saved one by
// one, so those before a failure stay saved.
QCoro::Task<void> AppState::copiedUsersSteps(QString name, QList<ExtraLogin> logins)
{
    if (householdLocked())
        co_return;
    const CancelToken alive = m_life.token();
    // A blank name leaves the entry of the current account alone.
    if (!name.trimmed().isEmpty() && m_config) {
        auto current = rememberSource(*m_config, name);
        co_await std::move(current);
        alive.throwIfCancelled();
    }
    for (const ExtraLogin &login : logins) {
        auto remember = rememberSource(login.source, login.name);
        co_await std::move(remember);
        alive.throwIfCancelled();
    }
    notifyListeners();
}
