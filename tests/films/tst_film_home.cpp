/*
 * Drives the film home page through a FilmRig, apart from one test that calls HomeRules directly.
 * A test sets up the situation first (key, theme, kids mode, sort, server mode, served
 * categories), opens the page, and then compares header, row titles, focus, scroll position or
 * pixels with what is expected. State changed while the page is open needs settle() or a waiting
 * check before the page is read again. Keys go to whichever widget has the focus at that moment,
 * so the navigation tests first wait until the All tab holds it.
 */
#include "films_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/home_header.h"
#include "ui/screens/films/home_rules.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/films/poster_card.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Names carry the rank by size: categories("S", 3, 5) gives S1 with 5 titles, S2 with 4 and S3
// with 3, so a test can read the expected largest-first order off the names. Sizes stop falling at
// 1, so a count above the largest size still gives no empty category.
QList<ServedCategory> categories(const QString &prefix, int count, int largest)
{
    QList<ServedCategory> out;
    for (int n = 0; n < count; ++n)
        out << ServedCategory{prefix + QString::number(n + 1), std::max(1, largest - n)};
    return out;
}

} // namespace

// Tests that open a page build their own FilmRig on the stack, so no page or setting made through
// one rig is handed on to the next test or data row.
class TestFilmHome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first three columns are the situation, the last two the expected result. The flat look
    // wins even with a key, and kids mode turns a key's hero back into the spotlight. The header
    // travels as an int, which Qt Test can store and print without knowing the enum.
    void header_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<int>("header");
        QTest::addColumn<bool>("artwork");
        QTest::newRow("flat") << true << true << false << int(HomeScreen::Header::flat) << false;
        QTest::newRow("key") << true << false << false << int(HomeScreen::Header::hero) << false;
        QTest::newRow("no key") << false << false << false << int(HomeScreen::Header::spotlight) << true;
        QTest::newRow("kids with a key") << true << false << true << int(HomeScreen::Header::spotlight) << true;
    }
    void header()
    {
        QFETCH(bool, key);
        QFETCH(bool, flat);
        QFETCH(bool, kids);
        QFETCH(int, header);
        QFETCH(bool, artwork);
        FilmRig rig(key);
        rig.kit.theme().setFlat(flat);
        if (kids)
            QVERIFY(awaitTask(rig.state->kids().enterKidsMode()).ok());
        rig.serve({{QStringLiteral("Action"), 6}}, {{QStringLiteral("Drama"), 2}}, true);
        HomeScreen *home = rig.openHome();
        QCOMPARE(int(home->header()), header);
        QCOMPARE(bool(home->topBar()->artworkButton()), artwork);
        // Only the flat look goes without a header slot; hero and spotlight both have one.
        QCOMPARE(bool(home->headerSlot()), !flat);
        if (artwork) {
            QCOMPARE(home->topBar()->artworkButton()->label(), QStringLiteral("Get posters and banners"));
            home->topBar()->artworkButton()->activate();
            // The braces make a list holding the single number 5, so the button must have asked
            // for that page exactly once and nothing else may have asked for a page before.
            QCOMPARE(rig.pages, QList<int>{5});
        }
        // Of the data rows only "no key" gets here. Six films are served, so Action 5 and Action 6
        // must be left out, and once the two series are used up the remaining films follow each
        // other.
        if (header == int(HomeScreen::Header::spotlight) && !kids) {
            // Four films of the first film category, then the two series, interleaved.
            QStringList names;
            for (const MediaItem &item : home->featuredTitles())
                names << item.name();
            QCOMPARE(names, (QStringList{"Action 1", "Drama 1", "Action 2", "Drama 2", "Action 3", "Action 4"}));
        }
    }

    void featuredNeedsCategories()
    {
        const MediaItem withIcon({.id = QStringLiteral("1"), .name = QStringLiteral("a"), .icon = QStringLiteral("x")});
        const MediaItem without({.id = QStringLiteral("2"), .name = QStringLiteral("b"), .icon = QString()});
        QCOMPARE(HomeRules::featured({}, {}).size(), 0);
        // Five copies of one film with an icon, after one without, still give four: the limit on
        // films holds, and repeated items are not merged, since merging would leave two at most.
        QCOMPARE(HomeRules::featured({without, withIcon, withIcon, withIcon, withIcon, withIcon}, {}).size(), 4);
    }

    // The sort order changes the titles of the two leading rows only. The literals are read as
    // UTF-8, so the dash in "A–Z" has to be the very character the page uses.
    void rowsTitledBySort_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("films");
        QTest::addColumn<QString>("series");
        QTest::newRow("newest") << int(VodSort::newest) << "Newest movies" << "Newest series";
        QTest::newRow("added") << int(VodSort::added) << "Recently added movies" << "Recently added series";
        QTest::newRow("az") << int(VodSort::az) << "Movies A–Z" << "Series A–Z";
        QTest::newRow("rating") << int(VodSort::rating) << "Top rated movies" << "Top rated series";
    }
    void rowsTitledBySort()
    {
        QFETCH(int, sort);
        QFETCH(QString, films);
        QFETCH(QString, series);
        FilmRig rig(false);
        // The sort is stored, and the write awaited, before the page opens, so the first build of
        // the rows already uses it.
        QVERIFY(awaitTask(rig.state->settings().browse().setVodSort(VodSort(sort))).ok());
        rig.serve({{QStringLiteral("Action"), 3}}, {{QStringLiteral("Drama"), 2}});
        HomeScreen *home = rig.openHome();
        QCOMPARE(rig.rowTitles(), (QStringList{films, series, "Action", "Drama"}));
        QVERIFY(home->row(films)->seeAllButton());
        home->row(films)->seeAllButton()->activate();
        home->row(series)->seeAllButton()->activate();
        // The film row's button asks for page 1 and the series row's for page 2, recorded in the
        // order of the presses. Category rows have no such button.
        QCOMPARE(rig.pages, (QList<int>{1, 2}));
        QVERIFY(!home->row(QStringLiteral("Action"))->seeAllButton());
    }

    // 25 film and 3 series categories: ten and six at most, the largest first, interleaved.
    void categoryRowsInterleaved()
    {
        FilmRig rig(false);
        QList<ServedCategory> films = categories(QStringLiteral("F"), 25, 40);
        std::reverse(films.begin(), films.end()); // the source lists the smallest first
        rig.serve(films, categories(QStringLiteral("S"), 3, 5));
        rig.openHome();
        // The first two titles belong to the rows named after the sort. After three film and
        // series pairs the series run out and films go on alone up to the tenth; F11 to F25 get no
        // row. Had the source's order been kept, F25 would come first.
        const QStringList titles = rig.rowTitles().mid(2);
        QCOMPARE(titles, (QStringList{"F1", "S1", "F2", "S2", "F3", "S3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}));
    }

    void examples()
    {
        FilmRig rig(false);
        QVERIFY(awaitTask(rig.state->sources().startDemo()).ok());
        HomeScreen *home = rig.openHome();
        QVERIFY(home->topBar()->demoBadge());
        QCOMPARE(home->topBar()->demoBadge()->text(), QStringLiteral("DEMO"));
        Catalogues &c = rig.state->catalogues();
        QStringList films;
        QStringList series;
        // The expected titles come from the demo catalogue itself, in the order it gives them, so
        // the test does not depend on the demo's category names. Series rows here carry " series"
        // after the category name.
        for (const Category &cat : c.categoriesOf(MediaKind::movie).mid(0, 10))
            films << cat.name;
        for (const Category &cat : c.categoriesOf(MediaKind::series).mid(0, 6))
            series << cat.name + QStringLiteral(" series");
        // Without this check two empty lists would match a page that has no rows at all.
        QVERIFY(!films.isEmpty() && !series.isEmpty());
        QCOMPARE(rig.rowTitles(), HomeRules::interleave(films, series));
    }

    void myListAndResumeRows()
    {
        FilmRig rig(false);
        rig.serve({{QStringLiteral("Action"), 3}}, {});
        rig.state->viewers().toggleMyList(QStringLiteral("movie:999"));
        HomeScreen *home = rig.openHome();
        // A listed id that matches no title must not bring up an empty row. It stays on the list,
        // which is why the count further down is 1 although two ids were added.
        QVERIFY(!home->row(QStringLiteral("My List")));
        rig.state->viewers().toggleMyList(QStringLiteral("movie:2"));
        rig.saveResume(QStringLiteral("movie:1"), 41 * 60'000 + 30'000, 90 * 60'000, 100);
        rig.saveResume(QStringLiteral("movie:3"), 20 * 60'000, 90 * 60'000, 200);
        // The list and both positions change while the page is open, so it needs time to rebuild
        // before its rows are read.
        rig.settle();
        QCOMPARE(rig.rowTitles().mid(0, 2), (QStringList{"Continue watching", "My List"}));
        MediaRow *resume = home->row(QStringLiteral("Continue watching"));
        QCOMPARE(resume->count(), 2);
        QCOMPARE(home->row(QStringLiteral("My List"))->count(), 1);
        const qreal poster = Layout::posterWidth(home);
        // Cards for resuming have their own width, derived from the poster width for this page;
        // the result is rounded because widget widths are whole pixels.
        QCOMPARE(resume->cardAt(0)->width(), qRound(HomeRules::continueWidth(poster)));

        // A state notice that changes nothing keeps every row.
        const QList<MediaRow *> before = home->rows();
        rig.state->notifyListeners();
        rig.settle();
        // The lists hold pointers, so this asks for the same row widgets, not merely for rows with
        // equal titles.
        QCOMPARE(home->rows(), before);
    }

    // Focus and choice are separate: Right only moves the focus to the Movies tab, and Return asks
    // for the movies page while the home page keeps All as its filter and its chosen tab.
    void moviesTabOpensMoviesAndStaysOnAll()
    {
        FilmRig rig(false);
        HomeScreen *home = rig.openHome();
        QTRY_VERIFY(home->tabs()->tab(VodFilter::all)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(home->tabs()->tab(VodFilter::films)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(rig.browsed, QList<MediaKind>{MediaKind::movie});
        QCOMPARE(home->filter(), VodFilter::all);
        QVERIFY(home->tabs()->tab(VodFilter::all)->chosen());
        QVERIFY(!home->tabs()->tab(VodFilter::films)->chosen());
    }

    // Back from the detail page: the card that opened it has the focus again.
    void focusComesBackFromTheDetailPage()
    {
        FilmRig rig(false);
        rig.kit.ui().setTimeScale(0);
        rig.serve({{QStringLiteral("Action"), 5}}, {});
        HomeScreen *home = rig.openHome();
        QTRY_VERIFY(home->tabs()->tab(VodFilter::all)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QWidget *card = QApplication::focusWidget();
        // The focus sits on the tile inside the card, hence the look at its parent. That tile is
        // also the widget that must get the focus back at the end.
        QVERIFY(qobject_cast<PosterCard *>(card->parentWidget()));
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(rig.host->details.size(), 1);
        auto *above = new QWidget;
        // The field takes the focus away from the card. If nothing did, the card could still hold
        // it after the pop and the last comparison would prove nothing.
        auto *field = new QLineEdit(above);
        detach(rig.nav->push(above), QStringLiteral("above"));
        field->setFocus();
        rig.settle();
        rig.nav->pop();
        rig.settle();
        QTRY_COMPARE(QApplication::focusWidget(), card);
    }

    void backToTheTop()
    {
        FilmRig rig(false);
        rig.kit.ui().setTimeScale(0);
        rig.serve(categories(QStringLiteral("F"), 10, 20), categories(QStringLiteral("S"), 6, 20));
        HomeScreen *home = rig.openHome();
        QTRY_VERIFY(home->tabs()->tab(VodFilter::all)->hasFocus());
        // Sixteen category rows plus the two leading ones make the page much taller than the
        // window, so six steps down have to scroll it.
        for (int n = 0; n < 6; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            rig.settle();
        }
        QVERIFY(qobject_cast<PosterCard *>(QApplication::focusWidget()->parentWidget()));
        QTRY_VERIFY(home->scroll()->verticalScrollBar()->value() > 0);
        // Stops as soon as the focus is among the tabs, and allows no more presses on the way up
        // than were made on the way down.
        for (int n = 0; n < 6 && !home->tabs()->isAncestorOf(QApplication::focusWidget()); ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            rig.settle();
        }
        QVERIFY(home->tabs()->isAncestorOf(QApplication::focusWidget()));
        // Reaching the tabs must bring the page right back to 0, not just far enough to show them;
        // the check waits because the scroll may still be moving.
        QTRY_COMPARE(home->scroll()->verticalScrollBar()->value(), 0);
    }

    // A scroll of the page moves the pixels already drawn and paints only what it uncovers: what
    // the window shows, in the middle of a scroll and after the moves, is what a fresh drawing of
    // the page gives.
    void scrolledPixelsMatchADrawing()
    {
        FilmRig rig(false, QSize(1280, 720));
        rig.serve(categories(QStringLiteral("F"), 10, 20), categories(QStringLiteral("S"), 6, 20), true);
        HomeScreen *home = rig.openHome();
        QTRY_VERIFY(home->tabs()->tab(VodFilter::all)->hasFocus());
        QWidget *window = home->window();
        // Gives a measure of difference between the window and a fresh drawing, where 0 means they
        // agree; the suffix tells the stages apart.
        const auto differing = [&](const QString &when) {
            return Screenshots::unlikeAFreshDrawing(window, QStringLiteral("film-home-") + when);
        };
        QScrollBar *bar = home->scroll()->verticalScrollBar();
        for (int n = 0; n < 4; ++n) {
            const int before = bar->value();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            // Caught in the middle of the page's scroll when the key scrolls it.
            QElapsedTimer waited;
            waited.start();
            // Ends at the first movement of the bar. The 400 ms limit is for a Down that moves the
            // focus without scrolling the page, which would otherwise keep the loop going for
            // ever.
            while (bar->value() == before && waited.elapsed() < 400)
                QTest::qWait(5);
            QCOMPARE(differing(QStringLiteral("scrolling")), 0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::qWait(50);
            QCOMPARE(differing(QStringLiteral("along-a-row")), 0);
        }
        // Without a real scroll the comparisons above would hold trivially.
        QVERIFY(bar->value() > 0);
        QTest::qWait(400);
        QCOMPARE(differing(QStringLiteral("at-rest")), 0);
    }

    // A row's strip moves the pixels it has drawn when Right and Left scroll it, the skins of
    // lit cards above it with them: what the window shows after every key, with rings still
    // growing and fading (and the glass look's wider glow), is what a fresh drawing gives.
    void rowScrollMatchesADrawing_data()
    {
        QTest::addColumn<bool>("glass");
        QTest::newRow("plain") << false;
        QTest::newRow("glass") << true;
    }
    void rowScrollMatchesADrawing()
    {
        QFETCH(bool, glass);
        FilmRig rig(false, QSize(1280, 720));
        rig.kit.theme().setGlass(glass);
        rig.serve(categories(QStringLiteral("F"), 4, 30), categories(QStringLiteral("S"), 2, 20), true);
        HomeScreen *home = rig.openHome();
        QTRY_VERIFY(home->tabs()->tab(VodFilter::all)->hasFocus());
        MediaRow *row = home->row(QStringLiteral("F1"));
        // F1 is the largest category, with 30 titles, so fourteen steps to the right stay inside
        // the row.
        QVERIFY(row && row->count() == 30);
        auto *first = qobject_cast<PosterCard *>(row->cardAt(0));
        QVERIFY(first);
        first->tile()->setFocus(Qt::OtherFocusReason);
        QTest::qWait(400);
        QWidget *window = home->window();
        QCOMPARE(Screenshots::unlikeAFreshDrawing(window, QStringLiteral("film-home-row-start")), 0);
        for (int n = 0; n < 14; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(Screenshots::unlikeAFreshDrawing(window, QStringLiteral("film-home-row-right")), 0);
            // Uneven pauses, 40 ms after every third key starting with the first and 5 ms after
            // the others, let the next key arrive at different stages of the scroll and the rings.
            QTest::qWait(n % 3 == 0 ? 40 : 5);
        }
        const int along = row->offset();
        QVERIFY(along > 0);
        for (int n = 0; n < 10; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QCOMPARE(Screenshots::unlikeAFreshDrawing(window, QStringLiteral("film-home-row-left")), 0);
            QTest::qWait(n % 3 == 0 ? 40 : 5);
        }
        // Ten steps back from the fifteenth card end on the fifth, so the strip must have moved
        // back as well; otherwise only the rightward scroll would have been tested.
        QVERIFY(row->offset() < along);
        QTest::qWait(400);
        QCOMPARE(Screenshots::unlikeAFreshDrawing(window, QStringLiteral("film-home-row-at-rest")), 0);
    }

    void spinnerThenOffer()
    {
        FilmRig rig(false);
        // Replies are held back, so the catalogue stays loading and the spinner can be seen. The
        // offer must not appear yet, because nothing is known about the content.
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        HomeScreen *home = rig.openHome(false);
        QTRY_VERIFY(home->spinnerShown());
        QVERIFY(!home->offerShown());
        rig.panel.releaseHeld();

        // A second rig with an empty source and no film source shows the other case: nothing to
        // wait for, so the offer appears and no spinner. The catalogue's own answer is checked
        // first, which tells a wrong state from a wrong page.
        FilmRig empty(false);
        QVERIFY(awaitTask(empty.state->sources().activateEmpty()).ok());
        empty.state->sources().setVodSource(nullptr);
        HomeScreen *bare = empty.openHome();
        QVERIFY(empty.state->catalogues().nothingAddedYet());
        QVERIFY(!bare->spinnerShown());
        QVERIFY(bare->offerShown());
    }

    void errorOnlyWhenBothFail()
    {
        FilmRig rig(false);
        rig.panel.setMode(FakeXtreamServer::Mode::ServerError);
        HomeScreen *home = rig.openHome(false);
        QVERIFY(rig.waitFor([&] {
            // Each poll moves the rig's timers on by two seconds, so delays that run on them pass
            // without being waited for in real time.
            rig.timers.advance(std::chrono::seconds(2));
            return home->errorShown();
        }, 15000));
        QVERIFY(!home->errorBox()->message().contains(QStringLiteral("Exception: ")));
        // Needed beside the check above, which an empty message would also pass.
        QVERIFY(!home->errorBox()->message().isEmpty());
        // The server has to answer normally and have titles before Retry is pressed, or the new
        // attempt would meet the same error.
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.serve({{QStringLiteral("Action"), 3}}, {});
        home->errorBox()->retryButton()->activate();
        QVERIFY(rig.waitFor([&] { return home->row(QStringLiteral("Action")) != nullptr; }));
        QVERIFY(!home->errorShown());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<QSize>("size");
        QTest::newRow("hero 1280") << true << QSize(1280, 720);
        QTest::newRow("hero 1920") << true << QSize(1920, 1080);
        QTest::newRow("spotlight 1280") << false << QSize(1280, 720);
        QTest::newRow("spotlight 1920") << false << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(bool, key);
        QFETCH(QSize, size);
        FilmRig rig(key, size);
        rig.kit.ui().setTimeScale(0);
        rig.serve(categories(QStringLiteral("Category "), 8, 14), categories(QStringLiteral("Shows "), 3, 10), true);
        rig.saveResume(QStringLiteral("movie:2"), 20 * 60'000, 90 * 60'000, 100);
        HomeScreen *home = rig.openHome();
        // Every picture asked for has arrived, also after the lookups' answers (none is left
        // loading when the rig goes).
        const auto pictured = [&] {
            for (const PosterCard *card : home->findChildren<PosterCard *>()) {
                // A card without a picture address has nothing to load and must not hold up the
                // wait.
                if (!card->image()->url().isEmpty() && !card->image()->hasPicture())
                    return false;
            }
            return true;
        };
        // One pass is not enough: a late lookup answer can give a card a new address after all
        // earlier pictures have arrived, so the condition is checked again after a pause.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(rig.waitFor(pictured));
            QTest::qWait(100);
        }
        const QImage shot = rig.shot(QStringLiteral("film-home-%1-%2").arg(key ? "hero" : "spotlight").arg(size.width()));
        QCOMPARE(shot.size(), size);
        QVERIFY(Screenshots::near(shot.pixelColor(size.width() - 4, 4), N3::bg(), 40));
        // The accent bar before the first row's title.
        const QWidget *title = home->rows().value(0)->findChild<QWidget *>(QStringLiteral("row-title"));
        // The title's position is mapped into the rig's scope to find it in the picture; the point
        // tested lies 12 pixels left of the title at half its height.
        const QPoint at = title->mapTo(rig.scope.get(), QPoint(0, title->height() / 2));
        QVERIFY(Screenshots::near(shot.pixelColor(at.x() - 10 - 2, at.y()), N3::accent(), 40));
        // The newest films' first poster shows its picture.
        MediaRow *films = home->row(QStringLiteral("Newest movies"));
        QVERIFY(films);
        auto *poster = qobject_cast<PosterCard *>(films->cardAt(0));
        QVERIFY(poster && poster->image()->hasPicture());
        const QPoint art = poster->tile()->mapTo(rig.scope.get(), poster->tile()->rect().center());
        // In a low window the poster's centre can fall below the picture, where there is no pixel
        // to read. The centre is compared with the picture's pixel at 10, 10, which relies on both
        // places having nearly the same colour.
        if (art.y() < size.height())
            QVERIFY(Screenshots::near(shot.pixelColor(art), poster->image()->picture().pixelColor(10, 10), 40));
    }
};
// The moc include that follows is required because a Q_OBJECT class is defined in this .cpp;
// without it the class's meta-object code would be missing at link time.
LURO_TEST(TestFilmHome)

#include "tst_film_home.moc"
