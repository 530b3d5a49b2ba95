/*
 * Runs the browse page against a fake panel and checks what it shows while loading, filtering,
 * sorting, searching, editing My List, changing width and refreshing. A test builds a rig, stores
 * the view, sets what the panel serves and how it answers, and then opens the page, since opening
 * starts the load. Timers and clock move by hand, so a pause such as the 450 ms before a search
 * can be checked to the millisecond. What depends on the panel's answer is polled with waitFor
 * instead, and settle() lets queued work finish before a check.
 */
#include "browse_rig.h"

#include "support/test_registry.h"

#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/films/browse_grid.h"
#include "ui/screens/films/browse_rules.h"
#include "ui/screens/films/browse_views.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/home/view_picker.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The panel's films: one category per name with that many titles.
void serveFilms(BrowseRig &rig, const QList<ServedCategory> &films)
{
    rig.serve(films, {});
}

// The dialog shown over the page, if any.
OverlayDialog *dialogOf(BrowseRig &rig)
{
    // Null while no such dialog is open, which the helper and the tests use as their wait
    // condition.
    return rig.scope->findChild<OverlayDialog *>(QStringLiteral("my-list-dialog"));
}

// Runs the retries of a failing first load until the page shows the error.
bool failedLoadShown(BrowseRig &rig, BrowseScreen *page)
{
    // The retries wait on the manual timers, so each poll moves them 2 seconds on; without that
    // the page would stay at its spinner until the wait gives up.
    return rig.waitFor([&] {
        rig.timers.advance(2s);
        return page->bodyKind() == QLatin1String("error");
    }, 15000);
}

