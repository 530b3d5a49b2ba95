/*
 * Drives the film and series page in a window against a fake panel and a fake movie database, and
 * checks what is shown, where the focus goes, what is played and what was requested. Each test
 * builds its own DetailRig, opens a page on the rig's stack and runs the event loop through
 * waitFor until the answers it needs are in. Players and messages are read back from the recording
 * host, requests from the fake server's log. Pages are held by QPointer because the stack deletes
 * them after closing, and several tests wait for exactly that.
 */
#include "detail_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/storage/library_store.h"
#include "state/movie_database.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/films/detail_backdrop.h"
#include "ui/screens/films/detail_header.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/episode_blocks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// A disabled action is put in brackets, so one list comparison covers which actions are shown,
// their order and whether they can be used, as in "(Loading…)".
QStringList labelsOf(const DetailScreen &page)
{
    QStringList out;
    for (DetailButton *b : page.shownActions())
        out << (b->isEnabled() ? b->label() : QStringLiteral("(") + b->label() + QStringLiteral(")"));
    return out;
}

// The key goes to the widget that has the focus at that moment, so the focus must have settled
// before the call. Events are processed afterwards so that posted effects have run when the next
// line looks.
void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCoreApplication::processEvents();
}

// The Matrix in the fake movie database: logo, trailer, cast, director, languages.
MediaItem matrix()
{
    // The name and the plot differ from the database's title and overview, so a test can tell
    // which of the two sources a text on the page came from.
    return MediaItem({.id = "603", .kind = MediaKind::movie, .name = "EN: The Matrix (1999)", .tmdbId = 603,
                      .year = "1999", .plot = "From the panel."});
}

// The three titles of season 1 are bare markers, "S01E01" to "S01E03", which the page should
// replace with the database's names. The one episode of season 2 has a title, plot and length of
// its own.
QList<PanelEpisode> showWithStills()
{
    QList<PanelEpisode> out;
    for (int n = 1; n <= 3; ++n)
        out << PanelEpisode{.id = QString::number(100 + n), .season = 1, .number = n, .title = QStringLiteral("S01E0%1").arg(n)};
    out << PanelEpisode{.id = "201", .season = 2, .number = 1, .title = "Second season opener", .plot = "Plot from the panel.",
                        .durationSecs = 2700};
    return out;
}

} // namespace

