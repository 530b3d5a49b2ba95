/*
 * Drives the whole cascade page with keys, taps, the shell's Back and changes of the catalogue,
 * and checks where the user ends up and what was asked of the panel. VodRig holds the state and
 * the page. A test fills a catalogue, opens a view, sends keys with press() or vodPressAll(), and
 * reads back the zone, the group and title index and the name of the focused tile. Details load
 * only after a wait on the rig's clock, which a test moves with advance(), and the fake panel's
 * answers are then awaited with waitFor().
 */
#include "vod_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/vod_cascade_details.h"
#include "ui/screens/films/vod_cascade_parts.h"
#include "ui/screens/root/program_shell_services.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

using Zone = VodCascadeView::Zone;

// Words instead of numbers, so that a failing row of the key table says which zone it ended in.
// The line after the switch is reached only by a value that no case names.
QString vodZoneName(Zone zone)
{
    switch (zone) {
    case Zone::browse: return QStringLiteral("browse");
    case Zone::presentation: return QStringLiteral("presentation");
    case Zone::titles: return QStringLiteral("titles");
    case Zone::details: return QStringLiteral("details");
    }
    return {};
}

// "U D L R E" as keys.
void vodPressAll(VodRig &rig, const QString &keys)
{
    // A letter alone is one press and a number after it repeats it: "R D35" is Right once, then
    // Down 35 times. Letters run together, as in "DD", give a count of 0, so the blanks matter.
    // Whatever is not U, D, L or R becomes Escape.
    for (const QString &k : keys.split(u' ', Qt::SkipEmptyParts)) {
        int times = 1;
        QString name = k;
        if (k.size() > 1) {
            times = k.mid(1).toInt();
            name = k.left(1);
        }
        const Qt::Key key = name == QLatin1String("U")   ? Qt::Key_Up
                            : name == QLatin1String("D") ? Qt::Key_Down
                            : name == QLatin1String("L") ? Qt::Key_Left
                            : name == QLatin1String("R") ? Qt::Key_Right
                                                         : Qt::Key_Escape;
        rig.press(key, times);
    }
}

// The object name of a movie's tile, as focusName() reports it. The number is the title's place in
// the catalogue, which in a smaller group is not its index.
QString vodTitle(int n)
{
    return QStringLiteral("vod-title-") + vodTitleKey(MediaKind::movie, n);
}

} // namespace

