/*
 * Drives a cabinet page, forced into its small-window layout, with real focus changes and key
 * presses, then checks what it lists, builds and paints. A page test fills its own rig with
 * sources, titles and style first, opens the page through openSmall, and switches tabs through
 * choose, so nothing carries over between tests. Events are settled before state is read, except
 * where a check is about what shows at once. Geometry and the search cache are also tested
 * directly, without a page, and the last test compares pixels in saved screenshots.
 */
#include "cabinet/cabinet_panel_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "services/storage/library_store.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_lists.h"
#include "ui/screens/cabinet/cabinet_phone.h"
#include "ui/screens/cabinet/cabinet_stage.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/sign_in/add_source_offer.h"

#include <QBackingStore>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The page in its small-window layout whatever the window's size.
CabinetScreen *openSmall(CabinetPageRig &rig, MediaKind kind = MediaKind::movie)
{
    // The fit rule answers no for any size, and it is set before the page becomes the root and is
    // shown, so the first layout is already the small one. Activation comes after show because Qt
    // gives keyboard focus to widgets in the active window, and the tests rely on hasFocus and on
    // keys reaching the focused widget.
    CabinetScreen *page = new CabinetScreen(kind, [] {}, false, std::nullopt, rig.pickers());
    page->setFitRule([](QSizeF) { return false; });
    // The page is the filter's parent, so the filter is deleted with it.
    page->installEventFilter(new TvFocusPolicy(page));
    rig.page = page;
    rig.nav->setRoot(page);
    rig.scope->show();
    KitTest::activate(rig.scope.get());
    CabinetPageRig::settle();
    return page;
}

// Gives the text of the first visible note, or a null string when none shows. QCOMPARE treats null
// and empty strings as equal, so a test for no note can compare with QString().
QString emptyNote(CabinetScreen *page)
{
    // More than one note can exist under the same name, some of them hidden, so visibility decides
    // and not the first match.
    for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("cabinet-empty-note"))) {
        if (label->isVisible())
            return label->text();
    }
    return {};
}

// Counts visible cases, not titles: rows far from the view are not built, so a long list gives a
// smaller number than items().size(). Needs the grid, as phone() is null while the stage shows.
int casesShown(CabinetScreen *page)
{
    int n = 0;
    for (CabinetCase *c : page->phone()->findChildren<CabinetCase *>()) {
        if (c->isVisible())
            ++n;
    }
    return n;
}

// Looks the tab up by its object name, for example "cabinet-tab-3" for index 3; the result is null
// when there is no such child.
QWidget *tab(CabinetScreen *page, int index)
{
    return page->tabBar()->findChild<QWidget *>(QStringLiteral("cabinet-tab-") + QString::number(index));
}

// Presses a tab the way a remote would: focus first, then Return. The focus therefore stays on the
// chosen tab even when the page refuses to switch, which carryOn checks. The cast is unchecked, so
// the index must name an existing tab that is a FocusTile.
void choose(CabinetScreen *page, int index)
{
    auto *tile = static_cast<FocusTile *>(tab(page, index));
    // A tile takes no second press while the flash of the first still shows.
    QTest::qWaitFor([tile] { return !tile->isPressed(); }, 5000);
    tile->setFocus(Qt::OtherFocusReason);
    CabinetPageRig::key(Qt::Key_Return);
}

