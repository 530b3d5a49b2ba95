#pragma once

// The small window's and the reference wall's part of luro-bench-cabinet: keys typed in the
// search field, the grid scrolled to its end, and moves and page turns on the walnut wall.
// Header only.
#include "bench_catalog.h"
#include "bench_page.h"

#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/cabinet/cabinet_phone.h"
#include "ui/screens/cabinet/cabinet_reference_wall.h"
#include "ui/screens/cabinet/cabinet_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <QCoro/QCoroTask>

#include <vector>

namespace BenchCabinetSmall {

struct Figures
{
    double searchKeyP99 = 0;
    int phoneRowsBuilt = 0;
    double wallMoveP99[2] = {0, 0};
    double wallPageTurnP99 = 0; // 4K
    double wallPictureMb = 0;   // 4K
};

// One timed step: the change, the loop's turn it queues and the page's repaint.
inline double timed(QWidget *page, const std::function<void()> &change)
{
    QElapsedTimer t;
    t.start();
    change();
    QCoreApplication::processEvents();
    page->repaint();
    return BenchPage::ms(t);
}

// The small layout at 1080p: 200 keys typed and rubbed out in the search field, then the grid
// of every film scrolled a view at a time for `views` views (every view when 0), then to its end.
inline QCoro::Task<void> smallWindow(AppState &state, Navigator *nav, int views, Figures &out)
{
    // The panels' part leaves the flip style in force: tab 0 would be the stage.
    auto style = state.settings().browse().setCabinetStyle(QStringLiteral("shelves"));
    co_await std::move(style);
    state.notifyListeners();
    auto *page = new CabinetScreen(MediaKind::movie, [] {});
    page->setFitRule([](QSizeF) { return false; });
    auto pushed = nav->push(page);
    auto built = BenchPage::until([&] { return page->phone() != nullptr; });
    co_await std::move(built);
    page->chooseTab(1);
    auto field = BenchPage::until([&] { return page->phone() && page->phone()->searchField(); });
    co_await std::move(field);
    QLineEdit *search = page->phone()->searchField();
    search->setFocus();
    const QString typed = QStringLiteral("night 12");
    std::vector<double> keys, filters, turns, paints;
    for (int n = 0; n < 200; ++n) {
        // Type the text, then rub it out, over and over.
        const int at = n % (2 * typed.size());
        const bool typing = at < typed.size();
        const QChar c = typing ? typed.at(at) : QChar();
        QElapsedTimer t;
        t.start();
        QKeyEvent down(QEvent::KeyPress, typing ? 0 : int(Qt::Key_Backspace), Qt::NoModifier, typing ? QString(c) : QString());
        QApplication::sendEvent(search, &down);
        filters.push_back(BenchPage::ms(t));
        QCoreApplication::processEvents();
        turns.push_back(BenchPage::ms(t) - filters.back());
        page->repaint();
        keys.push_back(BenchPage::ms(t));
        paints.push_back(keys.back() - filters.back() - turns.back());
    }
    out.searchKeyP99 = BenchCatalog::percentile(keys, 0.99);
    std::fprintf(stderr, "search keys: filter and rebuild %.2f, loop %.2f, paint %.2f ms (medians; p99 %.2f, %.2f, %.2f), "
                 "key median %.2f, p99 %.2f ms, walks %d, lowerings %d\n", BenchCatalog::median(filters),
                 BenchCatalog::median(turns), BenchCatalog::median(paints), BenchCatalog::percentile(filters, 0.99),
                 BenchCatalog::percentile(turns, 0.99), BenchCatalog::percentile(paints, 0.99), BenchCatalog::median(keys),
                 out.searchKeyP99, page->searchCache().walks(), page->searchCache().lowerings());

    page->chooseTab(0);
    auto grid = BenchPage::until([&] { return page->phone() && !page->phone()->searchField(); });
    co_await std::move(grid);
    CabinetPhoneLayout *phone = page->phone();
    if (!phone) {
        std::fprintf(stderr, "small grid: not shown\n");
        co_return;
    }
    const double view = phone->shelves()->height();
    int step = 0;
    for (double at = 0; at < phone->maxOffset() + view && (views == 0 || step < views); at += view, ++step) {
        phone->jumpTo(at);
        page->repaint();
        BenchCatalog::drainReadyEvents();
    }
    phone->jumpTo(phone->maxOffset());
    page->repaint();
    out.phoneRowsBuilt = phone->rowsMade();
    std::fprintf(stderr, "small grid: %d rows of %d, %d made, %d alive\n", phone->geometry().rows, phone->geometry().columns,
                 phone->rowsMade(), phone->rowsBuilt());
    nav->pop();
    auto gone = BenchPage::pause(100);
    co_await std::move(gone);
}

// The walnut wall at one size: 300 moves over the cases of both blocks, and at 4K 100 page turns
// and the photograph's memory.
inline QCoro::Task<void> wall(AppState &state, Navigator *nav, int size, Figures &out)
{
    auto skin = state.settings().browse().setCabinetSkin(QStringLiteral("walnut"));
    co_await std::move(skin);
    auto style = state.settings().browse().setCabinetStyle(QStringLiteral("shelves"));
    co_await std::move(style);
    state.notifyListeners();
    auto *page = new CabinetScreen(MediaKind::movie, [] {});
    auto pushed = nav->push(page);
    auto built = BenchPage::until([&] { return page->referenceWall() && !page->referenceWall()->picture().isNull(); }, 30'000);
    co_await std::move(built);
    CabinetReferenceWall *w = page->referenceWall();
    w->caseFocus()[0].focus();
    auto settled = BenchPage::pause(300);
    co_await std::move(settled);
    // Around the left block, across to the right one and back: slides and jumps.
    const int script[] = {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right,
                          Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
                          Qt::Key_Left, Qt::Key_Up, Qt::Key_Left};
    std::vector<double> moves;
    for (int n = 0; n < 300; ++n)
        moves.push_back(timed(page, [&] { BenchPage::press(script[n % std::size(script)]); }));
    out.wallMoveP99[size] = BenchCatalog::percentile(moves, 0.99);
    std::fprintf(stderr, "wall moves (%s): median %.2f ms, p99 %.2f ms, slot %d\n", size ? "4K" : "1080p",
                 BenchCatalog::median(moves), out.wallMoveP99[size], w->slot());
    if (size == 1) {
        std::vector<double> turns;
        for (int n = 0; n < 100; ++n)
            turns.push_back(timed(page, [&] { w->turnPage(n % 20 < 10 ? +1 : -1); }));
        out.wallPageTurnP99 = BenchCatalog::percentile(turns, 0.99);
        out.wallPictureMb = double(w->picture().sizeInBytes()) / 1e6;
        std::fprintf(stderr, "wall page turns: median %.2f ms, p99 %.2f ms; photograph %dx%d\n", BenchCatalog::median(turns),
                     out.wallPageTurnP99, w->picture().width(), w->picture().height());
    }
    nav->pop();
    auto gone = BenchPage::pause(100);
    co_await std::move(gone);
    auto back = state.settings().browse().setCabinetSkin(QStringLiteral("modern"));
    co_await std::move(back);
}

} // namespace BenchCabinetSmall