// The page of a film: what it shows with and without metadata, its actions and their effects.
class TestDetailFilm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With no key stored the page must manage on the panel's data alone: the item's icon serves as
    // the backdrop, the card and the cast row stay hidden, and not one request reaches the movie
    // database.
    void withoutKey()
    {
        DetailRig rig(false);
        const MediaItem item({.id = "9", .kind = MediaKind::movie, .name = "UK: Night Train (2004)",
                              .icon = "asset:missing.png", .rating = 6.5, .year = "2004"});
        QPointer<DetailScreen> page = rig.open(item);
        QVERIFY(rig.waitFor([&] { return !page->loading(); }));
        QCOMPARE(page->header()->titleLabel()->text().contains(QStringLiteral("Night Train")), true);
        QCOMPARE(page->header()->factTexts(), (QStringList{"★ 6.5", "2004"}));
        QCOMPARE(page->header()->overviewText(), QStringLiteral("No description available."));
        QVERIFY(page->factsCard()->isHidden());
        QVERIFY(page->castRow()->isHidden());
        QVERIFY(!page->header()->logoShown());
        QCOMPARE(page->backdrop()->url(), QStringLiteral("asset:missing.png"));
        QCOMPARE(labelsOf(*page), (QStringList{"Play", "My List"})); // no Fix artwork without a key
        QVERIFY(rig.tmdbPaths().isEmpty());
        QCOMPARE(QApplication::focusWidget(), page->playButton());
    }

    // Run at two window sizes. The end of loading doesn't by itself say that the logo is on show,
    // so the wait asks for both before the header is checked.
    void withMetadata()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        DetailRig rig(true, QSize(width, height));
        QPointer<DetailScreen> page = rig.open(matrix());
        QVERIFY(rig.waitFor([&] { return !page->loading() && page->header()->logoShown(); }));
        QCOMPARE(page->info()->title, QStringLiteral("The Matrix"));
        // The item has no rating of its own, so the star can only come from the record.
        QCOMPARE(page->header()->factTexts(), (QStringList{"★ 8.2", "1999", "2h 16m", "Action", "Science Fiction"}));
        QCOMPARE(page->header()->overviewText(), QStringLiteral("A hacker learns the truth."));
        QVERIFY(!page->factsCard()->isHidden());
        QVERIFY(page->factsCard()->rowCount() >= 2);
        QCOMPARE(page->castRow()->entryCount(), int(page->info()->cast.size()));
        QCOMPARE(labelsOf(*page), (QStringList{"Play", "Trailer", "My List", "Fix artwork"}));
        // Both sizes ask for the w1280 picture; the narrow window further down asks for w780.
        QVERIFY(page->backdrop()->url().endsWith(QStringLiteral("/w1280/matrixb.jpg")));
        // The address is set before the picture behind it has arrived. The pixel checks below need
        // it painted, hence this second wait.
        QVERIFY(rig.waitFor([&] { return page->backdrop()->picture()->hasPicture(); }));

        // The picture shows the whole window, so points on a widget are mapped to the scope before
        // their pixel is read. The last argument of each colour check is the tolerance, and on a
        // mismatch the colour found is printed.
        const QImage shot = rig.shot(QStringLiteral("detail-film-%1x%2").arg(width).arg(height));
        // The play button is filled white, the page's foot is the background, the left edge of
        // the backdrop lies under the near-black shade.
        const QPoint play = page->playButton()->mapTo(rig.scope.get(), QPoint(8, page->playButton()->height() / 2));
        QVERIFY2(Screenshots::near(shot.pixelColor(play), Qt::white, 30), qPrintable(shot.pixelColor(play).name()));
        QVERIFY(Screenshots::near(shot.pixelColor(width / 2, height - 3), N3::bg(), 12));
        QVERIFY(Screenshots::near(shot.pixelColor(2, height / 4), QColor(10, 11, 15), 30));
        const QPoint card = page->factsCard()->mapTo(rig.scope.get(), QPoint(page->factsCard()->width() / 2, 6));
        QVERIFY2(Screenshots::near(shot.pixelColor(card), N3::surface(), 40), qPrintable(shot.pixelColor(card).name()));
    }
    // Qt Test finds the table by its name, so it may follow the slot it feeds.
    void withMetadata_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x720") << 1280 << 720;
        QTest::newRow("1920x1080") << 1920 << 1080;
    }

    // At 800 px the page takes its narrow layout: the card stays away, a smaller backdrop is
    // loaded, and the backdrop's height follows the width, 800 * 0.62 = 496.
    void narrowScreen()
    {
        DetailRig rig(true, QSize(800, 600));
        QPointer<DetailScreen> page = rig.open(matrix());
        QVERIFY(rig.waitFor([&] { return !page->loading(); }));
        QVERIFY(page->info());
        QVERIFY(page->factsCard()->isHidden()); // never beside a narrow header, even with a record
        QVERIFY(page->backdrop()->url().endsWith(QStringLiteral("/w780/matrixb.jpg")));
        QCOMPARE(page->backdrop()->height(), qRound(800 * 0.62));
        // Scrolling moves the backdrop up by half the offset and fades it.
        page->scroll()->verticalScrollBar()->setValue(100);
        QCOMPARE(page->backdrop()->y(), -50);
        // The fade is measured against the backdrop's height: at an offset of 100 it is 1 - 100 /
        // 496, about 0.80.
        QCOMPARE(page->backdrop()->visibility(), 1 - 100.0 / (800 * 0.62));
        rig.shot(QStringLiteral("detail-film-800x600-scrolled"));
    }

    // Covers the two actions that play nothing. The trailer's address goes to a launcher that
    // records it, and My List is worked with keys, so the path of the focus along the actions is
    // tested too.
    void trailerAndMyList()
    {
        DetailRig rig;
        QPointer<DetailScreen> page = rig.open(matrix());
        // info() is null until the record has come, and the key inside it is optional. Both have
        // to be there before the key is dereferenced below.
        QVERIFY(rig.waitFor([&] { return page->info() && page->info()->trailerKey; }));
        page->trailer();
        QCOMPARE(rig.links->opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/watch?v=") + *page->info()->trailerKey)});

        // OK on My List, twice, by keys from the first action.
        QCOMPARE(QApplication::focusWidget(), page->playButton());
        DetailButton *myList = page->findChild<DetailButton *>(QStringLiteral("detail-my-list"));
        // Goes right until My List has the focus, whatever stands in between. Checking that each
        // press moved the focus ends the test at the end of the row instead of looping for good.
        while (QApplication::focusWidget() != myList) {
            QWidget *before = QApplication::focusWidget();
            press(Qt::Key_Right);
            QVERIFY(QApplication::focusWidget() != before);
        }
        press(Qt::Key_Return);
        QCOMPARE(myList->label(), QStringLiteral("In My List"));
        // The label alone could change without anything being stored, so the viewer's list is
        // asked as well, under the film's key.
        QVERIFY(rig.state->viewers().inMyList(QStringLiteral("movie:603")));
        // The first press has to be over before the next one, or the second Return might not count
        // as a press of its own.
        QVERIFY(rig.waitFor([&] { return !myList->isPressed(); }));
        press(Qt::Key_Return);
        QCOMPARE(myList->label(), QStringLiteral("My List"));
        QVERIFY(!rig.state->viewers().inMyList(QStringLiteral("movie:603")));
    }

    // The point is saved before the page opens, so the label is expected at once, with no wait for
    // the movie database.
    void resumeAndStartOver()
    {
        DetailRig rig;
        rig.saveResume(QStringLiteral("movie:603"), 3'723'000, 8'160'000, 1000);
        QPointer<DetailScreen> page = rig.open(matrix());
        QCOMPARE(labelsOf(*page).mid(0, 2), (QStringList{"Resume 1:02:03", "Start over"}));
        QVERIFY(page->header()->resumeShown());
        press(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 1; }));
        // The saved 3,723,000 ms less the 45 s of rewind.
        QCOMPARE(rig.host->players[0].startAt, std::optional(std::chrono::milliseconds(3'678'000)));
        QCOMPARE(rig.host->players[0].playlist.size(), 1);
        QCOMPARE(rig.host->players[0].playlist[0].key, QStringLiteral("movie:603"));
        awaitTask(page->playMovie(true));
        QCOMPARE(rig.host->players.size(), 2);
        // Starting over hands the player no start time at all, which is not the same as a start at
        // 0.
        QCOMPARE(rig.host->players[1].startAt, std::nullopt);

        // A new point saved by the player shows without leaving the page.
        rig.saveResume(QStringLiteral("movie:603"), 30'000, 8'160'000, 2000);
        // Both the label worked out by the page and the one on the button are read: the button
        // must be refreshed when a point is saved, not just when the page opens.
        QCOMPARE(page->playLabel(), QStringLiteral("Resume 0:30"));
        QCOMPARE(page->playButton()->label(), QStringLiteral("Resume 0:30"));
    }

    // The record outranks the item: in the first row its 31 Mar 1999 replaces the item's 14 Nov
    // 2025. Without a trailer the one action is a disabled button with the date, or "Coming soon"
    // when the date can't be read. The ratings of 7.0 must not show up among the facts.
    void upcoming_data()
    {
        QTest::addColumn<MediaItem>("item");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("with a trailer")
            << MediaItem({.id = "603", .kind = MediaKind::movie, .name = "The Matrix", .tmdbId = 603, .rating = 7.0,
                          .upcoming = true, .releaseDate = "2025-11-14"})
            << QStringList{"Watch trailer"} << QStringList{"In cinemas 31 Mar 1999", "1999", "2h 16m", "Action",
                                                         "Science Fiction"};
        QTest::newRow("without, with a date")
            << MediaItem({.id = "77", .kind = MediaKind::movie, .name = "Soon Film", .rating = 7.0, .upcoming = true,
                          .releaseDate = "2025-11-14"})
            << QStringList{"(Coming 14 Nov 2025)"} << QStringList{"In cinemas 14 Nov 2025"};
        QTest::newRow("unreadable date")
            << MediaItem({.id = "78", .kind = MediaKind::movie, .name = "Soon Film", .upcoming = true,
                          .releaseDate = "TBA"})
            << QStringList{"(Coming soon)"} << QStringList{};
    }
    // Although a key is stored, a film that isn't out yet offers neither Play nor My List nor Fix
    // artwork; the full comparison of the action list proves their absence.
    void upcoming()
    {
        QFETCH(MediaItem, item);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, facts);
        DetailRig rig;
        QPointer<DetailScreen> page = rig.open(item);
        QVERIFY(rig.waitFor([&] { return !page->loading(); }));
        rig.settle();
        QCOMPARE(labelsOf(*page), actions);
        QCOMPARE(page->header()->factTexts(), facts);
    }

    // Takes one page through four outcomes of the dialog: no match, cancel, a failing server and a
    // match. The order matters: the page has no record until the last step, so the earlier ones
    // can show that they changed nothing.
    void fixArtwork()
    {
        DetailRig rig;
        // This title finds no record by itself, which leaves the page without one and gives the
        // dialog something to mend.
        const MediaItem item({.id = "5", .kind = MediaKind::movie, .name = "NL: Dark Matrix (1999)"});
        QPointer<DetailScreen> page = rig.open(item);
        QVERIFY(rig.waitFor([&] { return !page->loading(); }));
        QVERIFY(!page->info());

        // Opens the dialog, checks what it suggests, fills in both fields and ends it with Search
        // or Cancel. It returns nothing because QVERIFY leaves a function with a bare return.
        const auto ask = [&](const QString &title, const QString &year, bool search) {
            // The task runs until the dialog is answered, so it is detached; waiting for it here
            // would hold up the very lines that answer the dialog.
            detach(page->fixMatch(), QStringLiteral("Fix"));
            QWidget *dialog = nullptr;
            QVERIFY(rig.waitFor([&] {
                // Only a visible dialog counts, so one from an earlier call that is closed but
                // still in the widget tree isn't taken for the new one.
                for (QWidget *w : rig.scope->findChildren<QWidget *>(QStringLiteral("fix-artwork")))
                    dialog = w->isVisible() ? w : dialog;
                return dialog != nullptr;
            }));
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("fix-provider-name"))->text(),
                     QStringLiteral("Provider name: NL: Dark Matrix (1999)"));
            auto *titleField = dialog->findChild<TvTextField *>(QStringLiteral("fix-title"));
            auto *yearField = dialog->findChild<TvTextField *>(QStringLiteral("fix-year"));
            // The suggestion is the provider's name without its prefix, with the year moved to a
            // field of its own. It is the same on each call, so text typed into an earlier dialog
            // doesn't come back.
            QCOMPARE(titleField->text(), QStringLiteral("Dark Matrix"));
            QCOMPARE(yearField->text(), QStringLiteral("1999"));
            titleField->setText(title);
            yearField->setText(year);
            auto *button = dialog->findChild<FocusTile *>(search ? QStringLiteral("fix-search") : QStringLiteral("fix-cancel"));
            button->activate();
            rig.settle();
        };

        // No match: the message, and the page keeps what it had.
        ask(QStringLiteral("  Nothing Like It "), QStringLiteral("2001"), true);
        QVERIFY(rig.waitFor([&] { return !rig.host->messages.isEmpty(); }));
        QCOMPARE(rig.host->messages, QStringList{"No match found on TMDB."});
        QVERIFY(!page->info());

        // Cancel asks nothing.
        const qsizetype before = rig.tmdb.requests().size();
        ask(QStringLiteral("The Matrix"), QString(), false);
        rig.settle();
        QCOMPARE(rig.tmdb.requests().size(), before);

        // A failing search shows nothing and changes nothing.
        rig.tmdb.setMode(FakeTmdbServer::Mode::ServerError);
        ask(QStringLiteral("The Matrix"), QString(), true);
        // Cancel left the count as it was, so going above it proves that this search was really
        // sent.
        QVERIFY(rig.waitFor([&] { return rig.tmdb.requests().size() > before; }));
        // Nothing is meant to appear, so there is no condition to wait for; the pause gives the
        // error answer time to arrive and do any harm.
        QTest::qWait(50);
        rig.settle();
        // The one message is still that of the first search: a server error must not be reported
        // as no match.
        QCOMPARE(rig.host->messages.size(), 1);
        QVERIFY(!page->info());

        // A match: the new record on the page.
        rig.tmdb.setMode(FakeTmdbServer::Mode::Normal);
        // The year is given with a space after it on purpose; the query below must carry it
        // trimmed.
        ask(QStringLiteral("The Matrix"), QStringLiteral("1999 "), true);
        QVERIFY(rig.waitFor([&] { return page->info() != nullptr; }));
        QCOMPARE(page->info()->id, 603);
        // A search that finds something is followed by a request for the record itself. The last
        // request is therefore the film's and the one before it is the search, which holds the
        // year.
        QCOMPARE(rig.tmdb.requests().last().path.startsWith("/3/movie/603"), true);
        QCOMPARE(rig.tmdb.requests()[rig.tmdb.requests().size() - 2].query.queryItemValue(QStringLiteral("year")),
                 QStringLiteral("1999"));
        QCOMPARE(rig.host->messages.size(), 1);
        QVERIFY(page->header()->titleLabel()->text().contains(QStringLiteral("The Matrix")));
    }

    // The same match in the television form, worked by keys alone: from the action row into the
    // dialog, through its fields, to Search and back. No field is set and no button activated from
    // code, so a gap in the focus path fails here.
    void fixArtworkByKeys()
    {
        DetailRig rig(true, QSize(1280, 720), FormFactor::tv);
        QPointer<DetailScreen> page = rig.open(film("5", "NL: Dark Matrix (1999)"));
        QVERIFY(rig.waitFor([&] { return !page->loading(); }));
        QVERIFY(!page->info());
        DetailButton *fix = page->findChild<DetailButton *>(QStringLiteral("detail-fix-artwork"));
        // The arrow keys below count on starting from the first action, so the focus has to be
        // there already.
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == page->playButton(); }));
        while (QApplication::focusWidget() != fix) {
            QWidget *before = QApplication::focusWidget();
            press(Qt::Key_Right);
            QVERIFY(QApplication::focusWidget() != before);
        }
        press(Qt::Key_Return);
        // The field has the focus as a whole first. The line edit inside it gets the focus after
        // Return, which the next wait checks.
        QVERIFY(rig.waitFor([] { return QApplication::focusWidget()->objectName() == QStringLiteral("fix-title"); }));
        press(Qt::Key_Return); // opens the field for typing
        QVERIFY(rig.waitFor([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }));
        // Selects the suggested "Dark Matrix" so that the typed title replaces it instead of being
        // added to it.
        qobject_cast<QLineEdit *>(QApplication::focusWidget())->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("The Matrix"));
        rig.shot(QStringLiteral("detail-fix-artwork-tv"));
        // Goes down until a button has the focus. The limit of four presses keeps a focus that is
        // stuck in a field from looping, and the check of the name below then fails.
        for (int i = 0; i < 4 && !qobject_cast<DetailButton *>(QApplication::focusWidget()); ++i) {
            press(Qt::Key_Down);
            rig.settle();
        }
        // The button row may be entered on another button than Search; one step to the right must
        // then reach it.
        if (QApplication::focusWidget()->objectName() != QStringLiteral("fix-search"))
            press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("fix-search"));
        press(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return page->info() != nullptr; }));
        QCOMPARE(page->info()->id, 603);
        // Once the dialog has closed, the focus must be back on the button that opened it, or a
        // viewer with a remote would lose their place.
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == fix; }));
    }

    // The depth is 2 because the page lies on the one the stack already holds. Up from Play must
    // reach the back button and Down must return, since a remote has no other way there.
    void backCloses()
    {
        DetailRig rig;
        QPointer<DetailScreen> page = rig.open(matrix());
        QCOMPARE(rig.nav->depth(), 2);
        QVERIFY(QApplication::focusWidget() == page->playButton());
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), page->backButton());
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), page->playButton());
        press(Qt::Key_Escape);
        // Leaving the stack and being deleted are two moments, so they are waited for one after
        // the other. The QPointer turns null at the second.
        QVERIFY(rig.waitFor([&] { return rig.nav->depth() == 1; }));
        QVERIFY(rig.waitFor([&] { return page.isNull(); }));
    }

    // Back from a page opened from a card gives the focus back to the card.
    void backReturnsToTheOpener()
    {
        DetailRig rig;
        // Another tile first in the focus chain: where Qt's own choice would land.
        auto *first = new FocusTile(rig.nav->top());
        first->resize(200, 100);
        auto *opener = new FocusTile(rig.nav->top());
        opener->setObjectName(QStringLiteral("opener"));
        opener->setGeometry(0, 200, 200, 100);
        rig.scope->show();
        KitTest::activate(rig.scope.get());
        opener->setFocus();
        QCOMPARE(QApplication::focusWidget(), opener);
        // The static call is used because the window is already up and active, with the focus on
        // the opener. That focus at the time of the push is what the page has to give back.
        DetailScreen::open(rig.nav, matrix());
        // The focus must have left the opener first; otherwise Escape would go to the tile and not
        // to the new page.
        QVERIFY(rig.waitFor([&] { return rig.nav->depth() == 2 && QApplication::focusWidget() != opener; }));
        press(Qt::Key_Escape);
        QVERIFY(rig.waitFor([&] { return rig.nav->depth() == 1; }));
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == opener; }));
    }
};
LURO_TEST(TestDetailFilm)

