// Source activation: from a stored description to the main, live and film-and-series sources.
#include "state/sources.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/prefs/preferences_store.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/sources/connection_check.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/playables.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kUnsupportedLibrary = QStringLiteral("This kind of library is not available in this version of Luro.");

// Tells real sources from the examples and the empty source; restoreVod uses it to decide whether
// the main source may also serve films.
bool isSignedInSource(const CatalogProvider *source)
{
    return dynamic_cast<const XtreamProvider *>(source) || dynamic_cast<const StalkerProvider *>(source)
        || dynamic_cast<const M3uProvider *>(source) || dynamic_cast<const JellyfinProvider *>(source);
}

// The login that the live source's stream and catch-up addresses carry: an Xtream login, or
// the one in the query of an Xtream-style playlist address.
std::optional<SourceLogin> sourceLoginOf(const CatalogProvider *source)
{
    if (const auto *x = dynamic_cast<const XtreamProvider *>(source)) {
        const XtreamCredentials &login = x->credentials();
        return SourceLogin{login.server, login.username, login.password};
    }
    if (const auto *m = dynamic_cast<const M3uProvider *>(source)) {
        const QUrl url(m->config().address());
        const QUrlQuery query(url);
        const QString user = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
        const QString password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        // All parts must be present, so an ordinary playlist address without a login in its query
        // yields none.
        if (url.isValid() && !url.host().isEmpty() && !user.isEmpty() && !password.isEmpty())
            return SourceLogin{url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                            | QUrl::RemoveUserInfo)
                                   .toString(QUrl::FullyEncoded),
                               user, password};
    }
    return std::nullopt;
}

} // namespace

Sources::Sources(AppState &state, EnterPhase enterPhase) : m_state(state), m_enterPhase(std::move(enterPhase)) {}

Sources::~Sources() = default;

// Listeners of this object hear of the change before the listeners of the whole state.
void Sources::notify()
{
    Q_EMIT sourcesChanged();
    m_state.notifyListeners();
}

QCoro::Task<void> Sources::refreshAccountInfo(std::function<bool()> wanted)
{
    // The local pointer keeps the source alive during the wait and serves below to tell whether it
    // is still the active one.
    const std::shared_ptr<CatalogProvider> source = m_provider;
    if (!source)
        co_return;
    const CancelToken alive = m_state.life();
    std::optional<AccountInfo> info;
    try {
        auto asking = source->account();
        info = co_await std::move(asking);
    } catch (...) {
        // A failed request leaves the account details shown so far untouched.
        co_return;
    }
    // The cancel token is tested first, so no member is read once the state's life has ended. An
    // answer for a source replaced during the wait is dropped, as is one the caller no longer
    // wants.
    if (alive.cancelled() || !info || m_provider != source || (wanted && !wanted()))
        co_return;
    m_accountInfo = std::move(info);
    notify();
}

// ---- Derived values ------------------------------------------------------------------------

bool Sources::examplesOrEmpty() const
{
    return dynamic_cast<const DemoProvider *>(m_provider.get()) || dynamic_cast<const EmptyProvider *>(m_provider.get());
}

std::shared_ptr<CatalogProvider> Sources::live() const
{
    if (m_liveProvider)
        return m_liveProvider;
    // A signed-in main source is not returned when no live source is set, for instance while the
    // household is locked; only the examples and the empty source stand in for themselves.
    return examplesOrEmpty() ? m_provider : nullptr;
}

std::shared_ptr<CatalogProvider> Sources::vod() const
{
    // The order of these tests matters. The examples come before a film source of their own, but
    // the empty source comes after it, so a separate film library still works when there is no
    // main source.
    if (dynamic_cast<const DemoProvider *>(m_provider.get()))
        return m_provider;
    if (m_vodProvider)
        return m_vodProvider;
    if (dynamic_cast<const EmptyProvider *>(m_provider.get()))
        return m_provider;
    return nullptr;
}

std::optional<QString> Sources::activeAccountId() const
{
    if (!m_config)
        return std::nullopt;
    // An Xtream account is known by address and user joined with a bar. This has to equal the id
    // of the saved account, which displayName compares it with.
    if (m_config->kind() == ProviderKind::xtream)
        return m_config->address() + u'|' + m_config->username();
    return m_config->id();
}

std::optional<QString> Sources::username() const
{
    if (!m_config)
        return std::nullopt;
    if (m_config->kind() == ProviderKind::xtream)
        return m_config->username();
    return m_config->defaultName();
}

