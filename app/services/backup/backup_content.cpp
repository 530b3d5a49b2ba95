/*
 * Gathers the program's preferences, secure entries and stored texts into one JSON object, turns
 * that object into bytes and back, and hashes it. The collecting coroutine reads the profiles text
 * first, because the names of the other stores are derived from the profiles in it. Encoding
 * writes the top-level keys in a fixed order, and the fingerprint hashes those same bytes with the
 * save time neutralised. Decoding accepts an object of exactly the current version and leaves
 * checking the sections inside it to the caller.
 */
#include "services/backup/backup_content.h"

#include "luro_error.h"
#include "platform/secure/secure_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>


namespace {

const QString kProfilesStore = QStringLiteral("profiles_v1");
const QString kRemindersStore = QStringLiteral("reminders_v1");
// QJsonObject keeps its keys sorted, so the wanted order has to be held apart from the object.
// Changing this list changes the encoded bytes and with them every fingerprint.
const QStringList kTopLevelOrder = {QStringLiteral("v"), QStringLiteral("saved"), QStringLiteral("prefs"),
                                    QStringLiteral("secure"), QStringLiteral("stores")};

// Local to this file, so callers elsewhere can catch it only through a base such as LuroError.
class BackupCollectError : public LuroError
{
public:
    using LuroError::LuroError;
};

} // namespace

namespace BackupContent {

// The match is exact and case-sensitive; collect() leaves these keys out of "prefs".
bool isExcludedPreference(const QString &key)
{
    static const QSet<QString> excluded = {
        QStringLiteral("crashQueue"),          QStringLiteral("crashInstall"),
        QStringLiteral("updServerTime"),       QStringLiteral("updManifestSequence"),
        QStringLiteral("updManifestDigest"),   QStringLiteral("updManifestState"),
        QStringLiteral("backupAskedStorage"),  QStringLiteral("keepMasterBackup"),
        QStringLiteral("windowsStoreProfileImported"),
    };
    return excluded.contains(key);
}

const QStringList &secureEntryNames()
{
    static const QStringList names = {
        QStringLiteral("provider_source"), QStringLiteral("xtream"),    QStringLiteral("xtream_live"),
        QStringLiteral("xtream_vod"),      QStringLiteral("accounts"),  QStringLiteral("live_more"),
        QStringLiteral("pin"),             QStringLiteral("tmdb"),
    };
    return names;
}

bool isRestorableStoreName(const QString &name)
{
    // A name of exactly 80 characters still passes; 81 is refused before the general name check
    // runs.
    return name.size() <= 80 && isValidStoreName(name);
}

QStringList storeNamesFor(const std::optional<QString> &profilesText)
{
    QStringList suffixes;
    if (profilesText) {
        const QByteArray utf8 = profilesText->toUtf8();
        const QJsonDocument doc = QJsonDocument::fromJson(utf8);
        if (doc.isObject()) {
            const QJsonObject profiles = doc.object();
            // The ids are taken from the raw text because iterating the QJsonObject would give
            // them in sorted order. An entry that does not parse as a profile is skipped.
            for (const QString &id : KvStore::orderedKeys(utf8)) {
                if (const std::optional<Profile> profile = Profile::fromJson(id, profiles.value(id)))
                    suffixes.append(profile->storeSuffix());
            }
        }
    }
    // With no text, broken JSON or no usable profile, the empty suffix yields the plain base
    // names, so the result still covers the unsuffixed stores.
    if (suffixes.isEmpty())
        suffixes.append(QString());
    QStringList names;
    for (const QString &suffix : std::as_const(suffixes)) {
        // Suffixes "" and "_2" with bases a and b give a, b, a_2, b_2; a name that comes up twice
        // is kept once, at its first place.
        for (const QString &base : LibraryStore::baseNames()) {
            const QString name = base + suffix;
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

// Known keys come first and others follow in the object's sorted order: prefs, extra and v are
// written as v, prefs, extra. Absent keys are not added.
QByteArray encode(const QJsonObject &content)
{
    QStringList keys;
    for (const QString &key : kTopLevelOrder) {
        if (content.contains(key))
            keys.append(key);
    }
    QHash<QString, QJsonValue> values;
    for (auto it = content.begin(); it != content.end(); ++it) {
        if (!kTopLevelOrder.contains(it.key()))
            keys.append(it.key());
        values.insert(it.key(), it.value());
    }
    return KvStore::encodeOrdered(keys, values);
}

std::optional<QJsonObject> decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QJsonObject content = doc.object();
    const QJsonValue version = content.value(QLatin1String("v"));
    // The version must be a JSON number; the same digits in a string are refused, as are older and
    // newer versions.
    if (!version.isDouble() || version.toDouble() != kVersion)
        return std::nullopt;
    return content;
}

QByteArray fingerprint(QJsonObject content)
{
    // Two collections that differ only in their time hash alike. The object is taken by value, so
    // the caller's copy keeps its real time.
    content.insert(QStringLiteral("saved"), 0);
    return QCryptographicHash::hash(encode(content), QCryptographicHash::Sha256);
}

// The shared pointers are held by the coroutine itself, so both stores outlive its suspensions.
// Errors reach the caller when the task is awaited.
QCoro::Task<QJsonObject> collect(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStore> secure,
                                 qint64 nowMs)
{
    if (!preferences || !secure)
        throw BackupCollectError(QStringLiteral("The settings are not open"));
    QJsonObject prefs;
    for (const QString &key : preferences->keys()) {
        if (isExcludedPreference(key))
            continue;
        if (const std::optional<PreferenceValue> value = preferences->value(key))
            prefs.insert(key, encodePreferenceValue(*value));
    }

    QJsonObject entries;
    for (const QString &name : secureEntryNames()) {
        auto reading = secure->read(name);
        const SecureRead read = co_await std::move(reading);
        // A failed read ends the whole collection, whereas an entry that is merely absent is left
        // out; otherwise a backup could silently lack an entry that exists.
        if (read.failed())
            throw BackupCollectError(QStringLiteral("A secure entry could not be read"));
        if (read.found())
            entries.insert(name, read.value);
    }

    QJsonObject stores;
    auto readingProfiles = readBackend(kProfilesStore);
    const std::optional<QString> profiles = co_await std::move(readingProfiles);
    // Kept even when the text is empty, unlike the stores below, which need some text to be
    // included.
    if (profiles)
        stores.insert(kProfilesStore, *profiles);
    QStringList names = storeNamesFor(profiles);
    names.append(kRemindersStore);
    for (const QString &name : std::as_const(names)) {
        auto reading = readBackend(name);
        const std::optional<QString> text = co_await std::move(reading);
        if (text && !text->isEmpty())
            stores.insert(name, *text);
    }

    QJsonObject content;
    content.insert(QStringLiteral("v"), kVersion);
    content.insert(QStringLiteral("saved"), QJsonValue(nowMs));
    content.insert(QStringLiteral("prefs"), prefs);
    content.insert(QStringLiteral("secure"), entries);
    content.insert(QStringLiteral("stores"), stores);
    co_return content;
}

} // namespace BackupContent
