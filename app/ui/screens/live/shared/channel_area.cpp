/*
 * Works out where the channel tiles of the simple view lie, for a virtual view that builds only
 * the tiles it needs. The strip has its own arithmetic along the horizontal axis; grid and list
 * share the row arithmetic, a list being a grid that setMetrics gives one column. itemRect,
 * contentSize and itemsIn must agree on the same pitch, tile plus gap, or the tiles built would
 * not be those in sight. The header is no tile: placeHeader positions it by hand after each change
 * of metrics, size or scroll.
 */
#include "ui/screens/live/shared/channel_area.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QScrollBar>

#include <algorithm>

SimpleChannelArea::SimpleChannelArea(Shape shape, QWidget *parent) : VirtualView(parent), m_shape(shape)
{
    // The strip moves by its keys only; the grid and the list show a vertical bar when needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(shape == Shape::strip ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    themeScrollBars(this);
}

void SimpleChannelArea::themeScrollBars(QAbstractScrollArea *area)
{
    const QString sheet = QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:%1px;margin:0;}"
        "QScrollBar::handle:vertical{background:%2;border-radius:%3px;min-height:%4px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0;width:0;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}");
    // At least 4 pixels wide at a small interface scale; half the width as the radius rounds the
    // ends fully.
    const int width = std::max(4, qRound(Ui::u(6)));
    area->verticalScrollBar()->setStyleSheet(
        sheet.arg(width).arg(N3::line().name()).arg(width / 2).arg(qRound(Ui::u(40))));
}

void SimpleChannelArea::setMetrics(int columns, int extent, int tileWidth, int spacing, QMargins padding)
{
    // The lower bounds keep the divisions valid: the column count divides in rows, cellWidth and
    // step, and a tile of at least 1 with a gap of at least 0 keeps the pitch in itemsIn above
    // zero.
    m_columns = std::max(1, columns);
    m_extent = std::max(1, extent);
    m_tileWidth = std::max(1, tileWidth);
    m_spacing = std::max(0, spacing);
    m_padding = padding;
    placeHeader();
    relayout();
}

void SimpleChannelArea::setHeader(QWidget *header, int height)
{
    // Passing the same header again only changes its height. Another one, or null, deletes the
    // header held so far, so the caller must not use that one afterwards.
    if (m_header != header) {
        delete m_header.data();
        m_header = header;
        if (header) {
            header->setParent(viewport());
            header->show();
        }
    }
    m_headerHeight = header ? std::max(0, height) : 0;
    placeHeader();
    relayout();
}

void SimpleChannelArea::jumpToStart()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void SimpleChannelArea::scrollStrip(int stepBy, bool forward)
{
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(std::clamp(bar->value() + (forward ? stepBy : -stepBy), bar->minimum(), bar->maximum()));
}

int SimpleChannelArea::top() const
{
    // The header takes its height and one gap: padding 12, header 200 and spacing 10 start the
    // first row at 222. With no height, the gap goes too.
    return m_padding.top() + (m_headerHeight > 0 ? m_headerHeight + m_spacing : 0);
}

int SimpleChannelArea::rows() const
{
    // Rounds up so that a part-filled row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    return (count() + m_columns - 1) / m_columns;
}

int SimpleChannelArea::cellWidth() const
{
    const int inner = viewport()->width() - m_padding.left() - m_padding.right();
    // Only the gaps between columns are taken off: 960 inner pixels in 4 columns with gaps of 10
    // give (960 - 30) / 4 = 232. The 2 pixels left over stay empty at the right.
    return std::max(1, (inner - (m_columns - 1) * m_spacing) / m_columns);
}

QRect SimpleChannelArea::itemRect(int index) const
{
    if (m_shape == Shape::strip) {
        const int height = viewport()->height() - m_padding.top() - m_padding.bottom();
        return QRect(m_padding.left() + index * (m_tileWidth + m_spacing), m_padding.top(), m_tileWidth,
                     std::max(1, height));
    }
    const int width = cellWidth();
    const int col = index % m_columns;
    const int row = index / m_columns;
    return QRect(m_padding.left() + col * (width + m_spacing), top() + row * (m_extent + m_spacing), width, m_extent);
}

