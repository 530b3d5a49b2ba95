#pragma once

#include "models/media.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/connection_check.h"
#include "services/sources/provider_config.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppState;
enum class AppPhase;
class XtreamProvider;
struct XtreamCredentials;

// The active sources: the main one with its stored description and account state, the live source
// (the main one or none, with the extra TV accounts merged in) and the film-and-series source.
// It builds sources for descriptions, runs the activation with its start paths, and keeps the
// scopes of per-account preferences. The phase stays the state's: entering ready or loggedOut
// goes through the phase callback it is made with. Its changes are also told through the state's
// changed().
//
// UI thread only.
class Sources final : public QObject
{
    Q_OBJECT
public:
    // Asks the state to enter a phase (no notice).
    using EnterPhase = std::function<void(AppPhase)>;

    Sources(AppState &state, EnterPhase enterPhase);
    ~Sources() override;

    // ---- The sources in use ----
    const std::shared_ptr<CatalogProvider> &provider() const { return m_provider; }
    const std::optional<ProviderConfig> &config() const { return m_config; }
    const std::optional<AccountInfo> &accountInfo() const { return m_accountInfo; }
    const std::shared_ptr<CatalogProvider> &liveProvider() const { return m_liveProvider; }
    const std::shared_ptr<CatalogProvider> &liveBase() const { return m_liveBase; }
    const std::shared_ptr<CatalogProvider> &vodProvider() const { return m_vodProvider; }
    int extrasInUse() const { return m_extrasInUse; }

    // The live source in use; the examples or the empty source themselves; else none.
    std::shared_ptr<CatalogProvider> live() const;
    // The films-and-series source: the examples, the film source, the empty source, or none.
    std::shared_ptr<CatalogProvider> vod() const;
    bool vodEnabled() const { return vod() != nullptr; }
    // Whether the main source is the built-in examples or the empty source.
    bool examplesOrEmpty() const;
    // The active account's id in the form of SavedAccount::id; none without a description.
    std::optional<QString> activeAccountId() const;
    std::optional<QString> username() const;
    QString displayName() const;

    // ---- Per-account preference scopes ----
    // The scope of per-account preferences: the profile id, "|" and a digest of the account id
    // (the id itself may hold a password or a MAC address and never goes into a key name);
    // just the profile id and "|" without an account.
    static QString accountScope(const QString &profileId, const std::optional<QString> &accountId);
    // The digest of an account id used in preference key names.
    static QString accountDigest(const QString &accountId);
    // Moves per-account preferences still named by a raw account id to the digest's name.
    QCoro::Task<void> moveRawAccountScopes();

    // ---- Sources for descriptions ----
    // A new, unconnected source for a description. Throws UnsupportedOperationError for a
    // library kind this version cannot open.
    std::shared_ptr<CatalogProvider> providerFor(const ProviderConfig &config) const;
    std::shared_ptr<XtreamProvider> xtream(const XtreamCredentials &credentials) const;
    // The connection check of a source built for the description, without the movie-database
    // step; nothing is activated.
    QCoro::Task<QList<ConnectionCheckResult>> checkSource(ProviderConfig config,
                                                          ConnectionCheckLimits limits = {}) const;
    // Signs in to a Jellyfin or Emby server by name and password; the description with the
    // server's token and user id. Nothing is stored or activated.
    QCoro::Task<ProviderConfig> signInMediaServer(ProviderKind kind, QString address, QString username,
                                                  QString password) const;
    // The connection check of the live source in use, with the movie-database step when a
    // client is set up.
    QCoro::Task<QList<ConnectionCheckResult>> checkActive(ConnectionCheckLimits limits = {}) const;

    // ---- Activation ----
    // Makes the source the main one and enters ready: the only way there. A failure leaves the
    // source replaced and the catalogues forgotten, with the phase unchanged.
    QCoro::Task<void> activate(std::shared_ptr<CatalogProvider> source, bool checkAccount = true);
    // Sets the stored description of the main source (none for the examples and the empty one).
    void setConfig(std::optional<ProviderConfig> config) { m_config = std::move(config); }
    void setAccountInfo(std::optional<AccountInfo> info) { m_accountInfo = std::move(info); }
    // Asks the main source for its account and, when it answers and `wanted` still holds, stores
    // the answer and notifies; an answer that arrives after another source became the main one
    // is dropped. Errors are swallowed.
    QCoro::Task<void> refreshAccountInfo(std::function<bool()> wanted);
    // The end of a sign-out: the sources and their catalogues forgotten, the phase loggedOut (no
    // notice).
    void leaveSources();
    // The examples with their start flags written, checked through their account.
    QCoro::Task<void> activateExamples();
    // The empty source with its start flags written; no account check.
    QCoro::Task<void> activateEmpty();
    QCoro::Task<void> startDemo();
    // Throws StateError "Unlock the household before starting." while the household is locked.
    QCoro::Task<void> startWithoutSource();
    QCoro::Task<void> leaveExamples();
    QCoro::Task<void> startFree();
    bool examplesByDefault() const;

    // ---- Merged live channels ----
    // The extra TV account a merged channel comes from; "" otherwise.
    QString accountOf(const MediaItem &channel) const;
    // The channel and its copies in the other accounts.
    QList<MediaItem> sourcesFor(const MediaItem &channel) const;

    // ---- Steps of the activation that account operations use on their own ----
    void reset();
    QCoro::Task<void> restoreLive();
    void setLive(std::shared_ptr<CatalogProvider> base);
    std::shared_ptr<CatalogProvider> withExtras(std::shared_ptr<CatalogProvider> base) const;
    QCoro::Task<void> restoreVod();
    QCoro::Task<void> carryKidsVideos();
    // Rebuilds the Xtream sources after the user agent or the live format changed.
    QCoro::Task<void> applyPlaybackSettings();
    // Makes the source the film-and-series source as it is, without loading anything.
    void setVodSource(std::shared_ptr<CatalogProvider> source) { m_vodProvider = std::move(source); }

Q_SIGNALS:
    // A source was activated or rebuilt.
    void sourcesChanged();

private:
    void notify();
    QCoro::Task<void> writeStartFlags(bool examples);

    AppState &m_state;
    EnterPhase m_enterPhase;
    std::shared_ptr<CatalogProvider> m_provider;
    std::optional<ProviderConfig> m_config;
    std::optional<AccountInfo> m_accountInfo;
    std::shared_ptr<CatalogProvider> m_liveProvider;
    std::shared_ptr<CatalogProvider> m_liveBase;
    int m_extrasInUse = 0;
    std::shared_ptr<CatalogProvider> m_vodProvider;
};
