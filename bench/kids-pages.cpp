// luro-bench-kids-pages
//
// The kids films page offscreen at 1920×1080 in Kids mode over 50,000 films and 10,000 series,
// of which the Kids groups allow 20,000 films and 4,000 series. Prints one JSON line:
//   media_open_ms:     the page made and shown until its first paint,
//   media_rebuild_ms:  the median of 30 state notices, each until the page has painted again,
//   key_move_p99_ms:   the 99th percentile of 400 Right keys along the films row, each until the
//                      page has painted again,
//   cards_built:       cards made by both rows after the key moves (bounded by the view).
//   shell_rebuild_ms:  the Kids shell with its home and films pages visited (films shown), over
//                      200,000 channels of which 2,000 are kids' channels: the median of 30
//                      state notices, each until the shell has painted again.
//   home_open_ms:      the kids home made and shown until its first paint, with 300 resume
//                      points in the library and six Top picks,
//   live_open_ms:      the kids Live TV page the same way (2,000 kids' channels in its grid),
//   recent_open_ms:    the kids recently watched page the same way,
//   page_rebuild_ms:   the larger of the home's and the Live TV page's medians of 30 state
//                      notices, each until the page has painted again,
//   picker_open_ms:    the channel picker over all 200,000 channels until its first paint,
//   picker_key_p99_ms: the 99th percentile of 200 search texts typed a letter at a time (and
//                      taken back), each until the picker has painted again.
//   favourites_open_ms:    the kids favourites page ("My stars") made and shown until its first
//                          paint, over a category pick of 20,000 films, 40 favourite films and
//                          300 saved videos in 12 named shows (12 show folders and 12 single
//                          videos),
//   folder_open_ms:        the category folder of the 20,000 films opened, until painted again,
//   favourites_rebuild_ms: the median of 30 state notices at the top level, each until painted.
#include "bench_page.h"

#include "platform/secure/memory_secure_store.h"
#include "services/kids/kids_shows.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/sources/empty_provider.h"
#include "services/storage/library_store.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/sources.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kid_pickers.h"
#include "ui/screens/kids/kids_favourites.h"
#include "ui/screens/kids/kids_home.h"
#include "ui/screens/kids/kids_media_page.h"
#include "ui/screens/kids/kids_recent.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/kids/kids_skin.h"

#include <QApplication>
#include <QElapsedTimer>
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

// The saved videos' stills are web addresses: the benchmark's pictures never leave the machine.
class NoArt final : public ArtFetcher
{
public:
    QCoro::Task<QByteArray> fetch(QUrl, qint64, std::chrono::milliseconds) override { co_return QByteArray(); }
};

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kCategories = 100; // per kind; the first 40 are Kids groups
constexpr int kChannels = 200'000;
constexpr int kKidChannels = 2'000;
constexpr int kResumes = 300;

