// luro-bench-signin: times the first start of a signed-out player beside a large automatic
// backup. It makes a HOME holding no source, the first-run questions answered and an automatic
// backup of about 20 MB (a long watch history in it), then starts itself again as the player in
// that HOME (offscreen) and measures, from the moment the player's main runs, when the window is
// first painted and when the welcome view's backup card is painted, and the longest stall of the
// UI thread until then (the gap between two ticks of a 1 ms timer). The player's secure entries,
// which hold the key of the backup's seal, come from a copy the bench hands it in the HOME.
// One line of figures: {"first_paint_ms", "backup_card_ms", "ui_block_ms", "runs"}, medians.

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/seal/user_seal.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "services/backup/backup_formats.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/settings_store.h"
#include "ui/screens/root/error_hooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char kChildFlag[] = "--as-player";
const QString kSecureCopy = QStringLiteral("bench-secure.json");
constexpr int kRuns = 5;
// The watch history's entries, which take the backup to about 20 MB.
constexpr int kHistoryEntries = 72'000;

// Points every folder the player uses into the home.
void useHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
}

// The content of the backup: two profiles and a long watch history of the first.
QJsonObject backupContent(qint64 nowMs)
{
    const QJsonObject profiles{
        {"mainzz", QJsonObject{{"name", "Amy"}, {"colour", 1}, {"kids", false}, {"locked", false}, {"legacy", true},
                               {"created", 100}, {"updated", 100}}},
        {"kidsab", QJsonObject{{"name", "Tom"}, {"colour", 2}, {"kids", true}, {"locked", false}, {"created", 150},
                               {"updated", 160}}}};
    QJsonObject history;
    for (int n = 0; n < kHistoryEntries; ++n) {
        history.insert(QStringLiteral("movie:%1").arg(n),
                       QJsonObject{{"t", QStringLiteral("A film with a rather long title, part %1").arg(n)},
                                   {"s", QStringLiteral("Drama · Thriller · Mystery · %1").arg(n % 97)},
                                   {"i", QStringLiteral("https://images.example.test/covers/w342/%1.jpg").arg(n)},
                                   {"p", n * 1000},
                                   {"d", 7'200'000},
                                   {"u", nowMs - n}});
    }
    const QJsonObject stores{
        {"profiles_v1", QString::fromUtf8(QJsonDocument(profiles).toJson(QJsonDocument::Compact))},
        {"history_v1", QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact))}};
    return QJsonObject{{"v", 1}, {"saved", nowMs}, {"prefs", QJsonObject{}}, {"secure", QJsonObject{}}, {"stores", stores}};
}

// The settings of a signed-out first start, the sealed automatic backup, and the secure entries
// (the seal's key among them) copied into the home for the player.
QCoro::Task<qint64> makeHome(QString home)
{
    auto secure = std::make_shared<MemorySecureStore>();
    SettingsStore settings(secure, Clock::system());
    auto opening = settings.init();
    co_await std::move(opening);
    auto asked = settings.looks().markLanguageAsked();
    co_await std::move(asked);
    auto accepted = settings.setup().acceptNotice();
    co_await std::move(accepted);

    std::shared_ptr<UserSeal> seal = UserSeal::forThisUser(secure, BackupFormats::sealPurpose());
    auto sealing = BackupFormats::sealAutomatic(backupContent(Clock::system().nowMs()), *seal);
    const std::optional<QByteArray> sealed = co_await std::move(sealing);
    if (!sealed || !BackupPlatformIo::writeAutomatic(*sealed))
        co_return 0;

    QJsonObject entries;
    const QMap<QString, QString> stored = secure->entries();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        entries.insert(it.key(), it.value());
    QFile copy(home + QLatin1Char('/') + kSecureCopy);
    if (!copy.open(QIODevice::WriteOnly))
        co_return 0;
    copy.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    co_return sealed->size();
}

