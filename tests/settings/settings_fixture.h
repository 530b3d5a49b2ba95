#pragma once

#include "support/await.h"

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A settings store over a preferences file in a temporary folder, an in-memory secure store and
// a clock that moves only when told to. restart() builds a new store over the same two stores,
// as a new start of the program would.
class SettingsFixture
{
public:
    SettingsFixture() : m_secure(std::make_shared<MemorySecureStore>())
    {
        m_path = m_dir.filePath(QStringLiteral("prefs/preferences.json"));
    }

    // Writes the values to the preferences file before the store opens it.
    void seed(const QMap<QString, PreferenceValue> &values)
    {
        auto opened = awaitTask(PreferencesStore::open(m_path));
        QVERIFY(opened.ok());
        std::shared_ptr<PreferencesStore> prefs = *opened.value;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY(awaitTask(prefs->setValue(it.key(), it.value())).value.value_or(false));
    }

    // A new store, opened and migrated.
    SettingsStore &start()
    {
        m_store = std::make_unique<SettingsStore>(m_secure, m_clock, m_path);
        const Awaited<void> done = awaitTask(m_store->init());
        if (!done.ok())
            qWarning() << "init failed:" << done.errorMessage();
        return *m_store;
    }

    SettingsStore &restart()
    {
        m_store.reset();
        return start();
    }

    // What a fresh open of the file reads now.
    std::shared_ptr<PreferencesStore> onDisk() const
    {
        auto opened = awaitTask(PreferencesStore::open(m_path));
        return opened.ok() ? *opened.value : nullptr;
    }

    // Every later write of the preferences file fails: a plain file takes its folder's place.
    void breakPreferencesFolder()
    {
        const QString folder = QFileInfo(m_path).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    SettingsStore &store() { return *m_store; }
    MemorySecureStore &secure() { return *m_secure; }
    ManualClock &clock() { return m_clock; }
    std::shared_ptr<PreferencesStore> prefs() { return m_store->preferences(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<MemorySecureStore> m_secure;
    ManualClock m_clock;
    std::unique_ptr<SettingsStore> m_store;
};

// The outcome of a setter; false also when it did not complete.
inline bool stored(QCoro::Task<bool> task)
{
    const Awaited<bool> done = awaitTask(std::move(task));
    return done.ok() && *done.value;
}

template<typename T>
bool completes(QCoro::Task<T> task)
{
    const Awaited<T> done = awaitTask(std::move(task));
    if (!done.ok())
        qWarning() << "task failed:" << done.errorMessage();
    return done.ok();
}
