#pragma once

#include "platform/prefs/preferences_store.h"
#include "services/settings/text_set.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct Region;

// The typed reads and writes of the open preferences file that every part of the settings
// store goes through. A missing store, key or type gives the default; reads and writes before
// open() log a warning, reads give the default and writes complete with false. A set or removal
// that changes what a key holds is told to the change notice at once, when the new value is
// already visible and before its write has reached the disk. UI thread only.
class PreferenceAccess
{
public:
    using ChangeNotice = std::function<void(const QString &key)>;

    explicit PreferenceAccess(ChangeNotice changed) : m_changed(std::move(changed)) {}
    PreferenceAccess(const PreferenceAccess &) = delete;
    PreferenceAccess &operator=(const PreferenceAccess &) = delete;

    void open(std::shared_ptr<PreferencesStore> prefs) { m_prefs = std::move(prefs); }
    const std::shared_ptr<PreferencesStore> &store() const { return m_prefs; }

    bool boolOr(const QString &key, bool fallback) const;
    qint64 intOr(const QString &key, qint64 fallback) const;
    // A whole number stored under the key reads as that number.
    double doubleOr(const QString &key, double fallback) const;
    QString textOr(const QString &key, const QString &fallback) const;
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<qint64> optionalInt(const QString &key) const;
    // A whole number stored under the key reads as that number.
    std::optional<double> optionalDouble(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    std::optional<QStringList> list(const QString &key) const;
    TextSet setOf(const QString &key) const;
    bool has(const QString &key) const;
    // Every present key; empty before open().
    QStringList keys() const;

    QCoro::Task<bool> put(const QString &key, PreferenceValue value);
    QCoro::Task<bool> drop(const QString &key);
    // Removes the keys in one change of the store (one file write); each removed key is told.
    QCoro::Task<bool> dropAll(const QStringList &keys);

    // The profile part of per-profile keys: the preference "profile", or "main" when unset.
    QString profilePart() const;

private:
    void noteChange(const QString &key, const std::optional<PreferenceValue> &before) const;

    ChangeNotice m_changed;
    std::shared_ptr<PreferencesStore> m_prefs;
};

// Base of the preference parts of the settings store: the typed access under short names.
class PreferenceGroup
{
public:
    explicit PreferenceGroup(PreferenceAccess &prefs) : m_prefs(prefs) {}
    PreferenceGroup(const PreferenceGroup &) = delete;
    PreferenceGroup &operator=(const PreferenceGroup &) = delete;

protected:
    ~PreferenceGroup() = default;

    bool boolOr(const QString &key, bool fallback) const { return m_prefs.boolOr(key, fallback); }
    qint64 intOr(const QString &key, qint64 fallback) const { return m_prefs.intOr(key, fallback); }
    double doubleOr(const QString &key, double fallback) const { return m_prefs.doubleOr(key, fallback); }
    std::optional<bool> optionalBool(const QString &key) const { return m_prefs.optionalBool(key); }
    std::optional<double> optionalDouble(const QString &key) const { return m_prefs.optionalDouble(key); }
    QString textOr(const QString &key, const QString &fallback) const { return m_prefs.textOr(key, fallback); }
    std::optional<QString> text(const QString &key) const { return m_prefs.text(key); }
    std::optional<QStringList> list(const QString &key) const { return m_prefs.list(key); }
    TextSet setOf(const QString &key) const { return m_prefs.setOf(key); }
    bool has(const QString &key) const { return m_prefs.has(key); }
    QCoro::Task<bool> put(const QString &key, PreferenceValue value) { return m_prefs.put(key, std::move(value)); }
    QCoro::Task<bool> drop(const QString &key) { return m_prefs.drop(key); }
    QCoro::Task<bool> dropAll(const QStringList &keys) { return m_prefs.dropAll(keys); }

    // The region of the preference "region", of "GB" when none is stored.
    const Region &storedRegion() const;
    // A stored whole number as an int, clamped to its range.
    static int toInt(qint64 value);
    // The first n entries, padded with empty texts to n.
    static QStringList fixedLength(QStringList entries, qsizetype n);

    PreferenceAccess &m_prefs;
};
