// luro-bench-cabinet [--rows N] [--only small]
//
// The Collector's Cabinet page offscreen over 50,000 films and 10,000 series (names in several
// scripts, one in fifty a repeat of an earlier name and cover, covers on a loopback image host
// answering on a thread of its own), in the shelves layout of the modern skin, at 1920×1080
// (scale 1) and 3840×2160 (scale 2). Prints one JSON line, each timing until the page has painted again:
//   open_ms:              the page made, pushed and shown until its first paint (1080p),
//   new_catalogue_ms:     the page's rebuild after a new film catalogue is put in,
//   rebuild_ms:           the median rebuild after a state notice with the catalogue unchanged,
//   key_move_p99_ms_1080, key_move_p99_ms_2160: 200 arrow keys over the cases, each with its
//                         focus move and repaint,
//   scroll_all_s:         every shelf row scrolled to in turn, each painted (1080p),
//   rows_built:           the shelf rows ever made as widgets at 1080p, opening and scrolling,
//   rss_growth_mb:        the resident memory after scrolling every row, less before it; the
//                         shared picture cache is held at 8 MB here, so that its own fill (up to
//                         its limit) does not count as the page's.
// Then, with movie-database lookups on (the fake server's records):
//   telly_select_p99_ms, panel_select_p99_ms: 300 fast selection moves over the shelves under
//                         the telly and over the stage beside the glass panel (1080p), each the
//                         key, the loop's turn and the repaint,
//   full_fetches:         the full-details requests those moves caused,
//   open_case_ms:         a title opened as a case in the hologram style until its first paint,
//   lid_frame_worst_ms_1080, lid_frame_worst_ms_2160: the worst repaint of the front leaf and
//                         of the disc while the lid runs, after a wide build afresh,
//   case_page_mb_2160:    the resident memory with the case open at 4K, pictures in, less before.
// Then the small-window layout (forced at 1080p) and the walnut reference wall:
//   search_key_p99_ms:    200 keys typed and rubbed out in the search field, each with its filter,
//                         the loop's turn and the repaint,
//   phone_rows_built:     the grid's rows ever made as widgets, scrolled a view at a time (with
//                         --rows N only N views) and then to its end,
//   wall_move_p99_ms_1080, wall_move_p99_ms_2160: 300 moves over the wall's cases, each the key,
//                         the loop's turn and the repaint,
//   wall_page_turn_p99_ms_2160: 100 page turns at 4K, the same way,
//   wall_picture_mb:      the photograph as decoded for the 4K wall.
// --only small runs the last part alone (a quick look; the figures of the parts left out are 0).
#include "bench_catalog.h"
#include "cabinet_panels.h"
#include "cabinet_small.h"
#include "bench_memory.h"
#include "bench_page.h"
#include "support/fake_tmdb_server.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/cabinet/cabinet_wall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

using BenchPage::ms;
using BenchPage::pause;
using BenchPage::press;
using BenchPage::until;

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
int maxRows = 0; // --rows N: scroll only so far (a quick look); 0: every row
bool onlySmall = false; // --only small: the small window and the wall alone

const QStringList kWords{QStringLiteral("Night"), QStringLiteral("Ночь"), QStringLiteral("夜の街"), QStringLiteral("ليلة"),
                         QStringLiteral("Νύχτα"), QStringLiteral("Harbour"), QStringLiteral("Ålesund")};