class TestVodCascadeView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every key in every zone: the zone it ends in, the group and title and who has the focus.
    void zoneKeyTable_data()
    {
        QTest::addColumn<QString>("presentation");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("title");
        QTest::addColumn<QString>("focus");
        // Group 0 is All and group 1 is My List. The last group, c3, has index 5, so the
        // categories begin at index 3.
        const QString all = QStringLiteral("vod-group-null");
        const QString std = QStringLiteral("standard");
        const QString shelf = QStringLiteral("shelf");
        const QString picker = QStringLiteral("cascade-presentation-picker");
        const QString primary = QStringLiteral("vod-primary-action");
        QTest::newRow("first focus on All") << std << "" << "browse" << 0 << 0 << all;
        QTest::newRow("browse Up on All: View") << std << "U" << "presentation" << 0 << 0 << picker;
        QTest::newRow("presentation Down: All") << std << "U D" << "browse" << 0 << 0 << all;
        // The view leaves this key alone, and the focus is expected to stay on the picker.
        QTest::newRow("presentation Up: left to the focus rule") << std << "U U" << "presentation" << 0 << 0 << picker;
        QTest::newRow("presentation Right: nothing") << std << "U R" << "presentation" << 0 << 0 << picker;
        QTest::newRow("presentation Left: back to All") << std << "U L" << "browse" << 0 << 0 << all;
        QTest::newRow("presentation Escape: back to All") << std << "U E" << "browse" << 0 << 0 << all;
        QTest::newRow("browse Down: My List") << std << "D" << "browse" << 1 << 0 << "vod-group-__my_list__";
        // Five presses reach the last group, and the other four change nothing.
        QTest::newRow("browse Down on the last group stays") << std << "D9" << "browse" << 5 << 0 << "vod-group-c3";
        QTest::newRow("browse Up from a later group") << std << "D D U" << "browse" << 1 << 0 << "vod-group-__my_list__";
        QTest::newRow("browse Right: the titles") << std << "R" << "titles" << 0 << 0 << vodTitle(0);
        // My List is empty here, so there is no title to go to, and since sources exist there is
        // no button to add one either.
        QTest::newRow("browse Right on an empty group with sources: nothing") << std << "D R" << "browse" << 1 << 0
                                                                               << "vod-group-__my_list__";
        QTest::newRow("titles Down twice") << std << "R D D" << "titles" << 0 << 2 << vodTitle(2);
        QTest::newRow("titles Up at the top stays") << std << "R U" << "titles" << 0 << 0 << vodTitle(0);
        // The catalogue has 30 titles, so 35 presses run past the end and must stop at index 29
        // rather than wrap round.
        QTest::newRow("titles Down at the end stays") << std << "R D35" << "titles" << 0 << 29 << vodTitle(29);
        QTest::newRow("titles Right: details") << std << "R D R" << "details" << 0 << 1 << primary;
        // Going back to the groups keeps the title index at 2. Only a change of group sets it to
        // 0.
        QTest::newRow("titles Left: groups, title kept") << std << "R D D L" << "browse" << 0 << 2 << all;
        QTest::newRow("titles Escape: groups") << std << "R D E" << "browse" << 0 << 1 << all;
        QTest::newRow("groups and back: the same title") << std << "R D D L R" << "titles" << 0 << 2 << vodTitle(2);
        QTest::newRow("details Left: the same title") << std << "R D R L" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("details Escape: the same title") << std << "R D R E" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("details Right: nothing") << std << "R R R" << "details" << 0 << 0 << primary;
        QTest::newRow("details Left then Left: groups") << std << "R R L L" << "browse" << 0 << 0 << all;
        // The title index was 2 in All and starts again at 0 in group 3. That category's first
        // title is also the first of the catalogue, hence the same key.
        QTest::newRow("another group starts at its first title") << std << "R D D L D3 R" << "titles" << 3 << 0
                                                                  << "vod-title-" + vodTitleKey(MediaKind::movie, 0);
        // On the shelf the directions turn: Left and Right walk along the covers, Up goes to the
        // buttons and Down comes back from them. Left leaves for the groups only from the first
        // cover.
        QTest::newRow("shelf Right: the first cover") << shelf << "R" << "titles" << 0 << 0 << vodTitle(0);
        QTest::newRow("shelf Right along") << shelf << "R R" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("shelf Right on the last cover stays") << shelf << "R R35" << "titles" << 0 << 29 << vodTitle(29);
        QTest::newRow("shelf Left from a later cover") << shelf << "R R R L" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("shelf Left from the first cover: groups") << shelf << "R L" << "browse" << 0 << 0 << all;
        QTest::newRow("shelf Down: nothing") << shelf << "R R D" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("shelf Up: the buttons") << shelf << "R R U" << "details" << 0 << 1 << primary;
        QTest::newRow("shelf buttons Down: the same cover") << shelf << "R R U D" << "titles" << 0 << 1 << vodTitle(1);
        QTest::newRow("shelf buttons Escape: the same cover") << shelf << "R R U E" << "titles" << 0 << 1 << vodTitle(1);
    }
    void zoneKeyTable()
    {
        QFETCH(QString, presentation);
        QFETCH(QString, keys);
        QFETCH(QString, zone);
        QFETCH(int, group);
        QFETCH(int, title);
        QFETCH(QString, focus);
        VodRig rig;
        rig.catalogue(MediaKind::movie, 30);
        VodCascadeView *view = rig.open(MediaKind::movie, presentation);
        vodPressAll(rig, keys);
        QCOMPARE(vodZoneName(view->zone()), zone);
        QCOMPARE(view->groupIndex(), group);
        QCOMPARE(view->titleIndex(), title);
        QCOMPARE(rig.focusName(), focus);
        // No row of the table may leave the page: Escape from the picker, the titles or the
        // details stays within the view.
        QCOMPARE(rig.backs, 0);
    }

    // There are two ways back. Left or Escape in the groups calls the page's own back, counted in
    // rig.backs. The shell instead asks handleShellBack(), which answers true when the view took
    // the step itself and false when the shell has to act.
    void leavingFromTheGroupsAndTheShellsBack()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie);
        ProgramShellServices shell;
        // No view of series is open, so there is nobody to take the step.
        QVERIFY(!VodCascadeView::handleShellBack(MediaKind::series));
        QVERIFY(!shell.cascadeBack(MediaKind::movie)); // zone browse: the shell shows Home
        rig.press(Qt::Key_Left);
        QCOMPARE(rig.backs, 1);
        rig.press(Qt::Key_Escape);
        QCOMPARE(rig.backs, 2);
        // Past the groups the shell's Back steps back one column and the page stays.
        vodPressAll(rig, QStringLiteral("R D R"));
        QCOMPARE(view->zone(), Zone::details);
        QVERIFY(shell.cascadeBack(MediaKind::movie));
        rig.settle();
        QCOMPARE(view->zone(), Zone::titles);
        QCOMPARE(rig.focusName(), vodTitle(1));
        QVERIFY(VodCascadeView::handleShellBack(MediaKind::movie));
        rig.settle();
        QCOMPARE(view->zone(), Zone::browse);
        QVERIFY(!VodCascadeView::handleShellBack(MediaKind::movie));
        // The focus is on All, so Up enters the picker. That counts as past the groups too, and
        // the shell's Back returns from it.
        rig.press(Qt::Key_Up);
        QVERIFY(VodCascadeView::handleShellBack(MediaKind::movie));
        rig.settle();
        QCOMPARE(view->zone(), Zone::browse);
        QCOMPARE(rig.backs, 2);
        // The view's entry goes with it, so the call finds no view and answers false.
        delete rig.view;
        QVERIFY(!VodCascadeView::handleShellBack(MediaKind::movie));
    }

    // handleShellBack() is static and finds a view by its kind. The entries of two kinds must
    // therefore not touch each other, and two views of the same kind must hand over cleanly.
    void viewsOfTwoKindsKeepTheirEntries()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 5);
        rig.catalogue(MediaKind::series, 5);
        VodCascadeView *films = rig.open(MediaKind::movie);
        QPointer<VodCascadeView> filmView = films;
        // Built directly instead of through rig.open(), on the same page, so that the film view
        // stays alive beside it.
        auto *shows = new VodCascadeView(MediaKind::series, QStringLiteral("standard"), {}, rig.page);
        rig.settle();
        films->focusTitle();
        rig.settle();
        QCOMPARE(films->zone(), Zone::titles);
        // The film view is at its titles, but the series view is still at its groups. A true here
        // would mean that the wrong view was asked.
        QVERIFY(!VodCascadeView::handleShellBack(MediaKind::series));
        // A newer view of the kind takes the entry; the older one ending leaves it.
        auto *newer = new VodCascadeView(MediaKind::series, QStringLiteral("standard"), {}, rig.page);
        // The older view goes after the newer one has registered, so its end may remove the entry
        // only if it is still its own.
        delete shows;
        newer->focusTitle();
        rig.settle();
        QVERIFY(VodCascadeView::handleShellBack(MediaKind::series));
        QVERIFY(VodCascadeView::handleShellBack(MediaKind::movie));
        delete newer;
        QVERIFY(!VodCascadeView::handleShellBack(MediaKind::series));
        // The pointer would be null had the film view been destroyed along with the others.
        QVERIFY(filmView);
    }

    void emptyGroupWithNothingAdded()
    {
        VodRig rig;
        // Both the active source and the source of films are taken away before the catalogue is
        // filled. All then has five titles, yet nothingAddedYet() holds, and that is what brings
        // up the button in an empty group.
        awaitTask(rig.rig.state->sources().activateEmpty());
        rig.rig.state->sources().setVodSource(nullptr);
        rig.catalogue(MediaKind::movie, 5);
        QVERIFY(rig.rig.state->catalogues().nothingAddedYet());
        VodCascadeView *view = rig.open(MediaKind::movie);
        rig.press(Qt::Key_Down); // My List, empty
        QVERIFY(view->addSourceButton());
        rig.press(Qt::Key_Right);
        QCOMPARE(rig.focus(), view->addSourceButton());
        // The button is the only thing to reach in the empty column, so after Up, Down and Right
        // the focus is on it.
        vodPressAll(rig, QStringLiteral("U D R"));
        QCOMPARE(rig.focus(), view->addSourceButton());
        rig.press(Qt::Key_Left);
        QCOMPARE(rig.focusName(), QStringLiteral("vod-group-__my_list__"));
        QCOMPARE(view->zone(), Zone::browse);
        rig.press(Qt::Key_Right);
        rig.press(Qt::Key_Escape);
        QCOMPARE(rig.focusName(), QStringLiteral("vod-group-__my_list__"));
        // Left and Escape on the button lead back to the group and do not leave the page.
        QCOMPARE(rig.backs, 0);
    }

    // A new view loads the first title's details after 260 ms; twenty quick moves load only the
    // title the user stops on.
    void detailsWaitForTheUserToRest()
    {
        VodRig rig(QSize(1920, 1080), true);
        rig.catalogue(MediaKind::series, 30);
        rig.rig.setEpisodes(twoSeasons());
        VodCascadeView *view = rig.open(MediaKind::series);
        QCOMPARE(view->zone(), Zone::browse);
        QCOMPARE(rig.focusName(), QStringLiteral("vod-group-null"));
        // One millisecond short of the wait, so the exact length is fixed and not just the fact
        // that there is one.
        rig.advance(std::chrono::milliseconds(259));
        QCOMPARE(rig.fullRequests(), 0);
        QCOMPARE(rig.episodeRequests(), 0);
        rig.advance(std::chrono::milliseconds(1));
        QVERIFY(rig.rig.waitFor([&] { return rig.fullRequests() == 1 && view->episodesKey(); }));
        QCOMPARE(rig.episodeRequests(), 1);
        QCOMPARE(*view->episodesKey(), vodTitleKey(MediaKind::series, 0));
        QCOMPARE(view->episodes().size(), 20);

        rig.press(Qt::Key_Right);
        // Each move starts the wait afresh, and 100 ms between moves never reach 260. After the
        // last move its own 100 ms and the 160 below make exactly 260, so one request goes out,
        // for title 20.
        for (int i = 0; i < 20; ++i) {
            rig.press(Qt::Key_Down);
            rig.advance(std::chrono::milliseconds(100));
        }
        QCOMPARE(rig.fullRequests(), 1);
        rig.advance(std::chrono::milliseconds(160));
        QVERIFY(rig.rig.waitFor([&] { return rig.fullRequests() == 2 && view->episodesKey() == vodTitleKey(MediaKind::series, 20); }));
        QCOMPARE(rig.episodeRequests(), 2);
        QCOMPARE(view->detailsKey(), vodTitleKey(MediaKind::series, 20));
        // The details follow the current title at once and show its first six episodes.
        QCOMPARE(view->details()->episodeLabels(),
                 QStringList({"E1", "E2", "E3", "E4", "E5", "E6"}));

        // A change of group empties the episodes.
        vodPressAll(rig, QStringLiteral("L D D"));
        QVERIFY(view->episodes().isEmpty());
        QVERIFY(!view->episodesKey());
    }

    // Two series-info requests answered out of order: the first, for a series no longer current,
    // is dropped.
    void aStaleEpisodeAnswerIsDropped()
    {
        VodRig rig;
        rig.catalogue(MediaKind::series, 10);
        rig.rig.setEpisodes(twoSeasons());
        VodCascadeView *view = rig.open(MediaKind::series);
        // From here on the panel keeps its answers back until the test releases them, which lets
        // the test choose their order.
        rig.rig.panel.setMode(FakeXtreamServer::Mode::Held);
        rig.advance(std::chrono::milliseconds(260)); // the request for series 0, held
        QVERIFY(rig.rig.waitFor([&] { return rig.episodeRequests() == 1; }));
        rig.press(Qt::Key_Right);
        rig.press(Qt::Key_Down);
        // Three episodes instead of the 20 of twoSeasons(), so that the size as well as the key
        // tells which answer the view took.
        QList<PanelEpisode> few = twoSeasons().mid(0, 3);
        rig.rig.setEpisodes(few);
        rig.advance(std::chrono::milliseconds(260)); // series 1, held
        QVERIFY(rig.rig.waitFor([&] { return rig.episodeRequests() == 2; }));
        // The later request is answered first. Releasing from the back also leaves index 0
        // pointing at the first request.
        rig.rig.panel.releaseHeldAt(1);
        QVERIFY(rig.rig.waitFor([&] { return view->episodesKey().has_value(); }));
        QCOMPARE(*view->episodesKey(), vodTitleKey(MediaKind::series, 1));
        QCOMPARE(view->episodes().size(), 3);
        rig.rig.panel.releaseHeldAt(0);
        // A dropped answer leaves nothing to wait for, so it gets 50 ms to arrive before the view
        // is looked at again.
        QTest::qWait(50);
        rig.settle();
        QCOMPARE(*view->episodesKey(), vodTitleKey(MediaKind::series, 1));
        QCOMPARE(view->episodes().size(), 3);
        QCOMPARE(view->details()->episodeLabels(), QStringList({"E1", "E2", "E3"}));

        // A failing request is dropped without a message.
        rig.rig.panel.setMode(FakeXtreamServer::Mode::ServerError);
        rig.press(Qt::Key_Down);
        rig.advance(std::chrono::milliseconds(260));
        QVERIFY(rig.rig.waitFor([&] { return rig.episodeRequests() == 3; }));
        QTest::qWait(50);
        rig.settle();
        // The episodes held are still those of series 1, but the current title is now series 2.
        // The key no longer matches, so the pane shows no tiles rather than those of another
        // series.
        QCOMPARE(*view->episodesKey(), vodTitleKey(MediaKind::series, 1));
        QVERIFY(view->details()->episodeLabels().isEmpty());
        QVERIFY(rig.rig.host->messages.isEmpty());
    }

    // A narrow frame has room for the groups and one more column, which the titles and the details
    // share. Entering the details replaces the titles, and Left brings them back at the same
    // title.
    void narrowFrameShowsTwoColumns()
    {
        VodRig rig(QSize(1000, 720));
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie);
        // 1000 less two gutters of 32.
        QCOMPARE(view->frame()->width(), 936);
        QVERIFY(!view->wide());
        QVERIFY(view->titleColumnShown());
        QVERIFY(!view->detailsColumnShown());
        vodPressAll(rig, QStringLiteral("R D D R"));
        QCOMPARE(view->zone(), Zone::details);
        QVERIFY(!view->titleColumnShown());
        QVERIFY(view->detailsColumnShown());
        QCOMPARE(rig.focusName(), QStringLiteral("vod-primary-action"));
        rig.press(Qt::Key_Left);
        QVERIFY(view->titleColumnShown());
        QVERIFY(!view->detailsColumnShown());
        QCOMPARE(rig.focusName(), vodTitle(2));
        rig.shot(QStringLiteral("vod-cascade-narrow-1000"));
    }

    // In portrait on a phone the rows are 0.94 of their usual height, 112 * 0.94 = 105.28, and the
    // header is lower than the usual 96.
    void phonePortraitRows()
    {
        VodRig rig(QSize(400, 800), false, FormFactor::phone);
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie);
        QVERIFY(view->phonePortrait());
        QVERIFY(qAbs(view->titleExtent() - 105.28) < 1e-9);
        QCOMPARE(view->header()->height(), VodHeader::heightFor(true));
        QVERIFY(view->header()->height() < Ui::u(96));
        FocusTile *row = view->groupList()->tileAt(3);
        QVERIFY(row);
        // The cast relies on the rows of the group list having a VodGroupFace as their content.
        QVERIFY(static_cast<VodGroupFace *>(row->content())->look().phonePortrait);
        rig.press(Qt::Key_Right);
        FocusTile *title = view->titleList()->tileAt(0);
        QVERIFY(title);
        // The position is rounded, not the extent: the second row starts at the rounded 105.28,
        // while the extent itself keeps its fraction.
        QCOMPARE(view->titleList()->itemRect(1).top(), qRound(Ui::u(105.28)));
        rig.shot(QStringLiteral("vod-cascade-phone-portrait"));
    }

    // With no covers to line up, the view shows the column of titles with its empty message
    // instead of the shelf. The look itself does not change, so a group with titles brings the
    // shelf back.
    void emptyShelfGroupFallsBackToTheColumn()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie, QStringLiteral("shelf"));
        QVERIFY(view->shelfShown());
        rig.press(Qt::Key_Down); // My List, empty
        QVERIFY(!view->shelfShown());
        QVERIFY(view->titleColumnShown());
        QVERIFY(rig.page->findChild<QWidget *>(QStringLiteral("vod-nothing-here"))->isVisible());
        QCOMPARE(view->header()->look().trail, QStringLiteral("My List"));
        // With a wide frame and no title, the details ask for one.
        QVERIFY(view->details()->findChild<QWidget *>(QStringLiteral("vod-choose-title"))->isVisible());
        rig.press(Qt::Key_Up);
        QVERIFY(view->shelfShown());
        // The trail names the group and the current title; in the empty group above it ended at
        // the group.
        QCOMPARE(view->header()->look().trail, QStringLiteral("All  ›  Title 000"));
    }

    void shelfStripAtItsHeights_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<double>("strip");
        QTest::addColumn<double>("coverHeight");
        // 96 of header and 32 of gutter under the frame.
        QTest::newRow("frame 200") << 200 + 128 << 96.0 << 67.0;
        QTest::newRow("frame 1000") << 1000 + 128 << 190.0 << 161.0;
    }
    // The strip is at its lower limit in the first row and at its upper one in the second. The
    // extent keeps its fraction, 67 * 2 / 3 + 12 = 56.67 or 119.33 for 161, while the tiles sit on
    // whole pixels: covers 45 or 107 wide, the second starting at 57 or 119.
    void shelfStripAtItsHeights()
    {
        QFETCH(int, windowHeight);
        QFETCH(double, strip);
        QFETCH(double, coverHeight);
        VodRig rig(QSize(1600, windowHeight));
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie, QStringLiteral("shelf"));
        QCOMPARE(view->frame()->height(), windowHeight - 128);
        QVERIFY(qAbs(view->shelfExtent() - (coverHeight * 2 / 3 + 12)) < 1e-6);
        QWidget *shelf = view->shelfList();
        // The strip is the widget around the list, and its height is what is checked.
        QCOMPARE(shelf->parentWidget()->height(), int(strip));
        FocusTile *cover = view->shelfList()->tileAt(0);
        QVERIFY(cover);
        QCOMPARE(cover->width(), qRound(coverHeight * 2 / 3));
        QCOMPARE(view->shelfList()->itemRect(1).left(), qRound(coverHeight * 2 / 3 + 12));
    }

    // The first tap falls on a cover that is not current and only selects it. The second finds it
    // current and opens its page.
    void aTapOnACoverSelectsThenOpens()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie, QStringLiteral("shelf"));
        FocusTile *second = view->shelfList()->tileAt(1);
        QVERIFY(second);
        QTest::mouseClick(second, Qt::LeftButton);
        rig.settle();
        QCOMPARE(view->titleIndex(), 1);
        QVERIFY(rig.rig.host->details.isEmpty());
        QTest::qWait(QApplication::doubleClickInterval() + 50); // a second tap, not a double click
        // The tile is asked for again because the selection may have given the slot another one.
        QTest::mouseClick(view->shelfList()->tileAt(1), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.rig.host->details, QStringList{vodTitleKey(MediaKind::movie, 1)});
    }

    void okOpensTheDetailPage()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie);
        vodPressAll(rig, QStringLiteral("R D"));
        rig.press(Qt::Key_Return);
        QCOMPARE(rig.rig.host->details, QStringList{vodTitleKey(MediaKind::movie, 1)});
        // Right moves to the details, where the primary button has the focus. OK there opens the
        // same title's page, a second entry in the list.
        rig.press(Qt::Key_Right);
        rig.press(Qt::Key_Return);
        QCOMPARE(rig.rig.host->details.size(), 2);
        // OK on a group opens its titles.
        vodPressAll(rig, QStringLiteral("L L D D"));
        rig.press(Qt::Key_Return);
        QCOMPARE(view->zone(), Zone::titles);
        // From the details two Lefts lead to the groups, and two Downs from All make index 2.
        QCOMPARE(view->groupIndex(), 2);
    }

    void myListInItsOwnGroup()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        Viewers &viewers = rig.rig.state->viewers();
        // Added out of order, so that the order seen in the group can only come from the
        // catalogue.
        for (int n : {7, 2, 5})
            viewers.toggleMyList(vodTitleKey(MediaKind::movie, n));
        rig.rig.state->notifyListeners();
        VodCascadeView *view = rig.open(MediaKind::movie);
        rig.press(Qt::Key_Down);
        // In catalogue order.
        const QList<MediaItem> mine = view->currentItems();
        QCOMPARE(mine.size(), 3);
        QCOMPARE(mine.at(0).key(), vodTitleKey(MediaKind::movie, 2));
        QCOMPARE(mine.at(2).key(), vodTitleKey(MediaKind::movie, 7));
        vodPressAll(rig, QStringLiteral("R D R"));
        // The group holds titles 2, 5 and 7, and one Down makes title 5 the current one.
        QCOMPARE(view->details()->listButton()->label(), QStringLiteral("In My List"));
        // Off My List: the title leaves the group and the next one becomes current.
        view->details()->listButton()->tile()->setFocus();
        rig.press(Qt::Key_Return);
        QVERIFY(!viewers.inMyList(vodTitleKey(MediaKind::movie, 5)));
        QCOMPARE(view->currentItems().size(), 2);
        // The index stays at 1 while the list shrinks to 2 and 7, so title 7 moves into its place.
        // It is on My List itself, which is why the label reads the same as before.
        QCOMPARE(view->selected()->key(), vodTitleKey(MediaKind::movie, 7));
        QCOMPARE(view->details()->listButton()->label(), QStringLiteral("In My List"));
        // The last one off: the one before it. The button takes OK again once its press flash
        // has ended.
        QTRY_VERIFY(!view->details()->listButton()->tile()->isPressed());
        rig.press(Qt::Key_Return);
        // Title 7 was the last, so index 1 is past the end and falls back to 0.
        QCOMPARE(view->selected()->key(), vodTitleKey(MediaKind::movie, 2));
        // In All the label flips.
        vodPressAll(rig, QStringLiteral("L L U R D D D R"));
        // Up from My List is All, where the titles start at 0 and three Downs reach title 3, which
        // is not on the list. There a toggle changes only the label, as the title stays in the
        // group.
        QCOMPARE(view->selected()->key(), vodTitleKey(MediaKind::movie, 3));
        QCOMPARE(view->details()->listButton()->label(), QStringLiteral("Add to My List"));
        view->details()->listButton()->tile()->setFocus();
        QTRY_VERIFY(!view->details()->listButton()->tile()->isPressed());
        rig.press(Qt::Key_Return);
        QCOMPARE(view->details()->listButton()->label(), QStringLiteral("In My List"));
        QVERIFY(viewers.inMyList(vodTitleKey(MediaKind::movie, 3)));
    }

    void vanishingCategoriesClampTheGroup()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 12, 4);
        VodCascadeView *view = rig.open(MediaKind::movie);
        // Two categories more than are left later: with four the last group has index 6.
        rig.press(Qt::Key_Down, 6);
        QCOMPARE(view->groupIndex(), 6);
        // The catalogue changes under the open view. With two categories the last index is 4, so 6
        // has to be pulled back, or it would point at no group. Twelve titles in two categories
        // give that group six.
        rig.catalogue(MediaKind::movie, 12, 2);
        QCOMPARE(view->groupIndex(), 4);
        QCOMPARE(view->currentItems().size(), 6);
    }

    // A change of look rebuilds what is shown but must keep the zone and the title. Rows of cards
    // are 164 high, and the same title index then counts along the shelf.
    void theLookChangesAndTheStateStays()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 20);
        VodCascadeView *view = rig.open(MediaKind::movie);
        vodPressAll(rig, QStringLiteral("R D D D"));
        view->setPresentation(QStringLiteral("cards"));
        rig.settle();
        QCOMPARE(view->titleIndex(), 3);
        QCOMPARE(view->zone(), Zone::titles);
        QCOMPARE(view->titleList()->itemRect(1).top(), 164);
        view->setPresentation(QStringLiteral("shelf"));
        rig.settle();
        QVERIFY(view->shelfShown());
        QCOMPARE(view->titleIndex(), 3);
        QCOMPARE(view->header()->look().lookName, QStringLiteral("Zodovad Shelf"));
    }

    // A far jump lands the focus on the title in every look, also where the rows' extent is not a
    // whole number of pixels.
    void rowsExistForVisibleSlotsOnly_data()
    {
        // At its upper limit the shelf has slots of 161 * 2 / 3 + 12 = 119.33 at scale 1. Rounding
        // each slot to 119 would put title 2500 about 833 pixels off, so positions have to come
        // from the exact extent.
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<Qt::Key>("forward");
        QTest::newRow("standard") << QStringLiteral("standard") << QSize(1920, 1080) << Qt::Key_Down;
        QTest::newRow("cards") << QStringLiteral("cards") << QSize(1920, 1080) << Qt::Key_Down;
        QTest::newRow("shelf") << QStringLiteral("shelf") << QSize(1920, 1080) << Qt::Key_Right;
        QTest::newRow("shelf 1000") << QStringLiteral("shelf") << QSize(1600, 1000) << Qt::Key_Right;
    }
    void rowsExistForVisibleSlotsOnly()
    {
        QFETCH(QString, look);
        QFETCH(QSize, window);
        QFETCH(Qt::Key, forward);
        VodRig rig(window);
        rig.catalogue(MediaKind::movie, 3000, 300);
        VodCascadeView *view = rig.open(MediaKind::movie, look);
        rig.press(Qt::Key_Right);
        // Makes a title far outside the visible part current before the focus goes there. Its tile
        // does not exist until the list has scrolled, so the name is checked only after settling.
        view->show(2500);
        view->focusTitle();
        rig.settle();
        QCOMPARE(rig.focusName(), QStringLiteral("vod-title-") + view->currentItems().at(2500).key());
        // 3000 titles and 300 categories, yet fewer than 60 tiles can take the focus. The moves
        // below check that the focus follows and the number stays low as rows come and go.
        QVERIFY(view->focusNodes() < 60);
        rig.press(forward, 5);
        QCOMPARE(view->titleIndex(), 2505);
        QCOMPARE(rig.focusName(), QStringLiteral("vod-title-") + view->currentItems().at(2505).key());
        QVERIFY(view->focusNodes() < 60);
    }

    void theConnectorLinksGroupTitleAndPicture()
    {
        VodRig rig;
        rig.catalogue(MediaKind::movie, 10);
        VodCascadeView *view = rig.open(MediaKind::movie);
        rig.press(Qt::Key_Right);
        rig.settle();
        // One link from the group to the title and one from the title to the picture.
        QCOMPARE(view->anchors()->links().size(), 2);
    }
};

LURO_TEST(TestVodCascadeView)
#include "tst_vod_cascade_view.moc"
