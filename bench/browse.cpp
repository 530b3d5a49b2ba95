// luro-bench-browse [--runs N]
//
// The Movies page offscreen at 1920×1080 over 50,000 films in 300 categories from the loopback
// Xtream panel, their covers on the movie-database fake's image host and 5,000 stored ratings.
// Prints one JSON line, each timing until the page has painted again:
//   open_ms:          the page made, pushed and shown in the grid view until its first paint,
//   chip_switch_ms:   the median of the switches between the All chip and categories,
//   sort_change_ms:   the median of the changes to A–Z and back to newest,
//   rating_sort_ms:   the median of the changes to the rating order,
//   key_move_p99_ms:  the 99th percentile of 200 arrow keys in the grid,
//   tiles_built:      the grid's tiles made in all, opening, moving and scrolling to the end,
//   images_requested: pictures asked of the image host by the page.
// Afterwards the list and the shelves views are opened (stderr only).
#include "bench_catalog.h"
#include "bench_page.h"
#include "support/fake_tmdb_server.h"
#include "support/fake_xtream_server.h"

#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/films/browse_grid.h"
#include "ui/screens/films/browse_screen.h"
#include "ui/screens/films/browse_views.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchPage::ms;
using BenchPage::pause;
using BenchPage::press;
using BenchPage::PaintCounter;
using BenchPage::until;

constexpr int kFilms = 50'000;
constexpr int kCategories = 300;
constexpr int kRated = 5'000;