QSize SimpleChannelArea::contentSize() const
{
    const QSize view = viewport()->size();
    const int n = count();
    if (m_shape == Shape::strip) {
        // The last tile has no gap after it: 3 tiles of 236 with gaps of 10 make 3 * 246 - 10 =
        // 728. No tiles make 0, not a negative length.
        const int length = n == 0 ? 0 : n * (m_tileWidth + m_spacing) - m_spacing;
        return QSize(m_padding.left() + length + m_padding.right(), view.height());
    }
    const int r = rows();
    const int length = r == 0 ? 0 : r * (m_extent + m_spacing) - m_spacing;
    return QSize(view.width(), top() + length + m_padding.bottom());
}

std::pair<int, int> SimpleChannelArea::itemsIn(const QRect &content) const
{
    const int n = count();
    if (n == 0)
        return {-1, -1};
    if (m_shape == Shape::strip) {
        const int pitch = m_tileWidth + m_spacing;
        const int a = content.left() - m_padding.left();
        const int b = content.right() - m_padding.left();
        // The pair of -1 means that no tile is touched: the area lies wholly before the first tile
        // or past the last.
        if (b < 0 || a >= n * pitch)
            return {-1, -1};
        return {std::clamp(a / pitch, 0, n - 1), std::clamp(b / pitch, 0, n - 1)};
    }
    const int pitch = m_extent + m_spacing;
    const int r = rows();
    const int a = content.top() - top();
    const int b = content.bottom() - top();
    if (b < 0 || a >= r * pitch)
        return {-1, -1};
    const int r0 = std::clamp(a / pitch, 0, r - 1);
    const int r1 = std::clamp(b / pitch, 0, r - 1);
    // Whole rows are answered, cut at the last tile. With 8 tiles in 3 columns and a pitch of 84,
    // an area from 100 to 300 below the first row's start covers rows 1 to 2, and gives tiles 3 to
    // 7.
    return {r0 * m_columns, std::min(n - 1, (r1 + 1) * m_columns - 1)};
}

int SimpleChannelArea::step(int index, TvDirection direction) const
{
    // -1 means that there is no tile that way. Left and right stop at the ends of a row instead of
    // wrapping to the next.
    const int n = count();
    if (m_shape == Shape::strip) {
        if (direction == TvDirection::left)
            return index > 0 ? index - 1 : -1;
        if (direction == TvDirection::right)
            return index + 1 < n ? index + 1 : -1;
        return -1;
    }
    const int col = index % m_columns;
    switch (direction) {
    case TvDirection::left: return col > 0 ? index - 1 : -1;
    case TvDirection::right: return col < m_columns - 1 && index + 1 < n ? index + 1 : -1;
    case TvDirection::up: return index >= m_columns ? index - m_columns : -1;
    case TvDirection::down:
        if (index + m_columns < n)
            return index + m_columns;
        // With 8 tiles in 3 columns, down from tile 5 finds no tile 8 and goes to 7; from the last
        // row it gives -1.
        return index / m_columns < rows() - 1 ? n - 1 : -1; // the short last row: its last tile
    }
    return -1;
}

QMargins SimpleChannelArea::overscanMargins(int items) const
{
    if (m_shape == Shape::strip) {
        // The margin is the pitch times the number of items, along the scrolling axis only; in a
        // grid an item here means a whole row.
        const int reach = items * (m_tileWidth + m_spacing);
        return QMargins(reach, 0, reach, 0);
    }
    const int reach = items * (m_extent + m_spacing);
    return QMargins(0, reach, 0, reach);
}

void SimpleChannelArea::resizeEvent(QResizeEvent *event)
{
    placeHeader();
    VirtualView::resizeEvent(event);
}

void SimpleChannelArea::scrollContentsBy(int dx, int dy)
{
    VirtualView::scrollContentsBy(dx, dy);
    // Placed from the scroll bars' values, not moved by dx and dy, so repeated calls cannot make
    // the header drift.
    placeHeader();
}

void SimpleChannelArea::placeHeader()
{
    if (!m_header)
        return;
    const int width = viewport()->width() - m_padding.left() - m_padding.right();
    m_header->setGeometry(m_padding.left() - horizontalScrollBar()->value(),
                          m_padding.top() - verticalScrollBar()->value(), std::max(0, width), m_headerHeight);
}
