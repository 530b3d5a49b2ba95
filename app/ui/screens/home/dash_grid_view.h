#pragma once

#include "ui/screens/home/dash_grid.h"
#include "ui/screens/home/dash_slots.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class DashTile;

// The home's tile grid: twelve tiles made once, of which those the width shows are placed by
// the grid plan and given the slots' data on every refresh, in place. Its height is the plan's.
// UI thread only.
class DashGridView final : public QWidget
{
    Q_OBJECT
public:
    // What a tile of a slot runs: its action, or the editing of its slot.
    using Run = std::function<void(const DashAction &action)>;
    using Edit = std::function<void(int slot)>;

    DashGridView(Run run, Edit edit, QWidget *parent = nullptr);

    // The tiles' data (one per slot, slot 0 first), the layout value, the compact flag and the
    // measured room; tiles whose data did not change are not repainted.
    void setTiles(const QList<DashTileData> &tiles, const QString &layout, bool compact, std::optional<double> fitHeight);

    const QList<DashTile *> &tiles() const { return m_tiles; }
    const DashGridPlan &plan() const { return m_plan; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    Run m_run;
    Edit m_edit;
    QList<DashTile *> m_tiles;
    QList<DashTileData> m_data;
    QString m_layout;
    bool m_compact = false;
    std::optional<double> m_fitHeight;
    DashGridPlan m_plan;
};
