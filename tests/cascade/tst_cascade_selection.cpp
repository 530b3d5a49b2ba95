/*
 * Tests the cascade's selection model, which holds indices and zones and needs no widgets. Counts
 * and reports of what has the focus go in; move() answers a key with a Move that says where the
 * focus should go, and changes nothing itself. One table covers the keys for each place the focus
 * can be in. The other tests follow the state through shrinking lists, refused reports, and the
 * choosing and finding again of groups. Counts must be set before the reports, since an index
 * outside its list is refused.
 */
#include "support/test_registry.h"

#include "ui/screens/live/cascade/cascade_selection.h"

#include <QTest>

#include <algorithm>

// A named namespace: the area's files are compiled together.
namespace SelectionCases {

using Zone = CascadeSelection::Zone;
using Place = CascadeSelection::Place;
using Key = CascadeSelection::Key;
using Move = CascadeSelection::Move;
using Kind = CascadeSelection::Move::Kind;

// A selection as the view holds it after these reports: 4 groups and 3 channels unless given.
struct Setup
{
    // The tables fill this struct with designated initializers, which must name the fields in the
    // order they are declared. Moving a field breaks those rows.
    Zone zone = Zone::context;
    int groups = 4;
    int channels = 3;
    int group = 0;        // selected
    // When this differs from the selected group, the focus rests on a row whose group has not been
    // opened.
    int focusedGroup = -1; // the row the focus rests on; -1: the selected group
    // The highlighted channel; make() never calls makeCurrent(), so the current channel stays at 0
    // whatever is given here.
    int channel = 0;
    int row = 0;
    int column = 0;
};

// The order matters. The counts come first because later reports are checked against them, and
// selectGroup() comes before the channel and the button because it sets both back to the start.
CascadeSelection make(const Setup &s)
{
    CascadeSelection selection;
    selection.setGroupCount(s.groups);
    selection.setChannelCount(s.channels);
    selection.selectGroup(s.group);
    // selectGroup() leaves the highlight where it was, at 0. Without this fallback a Setup with
    // group 2 would look like one whose focus rests on another, unopened group, and Right would
    // answer openLocked.
    selection.highlightGroup(s.focusedGroup < 0 ? s.group : s.focusedGroup);
    selection.highlightChannel(s.channel);
    selection.focusButton(s.row, s.column);
    selection.enter(s.zone);
    return selection;
}

// Builds an expected answer. The index is a group or channel row, or the button's row in the
// action grid, where column is used as well. An empty `enter` means that the move names no zone to
// switch to.
Move to(Kind kind, int index = 0, int column = 0, std::optional<Zone> enter = std::nullopt)
{
    return Move{kind, index, column, enter};
}

} // namespace SelectionCases

// QFETCH and addColumn need these types known to Qt's meta-type system. The declarations stand
// outside the named namespace because the macro specializes a Qt template and works at global
// scope only.
Q_DECLARE_METATYPE(SelectionCases::Setup)
Q_DECLARE_METATYPE(CascadeSelection::Place)
Q_DECLARE_METATYPE(CascadeSelection::Key)
Q_DECLARE_METATYPE(CascadeSelection::Move)

