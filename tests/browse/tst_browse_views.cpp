/*
 * Checks the film browse page at two levels: plain layout and shelf rules called with made-up
 * input, and real widgets driven by key presses, chip activations and a hand-advanced clock. The
 * widget tests each build their own BrowseRig, so no page, focus or saved metadata is shared
 * between them. Tests of the whole page choose the view and serve the titles before opening it,
 * then read the page, its view and the preview. Input is followed by a settle before its result is
 * read, because focus, layout and the preview catch up afterwards.
 */
#include "browse_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/browse_grid.h"
#include "ui/screens/films/browse_preview.h"
#include "ui/screens/films/browse_rules.h"
#include "ui/screens/films/browse_views.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/films/poster_card.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The number becomes the id as text. Every item lands in category c1 unless told otherwise, so
// tests that need real grouping have to pass the category themselves.
MediaItem madeItem(int n, const QString &name, const QString &category = QStringLiteral("c1"))
{
    return MediaItem({.id = QString::number(n), .kind = MediaKind::movie, .name = name, .categoryId = category});
}

// Ids run from 0 to count - 1 in each call, so two lists made with different prefixes share ids
// and differ only by name. A count of 0 gives an empty list.
QList<MediaItem> madeItems(int count, const QString &prefix)
{
    QList<MediaItem> out;
    for (int n = 0; n < count; ++n)
        out << madeItem(n, prefix + QString::number(n));
    return out;
}

