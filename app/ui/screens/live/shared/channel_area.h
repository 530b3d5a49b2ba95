#pragma once

#include "ui/kit/widgets/virtual_list.h"

#include <QPointer>

// The scrolling channel area of the simple view, built lazily like every virtual view: a grid
// of a fixed number of equal columns, a horizontal strip of fixed-width tiles, or a vertical list
// under a header widget (the showcase panel) that scrolls with it. Padding keeps the tiles off
// the edges inside the viewport, so that their rings are not cut. UI thread only.
class SimpleChannelArea final : public VirtualView
{
    Q_OBJECT
public:
    enum class Shape { grid, strip, list };

    explicit SimpleChannelArea(Shape shape, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    // Grid and list: the columns (1 for a list), the tile height, the gap between tiles and the
    // padding around them. Strip: the tile width in `tileWidth`, the tile height is the view's.
    void setMetrics(int columns, int extent, int tileWidth, int spacing, QMargins padding);
    // The list's header: laid at the top across the padded width, `height` high; owned.
    void setHeader(QWidget *header, int height);
    QWidget *header() const { return m_header; }
    int columns() const { return m_columns; }
    int extent() const { return m_extent; }
    // Scrolls back to the start.
    void jumpToStart();
    // Moves the strip by `step` forward or back, held to its range.
    void scrollStrip(int step, bool forward);

    QRect itemRect(int index) const override;

    // A slim scroll bar in the theme's line colour for a scroll area of the live views.
    static void themeScrollBars(QAbstractScrollArea *area);

protected:
    QSize contentSize() const override;
    std::pair<int, int> itemsIn(const QRect &content) const override;
    int step(int index, TvDirection direction) const override;
    QMargins overscanMargins(int items) const override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int top() const; // where the first row starts
    int rows() const;
    int cellWidth() const;
    void placeHeader();

    Shape m_shape;
    int m_columns = 1;
    int m_extent = 74;
    int m_tileWidth = 236;
    int m_spacing = 10;
    QMargins m_padding;
    QPointer<QWidget> m_header;
    int m_headerHeight = 0;
};