QList<MediaItem> titles(MediaKind kind, int count, const QString &picture, int generation)
{
    QList<MediaItem> out;
    out.reserve(count);
    const QString prefix = kind == MediaKind::series ? QStringLiteral("s") : QStringLiteral("m");
    for (int n = 0; n < count; ++n) {
        // One in fifty repeats the name and cover of the title before it.
        const int shown = n % 50 == 49 ? n - 1 : n;
        out << MediaItem({.id = prefix + QString::number(n + generation * count),
                          .kind = kind,
                          .name = QStringLiteral("%1 %2").arg(kWords[shown % kWords.size()]).arg(shown),
                          .categoryId = QStringLiteral("c%1").arg(n % 40),
                          .icon = picture.arg(shown % 500),
                          .added = 1'600'000'000 + n * 60 + generation});
    }
    return out;
}

QList<Category> categories(MediaKind kind)
{
    QList<Category> out;
    for (int c = 0; c < 40; ++c)
        out << Category{QStringLiteral("c%1").arg(c), QStringLiteral("Shelf %1").arg(c), kind};
    return out;
}

// The covers' host answers on a thread of its own, as a picture host apart from the program
// does: making a cover's file is no work of the page's and must not stall its event loop.
class CoverHost
{
public:
    CoverHost()
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_home, [this] { m_server = std::make_unique<FakeTmdbServer>(); },
                                  Qt::BlockingQueuedConnection);
    }
    ~CoverHost()
    {
        QMetaObject::invokeMethod(&m_home, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    CoverHost(const CoverHost &) = delete;
    CoverHost &operator=(const CoverHost &) = delete;

    QUrl imageBase() const { return m_server->imageBase(); }

private:
    QThread m_thread;
    QObject m_home;
    std::unique_ptr<FakeTmdbServer> m_server;
};

struct Size
{
    QSize window;
    double scale;
};

QCoro::Task<void> run()
{
    BenchCatalog::FullHdScreen screen;
    // Each size's window goes before the next is made; the loop must not end with them.
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir folder;
    ArtCacheConfig pictures;
    pictures.folder = folder.filePath(QStringLiteral("art"));
    pictures.memoryBytes = 8 * 1024 * 1024;
    ArtCache art(pictures, std::make_unique<HttpArtFetcher>());
    setProgramArtCache(&art);
    FakeTmdbServer tmdb;
    CoverHost covers;
    const QString picture = covers.imageBase().toString() + QStringLiteral("/w342/cover%1.png");

    AppState state(BenchPage::partsOver(folder, tmdb));
    auto init = state.settings().init();
    co_await std::move(init);
    auto library = state.library().init();
    co_await std::move(library);
    auto skin = state.settings().browse().setCabinetSkin(QStringLiteral("modern"));
    co_await std::move(skin);
    state.sources().setVodSource(std::make_shared<BenchCatalog::Source>());
    state.catalogues().applyCatalog(MediaKind::movie, categories(MediaKind::movie), titles(MediaKind::movie, kFilms, picture, 0));
    state.catalogues().applyCatalog(MediaKind::series, categories(MediaKind::series), titles(MediaKind::series, kSeries, picture, 0));
    for (int n = 0; n < 30; ++n)
        state.library().toggleMyList(QStringLiteral("movie:m%1").arg(n * 97));
    // The catalogue's sort keys and search index are made on the workers once it arrives.
    auto keys = until([&] { return state.catalogues().sortKeysReady(MediaKind::movie); }, 60'000);
    co_await std::move(keys);
    auto calm = pause(1000);
    co_await std::move(calm);

    double openMs = 0, newCatalogueMs = 0, rebuildMs = 0, scrollS = 0, rssGrowth = 0;
    double moveP99[2] = {0, 0};
    int rowsBuilt = 0;
    const Size sizes[] = {{QSize(1920, 1080), 1}, {QSize(3840, 2160), 2}};
    for (int s = 0; s < (onlySmall ? 0 : 2); ++s) {
        screen.ui.pretend(FormFactor::desktop, sizes[s].scale, QSizeF(sizes[s].window));
        AppScope scope(state);
        scope.resize(sizes[s].window);
        Navigator *nav = BenchPage::stackIn(scope).second;
        scope.show();
        auto shown = until([&] { return scope.isVisible(); });
        co_await std::move(shown);

        QElapsedTimer t;
        t.start();
        auto *page = new CabinetScreen(MediaKind::movie, [] {});
        auto pushed = nav->push(page);
        // The room covers the page whole, so the page itself gets no paint: its built shelves
        // and the repaint below are its first paint.
        auto painted = until([&] { return page->shelfList() != nullptr && page->shelfList()->rowsBuilt() > 0; });
        co_await std::move(painted);
        page->repaint();
        if (s == 0)
            openMs = ms(t);
        auto settle = pause(300);
        co_await std::move(settle);

        const auto timed = [&](const std::function<void()> &change) {
            QElapsedTimer clock;
            clock.start();
            change();
            page->repaint();
            return ms(clock);
        };
        if (s == 0) {
            std::vector<double> rebuilds;
            for (int r = 0; r < 20; ++r)
                rebuilds.push_back(timed([&] { state.notifyListeners(); }));
            rebuildMs = BenchCatalog::median(rebuilds);
            std::vector<double> refreshes, repaints;
            for (int r = 0; r < 20; ++r) {
                QElapsedTimer part;
                part.start();
                page->refresh();
                refreshes.push_back(ms(part));
                part.restart();
                page->repaint();
                repaints.push_back(ms(part));
            }
            std::fprintf(stderr, "rebuild: the page's refresh %.2f ms, its repaint %.2f ms (medians)\n",
                         BenchCatalog::median(refreshes), BenchCatalog::median(repaints));
            state.catalogues().applyCatalog(MediaKind::movie, categories(MediaKind::movie),
                                            titles(MediaKind::movie, kFilms, picture, 1));
            newCatalogueMs = timed([&] { state.notifyListeners(); });
            auto quiet = pause(200);
            co_await std::move(quiet);
        }

        page->focusCase(true, 0);
        auto focused = until([&] { return page->node(true, 0).hasFocus(); });
        co_await std::move(focused);
        std::vector<double> moves;
        for (int n = 0; n < 200; ++n) {
            const int phase = n % 12;
            const int key = phase < 5 ? Qt::Key_Right : phase < 10 ? Qt::Key_Left : phase == 10 ? Qt::Key_Down : Qt::Key_Up;
            moves.push_back(timed([&] { press(key); }));
            auto gap = pause(1);
            co_await std::move(gap);
        }
        moveP99[s] = BenchCatalog::percentile(moves, 0.99);
        std::fprintf(stderr, "keys at %s: median %.2f ms, p99 %.2f ms\n", s == 0 ? "1080p" : "4K", BenchCatalog::median(moves),
                     moveP99[s]);

        if (s == 0) {
            CabinetShelfList *list = page->shelfList();
            // The new catalogue's search index is the state's, made on the workers a while after
            // the catalogue arrives: it comes before the memory is read, so that the growth is
            // the page's, not the index's landing in the middle of the scroll.
            state.search().prepare({MediaKind::movie});
            auto indexed = until([&] { return state.search().hasIndex(MediaKind::movie); }, 30'000);
            co_await std::move(indexed);
            const double before = BenchMemory::residentMb();
            const struct mallinfo2 heapBefore = mallinfo2();
            QElapsedTimer scrolling;
            scrolling.start();
            const int rows = maxRows > 0 ? std::min(maxRows, list->rowCount()) : list->rowCount();
            for (int row = 0; row < rows; ++row) {
                list->jumpTo(row * page->rowHeight());
                page->repaint();
                if (row % 64 == 0)
                    BenchCatalog::drainReadyEvents();
            }
            scrollS = double(scrolling.nsecsElapsed()) / 1e9;
            auto after = pause(300);
            co_await std::move(after);
            rssGrowth = BenchMemory::residentMb() - before;
            // The growth split into memory in use and freed memory the allocator keeps, read
            // without giving any back.
            const struct mallinfo2 heapAfter = mallinfo2();
            const auto mb = [](size_t bytes) { return double(bytes) / (1024.0 * 1024.0); };
            std::fprintf(stderr, "scroll: resident memory grew %.1f MB; in use %+.1f MB, freed but kept by the allocator %+.1f MB\n",
                         rssGrowth, mb(heapAfter.uordblks + heapAfter.hblkhd) - mb(heapBefore.uordblks + heapBefore.hblkhd),
                         mb(heapAfter.fordblks) - mb(heapBefore.fordblks));
            std::fprintf(stderr, "scroll: picture downloads running %d, waiting %d\n", art.runningDownloads(), art.waitingDownloads());
            rowsBuilt = list->rowsMade();
            std::fprintf(stderr, "rows %d, rows alive %d, titles shown %lld\n", list->rowCount(), list->rowsBuilt(),
                         static_cast<long long>(page->items().size()));
        }
        nav->pop();
        auto gone = pause(100);
        co_await std::move(gone);
    }

    // The panels with lookups on: the basic records arrive as the selection moves.
    auto key = state.settings().signIns().setTmdbOverride(QStringLiteral("0123456789abcdef0123456789abcdef"));
    co_await std::move(key);
    auto tmdbInit = state.movieDatabase().initTmdb();
    co_await std::move(tmdbInit);
    BenchCabinetPanels::Figures panels;
    for (int s = 0; s < (onlySmall ? 0 : 2); ++s) {
        screen.ui.pretend(FormFactor::desktop, sizes[s].scale, QSizeF(sizes[s].window));
        AppScope scope(state);
        scope.resize(sizes[s].window);
        Navigator *nav = BenchPage::stackIn(scope).second;
        scope.show();
        auto shown = until([&] { return scope.isVisible(); });
        co_await std::move(shown);
        auto part = BenchCabinetPanels::run(state, nav, tmdb, s, panels);
        co_await std::move(part);
    }

    BenchCabinetSmall::Figures compact;
    for (int s = 0; s < 2; ++s) {
        screen.ui.pretend(FormFactor::desktop, sizes[s].scale, QSizeF(sizes[s].window));
        AppScope scope(state);
        scope.resize(sizes[s].window);
        Navigator *nav = BenchPage::stackIn(scope).second;
        scope.show();
        auto shown = until([&] { return scope.isVisible(); });
        co_await std::move(shown);
        if (s == 0) {
            auto grid = BenchCabinetSmall::smallWindow(state, nav, maxRows, compact);
            co_await std::move(grid);
        }
        auto wall = BenchCabinetSmall::wall(state, nav, s, compact);
        co_await std::move(wall);
    }

    std::printf("{\"titles\":%d,\"open_ms\":%.1f,\"new_catalogue_ms\":%.1f,\"rebuild_ms\":%.2f,"
                "\"key_move_p99_ms_1080\":%.2f,\"key_move_p99_ms_2160\":%.2f,\"scroll_all_s\":%.2f,"
                "\"rows_built\":%d,\"rss_growth_mb\":%.1f,\"telly_select_p99_ms\":%.2f,\"panel_select_p99_ms\":%.2f,"
                "\"full_fetches\":%d,\"open_case_ms\":%.1f,\"lid_frame_worst_ms_1080\":%.2f,"
                "\"lid_frame_worst_ms_2160\":%.2f,\"case_page_mb_2160\":%.1f,"
                "\"search_key_p99_ms\":%.2f,\"phone_rows_built\":%d,\"wall_move_p99_ms_1080\":%.2f,"
                "\"wall_move_p99_ms_2160\":%.2f,\"wall_page_turn_p99_ms_2160\":%.2f,\"wall_picture_mb\":%.1f}\n",
                kFilms + kSeries, openMs, newCatalogueMs, rebuildMs, moveP99[0], moveP99[1], scrollS, rowsBuilt, rssGrowth,
                panels.tellySelectP99, panels.panelSelectP99, panels.fullFetches, panels.openCaseMs, panels.lidWorst[0],
                panels.lidWorst[1], panels.casePageMb, compact.searchKeyP99, compact.phoneRowsBuilt, compact.wallMoveP99[0],
                compact.wallMoveP99[1], compact.wallPageTurnP99, compact.wallPictureMb);
    std::fflush(stdout);
    setProgramArtCache(nullptr);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--rows")
            maxRows = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--only")
            onlySmall = QByteArray(argv[i + 1]) == "small";
    }
    return BenchPage::main(argc, argv, run);
}