QString Sources::displayName() const
{
    if (dynamic_cast<const DemoProvider *>(m_provider.get()))
        return QStringLiteral("Demo");
    const std::optional<QString> id = activeAccountId();
    if (id) {
        for (const SavedAccount &account : m_state.accounts().savedAccounts()) {
            if (account.id() == *id)
                return account.name();
        }
    }
    return username().value_or(QString());
}

// ---- Per-account preference scopes ---------------------------------------------------------

QString Sources::accountDigest(const QString &accountId)
{
    const QByteArray hash = QCryptographicHash::hash(accountId.toUtf8(), QCryptographicHash::Sha256);
    // Half of the SHA-256 is kept: 16 bytes, written as 32 hex digits. Changing this would cut off
    // all preferences stored under the old scopes.
    return QString::fromLatin1(hash.left(16).toHex());
}

QString Sources::accountScope(const QString &profileId, const std::optional<QString> &accountId)
{
    // The bar stays even without an account: profile "p1" gives "p1|" alone, or "p1|" and 32
    // digits with an account. moveRawAccountScopes relies on that first bar.
    QString scope = profileId + u'|';
    if (accountId && !accountId->isEmpty())
        scope += accountDigest(*accountId);
    return scope;
}

QCoro::Task<void> Sources::moveRawAccountScopes()
{
    const std::shared_ptr<PreferencesStore> prefs = m_state.settings().preferences();
    if (!prefs)
        co_return;
    const CancelToken alive = m_state.life();
    // A raw account id always holds "|" (its kind or address and user are joined by it); a
    // digest never does.
    const QStringList keys = prefs->keys();
    // The loop runs over a list of keys taken beforehand, so entries added and removed on the way
    // do not disturb it.
    for (const QString &key : keys) {
        for (const QString &prefix : SettingsStore::scopePrefixes()) {
            if (!key.startsWith(prefix))
                continue;
            const QString scope = key.mid(prefix.size());
            const qsizetype bar = scope.indexOf(u'|');
            // The breaks leave only the loop over prefixes: the first prefix that fits decides,
            // and the work goes on with the next key.
            if (bar < 0)
                break;
            const QString rest = scope.mid(bar + 1);
            // What follows the first bar is the account part. In "p1|kind|user" it is "kind|user"
            // and still raw, so it is replaced by its digest; "p1|" or a digest holds no further
            // bar and is left alone, which makes repeated runs harmless.
            if (!rest.contains(u'|'))
                break;
            const QString moved = prefix + scope.left(bar + 1) + accountDigest(rest);
            const std::optional<PreferenceValue> value = prefs->value(key);
            // A value already stored under the new key wins; the raw key is removed in either
            // case.
            if (value && !prefs->containsKey(moved)) {
                // Writing comes before removing, so if the run stops in between, the old entry is
                // still there and the next run finishes the move.
                auto put = prefs->setValue(moved, *value);
                co_await std::move(put);
                alive.throwIfCancelled();
            }
            auto drop = prefs->remove(key);
            co_await std::move(drop);
            alive.throwIfCancelled();
            break;
        }
    }
}

// ---- Sources for descriptions --------------------------------------------------------------

std::shared_ptr<XtreamProvider> Sources::xtream(const XtreamCredentials &credentials) const
{
    // The stream format and user agent are read when the source is made, so a later change of
    // these settings reaches it only through a new object; see applyPlaybackSettings.
    return std::make_shared<XtreamProvider>(credentials, m_state.settings().playback().liveFormat(),
                                            m_state.settings().playback().userAgent(), m_state.clock());
}

std::shared_ptr<CatalogProvider> Sources::providerFor(const ProviderConfig &config) const
{
    switch (config.kind()) {
    case ProviderKind::xtream:
        return xtream(XtreamCredentials{config.address(), config.username(), config.password()});
    case ProviderKind::m3u:
        return std::make_shared<M3uProvider>(config, m_state.settings().playback().userAgent());
    case ProviderKind::stalker:
        return std::make_shared<StalkerProvider>(config, m_state.clock());
    case ProviderKind::jellyfin:
    case ProviderKind::emby:
        return std::make_shared<JellyfinProvider>(config);
    case ProviderKind::plex:
    case ProviderKind::local:
        break;
    }
    // Kinds without a source type leave the switch and end here, so callers get a valid source or
    // an exception, not null.
    throw UnsupportedOperationError(kUnsupportedLibrary);
}

QCoro::Task<QList<ConnectionCheckResult>> Sources::checkSource(ProviderConfig config, ConnectionCheckLimits limits) const
{
    // The check runs on a source made just for it; neither the active source nor any setting is
    // changed.
    const std::shared_ptr<CatalogProvider> source = providerFor(config);
    const ConnectionChecker checker(limits);
    auto run = checker.run(source);
    co_return co_await std::move(run);
}

