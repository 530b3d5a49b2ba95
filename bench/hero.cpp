// luro-bench-hero
//
// The hero carousel with 18 titles and the spotlight with 8 (3 of them without a backdrop, so
// their posters are blurred), offscreen at 1920×1080 and 3840×2160, their pictures from the
// loopback image host of the movie-database fake. Each view runs 20 cross-fades; every frame of
// a fade is the view painted again, the first one the step itself (the old view's picture taken
// and the new view made) with its paint. Prints one JSON line, of the 1920×1080 run:
//   fade_frame_mean_ms:       the mean of the carousel's fade frames,
//   fade_frame_worst_ms:      the worst of them,
//   spotlight_frame_worst_ms: the worst frame of the spotlight's fades,
//   blur_ms:                  the slowest blurred poster made,
//   blurs:                    the blurred posters made over the run (once per title without a
//                             backdrop).
// The 3840×2160 run's figures go to stderr.
#include "bench_page.h"
#include "support/fake_tmdb_server.h"

#include "platform/secure/memory_secure_store.h"
#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/hero_carousel.h"
#include "ui/screens/films/rotation.h"
#include "ui/screens/films/spotlight.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using BenchPage::ms;
using BenchPage::pause;
using BenchPage::until;

constexpr int kHeroTitles = 18;
constexpr int kSpotlightTitles = 8;
constexpr int kWithoutBackdrop = 3;
constexpr int kFades = 20;
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

MediaItem title(int id)
{
    return MediaItem({.id = QString::number(id), .kind = MediaKind::movie, .name = QStringLiteral("Film %1").arg(id)});
}

TmdbInfo record(int id, bool backdrop)
{
    TmdbInfo info;
    info.id = 50'000 + id;
    info.title = QStringLiteral("A Film Called %1").arg(id);
    info.posterPath = QStringLiteral("/poster%1.png").arg(id);
    if (backdrop)
        info.backdropPath = QStringLiteral("/backdrop%1.png").arg(id);
    info.year = QStringLiteral("2024");
    info.rating = 7.4;
    info.genres = {QStringLiteral("Drama"), QStringLiteral("Thriller"), QStringLiteral("Crime")};
    info.overview = QStringLiteral("A long overview of the film, long enough to wrap onto several lines of the text column "
                                   "so that its painting costs what a real one does, and then some more words.");
    info.full = true; // no full-details look-ups during the run
    return info;
}

struct Figures
{
    std::vector<double> heroFrames;
    std::vector<double> spotlightFrames;
};

// The worst step frame and the worst of the other frames (stderr only).
struct Split
{
    double step = 0;
    double paint = 0;
};

// Runs the view's fades, each frame timed: the step with its paint, then a paint per 16 ms
// while the fade lasts.
QCoro::Task<void> fades(QWidget *view, FadeStage *stage, std::function<void()> step, std::vector<double> &frames,
                        Split &split)
{
    for (int i = 0; i < kFades; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        view->repaint();
        frames.push_back(ms(t));
        split.step = std::max(split.step, frames.back());
        while (stage->fading()) {
            auto frame = pause(16);
            co_await std::move(frame);
            t.start();
            view->repaint();
            frames.push_back(ms(t));
            split.paint = std::max(split.paint, frames.back());
        }
        // The next title's pictures arrive between the fades, as in 10 s of showing.
        auto rest = pause(120);
        co_await std::move(rest);
    }
}

