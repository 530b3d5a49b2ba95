// luro-bench-detail
//
// The detail page of a series of 2,000 episodes in 20 seasons, offscreen at 1920×1080, over the
// loopback Xtream panel (the series reply) and the movie-database fake (details and seasons).
// Prints one JSON line:
//   open_ms:           the page made, pushed and shown until its first paint,
//   episodes_shown_ms: the panel's held episode reply sent, once the page's details and artwork
//                      are in, until the tiles of the first season are painted,
//   season_switch_ms:  the median of 19 season choices, each until the page has painted again,
//   playlist_ms:       the last episode played: the 2,000 episodes dressed and made playable,
//                      until the player page is pushed,
//   tiles_built:       the episode tiles made over the whole run (bounded by the view).
#include "bench_page.h"
#include "support/fake_tmdb_server.h"
#include "support/fake_xtream_server.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_backdrop.h"
#include "ui/screens/films/detail_screen.h"
#include "ui/screens/films/episode_blocks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using BenchPage::ms;
using BenchPage::pause;
using BenchPage::PaintCounter;
using BenchPage::until;

constexpr int kSeasons = 20;
constexpr int kPerSeason = 100;



QByteArray seriesReply()
{
    QJsonObject bySeason;
    for (int s = 1; s <= kSeasons; ++s) {
        QJsonArray list;
        for (int n = 1; n <= kPerSeason; ++n) {
            list.append(QJsonObject{
                {QStringLiteral("id"), QString::number(s * 1000 + n)},
                {QStringLiteral("season"), s},
                {QStringLiteral("episode_num"), n},
                {QStringLiteral("title"), QStringLiteral("S%1E%2").arg(s, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("container_extension"), QStringLiteral("mkv")},
                {QStringLiteral("info"), QJsonObject{{QStringLiteral("plot"), QStringLiteral("Episode %1 of season %2, in which a "
                                                                                              "great deal happens to everyone.").arg(n).arg(s)},
                                                     {QStringLiteral("duration_secs"), 2700}}},
            });
        }
        bySeason.insert(QString::number(s), list);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("episodes"), bySeason}}).toJson(QJsonDocument::Compact);
}


QCoro::Task<void> run()
{
    UiScale scale;
    scale.pretend(FormFactor::desktop, 1.0, QSizeF(1920, 1080));
    QTemporaryDir folder;
    FakeXtreamServer panel;
    FakeTmdbServer tmdb;
    panel.setReply(QStringLiteral("get_series_info"), seriesReply());

    AppState state(BenchPage::partsOver(folder, tmdb));
    auto keyed = BenchPage::withKey(state);
    co_await std::move(keyed);
    state.sources().setVodSource(std::make_shared<XtreamProvider>(
        XtreamCredentials{panel.server(), panel.username(), panel.password()}));

    // The source alone on the same reply: the share of episodes_shown_ms that is not the page's
    // (stderr only).
    {
        const MediaItem probe({.id = QStringLiteral("1399"), .kind = MediaKind::series, .name = QStringLiteral("x")});
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer alone;
            alone.start();
            auto read = state.sources().vod()->episodes(probe);
            const QList<Episode> list = co_await std::move(read);
            std::fprintf(stderr, "the source's episodes alone: %.1f ms (%lld)\n", ms(alone), static_cast<long long>(list.size()));
        }
    }

    AppScope scope(state);
    scope.resize(1920, 1080);
    auto [host, nav] = BenchPage::stackIn(scope);
    scope.show();
    auto shown = until([&] { return scope.isVisible(); });
    co_await std::move(shown);

    // Open: the episode reply is held until the page has painted.
    panel.setMode(FakeXtreamServer::Mode::Held);
    const MediaItem item({.id = QStringLiteral("1399"), .kind = MediaKind::series,
                          .name = QStringLiteral("Game of Thrones"), .tmdbId = 1399});
    PaintCounter paints;
    QElapsedTimer t;
    t.start();
    auto *page = new DetailScreen(item, nav);
    page->installEventFilter(&paints);
    auto pushed = nav->push(page);
    auto painted = until([&] { return paints.paints > 0; });
    co_await std::move(painted);
    const double openMs = ms(t);

    auto asked = until([&] {
        for (const FakeXtreamServer::Request &r : panel.requests())
            if (r.action() == QStringLiteral("get_series_info"))
                return true;
        return false;
    });
    co_await std::move(asked);
    // The page settles first: its details and artwork are in and painted, so that the figure
    // is the episode reply's own path.
    auto metadata = until([&] { return !page->loading() && page->backdrop()->picture()->hasPicture(); });
    co_await std::move(metadata);
    auto settled = pause(300);
    co_await std::move(settled);
    EpisodeColumn *tiles = page->episodeBlocks()->column();
    const int paintsBefore = paints.paints;
    t.start();
    panel.releaseHeld();
    auto listed = until([&] { return page->episodes() && tiles->tilesShown() > 0 && paints.paints > paintsBefore; });
    co_await std::move(listed);
    const double episodesMs = ms(t);
    panel.setMode(FakeXtreamServer::Mode::Normal);

    std::vector<double> switches;
    for (int s = 2; s <= kSeasons; ++s) {
        t.start();
        page->chooseSeason(s);
        page->repaint();
        switches.push_back(ms(t));
        auto settle = pause(5);
        co_await std::move(settle);
    }
    std::sort(switches.begin(), switches.end());
    const double switchMs = switches[switches.size() / 2];

    const Episode last = page->episodes()->last();
    t.start();
    auto play = page->playEpisode(last);
    co_await std::move(play);
    const double playlistMs = ms(t);
    if (host->players != 1 || host->lastPlaylist != kSeasons * kPerSeason)
        std::fprintf(stderr, "played %d pages, the last of %lld entries\n", host->players,
                     static_cast<long long>(host->lastPlaylist));
    if (page->episodes()->size() != kSeasons * kPerSeason)
        std::fprintf(stderr, "listed %lld episodes\n", static_cast<long long>(page->episodes()->size()));

    std::printf("{\"open_ms\":%.1f,\"episodes_shown_ms\":%.1f,\"season_switch_ms\":%.1f,\"playlist_ms\":%.1f,"
                "\"tiles_built\":%d}\n",
                openMs, episodesMs, switchMs, playlistMs, tiles->tilesMade());
    std::fflush(stdout);
    nav->pop();
    auto closed = std::move(pushed);
    co_await std::move(closed);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