QCoro::Task<ProviderConfig> Sources::signInMediaServer(ProviderKind kind, QString address, QString username,
                                                       QString password) const
{
    auto signIn = JellyfinProvider::signIn(kind, std::move(address), std::move(username), std::move(password));
    co_return co_await std::move(signIn);
}

QCoro::Task<QList<ConnectionCheckResult>> Sources::checkActive(ConnectionCheckLimits limits) const
{
    const ConnectionChecker checker(limits);
    const std::shared_ptr<TmdbClient> artwork = m_state.movieDatabase().tmdb();
    // The checker receives the artwork client as a bare pointer, so the shared pointer held in
    // this coroutine must stay until the run is over.
    auto run = checker.run(live(), artwork.get());
    co_return co_await std::move(run);
}

// ---- Activation ----------------------------------------------------------------------------

QCoro::Task<void> Sources::activate(std::shared_ptr<CatalogProvider> source, bool checkAccount)
{
    const CancelToken alive = m_state.life();
    // m_config must already describe the new source, or be empty for the examples and the empty
    // source, because the steps below read the account id and display name from it.
    m_provider = std::move(source);
    // Kept only for comparing: after the waits it shows whether another activation has replaced
    // the source.
    const CatalogProvider *activated = m_provider.get();
    reset();
    auto live = restoreLive();
    co_await std::move(live);
    alive.throwIfCancelled();
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    if (checkAccount && m_provider) {
        const std::shared_ptr<CatalogProvider> checked = m_provider;
        auto account = checked->account();
        // Unlike in refreshAccountInfo, a failure here is passed on to the caller, and the ready
        // phase is not reached.
        std::optional<AccountInfo> info = co_await std::move(account);
        alive.throwIfCancelled();
        // The details of a source that is no longer active must not be shown for its successor.
        // The shared pointer above keeps the old object alive, so its address cannot have been
        // reused.
        if (m_provider.get() == activated)
            m_accountInfo = std::move(info);
    }
    // This must come before carryKidsVideos, which looks under digest scopes: with picks still
    // under a raw key, the account would seem to have none and be given others.
    auto scopes = moveRawAccountScopes();
    co_await std::move(scopes);
    alive.throwIfCancelled();
    auto carry = carryKidsVideos();
    co_await std::move(carry);
    alive.throwIfCancelled();
    // The phase changes only after sources and preference scopes are in place, so whoever reacts
    // to it finds them complete.
    m_enterPhase(AppPhase::ready);
    notify();
}

void Sources::reset()
{
    m_state.catalogues().clearAll();
    m_state.search().clear();
    m_state.playables().forgetDuplicates();
}

void Sources::leaveSources()
{
    // The main source goes first, because setLive below asks live() for the guide's source, and
    // live() would still return the examples if they were set.
    m_provider.reset();
    m_config.reset();
    m_accountInfo.reset();
    m_vodProvider.reset();
    reset();
    setLive(nullptr);
    m_enterPhase(AppPhase::loggedOut);
}

QCoro::Task<void> Sources::restoreLive()
{
    // With no live base, live() falls back to the examples or the empty source, and to none for a
    // signed-in source in a locked household.
    const bool none = m_state.householdLocked() || examplesOrEmpty();
    setLive(none ? nullptr : m_provider);
    co_return;
}

void Sources::setLive(std::shared_ptr<CatalogProvider> base)
{
    m_liveBase = std::move(base);
    m_liveProvider = withExtras(m_liveBase);
    // withExtras returns the base itself when it merges nothing, so a different pointer means
    // extras are in use: two active extras give 2, and none give 0.
    m_extrasInUse = m_liveProvider && m_liveProvider != m_liveBase ? int(m_state.accounts().activeExtras().size()) : 0;
    // live() reads m_liveProvider, so this has to follow its assignment. The lists, duplicates and
    // guide cleared below belong to the former source.
    m_state.epg().setProvider(live());
    m_state.catalogues().clearKind(MediaKind::live);
    m_state.playables().forgetDuplicates();
    m_state.guide().clear();
    // The login is read from the base, because the merged wrapper is none of the types
    // sourceLoginOf recognises.
    m_state.library().setSourceLogin(sourceLoginOf(m_liveBase.get()));
}

