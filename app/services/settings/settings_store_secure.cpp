// Sign-ins, accounts and the movie-database key in the secure store.
#include "services/settings/settings_store.h"

#include "platform/secure/secure_store.h"
#include "services/settings/live_account_numbers.h"
#include "services/settings/settings_errors.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// Keeps sign-ins, provider settings, account lists and one token as text in the secure store, the
// structured ones as compact JSON. Access goes through readEntry, writeEntry and removeEntry,
// which remember failed reads per entry and turn failed writes or removals into SecureStoreError.
// Account lists have a stricter order: m_accountLists records how the last load went, and saving
// is refused unless the entry was read or forgotten first. Extra TV accounts also get numbers,
// whose highest value is kept as a preference.
const QString kProviderSource = QStringLiteral("provider_source");
const QString kXtream = QStringLiteral("xtream");
const QString kXtreamLive = QStringLiteral("xtream_live");
const QString kXtreamVod = QStringLiteral("xtream_vod");
const QString kVodSource = QStringLiteral("vod_source");
const QString kAccounts = QStringLiteral("accounts");
const QString kLiveMore = QStringLiteral("live_more");
const QString kTmdb = QStringLiteral("tmdb");
// The highest number ever given to an extra TV account (a preference).
const QString kLiveNumberMark = QStringLiteral("liveAccountNumber");

