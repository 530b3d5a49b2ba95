#pragma once

#include <optional>

// Where the live cascade's focus is and what each of its columns has selected: the column that
// is active (the zone), the selected group and the group row the focus rests on (they differ
// while the focus passes over a locked group), the highlighted channel and the current one (the
// one the workspace shows), and the last focused button of the workspace's action grid (row 0
// holds one button, row 1 three). It knows the lengths of both lists, so every index stays
// inside them, and it turns the arrow and Back keys into moves of the focus. Moves never wrap:
// Up on the first row and Down on the last keep the focus. A value; any thread.
class CascadeSelection
{
public:
    // The columns, in step order.
    enum class Zone { context, media, workspace };

    // Where the focus is when a key arrives: a row or workspace button, the View button or the
    // workspace's "Add a source" button.
    enum class Place { row, viewButton, addSource };

    // The keys the view reads: the arrows and Back (Escape or the remote's Back).
    enum class Key { up, down, left, right, back };

    // What a key asks of the view. The focus move comes first, then `enter` (when set) makes
    // that column active. The focus move itself brings the selection along (the row or button
    // that gains the focus reports it).
    struct Move
    {
        enum class Kind {
            unused,         // not the view's key: it passes on
            stay,           // used; the focus stays
            viewButton,     // focus the View button
            groupRow,       // focus group row `index`
            channelRow,     // focus channel row `index`
            button,         // focus the workspace button at row `index`, column `column`
            addSource,      // focus the "Add a source" button when it is shown
            openLocked,     // ask the PIN for group `index` and, once it is selected, go right
            openWorkspace,  // make the highlighted channel current and focus "Watch full screen"
            leaveWorkspace, // bring the channel column back and focus channel row `index`
            leave,          // leave the view to the left of its first column
        };
        Kind kind = Kind::stay;
        int index = 0;
        int column = 0;
        std::optional<Zone> enter;

        bool operator==(const Move &) const = default;
    };

    static constexpr int kActionRows = 2;
    // Buttons in a row of the action grid.
    static int buttonsIn(int row) { return row == 0 ? 1 : 3; }

    Zone zone() const { return m_zone; }
    int groupCount() const { return m_groupCount; }
    int channelCount() const { return m_channelCount; }
    int groupIndex() const { return m_groupIndex; }
    int focusedGroup() const { return m_focusedGroup; }
    int focusedChannel() const { return m_focusedChannel; }
    int currentChannel() const { return m_currentChannel; }
    int actionRow() const { return m_actionRow; }
    int actionColumn() const { return m_actionColumn; }

    // ---- The lists changed: indexes past their end come back to the last item (0 for an
    // empty list); the others stay where they are. ----
    void setGroupCount(int count);
    void setChannelCount(int count);

    // ---- What the view's rows and buttons report ----
    // Makes a column active; false when it already was.
    bool enter(Zone zone);
    // The focus came to a group row; false (nothing changes) for an index outside the list.
    bool highlightGroup(int index);
    // A group is chosen: the channels and the action grid start again at their first item.
    void selectGroup(int index);
    // Selects and highlights a group found again by id (after the player, a favourite or at start).
    void returnToGroup(int index);
    // The focus came to a channel row; the previously highlighted row when it changed.
    std::optional<int> highlightChannel(int index);
    // The workspace shows this channel now; false when it already did or it is outside the list.
    bool makeCurrent(int index);
    // Highlights a channel found again by key and makes it current at once.
    void returnToChannel(int index);
    // The focus came to a workspace button.
    void focusButton(int row, int column);

    // ---- Keys ----
    // The move a key asks for with the focus at a place; the View button is the target of Up
    // from the first row only while it is shown.
    Move move(Place place, Key key, bool viewButtonShown) const;

private:
    Move vertical(int step, bool viewButtonShown) const;
    Move right() const;
    Move left() const;
    Move toGroup() const;
    static Move to(Move::Kind kind, int index = 0, int column = 0, std::optional<Zone> enter = std::nullopt);
    Move row(Move::Kind kind, int index, int count, std::optional<Zone> enter = std::nullopt) const;

    Zone m_zone = Zone::context;
    int m_groupCount = 0;
    int m_channelCount = 0;
    int m_groupIndex = 0;
    int m_focusedGroup = 0;
    int m_focusedChannel = 0;
    int m_currentChannel = 0;
    int m_actionRow = 0;
    int m_actionColumn = 0;
};
