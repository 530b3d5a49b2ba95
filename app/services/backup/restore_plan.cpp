/*
 * Checks the shape of a backup's JSON content first and refuses it as a whole, then builds the
 * plan in memory, where a single unusable entry is skipped instead of failing the restore.
 */
#include "services/backup/restore_plan.h"

#include "services/backup/backup_content.h"

#include <QJsonValue>

std::optional<RestorePlan> RestorePlan::from(const QJsonObject &content)
{
    const QJsonValue version = content.value(QLatin1String("v"));
    if (!version.isDouble() || version.toDouble() != BackupContent::kVersion)
        return std::nullopt;
    const QJsonValue prefs = content.value(QLatin1String("prefs"));
    const QJsonValue secure = content.value(QLatin1String("secure"));
    const QJsonValue stores = content.value(QLatin1String("stores"));
    // A missing part passes and reads as an empty object below. A JSON null is neither undefined
    // nor an object, so it refuses the content.
    for (const QJsonValue &part : {prefs, secure, stores}) {
        if (!part.isUndefined() && !part.isObject())
            return std::nullopt;
    }

    RestorePlan plan;
    const QJsonObject prefsObject = prefs.toObject();
    for (auto it = prefsObject.begin(); it != prefsObject.end(); ++it) {
        if (BackupContent::isExcludedPreference(it.key()))
            continue;
        if (std::optional<PreferenceValue> value = decodePreferenceValue(it.value(), ListElements::AsText))
            plan.preferences.insert(it.key(), std::move(*value));
    }
    const QJsonObject secureObject = secure.toObject();
    // Walks the fixed names, not the backup's keys, so each name gets a row even when the whole
    // part is missing; an unknown key in the backup is ignored.
    for (const QString &name : BackupContent::secureEntryNames()) {
        const QJsonValue value = secureObject.value(name);
        plan.secure.append({name, value.isString() ? std::optional<QString>(value.toString()) : std::nullopt});
    }
    const QJsonObject storesObject = stores.toObject();
    for (auto it = storesObject.begin(); it != storesObject.end(); ++it) {
        if (it.value().isString() && BackupContent::isRestorableStoreName(it.key()))
            plan.stores.append({it.key(), it.value().toString().toUtf8()});
    }
    return plan;
}