// The live catalogue, with every hundredth channel a kids' channel.
TextSet fillChannels(AppState &state)
{
    QList<Category> groups;
    for (int c = 0; c < 2'000; ++c)
        groups << Category{QString::number(c), QStringLiteral("Live %1").arg(c), MediaKind::live};
    QList<MediaItem> channels;
    channels.reserve(kChannels);
    TextSet kids;
    for (int n = 0; n < kChannels; ++n) {
        channels << MediaItem({.id = QString::number(n), .kind = MediaKind::live, .name = QStringLiteral("Channel %1").arg(n),
                               .categoryId = QString::number(n % 2'000)});
        if (n % (kChannels / kKidChannels) == 0)
            kids.insert(channels.constLast().key());
    }
    state.catalogues().applyCatalog(MediaKind::live, groups, channels);
    return kids;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fill(AppState &state, MediaKind kind, int count, TextSet &kidsGroups)
{
    QList<Category> categories;
    for (int c = 0; c < kCategories; ++c) {
        const QString id = QString::number(c);
        categories << Category{id, QStringLiteral("Group %1").arg(c), kind};
        if (c < 40)
            kidsGroups.insert(mediaKindName(kind) + u':' + id);
    }
    QList<MediaItem> items;
    items.reserve(count);
    for (int n = 0; n < count; ++n)
        items << MediaItem({.id = QString::number(n), .kind = kind, .name = QStringLiteral("Title %1").arg(n),
                            .categoryId = QString::number(n % kCategories)});
    state.catalogues().applyCatalog(kind, categories, items);
}

// Adds the page to the scope and shows it; the time until its first paint, after which it
// rests 300 ms.
QCoro::Task<double> openPage(AppScope &scope, QWidget *page)
{
    PaintCounter counter;
    QElapsedTimer clock;
    clock.start();
    page->installEventFilter(&counter);
    scope.layout()->addWidget(page);
    page->show();
    auto painted = until([&] { return counter.paints > 0; });
    co_await std::move(painted);
    const double openedMs = ms(clock);
    page->removeEventFilter(&counter);
    auto rest = pause(300);
    co_await std::move(rest);
    co_return openedMs;
}

// The median of 30 state notices, each until the page has painted again.
QCoro::Task<double> noticesOn(AppState &state, QWidget *page)
{
    std::vector<double> times;
    std::vector<double> alone; // the notice before the paint
    QElapsedTimer clock;
    for (int n = 0; n < 30; ++n) {
        clock.start();
        state.notifyListeners();
        alone.push_back(ms(clock));
        page->repaint();
        times.push_back(ms(clock));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::fprintf(stderr, "%s notice alone %.2f ms\n", qPrintable(page->objectName()), median(alone));
    co_return median(times);
}

QCoro::Task<void> run()
{
    UiScale scale;
    scale.pretend(FormFactor::desktop, 1.0, QSizeF(1920, 1080));
    QTemporaryDir folder;
    ArtCache art(ArtCacheConfig{.folder = folder.filePath(QStringLiteral("art"))}, std::make_unique<NoArt>());
    setProgramArtCache(&art);
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);

    TextSet kidsGroups;
    const TextSet kidChannels = fillChannels(state);
    auto choosing = state.settings().kids().setKidChannels(kidChannels);
    co_await std::move(choosing);
    fill(state, MediaKind::movie, kFilms, kidsGroups);
    fill(state, MediaKind::series, kSeries, kidsGroups);
    // The catalogues' sort keys are made on workers after the catalogues arrive: not the page's
    // work, and on a busy machine still running when the page opens.
    auto keys = until([&] {
        return state.catalogues().sortKeysReady(MediaKind::movie) && state.catalogues().sortKeysReady(MediaKind::series);
    }, 30'000);
    co_await std::move(keys);
    auto groups = state.settings().kids().setKidVodGroups(kidsGroups);
    co_await std::move(groups);
    auto kids = state.kids().enterKidsMode();
    co_await std::move(kids);

    AppScope scope(state);
    scope.resize(1920, 1080);
    scope.show();
    auto shown = until([&] { return scope.isVisible(); });
    co_await std::move(shown);
    auto quiet = pause(200);
    co_await std::move(quiet);

    PaintCounter paints;
    QElapsedTimer t;
    t.start();
    auto *page = new KidsMediaPage(KidsSkin::of(QStringLiteral("kids_space")));
    page->viewport()->installEventFilter(&paints);
    scope.layout()->addWidget(page);
    page->show();
    auto painted = until([&] { return paints.paints > 0; });
    co_await std::move(painted);
    const double openMs = ms(t);
    auto settle = pause(300);
    co_await std::move(settle);

    std::vector<double> rebuilds;
    for (int n = 0; n < 30; ++n) {
        t.start();
        state.notifyListeners();
        page->repaint();
        rebuilds.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::sort(rebuilds.begin(), rebuilds.end());

    VirtualList *films = page->row(MediaKind::movie);
    films->setCurrentIndex(0, true);
    auto focused = until([&] { return films->isAncestorOf(QApplication::focusWidget()); }, 5'000);
    co_await std::move(focused);
    std::vector<double> moves;
    for (int n = 0; n < 400; ++n) {
        t.start();
        press(Qt::Key_Right);
        page->repaint();
        moves.push_back(ms(t));
        auto gap = pause(1);
        co_await std::move(gap);
    }
    std::sort(moves.begin(), moves.end());
    const double p99 = moves[std::min(moves.size() - 1, size_t(double(moves.size()) * 0.99))];
    const int cards = films->tileCount() + page->row(MediaKind::series)->tileCount();

    std::fprintf(stderr, "films %lld, series %lld, current %d\n",
                 static_cast<long long>(page->itemsShown(MediaKind::movie).size()),
                 static_cast<long long>(page->itemsShown(MediaKind::series).size()), films->currentIndex());
    delete page;

    // A film-and-series source, so that the shell offers the films.
    state.sources().setVodSource(std::make_shared<EmptyProvider>());
    auto *shell = new KidsShell([] {});
    scope.layout()->addWidget(shell);
    shell->show();
    shell->openSection(QStringLiteral("vod"));
    PaintCounter shellPaints;
    shell->installEventFilter(&shellPaints);
    auto shellShown = until([&] { return shellPaints.paints > 0; });
    co_await std::move(shellShown);
    auto shellSettle = pause(500);
    co_await std::move(shellSettle);
    std::vector<double> shellRebuilds;
    std::vector<double> shellNotices; // the notice alone, before the paint
    for (int n = 0; n < 30; ++n) {
        t.start();
        state.notifyListeners();
        shellNotices.push_back(ms(t));
        shell->repaint();
        shellRebuilds.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::fprintf(stderr, "shell notice alone %.2f ms\n", median(shellNotices));
    std::fprintf(stderr, "shell sections %s, visited %lld, kids channels %lld\n", qPrintable(shell->offered().join(u',')),
                 static_cast<long long>(shell->visited().size()),
                 static_cast<long long>(state.catalogues().kidChannels().size()));

    delete shell;

    // The kids home, Live TV and recent pages, then the channel picker.
    auto library = state.library().init();
    co_await std::move(library);
    for (int n = 0; n < kResumes; ++n) {
        ResumeEntry entry;
        entry.key = entry.itemKey = QStringLiteral("movie:%1").arg(n * 7);
        entry.title = QStringLiteral("Title %1").arg(n * 7);
        entry.positionMs = 600'000;
        entry.durationMs = 3'600'000;
        entry.updatedMs = 1'000 + n;
        state.library().saveProgress(entry);
    }
    QStringList picks;
    for (int n = 0; n < 5; ++n)
        picks << QStringLiteral("channel:") + kidChannels.values().at(n * 100);
    picks << QStringLiteral("link:https://www.youtubekids.com/watch?v=abc|Bluey");
    auto picking = state.settings().kids().setKidsPicks(picks);
    co_await std::move(picking);
    for (int n = 0; n < 40; ++n)
        state.library().markChannelWatched(kidChannels.values().at(n * 3), true);

    const KidsSkin &skin = KidsSkin::of(QStringLiteral("kids_space"));
    double homeOpenMs = 0;
    QWidget *home = new KidsHome(skin, {}, false);
    auto homeOpening = openPage(scope, home);
    homeOpenMs = co_await std::move(homeOpening);
    auto homeNotices = noticesOn(state, home);
    const double homeRebuildMs = co_await std::move(homeNotices);
    const int homeCards = static_cast<KidsHome *>(home)->row()->tileCount();
    delete home;
    double liveOpenMs = 0;
    QWidget *live = new KidsHome(skin, {}, true);
    auto liveOpening = openPage(scope, live);
    liveOpenMs = co_await std::move(liveOpening);
    auto liveNotices = noticesOn(state, live);
    const double liveRebuildMs = co_await std::move(liveNotices);
    const int liveTiles = static_cast<KidsHome *>(live)->grid()->tileCount();
    delete live;
    double recentOpenMs = 0;
    QWidget *recent = new KidsRecent(skin);
    auto recentOpening = openPage(scope, recent);
    recentOpenMs = co_await std::move(recentOpening);
    delete recent;
    std::fprintf(stderr, "home rebuild %.2f ms (%d cards), live rebuild %.2f ms (%d tiles)\n", homeRebuildMs, homeCards,
                 liveRebuildMs, liveTiles);

    double pickerOpenMs = 0;
    auto *picker = new KidChannelPicker;
    auto pickerOpening = openPage(scope, picker);
    pickerOpenMs = co_await std::move(pickerOpening);
    const QStringList typed{QStringLiteral("c"),        QStringLiteral("ch"),        QStringLiteral("cha"),
                            QStringLiteral("chan"),     QStringLiteral("chann"),     QStringLiteral("channe"),
                            QStringLiteral("channel"),  QStringLiteral("channel "),  QStringLiteral("channel 1"),
                            QStringLiteral("channel 12"), QStringLiteral("channel 123"), QStringLiteral("channel 12"),
                            QStringLiteral("channel 1"), QStringLiteral("channel "), QStringLiteral("channel"),
                            QStringLiteral("channe"),   QStringLiteral("chann"),     QStringLiteral("chan"),
                            QStringLiteral("cha"),      QStringLiteral("ch"),        QStringLiteral("c"),
                            QString()};
    std::vector<double> typing;
    for (int n = 0; n < 200; ++n) {
        t.start();
        picker->setSearch(typed.at(n % typed.size()));
        picker->repaint();
        typing.push_back(ms(t));
        auto gap = pause(1);
        co_await std::move(gap);
    }
    std::sort(typing.begin(), typing.end());
    const double keyP99 = typing[std::min(typing.size() - 1, size_t(double(typing.size()) * 0.99))];
    std::fprintf(stderr, "picker rows built %d\n", picker->list()->tileCount());
    delete picker;


    // The favourites: one film category of 20,000 titles picked for the child, 40 favourite
    // films and 300 saved videos in 12 shows.
    QList<Category> filmGroups{Category{QStringLiteral("big"), QStringLiteral("Big films"), MediaKind::movie}};
    QList<MediaItem> filmItems;
    filmItems.reserve(kFilms);
    for (int n = 0; n < kFilms; ++n)
        filmItems << MediaItem({.id = QString::number(n), .kind = MediaKind::movie, .name = QStringLiteral("Title %1").arg(n),
                                .categoryId = n < 20'000 ? QStringLiteral("big") : QStringLiteral("other")});
    filmGroups << Category{QStringLiteral("other"), QStringLiteral("Other"), MediaKind::movie};
    state.catalogues().applyCatalog(MediaKind::movie, filmGroups, filmItems);
    TextSet favouriteGroups = kidsGroups;
    favouriteGroups.insert(QStringLiteral("movie:big"));
    auto regrouping = state.settings().kids().setKidVodGroups(favouriteGroups);
    co_await std::move(regrouping);
    auto filmKeys = until([&] { return state.catalogues().sortKeysReady(MediaKind::movie); }, 30'000);
    co_await std::move(filmKeys);
    const QString contentScope = state.catalogues().remoteContentScope();
    TextSet favouritePicks;
    for (int n = 0; n < 40; ++n)
        favouritePicks.insert(QStringLiteral("movie:%1").arg(n * 7));
    auto favouritePicking = state.settings().browse().setRemoteVodPicks(contentScope, favouritePicks);
    co_await std::move(favouritePicking);
    auto categoryPicking = state.settings().browse().setRemoteCategoryPicks(contentScope, TextSet{QStringLiteral("movie:big")});
    co_await std::move(categoryPicking);
    QStringList savedLinks;
    for (int n = 0; n < 300; ++n) {
        const QString id = QStringLiteral("v%1").arg(n, 10, 10, QLatin1Char('0'));
        savedLinks << QStringLiteral("link:https://youtu.be/%1|Video %2").arg(id).arg(n);
        auto naming = KidsShows::name(state.settings(), contentScope, id, QStringLiteral("Show %1").arg(n / 25));
        co_await std::move(naming);
    }
    auto youtube = state.settings().kids().setKidsYoutube(true);
    co_await std::move(youtube);
    auto saving = state.settings().kids().setKidsPlaylistPicks(contentScope, savedLinks);
    co_await std::move(saving);
    state.notifyListeners();
    auto favouritesQuiet = pause(300);
    co_await std::move(favouritesQuiet);

    PaintCounter favouritePaints;
    t.start();
    auto *favourites = new KidsFavourites(KidsSkin::of(QStringLiteral("kids_space")));
    favourites->installEventFilter(&favouritePaints);
    scope.layout()->addWidget(favourites);
    favourites->show();
    auto favouritesPainted = until([&] { return favouritePaints.paints > 0; });
    co_await std::move(favouritesPainted);
    const double favouritesOpenMs = ms(t);
    auto favouritesSettle = pause(300);
    co_await std::move(favouritesSettle);
    const qsizetype topLevel = favourites->entries().size();
    const int topCards = favourites->view()->tileCount();
    std::vector<double> favouriteRebuilds;
    for (int n = 0; n < 30; ++n) {
        t.start();
        state.notifyListeners();
        favourites->repaint();
        favouriteRebuilds.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::vector<double> lists; // the top level's lists alone
    for (int n = 0; n < 30; ++n) {
        t.start();
        const QList<KidsFavouriteEntry> listed = KidsFavourites::topLevel(state, contentScope);
        lists.push_back(ms(t));
    }
    std::fprintf(stderr, "favourites top level lists alone %.2f ms\n", median(lists));
    std::vector<double> folderLists;
    for (int n = 0; n < 5; ++n) {
        t.start();
        (void)KidsFavourites::categoryItems(state, Category{QStringLiteral("big"), QStringLiteral("Big films"), MediaKind::movie});
        folderLists.push_back(ms(t));
    }
    std::fprintf(stderr, "favourites folder list alone %.2f ms\n", median(folderLists));
    t.start();
    favourites->choose(0);
    favourites->repaint();
    const double folderOpenMs = ms(t);
    std::fprintf(stderr, "favourites top level %lld entries, %d cards made; folder %lld titles, %d cards made\n",
                 static_cast<long long>(topLevel), topCards, static_cast<long long>(favourites->entries().size()),
                 favourites->view()->tileCount());
    delete favourites;

    std::printf("{\"media_open_ms\":%.1f,\"media_rebuild_ms\":%.2f,\"key_move_p99_ms\":%.2f,\"cards_built\":%d,"
                "\"shell_rebuild_ms\":%.2f,\"home_open_ms\":%.1f,\"live_open_ms\":%.1f,\"recent_open_ms\":%.1f,"
                "\"picker_open_ms\":%.1f,\"picker_key_p99_ms\":%.2f,\"page_rebuild_ms\":%.2f,"
                "\"favourites_open_ms\":%.1f,\"folder_open_ms\":%.2f,\"favourites_rebuild_ms\":%.2f}\n",
                openMs, rebuilds[rebuilds.size() / 2], p99, cards, median(shellRebuilds), homeOpenMs, liveOpenMs,
                recentOpenMs, pickerOpenMs, keyP99, std::max(homeRebuildMs, liveRebuildMs), favouritesOpenMs,
                folderOpenMs, median(favouriteRebuilds));
    std::fflush(stdout);
    setProgramArtCache(nullptr);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
