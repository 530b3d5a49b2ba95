#pragma once

#include "platform/prefs/preferences_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class SecureStore;

// The content of a whole-profile backup: one JSON object {"v": 1, "saved": ms, "prefs": {key:
// [letter, value] as the preferences file stores it}, "secure": {entry: text}, "stores": {store: whole file text}}. Any thread,
// except collect (UI thread).
namespace BackupContent {

constexpr int kVersion = 1;

// Device-local preferences: never in a backup, never removed or set by a restore.
bool isExcludedPreference(const QString &key);
// The secure entries a backup carries, in their fixed order.
const QStringList &secureEntryNames();
// The store names a restore may write: ^[a-z0-9_]{1,80}$.
bool isRestorableStoreName(const QString &name);

// The six library stores of every readable profile of a "profiles_v1" text, in the text's
// order and the library's order of base names, without repeats; the six base names alone
// when the text is missing, not an object or lists no readable profile.
QStringList storeNamesFor(const std::optional<QString> &profilesText);

// The compact JSON text with the keys in the content's order ("v", "saved", "prefs", "secure",
// "stores", then any other).
QByteArray encode(const QJsonObject &content);
// The content in UTF-8 JSON when it is an object whose "v" is 1; nothing otherwise.
std::optional<QJsonObject> decode(const QByteArray &json);
// What tells two contents apart once the time of collecting is set aside.
QByteArray fingerprint(QJsonObject content);

// Reads every preference that is not device-local, the secure entries that exist and the store
// files of the household, from disk. Throws when a secure entry or a store file cannot be read,
// so that a backup never silently lacks what the device holds.
QCoro::Task<QJsonObject> collect(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStore> secure,
                                 qint64 nowMs);

} // namespace BackupContent
