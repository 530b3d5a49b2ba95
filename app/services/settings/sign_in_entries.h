#pragma once

#include "services/settings/saved_account.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class PreferenceAccess;
class SecureEntries;

// The sign-ins in the secure store: the main source and its Xtream login, the film-and-series
// login and library, the saved accounts, the extra TV accounts and the movie-database key. Part
// of the settings store.
//
// Loads never fail: what cannot be read gives nothing (or an empty list). Whether the last read
// of an entry failed in the secure store itself (as opposed to the entry being missing) is told
// by lastReadFailed(entry). Saves and removals throw SecureStoreError when the secure store does
// not take them. UI thread only.
class SignInEntries
{
public:
    // The preferences hold the highest number given to an extra TV account.
    SignInEntries(SecureEntries &entries, PreferenceAccess &prefs) : m_entries(entries), m_prefs(prefs) {}
    SignInEntries(const SignInEntries &) = delete;
    SignInEntries &operator=(const SignInEntries &) = delete;

    QCoro::Task<std::optional<ProviderConfig>> loadProviderConfig();
    // Writes "provider_source" and then "xtream" (removed for other kinds); nothing removes both.
    QCoro::Task<void> saveProviderConfig(std::optional<ProviderConfig> config);
    QCoro::Task<std::optional<XtreamCredentials>> loadCredentials();
    QCoro::Task<void> saveCredentials(std::optional<XtreamCredentials> login);
    // Removes "xtream_live", which holds nothing of this system's making.
    QCoro::Task<void> forgetLiveCredentials();
    QCoro::Task<std::optional<XtreamCredentials>> loadVodCredentials();
    QCoro::Task<void> saveVodCredentials(std::optional<XtreamCredentials> login);
    // Only a library kind (jellyfin, emby, plex, local) reads back.
    QCoro::Task<std::optional<ProviderConfig>> loadVodSource();
    QCoro::Task<void> saveVodSource(std::optional<ProviderConfig> config);

    // The readable accounts in stored order. An element that cannot be read is left out of the
    // list but kept as it was stored, and every later save writes it back unchanged.
    QCoro::Task<QList<SavedAccount>> loadAccounts();
    // Writes the list plus the kept unreadable elements; removes the entry when both are empty.
    // Throws SecureEntryUnreadError (nothing written) unless the entry's last read succeeded.
    QCoro::Task<void> saveAccounts(QList<SavedAccount> accounts);
    // Removes "accounts" with any unreadable elements (forgetting every sign-in).
    QCoro::Task<void> forgetAccounts();
    // The extra TV accounts, each with its number (LiveAccountNumbers); accounts stored before
    // they carried numbers get their position and are written back so.
    QCoro::Task<QList<SavedAccount>> loadLiveExtras();
    // Numbers the accounts that have none, writes them and gives them back as stored; the
    // highest number given is kept in the preference "liveAccountNumber".
    QCoro::Task<QList<SavedAccount>> saveLiveExtras(QList<SavedAccount> accounts);
    QCoro::Task<void> forgetLiveExtras();

    // The stored key trimmed; empty when none. Throws SecureStoreError when the read fails.
    QCoro::Task<QString> tmdbToken();
    // Trims; an empty text removes the entry.
    QCoro::Task<void> setTmdbOverride(QString token);

    // Whether the last read of a secure entry failed in the secure store (the entry may exist).
    bool lastReadFailed(const QString &entry) const;

private:
    enum class ReadState { unread, read, failed };
    struct ListEntry
    {
        ReadState state = ReadState::unread;
        QJsonArray unreadable; // elements kept as stored
    };

    QCoro::Task<std::optional<XtreamCredentials>> loadLogin(QString entry);
    QCoro::Task<void> saveLogin(QString entry, std::optional<XtreamCredentials> login);
    QCoro::Task<QList<SavedAccount>> loadAccountList(QString entry);
    QCoro::Task<void> saveAccountList(QString entry, QList<SavedAccount> accounts);
    QCoro::Task<void> forgetAccountList(QString entry);

    SecureEntries &m_entries;
    PreferenceAccess &m_prefs;
    QMap<QString, ListEntry> m_accountLists; // "accounts", "live_more"
};