// Waits for the dialog, finds the button by its object name and presses it. The dialog opens from
// a detached task, so it need not be there yet when this is called. A failed check returns from
// this helper and is recorded against the test that called it.
void answerDialog(BrowseRig &rig, const QString &button)
{
    QVERIFY(rig.waitFor([&] { return dialogOf(rig) != nullptr; }));
    auto *choice = dialogOf(rig)->findChild<QWidget *>(button);
    QVERIFY(choice);
    // The dialog's choices are either push buttons or focus tiles. What is not a push button is
    // cast unchecked, so a name passed here must belong to one of the two.
    if (auto *push = qobject_cast<QPushButton *>(choice))
        push->click();
    else
        static_cast<FocusTile *>(choice)->activate();
    rig.settle();
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row
// with a rig of its own. Tests that need a second starting state, such as a failing panel, build a
// second rig instead of reusing the first.
class TestBrowseScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Idle and loading show the spinner and start the load; a failure shows the message and
    // "Try again", which loads again.
    void loadStates()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 5}});
        // The panel holds its replies so that the loading state lasts long enough to be seen; with
        // a normal panel the load could be over before the first check.
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        QCOMPARE(rig.state->catalogues().stateOf(MediaKind::movie), LoadState::idle);
        // Opened without waiting, because the held load can reach neither loaded nor failed until
        // the panel lets go.
        BrowseScreen *page = rig.open(MediaKind::movie, false);
        QCOMPARE(page->bodyKind(), QStringLiteral("spinner"));
        QVERIFY(rig.waitFor([&] { return rig.state->catalogues().stateOf(MediaKind::movie) == LoadState::loading; }));
        QCOMPARE(page->bodyKind(), QStringLiteral("spinner"));
        QVERIFY(!page->chipsShown());
        // The count stays hidden while loading, so that no number is shown for a list that is not
        // there yet.
        QVERIFY(page->countLabel()->isHidden());
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.panel.releaseHeld();
        QVERIFY(rig.waitFor([&] { return page->bodyKind() == QLatin1String("grid"); }));
        QVERIFY(page->chipsShown());
        QCOMPARE(page->countLabel()->text(), QStringLiteral("5"));

        BrowseRig failing;
        failing.setView(MediaKind::movie, QStringLiteral("grid"));
        failing.panel.setMode(FakeXtreamServer::Mode::ServerError);
        BrowseScreen *failed = failing.open(MediaKind::movie, false);
        QVERIFY(failedLoadShown(failing, failed));
        QVERIFY(!failed->bodyText().isEmpty());
        // The technical prefix is cut from the message before it is shown; errorTexts covers the
        // exact rule.
        QVERIFY(!failed->bodyText().contains(QStringLiteral("Exception: ")));
        QCOMPARE(failed->retryButton()->label(), QStringLiteral("Try again"));
        // The panel has to answer normally before the press, or the new load would fail like the
        // first.
        failing.panel.setMode(FakeXtreamServer::Mode::Normal);
        serveFilms(failing, {{QStringLiteral("Drama"), 2}});
        failed->retryButton()->activate();
        QVERIFY(failing.waitFor([&] { return failed->bodyKind() == QLatin1String("grid"); }));
        QCOMPARE(failed->countLabel()->text(), QStringLiteral("2"));
    }

    // A missing and an empty message both give the fallback text. The prefix is taken off once and
    // not repeatedly, so "Exception: Exception: x" becomes "Exception: x".
    void errorTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Failed to load");
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("Failed to load");
        QTest::newRow("plain") << std::optional<QString>(QStringLiteral("No route")) << QStringLiteral("No route");
        QTest::newRow("first only") << std::optional<QString>(QStringLiteral("Exception: Exception: x"))
                                    << QStringLiteral("Exception: x");
    }
    void errorTexts()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(QString, shown);
        QCOMPARE(BrowseRules::loadError(message), shown);
    }

    // The list is filtered and sorted once per change of chip, sort, catalogue or My List, not
    // on other changes of the state; the count follows the shown list.
    void oneComputationPerChange()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 4}, {QStringLiteral("Drama"), 3}});
        BrowseScreen *page = rig.open();
        // Opening the page computes the list as well, so the counts below are measured from here
        // and not from zero.
        const int start = page->itemsComputed();
        QCOMPARE(page->countLabel()->text(), QStringLiteral("7"));
        // Five notifications with nothing changed in the catalogue, chip, sort or My List must
        // leave the computed list alone.
        for (int n = 0; n < 5; ++n)
            rig.state->notifyListeners();
        rig.settle();
        QCOMPARE(page->itemsComputed(), start);

        // Drama is the second category served and has the id f1, so this filter takes the count
        // from 4 + 3 = 7 down to 3.
        page->chip(QStringLiteral("chip-f1"))->activate();
        rig.settle();
        QCOMPARE(page->itemsComputed(), start + 1);
        QCOMPARE(page->countLabel()->text(), QStringLiteral("3"));
        QVERIFY(chipFaceOf(page->chip(QStringLiteral("chip-f1")))->isSelected());
        QVERIFY(!chipFaceOf(page->chip(QStringLiteral("chip-all")))->isSelected());

        // A new sort costs one more computation and keeps the chip's filter, so the three Drama
        // titles remain and no Action title comes back.
        awaitTask(page->chooseSort(VodSort::az));
        rig.settle();
        QCOMPARE(page->itemsComputed(), start + 2);
        QCOMPARE(rig.shownNames(), (QStringList{QStringLiteral("Drama 1"), QStringLiteral("Drama 2"), QStringLiteral("Drama 3")}));
        QCOMPARE(page->sortButton()->label(), QStringLiteral("A–Z"));

        // Choosing the chip in force again keeps it.
        page->chip(QStringLiteral("chip-f1"))->activate();
        rig.settle();
        QCOMPARE(page->group(), std::optional<QString>(QStringLiteral("f1")));
        // Still start + 2: one for the chip and one for the sort, none for the repeated press.
        QCOMPARE(page->itemsComputed(), start + 2);
    }

    // "a" searches nothing; "ab" searches 450 ms after the change; back to "a" brings the chips
    // back at once; one character between spaces searches nothing.
    void searchAfterPause()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Abba"), 3}, {QStringLiteral("Zed"), 2}});
        BrowseScreen *page = rig.open();
        rig.type(QStringLiteral("a"));
        rig.timers.advance(1000ms);
        QVERIFY(rig.searched.isEmpty());
        // The length that counts is the one without the outer spaces: " b " has three characters
        // but one that can be searched, so it stays below the minimum of two.
        rig.type(QStringLiteral(" b "));
        rig.timers.advance(1000ms);
        QVERIFY(rig.searched.isEmpty());

        rig.type(QStringLiteral("ab"));
        // Stops 1 ms short of the 450 ms pause to show that nothing is sent early; the next
        // millisecond sends the query.
        rig.timers.advance(449ms);
        QVERIFY(rig.searched.isEmpty());
        rig.timers.advance(1ms);
        rig.settle();
        QCOMPARE(rig.searched, QStringList{QStringLiteral("ab")});
        QVERIFY(rig.waitFor([&] { return page->results().has_value(); }));
        QVERIFY(!page->chipsShown());
        QCOMPARE(page->countLabel()->text(), QString::number(page->results()->size()));
        // The three Abba titles match "ab" and the two Zed titles do not. The count now follows
        // the results instead of the catalogue.
        QCOMPARE(page->countLabel()->text(), QStringLiteral("3"));
        QVERIFY(page->clearButton()->isVisibleTo(page));

        rig.type(QStringLiteral("a"));
        // Checked with no timer moved and no settling: a query that is too short drops the results
        // within the change itself, and the count returns to 3 + 2 = 5.
        QVERIFY(!page->results());
        QVERIFY(page->chipsShown());
        QCOMPARE(page->countLabel()->text(), QStringLiteral("5"));

        // Clear empties the field and ends the search.
        rig.type(QStringLiteral("zed"));
        rig.timers.advance(450ms);
        QVERIFY(rig.waitFor([&] { return page->results().has_value(); }));
        // Clearing goes through the field, so it ends the search by the same path as deleting the
        // text.
        page->clearButton()->click();
        rig.settle();
        QVERIFY(page->searchField()->text().isEmpty());
        QVERIFY(!page->results());
        QVERIFY(page->chipsShown());
    }

    // A slow answer for "star" that comes after "start" has begun is dropped; a failed search
    // leaves the results as they were.
    void staleAnswerDropped()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Star"), 2}});
        BrowseScreen *page = rig.open();
        // Set after the page is open and before the first query, so both searches below are held
        // and the test decides the order of their answers.
        rig.holdSearches = true;
        rig.type(QStringLiteral("star"));
        rig.timers.advance(450ms);
        // The first search has been sent and is unanswered when the text changes. The second pause
        // then sends another, which leaves two under way at once.
        rig.type(QStringLiteral("start"));
        rig.timers.advance(450ms);
        QCOMPARE(rig.searched, (QStringList{QStringLiteral("star"), QStringLiteral("start")}));
        const MediaItem one = film(QStringLiteral("1"), QStringLiteral("Star 1"));
        // The late answer carries two titles, so taking it by mistake would give the page results.
        // They must stay unset until the query now in the field is answered.
        rig.answer(QStringLiteral("star"), {one, film(QStringLiteral("2"), QStringLiteral("Star 2"))});
        QVERIFY(!page->results());
        rig.answer(QStringLiteral("start"), {});
        // An empty answer is still an answer: the results are set but hold nothing, which is what
        // shows "No matches" instead of the catalogue.
        QVERIFY(page->results());
        QVERIFY(page->results()->isEmpty());
        QCOMPARE(page->bodyText(), QStringLiteral("No matches"));
    }

    // The state's search folds case and accents and keeps other scripts, so such titles are
    // found; a query that matches nothing shows "No matches".
    void foldedQueriesFindTitles()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Amélie"), 1}, {QStringLiteral("東京物語"), 1}, {QStringLiteral("Other"), 1}});
        BrowseScreen *page = rig.open();
        // Types a query, lets its pause run out and returns the names found. The names are copied
        // before the field is emptied, because emptying it drops the results. That reset also
        // keeps the next call's wait from being met by the results of this one.
        const auto searchFor = [&](const QString &query) {
            rig.type(query);
            rig.timers.advance(450ms);
            rig.waitFor([&] { return page->results().has_value(); });
            QStringList names;
            for (const MediaItem &item : page->results().value_or(QList<MediaItem>()))
                names << item.name();
            rig.type(QString());
            return names;
        };
        QCOMPARE(searchFor(QStringLiteral("AMÉLIE")), QStringList{QStringLiteral("Amélie 1")});
        QCOMPARE(searchFor(QStringLiteral("amelie")), QStringList{QStringLiteral("Amélie 1")});
        // Two characters are enough to search in this script too, and they match the start of a
        // longer title.
        QCOMPARE(searchFor(QStringLiteral("東京")), QStringList{QStringLiteral("東京物語 1")});
        QCOMPARE(searchFor(QStringLiteral("qqq")), QStringList{});
    }

    // With the rating sort, a rating that arrives later moves its title at the next rebuild
    // after the minute.
    void ratingOrderWithinAMinute()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Film"), 3}});
        BrowseScreen *page = rig.open();
        awaitTask(page->chooseSort(VodSort::rating));
        rig.settle();
        const QStringList before = rig.shownNames();
        const QList<MediaItem> items = page->shownList();
        // The last title is the one to rate, so that its move to the front cannot be mistaken for
        // the order it already had.
        const MediaItem last = items.last();
        TmdbInfo info;
        info.id = 77;
        info.title = last.name();
        info.rating = 9.1;
        rig.state->metadata().save(last, info);
        rig.state->notifyListeners();
        // The rating is stored and the page has been notified, but the minute is not over, so the
        // order on screen holds still.
        QCOMPARE(rig.shownNames(), before);
        // The clock alone moves, past the minute by one second. No timer rebuilds the list here;
        // the notification that follows does.
        rig.clock.advance(61s);
        rig.state->notifyListeners();
        QCOMPARE(rig.shownNames().first(), last.name());
    }

    // The My List chip, the dialog (Cancel, Back, confirm) and its snack bars.
    void myList()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 3}});
        BrowseScreen *page = rig.open();
        page->chip(QStringLiteral("chip-my-list"))->activate();
        rig.settle();
        // With no title in My List the chip still takes effect and shows a hint on how to add one,
        // not the text for an empty catalogue.
        QCOMPARE(page->bodyKind(), QStringLiteral("empty"));
        QCOMPARE(page->bodyText(), QStringLiteral("My List is empty. Hold or right-click a title to add it."));

        page->chip(QStringLiteral("chip-all"))->activate();
        rig.settle();
        const MediaItem second = page->shownList().at(1);
        // Started detached, because the test has to go on and press the dialog's button while the
        // action waits for it.
        detach(page->showMyListAction(second), QStringLiteral("test"));
        answerDialog(rig, QStringLiteral("my-list-cancel"));
        QVERIFY(!rig.state->viewers().inMyList(second.key()));
        // Cancelling changes nothing and says nothing; a snack bar appears after a confirmed
        // change.
        QVERIFY(rig.host->messages.isEmpty());

        detach(page->showMyListAction(second), QStringLiteral("test"));
        QVERIFY(rig.waitFor([&] { return dialogOf(rig) != nullptr; }));
        // Confirm holds the focus when the dialog opens, so the Escape key below is sent to a
        // widget inside the dialog and has to close it from there.
        QCOMPARE(dialogOf(rig)->findChild<QWidget *>(QStringLiteral("my-list-confirm"))->hasFocus(), true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.state->viewers().inMyList(second.key()));
        QVERIFY(rig.host->messages.isEmpty());

        detach(page->showMyListAction(second), QStringLiteral("test"));
        answerDialog(rig, QStringLiteral("my-list-confirm"));
        QVERIFY(rig.state->viewers().inMyList(second.key()));
        // The whole list of messages is compared, which also shows that the two dismissed dialogs
        // before this one left none.
        QCOMPARE(rig.host->messages, QStringList{QStringLiteral("Added to My List")});

        // The chip takes the press once the flash of its first one is over.
        QTRY_VERIFY(!page->chip(QStringLiteral("chip-my-list"))->isPressed());
        page->chip(QStringLiteral("chip-my-list"))->activate();
        rig.settle();
        QCOMPARE(rig.shownNames(), QStringList{second.name()});
        QCOMPARE(page->countLabel()->text(), QStringLiteral("1"));

        // The same action on a title already in the list removes it; the confirm button serves
        // both directions.
        detach(page->showMyListAction(second), QStringLiteral("test"));
        answerDialog(rig, QStringLiteral("my-list-confirm"));
        QVERIFY(!rig.state->viewers().inMyList(second.key()));
        QCOMPARE(rig.host->messages.last(), QStringLiteral("Removed from My List"));
        // The My List chip is still chosen, so removing its one title empties the page at once,
        // without another press.
        QCOMPARE(page->bodyKind(), QStringLiteral("empty"));
    }

    // With nothing added, an empty catalogue shows the add-source panel; a search without hits
    // still shows "No matches".
    void addSourceOrNoMatches()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        // Leaves the state with an empty source and no film source, the case in which nothing has
        // been added. The next rig has a source whose lists are empty, and that must not bring up
        // the add-source panel.
        QVERIFY(awaitTask(rig.state->sources().activateEmpty()).ok());
        rig.state->sources().setVodSource(nullptr);
        BrowseScreen *page = rig.open();
        QVERIFY(rig.state->catalogues().nothingAddedYet());
        QVERIFY(rig.waitFor([&] { return page->bodyKind() == QLatin1String("offer"); }));
        // A running search outranks the add-source panel: once there are results, even empty ones,
        // the page speaks about the query.
        rig.type(QStringLiteral("zz"));
        rig.timers.advance(450ms);
        QVERIFY(rig.waitFor([&] { return page->results().has_value(); }));
        QCOMPARE(page->bodyText(), QStringLiteral("No matches"));

        BrowseRig other;
        other.setView(MediaKind::movie, QStringLiteral("grid"));
        // Here a source exists and answers with empty lists, so the page says that nothing is here
        // yet instead of offering to add a source.
        other.panel.setMode(FakeXtreamServer::Mode::EmptyLists);
        BrowseScreen *empty = other.open();
        QCOMPARE(empty->bodyText(), QStringLiteral("Nothing here yet"));
    }

    // Zodovad replaces the page once the kind is loaded (a failure shows the page's error); the
    // cabinet shows whatever the load state.
    void zodovadAndCabinet()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("cascade"), QStringLiteral("classic"));
        // Confirms that the stored view and look resolve to the cascade, so the page's own layout
        // below is due to the load state and not to the setting.
        QCOMPARE(vodViewOf(rig.state->settings(), MediaKind::movie), QStringLiteral("cascade"));
        serveFilms(rig, {{QStringLiteral("Action"), 2}});
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        BrowseScreen *page = rig.open(MediaKind::movie, false);
        // Until the titles are there the page keeps its own layout, which has the spinner; the
        // cascade takes over after the load.
        QCOMPARE(page->shown(), BrowseScreen::Shown::own);
        QCOMPARE(page->bodyKind(), QStringLiteral("spinner"));
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.panel.releaseHeld();
        QVERIFY(rig.waitFor([&] { return page->shown() == BrowseScreen::Shown::cascade; }));
        QCOMPARE(page->special()->objectName(), QStringLiteral("vod-cascade-movie"));

        BrowseRig failing;
        failing.setView(MediaKind::movie, QStringLiteral("cascade"), QStringLiteral("classic"));
        failing.panel.setMode(FakeXtreamServer::Mode::ServerError);
        BrowseScreen *failed = failing.open(MediaKind::movie, false);
        QVERIFY(failedLoadShown(failing, failed));
        // After a failure the page also stays in its own layout, because that is where the message
        // and the retry button are.
        QCOMPARE(failed->shown(), BrowseScreen::Shown::own);

        BrowseRig cabinet;
        cabinet.setView(MediaKind::series, QStringLiteral("cabinet"));
        // The panel holds its replies throughout, so the cabinet is seen to appear with no series
        // loaded.
        cabinet.panel.setMode(FakeXtreamServer::Mode::Held);
        BrowseScreen *shelf = cabinet.open(MediaKind::series, false);
        QCOMPARE(shelf->shown(), BrowseScreen::Shown::cabinet);
        QCOMPARE(shelf->special()->objectName(), QStringLiteral("cabinet-series"));
        // Back to this page's own layout, its state kept.
        cabinet.setView(MediaKind::series, QStringLiteral("grid"));
        QCOMPARE(shelf->shown(), BrowseScreen::Shown::own);
        // Whatever the panel still holds is let go before the rig is destroyed.
        cabinet.panel.setMode(FakeXtreamServer::Mode::Normal);
        cabinet.panel.releaseHeld();
    }

    // The widths at which the header, the split and the list's preview change.
    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fieldInHeader");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("listPreview");
        QTest::newRow("439") << 439 << false << true << false << false;
        QTest::newRow("440") << 440 << false << false << false << false;
        QTest::newRow("699") << 699 << false << false << false << false;
        QTest::newRow("700") << 700 << false << false << false << true;
        QTest::newRow("839") << 839 << false << false << false << true;
        QTest::newRow("840") << 840 << false << false << true << true;
        QTest::newRow("1449") << 1449 << false << false << true << true;
        QTest::newRow("1450") << 1450 << true << false << true << true;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(bool, fieldInHeader);
        QFETCH(bool, compact);
        QFETCH(bool, split);
        QFETCH(bool, listPreview);
        BrowseRig rig(QSize(width, 720));
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 6}});
        BrowseScreen *page = rig.open();
        // Makes sure the window really took the width of the row; otherwise the flags below would
        // be checked at some other width.
        QCOMPARE(rig.scope->width(), width);
        QCOMPARE(page->fieldInHeader(), fieldInHeader);
        QCOMPARE(page->viewButton()->compact(), compact);
        QCOMPARE(page->sortButton()->compact(), compact);
        // In the grid a preview exists exactly when the page is split, so its presence stands for
        // the split.
        QCOMPARE(page->view()->preview() != nullptr, split);
        if (split) {
            // 11 to 9 of the width left after the gap.
            auto *poster = static_cast<BrowsePosterView *>(page->view());
            // The 8 pixel gap is taken off first. For a view 808 wide that leaves 800, of which
            // the grid should have 11/20, or 440; the tolerance of 0.02 accepts widths between 424
            // and 456, enough for rounding. The cast above relies on the page being in its grid
            // view.
            const double share = double(poster->grid()->width()) / (poster->width() - qRound(8.0));
            QVERIFY2(std::abs(share - 11.0 / 20) < 0.02, qPrintable(QString::number(share)));
        }
        rig.setView(MediaKind::movie, QStringLiteral("list"));
        QCOMPARE(page->bodyKind(), QStringLiteral("list"));
        QCOMPARE(page->view()->preview() != nullptr, listPreview);
        // Searching keeps the list's preview but never splits the grid.
        rig.type(QStringLiteral("action"));
        rig.timers.advance(450ms);
        // The results' view is made a turn after the results arrive.
        QVERIFY(rig.waitFor([&] { return page->results().has_value() && page->view(); }));
        QCOMPARE(page->view()->preview() != nullptr, listPreview);
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        // The search is still in force here, so even the rows from 840 up, whose grid was split
        // before, must have no preview now.
        QVERIFY(page->view()->preview() == nullptr);
    }

    // The Back button shows only with the basic home layout and runs the page's back action.
    void backButton()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        BrowseScreen *page = rig.open();
        // Asks whether the button would show if the page did, so the result does not depend on the
        // window itself being visible.
        QVERIFY(!page->backButton()->isVisibleTo(page));
        awaitTask(rig.state->settings().browse().setDashboardLayout(QStringLiteral("basic")));
        // The layout is stored directly in the settings, so the page has to be told to look again.
        rig.state->notifyListeners();
        QVERIFY(page->backButton()->isVisibleTo(page));
        page->backButton()->click();
        QCOMPARE(rig.backs, 1);
    }

    // A category that goes with a refresh keeps its filter, marks no chip and shows
    // "Nothing here yet" until another chip is chosen.
    void vanishedCategory()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 2}, {QStringLiteral("Drama"), 2}});
        BrowseScreen *page = rig.open();
        page->chip(QStringLiteral("chip-f1"))->activate();
        rig.settle();
        // The new catalogue has one category, so f1 disappears, and Action grows from 2 titles to
        // 3, which tells the new list from the old one later.
        serveFilms(rig, {{QStringLiteral("Action"), 3}});
        page->refreshButton()->click();
        // The filter still asks for f1, which no title has any more, so the arrival of the new
        // catalogue shows as an empty page.
        QVERIFY(rig.waitFor([&] { return page->bodyKind() == QLatin1String("empty"); }));
        QCOMPARE(page->bodyText(), QStringLiteral("Nothing here yet"));
        QCOMPARE(page->group(), std::optional<QString>(QStringLiteral("f1")));
        // A chip that does not exist comes back as null; no other chip may appear chosen in its
        // place.
        QVERIFY(!page->chip(QStringLiteral("chip-f1")));
        for (FocusTile *chip : page->chips())
            QVERIFY(!chipFaceOf(chip)->isSelected());
        page->chip(QStringLiteral("chip-all"))->activate();
        rig.settle();
        // Three and not two: the refresh had brought the new titles in, and the old filter was
        // what hid them.
        QCOMPARE(page->countLabel()->text(), QStringLiteral("3"));
    }

    // Refresh presses while a refresh of this page runs start nothing; a failed refresh keeps
    // the titles, shows nothing and reaches no crash report.
    void refreshRunsOnce()
    {
        BrowseRig rig;
        rig.setView(MediaKind::movie, QStringLiteral("grid"));
        serveFilms(rig, {{QStringLiteral("Action"), 4}});
        BrowseScreen *page = rig.open();
        int reported = 0;
        // Counts the errors that escape from detached tasks. The sink refers to a local variable,
        // so it is taken out again before the test returns.
        setDetachedErrorSink([&reported](const std::exception_ptr &) { ++reported; });
        // Counts the requests for the film list alone, so that other calls to the panel do not
        // disturb the totals.
        const auto listRequests = [&] {
            int n = 0;
            for (const FakeXtreamServer::Request &r : rig.panel.requests())
                n += r.action() == QLatin1String("get_vod_streams");
            return n;
        };
        const int before = listRequests();
        const quint64 version = rig.state->catalogues().catalogVersion(MediaKind::movie);
        // Holding the reply keeps the first refresh running during the 30 presses, so the other 29
        // fall within it.
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        for (int n = 0; n < 30; ++n) {
            page->refreshButton()->click();
            rig.settle();
        }
        QVERIFY(rig.waitFor([&] { return listRequests() == before + 1; }));
        rig.settle();
        // The wait above ends at the first request; this second look after settling shows that no
        // further one was queued behind it.
        QCOMPARE(listRequests(), before + 1);
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.panel.releaseHeld();
        // The version changes when the refreshed catalogue is in place, which marks the end of
        // this refresh even though the titles are the same.
        QVERIFY(rig.waitFor([&] { return rig.state->catalogues().catalogVersion(MediaKind::movie) != version; }));
        rig.settle();

        // A press after it ended starts one more; it fails and the titles stay.
        rig.panel.setMode(FakeXtreamServer::Mode::ServerError);
        page->refreshButton()->click();
        QVERIFY(rig.waitFor([&] {
            rig.timers.advance(2s);
            // The first refresh made request before + 1. The failing one is tried three times,
            // giving before + 2, + 3 and + 4, and its retries need the timers moved on.
            return listRequests() >= before + 4;
        }, 15000));
        // Gives the failed refresh time to end, so that the next press is not taken for one made
        // during it.
        rig.timers.advance(10s);
        rig.settle();
        QCOMPARE(page->bodyKind(), QStringLiteral("grid"));
        QCOMPARE(page->countLabel()->text(), QStringLiteral("4"));
        QCOMPARE(reported, 0);
        page->refreshButton()->click();
        // A fifth request shows that a failure also frees the button; if the refresh still counted
        // as running, this press would start nothing.
        QVERIFY(rig.waitFor([&] { return listRequests() >= before + 5; }));
        setDetachedErrorSink({});
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.timers.advance(10s);
    }
};
LURO_TEST(TestBrowseScreen)

#include "tst_browse_screen.moc"
