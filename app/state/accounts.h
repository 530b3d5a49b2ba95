#pragma once

#include "platform/async_wait.h"
#include "services/settings/saved_account.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/provider_config.h"
#include "services/sources/xtream_credentials.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class LoginFileFetch;
class XtreamProvider;

// Accounts and sign-in: signing in, the saved and extra TV accounts, signing out (and forgetting
// every sign-in), the film-and-series choice, the logins offered for copying, and what the
// sign-in page asks. Its changes are also told through the state's changed().
//
// UI thread only.
class Accounts final : public QObject
{
    Q_OBJECT
public:
    // The number of extra TV accounts used beside the main one.
    static constexpr int kMaxActiveExtras = 3;
    // How long an extra account's check and the film-offer questions may take.
    static constexpr std::chrono::milliseconds kAccountCheckLimit{20'000};
    // How long each step of the look at an https server's secure link may take.
    static constexpr std::chrono::milliseconds kTlsProbeLimit{10'000};

    // A login received from another device, to be remembered under its name.
    struct ExtraLogin
    {
        ProviderConfig source;
        QString name;
    };
    // A reached source: its description (an Xtream one rebuilt from the login reached), the
    // source and its account state; unencrypted when an https address was reached over http.
    struct Reached
    {
        ProviderConfig config;
        std::shared_ptr<CatalogProvider> source;
        std::optional<AccountInfo> account;
        bool unencrypted = false;
    };
    struct ReachedLogin
    {
        XtreamCredentials credentials;
        std::shared_ptr<XtreamProvider> source;
        std::optional<AccountInfo> account;
        bool unencrypted = false;
    };

    explicit Accounts(AppState &state);
    ~Accounts() override;

    // What the screens say while the main source runs over plain http after its https address
    // offered no secure link.
    static QString unencryptedLinkNotice();

    // ---- Remembered accounts ----
    const QList<SavedAccount> &savedAccounts() const { return m_savedAccounts; }
    const QList<SavedAccount> &liveExtras() const { return m_liveExtras; }
    const QHash<QString, std::optional<AccountInfo>> &extraInfo() const { return m_extraInfo; }
    const QSet<QString> &extrasDown() const { return m_extrasDown; }
    const std::optional<AccountInfo> &vodAccountInfo() const { return m_vodAccountInfo; }
    bool signingOut() const { return m_signingOut; }
    // The extra TV accounts in use: none while the household is locked, else the first three.
    QList<SavedAccount> activeExtras() const;
    bool extrasOn() const { return !activeExtras().isEmpty(); }
    // Reads the saved accounts and the extra TV accounts from the secure store.
    QCoro::Task<void> loadAccounts();
    // The main source was reached over http after its https address offered no secure link.
    bool unencryptedLink() const { return m_unencryptedLink; }

    // ---- Signing in and out ----
    // Signs in and makes the source the main one (tracked). Throws StateError while locked.
    QCoro::Task<void> loginSource(ProviderConfig config, std::optional<QString> name = std::nullopt);
    QCoro::Task<Reached> reachSource(ProviderConfig config);
    // Reaches an Xtream login. An https address is tried over http only when its server offers
    // no TLS at all (the port is closed to it or answers plain HTTP); a certificate that does not
    // verify, a time-out or any other failure is passed on, so a password never goes out in
    // clear because a link was intercepted.
    QCoro::Task<ReachedLogin> reach(XtreamCredentials credentials);
    QCoro::Task<void> rememberSource(ProviderConfig config, std::optional<QString> name);
    // Runs an operation that a sign-out waits for; throws StateError "Sign-out is in progress."
    // while one runs.
    QCoro::Task<void> accountOperation(std::function<QCoro::Task<void>()> operation);
    int accountOperationsRunning() const;
    QCoro::Task<void> logout();
    // Wipes accounts, profiles, Kids settings and the PIN; false (nothing wiped) when the
    // automatic backup or the household lock cannot be cleared.
    QCoro::Task<bool> signOutAndForget(bool keepMasterBackup = false);
    QCoro::Task<void> switchAccount(SavedAccount account);
    QCoro::Task<void> removeAccount(SavedAccount account);
    QCoro::Task<void> updateSourceAccount(SavedAccount account, QString name, ProviderConfig config);

    // ---- Extra TV accounts ----
    QCoro::Task<void> addLiveExtraSource(ProviderConfig config, QString name);
    QCoro::Task<void> removeLiveExtra(SavedAccount account);
    QCoro::Task<void> checkLiveExtras();
    // Checks the extra accounts again and reloads the live list; a call while one runs joins it
    // and ends with it.
    QCoro::Task<void> retryLive();
    bool retryingLive() const { return m_liveRetry && !m_liveRetry->done(); }

    // ---- Films and series ----
    QCoro::Task<void> setVod(QString mode, std::optional<XtreamCredentials> creds = std::nullopt);
    QCoro::Task<void> setVodSource(ProviderConfig config);
    QCoro::Task<void> rememberVodOnAccount(QString mode, std::optional<XtreamCredentials> creds,
                                           std::optional<ProviderConfig> library = std::nullopt);
    QCoro::Task<bool> mainLoginHasVod();

    // ---- Copying logins ----
    std::optional<XtreamCredentials> copyableLogin() const;
    QList<SavedAccount> copyableAccounts() const;
    QCoro::Task<void> rememberCopiedUsers(QString name, QList<ExtraLogin> logins);

    // ---- The sign-in page ----
    // Whether the examples may be offered: no household lock, no saved account, and no main
    // source yet or nothing added yet.
    bool examplesAllowed() const;
    // Whether the main source is the built-in examples.
    bool showingExamples() const;
    // Whether a sign-in now runs the first set-up: the profile set-up is not done and the
    // first-run notice left it owed.
    bool firstSetupDue() const;
    // Whether automatic profile backups exist on this device.
    bool backupsSupported() const;
    // The household PIN; none when there is none or it cannot be read.
    QCoro::Task<std::optional<QString>> householdPin();
    // Clears the household lock; false when that was not stored.
    QCoro::Task<bool> clearHouseholdLock();
    // The first login of the JSON login file at an https ".json" address, or none; a login file
    // with an incomplete entry raises its FormatError.
    QCoro::Task<std::optional<ProviderConfig>> loginFromJsonAddress(QString text);
    // True while the sign-in page runs a first set-up; the update notices wait meanwhile.
    bool firstSetupBusy() const { return m_firstSetupBusy; }
    void setFirstSetupBusy(bool on);

Q_SIGNALS:
    // An account was signed in, switched, changed, added or removed, the household lock or the
    // film-and-series choice changed, or the sign-in page's state changed.
    void accountsChanged();

private:
    void notify();
    QCoro::Task<void> loginSteps(ProviderConfig config, std::optional<QString> name);
    QCoro::Task<void> switchSteps(SavedAccount account);
    QCoro::Task<void> updateSteps(SavedAccount account, QString name, ProviderConfig config);
    QCoro::Task<void> copiedUsersSteps(QString name, QList<ExtraLogin> logins);
    QCoro::Task<void> saveSavedAccounts();

    AppState &m_state;
    QList<SavedAccount> m_savedAccounts;
    QList<SavedAccount> m_liveExtras;
    QHash<QString, std::optional<AccountInfo>> m_extraInfo;
    QSet<QString> m_extrasDown;
    std::optional<AccountInfo> m_vodAccountInfo;
    bool m_signingOut = false;
    QList<SharedOutcome<>> m_accountOperations;
    std::optional<SharedOutcome<>> m_liveRetry;
    bool m_unencryptedLink = false;
    std::unique_ptr<LoginFileFetch> m_loginFiles;
    bool m_firstSetupBusy = false;
};