QCoro::Task<std::optional<Figures>> runAt(AppState &state, QSize size, int &blurs, double &blurMs)
{
    UiScale scale;
    scale.pretend(FormFactor::desktop, 1.0, QSizeF(size));
    AppScope scope(state);
    scope.resize(size);
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scope.layout()->addWidget(host);
    // The focus stays here, so that neither view holds still.
    auto *elsewhere = new FocusTile(host);
    elsewhere->setFixedHeight(1);
    column->addWidget(elsewhere);

    QList<MediaItem> heroItems;
    for (int i = 1; i <= kHeroTitles; ++i)
        heroItems << title(i);
    QList<MediaItem> spotItems;
    for (int i = 101; i < 101 + kSpotlightTitles; ++i)
        spotItems << title(i);
    auto *hero = new HeroCarousel(heroItems, nullptr, host);
    column->addWidget(hero);
    auto *spot = new Spotlight(spotItems, host);
    column->addWidget(spot);
    column->addStretch();
    scope.show();
    scope.activateWindow();
    elsewhere->setFocus();
    auto active = until([&] { return scope.isActiveWindow(); });
    co_await std::move(active);
    elsewhere->setFocus();

    auto loaded = until([&] {
        const HeroSlide *slide = hero->currentSlide();
        const auto *backdrop = slide ? slide->findChild<NetImage *>(QStringLiteral("hero-backdrop")) : nullptr;
        return backdrop && backdrop->hasPicture() && spot->currentFeature();
    });
    const bool ready = co_await std::move(loaded);
    if (!ready)
        co_return std::nullopt;

    Figures figures;
    Split heroSplit;
    Split spotSplit;
    auto heroRun = fades(hero, hero->stage(), [hero] { hero->tick(); }, figures.heroFrames, heroSplit);
    co_await std::move(heroRun);
    auto spotRun = fades(spot, spot->stage(), [spot] { spot->tick(); }, figures.spotlightFrames, spotSplit);
    co_await std::move(spotRun);
    std::fprintf(stderr, "%dx%d: worst step and paint frames: carousel %.2f and %.2f ms, spotlight %.2f and %.2f ms\n",
                 size.width(), size.height(), heroSplit.step, heroSplit.paint, spotSplit.step, spotSplit.paint);
    blurs = spot->blurs().made();
    blurMs = spot->blurs().worstMs();
    co_return figures;
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double mean(const std::vector<double> &v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

QCoro::Task<void> run()
{
    QTemporaryDir folder;
    FakeTmdbServer tmdb;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    TmdbClientOptions options;
    options.apiBase = tmdb.apiBase();
    options.imageBase = tmdb.imageBase();
    MovieDatabase::useProgramParts(parts, options);
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    auto key = state.settings().signIns().setTmdbOverride(kKey);
    co_await std::move(key);
    auto tmdbInit = state.movieDatabase().initTmdb();
    co_await std::move(tmdbInit);
    for (int i = 1; i <= kHeroTitles; ++i)
        state.metadata().save(title(i), record(i, true));
    for (int i = 0; i < kSpotlightTitles; ++i)
        state.metadata().save(title(101 + i), record(101 + i, i >= kWithoutBackdrop));

    int blurs = 0;
    double blurMs = 0;
    auto hd = runAt(state, QSize(1920, 1080), blurs, blurMs);
    const std::optional<Figures> small = co_await std::move(hd);
    int blurs4k = 0;
    double blurMs4k = 0;
    auto uhd = runAt(state, QSize(3840, 2160), blurs4k, blurMs4k);
    const std::optional<Figures> large = co_await std::move(uhd);
    if (!small || !large) {
        std::fprintf(stderr, "the pictures did not arrive\n");
        QCoreApplication::exit(1);
        co_return;
    }
    std::fprintf(stderr, "3840x2160: fade_frame_mean_ms %.2f, fade_frame_worst_ms %.2f, spotlight_frame_worst_ms %.2f, "
                         "blur_ms %.2f, blurs %d; frames %zu and %zu\n",
                 mean(large->heroFrames), worst(large->heroFrames), worst(large->spotlightFrames), blurMs4k, blurs4k,
                 large->heroFrames.size(), large->spotlightFrames.size());
    std::printf("{\"fade_frame_mean_ms\":%.2f,\"fade_frame_worst_ms\":%.2f,\"spotlight_frame_worst_ms\":%.2f,"
                "\"blur_ms\":%.2f,\"blurs\":%d}\n",
                mean(small->heroFrames), worst(small->heroFrames), worst(small->spotlightFrames), blurMs, blurs);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
