/*
 * Keeps a long page of cells scrollable while holding widgets only for the rows near the view. A
 * resize runs relayout, which takes a new shape for the width, sizes the content for all rows and
 * moves the built cells; a scroll goes straight to updateCells, which deletes and builds. Both
 * place cells by index and m_shape through cellRect. m_built records which cells exist, so a cell
 * must leave it when it is deleted.
 */
#include "ui/screens/films/browse_grid.h"

#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

BrowseGrid::BrowseGrid(Fields fields, QWidget *parent)
    : QScrollArea(parent), m_fields(std::move(fields)), m_content(new QWidget)
{
    setObjectName(QStringLiteral("browse-grid"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout sizes the content itself; a resizable widget would be fitted to the viewport
    // instead.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_content->setObjectName(QStringLiteral("browse-grid-content"));
    m_content->setAutoFillBackground(false);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    if (m_fields.header)
        m_fields.header->setParent(m_content);
    setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on
    // The arrows are taken below the scroll area, which would scroll by them.
    m_content->installEventFilter(new TvFocusPolicy(m_content));
    // Cells are updated before the signal, so a listener finds the cells of the new offset built.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        updateCells();
        Q_EMIT offsetChanged(value);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_content->isAncestorOf(now))
            revealGently(now);
    });
}

int BrowseGrid::headerHeight() const
{
    return m_fields.header ? m_fields.header->sizeHint().height() : 0;
}

// With 4 columns, index 9 is row 2, column 1. Rounding comes last, so fractions of a pixel don't
// add up across the columns.
QRect BrowseGrid::cellRect(int index) const
{
    const int columns = std::max(1, m_shape.columns);
    const int row = index / columns;
    const int column = index % columns;
    const qreal x = m_fields.gutter + column * (m_shape.cell.width() + m_shape.across);
    const qreal y = headerHeight() + row * (m_shape.cell.height() + m_shape.down);
    return QRect(qRound(x), qRound(y), qRound(m_shape.cell.width()), qRound(m_shape.cell.height()));
}

void BrowseGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void BrowseGrid::relayout()
{
    const int width = viewport()->width();
    if (width <= 0)
        return;
    const Shape shape = m_fields.shape(width);
    const bool changed = shape.columns != m_shape.columns || shape.cell != m_shape.cell;
    m_shape = shape;
    // Rounds up: 10 items in 4 columns give 13 / 4 = 3 rows, and no items give 0.
    const int rows = (m_fields.count + std::max(1, m_shape.columns) - 1) / std::max(1, m_shape.columns);
    const int height = headerHeight() + qCeil(rows * m_shape.cell.height() + std::max(0, rows - 1) * m_shape.down
                                              + m_fields.bottom);
    m_content->resize(width, std::max(height, 1));
    if (m_fields.header)
        m_fields.header->setGeometry(0, 0, width, headerHeight());
    if (changed) {
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
            it.value()->setGeometry(cellRect(it.key()));
    }
    // Done once, at the first layout with a width, so that later resizes don't throw the user back
    // to the start offset.
    if (!m_startApplied) {
        // The scroll area sets the same range once the content is shown; the start offset
        // needs it now.
        m_startApplied = true;
        verticalScrollBar()->setRange(0, std::max(0, m_content->height() - viewport()->height()));
        verticalScrollBar()->setValue(m_fields.startOffset);
    }
    updateCells();
}

void BrowseGrid::updateCells()
{
    // Before the first layout the cell is a default QSizeF, whose height is -1, so this returns
    // then too.
    if (m_shape.columns <= 0 || m_shape.cell.height() <= 0 || !m_fields.builder)
        return;
    const qreal rowStep = m_shape.cell.height() + m_shape.down;
    // Measured from the first row's upper edge, so it is negative while the header is in view.
    // With a row step of 200, top 450, a view 600 high and 5 columns, the rows are 1 to 6 and the
    // cells 5 to 34.
    const int top = verticalScrollBar()->value() - headerHeight();
    const int firstRow = std::max(0, int(std::floor(top / rowStep)) - 1);
    const int lastRow = int(std::floor((top + viewport()->height()) / rowStep)) + 1;
    const int first = firstRow * m_shape.columns;
    const int last = std::min(m_fields.count - 1, (lastRow + 1) * m_shape.columns - 1);

    const QWidget *focus = QApplication::focusWidget();
    for (auto it = m_built.begin(); it != m_built.end();) {
        // Deleting the focused cell would lose the focus; it goes in a later pass, once the focus
        // has moved on.
        const bool holdsFocus = focus && (it.value() == focus || it.value()->isAncestorOf(focus));
        if ((it.key() < first || it.key() > last) && !holdsFocus) {
            delete it.value();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        if (m_built.contains(index))
            continue;
        QWidget *cell = m_fields.builder(index, m_content);
        cell->setGeometry(cellRect(index));
        cell->show();
        m_built.insert(index, cell);
        ++m_made;
    }
}

void BrowseGrid::showCell(int index)
{
    if (index < 0 || index >= m_fields.count)
        return;
    const QRect box = cellRect(index);
    // The margin counts from the cell's centre, so half the height plus 24 shows the whole cell
    // and a little beyond it.
    ensureVisible(box.center().x(), box.center().y(), 0, box.height() / 2 + 24);
    updateCells();
}