std::shared_ptr<CatalogProvider> Sources::withExtras(std::shared_ptr<CatalogProvider> base) const
{
    // The examples are never mixed with extra accounts, and no base means no live source even when
    // extras exist.
    if (!base || dynamic_cast<const DemoProvider *>(base.get()))
        return base;
    const QList<SavedAccount> extras = m_state.accounts().activeExtras();
    if (extras.isEmpty())
        return base;
    QList<MergedLiveExtra> merged;
    for (qsizetype i = 0; i < extras.size(); ++i) {
        const SavedAccount &account = extras.at(i);
        // An extra without a stored number takes its place in the list, counted from 1, so the
        // first one gets 1.
        merged << MergedLiveExtra{account.liveNumber().value_or(int(i) + 1), account.name(),
                                  providerFor(account.source())};
    }
    return std::make_shared<MergedLiveProvider>(std::move(base), std::move(merged), displayName(), m_state.clock());
}

QCoro::Task<void> Sources::restoreVod()
{
    const CancelToken alive = m_state.life();
    // The result is gathered here and assigned at the end, so the former film source stays in use
    // during the waits. A locked household, an unknown mode or a missing login leaves it null,
    // which removes the film source.
    std::shared_ptr<CatalogProvider> source;
    if (!m_state.householdLocked()) {
        const QString mode = m_state.settings().setup().vodMode();
        if (mode == QLatin1String("same")) {
            // The examples and the empty source are not copied here, since vod() returns them by
            // itself.
            if (isSignedInSource(m_provider.get()))
                source = m_provider;
        } else if (mode == QLatin1String("separate")) {
            auto load = m_state.settings().signIns().loadVodCredentials();
            const std::optional<XtreamCredentials> login = co_await std::move(load);
            alive.throwIfCancelled();
            if (login)
                source = xtream(*login);
        } else if (mode == QLatin1String("library")) {
            auto load = m_state.settings().signIns().loadVodSource();
            const std::optional<ProviderConfig> library = co_await std::move(load);
            alive.throwIfCancelled();
            if (library)
                source = providerFor(*library);
        }
    }
    m_vodProvider = std::move(source);
    m_state.catalogues().clearKind(MediaKind::movie);
    m_state.catalogues().clearKind(MediaKind::series);
}

QCoro::Task<void> Sources::carryKidsVideos()
{
    const std::optional<QString> account = activeAccountId();
    if (!account || account->isEmpty())
        co_return;
    const CancelToken alive = m_state.life();
    KidsPreferences &kids = m_state.settings().kids();
    for (const Profile &profile : m_state.profiles().all()) {
        // The first scope, "p1|" for profile "p1", is the one used without an account; the second
        // adds the digest of the active account.
        const QString without = accountScope(profile.id(), std::nullopt);
        const QString with = accountScope(profile.id(), account);
        const QStringList picks = kids.kidsPlaylistPicks(without);
        // Lists the account already has are not overwritten, and a profile with no picks outside
        // an account has nothing to carry.
        if (picks.isEmpty() || !kids.kidsPlaylistPicks(with).isEmpty())
            continue;
        auto movePicks = kids.setKidsPlaylistPicks(with, picks);
        co_await std::move(movePicks);
        // Emptying the old picks marks the profile as carried, so the next account activated does
        // not receive them too. The three lists below are copied, and their old entries stay.
        auto emptyPicks = kids.setKidsPlaylistPicks(without, {});
        co_await std::move(emptyPicks);
        auto starters = kids.setKidsStartersSeen(with, kids.kidsStartersSeen(without));
        co_await std::move(starters);
        auto hidden = kids.setKidsHiddenShows(with, kids.kidsHiddenShows(without));
        co_await std::move(hidden);
        auto shows = kids.setKidsVideoShows(with, kids.kidsVideoShows(without));
        co_await std::move(shows);
        alive.throwIfCancelled();
    }
}

// ---- Start paths without an account --------------------------------------------------------

QCoro::Task<void> Sources::writeStartFlags(bool examples)
{
    const CancelToken alive = m_state.life();
    SetupPreferences &setup = m_state.settings().setup();
    auto demo = setup.setDemoMode(examples);
    co_await std::move(demo);
    auto kept = setup.setExamplesKept(examples);
    co_await std::move(kept);
    // Starting with the examples leaves the no-source flag as it was; only a start without them
    // sets it.
    if (!examples) {
        auto noSource = setup.setNoSourceMode(true);
        co_await std::move(noSource);
    }
    alive.throwIfCancelled();
}

