/*
 * Gives typed access to an open preferences file and tells the owner when a stored value really
 * changes. The getters with a fallback go through the optional getters, which log a warning and
 * give no value while no store is open. Writes take the old value, start the store's own task and
 * compare before handing that task back, so the notice is out before the caller can wait for the
 * disk. PreferenceGroup adds helpers for values that need shaping after they are read.
 */
#include "services/settings/preference_access.h"

#include "services/region.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

void warnNotOpen(const QString &key)
{
    qWarning().noquote() << "SettingsStore: preference" << key << "used before init; the default applies";
}

// put, drop and dropAll are plain functions that pass on the store's task. With no store they
// still owe the caller a task, and this one completes with false.
QCoro::Task<bool> accessRefused()
{
    co_return false;
}

} // namespace

bool PreferenceAccess::boolOr(const QString &key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

qint64 PreferenceAccess::intOr(const QString &key, qint64 fallback) const
{
    return optionalInt(key).value_or(fallback);
}

double PreferenceAccess::doubleOr(const QString &key, double fallback) const
{
    return optionalDouble(key).value_or(fallback);
}

QString PreferenceAccess::textOr(const QString &key, const QString &fallback) const
{
    return text(key).value_or(fallback);
}

std::optional<bool> PreferenceAccess::optionalBool(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getBool(key);
}

std::optional<qint64> PreferenceAccess::optionalInt(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getInt(key);
}

std::optional<double> PreferenceAccess::optionalDouble(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    // The double is tried first; a stored whole number 50 gives nothing there and comes back from
    // the second read as 50.0.
    if (const std::optional<double> d = m_prefs->getDouble(key))
        return d;
    // A whole number restored from elsewhere is still a number.
    if (const std::optional<qint64> i = m_prefs->getInt(key))
        return double(*i);
    return std::nullopt;
}

std::optional<QString> PreferenceAccess::text(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getString(key);
}

std::optional<QStringList> PreferenceAccess::list(const QString &key) const
{
    if (!m_prefs) {
        warnNotOpen(key);
        return std::nullopt;
    }
    return m_prefs->getStringList(key);
}

TextSet PreferenceAccess::setOf(const QString &key) const
{
    return TextSet::fromList(list(key).value_or(QStringList()));
}

bool PreferenceAccess::has(const QString &key) const
{
    // Before open() this answers false without the warning that the getters log.
    return m_prefs && m_prefs->containsKey(key);
}

QStringList PreferenceAccess::keys() const
{
    return m_prefs ? m_prefs->keys() : QStringList();
}

QCoro::Task<bool> PreferenceAccess::put(const QString &key, PreferenceValue value)
{
    if (!m_prefs) {
        warnNotOpen(key);
        return accessRefused();
    }
    // The old value must be read before the write starts. Afterwards memory already holds the new
    // one, the two would compare equal and no notice would go out.
    const std::optional<PreferenceValue> before = m_prefs->value(key);
    // The task runs up to its first wait at once, so the value is already in memory here.
    QCoro::Task<bool> writing = m_prefs->setValue(key, std::move(value));
    noteChange(key, before);
    return writing;
}

QCoro::Task<bool> PreferenceAccess::drop(const QString &key)
{
    if (!m_prefs) {
        warnNotOpen(key);
        return accessRefused();
    }
    const std::optional<PreferenceValue> before = m_prefs->value(key);
    QCoro::Task<bool> removing = m_prefs->remove(key);
    noteChange(key, before);
    return removing;
}

QCoro::Task<bool> PreferenceAccess::dropAll(const QStringList &keys)
{
    if (!m_prefs) {
        // value(0) gives an empty text for an empty list, so the warning cannot read out of range;
        // only the first key is named.
        warnNotOpen(keys.value(0));
        return accessRefused();
    }
    // The present keys are collected before the removal, since afterwards nothing tells which of
    // them existed. Absent keys therefore send no notice.
    QStringList present;
    for (const QString &key : keys) {
        if (m_prefs->containsKey(key))
            present << key;
    }
    QCoro::Task<bool> removing = m_prefs->removeKeys(present);
    if (m_changed) {
        for (const QString &key : std::as_const(present))
            m_changed(key);
    }
    return removing;
}

void PreferenceAccess::noteChange(const QString &key, const std::optional<PreferenceValue> &before) const
{
    // Both sides are optionals, so a missing key compares too: dropping an absent key is silent,
    // and so is putting 30 over 30, while 30 to 45 is told.
    if (m_changed && m_prefs->value(key) != before)
        m_changed(key);
}

QString PreferenceAccess::profilePart() const
{
    return text(QStringLiteral("profile")).value_or(QStringLiteral("main"));
}

int PreferenceGroup::toInt(qint64 value)
{
    // Clamped before the cast, so 3000000000 gives 2147483647 and not a wrapped negative number.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

const Region &PreferenceGroup::storedRegion() const
{
    return Region::of(text(QStringLiteral("region")).value_or(QStringLiteral("GB")));
}

QStringList PreferenceGroup::fixedLength(QStringList entries, qsizetype n)
{
    // With n = 3, four entries lose the last one, and a single entry gains two empty texts.
    if (entries.size() > n)
        entries.resize(n);
    while (entries.size() < n)
        entries.append(QString());
    return entries;
}
