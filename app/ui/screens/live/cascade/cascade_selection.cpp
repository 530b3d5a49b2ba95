/*
 * Keeps the cascade's indexes inside their lists and answers each key with a Move. The two halves
 * are separate: the key methods are const and only describe a move, and state changes when the
 * view carries it out and reports back through the setters. move() settles the two special places
 * first, then hands row keys to vertical(), right() or left(), which depend on the active zone.
 * Indexes are checked against the stored counts, so a count has to be set before an index in a new
 * list is reported.
 */
#include "ui/screens/live/cascade/cascade_selection.h"

#include <algorithm>
#include <utility>

namespace {

// The inner max matters for an empty list: std::clamp must not get an upper bound below its lower
// one. Index 7 of 5 items gives 4, and any index of 0 items gives 0.
int clampInto(int index, int count)
{
    return std::clamp(index, 0, std::max(0, count - 1));
}

} // namespace

void CascadeSelection::setGroupCount(int count)
{
    m_groupCount = std::max(0, count);
    m_groupIndex = clampInto(m_groupIndex, m_groupCount);
    m_focusedGroup = clampInto(m_focusedGroup, m_groupCount);
}

void CascadeSelection::setChannelCount(int count)
{
    m_channelCount = std::max(0, count);
    m_focusedChannel = clampInto(m_focusedChannel, m_channelCount);
    m_currentChannel = clampInto(m_currentChannel, m_channelCount);
}

bool CascadeSelection::enter(Zone zone)
{
    if (zone == m_zone)
        return false;
    m_zone = zone;
    return true;
}

bool CascadeSelection::highlightGroup(int index)
{
    if (index < 0 || index >= m_groupCount)
        return false;
    // The selected group is left alone, which is how the two can differ; right() compares them.
    m_focusedGroup = index;
    return true;
}

void CascadeSelection::selectGroup(int index)
{
    // m_focusedGroup does not move here, and the length of the new channel list has to come
    // through setChannelCount().
    m_groupIndex = clampInto(index, m_groupCount);
    m_focusedChannel = 0;
    m_currentChannel = 0;
    m_actionRow = 0;
    m_actionColumn = 0;
}

void CascadeSelection::returnToGroup(int index)
{
    // Unlike selectGroup(), this keeps the channel and action positions.
    m_groupIndex = clampInto(index, m_groupCount);
    m_focusedGroup = m_groupIndex;
}

std::optional<int> CascadeSelection::highlightChannel(int index)
{
    if (index < 0 || index >= m_channelCount || index == m_focusedChannel)
        return std::nullopt;
    // Stores the new index and returns the old one in one step, so the caller can update the row
    // that lost the highlight.
    return std::exchange(m_focusedChannel, index);
}

bool CascadeSelection::makeCurrent(int index)
{
    if (index < 0 || index >= m_channelCount || index == m_currentChannel)
        return false;
    m_currentChannel = index;
    return true;
}

void CascadeSelection::returnToChannel(int index)
{
    m_focusedChannel = clampInto(index, m_channelCount);
    m_currentChannel = m_focusedChannel;
}

void CascadeSelection::focusButton(int row, int column)
{
    // The row is clamped first because it decides how many columns there are: (0, 2) becomes (0,
    // 0) and (5, 2) becomes (1, 2).
    m_actionRow = std::clamp(row, 0, kActionRows - 1);
    m_actionColumn = std::clamp(column, 0, buttonsIn(m_actionRow) - 1);
}

CascadeSelection::Move CascadeSelection::move(Place place, Key key, bool viewButtonShown) const
{
    switch (place) {
    case Place::viewButton:
        switch (key) {
        case Key::back: return to(Move::Kind::unused);
        case Key::down:
            // Down goes back to the column the user came from; without channels to focus, it falls
            // back to the selected group.
            if (m_zone == Zone::media && m_channelCount > 0)
                return row(Move::Kind::channelRow, m_focusedChannel, m_channelCount);
            return toGroup();
        case Key::left: return toGroup();
        case Key::up:
        case Key::right: return to(Move::Kind::stay);
        }
        break;
    case Place::addSource:
        if (key == Key::back || key == Key::left)
            return toGroup();
        // The button has no neighbours above, below or to the right, so those keys are used up
        // without effect.
        return to(Move::Kind::stay);
    case Place::row: break;
    }
    switch (key) {
    case Key::up: return vertical(-1, viewButtonShown);
    case Key::down: return vertical(+1, viewButtonShown);
    case Key::right: return right();
    case Key::left:
    case Key::back: return left();
    }
    return to(Move::Kind::stay);
}

