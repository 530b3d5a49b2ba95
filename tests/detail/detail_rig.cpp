/*
 * Runs detail pages against a full app state whose clock, timers, crash reporter and servers are
 * test doubles. The constructor builds the state first, then a widget tree with a Navigator inside
 * a recording host, and the destructor takes both down in the opposite order. Between the two, a
 * test prepares provider replies and resume points, opens a page, lets pending work run, and then
 * reads the recorded requests, the host's lists or a picture.
 */
#include "detail_rig.h"

#include "support/screenshots.h"
#include "support/fake_services.h"

#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/library_store.h"
#include "state/movie_database.h"
#include "state/playables.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/widgets/art_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QJsonObject>
#include <QLayout>
#include <QVBoxLayout>

// Records the page and finishes at once, so a caller awaiting the player carries on as if it had
// already closed.
QCoro::Task<void> DetailHost::pushPlayer(PlayerPage page, FadeRoute)
{
    players << page;
    co_return;
}

void DetailHost::pushDetail(MediaItem item, FadeRoute)
{
    details << item.key();
}

DetailRig::DetailRig(bool withKey, QSize window, FormFactor form) : kit(form, QSizeF(window))
{
    platform.registerService(PlatformServices::Slot::LinkLauncher, links);
    AppStateParts parts;
    parts.secure = secure;
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    parts.clock = &clock;
    parts.timers = &timers;
    parts.crashReporter = std::make_unique<FakeCrashReporter>();
    TmdbClientOptions options;
    options.apiBase = tmdb.apiBase();
    options.imageBase = tmdb.imageBase();
    MovieDatabase::useProgramParts(parts, options);
    // The state takes over the parts here, so every field has to be filled before this line. The
    // clock and timers were handed over as plain addresses and must outlive the state.
    state = std::make_unique<AppState>(std::move(parts));
    awaitTask(state->settings().init());
    // The override is set before initTmdb() runs; without `withKey` that call starts with no
    // override from the rig.
    if (withKey)
        awaitTask(state->settings().signIns().setTmdbOverride(kKey));
    awaitTask(state->movieDatabase().initTmdb());
    // The stores live in the process's data folder: each rig starts from empty ones.
    awaitTask(state->metadata().clear());
    awaitTask(state->library().init());
    awaitTask(state->library().clear());
    state->sources().setVodSource(std::make_shared<XtreamProvider>(
        XtreamCredentials{panel.server(), panel.username(), panel.password()}, QStringLiteral("ts"),
        XtreamProvider::defaultUserAgent(), clock));

    scope = std::make_unique<AppScope>(*state);
    scope->resize(window);
    host = new DetailHost;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(host);
    column->addWidget(nav);
    // Adding the host to the scope's layout gives it a parent, so deleting the scope also deletes
    // the host, the navigator and its pages.
    scope->layout()->addWidget(host);
    nav->setRoot(new QWidget);
}

DetailRig::~DetailRig()
{
    // The widgets go first because the scope was built on a reference to the state. The state must
    // still exist for waitForSaves(), so it is reset only after that.
    scope.reset();
    // Picture downloads the pages started end against the servers still here, not at the exit.
    QTest::qWaitFor([] { return artCache().runningDownloads() == 0 && artCache().waitingDownloads() == 0; }, 10'000);
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

// Builds the series reply with episodes grouped under their season number as text: seasons 1, 1, 2
// give "1" with two entries and "2" with one. Within a season the order of `episodes` is kept.
void DetailRig::setEpisodes(const QList<PanelEpisode> &episodes)
{
    QJsonObject bySeason;
    for (const PanelEpisode &e : episodes) {
        // Empty texts and a duration of zero or less leave their key out altogether, so a page can
        // be tested with details absent.
        QJsonObject info;
        if (!e.image.isEmpty())
            info.insert(QStringLiteral("movie_image"), e.image);
        if (!e.plot.isEmpty())
            info.insert(QStringLiteral("plot"), e.plot);
        if (e.durationSecs > 0)
            info.insert(QStringLiteral("duration_secs"), e.durationSecs);
        const QString season = QString::number(e.season);
        // value() returns a copy, and an empty array for a season not met yet, so the extended
        // list has to be inserted again below.
        QJsonArray list = bySeason.value(season).toArray();
        list.append(QJsonObject{{QStringLiteral("id"), e.id},
                                {QStringLiteral("season"), e.season},
                                {QStringLiteral("episode_num"), e.number},
                                {QStringLiteral("title"), e.title},
                                {QStringLiteral("container_extension"), QStringLiteral("mkv")},
                                {QStringLiteral("info"), info}});
        bySeason.insert(season, list);
    }
    panel.setReply(QStringLiteral("get_series_info"),
                   QJsonDocument(QJsonObject{{QStringLiteral("episodes"), bySeason}}).toJson(QJsonDocument::Compact));
}

// The push is started but not awaited, so the scope can be shown and activated while it runs. The
// returned pointer turns null once the page is deleted.
QPointer<DetailScreen> DetailRig::open(const MediaItem &item)
{
    QPointer<DetailScreen> page = new DetailScreen(item, nav);
    detach(nav->push(page), QStringLiteral("Detail"));
    scope->show();
    KitTest::activate(scope.get());
    settle();
    return page;
}

// Settles the manual timers before each check of `done`, and returns false if it still fails after
// `timeoutMs`.
bool DetailRig::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            ManualTimers::settle();
            return done();
        },
        timeoutMs);
}

// Makes a single pass over what is ready now; for results that arrive later, such as server
// replies, use waitFor().
void DetailRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void DetailRig::saveResume(const QString &key, qint64 positionMs, qint64 durationMs, qint64 updatedMs)
{
    ResumeEntry entry;
    entry.key = key;
    entry.itemKey = Playables::itemKeyForResume(key);
    entry.title = QStringLiteral("t");
    entry.positionMs = positionMs;
    entry.durationMs = durationMs;
    entry.updatedMs = updatedMs;
    state->viewers().saveResumePoint(entry);
}

QStringList DetailRig::tmdbPaths() const
{
    QStringList out;
    for (const FakeTmdbServer::Request &r : tmdb.requests())
        out << QString::fromUtf8(r.path);
    return out;
}

QImage DetailRig::shot(const QString &name)
{
    settle();
    const QImage picture = scope->grab().toImage();
    picture.save(Screenshots::dir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return picture;
}

MediaItem film(const QString &id, const QString &name, std::optional<qint64> tmdbId)
{
    return MediaItem({.id = id, .kind = MediaKind::movie, .name = name, .tmdbId = tmdbId});
}

MediaItem series(const QString &id, const QString &name, std::optional<qint64> tmdbId)
{
    return MediaItem({.id = id, .kind = MediaKind::series, .name = name, .tmdbId = tmdbId});
}

QList<PanelEpisode> twoSeasons()
{
    QList<PanelEpisode> out;
    for (int season = 1; season <= 2; ++season) {
        // Ids are season * 100 + number, so they run 101 to 110 and 201 to 210 without clashing.
        // Both title numbers are padded to two digits: season 2, episode 3 has id 203 and title
        // S02E03.
        for (int n = 1; n <= 10; ++n)
            out << PanelEpisode{.id = QString::number(season * 100 + n),
                                .season = season,
                                .number = n,
                                .title = QStringLiteral("S%1E%2").arg(season, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'))};
    }
    return out;
}
