#pragma once

#include "platform/prefs/preferences_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// Everything a restore writes, read from a backup's content and checked before anything on the
// device is touched. Any thread.
struct RestorePlan
{
    // The eight secure entries in their order: the backup's text, or nothing (the entry goes).
    QList<std::pair<QString, std::optional<QString>>> secure;
    // The backup's preferences that are not device-local; malformed pairs are left out.
    QMap<QString, PreferenceValue> preferences;
    // Whole store files by name, only names a restore may write.
    QList<std::pair<QString, QByteArray>> stores;

    // Nothing when the content is not a backup of version 1 or one of its parts has the wrong
    // shape (a restore of such a content would be partial).
    static std::optional<RestorePlan> from(const QJsonObject &content);
};
