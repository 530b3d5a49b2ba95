#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/home/dash_slots.h"

#include <functional>

// How a home tile lays out its icon and texts for its box.
enum class DashTileForm { column, row, labelOnly };

// The form of a tile for its box height: a row below the standard height of 100 units, only the
// label when the row is too low for label and subtitle.
DashTileForm dashTileForm(double height);

// The face of a home tile: its panel, icon, label and subtitle in the form its box gives,
// following the tile's focus and press. Passive. UI thread only.
class DashTileFace final : public QWidget
{
    Q_OBJECT
public:
    explicit DashTileFace(QWidget *parent = nullptr);

    void setData(const DashTileData &data);
    const DashTileData &data() const { return m_data; }
    void setLit(bool lit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DashTileData m_data;
    bool m_lit = false;
};

// One shortcut tile of the home: OK runs its action, the menu action edits its slot, and the
// tile of slot 0 takes the focus when the grid is first shown. UI thread only.
class DashTile final : public FocusTile
{
    Q_OBJECT
public:
    explicit DashTile(bool first, QWidget *parent = nullptr);

    // The data in place of the last; the face repaints only when it changed.
    void setData(const DashTileData &data, std::function<void()> onTap, std::function<void()> onEdit);
    const DashTileData &data() const { return m_face->data(); }
    DashTileFace *face() const { return m_face; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyScale();

    DashTileFace *m_face;
};
