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
#include "bench_page.h"

#include "platform/secure/memory_secure_store.h"
#include "services/settings/kids_preferences.h"
#include "services/sources/empty_provider.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/sources.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_media_page.h"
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

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kCategories = 100; // per kind; the first 40 are Kids groups
constexpr int kChannels = 200'000;
constexpr int kKidChannels = 2'000;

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

QCoro::Task<void> run()
{
    UiScale scale;
    scale.pretend(FormFactor::desktop, 1.0, QSizeF(1920, 1080));
    QTemporaryDir folder;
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

    std::printf("{\"media_open_ms\":%.1f,\"media_rebuild_ms\":%.2f,\"key_move_p99_ms\":%.2f,\"cards_built\":%d,"
                "\"shell_rebuild_ms\":%.2f}\n",
                openMs, rebuilds[rebuilds.size() / 2], p99, cards, median(shellRebuilds));
    std::fflush(stdout);
    delete shell;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
