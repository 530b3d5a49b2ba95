// luro-bench-boot: times a start with a large cached catalogue. It makes a HOME holding a stored
// Xtream source of the fake panel (tests/support) and a catalogue cache of 200,000 channels, with
// the setting that opens Live TV at start, then starts itself again as the player in that HOME
// (offscreen) and measures, from the moment it started that process, when the Live TV page is
// painted with the cached catalogue loaded. The player's secure entries come from a copy the
// bench hands it in the HOME (the machine's credential store is left alone).
// One line of figures: {"to_live_page_ms", "peak_mb", "runs"}, medians of the runs.

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "support/fake_xtream_server.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/media/media_services.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/catalog_cache.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/screens/root/error_hooks.h"
#include "ui/screens/shell/shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char kChildFlag[] = "--as-player";
const QString kSecureCopy = QStringLiteral("bench-secure.json");
constexpr int kChannels = 200'000;
constexpr int kGroups = 500;
constexpr int kRuns = 5;


double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The processor time of the whole process so far (all its threads), in ms.
long long processCpuMs()
{
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
        return 0;
    return static_cast<long long>(used.tv_sec) * 1000 + used.tv_nsec / 1'000'000;
}

// Points every folder the player uses into the home.
void useHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
}

QList<MediaItem> channels(const QString &server)
{
    QList<MediaItem> items;
    items.reserve(kChannels);
    for (int n = 0; n < kChannels; ++n) {
        const QString id = QString::number(n + 1);
        items.append(MediaItem({
            .id = id,
            .kind = MediaKind::live,
            .name = QStringLiteral("DE: Sender %1 FHD").arg(n),
            .categoryId = QString::number(n % kGroups + 1),
            .icon = server + QStringLiteral("/logos/") + id + QStringLiteral(".png"),
            .added = 1'760'000'000 + n,
            .epgChannelId = QStringLiteral("sender%1.de").arg(n),
            .hasCatchup = n % 4 == 0,
            .catchupDays = n % 4 == 0 ? 3 : 0,
        }));
    }
    return items;
}

// The settings, the stored source (its secure entries copied into the home for the player) and
// the catalogue cache of the source.
QCoro::Task<bool> makeHome(QString home, QString server, QString user, QString password)
{
    auto secure = std::make_shared<MemorySecureStore>();
    SettingsStore settings(secure, Clock::system());
    co_await settings.init();
    co_await settings.looks().markLanguageAsked();
    co_await settings.setup().acceptNotice();
    co_await settings.playback().setStartup(QStringLiteral("live"));
    const ProviderConfig config = ProviderConfig::xtream(server, user, password);
    co_await settings.signIns().saveProviderConfig(config);

    QJsonObject entries;
    const QMap<QString, QString> stored = secure->entries();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        entries.insert(it.key(), it.value());
    QFile copy(home + QLatin1Char('/') + kSecureCopy);
    if (!copy.open(QIODevice::WriteOnly))
        co_return false;
    copy.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    copy.close();

    const XtreamProvider source(XtreamCredentials{server, user, password});
    QList<Category> groups;
    for (int g = 1; g <= kGroups; ++g)
        groups.append(Category{QString::number(g), QStringLiteral("DE | Gruppe %1").arg(g), MediaKind::live});
    co_await CatalogCache::write(source.cacheId(), MediaKind::live, groups, channels(server));
    co_return true;
}