void serve(FakeXtreamServer &panel, const QString &picture)
{
    QJsonArray cats;
    for (int c = 0; c < kCategories; ++c)
        cats.append(QJsonObject{{QStringLiteral("category_id"), QString::number(c)},
                                {QStringLiteral("category_name"), QStringLiteral("Films %1").arg(c)},
                                {QStringLiteral("parent_id"), 0}});
    QJsonArray items;
    for (int n = 0; n < kFilms; ++n) {
        const int c = (n * 7 + n / 3) % kCategories;
        QJsonObject item{{QStringLiteral("name"), QStringLiteral("Title %1 (%2)").arg((n * 7919) % kFilms).arg(1980 + n % 45)},
                         {QStringLiteral("category_id"), QString::number(c)},
                         {QStringLiteral("rating"), QString::number(5 + (n % 50) / 10.0)},
                         {QStringLiteral("added"), QString::number(1'600'000'000 + n * 60)},
                         {QStringLiteral("stream_id"), 1 + n},
                         {QStringLiteral("stream_icon"), picture.arg(n)}};
        items.append(item);
    }
    panel.setReply(QStringLiteral("get_vod_categories"), QJsonDocument(cats).toJson(QJsonDocument::Compact));
    panel.setReply(QStringLiteral("get_vod_streams"), QJsonDocument(items).toJson(QJsonDocument::Compact));
}


int runs = 3;

QCoro::Task<void> run()
{
    BenchCatalog::FullHdScreen screen;
    QTemporaryDir folder;
    FakeXtreamServer panel;
    FakeTmdbServer tmdb;
    const QString picture = tmdb.imageBase().toString() + QStringLiteral("/w342/cover%1.png");
    serve(panel, picture);

    AppState state(BenchPage::partsOver(folder, tmdb));
    auto init = state.settings().init();
    co_await std::move(init);
    auto library = state.library().init();
    co_await std::move(library);
    state.sources().setVodSource(std::make_shared<XtreamProvider>(
        XtreamCredentials{panel.server(), panel.username(), panel.password()}));
    BrowsePreferences &browse = state.settings().browse();
    auto view = browse.setMovieBrowseView(QStringLiteral("grid"));
    co_await std::move(view);
    auto look = browse.setCascadePresentation(QStringLiteral("movie"), QStringLiteral("standard"));
    co_await std::move(look);

    auto films = state.catalogues().ensureLoaded(MediaKind::movie);
    co_await std::move(films);
    const QList<MediaItem> all = state.catalogues().itemsOf(MediaKind::movie);
    for (int n = 0; n < kRated; ++n) {
        const MediaItem &item = all.at((n * 13) % all.size());
        TmdbInfo info;
        info.id = n + 1;
        info.title = item.name();
        info.rating = 1 + (n % 90) / 10.0;
        state.metadata().save(item, info);
    }
    // The sort keys are made on the workers once the catalogue arrives.
    auto keys = until([&] { return state.catalogues().sortKeysReady(MediaKind::movie); }, 30'000);
    co_await std::move(keys);

    AppScope scope(state);
    scope.resize(1920, 1080);
    Navigator *nav = BenchPage::stackIn(scope).second;
    scope.show();
    auto shown = until([&] { return scope.isVisible(); });
    co_await std::move(shown);
    auto quiet = pause(300);
    co_await std::move(quiet);

    const qsizetype imagesBefore = tmdb.imageRequests().size();
    PaintCounter paints;
    QElapsedTimer t;
    t.start();
    auto *page = new BrowseScreen(MediaKind::movie, [] {}, nav);
    page->installEventFilter(&paints);
    auto pushed = nav->push(page);
    auto painted = until([&] { return paints.paints > 0 && page->bodyKind() == QLatin1String("grid"); });
    co_await std::move(painted);
    page->repaint();
    const double openMs = ms(t);
    auto settle = pause(500);
    co_await std::move(settle);

    const auto timed = [&](const std::function<void()> &change) {
        QElapsedTimer clock;
        clock.start();
        change();
        page->repaint();
        return ms(clock);
    };
    std::vector<double> chips, sorts, ratings;
    for (int r = 0; r < runs * 3; ++r) {
        chips.push_back(timed([&] { page->chooseGroup(QString::number(r % kCategories)); }));
        chips.push_back(timed([&] { page->chooseGroup(std::nullopt); }));
    }
    // Each order is stored first; the page's change is the notice that follows.
    const auto sortTo = [&](VodSort sort) -> QCoro::Task<double> {
        auto storing = browse.setVodSort(sort);
        co_await storing;
        co_return timed([&] { state.notifyListeners(); });
    };
    for (int r = 0; r < runs * 3; ++r) {
        auto az = sortTo(VodSort::az);
        sorts.push_back(co_await std::move(az));
        auto rated = sortTo(VodSort::rating);
        ratings.push_back(co_await std::move(rated));
        auto newest = sortTo(VodSort::newest);
        sorts.push_back(co_await std::move(newest));
    }

    // Into the grid, then along and down it.
    auto *grid = static_cast<BrowsePosterView *>(page->view())->grid();
    if (QWidget *first = grid->cellAt(0))
        first->findChild<QWidget *>(QStringLiteral("poster-tile"))->setFocus();
    std::vector<double> moves;
    for (int n = 0; n < 200; ++n) {
        const int key = n % 5 == 4 ? Qt::Key_Down : (n / 5) % 2 ? Qt::Key_Left : Qt::Key_Right;
        moves.push_back(timed([&] { press(key); }));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    QElapsedTimer scrolling;
    scrolling.start();
    QScrollBar *bar = grid->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += grid->height()) {
        bar->setValue(value);
        page->repaint();
    }
    const double scrollMs = ms(scrolling);
    const int tiles = grid->cellsMade();
    auto after = pause(500);
    co_await std::move(after);
    const qsizetype images = tmdb.imageRequests().size() - imagesBefore;

    auto list = browse.setMovieBrowseView(QStringLiteral("list"));
    const double listMs = timed([&] {});
    co_await std::move(list);
    const double listOpen = timed([&] { state.notifyListeners(); });
    auto shelves = browse.setMovieBrowseView(QStringLiteral("shelves"));
    co_await std::move(shelves);
    const double shelvesOpen = timed([&] { state.notifyListeners(); });
    Q_UNUSED(listMs);
    std::fprintf(stderr, "scroll to the end %.1f ms, list %.1f ms, shelves %.1f ms, body %s\n", scrollMs, listOpen, shelvesOpen,
                 qPrintable(page->bodyKind()));

    std::printf("{\"open_ms\":%.1f,\"chip_switch_ms\":%.2f,\"sort_change_ms\":%.2f,\"rating_sort_ms\":%.2f,"
                "\"key_move_p99_ms\":%.2f,\"tiles_built\":%d,\"images_requested\":%lld}\n",
                openMs, BenchCatalog::median(chips), BenchCatalog::median(sorts), BenchCatalog::median(ratings),
                BenchCatalog::percentile(moves, 0.99), tiles, static_cast<long long>(images));
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    runs = BenchCatalog::runsArgument(argc, argv, 3);
    return BenchPage::main(argc, argv, run);
}
