// Sign-ins, accounts and the movie-database key in the secure store.
#include "services/settings/sign_in_entries.h"

#include "services/settings/live_account_numbers.h"
#include "services/settings/preference_access.h"
#include "services/settings/secure_entries.h"
#include "services/settings/settings_errors.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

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
    // Both checks are needed: fromJson also accepts a text such as "[1]" without an error, and
    // only isObject() turns that away.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// Passes the question to SecureEntries. The ReadState kept in m_accountLists is separate from it
// and can be failed although the store itself delivered a text, as with a list entry that is not a
// JSON array.
bool SignInEntries::lastReadFailed(const QString &entry) const
{
    return m_entries.lastReadFailed(entry);
}

// ---- main source -----------------------------------------------------------------------------

QCoro::Task<std::optional<ProviderConfig>> SignInEntries::loadProviderConfig()
{
    auto reading = m_entries.read(kProviderSource);
    const SecureRead read = co_await std::move(reading);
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

// The two entries are written one after the other, not as one step. If the first step throws,
// "xtream" is untouched; if the second throws, the change to "provider_source" already stands.
QCoro::Task<void> SignInEntries::saveProviderConfig(std::optional<ProviderConfig> config)
{
    if (!config) {
        auto source = m_entries.remove(kProviderSource);
        co_await std::move(source);
        // The login has to go as well: loadProviderConfig would otherwise rebuild an Xtream source
        // from it although "provider_source" is gone.
        auto login = m_entries.remove(kXtream);
        co_await std::move(login);
        co_return;
    }
    auto source = m_entries.write(kProviderSource, compact(QJsonDocument(config->toJson())));
    co_await std::move(source);
    // Stays empty for any kind but xtream, and saveCredentials then removes the entry. That keeps
    // the fallback in loadProviderConfig from bringing back the login of a source that has been
    // replaced.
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

// Shared by the main and the film-and-series login. The entry name is taken by value so that the
// coroutine owns it while it is suspended. A missing entry, a failed read, a text that is no
// object and a login that fromJson rejects all give nothing, and the stored text is left as it is.
QCoro::Task<std::optional<XtreamCredentials>> SignInEntries::loadLogin(QString entry)
{
    auto reading = m_entries.read(entry);
    const SecureRead read = co_await std::move(reading);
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

// An empty login means removal, so callers need no separate call to forget one. Nothing is caught
// here: an exception from the store reaches whoever awaits the task.
QCoro::Task<void> SignInEntries::saveLogin(QString entry, std::optional<XtreamCredentials> login)
{
    if (!login) {
        auto removing = m_entries.remove(entry);
        co_await std::move(removing);
        co_return;
    }
    auto writing = m_entries.write(entry, compact(QJsonDocument(login->toJson())));
    co_await std::move(writing);
}

QCoro::Task<std::optional<XtreamCredentials>> SignInEntries::loadCredentials()
{
    return loadLogin(kXtream);
}

QCoro::Task<void> SignInEntries::saveCredentials(std::optional<XtreamCredentials> login)
{
    return saveLogin(kXtream, std::move(login));
}

QCoro::Task<void> SignInEntries::forgetLiveCredentials()
{
    return m_entries.remove(kXtreamLive);
}

QCoro::Task<std::optional<XtreamCredentials>> SignInEntries::loadVodCredentials()
{
    return loadLogin(kXtreamVod);
}

QCoro::Task<void> SignInEntries::saveVodCredentials(std::optional<XtreamCredentials> login)
{
    return saveLogin(kXtreamVod, std::move(login));
}

// ---- film-and-series library -----------------------------------------------------------------

QCoro::Task<std::optional<ProviderConfig>> SignInEntries::loadVodSource()
{
    auto reading = m_entries.read(kVodSource);
    const SecureRead read = co_await std::move(reading);
    if (!read.found())
        co_return std::nullopt;
    const std::optional<QJsonObject> object = objectOf(read.value);
    if (!object)
        co_return std::nullopt;
    try {
        ProviderConfig config = ProviderConfig::fromJson(*object);
        // A config that parses well but is of another kind is treated like a missing one; the
        // entry itself is not removed.
        if (SavedAccount::isLibraryKind(config.kind()))
            co_return config;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> SignInEntries::saveVodSource(std::optional<ProviderConfig> config)
{
    if (!config) {
        auto removing = m_entries.remove(kVodSource);
        co_await std::move(removing);
        co_return;
    }
    auto writing = m_entries.write(kVodSource, compact(QJsonDocument(config->toJson())));
    co_await std::move(writing);
}

// ---- saved accounts and extra TV accounts ----------------------------------------------------

QCoro::Task<QList<SavedAccount>> SignInEntries::loadAccountList(QString entry)
{
    auto reading = m_entries.read(entry);
    const SecureRead read = co_await std::move(reading);
    // Taken after the await, with no further suspension below, so the reference is not held while
    // other tasks may change the map. The first load of an entry creates its record here.
    ListEntry &list = m_accountLists[entry];
    if (read.failed()) {
        // What is stored is unknown now: a save would replace it unseen.
        list.state = ReadState::failed;
        co_return QList<SavedAccount>();
    }
    // A missing entry counts as read too: it is known that nothing is stored, so a first save may
    // go ahead.
    list.state = ReadState::read;
    // Starts afresh on each successful read. Without this a second load would add the same
    // elements again and the next save would write them twice.
    list.unreadable = QJsonArray();
    if (!read.found())
        co_return QList<SavedAccount>();

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        // Whatever is stored is not ours to replace unseen: it reads as empty, and saving stays
        // refused until the entry is forgotten.
        qWarning().noquote() << "SettingsStore: the secure entry" << entry << "is not a list and reads as empty";
        // Takes back the read state set above, which is what makes saveAccountList refuse.
        list.state = ReadState::failed;
        co_return QList<SavedAccount>();
    }
    QList<SavedAccount> accounts;
    const QJsonArray elements = doc.array();
    for (const QJsonValue &element : elements) {
        // Turns true only once the account has been appended, so an element that is no object and
        // one that makes fromJson throw both end up in the unreadable list. From [A, 5, B] with A
        // and B readable, the result is A and B, and 5 is kept aside.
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

// Rebuilds the whole entry from the given accounts followed by the unreadable elements. A list
// read as [A, 5, B] is therefore written back as [A, B, 5]: nothing is lost, but kept elements
// move to the end. The record is not changed, so further saves can follow without another load.
QCoro::Task<void> SignInEntries::saveAccountList(QString entry, QList<SavedAccount> accounts)
{
    // value() adds nothing to the map and gives the default state unread for an entry that was
    // never loaded, so a save before the first load throws as well.
    const ListEntry list = m_accountLists.value(entry);
    if (list.state != ReadState::read)
        throw SecureEntryUnreadError(entry);
    QJsonArray elements;
    for (const SavedAccount &account : accounts)
        elements.append(account.toJson());
    for (const QJsonValue &kept : list.unreadable)
        elements.append(kept);
    // The kept elements are already in the array at this point, so an empty account list alone
    // does not remove an entry that still holds some.
    if (elements.isEmpty()) {
        auto removing = m_entries.remove(entry);
        co_await std::move(removing);
        co_return;
    }
    auto writing = m_entries.write(entry, compact(QJsonDocument(elements)));
    co_await std::move(writing);
}

// Does not look at the state, which makes it the way out after a failed read or a text that is no
// list.
QCoro::Task<void> SignInEntries::forgetAccountList(QString entry)
{
    auto removing = m_entries.remove(entry);
    co_await std::move(removing);
    // Reached only when the removal did not throw; otherwise the old state and the kept elements
    // stay in force. Afterwards the entry is known to be absent, so the state becomes read and a
    // save is allowed without another load.
    ListEntry &list = m_accountLists[entry];
    list.state = ReadState::read;
    list.unreadable = QJsonArray();
}

QCoro::Task<QList<SavedAccount>> SignInEntries::loadAccounts()
{
    return loadAccountList(kAccounts);
}

QCoro::Task<void> SignInEntries::saveAccounts(QList<SavedAccount> accounts)
{
    return saveAccountList(kAccounts, std::move(accounts));
}

QCoro::Task<void> SignInEntries::forgetAccounts()
{
    return forgetAccountList(kAccounts);
}

QCoro::Task<QList<SavedAccount>> SignInEntries::loadLiveExtras()
{
    auto reading = loadAccountList(kLiveMore);
    QList<SavedAccount> accounts = co_await std::move(reading);
    const int highest = int(m_prefs.intOr(kLiveNumberMark, 0));
    LiveAccountNumbers::Numbered numbered = LiveAccountNumbers::assign(std::move(accounts), highest);
    // When the load gave accounts it also left the state at read, so the check in saveAccountList
    // lets this write through. The list is written before the mark; if the list write throws, the
    // mark is not touched.
    if (numbered.changed) {
        // Accounts stored before they carried numbers get theirs now, written back at once so
        // that they keep them; a failed write leaves them to be numbered the same way next time.
        try {
            auto writing = saveAccountList(kLiveMore, numbered.accounts);
            co_await std::move(writing);
            auto marking = m_prefs.put(kLiveNumberMark, qint64(numbered.highest));
            co_await std::move(marking);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SettingsStore: the numbers of the extra TV accounts were not stored:" << e.what();
        }
    }
    // The numbered accounts are given back even when storing them threw an exception above.
    co_return numbered.accounts;
}

// Needs an earlier successful loadLiveExtras or forgetLiveExtras, because saveAccountList checks
// the state. Unlike in loadLiveExtras, a failed write is not caught, so the caller learns of it
// and the mark stays where it was.
QCoro::Task<QList<SavedAccount>> SignInEntries::saveLiveExtras(QList<SavedAccount> accounts)
{
    const int highest = int(m_prefs.intOr(kLiveNumberMark, 0));
    LiveAccountNumbers::Numbered numbered = LiveAccountNumbers::assign(std::move(accounts), highest);
    auto writing = saveAccountList(kLiveMore, numbered.accounts);
    co_await std::move(writing);
    // The mark is only raised here: with 3 stored, a result of 4 is written, while a result of 3
    // writes nothing. Saving a shorter list thus does not lower it.
    if (numbered.highest > highest) {
        auto marking = m_prefs.put(kLiveNumberMark, qint64(numbered.highest));
        co_await std::move(marking);
    }
    co_return numbered.accounts;
}

QCoro::Task<void> SignInEntries::forgetLiveExtras()
{
    return forgetAccountList(kLiveMore);
}

// ---- movie-database key ----------------------------------------------------------------------

QCoro::Task<QString> SignInEntries::tmdbToken()
{
    auto reading = m_entries.read(kTmdb);
    const SecureRead read = co_await std::move(reading);
    // Unlike the loads above, a failed read is not passed off as a missing entry, so an empty
    // result means that no key is stored.
    if (read.failed())
        throw SecureStoreError();
    co_return read.found() ? read.value.trimmed() : QString();
}

QCoro::Task<void> SignInEntries::setTmdbOverride(QString token)
{
    // Trimming comes before the test, so a text of spaces alone removes the key instead of storing
    // a blank one.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        auto removing = m_entries.remove(kTmdb);
        co_await std::move(removing);
        co_return;
    }
    auto writing = m_entries.write(kTmdb, trimmed);
    co_await std::move(writing);
}