QCoro::Task<void> Sources::activateExamples()
{
    auto flags = writeStartFlags(true);
    co_await std::move(flags);
    // Cleared before activating, so that the examples are not taken for the account used before.
    m_config.reset();
    auto start = activate(std::make_shared<DemoProvider>(m_state.movieDatabase().tmdb(), DemoProvider::demoStream(), m_state.clock()), true);
    co_await std::move(start);
}

QCoro::Task<void> Sources::activateEmpty()
{
    auto flags = writeStartFlags(false);
    co_await std::move(flags);
    m_config.reset();
    // activate does not touch the account details when told not to check the account, so the
    // former ones have to be cleared here.
    m_accountInfo.reset();
    auto start = activate(std::make_shared<EmptyProvider>(), false);
    co_await std::move(start);
}

QCoro::Task<void> Sources::startDemo()
{
    const CancelToken alive = m_state.life();
    // An explicit start of the examples lifts an earlier wish to hide them, so startFree may
    // choose them again.
    auto shown = m_state.settings().setup().setExamplesHidden(false);
    co_await std::move(shown);
    alive.throwIfCancelled();
    auto start = activateExamples();
    co_await std::move(start);
}

QCoro::Task<void> Sources::startWithoutSource()
{
    // Tested before any flag is written, so a refused start leaves the settings as they were.
    if (m_state.householdLocked())
        throw StateError(QStringLiteral("Unlock the household before starting."));
    auto start = activateEmpty();
    co_await std::move(start);
}

QCoro::Task<void> Sources::leaveExamples()
{
    const CancelToken alive = m_state.life();
    // The wish is stored before the switch, so that examplesByDefault answers no from now on and
    // startFree does not bring the examples back.
    auto hide = m_state.settings().setup().setExamplesHidden(true);
    co_await std::move(hide);
    alive.throwIfCancelled();
    auto start = startWithoutSource();
    co_await std::move(start);
}

QCoro::Task<void> Sources::startFree()
{
    auto start = examplesByDefault() ? startDemo() : startWithoutSource();
    co_await std::move(start);
}

bool Sources::examplesByDefault() const
{
    if (m_state.settings().setup().examplesHidden())
        return false;
    const QString mode = m_state.settings().setup().vodMode();
    // With a film source of the user's own the examples are not the default, because vod() would
    // put their films in its place.
    return mode != QLatin1String("library") && mode != QLatin1String("separate");
}

// ---- Merged live operations ----------------------------------------------------------------

QString Sources::accountOf(const MediaItem &channel) const
{
    // The bare pointer stays valid after the temporary shared pointer is gone, because
    // m_liveProvider still holds the merged source. With no merged source the answer is an empty
    // string.
    const auto *merged = dynamic_cast<const MergedLiveProvider *>(live().get());
    return merged ? merged->accountOf(channel) : QString();
}

QList<MediaItem> Sources::sourcesFor(const MediaItem &channel) const
{
    // The channel itself always comes first, and its spares from the other accounts follow;
    // without a merged source it stands alone.
    QList<MediaItem> sources{channel};
    if (const auto *merged = dynamic_cast<const MergedLiveProvider *>(live().get()))
        sources << merged->sparesFor(channel);
    return sources;
}

// ---- Playback settings ---------------------------------------------------------------------

QCoro::Task<void> Sources::applyPlaybackSettings()
{
    const CancelToken alive = m_state.life();
    // This has to be noted before the main source is replaced, since afterwards the two pointers
    // would differ.
    const bool liveWasMain = m_liveBase && m_liveBase == m_provider;
    if (const auto *main = dynamic_cast<const XtreamProvider *>(m_provider.get()))
        m_provider = xtream(main->credentials());
    // Sharing the new main object, instead of building a second one, keeps the two pointers equal
    // for the next call of this method.
    if (liveWasMain)
        m_liveBase = m_provider;
    else if (const auto *base = dynamic_cast<const XtreamProvider *>(m_liveBase.get()))
        m_liveBase = xtream(base->credentials());
    // This does the first part of setLive only: the accounts are the same, so the live lists, the
    // guide and the stored login need not be cleared.
    m_liveProvider = withExtras(m_liveBase);
    m_extrasInUse = m_liveProvider && m_liveProvider != m_liveBase ? int(m_state.accounts().activeExtras().size()) : 0;
    // The guide gets a new source only when the object has changed. With extras that is each time,
    // as withExtras builds a new merged source.
    if (m_state.epg().provider() != live().get())
        m_state.epg().setProvider(live());
    // Run after the main source is replaced, so that the "same" mode picks up the new object and a
    // separate login gets a source with the new settings.
    auto vod = restoreVod();
    co_await std::move(vod);
    alive.throwIfCancelled();
    notify();
}
