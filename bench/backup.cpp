// luro-bench-backup: the master profile found, unlocked and offered for loading, offscreen.
//
// A household with an automatic backup of some 19 MB (its reminders store filled with long
// entries) written by the real ProfileBackup over a memory secure store, and a password copy
// file holding three copies of the household made as the format tests make them.
//
//   find_ms:      ProfileBackup.find of the automatic backup, until it is open
//   unlock_ms:    unlockPasswordCopy of the three copies with a password that fits two of them
//   question_ms:  "Load master profile" on the settings page (the automatic backup found and
//                 read) until the "Load master profile?" question is shown and painted
//   ui_block_ms:  the longest gap between two ticks of a 1 ms timer on the UI thread over all three
//
// One key derivation on the UI thread, for comparison with unlock_ms, goes to stderr.
#include "backup/password_copy.h"
#include "source_load.h"

#include "platform/clock.h"
#include "platform/program_restart.h"
#include "platform/secure/memory_secure_store.h"
#include "services/backup/backup_formats.h"
#include "services/backup/backup_platform_io.h"
#include "services/backup/profile_backup.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/profiles/profiles_section.h"
#include "ui/screens/settings/settings_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int kReminders = 44'000;
const QString kPassword = QStringLiteral("correct horse battery staple");

class NoRestart final : public ProgramRestart
{
public:
    void restart() override {}
};

double since(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The reminders store: kReminders entries with titles of some 400 characters.
QByteArray bigReminders()
{
    QByteArray text("{");
    const QByteArray title = QByteArray("Late film: ").append(QByteArray(390, 'x'));
    for (int i = 0; i < kReminders; ++i) {
        if (i)
            text += ',';
        text += "\"live:" + QByteArray::number(i % 2000) + '@' + QByteArray::number(1'700'000'000'000LL + i * 60'000LL)
                + "\":{\"t\":\"" + title + "\"}";
    }
    text += '}';
    return text;
}

// Waits on the loop without spinning it, so the gap meter sees only real work.
QCoro::Task<void> until(std::function<bool()> done)
{
    while (!done()) {
        QTimer tick;
        tick.start(1);
        co_await tick;
    }
}

struct Figures
{
    double findMs = -1;
    double unlockMs = -1;
    double questionMs = -1;
    double uiBlockMs = -1;
};

QCoro::Task<void> run(Figures &out)
{
    QTemporaryDir folder;
    UiScale ui;
    ui.pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
    ThemeState theme;
    auto secure = std::make_shared<MemorySecureStore>();
    AppStateParts parts;
    parts.secure = secure;
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    parts.backupPlatform.restart = std::make_shared<NoRestart>();
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    auto device = state.backup().checkDevice();
    co_await std::move(device);
    QDir().mkpath(QFileInfo(storeFilePath(QStringLiteral("reminders_v1"))).absolutePath());
    {
        QFile store(storeFilePath(QStringLiteral("reminders_v1")));
        store.open(QIODevice::WriteOnly | QIODevice::Truncate);
        store.write(bigReminders());
    }
    auto stores = state.openProfileStores();
    co_await std::move(stores);
    auto source = secure->write(QStringLiteral("provider_source"),
                                QStringLiteral("{\"v\":1,\"kind\":\"xtream\",\"address\":\"http://tv.example\","
                                               "\"username\":\"amy\",\"password\":\"pw1\"}"));
    co_await std::move(source);
    auto saving = state.backup().save(true);
    const bool saved = co_await std::move(saving);
    std::fprintf(stderr, "automatic backup: %s, %lld bytes\n", saved ? "written" : "NOT written",
                 qlonglong(QFileInfo(BackupPlatformIo::automaticFilePath()).size()));

    // Three password copies of a small household: two fit the password, the newest of those wins.
    auto collecting = state.backup().collect();
    QJsonObject small = co_await std::move(collecting);
    small.insert(QStringLiteral("stores"), QJsonObject());
    QList<QByteArray> copies;
    for (const auto &[sequence, password] : {std::pair{1, kPassword}, std::pair{2, QStringLiteral("another password")},
                                             std::pair{3, kPassword}}) {
        QJsonObject content = small;
        content.insert(QStringLiteral("protectedSequence"), sequence);
        copies << passwordCopy(QJsonDocument(content).toJson(QJsonDocument::Compact), password);
    }
    QElapsedTimer t;
    t.start();
    BackupFormats::passwordKey(copies.first(), kPassword);
    std::fprintf(stderr, "one key derivation: %.1f ms\n", since(t));

    AppScope scope(state);
    scope.resize(1920, 1080);
    auto *nav = new Navigator;
    scope.layout()->addWidget(nav);
    nav->setRoot(new QWidget);
    scope.show();
    auto *screen = new SettingsScreen;
    auto pushing = nav->push(screen);
    Q_UNUSED(pushing);
    QCoreApplication::processEvents();

    BenchSource::LoopWatch watch;
    t.restart();
    auto finding = state.backups().findBackup();
    const std::optional<FoundBackup> found = co_await std::move(finding);
    out.findMs = since(t);
    if (!found)
        std::fprintf(stderr, "the automatic backup was not found\n");

    t.restart();
    auto unlocking = state.backup().unlockPasswordCopy(FoundBackup::locked(copies), kPassword);
    const std::optional<FoundBackup> unlocked = co_await std::move(unlocking);
    out.unlockMs = since(t);
    if (!unlocked || unlocked->content().value(QStringLiteral("protectedSequence")).toInt() != 3)
        std::fprintf(stderr, "the newest fitting copy was not opened\n");

    t.restart();
    auto loading = loadBackup(*screen);
    OverlayDialog *question = nullptr;
    bool painted = false;
    auto waiting = until([&] {
        if (!question) {
            question = nav->findChild<OverlayDialog *>(QStringLiteral("load-backup-question"));
            if (question) {
                question->grab(); // painted once
                painted = true;
            }
        }
        return painted;
    });
    co_await std::move(waiting);
    out.questionMs = since(t);
    out.uiBlockMs = watch.longestMs();
    question->close(std::nullopt);
    co_await std::move(loading);
    auto quiet = state.backup().waitForSaves();
    co_await std::move(quiet);
}

QCoro::Task<void> runAndReport(Figures &out)
{
    auto running = run(out);
    co_await std::move(running);
    std::printf("{\"find_ms\":%.1f,\"unlock_ms\":%.1f,\"question_ms\":%.1f,\"ui_block_ms\":%.1f}\n", out.findMs,
                out.unlockMs, out.questionMs, out.uiBlockMs);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures figures;
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&] {
        task.emplace(runAndReport(figures));
    });
    return QApplication::exec();
}
