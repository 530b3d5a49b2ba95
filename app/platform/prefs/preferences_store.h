#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

// One stored preference: bool, 64-bit int, double, text or list of texts. The type is kept with
// the value on disk, so an int never reads back as a double nor a text as a list.
using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// The stored pair [letter, value]: "b" flag, "i" integer, "d" fractional number, "s" text,
// "l" list of texts. Any thread.
QJsonArray encodePreferenceValue(const PreferenceValue &value);
// What to do with list elements that are not text: refuse the list, or keep them as JSON text.
enum class ListElements { TextOnly, AsText };
// The value of a well-formed pair; nothing when the letter and the value do not match.
std::optional<PreferenceValue> decodePreferenceValue(const QJsonValue &pair, ListElements elements);

// Typed preferences kept in one JSON file. Opened once (the file is read on a background worker),
// then read synchronously from memory. A set value is visible to every read at once; each write
// completes with true once the file holding it has been replaced, false when that failed (the
// value then stays in memory and goes to disk with the next successful write). Writes reach the
// disk in call order; writes queued behind a running one are coalesced into one file write. The
// file is encoded and written on a background worker from a copy of the values.
//
// The file is replaced atomically (QSaveFile), created 0600 in a folder created 0700. A file that
// cannot be read or parsed, or is larger than kMaxFileBytes, opens as an empty store and is moved
// aside to "<name>.corrupt" first.
//
// UI thread only. Writes in flight hold the store's data, not the store: a store dropped while
// one runs still gets its last change to disk.
class PreferencesStore
{
public:
    // A larger file is not read: it is taken for unreadable.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // AppPaths::applicationSupport() + "/preferences.json".
    static QString defaultPath();

    // Reads the file at filePath (a missing file gives an empty store). Never fails.
    static QCoro::Task<std::shared_ptr<PreferencesStore>> open(QString filePath);

    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;
    ~PreferencesStore();

    // Typed reads: std::nullopt when the key is absent or holds another type.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // The value whatever its type.
    std::optional<PreferenceValue> value(const QString &key) const;

    bool containsKey(const QString &key) const;
    // Every present key, sorted.
    QStringList keys() const;

    QCoro::Task<bool> setBool(QString key, bool value);
    QCoro::Task<bool> setInt(QString key, qint64 value);
    // A NaN or infinite value cannot be stored: nothing changes and the write gives false.
    QCoro::Task<bool> setDouble(QString key, double value);
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setStringList(QString key, QStringList value);
    QCoro::Task<bool> setValue(QString key, PreferenceValue value);
    QCoro::Task<bool> remove(QString key);
    // Removes every key given in one change, written with one file write.
    QCoro::Task<bool> removeKeys(QStringList keys);
    QCoro::Task<bool> clear();

    QString filePath() const;

    struct Core; // the values and the writes in flight, shared with those writes

private:
    PreferencesStore(QString filePath, QMap<QString, PreferenceValue> values);

    std::shared_ptr<Core> m_core;
};
