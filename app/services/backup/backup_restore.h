#pragma once

#include "platform/prefs/preferences_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class SecureStore;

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

// One restore as a whole: the secure entries and the preferences are kept aside, the store
// files are staged beside their files, and only then are the secure entries, the preferences
// and the store files written in that order. A failure at any step puts back what the earlier
// steps changed and fails with BackupException; the device is then as it was.
//
// The store backend must be closed to other writers while it runs (closeBackend).
// UI thread only.
class BackupRestore
{
public:
    // Asked before every write of a restore ("secure:<entry>", "preferences", "stage:<store>",
    // "store:<store>"); false makes that write fail. The undoing writes are never asked. Tests
    // inject failures through it; without one every write goes ahead.
    using WriteGate = std::function<bool(const QString &step)>;

    BackupRestore(std::shared_ptr<SecureStore> secure, std::shared_ptr<PreferencesStore> preferences,
                  WriteGate gate = {});
    ~BackupRestore();
    BackupRestore(const BackupRestore &) = delete;
    BackupRestore &operator=(const BackupRestore &) = delete;

    QCoro::Task<void> run(RestorePlan plan);

private:
    struct Undo;

    bool allowed(const QString &step) const;
    QCoro::Task<void> writeSecure(const RestorePlan &plan, Undo &undo);
    QCoro::Task<bool> writePreferences(const QMap<QString, PreferenceValue> &wanted);
    QCoro::Task<void> rollBack(Undo &undo);

    std::shared_ptr<SecureStore> m_secure;
    std::shared_ptr<PreferencesStore> m_preferences;
    WriteGate m_gate;
};