QString compact(const QJsonDocument &doc)
{
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// The entry's text as a JSON object; nothing when it is not one.
std::optional<QJsonObject> objectOf(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

bool SettingsStore::lastReadFailed(const QString &entry) const
{
    // An entry that has not been read yet reports false. Most loaders return nothing both for a
    // missing entry and for a failed read, and this tells the two apart.
    return m_readFailed.value(entry, false);
}

QCoro::Task<SecureRead> SettingsStore::readEntry(QString entry)
{
    auto reading = m_secure->read(entry);
    SecureRead read = co_await std::move(reading);
    // Set on every read, so a later success clears an earlier failure.
    m_readFailed.insert(entry, read.failed());
    if (read.failed())
        qWarning().noquote() << "SettingsStore: the secure entry" << entry << "could not be read:" << read.error;
    co_return read;
}

QCoro::Task<void> SettingsStore::writeEntry(QString entry, QString value)
{
    auto writing = m_secure->write(entry, std::move(value));
    // The store reports failure as false. Throwing here stops multi-step saves such as
    // saveProviderConfig at the first step that fails.
    if (!co_await std::move(writing))
        throw SecureStoreError();
}

QCoro::Task<void> SettingsStore::removeEntry(QString entry)
{
    auto removing = m_secure->remove(entry);
    if (!co_await std::move(removing))
        throw SecureStoreError();
}

// ---- main source -----------------------------------------------------------------------------

QCoro::Task<std::optional<ProviderConfig>> SettingsStore::loadProviderConfig()
{
    auto reading = readEntry(kProviderSource);
    const SecureRead read = co_await std::move(reading);
    // A source that is missing, unreadable, not a JSON object or rejected by fromJson does not end
    // the load; each of these cases goes on to the plain login.
    if (read.found()) {
        if (const std::optional<QJsonObject> object = objectOf(read.value)) {
            try {
                co_return ProviderConfig::fromJson(*object);
            } catch (const std::exception &) {
                // Falls back to the Xtream login below.
            }
        }
    }
    auto login = loadCredentials();
    const std::optional<XtreamCredentials> credentials = co_await std::move(login);
    if (!credentials)
        co_return std::nullopt;
    co_return ProviderConfig::xtream(credentials->server, credentials->username, credentials->password);
}

QCoro::Task<void> SettingsStore::saveProviderConfig(std::optional<ProviderConfig> config)
{
    if (!config) {
        // Both entries must go: if the login stayed, loadProviderConfig would build a source from
        // it again.
        auto source = removeEntry(kProviderSource);
        co_await std::move(source);
        auto login = removeEntry(kXtream);
        co_await std::move(login);
        co_return;
    }
    auto source = writeEntry(kProviderSource, compact(QJsonDocument(config->toJson())));
    co_await std::move(source);
    // The login entry follows the source. For an xtream source it receives a copy of the address,
    // user name and password; for any other kind it stays empty, and saveCredentials then removes
    // the old login so that it cannot come back as a fallback.
    std::optional<XtreamCredentials> login;
    if (config->kind() == ProviderKind::xtream) {
        XtreamCredentials credentials;
        credentials.server = config->address();
        credentials.username = config->username();
        credentials.password = config->password();
        login = std::move(credentials);
    }
    auto saving = saveCredentials(std::move(login));
    co_await std::move(saving);
}

QCoro::Task<std::optional<XtreamCredentials>> SettingsStore::loadLogin(QString entry)
{
    auto reading = readEntry(entry);
    const SecureRead read = co_await std::move(reading);
    // A failed read, a missing entry, bad JSON and a rejected object all give nothing; only the
    // failed read leaves a trace, through lastReadFailed.
    if (!read.found())
        co_return std::nullopt;
    const std::optional<QJsonObject> object = objectOf(read.value);
    if (!object)
        co_return std::nullopt;
    try {
        co_return XtreamCredentials::fromJson(*object);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SettingsStore::saveLogin(QString entry, std::optional<XtreamCredentials> login)
{
    if (!login) {
        auto removing = removeEntry(entry);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeEntry(entry, compact(QJsonDocument(login->toJson())));
    co_await std::move(writing);
}

QCoro::Task<std::optional<XtreamCredentials>> SettingsStore::loadCredentials()
{
    return loadLogin(kXtream);
}

QCoro::Task<void> SettingsStore::saveCredentials(std::optional<XtreamCredentials> login)
{
    return saveLogin(kXtream, std::move(login));
}

QCoro::Task<void> SettingsStore::saveLiveCredentials()
{
    // Despite the name, no login is stored here: the entry is only removed, and a failed removal
    // throws.
    return removeEntry(kXtreamLive);
}

QCoro::Task<std::optional<XtreamCredentials>> SettingsStore::loadVodCredentials()
{
    return loadLogin(kXtreamVod);
}

QCoro::Task<void> SettingsStore::saveVodCredentials(std::optional<XtreamCredentials> login)
{
    return saveLogin(kXtreamVod, std::move(login));
}

// ---- film-and-series library -----------------------------------------------------------------

QCoro::Task<std::optional<ProviderConfig>> SettingsStore::loadVodSource()
{
    auto reading = readEntry(kVodSource);
    const SecureRead read = co_await std::move(reading);
    if (!read.found())
        co_return std::nullopt;
    const std::optional<QJsonObject> object = objectOf(read.value);
    if (!object)
        co_return std::nullopt;
    try {
        ProviderConfig config = ProviderConfig::fromJson(*object);
        // A config that parses but is not of a library kind is treated as if nothing were stored.
        // Unlike the main source, there is no fallback to a login.
        if (SavedAccount::isLibraryKind(config.kind()))
            co_return config;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> SettingsStore::saveVodSource(std::optional<ProviderConfig> config)
{
    if (!config) {
        auto removing = removeEntry(kVodSource);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeEntry(kVodSource, compact(QJsonDocument(config->toJson())));
    co_await std::move(writing);
}

// ---- saved accounts and extra TV accounts ----------------------------------------------------

QCoro::Task<QList<SavedAccount>> SettingsStore::loadAccountList(QString entry)
{
    auto reading = readEntry(entry);
    const SecureRead read = co_await std::move(reading);
    // Taken after the last co_await, so the coroutine does not suspend while it holds this
    // reference into the shared map.
    ListEntry &list = m_accountLists[entry];
    if (read.failed()) {
        // What is stored is unknown now: a save would replace it unseen.
        list.state = ReadState::failed;
        co_return QList<SavedAccount>();
    }
    list.state = ReadState::read;
    // Cleared on each successful read; otherwise loading twice would collect the same unreadable
    // elements twice and the next save would duplicate them.
    list.unreadable = QJsonArray();
    // A missing entry still counts as read, which is what allows the very first save.
    if (!read.found())
        co_return QList<SavedAccount>();

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        // Whatever is stored is not ours to replace unseen: it reads as empty, and saving stays
        // refused until the entry is forgotten.
        qWarning().noquote() << "SettingsStore: the secure entry" << entry << "is not a list and reads as empty";
        list.state = ReadState::failed;
        co_return QList<SavedAccount>();
    }
    QList<SavedAccount> accounts;
    const QJsonArray elements = doc.array();
    for (const QJsonValue &element : elements) {
        // One bad element does not spoil the list. Anything that is not an object, or that
        // fromJson rejects, is set aside in its raw form for saveAccountList to write back.
        bool readable = false;
        if (element.isObject()) {
            try {
                accounts.append(SavedAccount::fromJson(element.toObject()));
                readable = true;
            } catch (const std::exception &) {
            }
        }
        if (!readable)
            list.unreadable.append(element);
    }
    if (!list.unreadable.isEmpty())
        qWarning().noquote() << "SettingsStore:" << list.unreadable.size() << "account(s) in" << entry
                             << "could not be read; they are kept as stored";
    co_return accounts;
}

QCoro::Task<void> SettingsStore::saveAccountList(QString entry, QList<SavedAccount> accounts)
{
    // A copy, so the check and the kept elements stay the same for this save whatever happens to
    // the map while the write is pending.
    const ListEntry list = m_accountLists.value(entry);
    if (list.state != ReadState::read)
        throw SecureEntryUnreadError(entry);
    QJsonArray elements;
    for (const SavedAccount &account : accounts)
        elements.append(account.toJson());
    // Unreadable elements go behind the readable ones, so their position can change: a stored A,
    // broken, B is saved as A, B, broken.
    for (const QJsonValue &kept : list.unreadable)
        elements.append(kept);
    // The entry is removed only when no unreadable elements remain either. Saving an empty account
    // list over one broken element still writes that element.
    if (elements.isEmpty()) {
        auto removing = removeEntry(entry);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeEntry(entry, compact(QJsonDocument(elements)));
    co_await std::move(writing);
}

QCoro::Task<void> SettingsStore::forgetAccountList(QString entry)
{
    // Removal comes first: if it throws, the state stays as it was and a refused save stays
    // refused. Once it succeeds, the entry counts as read and empty, and the elements set aside
    // are dropped with it.
    auto removing = removeEntry(entry);
    co_await std::move(removing);
    ListEntry &list = m_accountLists[entry];
    list.state = ReadState::read;
    list.unreadable = QJsonArray();
}

QCoro::Task<QList<SavedAccount>> SettingsStore::loadAccounts()
{
    return loadAccountList(kAccounts);
}

QCoro::Task<void> SettingsStore::saveAccounts(QList<SavedAccount> accounts)
{
    return saveAccountList(kAccounts, std::move(accounts));
}

QCoro::Task<void> SettingsStore::forgetAccounts()
{
    return forgetAccountList(kAccounts);
}

QCoro::Task<QList<SavedAccount>> SettingsStore::loadLiveExtras()
{
    auto reading = loadAccountList(kLiveMore);
    QList<SavedAccount> accounts = co_await std::move(reading);
    const int highest = int(intOr(kLiveNumberMark, 0));
    LiveAccountNumbers::Numbered numbered = LiveAccountNumbers::assign(std::move(accounts), highest);
    if (numbered.changed) {
        // Accounts stored before they carried numbers get theirs now, written back at once so
        // that they keep them; a failed write leaves them to be numbered the same way next time.
        try {
            // The list is written before the mark; if the list write throws, the mark stays
            // untouched.
            auto writing = saveAccountList(kLiveMore, numbered.accounts);
            co_await std::move(writing);
            auto marking = put(kLiveNumberMark, qint64(numbered.highest));
            co_await std::move(marking);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SettingsStore: the numbers of the extra TV accounts were not stored:" << e.what();
        }
    }
    // The numbered accounts are returned even when storing them failed, so the caller can still
    // use them in this run.
    co_return numbered.accounts;
}

QCoro::Task<QList<SavedAccount>> SettingsStore::saveLiveExtras(QList<SavedAccount> accounts)
{
    // The stored mark goes into the numbering along with the accounts, since the list alone no
    // longer shows numbers given to accounts since removed.
    const int highest = int(intOr(kLiveNumberMark, 0));
    LiveAccountNumbers::Numbered numbered = LiveAccountNumbers::assign(std::move(accounts), highest);
    auto writing = saveAccountList(kLiveMore, numbered.accounts);
    co_await std::move(writing);
    // The mark only ever rises here: with 5 stored, a result of 7 is written, but 5 or less leaves
    // it alone. Unlike in loadLiveExtras, a failed list write reaches the caller, and the mark is
    // then not touched.
    if (numbered.highest > highest) {
        auto marking = put(kLiveNumberMark, qint64(numbered.highest));
        co_await std::move(marking);
    }
    co_return numbered.accounts;
}

QCoro::Task<void> SettingsStore::forgetLiveExtras()
{
    return forgetAccountList(kLiveMore);
}

// ---- movie-database key ----------------------------------------------------------------------

QCoro::Task<QString> SettingsStore::tmdbToken()
{
    auto reading = readEntry(kTmdb);
    const SecureRead read = co_await std::move(reading);
    // An empty result means that nothing usable is stored; a failed read throws instead, so the
    // two cannot be confused.
    if (read.failed())
        throw SecureStoreError();
    co_return read.found() ? read.value.trimmed() : QString();
}

QCoro::Task<void> SettingsStore::setTmdbOverride(QString token)
{
    const QString trimmed = token.trimmed();
    // A blank token, including one of spaces only, removes the entry.
    if (trimmed.isEmpty()) {
        auto removing = removeEntry(kTmdb);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeEntry(kTmdb, trimmed);
    co_await std::move(writing);
}