// Flattens each shelf to "title:count", for example "C0:5", so one string list comparison covers
// the shelves' order, titles and sizes, and a failure prints readable text.
QStringList shelfTitles(const QList<BrowseRules::Shelf> &shelves)
{
    QStringList out;
    for (const BrowseRules::Shelf &shelf : shelves)
        out << QStringLiteral("%1:%2").arg(shelf.title).arg(shelf.items.size());
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. The column names and types declared there must match
// the QFETCH lines exactly.
class TestBrowseViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("gutter");
        QTest::addColumn<double>("poster");
        QTest::addColumn<int>("columns");
        // The room is 1920 - 2 × 32 = 1856. Ten posters of 168 with nine gaps of 14 take 1806, and
        // an eleventh would need 1988.
        QTest::newRow("1920") << 1920.0 << 32.0 << 168.0 << 10;
        // Only 168 is left inside the gutters, enough for one poster of 140, yet two columns are
        // expected: two is the floor, and the tiles shrink below the poster width to fit.
        QTest::newRow("narrow") << 200.0 << 16.0 << 140.0 << 2;
        // The room of 8936 would hold 49 posters, so this row pins the upper limit of 12 columns.
        QTest::newRow("very wide") << 9000.0 << 32.0 << 168.0 << 12;
        // Three posters, two gaps and two gutters need 64 + 504 + 28 = 596. At 595 the third
        // column must drop out, and the next row shows it returning at exactly 596.
        QTest::newRow("one short") << (2 * 32.0 + 3 * 168 + 2 * 14 - 1) << 32.0 << 168.0 << 2;
        QTest::newRow("exact") << (2 * 32.0 + 3 * 168 + 2 * 14) << 32.0 << 168.0 << 3;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(double, gutter);
        QFETCH(double, poster);
        QFETCH(int, columns);
        QCOMPARE(BrowseRules::gridColumns(width, gutter, poster), columns);
        const double w = BrowseRules::gridTileWidth(width, gutter, columns);
        // Tiles and gaps together must fill the room between the gutters with nothing left over.
        // For the 1920 row, ten tiles of 173 plus nine gaps of 14 make 1856. The small tolerance
        // is for floating point division.
        QVERIFY(std::abs(columns * w + (columns - 1) * 14 - (width - 2 * gutter)) < 1e-6);
    }

    void textRoom_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("room");
        // The rows fit 26 per unit of scale, held between 30 and 90: scale 1 would give 26 and is
        // raised to 30, scales 2 and 3 give 52 and 78, and scale 4 would give 104 and is cut to
        // 90.
        QTest::newRow("1") << 1.0 << 30.0;
        QTest::newRow("2") << 2.0 << 52.0;
        QTest::newRow("3") << 3.0 << 78.0;
        QTest::newRow("4") << 4.0 << 90.0;
        QTest::newRow("6") << 6.0 << 90.0;
    }
    void textRoom()
    {
        QFETCH(double, scale);
        QFETCH(double, room);
        QCOMPARE(BrowseRules::textRoom(scale), room);
    }

    void smallRules()
    {
        // The same 1856 of room that gives ten grid columns gives seven on a shelf. The next two
        // lines pin the limits, at least 1 and at most 12.
        QCOMPARE(BrowseRules::shelfColumns(1856, 1), 7);
        QCOMPARE(BrowseRules::shelfColumns(100, 1), 1);
        QCOMPARE(BrowseRules::shelfColumns(99999, 1), 12);
        QCOMPARE(DetailRules::runtime(95), QStringLiteral("1h 35m"));
        // The hour part stays even when it is zero, and the minutes are not padded, as "1h 0m"
        // below shows.
        QCOMPARE(DetailRules::runtime(45), QStringLiteral("0h 45m"));
        QCOMPARE(DetailRules::runtime(60), QStringLiteral("1h 0m"));
        QCOMPARE(BrowseRules::sorts().size(), 4);
        // Only the second flag differs between these two calls: without it there is no text at
        // all, which is distinct from an empty string.
        QCOMPARE(BrowseRules::emptyText(true, false, std::nullopt), std::nullopt);
        QCOMPARE(BrowseRules::emptyText(true, true, std::nullopt), std::optional<QString>(QStringLiteral("No matches")));
    }

    void shelves_data()
    {
        QTest::addColumn<bool>("searching");
        QTest::addColumn<std::optional<QString>>("group");
        QTest::addColumn<int>("recent");
        QTest::addColumn<QList<int>>("categorySizes");
        QTest::addColumn<QStringList>("expected");
        // Both the recent shelf and a category of 40 are cut to 30, while a category of 5 is kept
        // whole. The recent shelf comes first.
        QTest::newRow("all") << false << std::optional<QString>() << 40 << QList<int>{5, 40}
                             << QStringList{QStringLiteral("Recently added:30"), QStringLiteral("C0:5"), QStringLiteral("C1:30")};
        // Only the first eight categories are looked at, and empty ones are dropped afterwards. C1
        // is empty, so seven shelves remain and C8, the ninth, does not move up. With no recent
        // titles there is no recent shelf either.
        QTest::newRow("empty category lets no ninth in")
            << false << std::optional<QString>() << 0 << QList<int>{1, 0, 1, 1, 1, 1, 1, 1, 1}
            << QStringList{QStringLiteral("C0:1"), QStringLiteral("C2:1"), QStringLiteral("C3:1"), QStringLiteral("C4:1"),
                           QStringLiteral("C5:1"), QStringLiteral("C6:1"), QStringLiteral("C7:1")};
        // When no shelf can be made, the three shown titles become a single "Movies" shelf, so the
        // page is not left blank.
        QTest::newRow("nothing collected") << false << std::optional<QString>() << 0 << QList<int>{}
                                           << QStringList{QStringLiteral("Movies:3")};
        // A search replaces all other shelves with one holding the results, even though recent
        // titles and a filled category are available.
        QTest::newRow("search") << true << std::optional<QString>() << 40 << QList<int>{5}
                                << QStringList{QStringLiteral("Search results:3")};
        // A chosen category gives one shelf under its name, filled from the shown titles: the
        // count is 3, not the 5 that the category lookup would return.
        QTest::newRow("category") << false << std::optional<QString>(QStringLiteral("c1")) << 40 << QList<int>{5, 5}
                                  << QStringList{QStringLiteral("C1:3")};
        QTest::newRow("my list") << false << std::optional<QString>(BrowseRules::kMyList) << 40 << QList<int>{5}
                                 << QStringList{QStringLiteral("Movies:3")};
        // A group id that matches no category, here c9 with only c0 present, falls back to the
        // "Movies" title and still shows the titles.
        QTest::newRow("gone category") << false << std::optional<QString>(QStringLiteral("c9")) << 40 << QList<int>{5}
                                       << QStringList{QStringLiteral("Movies:3")};
    }
    void shelves()
    {
        QFETCH(bool, searching);
        QFETCH(std::optional<QString>, group);
        QFETCH(int, recent);
        QFETCH(QList<int>, categorySizes);
        QFETCH(QStringList, expected);
        BrowseRules::ShelfInputs in;
        in.shown = madeItems(3, QStringLiteral("s"));
        // The results are set only for a search; otherwise they stay at their default, which is
        // how the rules tell the two cases apart.
        if (searching)
            in.results = in.shown;
        in.group = group;
        for (int n = 0; n < categorySizes.size(); ++n)
            in.categories << Category{QStringLiteral("c%1").arg(n), QStringLiteral("C%1").arg(n)};
        in.recentlyAdded = [recent] { return madeItems(recent, QStringLiteral("r")); };
        // Turns the id back into an index, so "c1" reads the second size. QList::value returns 0
        // for an index out of range, so an unknown category comes back empty instead of failing.
        in.itemsIn = [categorySizes](const QString &id) { return madeItems(categorySizes.value(id.mid(1).toInt()), id); };
        QCOMPARE(shelfTitles(BrowseRules::shelves(in)), expected);
    }

    // The panel's overview lines by its height; the facts, runtime, director and cast from the
    // metadata; no rating for an upcoming film or a rating of 0.
    void previewPanel()
    {
        BrowseRig rig;
        // The year stands both in the name and in its own field. The panel has to cut "(2001)"
        // from the title and show the year once, among the facts.
        const MediaItem plain = MediaItem({.id = QStringLiteral("7"), .kind = MediaKind::movie, .name = QStringLiteral("Quiet Film (2001)"),
                                           .rating = 6.4, .year = QStringLiteral("2001"), .plot = QStringLiteral("A plot.")});
        rig.scope->show();
        auto *preview = new BrowseVodPreview(plain, {}, rig.scope.get());
        preview->show();
        // Heights 459 and 460 pin the step to three lines exactly; 299 and 379 are checked from
        // one side only. With no lines the overview text must be empty too, not just hidden.
        for (const auto &[height, lines] : QList<QPair<int, int>>{{299, 0}, {379, 1}, {459, 2}, {460, 3}}) {
            preview->resize(600, height);
            rig.settle();
            QCOMPARE(preview->overviewLines(), lines);
            QCOMPARE(preview->overviewText().isEmpty(), lines == 0);
        }
        QCOMPARE(preview->titleText(), QStringLiteral("Quiet Film"));
        QCOMPARE(preview->facts(), (QStringList{QStringLiteral("★ 6.4"), QStringLiteral("2001")}));
        QCOMPARE(preview->directorText(), QString());
        QCOMPARE(preview->button()->label(), QStringLiteral("View movie"));

        TmdbInfo info;
        info.id = 5;
        info.title = QStringLiteral("Quiet Film");
        info.rating = 8.24;
        info.year = QStringLiteral("2001");
        info.runtimeMinutes = 95;
        info.genres = {QStringLiteral("Drama"), QStringLiteral("Crime"), QStringLiteral("War")};
        info.director = QStringLiteral("Ann Lee");
        for (int n = 1; n <= 7; ++n)
            info.cast << CastMember{QStringLiteral("P%1").arg(n)};
        // Saved after the panel is already showing the title, so this also proves that an open
        // panel picks up new metadata. The saved values are chosen to hit the limits: 8.24 is
        // shown as 8.2 and replaces 6.4, three genres are cut to two and seven cast names to five.
        rig.state->metadata().save(plain, info);
        rig.settle();
        QCOMPARE(preview->facts(), (QStringList{QStringLiteral("★ 8.2"), QStringLiteral("2001"), QStringLiteral("1h 35m"),
                                                QStringLiteral("Drama"), QStringLiteral("Crime")}));
        QCOMPARE(preview->directorText(), QStringLiteral("Directed by Ann Lee"));
        QCOMPARE(preview->castText(), QStringLiteral("Starring P1, P2, P3, P4, P5"));

        // The full details are asked for once the title stayed 400 ms.
        QCOMPARE(preview->fullLookups(), 0);
        const MediaItem other = film(QStringLiteral("8"), QStringLiteral("Other"));
        // The first title gets 300 ms and the second another 300, 600 in all, but neither has
        // stayed 400. If changing the item did not restart the wait, a lookup would have run 100
        // ms into the second step. The last 100 ms bring the second title to 400.
        rig.timers.advance(300ms);
        preview->setItem(other, {});
        rig.timers.advance(300ms);
        QCOMPARE(preview->fullLookups(), 0);
        rig.timers.advance(100ms);
        QCOMPARE(preview->fullLookups(), 1);

        const MediaItem upcoming = MediaItem({.id = QStringLiteral("9"), .kind = MediaKind::movie, .name = QStringLiteral("Soon"),
                                              .rating = 7.0, .upcoming = true});
        preview->setItem(upcoming, {});
        QVERIFY(!preview->facts().join(u' ').contains(u'★'));
        // Being a series, this item also covers the button's other label, "View show".
        const MediaItem zero = MediaItem({.id = QStringLiteral("10"), .kind = MediaKind::series, .name = QStringLiteral("Zero"), .rating = 0.0});
        preview->setItem(zero, {});
        QVERIFY(!preview->facts().join(u' ').contains(u'★'));
        QCOMPARE(preview->button()->label(), QStringLiteral("View show"));
        // Removed by hand while the rig it was built on is still alive; the rig is a local and
        // goes when the function returns.
        delete preview;
    }

    // The split's preview follows the focused poster, keeps it while the focus is on the chips,
    // and shows the first title when its title leaves the list.
    void previewFollowsSelection()
    {
        BrowseRig rig(QSize(1280, 720));
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        rig.serve({{QStringLiteral("Action"), 6}, {QStringLiteral("Drama"), 4}}, {});
        BrowseScreen *page = rig.open();
        // The cast is unchecked and relies on the view chosen above: "grid" goes with
        // BrowsePosterView. The other page tests pair "list" and "shelves" with their own view
        // classes in the same way.
        auto *poster = static_cast<BrowsePosterView *>(page->view());
        QVERIFY(poster->preview());
        QCOMPARE(poster->preview()->item().key(), page->shownList().first().key());
        // No poster takes the focus first: the chip in force has it.
        QCOMPARE(QApplication::focusWidget(), page->chip(QStringLiteral("chip-all")));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        rig.settle();
        // Moves on to the second poster on purpose. The preview starts on the first title, so on
        // the first poster it could not be told whether it follows the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        rig.settle();
        // The focus sits on a child of the card, so the card is its parent. The qobject_cast gives
        // null if the focus landed anywhere else, and the next line then prints the name of the
        // widget that has it.
        auto *card = qobject_cast<PosterCard *>(QApplication::focusWidget()->parentWidget());
        QVERIFY2(card, qPrintable(QApplication::focusWidget()->objectName()));
        QCOMPARE(poster->preview()->item().key(), card->item().key());
        const QString focused = card->item().key();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        rig.settle();
        QVERIFY(page->chipRow()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(poster->preview()->item().key(), focused);

        // The second newest title is a drama: it stays under Drama and leaves under Action.
        QCOMPARE(focused, QStringLiteral("movie:9"));
        // The chips for served categories are numbered from 0 in the order served, so f0 is Action
        // and f1 is Drama.
        page->chip(QStringLiteral("chip-f1"))->activate();
        rig.settle();
        QCOMPARE(page->view()->preview()->item().key(), focused);
        page->chip(QStringLiteral("chip-f0"))->activate();
        rig.settle();
        // The view is asked for again after each chip change, so the test does not depend on the
        // earlier pointer still being valid.
        auto *after = static_cast<BrowsePosterView *>(page->view());
        QCOMPARE(after->preview()->item().key(), page->shownList().first().key());
        // The page's own selection must move together with the preview, or the panel would show
        // one title while the page held another.
        QCOMPARE(page->selected()->key(), page->shownList().first().key());
    }

    // Each view's first focus, the list's rows and the shelves' rows.
    void firstFocus()
    {
        {
            // Each block has its own rig, destroyed at the closing brace, so just one page at a
            // time competes for the application's focus.
            BrowseRig rig;
            rig.setView(MediaKind::movie, QStringLiteral("list"));
            rig.serve({{QStringLiteral("Action"), 30}}, {});
            BrowseScreen *page = rig.open();
            auto *list = static_cast<BrowseListView *>(page->view());
            // The row may not be built yet, so the condition checks the pointer before asking for
            // the focus.
            QVERIFY(rig.waitFor([&] { return list->list()->tileAt(0) && list->list()->tileAt(0)->hasFocus(); }));
            QCOMPARE(list->list()->tileAt(0)->height(), qRound(92.0));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            rig.settle();
            QCOMPARE(page->selected()->key(), page->shownList().at(1).key());
            QCOMPARE(list->preview()->item().key(), page->shownList().at(1).key());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            rig.settle();
            // The host records the opened titles. Comparing the whole list proves that one title
            // was opened, and that it was the second row, not the first.
            QCOMPARE(rig.host->details, QStringList{page->shownList().at(1).key()});
        }
        {
            BrowseRig rig(QSize(600, 720));
            rig.setView(MediaKind::movie, QStringLiteral("list"));
            rig.serve({{QStringLiteral("Action"), 3}}, {});
            BrowseScreen *page = rig.open();
            auto *list = static_cast<BrowseListView *>(page->view());
            // At 600 wide the list has no preview beside it, and its rows are lower: 86.48 rounds
            // to 86, against 92 in the block above.
            QVERIFY(!list->preview());
            QCOMPARE(list->list()->tileAt(0)->height(), qRound(86.48));
        }
        {
            BrowseRig rig(QSize(1280, 720));
            rig.setView(MediaKind::movie, QStringLiteral("shelves"));
            rig.serve({{QStringLiteral("Action"), 40}, {QStringLiteral("Empty"), 0}, {QStringLiteral("Drama"), 3}}, {});
            BrowseScreen *page = rig.open();
            auto *shelves = static_cast<BrowseShelvesView *>(page->view());
            QStringList rowTitles;
            for (MediaRow *row : shelves->rows())
                rowTitles << QStringLiteral("%1:%2").arg(row->title()).arg(row->count());
            // All 43 served titles are candidates for the recent row, which stops at 30, as does
            // Action with its 40. The empty category gets no row.
            QCOMPARE(rowTitles, (QStringList{QStringLiteral("Recently added:30"), QStringLiteral("Action:30"), QStringLiteral("Drama:3")}));
            QVERIFY(rig.waitFor([&] { return shelves->rows().first()->cardAt(0) && shelves->rows().first()->cardAt(0)->hasFocus(); }));
            QCOMPARE(shelves->rows().first()->cardAt(0)->height(), qRound(178.0));

            page->chip(QStringLiteral("chip-my-list"))->activate();
            rig.settle();
            QCOMPARE(page->bodyKind(), QStringLiteral("empty"));
            // Drama is f2 here because the empty category still takes a number, although it has no
            // row. With a single category chosen, the same view shows a grid in place of the rows.
            page->chip(QStringLiteral("chip-f2"))->activate();
            rig.settle();
            auto *grid = static_cast<BrowseShelvesView *>(page->view());
            QVERIFY(grid->grid());
            QCOMPARE(grid->shelves().first().title, QStringLiteral("Drama"));
            QCOMPARE(grid->grid()->builtCells().size(), 3);
        }
    }

    // Only the rows in view and one on each side are built; the scroll position stays per chip
    // and sort.
    void gridBuildsWhatIsInView()
    {
        BrowseRig rig(QSize(1920, 1080));
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        rig.serve({{QStringLiteral("Action"), 600}, {QStringLiteral("Drama"), 10}}, {});
        BrowseScreen *page = rig.open();
        auto *view = static_cast<BrowsePosterView *>(page->view());
        BrowseGrid *grid = view->grid();
        // The whole rows that fit, plus three: one for a row cut off at the edge and one spare on
        // each side. With 8 columns, a height of 900 and cells 300.5 high, this allows 8 × (3 + 3)
        // = 48 of the 610 titles. Dropping the fraction of the cell height can only loosen the
        // limit.
        const int perScreen = grid->columns() * (grid->height() / int(grid->shape().cell.height()) + 3);
        QVERIFY2(grid->builtCells().size() <= perScreen, qPrintable(QString::number(grid->builtCells().size())));
        grid->verticalScrollBar()->setValue(3000);
        rig.settle();
        QVERIFY(grid->builtCells().size() <= perScreen);
        // The limit alone would not show which cells are kept; this proves that the first one was
        // let go after scrolling away.
        QVERIFY(!grid->cellAt(0));
        // Goes to a chip with only ten titles and back, so the position of 3000 has to come from
        // what was remembered for the "all" chip.
        page->chip(QStringLiteral("chip-f1"))->activate();
        rig.settle();
        page->chip(QStringLiteral("chip-all"))->activate();
        rig.settle();
        QCOMPARE(static_cast<BrowsePosterView *>(page->view())->grid()->verticalScrollBar()->value(), 3000);
        // The chip stays the same and only the sort changes. That pair has no remembered position
        // yet, so the grid starts at the top.
        awaitTask(page->chooseSort(VodSort::az));
        rig.settle();
        QCOMPARE(static_cast<BrowsePosterView *>(page->view())->grid()->verticalScrollBar()->value(), 0);
    }

    // The page reached and used with arrows and OK alone: from the chips into the grid, a
    // title opened, the View button reached from the chips.
    void keysJourney()
    {
        BrowseRig rig(QSize(1280, 720));
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        rig.serve({{QStringLiteral("Action"), 12}, {QStringLiteral("Drama"), 4}}, {});
        BrowseScreen *page = rig.open();
        QCOMPARE(QApplication::focusWidget(), page->chip(QStringLiteral("chip-all")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // One chip lies between "all" and the first category, hence two presses. The presses move
        // the focus, and Return then applies the chip as the group.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        rig.settle();
        QCOMPARE(QApplication::focusWidget(), page->chip(QStringLiteral("chip-f0")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        QCOMPARE(page->group(), std::optional<QString>(QStringLiteral("f0")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        rig.settle();
        QVERIFY(page->view()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        QCOMPARE(rig.host->details.size(), 1);
        // Up twice: the chips (the one in force first), then the header.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        rig.settle();
        // The focus returns to f0, the chip in force, and not to the first chip in the row.
        QCOMPARE(QApplication::focusWidget(), page->chip(QStringLiteral("chip-f0")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        rig.settle();
        QVERIFY(page->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!page->chipRow()->isAncestorOf(QApplication::focusWidget()));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QSize>("size");
        // Three views at two sizes give six rows, named like "grid 1280".
        for (const QString &view : {QStringLiteral("grid"), QStringLiteral("list"), QStringLiteral("shelves")}) {
            QTest::newRow(qPrintable(view + QStringLiteral(" 1280"))) << view << QSize(1280, 720);
            QTest::newRow(qPrintable(view + QStringLiteral(" 1920"))) << view << QSize(1920, 1080);
        }
    }
    void screenshots()
    {
        QFETCH(QString, view);
        QFETCH(QSize, size);
        BrowseRig rig(size);
        rig.setView(MediaKind::movie, view);
        rig.serve({{QStringLiteral("Action"), 40}, {QStringLiteral("Drama"), 12}, {QStringLiteral("Family Comedy"), 9}}, {}, true);
        BrowseScreen *page = rig.open();
        // The condition can never hold, so this simply waits out the full limit before the picture
        // is taken. Its result is ignored.
        rig.waitFor([] { return false; }, 300);
        const QImage shot = rig.shot(QStringLiteral("browse-%1-%2").arg(view).arg(size.width()));
        // The picture must match the requested size pixel for pixel, because the colour checks
        // below use widget coordinates as pixel positions.
        QCOMPARE(shot.size(), size);
        // The page's background at the top right corner, away from every control.
        QVERIFY(Screenshots::near(shot.pixelColor(size.width() - 4, 4), N3::bg(), 30));
        // The selected chip is filled in the accent colour.
        FocusTile *all = page->chip(QStringLiteral("chip-all"));
        // Despite the name, the point is a quarter of the way across the chip, at half its height.
        // mapTo needs the scope to be an ancestor of the chip. The colour tolerance of 80 is
        // looser than the 30 used for the background.
        const QPoint centre = all->mapTo(rig.scope.get(), QPoint(all->width() / 4, all->height() / 2));
        QVERIFY(Screenshots::near(shot.pixelColor(centre), N3::accent(), 80));
    }
};
// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included here, after the
// class is complete.
LURO_TEST(TestBrowseViews)

#include "tst_browse_views.moc"