// The series half: episodes, seasons, the movie database's season data and playback.
class TestDetailSeries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The episodes come from the panel and their names from the movie database. The test goes from
    // the merged first season to the second one by its chip, at two window sizes.
    void seasonsAndTiles()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        DetailRig rig(true, QSize(width, height));
        rig.setEpisodes(showWithStills());
        QPointer<DetailScreen> page = rig.open(series("1399", "Game of Thrones", 1399));
        QVERIFY(rig.waitFor([&] { return page->episodes() && !page->loading(); }));
        // The season's data is a request of its own that may come in after the episode list, so it
        // has its own wait. The real titles can be expected only from then on.
        QVERIFY(rig.waitFor([&] { return page->tmdbSeasons().value(1).size() == 3; }));
        EpisodeBlocks *blocks = page->episodeBlocks();
        QCOMPARE(blocks->chips().size(), 2);
        // The column holds the chosen season alone: three of the four episodes.
        QCOMPARE(blocks->column()->rowCount(), 3);
        QCOMPARE(page->dress(page->episodes()->at(0)).title, QStringLiteral("Winter Is Coming"));
        QCOMPARE(page->dress(page->episodes()->at(1)).title, QStringLiteral("The Kingsroad"));
        QCOMPARE(page->dress(page->episodes()->at(2)).title, QStringLiteral("Lord Snow"));
        // The two numbers have different sources: the record's 8 seasons win over the two the
        // panel has, while the episodes are counted from the panel's list.
        QCOMPARE(page->header()->seriesLabels(), (QStringList{"8 seasons", "4 episodes"}));
        QCOMPARE(labelsOf(*page), (QStringList{"Play S1 E1", "My List", "Fix artwork"}));
        QCOMPARE(rig.tmdbPaths().count(QStringLiteral("/3/tv/1399/season/1")), 1);

        const QImage shot = rig.shot(QStringLiteral("detail-series-%1x%2").arg(width).arg(height));
        // The chosen chip wears the accent; the first tile lies on the surface colour.
        FocusTile *chip = blocks->chips()[0];
        const QPoint inChip = chip->mapTo(rig.scope.get(), QPoint(6, chip->height() / 2));
        QVERIFY2(Screenshots::near(shot.pixelColor(inChip), N3::accent(), 40), qPrintable(shot.pixelColor(inChip).name()));
        // In the smaller window the first tile may lie below the visible part, or not be made at
        // all. Its colour is then left out, as a pixel outside the picture can't be read.
        if (FocusTile *tile = blocks->column()->tileAt(0); tile && tile->isVisible()) {
            const QRect box = tile->contentRectInHost();
            // The point lies 8 px in from the bottom right corner of the tile's content, mapped
            // from the skin's parent because the content box is given in that widget's
            // coordinates.
            const QPoint inTile = tile->skin()->parentWidget()->mapTo(rig.scope.get(), QPoint(box.right() - 8, box.bottom() - 8));
            if (QRect(QPoint(0, 0), shot.size()).contains(inTile))
                QVERIFY2(Screenshots::near(shot.pixelColor(inTile), N3::surface(), 30), qPrintable(shot.pixelColor(inTile).name()));
        }

        // The second season by its chip: another request, the panel's own data there.
        chip = blocks->chips()[1];
        // Choosing a chip must change the season and the rows and fetch that season's data, which
        // hadn't been needed before.
        chip->activate();
        rig.settle();
        QCOMPARE(page->season(), 2);
        QCOMPARE(blocks->column()->rowCount(), 1);
        QVERIFY(rig.waitFor([&] { return rig.tmdbPaths().contains(QStringLiteral("/3/tv/1399/season/2")); }));
        rig.shot(QStringLiteral("detail-series-season2-%1x%2").arg(width).arg(height));
    }
    void seasonsAndTiles_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x720") << 1280 << 720;
        QTest::newRow("1920x1080") << 1920 << 1080;
    }

    // The season is switched six times in a row, yet each of the two may be requested just once. A
    // request that is still under way has to count as made, not only one that has been answered.
    void oncePerSeason()
    {
        DetailRig rig;
        rig.setEpisodes(twoSeasons());
        QPointer<DetailScreen> page = rig.open(series("1399", "Game of Thrones", 1399));
        // Waits for the record and the episode list but not for the season data, so that the
        // switching can fall into the time before the answer.
        QVERIFY(rig.waitFor([&] { return page->info() && page->episodes(); }));
        // Chips chosen over and over while the first answers are on their way.
        for (int i = 0; i < 3; ++i) {
            page->chooseSeason(2);
            page->chooseSeason(1);
        }
        QVERIFY(rig.waitFor([&] { return page->tmdbSeasons().value(1).size() == 3; }));
        rig.settle();
        // A surplus request would come late, so a little more time passes before counting. The
        // exact count of 1 fails for a missing request as well as for a repeated one.
        QTest::qWait(50);
        QCOMPARE(rig.tmdbPaths().count(QStringLiteral("/3/tv/1399/season/1")), 1);
        QCOMPARE(rig.tmdbPaths().count(QStringLiteral("/3/tv/1399/season/2")), 1);
    }

    // Playback gets the whole series, not the season on show: 20 entries, with S2 E3 at 10 + 2 =
    // 12. A point saved after the page has loaded must also turn Play into Resume and bring up
    // Start over.
    void playsEveryEpisode()
    {
        DetailRig rig;
        rig.setEpisodes(twoSeasons());
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodes().has_value(); }));
        rig.saveResume(QStringLiteral("ep:series:55:203"), 40'000, 600'000, 5000);
        QCOMPARE(page->playButton()->label(), QStringLiteral("Resume S2 E3"));
        QCOMPARE(labelsOf(*page), (QStringList{"Resume S2 E3", "Start over", "My List", "Fix artwork"}));
        // The button offers an episode of season 2, but the season chosen on the page doesn't move
        // with it.
        QCOMPARE(page->season(), 1);
        page->playButton()->activate();
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 1; }));
        // This refers into the host's list, so it must not be read once another player has been
        // added; the second start below is read through the list again.
        const PlayerPage &played = rig.host->players[0];
        QCOMPARE(played.playlist.size(), 20);
        QCOMPARE(played.startIndex, 12);
        QCOMPARE(played.playlist[12].key, QStringLiteral("ep:series:55:203"));
        // 40 s less the 45 s of rewind is held at 0. It is still a given start, unlike the unset
        // one of Start over.
        QCOMPARE(played.startAt, std::optional(std::chrono::milliseconds(0)));
        // Start over ignores the point.
        page->findChild<DetailButton *>(QStringLiteral("detail-start-over"))->activate();
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 2; }));
        QCOMPARE(rig.host->players[1].startAt, std::nullopt);
        // Start over goes back to the beginning of the same episode, not to the first one of the
        // series.
        QCOMPARE(rig.host->players[1].startIndex, 12);
    }

    // The episode offered is the one with the latest saved point, or the first of the list when
    // there is none. The points are added one by one, so each comparison shows the effect of the
    // last change.
    void nextEpisodeTies()
    {
        DetailRig rig;
        rig.setEpisodes(twoSeasons());
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodes().has_value(); }));
        QCOMPARE(page->nextEpisode()->id, QStringLiteral("101"));
        rig.saveResume(QStringLiteral("ep:series:55:105"), 60'000, 600'000, 0); // no time: never wins
        QCOMPARE(page->nextEpisode()->id, QStringLiteral("101"));
        rig.saveResume(QStringLiteral("ep:series:55:207"), 60'000, 600'000, 7000);
        rig.saveResume(QStringLiteral("ep:series:55:104"), 60'000, 600'000, 7000);
        // 207 and 104 share the time 7000. The earlier one in the list wins, although 207 was
        // saved first.
        QCOMPARE(page->nextEpisode()->id, QStringLiteral("104"));
        rig.saveResume(QStringLiteral("ep:series:55:208"), 90'000, 600'000, 7001);
        // A single millisecond more is enough: 7001 beats 7000, whatever the place in the list.
        QCOMPARE(page->nextEpisode()->id, QStringLiteral("208"));
    }

    // After a failure the list stays unset, and the button words that as it does during loading
    // and stays disabled. The reason is given by the error label instead. My List needs no
    // episodes and remains usable.
    void failedLoad()
    {
        DetailRig rig(false);
        rig.panel.setMode(FakeXtreamServer::Mode::ServerError);
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodeError().has_value(); }));
        QVERIFY(page->episodeBlocks()->errorLabel()->isVisible());
        QVERIFY(page->episodeBlocks()->errorLabel()->text().startsWith(QStringLiteral("Couldn't load episodes: ")));
        QCOMPARE(page->playButton()->label(), QStringLiteral("Loading…"));
        QVERIFY(!page->playButton()->isEnabled());
        QCOMPARE(labelsOf(*page), (QStringList{"(Loading…)", "My List"}));
        QVERIFY(page->episodeBlocks()->chips().isEmpty());
    }

    // The source is taken away before the page opens. This ends in the same error state as a
    // failed load, but with a sentence of its own.
    void noVodSource()
    {
        DetailRig rig(false);
        rig.state->sources().setVodSource(nullptr);
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodeError().has_value(); }));
        QCOMPARE(*page->episodeError(), QStringLiteral("No film and series source is set up."));
    }

    // An empty answer is a successful load: the list is set but has no entries. The wait therefore
    // asks whether there is a list, not whether it holds anything.
    void emptyList()
    {
        DetailRig rig(false);
        rig.setEpisodes({});
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodes().has_value(); }));
        QCOMPARE(page->playButton()->label(), QStringLiteral("No episodes"));
        QCOMPARE(page->episodeBlocks()->column()->rowCount(), 0);
        QVERIFY(page->episodeBlocks()->chips().isEmpty());
    }

    // Closes the page while both servers still owe it an answer, then lets the panel's answer go.
    // Code that resumes after the page is gone must not touch it; a crash or a changed stack would
    // show that it did.
    void lateAnswersDropped()
    {
        DetailRig rig;
        rig.setEpisodes(twoSeasons());
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        rig.tmdb.setMode(FakeTmdbServer::Mode::Stall);
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(page->episodeBlocks()->loadingShown());
        // Gives the requests time to leave, so that there are answers on their way when the page
        // closes.
        QTest::qWait(100);
        page->findChild<FocusTile *>(QStringLiteral("detail-back"))->activate();
        QVERIFY(rig.waitFor([&] { return page.isNull(); }));
        rig.panel.releaseHeld();
        // The released answer needs the loop to run before it can reach what is left of the page's
        // tasks.
        QTest::qWait(200);
        rig.settle();
        QCOMPARE(rig.nav->depth(), 1);
    }

    // Walks a season of 60 episodes by keys and checks that the column doesn't build a tile per
    // row, that the focus still reaches the last one, and that Return plays the episode it stands
    // on.
    void keysThroughTheEpisodes()
    {
        DetailRig rig(false, QSize(1280, 720));
        // The page follows the focus at once, so the rows in view are those around the focus
        // however fast the keys come (an animated follow lags by a varying number of rows).
        rig.kit.ui().setTimeScale(0);
        QList<PanelEpisode> many;
        for (int n = 1; n <= 60; ++n)
            many << PanelEpisode{.id = QString::number(n), .season = 1, .number = n, .title = QStringLiteral("Episode title %1").arg(n)};
        rig.setEpisodes(many);
        QPointer<DetailScreen> page = rig.open(series("55", "My Show"));
        QVERIFY(rig.waitFor([&] { return page->episodes().has_value(); }));
        rig.settle();
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == page->playButton(); }));
        EpisodeColumn *column = page->episodeBlocks()->column();
        // At the start fewer than 12 tiles may exist for the 60 rows.
        QVERIFY(column->tilesMade() < 12);
        // Down through every tile; tiles are made for the rows in view only.
        for (int i = 0; i < 70; ++i) {
            press(Qt::Key_Down);
            rig.settle();
        }
        QCOMPARE(QApplication::focusWidget(), column->tileAt(59));
        // Made for the rows in view and those around the focus, reused for the rest.
        QVERIFY2(column->tilesMade() <= 20, qPrintable(QString::number(column->tilesMade())));
        press(Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return rig.host->players.size() == 1; }));
        // Index 59 is the sixtieth episode. A reused tile that kept its former row would start
        // another one.
        QCOMPARE(rig.host->players[0].startIndex, 59);
        // The player closes at once in the recording host, so this Escape is for the series page
        // itself.
        press(Qt::Key_Escape);
        QVERIFY(rig.waitFor([&] { return page.isNull(); }));
    }
};
LURO_TEST(TestDetailSeries)

#include "tst_detail_screen.moc"