// The player's side: reports the first paint, then the card's first paint with the longest stall
// of the UI thread so far.
class CardWatch final : public QObject
{
public:
    CardWatch()
    {
        m_clock.start();
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_last = m_clock.nsecsElapsed();
        m_tick.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        if (!m_firstPaint)
            m_firstPaint = m_clock.nsecsElapsed();
        if (watched->objectName() == QLatin1String("backup-card") && !m_done) {
            m_done = true;
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            std::printf("card %.2f %.2f %.2f\n", m_firstPaint / 1e6, now / 1e6, m_longest / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_firstPaint = 0;
    bool m_done = false;
};

QCoro::Task<void> startPlayer(std::shared_ptr<MemorySecureStore> secure, HostWindow *window)
{
    QFile copy(QDir::homePath() + QLatin1Char('/') + kSecureCopy);
    if (copy.open(QIODevice::ReadOnly)) {
        const QJsonObject entries = QJsonDocument::fromJson(copy.readAll()).object();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            auto writing = secure->write(it.key(), it.value().toString());
            co_await std::move(writing);
        }
    }
    if (!window->create(QStringLiteral("Luro Player"), QRect(10, 10, 1280, 720))) {
        QCoreApplication::exit(1);
        co_return;
    }
    window->showWithContent();
}

int runAsPlayer(int argc, char **argv)
{
    LuroApplication app(argc, argv);
    CardWatch watch;
    app.installEventFilter(&watch);
    const EngineProject project = engineProjectFor(QCoreApplication::applicationDirPath(), {});
    useProjectAssets(project);
    ServiceRegistry services;
    registerPlugins(services);
    auto secure = std::make_shared<MemorySecureStore>();
    services.registerService(PlatformServices::Slot::SecureStorage, std::make_shared<SecureStorageService>(secure));
    HostWindow window(project);
    QTimer::singleShot(0, &app, [&] { detach(startPlayer(secure, &window), QStringLiteral("Bench start")); });
    QTimer::singleShot(30000, &app, [] {
        std::fprintf(stderr, "the backup card was never painted\n");
        QCoreApplication::exit(2);
    });
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

class Runs final : public QObject
{
public:
    void next()
    {
        if (int(m_cards.size()) + m_failures >= kRuns) {
            finish();
            return;
        }
        auto *player = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        player->setProcessEnvironment(env);
        player->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(player, &QProcess::readyReadStandardOutput, this, [this, player] {
            while (player->canReadLine()) {
                const QList<QByteArray> line = player->readLine().trimmed().split(' ');
                if (line.value(0) == "card") {
                    m_paints.push_back(line.value(1).toDouble());
                    m_cards.push_back(line.value(2).toDouble());
                    m_blocks.push_back(line.value(3).toDouble());
                }
            }
        });
        connect(player, &QProcess::finished, this, [this, player](int code) {
            if (code != 0)
                ++m_failures;
            player->deleteLater();
            next();
        });
        player->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    }

private:
    void finish()
    {
        const auto rounded = [](double ms) { return qRound(ms * 10) / 10.0; };
        const QJsonObject figures{{"first_paint_ms", rounded(median(m_paints))},
                                  {"backup_card_ms", rounded(median(m_cards))},
                                  {"ui_block_ms", rounded(median(m_blocks))},
                                  {"runs", int(m_cards.size())}};
        std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
        QCoreApplication::exit(m_failures == 0 && int(m_cards.size()) == kRuns ? 0 : 1);
    }

    std::vector<double> m_paints;
    std::vector<double> m_cards;
    std::vector<double> m_blocks;
    int m_failures = 0;
};

QCoro::Task<void> prepareAndRun(QString home, Runs *runs)
{
    auto making = makeHome(home);
    const qint64 bytes = co_await std::move(making);
    if (bytes == 0) {
        std::fprintf(stderr, "the bench home could not be made\n");
        QCoreApplication::exit(1);
        co_return;
    }
    std::fprintf(stderr, "automatic backup: %.1f MB\n", bytes / 1e6);
    runs->next();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runAsPlayer(argc, argv);

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    useHome(home.path());
    QCoreApplication app(argc, argv);
    Runs runs;
    QTimer::singleShot(0, &app, [&] { detach(prepareAndRun(home.path(), &runs), QStringLiteral("Bench")); });
    return app.exec();
}