// How many pixels of the list as the window shows it, drawn by the repaints so far, differ from
// a fresh drawing of the window.
int stalePixels(CabinetScreen *page)
{
    // Pending repaints are flushed into the backing store first; otherwise a repaint that was
    // merely late would count as one that was missed.
    CabinetPageRig::settle();
    QWidget *window = page->window();
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    // The store can be read this way when Qt paints the window into a QImage. With another paint
    // device the answer is -1, which fails a comparison with 0 instead of passing unnoticed.
    const QImage *store = dynamic_cast<QImage *>(window->backingStore()->paintDevice());
    if (!store)
        return -1;
    QWidget *list = page->phone()->shelves();
    // The list's place in window coordinates, used to cut the same rectangle out of both images.
    // These coordinates match image pixels at a device pixel ratio of 1.
    const QRect box(list->mapTo(window, QPoint()), list->size());
    // Both images are converted to 32-bit pixels so that their scan lines can be read as QRgb
    // below, whatever format they came in.
    const QImage shown = store->copy(box).convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().copy(box).convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size())
        return -1;
    // A pixel counts once if any channel is more than 2 apart: red 100 against 102 passes, 100
    // against 103 counts. This lets small rounding differences between two drawings through.
    int off = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            off += std::abs(qRed(a[x]) - qRed(b[x])) > 2 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 2
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > 2;
    }
    // On a mismatch both versions are saved, so the failure can be looked at: "shown" is what the
    // repaints left, "drawn" is the fresh drawing.
    if (off > 0) {
        shown.save(Screenshots::dir() + QStringLiteral("/cabinet-small-stale-shown.png"));
        fresh.save(Screenshots::dir() + QStringLiteral("/cabinet-small-stale-drawn.png"));
    }
    return off;
}

// Saves a picture of the whole scope and returns it for pixel checks. The image size is part of
// the file name, so runs at 720 and 1080 do not overwrite each other. A failed save gives a
// warning and not a test failure, as the returned image is still usable.
QImage shoot(CabinetPageRig &rig, const QString &name)
{
    CabinetPageRig::settle();
    const QImage shot = rig.scope->grab().toImage();
    const QString file = Screenshots::dir() + QStringLiteral("/cabinet-small-%1-%2x%3.png").arg(name).arg(shot.width()).arg(shot.height());
    if (!shot.save(file))
        qWarning("could not write %s", qPrintable(file));
    return shot;
}

} // namespace