class CascadeSelectionTest : public QObject
{
    Q_OBJECT
    using Zone = CascadeSelection::Zone;
    using Place = CascadeSelection::Place;
    using Key = CascadeSelection::Key;
    using Move = CascadeSelection::Move;
    using Kind = CascadeSelection::Move::Kind;
    using Setup = SelectionCases::Setup;

private Q_SLOTS:
    void keys_data()
    {
        using SelectionCases::to;
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Place>("place");
        QTest::addColumn<Key>("key");
        QTest::addColumn<bool>("viewButtonShown");
        QTest::addColumn<Move>("expected");

        const Place row = Place::row;
        // Groups.
        QTest::newRow("group: down") << Setup{} << row << Key::down << true << to(Kind::groupRow, 1);
        // At the end of the list the answer is the same row again, not Kind::stay. Kind::stay is
        // for lists without rows, as in the "no groups" case.
        QTest::newRow("group: down on the last row stays") << Setup{.group = 3, .focusedGroup = 3} << row << Key::down
                                                          << true << to(Kind::groupRow, 3);
        QTest::newRow("group: up on the first row, View shown") << Setup{} << row << Key::up << true << to(Kind::viewButton);
        // With the View button hidden there is nothing above the first row, so the answer is row 0
        // itself.
        QTest::newRow("group: up on the first row, View hidden") << Setup{} << row << Key::up << false
                                                                << to(Kind::groupRow, 0);
        // Up and Down count from the highlighted row: 3 - 1 = 2, although group 1 is the selected
        // one.
        QTest::newRow("group: up from the highlighted row") << Setup{.group = 1, .focusedGroup = 3} << row << Key::up
                                                           << true << to(Kind::groupRow, 2);
        // Right goes back to the channel that was highlighted, here 2, not to the top of the list,
        // and names the media zone to enter.
        QTest::newRow("group: right into the channels") << Setup{.channel = 2} << row << Key::right << true
                                                       << to(Kind::channelRow, 2, 0, Zone::media);
        // The selection is told nothing about locks. It sees that highlighted group 3 is not
        // selected group 1 and takes that as a group still to be opened, so Right asks for it and
        // enters no zone.
        QTest::newRow("group: right on a locked group asks") << Setup{.group = 1, .focusedGroup = 3} << row << Key::right
                                                            << true << to(Kind::openLocked, 3);
        QTest::newRow("group: right without channels") << Setup{.channels = 0} << row << Key::right << true
                                                      << to(Kind::addSource);
        QTest::newRow("group: left leaves") << Setup{} << row << Key::left << true << to(Kind::leave);
        QTest::newRow("group: back leaves") << Setup{} << row << Key::back << true << to(Kind::leave);
        // An empty list has no row to name, so a groupRow answer would point at nothing.
        QTest::newRow("no groups: down takes no focus") << Setup{.groups = 0, .channels = 0} << row << Key::down << false
                                                       << to(Kind::stay);
        // Channels.
        const Setup media{.zone = Zone::media, .group = 2, .channel = 1};
        QTest::newRow("channel: down") << media << row << Key::down << true << to(Kind::channelRow, 2);
        QTest::newRow("channel: down on the last row stays") << Setup{.zone = Zone::media, .channel = 2} << row
                                                            << Key::down << true << to(Kind::channelRow, 2);
        QTest::newRow("channel: up") << media << row << Key::up << true << to(Kind::channelRow, 0);
        QTest::newRow("channel: up on the first row") << Setup{.zone = Zone::media, .group = 2} << row << Key::up << true
                                                     << to(Kind::viewButton);
        QTest::newRow("channel: up on the first row, View hidden") << Setup{.zone = Zone::media, .group = 2} << row << Key::up
                                                                  << false << to(Kind::channelRow, 0);
        QTest::newRow("channel: right opens the workspace") << media << row << Key::right << true << to(Kind::openWorkspace);
        // Left returns to the selected group, whose channels are shown, and names the context zone
        // so that later keys count group rows again.
        QTest::newRow("channel: left to the selected group") << media << row << Key::left << true
                                                            << to(Kind::groupRow, 2, 0, Zone::context);
        QTest::newRow("channel: back like left") << media << row << Key::back << true
                                                << to(Kind::groupRow, 2, 0, Zone::context);
        // The action grid: one button above three.
        const Setup watch{.zone = Zone::workspace, .channel = 1};
        // Row 0 of the grid holds one button and row 1 holds three, columns 0 to 2. In the answers
        // the index is the grid row.
        const Setup guide{.zone = Zone::workspace, .channel = 1, .row = 1, .column = 1};
        const Setup multiview{.zone = Zone::workspace, .channel = 1, .row = 1, .column = 2};
        // Up and Down at the grid's edge name the same button again, while Right at the edge
        // answers Kind::stay.
        QTest::newRow("watch: up stays") << watch << row << Key::up << true << to(Kind::button, 0, 0);
        QTest::newRow("watch: down to favourite") << watch << row << Key::down << true << to(Kind::button, 1, 0);
        QTest::newRow("watch: right stays") << watch << row << Key::right << true << to(Kind::stay);
        // From column 0, Left leaves the grid for the highlighted channel. That is channel 1 here,
        // while the current channel is still 0.
        QTest::newRow("watch: left back to the channel") << watch << row << Key::left << true
                                                        << to(Kind::leaveWorkspace, 1, 0, Zone::media);
        // The column falls from 1 to 0 on the way up, since the upper row has a single button.
        QTest::newRow("guide: up to watch") << guide << row << Key::up << true << to(Kind::button, 0, 0);
        QTest::newRow("guide: down stays") << guide << row << Key::down << true << to(Kind::button, 1, 1);
        QTest::newRow("guide: right") << guide << row << Key::right << true << to(Kind::button, 1, 2);
        QTest::newRow("guide: left") << guide << row << Key::left << true << to(Kind::button, 1, 0);
        // Back steps through the grid one column at a time as Left does, so from column 1 it does
        // not yet leave the workspace.
        QTest::newRow("guide: back like left") << guide << row << Key::back << true << to(Kind::button, 1, 0);
        QTest::newRow("multiview: right stays") << multiview << row << Key::right << true << to(Kind::stay);
        QTest::newRow("favourite: left back to the channel")
            << Setup{.zone = Zone::workspace, .channel = 2, .row = 1} << row << Key::left << true
            << to(Kind::leaveWorkspace, 2, 0, Zone::media);
        // The View button.
        const Place view = Place::viewButton;
        // Kind::unused is kept apart from Kind::stay, which the button gives for Up and Right.
        QTest::newRow("View: back is not the view's") << Setup{} << view << Key::back << true << to(Kind::unused);
        QTest::newRow("View: up stays") << Setup{} << view << Key::up << true << to(Kind::stay);
        QTest::newRow("View: right stays") << Setup{} << view << Key::right << true << to(Kind::stay);
        // Down returns to the column of the active zone: the selected group from the context zone,
        // the highlighted channel from the media zone.
        QTest::newRow("View: down to the group") << Setup{.group = 2, .channel = 1} << view << Key::down << true
                                                << to(Kind::groupRow, 2, 0, Zone::context);
        QTest::newRow("View: down to the channel") << media << view << Key::down << true << to(Kind::channelRow, 1);
        // The media zone is active but has no rows, so Down falls back to the selected group and
        // names the context zone.
        QTest::newRow("View: down, no channels") << Setup{.zone = Zone::media, .channels = 0, .group = 1} << view
                                                << Key::down << true << to(Kind::groupRow, 1, 0, Zone::context);
        QTest::newRow("View: left to the group") << media << view << Key::left << true
                                                << to(Kind::groupRow, 2, 0, Zone::context);
        // The "Add a source" button.
        const Place offer = Place::addSource;
        const Setup empty{.groups = 1, .channels = 0};
        QTest::newRow("offer: left") << empty << offer << Key::left << true << to(Kind::groupRow, 0, 0, Zone::context);
        QTest::newRow("offer: back") << empty << offer << Key::back << true << to(Kind::groupRow, 0, 0, Zone::context);
        // The key's number in the name tells the three rows apart in the test's output.
        for (Key key : {Key::up, Key::down, Key::right})
            QTest::newRow(qPrintable(QStringLiteral("offer: key %1 stays").arg(int(key)))) << empty << offer << key << true
                                                                                           << to(Kind::stay);
    }
    void keys()
    {
        QFETCH(Setup, setup);
        QFETCH(Place, place);
        QFETCH(Key, key);
        QFETCH(bool, viewButtonShown);
        QFETCH(Move, expected);
        const CascadeSelection selection = SelectionCases::make(setup);
        // move() is called on a const selection, so the answer alone changes nothing; a caller has
        // to carry it out and report the new focus back.
        const Move got = selection.move(place, key, viewButtonShown);
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.index, expected.index);
        QCOMPARE(got.column, expected.column);
        // This has to come before the values are compared: a failed QCOMPARE leaves the test, so
        // *got.enter below is read only when it holds a value.
        QCOMPARE(got.enter.has_value(), expected.enter.has_value());
        if (expected.enter)
            QCOMPARE(int(*got.enter), int(*expected.enter));
    }

    // Lists that shrink under the selection bring it back to their last item; an empty one to 0.
    void listsChangeUnderTheSelection_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("groupIndex");
        QTest::addColumn<int>("focusedGroup");
        QTest::addColumn<int>("focusedChannel");
        QTest::addColumn<int>("currentChannel");
        // Before: 6 groups (2 selected, 5 highlighted) and 10 channels (7 highlighted, 4 current).
        QTest::newRow("unchanged") << 6 << 10 << 2 << 5 << 7 << 4;
        QTest::newRow("grown") << 9 << 20 << 2 << 5 << 7 << 4;
        // Each index is brought back on its own to count - 1. With 4 groups and 6 channels the
        // highlights go from 5 to 3 and from 7 to 5, while selected group 2 and current channel 4
        // still fit and stay.
        QTest::newRow("shrunk past the highlight") << 4 << 6 << 2 << 3 << 5 << 4;
        QTest::newRow("shrunk past both") << 2 << 3 << 1 << 1 << 2 << 2;
        QTest::newRow("one each") << 1 << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("empty") << 0 << 0 << 0 << 0 << 0 << 0;
        // A negative count must not reach the count - 1 step, which would leave negative indices
        // behind.
        QTest::newRow("negative counts read as empty") << -1 << -3 << 0 << 0 << 0 << 0;
    }
    void listsChangeUnderTheSelection()
    {
        QFETCH(int, groups);
        QFETCH(int, channels);
        CascadeSelection selection;
        selection.setGroupCount(6);
        selection.setChannelCount(10);
        selection.selectGroup(2);
        QVERIFY(selection.highlightGroup(5));
        // The current and the highlighted channel are set apart, 4 and 7, so that the rows can
        // show one of them moving without the other.
        QVERIFY(selection.makeCurrent(4));
        QCOMPARE(selection.highlightChannel(7), std::optional<int>(0));
        selection.setGroupCount(groups);
        selection.setChannelCount(channels);
        QTEST(selection.groupIndex(), "groupIndex");
        QTEST(selection.focusedGroup(), "focusedGroup");
        QTEST(selection.focusedChannel(), "focusedChannel");
        QTEST(selection.currentChannel(), "currentChannel");
        // Down from the last row after the shrink stays on it.
        selection.enter(Zone::media);
        const Move down = selection.move(Place::row, Key::down, true);
        // With no channels left the media zone can still be entered, but a key there answers
        // Kind::stay. Otherwise the row is one further, capped at the last: with 10 channels 7
        // gives 8, with 6 channels 5 stays 5.
        QCOMPARE(int(down.kind), int(channels > 0 ? Kind::channelRow : Kind::stay));
        if (channels > 0)
            QCOMPARE(down.index, std::min(selection.focusedChannel() + 1, channels - 1));
    }

    void reportsOutsideTheListsChangeNothing()
    {
        CascadeSelection selection;
        selection.setGroupCount(3);
        selection.setChannelCount(2);
        // Valid indices run from 0 to count - 1, so 3 is already outside a list of three. False,
        // or an empty optional from highlightChannel(), means that nothing changed, be it for a
        // bad index or for a repeat of the present one.
        QVERIFY(!selection.highlightGroup(3));
        QVERIFY(!selection.highlightGroup(-1));
        QCOMPARE(selection.focusedGroup(), 0);
        QCOMPARE(selection.highlightChannel(2), std::nullopt);
        QCOMPARE(selection.highlightChannel(0), std::nullopt); // already highlighted
        QVERIFY(!selection.makeCurrent(2));
        QVERIFY(!selection.makeCurrent(0)); // already current
        QVERIFY(selection.makeCurrent(1));
        QCOMPARE(selection.currentChannel(), 1);
        // A new selection starts in the context zone, so entering it is no change.
        QVERIFY(!selection.enter(Zone::context)); // already active
        QVERIFY(selection.enter(Zone::workspace));
        QCOMPARE(selection.zone(), Zone::workspace);
    }

    // Choosing a group starts its channels and the action grid again; finding one again by id
    // keeps the channels and highlights the group.
    void choosingAndFindingGroups()
    {
        CascadeSelection selection;
        selection.setGroupCount(5);
        selection.setChannelCount(8);
        // Everything that selectGroup() resets is first moved away from 0; otherwise the zeros
        // checked below would prove nothing.
        selection.highlightChannel(6);
        selection.makeCurrent(5);
        selection.focusButton(1, 2);
        QVERIFY(selection.highlightGroup(4));
        selection.selectGroup(3);
        QCOMPARE(selection.groupIndex(), 3);
        QCOMPARE(selection.focusedGroup(), 4); // the focus rests where it is
        QCOMPARE(selection.focusedChannel(), 0);
        QCOMPARE(selection.currentChannel(), 0);
        QCOMPARE(selection.actionRow(), 0);
        QCOMPARE(selection.actionColumn(), 0);

        // The choice above put the highlight back to 0. Moving it to 6 again lets the check after
        // returnToGroup() tell a kept channel from a reset one.
        selection.highlightChannel(6);
        selection.returnToGroup(1);
        QCOMPARE(selection.groupIndex(), 1);
        QCOMPARE(selection.focusedGroup(), 1);
        QCOMPARE(selection.focusedChannel(), 6);
        // Unlike highlightChannel(), this sets the highlighted and the current channel together.
        selection.returnToChannel(2);
        QCOMPARE(selection.focusedChannel(), 2);
        QCOMPARE(selection.currentChannel(), 2);

        // Buttons outside the grid come back into it.
        selection.focusButton(0, 2);
        // The column is limited by the row it falls in: row 0 has one button, so column 2 becomes
        // 0. Below, row 3 becomes 1 and column 5 then becomes 2, the last of that row's three.
        QCOMPARE(selection.actionColumn(), 0);
        selection.focusButton(3, 5);
        QCOMPARE(selection.actionRow(), 1);
        QCOMPARE(selection.actionColumn(), 2);
    }
};

LURO_TEST(CascadeSelectionTest)
#include "tst_cascade_selection.moc"
