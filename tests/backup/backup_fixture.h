#pragma once

#include "storage/storage_fixture.h"
#include "support/await.h"
#include "support/test_env.h"

#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "platform/program_restart.h"
#include "platform/secure/memory_secure_store.h"
#include "services/backup/backup_platform_io.h"
#include "services/backup/profile_backup.h"
#include "services/storage/kv_backend_io.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

// A file chooser that answers with a path set by the test, or says it is absent.
class FakeFileChooser final : public FileChooser
{
public:
    QString name() const override { return QStringLiteral("Fake chooser"); }
    bool isAbsent() const override { return absent; }
    QCoro::Task<QString> chooseFile(QWidget *, QString, QStringList filters, QString folder) override
    {
        lastFilters = filters;
        lastFolder = folder;
        co_return answer;
    }

    QString answer;
    bool absent = false;
    QStringList lastFilters;
    QString lastFolder;
};

// Counts restarts and notes whether the store backend was closed at that moment.
class FakeRestart final : public ProgramRestart
{
public:
    void restart() override
    {
        ++count;
        backendClosedThen = backendClosed();
    }
    int count = 0;
    bool backendClosedThen = false;
};

// Everything of one household as it is on disk and in the secure store, to tell "unchanged".
struct HouseholdState
{
    QMap<QString, QString> secure;
    QMap<QString, PreferenceValue> preferencesInMemory;
    QMap<QString, PreferenceValue> preferencesOnDisk;
    QMap<QString, QByteArray> storeFiles; // every file of the store folder, by file name

    bool operator==(const HouseholdState &) const = default;
};

// One installation in a fresh temporary HOME: preferences file, in-memory secure store (shared
// between households to stand for one user account), store files and a ProfileBackup with a fake
// file chooser and restart. Making a new household moves the process to a new HOME.
class Household
{
public:
    explicit Household(std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>())
        : home(TestEnv::freshHome()), secure(std::move(secure)), restart(std::make_shared<FakeRestart>())
    {
        auto opened = awaitTask(PreferencesStore::open(PreferencesStore::defaultPath()));
        prefs = opened.ok() ? *opened.value : nullptr;
        makeBackup({});
    }
    ~Household() { reopenBackend(); }

    void makeBackup(BackupRestore::WriteGate gate)
    {
        ProfileBackup::Platform platform;
        platform.chooser = &chooser;
        platform.restart = restart;
        platform.writeGate = std::move(gate);
        std::shared_ptr<PreferencesStore> opened = prefs;
        backup = std::make_unique<ProfileBackup>(secure, [opened] { return opened; }, clock, std::move(platform));
    }

    void setPref(const QString &key, PreferenceValue value)
    {
        QVERIFY(awaitTask(prefs->setValue(key, std::move(value))).value.value_or(false));
    }
    void setSecure(const QString &entry, const QString &value)
    {
        QVERIFY(awaitTask(secure->write(entry, value)).value.value_or(false));
    }
    static void writeStore(const QString &name, const QByteArray &text) { StoreFiles::write(name, text); }

    // The bytes of the automatic file, or empty.
    static QByteArray automaticFile()
    {
        QFile file(BackupPlatformIo::automaticFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void putAutomaticFile(const QByteArray &bytes)
    {
        QDir().mkpath(BackupPlatformIo::backupFolder());
        QFile file(BackupPlatformIo::automaticFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    HouseholdState state() const
    {
        HouseholdState s;
        s.secure = secure->entries();
        for (const QString &key : prefs->keys())
            s.preferencesInMemory.insert(key, *prefs->value(key));
        auto reopened = awaitTask(PreferencesStore::open(PreferencesStore::defaultPath()));
        if (reopened.ok()) {
            for (const QString &key : (*reopened.value)->keys())
                s.preferencesOnDisk.insert(key, *(*reopened.value)->value(key));
        }
        const QString folder = QFileInfo(StoreFiles::path(QStringLiteral("probe"))).absolutePath();
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();) {
            const QString path = it.next();
            QFile file(path);
            s.storeFiles.insert(QFileInfo(path).fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : "<dir>");
        }
        return s;
    }

    QString home;
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<PreferencesStore> prefs;
    ManualClock clock;
    FakeFileChooser chooser;
    std::shared_ptr<FakeRestart> restart;
    std::unique_ptr<ProfileBackup> backup;
};

// Two profiles: the legacy one (stores without suffix) and "kidsab".
inline QByteArray twoProfiles()
{
    return "{\"mainzz\":{\"name\":\"Amy\",\"colour\":1,\"kids\":false,\"locked\":false,\"legacy\":true,\"created\":100,\"updated\":100},"
           "\"kidsab\":{\"name\":\"Tom\",\"colour\":2,\"kids\":true,\"locked\":false,\"created\":50,\"updated\":60}}";
}

// A household with a signed-in source, settings of every type, a PIN and library stores.
inline void furnish(Household &h)
{
    h.setSecure("provider_source", "{\"v\":1,\"kind\":\"xtream\",\"address\":\"http://tv.example\",\"username\":\"amy\",\"password\":\"pw1\"}");
    h.setSecure("xtream", "{\"server\":\"http://tv.example\",\"username\":\"amy\",\"password\":\"pw1\"}");
    h.setSecure("pin", "2468");
    h.setSecure("vod_source", "{\"v\":1,\"kind\":\"jellyfin\"}");
    h.setPref("liveCascade", true);
    h.setPref("bufferSeconds", qint64(30));
    h.setPref("audioDelay", 0.25);
    h.setPref("palette", QStringLiteral("luro_onyx"));
    h.setPref("hiddenGroups", QStringList{"7", "9"});
    h.setPref("keepMasterBackup", false);
    h.setPref("crashInstall", QStringLiteral("device-1"));
    Household::writeStore("profiles_v1", twoProfiles());
    Household::writeStore("mylist_v1", "{\"movie:1\":1}");
    Household::writeStore("fav_channels_v1__p_kidsab", "{\"live:5\":1}");
    Household::writeStore("resume_v1__p_kidsab", "");
    Household::writeStore("reminders_v1", "{\"live:5@1700000000000\":{\"t\":\"News\"}}");
    Household::writeStore("catalog_abc", "{\"cached\":true}");
}

inline QJsonObject section(const QJsonObject &content, const char *name)
{
    return content.value(QLatin1String(name)).toObject();
}