// The cabinet's small-window layout: the grid and its numbers, the search, the tabs and the
// stage alone, over a real state.
class TestCabinetSmall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected numbers hang together. At 400 wide, three cases of 114.6667 leave 56 for gaps
    // and edges, and a row is 1.5 case widths plus 36: 172 + 36 = 208. Rows are the larger of what
    // the titles need and what fills the height: 5 titles need 2 rows, but 700 / 208 rounds up to
    // 4. At 1000 wide, 40 titles in 6 columns need 7 rows, more than the 2 that fill 500.
    void geometry_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("u");
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("caseWidth");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<int>("rows");
        QTest::newRow("400 wide") << QSizeF(400, 700) << 1.0 << 5 << 3 << 114.6667 << 208.0 << 4;
        QTest::newRow("1000 wide") << QSizeF(1000, 500) << 1.0 << 40 << 6 << 150.3333 << 261.5 << 7;
        // With no titles the rows still fill the height: 400 / 108 rounds up to 4.
        QTest::newRow("narrow keeps 3") << QSizeF(200, 400) << 1.0 << 0 << 3 << 48.0 << 108.0 << 4;
        QTest::newRow("wide keeps 6") << QSizeF(3000, 400) << 1.0 << 0 << 6 << 483.6667 << 761.5 << 1;
        // Twice the scale and twice the area give the same columns and rows, with lengths doubled.
        QTest::newRow("scale 2") << QSizeF(800, 1400) << 2.0 << 5 << 3 << 229.3333 << 416.0 << 4;
    }
    void geometry()
    {
        QFETCH(QSizeF, area);
        QFETCH(double, u);
        QFETCH(int, titles);
        const CabinetPhoneGeometry g = CabinetPhoneGeometry::of(area, titles, u);
        // QTEST compares with the table column of that name. The two widths are compared by hand
        // because the table rounds them to four decimals.
        QTEST(g.columns, "columns");
        QFETCH(double, caseWidth);
        QFETCH(double, rowHeight);
        QVERIFY2(qAbs(g.caseWidth - caseWidth) < 0.01, qPrintable(QString::number(g.caseWidth)));
        QVERIFY2(qAbs(g.rowHeight - rowHeight) < 0.01, qPrintable(QString::number(g.rowHeight)));
        QTEST(g.rows, "rows");
    }

    // The grid: rows of the fixed height, the cases keyed by kind and id, only the rows near
    // the view built, Down moving the focus down the rows and scrolling them in.
    void grid()
    {
        CabinetPageRig rig(QSize(400, 800));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(3000));
        CabinetScreen *page = openSmall(rig);
        QCOMPARE(page->shown(), CabinetScreen::Shown::small);
        QVERIFY(page->phone());
        QVERIFY(!page->centre());
        const CabinetPhoneGeometry &g = page->phone()->geometry();
        QCOMPARE(g.columns, 3);
        // 3000 titles in 3 columns.
        QCOMPARE(g.rows, 1000);
        QVERIFY(page->phone()->findChild<CabinetCase *>(QStringLiteral("cabinet-case-movie:1")));
        const int built = page->phone()->rowsBuilt();
        // The bound is three views' worth of rows, with 2 spare rows in each. A list 600 high with
        // rows of 208 may build 3 * (2 + 2) = 12 rows out of the 1000.
        QVERIFY2(built > 0 && built <= 3 * (page->phone()->shelves()->height() / int(g.rowHeight) + 2), qPrintable(QString::number(built)));
        // Direct children are the rows themselves; the cast skips any other widget there. Widget
        // heights are whole pixels while rowHeight can be a fraction, hence the allowance of 1.
        for (QWidget *row : page->phone()->shelves()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            auto *shelf = dynamic_cast<CabinetShelf *>(row);
            if (shelf && shelf->isVisible())
                QVERIFY2(qAbs(shelf->height() - g.rowHeight) <= 1, qPrintable(QStringLiteral("%1 %2 %3 %4").arg(shelf->height()).arg(g.rowHeight).arg(shelf->parentWidget()->objectName()).arg(page->phone()->width())));
        }
        // Jumping to the very end must build the rows there without building those passed on the
        // way: rowsMade may reach about two bands of rows, not 1000.
        page->phone()->jumpTo(page->phone()->maxOffset());
        CabinetPageRig::settle();
        QVERIFY(page->phone()->findChild<CabinetCase *>(QStringLiteral("cabinet-case-movie:3000")));
        QVERIFY(page->phone()->rowsMade() <= 2 * built + 2);
        page->phone()->jumpTo(0);
        CabinetPageRig::settle();

        // Arrow keys move through the grid by the ordinary rule; the row in focus scrolls in.
        page->phone()->findChild<CabinetCase *>(QStringLiteral("cabinet-case-movie:1"))->setFocus();
        // A step down moves by one row of 3, so six steps from title 1 reach 1 + 6 * 3 = 19, and
        // Right then reaches 20. By then the focus has passed the first view, so the offset is
        // above 0.
        for (int i = 0; i < 6; ++i)
            CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-case-movie:19"));
        QVERIFY(page->phone()->offset() > 0);
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-case-movie:20"));
    }

    // Search: an empty field asks for a name, spaces only too; no match shows the note; at most
    // 120; typing filters on every change; names lowered once per catalogue.
    void search()
    {
        CabinetPageRig rig(QSize(1000, 700));
        rig.addSource();
        QList<MediaItem> items = cabinetTitles(300);
        // The one name without "title" in it, in mixed case, so a lower-case query that finds it
        // proves that case is ignored.
        items << MediaItem({.id = QStringLiteral("x"), .kind = MediaKind::movie, .name = QStringLiteral("Harbour STREET (2019)"),
                            .categoryId = QStringLiteral("c1")});
        rig.put(MediaKind::movie, items);
        CabinetScreen *page = openSmall(rig);
        choose(page, 1);
        QCOMPARE(page->tab(), 1);
        QLineEdit *field = page->phone()->searchField();
        QVERIFY(field);
        QCOMPARE(field->objectName(), QStringLiteral("cabinet-search"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Search movies"));
        QTRY_VERIFY(field->hasFocus());
        // An empty query lists nothing, rather than the whole catalogue.
        QVERIFY(page->items().isEmpty());
        QCOMPARE(emptyNote(page), QStringLiteral("Type a name to find it"));

        QTest::keyClicks(field, QStringLiteral("   "));
        CabinetPageRig::settle();
        QVERIFY(page->items().isEmpty());
        QCOMPARE(emptyNote(page), QStringLiteral("Type a name to find it"));

        field->clear();
        // The spaces around the word must be trimmed, as the name has no space after "STREET" that
        // would be followed by nothing else to match.
        QTest::keyClicks(field, QStringLiteral(" street "));
        CabinetPageRig::settle();
        QCOMPARE(page->items().size(), 1);
        QCOMPARE(page->items().first().id(), QStringLiteral("x"));
        QCOMPARE(casesShown(page), 1);

        field->clear();
        QTest::keyClicks(field, QStringLiteral("TITLE"));
        CabinetPageRig::settle();
        // 300 names match; the first 120 are kept in catalogue order, so the last one is title
        // 120.
        QCOMPARE(page->items().size(), 120);
        QCOMPARE(page->items().first().id(), QStringLiteral("1"));
        QCOMPARE(page->items().last().id(), QStringLiteral("120"));

        field->clear();
        QTest::keyClicks(field, QStringLiteral("zzz"));
        CabinetPageRig::settle();
        QVERIFY(page->items().isEmpty());
        QCOMPARE(emptyNote(page), QStringLiteral("Nothing here yet"));
        // Many queries have run by now, one for each change of the text, yet the names were
        // lowered a single time because the catalogue did not change.
        QCOMPARE(page->searchCache().lowerings(), 1);

        // The text stays while another tab shows; the field goes with its tab.
        choose(page, 0);
        // The field is a different widget after coming back, so it has to be fetched again; a
        // pointer kept from before the switch must not be used.
        QVERIFY(!page->phone()->searchField());
        QCOMPARE(page->items().size(), 301);
        choose(page, 1);
        QCOMPARE(page->phone()->searchField()->text(), QStringLiteral("zzz"));
    }

    // A new answer gives the cases where they stand their new titles, and a title another case
    // showed its face at once; cases no place wants wait hidden and nameless. Through typing,
    // rubbing out and typing again, what the window shows is what a fresh drawing gives.
    void searchRepaints()
    {
        // Declared before the rig, so the preference is set before the page is built and goes away
        // after the rig does.
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        CabinetPanelRig rig(QSize(1000, 700));
        CabinetPageRig &pageRig = *rig.page;
        pageRig.addSource();
        QList<MediaItem> items;
        // Titles next to each other and ten apart have other covers.
        for (int n = 1; n <= 40; ++n)
            items << cabinetTitle(n, MediaKind::movie, rig.cover(n % 3));
        pageRig.put(MediaKind::movie, items);
        CabinetScreen *page = openSmall(pageRig);
        choose(page, 1);
        QLineEdit *field = page->phone()->searchField();
        QTRY_VERIFY(field->hasFocus());
        // Finds the case that shows a title now. Several cases may carry the same name while rows
        // are rebuilt, so the visible one is taken; null if there is none.
        const auto shown = [page](const QString &id) -> CabinetCase * {
            for (CabinetCase *c : page->phone()->findChildren<CabinetCase *>(QStringLiteral("cabinet-case-movie:") + id))
                if (c->isVisibleTo(page))
                    return c;
            return nullptr;
        };
        // True when no hidden case still has a name. A waiting case that kept its old name could
        // be found by a lookup in place of the one on show.
        const auto named = [page] {
            for (CabinetCase *c : page->phone()->findChildren<CabinetCase *>())
                if (!c->objectName().isEmpty() && !c->isVisibleTo(page))
                    return false;
            return true;
        };

        // True once no visible case lacks a face. The first comparison waits for this, so that
        // covers still loading do not change the picture midway.
        const auto allIn = [page] {
            for (CabinetCase *c : page->phone()->findChildren<CabinetCase *>())
                if (c->isVisibleTo(page) && !c->cover()->shown())
                    return false;
            return true;
        };
        QTest::keyClicks(field, QStringLiteral("title"));
        QTRY_VERIFY_WITH_TIMEOUT(allIn(), 15000);
        QCOMPARE(stalePixels(page), 0);
        // These pointers are kept to prove later that the same widgets are reused in place, not
        // replaced by new ones.
        CabinetCase *first = shown(QStringLiteral("1"));
        CabinetCase *second = shown(QStringLiteral("2"));
        // The number of cases visible for "title", which may be below 40 as rows far from the view
        // are not built.
        const int band = casesShown(page);
        const QPoint secondAt = second->mapTo(page, QPoint());

        // "title 1": 1, 10 to 19. The second place's case now shows 10 where it stands; title 1
        // keeps its case; titles 10 to 18, shown a moment ago, show their faces at once.
        QTest::keyClicks(field, QStringLiteral(" 1"));
        // Checked before settling, since the point is that the face is there at once and not after
        // another turn of events.
        QCOMPARE(shown(QStringLiteral("11"))->cover()->shown().has_value(), true);
        CabinetPageRig::settle();
        QCOMPARE(page->items().size(), 11);
        QCOMPARE(shown(QStringLiteral("1")), first);
        // Place two goes from title 2 to title 10. Their covers are number 2 % 3 = 2 and 10 % 3 =
        // 1, so an old face left on screen would show up in the pixel count.
        QCOMPARE(shown(QStringLiteral("10")), second);
        QCOMPARE(second->mapTo(page, QPoint()), secondAt);
        QCOMPARE(casesShown(page), 11);
        QVERIFY(named());
        QCOMPARE(stalePixels(page), 0);
        // The case's picture may arrive later than its title, and that arrival has to repaint the
        // case too, so the pixels are compared again afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("10"))->cover()->hasPicture(), 15000);
        QCOMPARE(stalePixels(page), 0);

        // Back to "title": title 2 comes back to the second place, with the face it had there.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        CabinetPageRig::settle();
        QCOMPARE(shown(QStringLiteral("2")), second);
        QCOMPARE(casesShown(page), band);
        QCOMPARE(stalePixels(page), 0);

        // Nothing found: the cases wait hidden; typed again, they come back with their titles.
        QTest::keyClicks(field, QStringLiteral("zzz"));
        CabinetPageRig::settle();
        QCOMPARE(casesShown(page), 0);
        QVERIFY(named());
        QCOMPARE(stalePixels(page), 0);
        for (int n = 0; n < 8; ++n)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("title"));
        CabinetPageRig::settle();
        QVERIFY(shown(QStringLiteral("1")));
        QVERIFY(shown(QStringLiteral("1"))->cover()->hasPicture());
        QCOMPARE(casesShown(page), band);
        QVERIFY(named());
        QCOMPARE(stalePixels(page), 0);
        // The cases open what they show now.
        shown(QStringLiteral("2"))->setFocus();
        QTRY_VERIFY(shown(QStringLiteral("2"))->hasFocus());
    }

    // Tests the search on its own. The second argument stands for the catalogue's version: names
    // are lowered again when it changes, and a repeated query with the same version is answered
    // without another walk.
    void searchCache()
    {
        CabinetSearch search;
        const QList<MediaItem> items = cabinetTitles(500);
        // "title 4" matches 4, 40 to 49 and 400 to 499: 1 + 10 + 100 = 111. The next query is the
        // same after trimming and lowering, so the walks stay at 1.
        QCOMPARE(search.of(items, QStringLiteral("1|"), QStringLiteral("title 4")).size(), 111);
        QCOMPARE(search.of(items, QStringLiteral("1|"), QStringLiteral(" Title 4 ")).size(), 111);
        QCOMPARE(search.walks(), 1);
        QCOMPARE(search.of(items, QStringLiteral("1|"), QStringLiteral("title")).size(), CabinetSearch::kLimit);
        QVERIFY(search.of(items, QStringLiteral("1|"), QStringLiteral("  ")).isEmpty());
        QCOMPARE(search.lowerings(), 1);
        // Another catalogue version lowers the names again.
        search.of(items, QStringLiteral("2|"), QStringLiteral("title 4"));
        QCOMPARE(search.lowerings(), 2);
        // The walks were for "title 4", for "title", and for "title 4" under the new version. The
        // blank query was answered without one.
        QCOMPARE(search.walks(), 3);
    }

    // Carry on with nothing in progress: the tab stays and the message shows; with something
    // in progress the tab opens.
    void carryOn()
    {
        CabinetPageRig rig(QSize(1000, 700));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(10));
        CabinetScreen *page = openSmall(rig);
        // Starting from tab 3 makes the refusal visible: the page must still be on 3 after tab 2
        // is pressed, while the focus rests on tab 2.
        choose(page, 3);
        QCOMPARE(page->tab(), 3);
        choose(page, 2);
        QCOMPARE(page->tab(), 3);
        QTRY_VERIFY(rig.scope->findChild<SnackBar *>());
        QCOMPARE(rig.scope->findChild<SnackBar *>()->property("elementKey").toString(), QStringLiteral("carry-on-empty"));
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-tab-2"));

        // One minute into a ten-minute title. The key "movie:4" joins kind and id, which is how
        // the entry is matched to title 4 in the catalogue.
        ResumeEntry progress;
        progress.key = progress.itemKey = QStringLiteral("movie:4");
        progress.title = QStringLiteral("Title 4");
        progress.positionMs = 60'000;
        progress.durationMs = 600'000;
        progress.updatedMs = 1'000;
        rig.state->library().saveProgress(progress);
        // The entry went straight into the library, so listeners are told by hand before the tab
        // is tried again.
        rig.state->notifyListeners();
        CabinetPageRig::settle();
        choose(page, 2);
        QCOMPARE(cabinetCarryOn(*rig.state, MediaKind::movie).size(), 1);
        QCOMPARE(page->tab(), 2);
        QCOMPARE(page->items().size(), 1);
        QCOMPARE(page->items().first().id(), QStringLiteral("4"));
    }

    // No source yet: row 0 offers to add one, on the main page only.
    void addSource()
    {
        CabinetPageRig rig(QSize(1000, 700));
        CabinetScreen *page = openSmall(rig);
        QVERIFY(rig.state->catalogues().nothingAddedYet());
        // Looks for a visible offer among all those found, as a hidden one does not count as
        // offered.
        const auto offered = [page] {
            for (AddSourceOffer *offer : page->phone()->findChildren<AddSourceOffer *>(QStringLiteral("add-source-offer"))) {
                if (offer->isVisible())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(offered());
        // The offer takes the place of the empty note; the two must not show together.
        QCOMPARE(emptyNote(page), QString());
    }

    // Flip style: tab 0 is the stage alone (no centre unit, no down action); tab 3 the grid of
    // My List in the plain skin.
    void stage()
    {
        CabinetPageRig rig(QSize(1000, 700));
        rig.addSource();
        // The style and My List are set before the page opens, so its very first layout is the
        // stage and no grid is built beforehand.
        rig.set(QStringLiteral("modern"), QStringLiteral("flip"));
        rig.put(MediaKind::movie, cabinetTitles(10));
        rig.state->library().toggleMyList(QStringLiteral("movie:2"));
        CabinetScreen *page = openSmall(rig);
        QVERIFY(page->staged());
        QVERIFY(page->stage());
        QVERIFY(!page->phone());
        QVERIFY(!page->centre());
        QVERIFY(!page->stage()->inputs().onDown);
        QCOMPARE(page->stage()->geometry().size(), page->stage()->parentWidget()->size());
        // Skins are compared by address, which relies on byId returning a reference to the same
        // object for the same name. On the stage the page uses another skin than the plain
        // "modern" one, and tab 3 brings that one back.
        QVERIFY(&page->skin() != &CabinetSkin::byId(QStringLiteral("modern")));

        choose(page, 3);
        QCOMPARE(page->tab(), 3);
        QVERIFY(!page->staged());
        // Stage and grid exclude each other: leaving tab 0 removes the first and builds the
        // second, so pointers into either do not survive the switch.
        QVERIFY(!page->stage());
        QVERIFY(page->phone());
        QCOMPARE(&page->skin(), &CabinetSkin::byId(QStringLiteral("modern")));
        QCOMPARE(page->items().size(), 1);
        QVERIFY(page->phone()->findChild<CabinetCase *>(QStringLiteral("cabinet-case-movie:2")));
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-tab-3"));
    }

    void shots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720") << QSize(1280, 720);
        QTest::newRow("1080") << QSize(1920, 1080);
    }
    void shots()
    {
        QFETCH(QSize, size);
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        // The scale follows the width: 1280 gives 1.0 and 1920 gives 1.5, so both sizes show the
        // same layout at different sharpness.
        CabinetPanelRig rig(size, size.width() / 1280.0);
        CabinetPageRig &pageRig = *rig.page;
        pageRig.addSource();
        pageRig.set(QStringLiteral("modern"));
        QList<MediaItem> items;
        for (int n = 0; n < 30; ++n)
            items << cabinetTitle(n + 1, MediaKind::movie, rig.cover(n));
        pageRig.put(MediaKind::movie, items);
        CabinetScreen *page = openSmall(pageRig);
        // The shown case of the first title: a row built again meanwhile puts its old cases aside.
        const auto shownFirst = [page]() -> CabinetCase * {
            for (CabinetCase *c : page->phone()->findChildren<CabinetCase *>(QStringLiteral("cabinet-case-movie:1")))
                if (c->isVisibleTo(page))
                    return c;
            return nullptr;
        };
        // The wait is repeated after settling because the row may be rebuilt in between, with new
        // cases whose pictures are not in yet. The pointer is taken after the second wait for the
        // same reason.
        QTRY_VERIFY_WITH_TIMEOUT(shownFirst() && shownFirst()->cover()->hasPicture(), 15000);
        CabinetPageRig::settle();
        QTRY_VERIFY_WITH_TIMEOUT(shownFirst() && shownFirst()->cover()->hasPicture(), 15000);
        CabinetCase *first = shownFirst();
        QImage shot = shoot(pageRig, QStringLiteral("grid"));
        // The first cover's red, the selected tab's glow tint, the bar's dark strip.
        const QPoint coverAt = first->cover()->mapTo(pageRig.scope.get(), first->cover()->rect().center());
        QVERIFY2(Screenshots::near(shot.pixelColor(coverAt), QColor(0xC8, 0x4B, 0x31), 40), qPrintable(shot.pixelColor(coverAt).name()));
        // A point 4 pixels below the tab's top edge, halfway across. Its colour must have some
        // green in it yet stay dark.
        const QPoint tabTop = tab(page, 0)->mapTo(pageRig.scope.get(), QPoint(tab(page, 0)->width() / 2, 4));
        const QColor tint = shot.pixelColor(tabTop);
        QVERIFY2(tint.green() > 20 && tint.lightness() < 120, qPrintable(tint.name()));

        choose(page, 1);
        QTest::keyClicks(page->phone()->searchField(), QStringLiteral("title 1"));
        CabinetPageRig::settle();
        // Among 30 titles "title 1" matches 1 and 10 to 19, which makes 11.
        QCOMPARE(page->items().size(), 11);
        shot = shoot(pageRig, QStringLiteral("search"));
        QWidget *field = page->phone()->searchField();
        const QColor fieldColour = shot.pixelColor(field->mapTo(pageRig.scope.get(), QPoint(field->width() / 2, field->height() / 2)));
        QVERIFY2(fieldColour.lightness() < 60, qPrintable(fieldColour.name()));

        // The style is changed while the page is open on the search tab, and the change is awaited
        // before going to tab 0, where the stage replaces the grid.
        awaitTask(pageRig.state->settings().browse().setCabinetStyle(QStringLiteral("flip")));
        choose(page, 0);
        QTRY_VERIFY(page->stage());
        shot = shoot(pageRig, QStringLiteral("stage"));
        QVERIFY(shot.size() == size);
        const QPoint middle = page->stage()->mapTo(pageRig.scope.get(), page->stage()->rect().center());
        // pixelColor gives an invalid colour outside the image, so this checks that the stage's
        // middle lies within the shot, not what is drawn there.
        QVERIFY(shot.pixelColor(middle).isValid());
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code is included
// below, after the full class is known.
LURO_TEST(TestCabinetSmall)

#include "tst_cabinet_small.moc"