CascadeSelection::Move CascadeSelection::vertical(int step, bool viewButtonShown) const
{
    // Must run before the clamping below, which would turn Up on the first row into a move to that
    // same row.
    if (step < 0 && viewButtonShown
        && ((m_zone == Zone::context && m_focusedGroup == 0) || (m_zone == Zone::media && m_focusedChannel == 0)))
        return to(Move::Kind::viewButton);
    switch (m_zone) {
    case Zone::context: return row(Move::Kind::groupRow, m_focusedGroup + step, m_groupCount);
    case Zone::media: return row(Move::Kind::channelRow, m_focusedChannel + step, m_channelCount);
    case Zone::workspace: {
        const int r = std::clamp(m_actionRow + step, 0, kActionRows - 1);
        // The column is kept where the new row has it: Up from row 1, column 2 lands on row 0,
        // column 0.
        return to(Move::Kind::button, r, std::clamp(m_actionColumn, 0, buttonsIn(r) - 1));
    }
    }
    return to(Move::Kind::stay);
}

CascadeSelection::Move CascadeSelection::right() const
{
    switch (m_zone) {
    case Zone::context:
        // A locked group the focus rests on: the PIN first.
        if (m_focusedGroup != m_groupIndex)
            return to(Move::Kind::openLocked, m_focusedGroup);
        // There is no channel row to go to, so the focus is sent to the workspace's button
        // instead.
        if (m_channelCount == 0)
            return to(Move::Kind::addSource);
        return row(Move::Kind::channelRow, m_focusedChannel, m_channelCount, Zone::media);
    case Zone::media: return to(Move::Kind::openWorkspace);
    case Zone::workspace: {
        const int r = std::clamp(m_actionRow, 0, kActionRows - 1);
        if (m_actionColumn + 1 < buttonsIn(r))
            return to(Move::Kind::button, r, m_actionColumn + 1);
        return to(Move::Kind::stay);
    }
    }
    return to(Move::Kind::stay);
}

CascadeSelection::Move CascadeSelection::left() const
{
    switch (m_zone) {
    case Zone::workspace:
        if (m_actionColumn >= 1)
            return to(Move::Kind::button, m_actionRow, m_actionColumn - 1);
        // Back steps through the buttons just as Left does, and leaves the workspace only from the
        // first column.
        return to(Move::Kind::leaveWorkspace, m_focusedChannel, 0, Zone::media);
    case Zone::media: return toGroup();
    case Zone::context: return to(Move::Kind::leave);
    }
    return to(Move::Kind::stay);
}

CascadeSelection::Move CascadeSelection::toGroup() const
{
    // Aims at the selected group, not the last focused one, so coming back never lands on a locked
    // group that was merely passed over.
    return row(Move::Kind::groupRow, m_groupIndex, m_groupCount, Zone::context);
}

CascadeSelection::Move CascadeSelection::to(Move::Kind kind, int index, int column, std::optional<Zone> enter)
{
    Move move;
    move.kind = kind;
    move.index = index;
    move.column = column;
    move.enter = enter;
    return move;
}

CascadeSelection::Move CascadeSelection::row(Move::Kind kind, int index, int count, std::optional<Zone> enter) const
{
    // An empty list takes no focus; the column still becomes active.
    if (count <= 0)
        return to(Move::Kind::stay, 0, 0, enter);
    // The clamp is what stops moves from wrapping: in a list of 5, index 5 becomes 4 and index -1
    // becomes 0.
    return to(kind, std::clamp(index, 0, count - 1), 0, enter);
}
