/*
 * Times how the cabinet screen answers while it is driven through a live navigator, and how much
 * memory an opened case adds. Everything is a coroutine: pages are pushed, polled until they are
 * ready, then driven by key presses and forced repaints, with pauses that hand control back to the
 * event loop. Both selection passes set the cabinet style first and then build a fresh screen,
 * while the case part opens the same title twice, once for time and memory and once for the lid's
 * frames. Results gather in one struct passed by reference, which must outlive the awaited task;
 * the finer breakdown goes to stderr.
 */
#pragma once

// The cabinet panels' part of luro-bench-cabinet: fast selection moves under the telly and the
// glass panel, and a title opened as a case with its lid run. Header only.
#include "bench_catalog.h"
#include "bench_memory.h"
#include "bench_page.h"
#include "support/fake_tmdb_server.h"

#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_holo_panel.h"
#include "ui/screens/cabinet/cabinet_opened_case.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/cabinet/cabinet_telly.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVariantAnimation>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <malloc.h>
#include <vector>

namespace BenchCabinetPanels {

// Filled over two calls of run(), so a figure stays 0 until the size that measures it has run.
struct Figures
{
    double tellySelectP99 = 0;
    double panelSelectP99 = 0;
    // Summed over the telly and the panel pass, not kept apart.
    int fullFetches = 0;
    double openCaseMs = 0;
    // Indexed by run()'s size argument, which therefore has to be 0 or 1.
    double lidWorst[2] = {0, 0};
    // Growth in resident memory over the cabinet page beneath, taken at size 1 only.
    double casePageMb = 0;
};

// The full-details requests the movie database was sent.
inline int fullRequests(const FakeTmdbServer &tmdb)
{
    // The server's log is counted from its start, so a caller wanting one stretch takes a count
    // before and after and subtracts.
    int n = 0;
    for (const FakeTmdbServer::Request &r : tmdb.requests()) {
        if (r.query.hasQueryItem(QStringLiteral("append_to_response")))
            ++n;
    }
    return n;
}

// True once no image with an address still lacks its picture. Images with an empty address are
// skipped, so a page without images passes at once.
inline bool picturesIn(const QWidget *page)
{
    for (const NetImage *image : page->findChildren<NetImage *>()) {
        if (!image->url().isEmpty() && !image->hasPicture())
            return false;
    }
    return true;
}

// 300 moves as fast as they go, each the key, the turn of the loop it queues and the repaint.
inline QCoro::Task<double> moves(CabinetScreen *page, bool stage)
{
    if (stage)
        page->stageNode().focus();
    else
        page->focusCase(true, 0);
    auto settled = BenchPage::pause(200);
    co_await std::move(settled);
    std::vector<double> times, keys, turns, paints;
    for (int n = 0; n < 300; ++n) {
        // Six presses right, then six left: n = 0 to 5 go right, 6 to 11 go left. The 300 moves
        // make 25 such round trips, so the selection keeps to a short stretch.
        const int key = (n / 6) % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        QElapsedTimer t;
        t.start();
        BenchPage::press(key);
        keys.push_back(BenchPage::ms(t));
        QCoreApplication::processEvents();
        // The timer is never restarted, so each part is the reading less the parts before it:
        // readings of 2, 5 and 9 ms give key 2, loop 3 and paint 4, with 9 as the whole move.
        turns.push_back(BenchPage::ms(t) - keys.back());
        page->repaint();
        times.push_back(BenchPage::ms(t));
        paints.push_back(times.back() - keys.back() - turns.back());
    }
    std::fprintf(stderr, "%s moves: key %.2f, loop %.2f, paint %.2f ms (medians), p99 %.2f\n", stage ? "panel" : "telly",
                 BenchCatalog::median(keys), BenchCatalog::median(turns), BenchCatalog::median(paints),
                 BenchCatalog::percentile(times, 0.99));
    co_return BenchCatalog::percentile(times, 0.99);
}

inline QCoro::Task<void> style(AppState &state, const QString &name)
{
    // The setting is awaited before the listeners are told, so they are not notified while the
    // change is still under way.
    auto set = state.settings().browse().setCabinetStyle(name);
    co_await std::move(set);
    state.notifyListeners();
}

// The moves under the telly (the shelves) or the panel (the flip stage), adding the full fetches
// they cause; their p99.
inline QCoro::Task<double> selectionMoves(AppState &state, Navigator *nav, const FakeTmdbServer &tmdb, bool stage, int &fetches)
{
    // Counted before the style change and the push, so full requests made while the page opens are
    // included too.
    const int before = fullRequests(tmdb);
    auto set = style(state, stage ? QStringLiteral("flip") : QStringLiteral("shelves"));
    co_await std::move(set);
    auto *page = new CabinetScreen(MediaKind::movie, [] {});
    auto pushed = nav->push(page);
    auto built = BenchPage::until([&] {
        // The stage has to be present as well as the panel, because moves() focuses its node
        // straight away.
        return stage ? page->findChild<CabinetHoloPanel *>() != nullptr && page->stageNode().present()
                     : page->findChild<CabinetTelly *>() != nullptr;
    });
    co_await std::move(built);
    auto timed = moves(page, stage);
    const double p99 = co_await std::move(timed);
    fetches += fullRequests(tmdb) - before;
    nav->pop();
    auto gone = BenchPage::pause(100);
    co_await std::move(gone);
    co_return p99;
}

// One size: the moves (1080p only), then the opened case in the hologram style with its lid.
inline QCoro::Task<void> run(AppState &state, Navigator *nav, const FakeTmdbServer &tmdb, int size,
                             Figures &out)
{
    if (size == 0) {
        auto telly = selectionMoves(state, nav, tmdb, false, out.fullFetches);
        out.tellySelectP99 = co_await std::move(telly);
        auto panel = selectionMoves(state, nav, tmdb, true, out.fullFetches);
        out.panelSelectP99 = co_await std::move(panel);
    }

    auto holo = style(state, QStringLiteral("holo"));
    co_await std::move(holo);
    auto *page = new CabinetScreen(MediaKind::movie, [] {});
    auto pushed = nav->push(page);
    // open() below takes the first item, so the list must not be empty by then.
    auto shown = BenchPage::until([&] { return !page->items().isEmpty(); });
    co_await std::move(shown);
    auto calm = BenchPage::pause(300);
    co_await std::move(calm);
    // What the page holds, not what the allocator keeps of freed memory: trimmed before each reading.
    malloc_trim(0);
    // Read with the cabinet page already up, so the differences below leave that page out.
    const double rss = BenchMemory::residentMb();
    QElapsedTimer t;
    t.start();
    page->open(page->items().first());
    CabinetOpenCase *opened = nullptr;
    auto open = BenchPage::until([&] {
        // The cast gives null while another kind of page is on top, and the wait goes on.
        opened = qobject_cast<CabinetOpenCase *>(nav->top());
        return opened && opened->isVisible() && opened->disc();
    });
    co_await std::move(open);
    opened->repaint();
    // Covers the open call, the wait for the case and its disc, and the first repaint.
    if (size == 0)
        out.openCaseMs = BenchPage::ms(t);
    std::fprintf(stderr, "case %d: %.1f MB on the first paint\n", size, BenchMemory::residentMb() - rss);
    auto pictures = BenchPage::until([&] { return picturesIn(opened); }, 5000);
    co_await std::move(pictures);
    auto rest = BenchPage::pause(300);
    co_await std::move(rest);
    auto room = BenchPage::until([&] { return opened->backdropReady(); }, 5000);
    co_await std::move(room);
    auto restAgain = BenchPage::pause(200);
    co_await std::move(restAgain);
    malloc_trim(0);
    std::fprintf(stderr, "case %d: %.1f MB with the pictures in (peak %.1f MB)\n", size, BenchMemory::residentMb() - rss,
                 BenchMemory::peakMb());
    if (size == 1)
        out.casePageMb = BenchMemory::residentMb() - rss;

    // The lid again on a second opening (the pictures in the cache by now), every frame of it
    // and of the disc timed from the first paint.
    nav->pop();
    auto shut = BenchPage::pause(300);
    co_await std::move(shut);
    page->open(page->items().first());
    // The check overwrites the pointer on every poll, so the one left from the popped case is not
    // used again.
    auto again = BenchPage::until([&] {
        opened = qobject_cast<CabinetOpenCase *>(nav->top());
        return opened && opened->isVisible() && opened->disc();
    });
    co_await std::move(again);
    opened->repaint();
    QWidget *front = opened->findChild<QWidget *>(QStringLiteral("cabinet-open-front"));
    std::vector<double> leafFrames, discFrames;
    QElapsedTimer lid;
    lid.start();
    // Only the two repaints are timed. The pause at the end of each turn lies outside both
    // readings and lets the loop move the animation on, without which its state would not change.
    while (opened->lid() && opened->lid()->state() == QAbstractAnimation::Running) {
        QElapsedTimer frame;
        frame.start();
        if (front)
            front->repaint(opened->lidRect());
        leafFrames.push_back(BenchPage::ms(frame));
        frame.restart();
        if (opened->disc())
            opened->disc()->repaint();
        discFrames.push_back(BenchPage::ms(frame));
        auto tick = BenchPage::pause(8);
        co_await std::move(tick);
    }
    const double leafWorst = *std::max_element(leafFrames.begin(), leafFrames.end());
    const double discWorst = *std::max_element(discFrames.begin(), discFrames.end());
    // The larger of the two, not their sum: a worst leaf of 7 ms and a worst disc of 4 ms give 7.
    out.lidWorst[size] = std::max(leafWorst, discWorst);
    QString list;
    for (double f : leafFrames)
        list += QString::number(f, 'f', 1) + u' ';
    std::fprintf(stderr, "case %d: leaf frames %s\n", size, qPrintable(list));
    const QRect swing = opened->lidRect();
    std::fprintf(stderr, "case %d: lid rect %dx%d at %d,%d\n", size, swing.width(), swing.height(), swing.x(), swing.y());
    std::fprintf(stderr, "case %d: leaf frames median %.2f worst %.2f, disc median %.2f worst %.2f (%zu frames)\n", size,
                 BenchCatalog::median(leafFrames), leafWorst, BenchCatalog::median(discFrames), discWorst, leafFrames.size());
    std::fprintf(stderr, "case %d: lid runs %d, leaf drawn %d times\n", size, opened->lidRuns(), opened->leafRenders());
    // Two pops, in reverse order of opening: the case first, then the cabinet page under it. The
    // hologram style stays in force afterwards.
    nav->pop();
    auto closed = BenchPage::pause(100);
    co_await std::move(closed);
    nav->pop();
    auto left = BenchPage::pause(100);
    co_await std::move(left);
}

} // namespace BenchCabinetPanels
