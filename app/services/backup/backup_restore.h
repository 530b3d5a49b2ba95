#pragma once

#include "services/backup/restore_plan.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class SecureStore;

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
