/*
 * Shows the slots' data in a fixed pool of tile widgets. setTiles() stores its inputs and hands
 * data and callbacks to the tiles, then place() asks dashGridPlan() for boxes and applies them. A
 * resize runs place() again on the stored inputs, so a new width needs no new data.
 */
#include "ui/screens/home/dash_grid_view.h"

#include "ui/screens/home/dash_tile.h"

#include <cmath>

DashGridView::DashGridView(Run run, Edit edit, QWidget *parent)
    : QWidget(parent), m_run(std::move(run)), m_edit(std::move(edit))
{
    setObjectName(QStringLiteral("home-grid"));
    for (int i = 0; i < 12; ++i) {
        auto *tile = new DashTile(i == 0, this);
        tile->setObjectName(QStringLiteral("home-tile-%1").arg(i));
        tile->hide();
        m_tiles << tile;
    }
}

void DashGridView::setTiles(const QList<DashTileData> &tiles, const QString &layout, bool compact,
                            std::optional<double> fitHeight)
{
    m_data = tiles;
    m_layout = layout;
    m_compact = compact;
    m_fitHeight = fitHeight;
    for (int i = 0; i < m_tiles.size(); ++i) {
        // Tiles past the data keep their old content; place() hides them.
        if (i >= m_data.size())
            continue;
        const DashAction action = m_data[i].action;
        // The callbacks hold copies of the action and the index, so they stay valid when m_data is
        // replaced.
        m_tiles[i]->setData(m_data[i], [run = m_run, action] { run(action); }, [edit = m_edit, i] { edit(i); });
    }
    place();
}

void DashGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DashGridView::place()
{
    if (width() <= 0)
        return;
    m_plan = dashGridPlan(m_compact, width(), m_layout, std::min<qsizetype>(m_data.size(), m_tiles.size()), m_fitHeight);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        DashTile *tile = m_tiles[i];
        if (i >= m_plan.shown()) {
            tile->hide();
            continue;
        }
        const QRectF box = m_plan.boxes[i];
        // Edges are rounded rather than sizes, which keeps neighbours aligned. QRect's second
        // corner is inclusive, hence the - 1: a box from 152.5 to 295 covers pixels 153 to 294.
        tile->setGeometry(QRect(QPoint(int(std::round(box.left())), int(std::round(box.top()))),
                                QPoint(int(std::round(box.right())) - 1, int(std::round(box.bottom())) - 1)));
        tile->show();
    }
    const int h = int(std::ceil(m_plan.height));
    // Setting the height can cause a resize and so another place(); the comparison ends that loop
    // once the height has settled.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}