// The player's side: the real window, services and root view, with the secure entries of the
// home; it reports once the Live TV page has been painted with the catalogue loaded.
class LivePageWatch final : public QObject
{
public:
    explicit LivePageWatch(HostWindow &window) : m_window(window) { m_clock.start(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType())
            check(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void check(QWidget *painted)
    {
        auto *scope = m_window.findChild<AppScope *>();
        auto *shell = m_window.findChild<Shell *>();
        if (!scope || !shell)
            return;
        AppState &state = scope->state();
        if (!m_readyAt && state.phase() == AppPhase::ready)
            m_readyAt = m_clock.elapsed();
        if (state.catalogues().stateOf(MediaKind::live) == LoadState::loading && !m_loadingAt)
            m_loadingAt = m_clock.elapsed();
        if (state.catalogues().stateOf(MediaKind::live) == LoadState::loaded && !m_loadedAt)
            m_loadedAt = m_clock.elapsed();
        if (state.catalogues().stateOf(MediaKind::live) == LoadState::idle)
            detach(state.catalogues().ensureLoaded(MediaKind::live), QStringLiteral("Bench load"));
        QWidget *page = shell->pageAt(shell->index());
        const bool onLive = shell->destinations().value(shell->index()).page == DestPage::live;
        if (!onLive || !page || state.catalogues().stateOf(MediaKind::live) != LoadState::loaded)
            return;
        if (painted != page && !page->isAncestorOf(painted))
            return;
        m_done = true;
        // Where the time went, from the start of the player's main.
        std::fprintf(stderr,
                     "player: ready %lld ms, live loading %lld ms, loaded %lld ms, page painted %lld ms, "
                     "processor time %lld ms\n",
                     m_readyAt, m_loadingAt, m_loadedAt, static_cast<long long>(m_clock.elapsed()), processCpuMs());
        std::printf("live %.1f %lld\n", peakMegabytes(), static_cast<long long>(state.catalogues().itemsOf(MediaKind::live).size()));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    HostWindow &m_window;
    bool m_done = false;
    QElapsedTimer m_clock;
    qint64 m_readyAt = 0;
    qint64 m_loadingAt = 0;
    qint64 m_loadedAt = 0;
};

QCoro::Task<void> startPlayer(std::shared_ptr<MemorySecureStore> secure, HostWindow *window)
{
    QFile copy(QDir::homePath() + QLatin1Char('/') + kSecureCopy);
    if (copy.open(QIODevice::ReadOnly)) {
        const QJsonObject entries = QJsonDocument::fromJson(copy.readAll()).object();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            co_await secure->write(it.key(), it.value().toString());
    }
    if (!window->create(QStringLiteral("Luro Player"), QRect(10, 10, 1280, 720))) {
        QCoreApplication::exit(1);
        co_return;
    }
    window->showWithContent();
    // As the program does: the media engine's library loads on a worker once the window is up.
    QTimer::singleShot(0, qApp, [] {
        if (auto *engine = PlatformServices::get<MediaEngineService>(PlatformServices::Slot::MediaEngine))
            engine->preload();
    });
}

int runAsPlayer(int argc, char **argv)
{
    LuroApplication app(argc, argv);
    const EngineProject project = engineProjectFor(QCoreApplication::applicationDirPath(), {});
    useProjectAssets(project);
    ServiceRegistry services;
    registerPlugins(services);
    auto secure = std::make_shared<MemorySecureStore>();
    services.registerService(PlatformServices::Slot::SecureStorage, std::make_shared<SecureStorageService>(secure));
    HostWindow window(project);
    LivePageWatch watch(window);
    app.installEventFilter(&watch);
    QTimer::singleShot(0, &app, [&] { detach(startPlayer(secure, &window), QStringLiteral("Bench start")); });
    QTimer::singleShot(30000, &app, [&window] {
        // Tells where the start stood when it never reached the page.
        if (auto *scope = window.findChild<AppScope *>()) {
            const AppState &state = scope->state();
            std::fprintf(stderr, "phase %d, source %s, live %d, shell %s\n", int(state.phase()),
                         state.sources().provider() ? "yes" : "no", int(state.catalogues().stateOf(MediaKind::live)),
                         window.findChild<Shell *>() ? "yes" : "no");
        }
        QCoreApplication::exit(2);
    });
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The bench's side: the fake panel stays served while the player runs, so the player's
// background account check gets its answer.
class Runs final : public QObject
{
public:
    Runs(QString home) : m_home(std::move(home)) {}

    void next()
    {
        if (int(m_times.size()) + m_failures >= kRuns) {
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
                if (line.value(0) == "live" && line.value(2).toInt() == kChannels) {
                    m_times.push_back(m_clock.nsecsElapsed() / 1e6);
                    m_peaks.push_back(line.value(1).toDouble());
                }
            }
        });
        connect(player, &QProcess::finished, this, [this, player](int code) {
            if (code != 0)
                ++m_failures;
            player->deleteLater();
            next();
        });
        m_clock.start();
        player->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    }

private:
    void finish()
    {
        const QJsonObject figures{{"to_live_page_ms", qRound(median(m_times))},
                                  {"peak_mb", qRound(median(m_peaks))},
                                  {"runs", int(m_times.size())}};
        std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
        QCoreApplication::exit(m_failures == 0 && int(m_times.size()) == kRuns ? 0 : 1);
    }

    QString m_home;
    QElapsedTimer m_clock;
    std::vector<double> m_times;
    std::vector<double> m_peaks;
    int m_failures = 0;
};

QCoro::Task<void> prepareAndRun(QString home, FakeXtreamServer *panel, Runs *runs)
{
    const bool made = co_await makeHome(home, panel->server(), panel->username(), panel->password());
    if (!made) {
        std::fprintf(stderr, "the bench home could not be made\n");
        QCoreApplication::exit(1);
        co_return;
    }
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
    FakeXtreamServer panel;
    Runs runs(home.path());
    QTimer::singleShot(0, &app, [&] { detach(prepareAndRun(home.path(), &panel, &runs), QStringLiteral("Bench")); });
    return app.exec();
}
