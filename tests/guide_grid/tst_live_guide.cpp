// The guide grid over a real state object: window moves and focus, rows and their messages,
// programme actions, the preview's generations with fake engines, the programme panel, and
// pictures of the whole view.
#include "guide_rig.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "ui/screens/guide_grid/preview_tile.h"
#include "ui/screens/guide_grid/programme_dialog.h"
#include "ui/screens/guide_grid/programme_panel.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/shared/guide_preview.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A row's message reaches the grid as the title of a cell, so a row holding one message gives
// exactly that text and a row of programmes gives "A|B|C". The channel cell is skipped because it
// is present in every case and would hide the difference.
QString cellText(const QList<GuideCell> &cells)
{
    QStringList titles;
    for (const GuideCell &c : cells) {
        if (c.kind != GuideCell::Kind::channel)
            titles << c.title;
    }
    return titles.join(u'|');
}

// Answers the dialog that is open with the choice id; the labels it offered.
QStringList answerDialog(QWidget *window, const std::optional<QString> &choice)
{
    // Returns an empty list and answers nothing when no dialog is open, so a caller that checks
    // the number of labels fails at that check. A choice of nullopt stands for dismissing the
    // dialog.
    QStringList labels;
    auto *dialog = window->findChild<ProgrammeDialog *>();
    if (!dialog)
        return labels;
    for (FocusTile *option : dialog->findChildren<FocusTile *>()) {
        // The "guide-" prefix of the object name picks out the option tiles, such as guide-remind,
        // guide-record and guide-series. Other tiles inside the dialog would otherwise shift the
        // positions the callers read.
        if (option->objectName().startsWith(QStringLiteral("guide-")))
            labels << option->accessibleName();
    }
    // The labels are read before this call, because the tiles belong to the dialog and need not
    // outlive its closing.
    dialog->close(choice);
    return labels;
}

// Every text of the open programme dialog shows whole: inside its panel and given the room it
// asks for. Returns the first one cut, empty when none is.
QString cutText(QWidget *window)
{
    QWidget *dialog = window->findChild<QWidget *>(QStringLiteral("guide-remind-or-record"));
    // A missing dialog gives a text of its own, so a caller comparing with an empty string fails
    // instead of passing with nothing measured.
    if (!dialog)
        return QStringLiteral("no dialog");
    const auto *panel = dialog->findChild<SurfacePanel *>();
    // Panel and texts are compared in global coordinates, because the labels and buttons may sit
    // at different depths below the dialog and their own positions are relative to their parents.
    const QRect inside(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    for (const QWidget *w : dialog->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QPushButton *>(w);
        if ((!label && !button) || !w->isVisible())
            continue;
        const QString text = label ? label->text() : button->text();
        // The height a word-wrapped label needs depends on the width it was given, so it is asked
        // with heightForWidth. A single-line label or a button must have its size hint met in both
        // directions.
        const bool room = label && label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                     : w->sizeHint().width() <= w->width() && w->sizeHint().height() <= w->height();
        if (!room || !inside.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            return text;
    }
    return {};
}

} // namespace

// Every test builds its own GuideRig, so no state passes from one test to the next. The usual
// order is: add channels, change their listings, activate the state, open the guide, then load the
// listings. In the rig it is 20:15 on day 15, and a channel added by addChannels has one-hour
// programmes named "Show N at H", with index 0 of its listing at 18:00 and index 4 at 22:00.
// Changes to the source must come before the load that should see them.
class LiveGuideTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The bounds of the window follow from the catch-up of the channels: without any, the earliest
    // start is the current window itself; with 7 days, it is the same hour 7 days back, day 15 to
    // day 8. The latest start is two days ahead.
    void windowReachesBackOnlyWithCatchup()
    {
        GuideRig rig;
        rig.addChannels(3);
        rig.activate();
        rig.open();
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 0));
        QCOMPARE(rig.guide->earliest(), GuideRig::at(20, 0));
        // The window already stands at its earliest start, so a step back is held there instead of
        // going to 19:30.
        rig.guide->shiftWindow(-1, {});
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 0));

        // One 7-day catch-up channel in another group opens the past for every row.
        GuideRig back;
        back.addChannels(2);
        back.addChannels(1, QStringLiteral("sport"), 7);
        back.activate();
        back.open();
        QCOMPARE(back.guide->earliest(), GuideRig::at(20, 0, 8));
        QCOMPARE(back.guide->latestStart(), GuideRig::at(20, 0, 17));
        // One step is half an hour, so four steps back lead from 20:00 to 18:00.
        back.guide->shiftWindow(-4, {});
        QCOMPARE(back.guide->windowStart(), GuideRig::at(18, 0));
    }

    // Focus is held by an id made of the channel key and the programme's start. That is why it can
    // outlive a change of window: the same programme has the same id at whatever place it is
    // drawn.
    void rightAtTheEdgeMovesTheWindowAndKeepsFocus()
    {
        GuideRig rig;
        rig.addChannels(3);
        rig.activate();
        rig.open();
        rig.loadListings();
        // The window therefore shows 20:00 to 22:30. The 22:00 programme ends at 23:00 and is cut
        // by the right edge, which the key presses below depend on.
        QCOMPARE(rig.guide->span(), 150min); // wide at 1280 logical pixels
        rig.guide->grid()->setFocus();
        rig.settle();
        // Channel cell, then along the row: 20:00, 21:00, 22:00 (runs past 22:30).
        for (int i = 0; i < 3; ++i)
            rig.key(Qt::Key_Right);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 1 at 22"));
        // The focused programme runs past the edge, so this press moves the window one step, to
        // 20:30 to 23:00, and stays on the programme, which now fits whole.
        rig.key(Qt::Key_Right);
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 30));
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 1 at 22"));
        QCOMPARE(rig.guide->grid()->focusedId(), GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(22, 0)));

        // "Now" brings the window back without moving focus.
        rig.guide->jumpToNow();
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 0));
        // The guide's selected programme and the grid's focused cell are separate: the jump clears
        // the first and leaves the second where it was.
        QVERIFY(!rig.guide->programme());
        QCOMPARE(rig.guide->grid()->focusedId(), GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(22, 0)));

        // Left on the first visible programme without catch-up goes to the channel cell.
        rig.guide->grid()->focusCell(0, GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(20, 0)));
        // The window is already at its earliest start, so Left cannot uncover anything older and
        // moves along the row to the channel cell instead. With catch-up there would be a past to
        // go to.
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 0));
        QCOMPARE(rig.guide->grid()->focusedId(), channelCellId(QStringLiteral("live:1")));
        QVERIFY(!rig.guide->onBlock());
    }

    // A long programme in the middle row shows which point decides the next cell. It fills the
    // window from 20:00 to 22:30, so going by its left edge would end on the third row's 20:00
    // programme. The expected result is the one at 21:00, the hour the move started from.
    void upAndDownGoToTheNearestCell()
    {
        GuideRig rig;
        rig.addChannels(3);
        // Listings are keyed by the bare channel id, "2", while the guide's cells use the key
        // "live:2". This replaces the hourly programmes that addChannels made, so it has to come
        // after that call.
        rig.source->listings[QStringLiteral("2")] = {
            GuideRig::programme(QStringLiteral("Long"), GuideRig::at(19, 0), GuideRig::at(23, 0))};
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->grid()->setFocus();
        rig.guide->grid()->focusCell(0, GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(21, 0)));
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Long"));
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 3 at 21"));
        QCOMPARE(rig.guide->channel()->key(), QStringLiteral("live:3"));
    }

    // Arrows alone, pressed on the window as a remote does: from the preview into the toolbar,
    // along it, down into the grid onto the nearest cell of the selected channel's row, and up
    // again to the toolbar item above the focused cell.
    void arrowKeysGoThroughToolbarAndGrid()
    {
        GuideRig rig;
        rig.addChannels(4);
        rig.addChannels(2, QStringLiteral("sport"));
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->previewTile()->setFocus();
        rig.settle();

        rig.press(Qt::Key_Down);
        // Only the prefix is checked, because which chip lies nearest below the preview depends on
        // the layout. The Left press that follows leads to the first chip from either of them.
        QVERIFY2(GuideRig::focused().startsWith(QStringLiteral("guide-chip-")), qPrintable(GuideRig::focused()));
        rig.press(Qt::Key_Left);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-chip-news"));
        rig.press(Qt::Key_Right);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-chip-sport"));

        // Under the chips lies the channel cell of the first row: the selected channel.
        rig.press(Qt::Key_Down);
        GuideGridView *grid = rig.guide->grid();
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-rows"));
        QCOMPARE(grid->focusedId(), channelCellId(QStringLiteral("live:1")));
        QCOMPARE(rig.guide->channel()->key(), QStringLiteral("live:1"));
        // Up from the channel cell returns to the chip above it, so the trip down and up ends
        // where it began.
        rig.press(Qt::Key_Up);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-chip-sport"));
        rig.press(Qt::Key_Down);
        rig.press(Qt::Key_Right);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 1 at 20"));
        // No toolbar item stands above the 20:00 programme: Up goes on to the preview.
        rig.press(Qt::Key_Up);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-preview"));

        // Along the toolbar to "Now"; under it lies the 22:00 programme of the first row.
        rig.press(Qt::Key_Down);
        // The loop has a limit of three presses, so a toolbar whose items are not linked fails at
        // the comparison below instead of looping without end.
        for (int i = 0; i < 3 && GuideRig::focused() != QStringLiteral("guide-now"); ++i)
            rig.press(Qt::Key_Right);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-now"));
        rig.press(Qt::Key_Down);
        QCOMPARE(grid->focusedId(), GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(22, 0)));
        QVERIFY(rig.guide->onBlock());
        rig.press(Qt::Key_Down);
        QCOMPARE(rig.guide->channel()->key(), QStringLiteral("live:2"));
        // The first Up goes from the second row to the first, the second one leaves the grid for
        // the toolbar item above the 22:00 programme.
        rig.press(Qt::Key_Up);
        rig.press(Qt::Key_Up);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-now"));
    }

    void partialRedrawsMatchAFullDrawing()
    {
        // A move redraws only the rows it changes and a scroll moves what is drawn: what the
        // window shows after them must be what drawing the whole grid gives.
        GuideRig rig;
        rig.addChannels(40);
        rig.activate();
        rig.open();
        rig.loadListings();
        GuideGridView *grid = rig.guide->grid();
        grid->setFocus();
        grid->focusCell(0, GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(21, 0)));
        rig.settle();
        // This reads the window's pixels from the screen, which is what the partial redraws left
        // there. Positions and sizes of widgets are logical while the image is in device pixels,
        // so the box is multiplied by the ratio before it is cut out.
        const auto shown = [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(rig.window->winId()).toImage();
            const qreal ratio = screen.devicePixelRatio();
            const QRect box(QPointF(grid->mapTo(rig.window.get(), QPoint(0, 0))) .toPoint() * ratio, grid->size() * ratio);
            return screen.copy(box).convertToFormat(QImage::Format_RGB32);
        };
        // Grabbing the widget makes it draw itself whole, giving the picture to compare with. Both
        // images are converted to the same format, since QImage's comparison takes the format into
        // account and an alpha channel could make equal pictures differ.
        const auto whole = [&] { return grid->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const int keys[] = {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up};
        // One round goes down a net 7 rows: 2 down and 1 up in the key list, then 6 more down.
        // Four rounds end 28 rows below the first, so with 40 channels there is still room to move
        // at the end.
        for (int round = 0; round < 4; ++round) {
            for (const int key : keys) {
                rig.key(key);
                // Pending paint events must be delivered before the screen is read, or the image
                // would still show the state before the key.
                QCoreApplication::processEvents();
                QCOMPARE(shown(), whole());
            }
            for (int i = 0; i < 6; ++i) // on down the rows: the grid scrolls
                rig.key(Qt::Key_Down);
            QCoreApplication::processEvents();
            QCOMPARE(shown(), whole());
        }
        // Half a row leaves the first visible row cut by the upper edge, so the scroll is checked
        // at an offset that is no multiple of the row height.
        grid->setScrollY(grid->scrollY() - grid->rowHeight() / 2); // half a row back by the wheel
        QCoreApplication::processEvents();
        QCOMPARE(shown(), whole());
    }

    // Nothing starts at 21:00 in the new listing, so the focused id no longer exists. Focus goes
    // to the first programme of the row, not to the channel cell and not to "Later", although that
    // one covers 21:00.
    void focusMovesToTheRowsFirstCellWhenItsProgrammeGoes()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->grid()->setFocus();
        rig.guide->grid()->focusCell(0, GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(21, 0)));
        rig.source->listings[QStringLiteral("1")] = {
            GuideRig::programme(QStringLiteral("Replaced"), GuideRig::at(20, 0), GuideRig::at(20, 45)),
            GuideRig::programme(QStringLiteral("Later"), GuideRig::at(20, 45), GuideRig::at(23, 0))};
        // The listings held so far are dropped first, so that the refresh has to fetch from the
        // source and sees the replaced list.
        rig.state->epg().clear();
        rig.guide->refresh();
        rig.loadListings();
        QCOMPARE(rig.guide->grid()->focusedId(), GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(20, 0)));
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Replaced"));
    }

    // Each message has its own row: row 0 waits for its listing, row 1 has an empty listing, row 2
    // has one with nothing inside the window. Row 4 is the only channel with catch-up and is what
    // lets the window go back a day.
    void rowMessages()
    {
        GuideRig rig;
        rig.addChannels(4);
        rig.addChannels(1, QStringLiteral("news"), 3);
        rig.source->listings[QStringLiteral("2")] = {};
        rig.source->listings[QStringLiteral("3")] = {
            GuideRig::programme(QStringLiteral("Tomorrow"), GuideRig::at(9, 0, 16), GuideRig::at(10, 0, 16))};
        rig.activate();
        rig.open();
        GuideGridView *grid = rig.guide->grid();
        // The gate holds back the source's answer until it succeeds. It is set before the clear
        // and the refresh, so the new request waits on it and the loading state can be observed.
        rig.source->epgGate = SharedOutcome<>();
        rig.state->epg().clear();
        rig.guide->refresh();
        QCOMPARE(grid->cellsOf(0).size(), 1); // listing not here yet: only the channel cell
        QCOMPARE(grid->emptyMessage(0), QStringLiteral("Loading…"));
        rig.source->epgGate->succeed();
        rig.loadListings();
        QCOMPARE(cellText(grid->cellsOf(1)), QStringLiteral("No guide information"));
        // This channel's one programme is at 9:00 on day 16, outside the window from 20:00 to
        // 22:30 on day 15. A listing without anything for the window gets a different message from
        // an empty listing.
        QCOMPARE(cellText(grid->cellsOf(2)), QStringLiteral("No listings for this time"));

        // Yesterday: a channel without catch-up, and a catch-up one whose source has no day listings.
        rig.guide->shiftWindow(-48, {});
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 0, 14));
        rig.loadListings();
        // The past is open to the whole grid because of the last channel, so a row without
        // catch-up can be shown there and has to explain itself.
        QCOMPARE(cellText(grid->cellsOf(0)), QStringLiteral("This channel doesn't have catch-up."));
        QCOMPARE(cellText(grid->cellsOf(4)), QStringLiteral("Catch-up listings aren't available from this provider."));
    }

    // The window is moved to 18:00, where the listing begins. Cell 0 is the channel, so the
    // programme at index n of the listing is cell n + 1: 18:00 is cell 1, 19:00 is cell 2 and the
    // running 20:00 programme is cell 3.
    void cellMarks()
    {
        GuideRig rig;
        rig.addChannels(1, QStringLiteral("news"), 7);
        rig.addChannels(1);
        // This is a reference into the source, so the change on the next line reaches the listing
        // the guide will load.
        QList<EpgProgramme> &first = rig.source->listings[QStringLiteral("1")];
        first[1].hasArchive = false; // 19:00-20:00 ended, no archive
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->shiftWindow(-4, {});
        const QList<GuideCell> cells = rig.guide->grid()->cellsOf(0);
        QCOMPARE(cells.at(1).title, QStringLiteral("Show 1 at 18"));
        QVERIFY(cells.at(1).catchup);
        QVERIFY(!cells.at(2).catchup);
        QVERIFY(cells.at(3).isNow);
        const QList<GuideCell> plain = rig.guide->grid()->cellsOf(1);
        // An ended programme on the channel without catch-up is marked as past but not as
        // available to watch again.
        QVERIFY(plain.at(1).isPast && !plain.at(1).catchup);

        // A running programme with a smart recording carries the dot; an ended one does not.
        const MediaItem channel = rig.source->channels.first();
        // Index 2 is the running 20:00 programme, index 0 the one that ended at 19:00. Both are
        // marked for recording, so the dot's absence on the second comes from its having ended.
        rig.state->reminders().toggleSmartRecording(channel, first.at(2));
        rig.state->reminders().toggleSmartRecording(channel, first.at(0));
        // The cells are fetched anew, since the list above was taken before the recordings were
        // set.
        QVERIFY(rig.guide->grid()->cellsOf(0).at(3).recording);
        QVERIFY(!rig.guide->grid()->cellsOf(0).at(1).recording);
        // A recording to a file counts too.
        rig.recorder.scheduled << QStringLiteral("live:2@") + QString::number(GuideRig::at(21, 0).toMSecsSinceEpoch());
        rig.guide->jumpToNow();
        // The window is back at 20:00, so cell 1 is the 20:00 programme and cell 2 the 21:00 one,
        // which is the start used in the recorder's key.
        QVERIFY(rig.guide->grid()->cellsOf(1).at(2).recording);
    }

    // Opening the guide starts the first channel at once, but a move of the selection has to rest
    // before the preview follows. This spares the channels passed on the way from being opened.
    void previewPlaysOnlyWhereTheSelectionRests()
    {
        GuideRig rig;
        rig.addChannels(6);
        rig.activate();
        rig.open();
        rig.loadListings();
        // The first channel plays at once.
        QCOMPARE(rig.engines.log.opens.size(), 1);
        QCOMPARE(rig.engines.log.opens.first().address, QStringLiteral("http://127.0.0.1:9/live/1"));
        rig.guide->grid()->setFocus();
        rig.settle();
        for (int i = 0; i < 4; ++i) {
            rig.key(Qt::Key_Down);
            // Four moves with 200 ms after each take 800 ms in all without a second open, so
            // stopping briefly on a row is not enough.
            rig.advance(200ms);
        }
        QCOMPARE(rig.engines.log.opens.size(), 1);
        rig.advance(900ms);
        QCOMPARE(rig.engines.log.opens.size(), 2);
        // Four rows below channel 1 is channel 5. Channels 2 to 4 were passed without being
        // opened, since the total is just two.
        QCOMPARE(rig.engines.log.opens.last().address, QStringLiteral("http://127.0.0.1:9/live/5"));
        QCOMPARE(rig.engines.log.made, 1); // the same engine switches channels

        // Selecting the channel already playing opens nothing.
        rig.key(Qt::Key_Right);
        rig.advance(1s);
        QCOMPARE(rig.engines.log.opens.size(), 2);
        // The picture changes to video through the event loop, so the value is polled for a while
        // rather than read once.
        QTRY_COMPARE(rig.guide->findChild<PreviewPicture *>()->shows(), QStringLiteral("video"));
    }

    // The gate holds the engine between being made and opening an address. A stop in that gap must
    // leave no late open behind, and its outcome is done only once the engine has been released.
    void stopDuringTuningOpensNothing()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.engines.log.tuneGate = SharedOutcome<>();
        rig.activate();
        rig.open();
        QCOMPARE(rig.engines.log.made, 1);
        // The stop is asked for while the tuning still waits. Its outcome is kept, not awaited,
        // because the gate that lets it finish is opened on the next line.
        const SharedOutcome<> release = rig.guide->preview().stop();
        rig.engines.log.tuneGate->succeed();
        rig.settle();
        QVERIFY(release.done());
        QCOMPARE(rig.engines.log.opens.size(), 0);
        QCOMPARE(rig.engines.log.released, 1);
        QCOMPARE(rig.engines.log.alive, 0);

        // A start right after a stop waits for the release: never two engines.
        rig.engines.log.tuneGate.reset();
        detach(rig.guide->preview().play(rig.source->channels.at(1)), QStringLiteral("test"));
        // Play, stop and play follow each other without the event loop running between them. The
        // log keeps the highest number of engines alive at once, so an overlap would show there
        // even after it had passed.
        rig.guide->preview().stop();
        detach(rig.guide->preview().play(rig.source->channels.at(1)), QStringLiteral("test"));
        rig.settle();
        QCOMPARE(rig.engines.log.mostAlive, 1);
        // No open came from the stopped tuning above, so the two counted here belong to the two
        // plays of this part.
        QCOMPARE(rig.engines.log.opens.size(), 2);
        QVERIFY(rig.guide->preview().engine());
    }

    // The preview holds an engine only while the page is visible. Showing the page again starts
    // the selected channel anew, which is the second open: one for the opening of the guide, one
    // for the return.
    void hiddenPageStopsThePreview()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.activate();
        rig.open();
        QVERIFY(rig.guide->preview().engine());
        rig.guide->hide();
        rig.settle();
        QVERIFY(!rig.guide->preview().engine());
        QCOMPARE(rig.engines.log.alive, 0);
        rig.guide->show();
        rig.settle();
        QVERIFY(rig.guide->preview().engine());
        QCOMPARE(rig.engines.log.opens.size(), 2);
    }

    // The preview sends the playable's own headers and refuses addresses the scheme rule refuses.
    void previewHeadersAndSchemes()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.source->headers = {{QStringLiteral("Referer"), QStringLiteral("http://127.0.0.1/portal")},
                               {QStringLiteral("User-Agent"), QStringLiteral("Portal/2")}};
        // The address of the second channel has the file scheme, which the preview does not
        // accept. The first channel keeps its ordinary address, so the headers can be checked on
        // it.
        rig.source->links[QStringLiteral("2")] = QStringLiteral("file:///etc/passwd");
        rig.activate();
        // The setting competes with the User-Agent that the channel brings. It is stored before
        // the guide opens because the preview starts during the opening.
        awaitTask(rig.state->settings().playback().setUserAgent(QStringLiteral("Luro/9")));
        rig.open();
        QCOMPARE(rig.engines.log.opens.size(), 1);
        const QList<QPair<QString, QString>> headers = rig.engines.log.opens.first().headers;
        QVERIFY(headers.contains(qMakePair(QStringLiteral("Referer"), QStringLiteral("http://127.0.0.1/portal"))));
        QVERIFY(headers.contains(qMakePair(QStringLiteral("User-Agent"), QStringLiteral("Portal/2"))));
        // Exactly two headers means the User-Agent from the settings was not added beside the
        // channel's own.
        QCOMPARE(headers.size(), 2);

        awaitTask(rig.guide->preview().play(rig.source->channels.at(1)));
        // The count is unchanged: the address was refused before an engine got it, and the refusal
        // is reported by failed().
        QCOMPARE(rig.engines.log.opens.size(), 1);
        QVERIFY(rig.guide->preview().failed());
    }

    // The player takes the place of the preview and gives it back. The preview's engine is
    // released before the player opens, further requests are dropped while one is under way, and
    // the preview starts again when the player closes.
    void watchOpensThePlayerOnTheGroup()
    {
        GuideRig rig;
        rig.addChannels(4);
        rig.activate();
        rig.open();
        rig.loadListings();
        // While this outcome is pending the player counts as open, and succeeding it below stands
        // for the user closing the player.
        rig.playerOpen = SharedOutcome<>();
        const MediaItem third = rig.source->channels.at(2);
        detach(rig.guide->watchLive(third), QStringLiteral("test"));
        detach(rig.guide->watchLive(third), QStringLiteral("test")); // a second OK while the first resolves
        rig.settle();
        QCOMPARE(rig.played.size(), 1);
        // The player receives the whole group of four with the position of the chosen channel, 2
        // for the third, not just the single channel.
        QCOMPARE(rig.played.first().items.size(), 4);
        QCOMPARE(rig.played.first().index, 2);
        QVERIFY(!rig.guide->preview().engine()); // released before the player opened
        // The player is open now, so this request is dropped just like the one made while the link
        // was being resolved.
        detach(rig.guide->watchLive(third), QStringLiteral("test"));
        rig.settle();
        QCOMPARE(rig.played.size(), 1);
        const qsizetype opens = rig.engines.log.opens.size();
        rig.playerOpen->succeed();
        rig.settle();
        QVERIFY(rig.guide->preview().engine());
        QCOMPARE(rig.engines.log.opens.size(), opens + 1);
        // The mark that blocks further requests has to be cleared once the player closes, or no
        // channel could be opened after the first.
        QVERIFY(!rig.guide->watching());
    }

    // A play link that cannot be resolved is told to the user, and the preview plays again.
    void failedWatchShowsANotice()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.activate();
        rig.open();
        rig.source->links[QStringLiteral("2")] = QString();
        // The task ends normally although the watch fails: the failure comes out as a notice, and
        // the list of played requests stays empty.
        awaitTask(rig.guide->watchLive(rig.source->channels.at(1)));
        rig.settle();
        QVERIFY(rig.played.isEmpty());
        QVERIFY(rig.guide->snackShown());
        QCOMPARE(rig.guide->snackText(), QStringLiteral("The provider did not return a play link."));
        QVERIFY(rig.guide->preview().engine());
        // A failed attempt must clear the mark as well, or the next OK would be dropped as if a
        // player were still open.
        QVERIFY(!rig.guide->watching());
        // The notice goes away by itself, within 2.1 seconds on the rig's clock.
        rig.advance(2100ms);
        QVERIFY(!rig.guide->snackShown());
    }

    // What the dialog offers depends on the channel. With catch-up there are two options, remind
    // and record, and the recording is kept from catch-up. Without it the programme is recorded to
    // a file on the device, and the series option is added as a third.
    void futureProgrammeOffersRemindAndRecord()
    {
        GuideRig rig;
        rig.addChannels(1, QStringLiteral("news"), 7);
        rig.addChannels(1);
        rig.activate();
        rig.open();
        rig.loadListings();
        const MediaItem catchup = rig.source->channels.at(0);
        const MediaItem plain = rig.source->channels.at(1);
        const EpgProgramme later = rig.source->listings.value(QStringLiteral("1")).at(4); // 22:00

        // activate() does not finish until its dialog is answered, so it is detached here.
        // Awaiting it would wait for an answer that only the lines after it can give.
        detach(rig.guide->activate(catchup, later), QStringLiteral("test"));
        rig.settle();
        QStringList labels = answerDialog(rig.window.get(), QStringLiteral("record"));
        rig.settle();
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels.at(1).contains(QStringLiteral("Kept from catch-up: no space needed")));
        QCOMPARE(rig.guide->snackText(), QStringLiteral("Recording Show 1 at 22. It will be in Recordings once it has been on."));
        // The same programme is opened a second time. It is already marked for recording, so the
        // record option now cancels and its label says so.
        detach(rig.guide->activate(catchup, later), QStringLiteral("test"));
        rig.settle();
        labels = answerDialog(rig.window.get(), QStringLiteral("record"));
        rig.settle();
        QVERIFY(labels.at(1).startsWith(QStringLiteral("Cancel recording")));
        QCOMPARE(rig.guide->snackText(), QStringLiteral("Recording cancelled"));

        detach(rig.guide->activate(catchup, later), QStringLiteral("test"));
        rig.settle();
        answerDialog(rig.window.get(), QStringLiteral("remind"));
        rig.settle();
        QVERIFY(rig.guide->snackText().startsWith(QStringLiteral("Reminder set: Show 1 at 22 at ")));
        QVERIFY(rig.state->reminders().hasReminder(catchup, later));

        const EpgProgramme plainLater = rig.source->listings.value(QStringLiteral("2")).at(4);
        detach(rig.guide->activate(plain, plainLater), QStringLiteral("test"));
        rig.settle();
        labels = answerDialog(rig.window.get(), QStringLiteral("series"));
        rig.settle();
        QCOMPARE(labels.size(), 3);
        QVERIFY(labels.at(1).contains(QStringLiteral("Saved on this device (cancel it in Recordings)")));
        // The series goes to the file recorder. The recordings on the catch-up channel above left
        // no entry there, since this list holds a single one.
        QCOMPARE(rig.recorder.recorded, QStringList{QStringLiteral("Show 2 at 22 (series)")});
        QCOMPARE(rig.guide->snackText(), QStringLiteral("Series recording set for Show 2 at 22."));

        // Dismissed: nothing changes.
        detach(rig.guide->activate(plain, plainLater), QStringLiteral("test"));
        rig.settle();
        answerDialog(rig.window.get(), std::nullopt);
        rig.settle();
        QCOMPARE(rig.recorder.recorded.size(), 1);
    }

    // The dialog's texts must fit at both sizes, so the whole key sequence runs once for each.
    void programmeDialogByKeys_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    // OK on a programme still to come opens its dialog with every option whole; Up and Down move
    // between the options, Back closes it with nothing done and the focus back on the cell, and
    // OK on an option acts.
    void programmeDialogByKeys()
    {
        QFETCH(QSize, size);
        GuideRig rig(size);
        rig.addChannels(2); // without catch-up: recording to a file, so all three options
        rig.activate();
        rig.open();
        rig.loadListings();
        GuideGridView *grid = rig.guide->grid();
        grid->setFocus();
        // The 21:00 programme has not started at 20:15, which is what makes OK open the dialog
        // rather than play something.
        const QString later = GuideWindow::progId(QStringLiteral("live:1"), GuideRig::at(21, 0));
        grid->focusCell(0, later);

        rig.press(Qt::Key_Return);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-remind"));
        QTest::qWait(250); // focus animations
        const QString file = Screenshots::dir() + QStringLiteral("/guide-dialog-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(rig.window->grab().toImage().save(file));
        // This comes after the wait, when the focus animation no longer changes the tiles being
        // measured. An empty result means no text was cut.
        QCOMPARE(cutText(rig.window.get()), QString());
        rig.press(Qt::Key_Down);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-record"));
        rig.press(Qt::Key_Down);
        // The second Down is pressed on the last option and has no effect: the focus does not wrap
        // round to the first.
        rig.press(Qt::Key_Down);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-series"));
        rig.press(Qt::Key_Up);
        rig.press(Qt::Key_Escape);
        // The dialog can still be found as a child for a moment after it closes, so its removal is
        // polled for.
        QTRY_VERIFY(!rig.window->findChild<ProgrammeDialog *>());
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-rows"));
        QCOMPARE(grid->focusedId(), later);
        QVERIFY(rig.recorder.recorded.isEmpty());

        // The dialog opens on the remind option again, not on the one left last time, so two Downs
        // are needed to reach the series option.
        rig.press(Qt::Key_Return);
        rig.press(Qt::Key_Down);
        rig.press(Qt::Key_Down);
        rig.press(Qt::Key_Return);
        QTRY_COMPARE(rig.recorder.recorded, QStringList{QStringLiteral("Show 1 at 21 (series)")});
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-rows"));
        QCOMPARE(rig.guide->snackText(), QStringLiteral("Series recording set for Show 1 at 21."));
    }

    // An ended programme can be refused for two reasons with two notices: the channel has no
    // catch-up at all, or it has but this programme was not archived. Only an archived programme
    // on a catch-up channel reaches the player.
    void endedProgrammes()
    {
        GuideRig rig;
        rig.addChannels(1, QStringLiteral("news"), 7);
        rig.addChannels(1);
        rig.source->listings[QStringLiteral("1")][1].hasArchive = false;
        rig.activate();
        rig.open();
        rig.loadListings();
        const MediaItem catchup = rig.source->channels.at(0);
        // This is a reference into the source's listings. The other channel's list is read with
        // value(), which inserts nothing, so the reference stays valid.
        const QList<EpgProgramme> &list = rig.source->listings[QStringLiteral("1")];

        // No dialog opens for an ended programme, so the task can be awaited directly.
        awaitTask(rig.guide->activate(rig.source->channels.at(1), rig.source->listings.value(QStringLiteral("2")).at(0)));
        QCOMPARE(rig.guide->snackText(), QStringLiteral("This channel doesn't have catch-up."));
        awaitTask(rig.guide->activate(catchup, list.at(1)));
        QCOMPARE(rig.guide->snackText(), QStringLiteral("Catch-up isn't available for this programme."));
        QVERIFY(rig.played.isEmpty());

        rig.source->catchupLink = QStringLiteral("http://127.0.0.1:9/archive/1");
        awaitTask(rig.guide->activate(catchup, list.at(0)));
        rig.settle();
        QCOMPARE(rig.played.size(), 1);
        // Catch-up plays the one programme alone, unlike live watching, which hands over the whole
        // group.
        QCOMPARE(rig.played.first().items.size(), 1);
        QVERIFY(rig.guide->preview().engine()); // plays again after the player closed
    }

    // OK plays the channel live both on the channel cell and on the cell that fills a row without
    // listings, so such a row is not a dead end.
    void okOnChannelAndEmptyCellsWatchLive()
    {
        GuideRig rig;
        rig.addChannels(3);
        rig.source->listings[QStringLiteral("2")] = {};
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->grid()->setFocus();
        rig.guide->grid()->focusCell(1, GuideWindow::emptyId(QStringLiteral("live:2")));
        // onBlock() is true for any cell beside the channel cell, even one with no programme
        // behind it. Code that needs a programme has to ask programme() as well.
        QVERIFY(rig.guide->onBlock());
        QVERIFY(!rig.guide->programme());
        rig.key(Qt::Key_Return);
        rig.settle();
        QCOMPARE(rig.played.size(), 1);
        QCOMPARE(rig.played.first().index, 1);
        rig.guide->grid()->focusCell(2, {});
        rig.key(Qt::Key_Return);
        rig.settle();
        QCOMPARE(rig.played.size(), 2);
        QCOMPARE(rig.played.last().index, 2);
    }

    // The lock is applied when a group is chosen, not when the guide opens. A refused PIN leaves
    // the group as it was, and an accepted one unlocks the groups and switches.
    void lockedGroupAsksForThePin()
    {
        GuideRig rig;
        rig.addChannels(2);
        rig.addChannels(2, QStringLiteral("adult"));
        rig.activate();
        awaitTask(rig.state->settings().browse().setLockedGroups({QStringLiteral("adult")}));
        // The state is refreshed after the setting is stored, so that the guide opens with the
        // lock in force.
        rig.state->refresh();
        rig.open();
        QCOMPARE(rig.guide->groupId(), std::optional<QString>(QStringLiteral("news")));
        rig.pinAnswer = false;
        awaitTask(rig.guide->chooseGroup(QStringLiteral("adult")));
        QCOMPARE(rig.pinAsks, 1);
        QCOMPARE(rig.guide->groupId(), std::optional<QString>(QStringLiteral("news")));
        rig.pinAnswer = true;
        awaitTask(rig.guide->chooseGroup(QStringLiteral("adult")));
        QCOMPARE(rig.guide->groupId(), std::optional<QString>(QStringLiteral("adult")));
        QVERIFY(rig.state->liveLists().groupsUnlocked());
        // The two news channels have keys 1 and 2, so the selection has moved to the first channel
        // of the newly chosen group.
        QCOMPARE(rig.guide->channel()->key(), QStringLiteral("live:3"));
    }

    // The panel is followed through its states in turn: loading, a running programme, the compact
    // form, an ended programme that can be watched again, and a channel without listings.
    void programmePanel()
    {
        GuideRig rig;
        rig.addChannels(1, QStringLiteral("news"), 7);
        rig.addChannels(1);
        rig.source->listings[QStringLiteral("2")] = {};
        rig.source->listings[QStringLiteral("1")][2].description = QStringLiteral("A long evening of news.");
        rig.activate();
        // The gate is set before the guide opens, so the first thing the panel shows is the
        // loading state.
        rig.source->epgGate = SharedOutcome<>();
        rig.open();
        ProgrammePanel *panel = rig.guide->panel();
        QCOMPARE(panel->titleText(), QStringLiteral("Loading guide…"));
        rig.source->epgGate->succeed();
        rig.loadListings();
        QCOMPARE(panel->titleText(), QStringLiteral("Show 1 at 20"));
        QVERIFY(panel->dayText().startsWith(QStringLiteral("Now  20:00 – 21:00")));
        // At 20:15 the programme from 20:00 to 21:00 has run 15 of its 60 minutes, which is 0.25.
        QCOMPARE(panel->progress(), std::optional<double>(0.25));
        QVERIFY(!panel->compact()); // wide at 1280
        QVERIFY(panel->showsDescription() && panel->showsNext() && panel->showsHints());
        // The compact form hides the description, the next programme and the hints together, even
        // though the programme has a description to show.
        panel->setCompact(true);
        QVERIFY(!panel->showsDescription() && !panel->showsNext() && !panel->showsHints());
        QVERIFY(!panel->data().watchAgain);

        const QList<EpgProgramme> &list = rig.source->listings[QStringLiteral("1")];
        rig.guide->select(rig.source->channels.at(0), list.at(0), true);
        QVERIFY(panel->data().watchAgain);
        // The programme ended at 19:00, so there is no progress at all rather than a value of 1.
        QVERIFY(!panel->progress());
        rig.guide->select(rig.source->channels.at(1), std::nullopt, false);
        QCOMPARE(panel->titleText(), QStringLiteral("No guide information"));
    }

    // In Arabic the grid reads from the right: the channel column at the right, earlier
    // programmes to the right of later ones, the now line mirrored with them, the preview at the
    // header's right, the time texts left to right, and the arrows move the focus the way they point.
    void arabic_data()
    {
        // The column widths and distances checked below scale with the window, so the mirrored
        // layout is measured at both sizes.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void arabic()
    {
        QFETCH(QSize, size);
        // The language is set before the rig builds its window, so the texts are made in Arabic.
        // Being declared first, this object is also destroyed after the rig.
        const InLanguage arabic(QStringLiteral("ar"));
        QVERIFY(arabic.loaded());
        GuideRig rig(size);
        // Child widgets inherit the direction from the window unless they set their own, so this
        // one call is expected to reach the grid, the header and the dialog.
        rig.window->setLayoutDirection(Qt::RightToLeft);
        rig.addChannels(8);
        // A name of Latin letters and digits keeps its own order inside the Arabic page.
        rig.source->channels[1] = GuideRig::channel(QStringLiteral("2"), QStringLiteral("Sky Sports 2 HD"), QStringLiteral("news"));
        rig.activate();
        rig.open();
        rig.loadListings();
        GuideGridView *grid = rig.guide->grid();
        QVERIFY(grid->isRightToLeft());
        grid->setFocus();
        grid->focusCell(1, GuideWindow::progId(QStringLiteral("live:2"), GuideRig::at(20, 0)));
        rig.settle();
        const QImage shot = rig.window->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/guide-grid-ar-%1x%2.png").arg(size.width()).arg(size.height())));

        // The cells: the channel's at the row's right end, then the programmes leftwards.
        const QList<GuideCell> cells = grid->cellsOf(1);
        // The channel cell and the programmes at 20:00, 21:00 and 22:00 make four. The check also
        // protects the reads by index below.
        QVERIFY(cells.size() >= 4);
        QCOMPARE(cells.first().kind, GuideCell::Kind::channel);
        // One pixel of difference is allowed here and in the loop below, because cell edges are
        // computed as fractions and rounded.
        QVERIFY(std::abs(cells.first().rect.right() - grid->width()) <= 1);
        for (qsizetype i = 1; i < cells.size(); ++i)
            QVERIFY2(cells.at(i).rect.right() <= cells.at(i - 1).rect.left() + 1, qPrintable(cells.at(i).title));
        // The time range is enclosed in the Unicode marks for a left-to-right isolate, U+2066 and
        // U+2069. Without them the Arabic text around it could turn the range round, so that the
        // end stood before the start.
        QCOMPARE(*cells.at(1).times, QStringLiteral("\u2066") + QStringLiteral("20:00 – 21:00") + QStringLiteral("\u2069"));

        const QPoint gridAt = grid->mapTo(rig.window.get(), QPoint(0, 0));
        const double scale = shot.devicePixelRatio();
        // Takes a point in the window's logical coordinates and scales it to the image's device
        // pixels, so the checks below hold on screens of any ratio.
        const auto pixel = [&](QPointF p) { return shot.pixelColor((p * scale).toPoint()); };
        // The top of a row in window coordinates: the ruler stands above the first row, and the
        // scroll offset moves the rows up.
        const auto rowTop = [&](int row) { return gridAt.y() + grid->rulerHeight() + row * grid->rowHeight() - grid->scrollY(); };
        // The selected channel's accent bar stands at the right of its cell, none at the left.
        const QColor bar = pixel(QPointF(gridAt.x() + grid->width() - 2, rowTop(1) + grid->rowHeight() / 2.0));
        QVERIFY2(Screenshots::near(bar, N3::accent(), 40), qPrintable(bar.name()));
        // The same height at the opposite edge shows that the bar was moved to the other side and
        // not drawn on both.
        const QColor start = pixel(QPointF(gridAt.x() + 1, rowTop(1) + grid->rowHeight() / 2.0));
        QVERIFY2(!Screenshots::near(start, N3::accent(), 40), qPrintable(start.name()));
        // The focused programme is lit at its right end.
        const QRectF lit = cells.at(1).rect;
        // The sample lies just inside the right and lower edges of the cell, away from the middle
        // where the texts are. The expected colour is the background with 28 percent of the accent
        // mixed in.
        const QColor litAt = pixel(QPointF(gridAt.x() + lit.right() - 4, rowTop(1) + lit.height() - 6));
        QVERIFY2(Screenshots::near(litAt, N3::mix(N3::bg(), N3::accent(), 0.28), 30), qPrintable(litAt.name()));
        // The now line (20:15) stands a quarter hour left of the window's start at the right.
        const GuideFrame &frame = grid->frame();
        const double areaX = frame.geometry.columnWidth - 4 + Ui::u(4);
        // The x position is first worked out as if reading from the left: the start of the
        // programme area plus 15 minutes, 20:00 to 20:15. A span of width u(2) starting at x
        // becomes, mirrored, one starting at width - (x + u(2)), and u(1) then steps to its
        // middle.
        const double lineX = grid->width() - (areaX + 15 * frame.geometry.pxPerMinute - 1 + Ui::u(2)) + Ui::u(1);
        const QColor line = pixel(QPointF(gridAt.x() + lineX, rowTop(4) + grid->rowHeight() / 2.0));
        // The line is sampled in row 4, away from the focused row 1, whose lighting and accent bar
        // contain the accent colour too.
        QVERIFY2(Screenshots::near(line, N3::accent(), 40), qPrintable(line.name()));
        // The preview tile at the header's right.
        const QWidget *tile = rig.guide->previewTile();
        QVERIFY(std::abs(tile->mapTo(rig.guide, QPoint(tile->width(), 0)).x() - rig.guide->width()) <= 1);

        // Left goes to later programmes, Right to earlier ones and on to the channel cell.
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 2 at 21"));
        rig.key(Qt::Key_Right);
        QCOMPARE(rig.guide->programme()->title, QStringLiteral("Show 2 at 20"));
        rig.key(Qt::Key_Right);
        QCOMPARE(grid->focusedId(), channelCellId(QStringLiteral("live:2")));
        // Left on the programme running past the window's end moves the window later.
        grid->focusCell(1, GuideWindow::progId(QStringLiteral("live:2"), GuideRig::at(22, 0)));
        // In this direction Left plays the part that Right has in a left-to-right grid: at the cut
        // end of the 22:00 programme it moves the window half an hour on and keeps the focus.
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.guide->windowStart(), GuideRig::at(20, 30));
        QCOMPARE(grid->focusedId(), GuideWindow::progId(QStringLiteral("live:2"), GuideRig::at(22, 0)));

        // The coming programme's dialog: its Latin title and its times stand at the right too.
        rig.press(Qt::Key_Return);
        QCOMPARE(GuideRig::focused(), QStringLiteral("guide-remind"));
        QTest::qWait(250); // focus animations
        QVERIFY(rig.window->grab().toImage().save(
            Screenshots::dir() + QStringLiteral("/guide-dialog-ar-%1x%2.png").arg(size.width()).arg(size.height())));
        // AlignAbsolute has to be set together with AlignRight. Without it Qt swaps left and right
        // in a right-to-left widget, so AlignRight would put the text at the left.
        for (const char *name : {"dialog-title", "dialog-text"}) {
            const auto *label = rig.window->findChild<ProgrammeDialog *>()->findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY2(label && (label->alignment() & Qt::AlignRight) && (label->alignment() & Qt::AlignAbsolute), name);
        }
        rig.press(Qt::Key_Escape);
        QTRY_VERIFY(!rig.window->findChild<ProgrammeDialog *>());
    }

    void screenshots_data()
    {
        // The two narrow sizes are there for the layouts the wide ones do not reach, including one
        // so small that programme cells may not fit.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("narrow 480x720") << QSize(480, 720);
        QTest::newRow("narrowest 300x600") << QSize(300, 600);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        GuideRig rig(size);
        rig.addChannels(12);
        rig.addChannels(1, QStringLiteral("news"), 7);
        rig.addChannels(3, QStringLiteral("sport"));
        // Together with the catch-up channel and the described programme, this row without
        // listings puts several kinds of content into one picture.
        rig.source->listings[QStringLiteral("3")] = {};
        rig.source->listings[QStringLiteral("1")][2].description = QStringLiteral("Headlines, weather and sport.");
        rig.activate();
        rig.open();
        rig.loadListings();
        rig.guide->grid()->setFocus();
        rig.guide->grid()->focusCell(1, GuideWindow::progId(QStringLiteral("live:2"), GuideRig::at(20, 0)));
        rig.settle();
        // One View button: small over the header in the compact layout, else in the toolbar.
        const QList<ViewButton *> views = rig.guide->findChildren<ViewButton *>(QStringLiteral("view-button"));
        QCOMPARE(views.size(), 1);
        // The form the guide chose for this width decides what is expected below, so the same
        // checks serve all four sizes.
        const bool compact = rig.guide->form() == GuideWindow::Form::compact;
        QVERIFY(views.first()->isVisible());
        QCOMPARE(views.first()->skin()->isVisible(), true);
        QCOMPARE(views.first()->compact(), compact);
        QCOMPARE(rig.guide->findChild<QWidget *>(QStringLiteral("guide-toolbar"))->isAncestorOf(views.first()), !compact);
        // All colours below are read from this one picture, while the positions come from the live
        // widgets, so nothing between may move the focus or change the layout.
        const QImage shot = rig.window->grab().toImage();
        const QString file = Screenshots::dir() + QStringLiteral("/guide-grid-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(file));

        GuideGridView *grid = rig.guide->grid();
        const QPoint gridAt = grid->mapTo(rig.window.get(), QPoint(0, 0));
        const double scale = shot.devicePixelRatio();
        const auto pixel = [&](QPointF p) { return shot.pixelColor((p * scale).toPoint()); };
        // The focused cell is lit with the accent, the selected channel's cell has its accent bar.
        const QList<GuideCell> cells = grid->cellsOf(1);
        // The focused cell is in row 1, so one row height is added to the ruler's height and the
        // scroll offset is taken off.
        const double rowTop = gridAt.y() + grid->rulerHeight() + grid->rowHeight() - grid->scrollY();
        // A grid without room for programmes has only the channel cell, and then there is no lit
        // programme cell to check.
        if (cells.size() > 1) {
            const QRectF cell = cells.at(1).rect;
            const QColor lit = pixel(QPointF(gridAt.x() + cell.left() + 4, rowTop + cell.height() - 6));
            QVERIFY2(Screenshots::near(lit, N3::mix(N3::bg(), N3::accent(), 0.28), 30), qPrintable(lit.name()));
        }
        // The View button's accent icon shows, over the preview in the compact layout too.
        const QRect viewBox(views.first()->mapTo(rig.window.get(), QPoint(0, 0)), views.first()->size());
        // The icon's exact place inside the button is not assumed: the box is searched until one
        // pixel is close to the accent, and the flag ends both loops.
        bool viewDrawn = false;
        // QRect's bottom() and right() are the last row and column inside the box, so the loops
        // include them.
        for (int y = viewBox.top(); y <= viewBox.bottom() && !viewDrawn; ++y) {
            for (int x = viewBox.left(); x <= viewBox.right() && !viewDrawn; ++x)
                viewDrawn = Screenshots::near(pixel(QPointF(x, y)), N3::accent(), 40);
        }
        QVERIFY(viewDrawn);
        // The bar is at the left edge here, the mirror image of the place checked in the Arabic
        // test.
        const QColor bar = pixel(QPointF(gridAt.x() + 1, rowTop + grid->rowHeight() / 2.0));
        QVERIFY2(Screenshots::near(bar, N3::accent(), 40), qPrintable(bar.name()));
        // The preview tile is black around its badge.
        const QRect tile = rig.guide->previewTile()->geometry();
        const QPoint tileAt = rig.guide->previewTile()->mapTo(rig.window.get(), QPoint(0, 0));
        // The point lies four fifths across and down the tile, clear of the badge.
        const QColor black = pixel(QPointF(tileAt.x() + tile.width() * 0.8, tileAt.y() + tile.height() * 0.8));
        QVERIFY2(Screenshots::near(black, Qt::black, 12), qPrintable(black.name()));
    }
};

// The moc output has to be included after the class, because a class with Q_OBJECT defined in a
// source file needs the generated code in the same translation unit, where its full definition is
// known.
LURO_TEST(LiveGuideTest)
#include "tst_live_guide.moc"
