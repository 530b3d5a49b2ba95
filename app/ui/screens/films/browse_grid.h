#pragma once

#include <QHash>
#include <QScrollArea>
#include <QSizeF>

#include <functional>

// A scrolling grid of same-size cells that builds only the rows in view and one row on either
// side, and removes the others (never the one holding the focus): memory and building follow
// the view, not the number of items. An optional header (a title) lies above the cells inside
// the same scrolling page. The cells move focus by the arrow-key rule; a cell taking the focus
// is scrolled into view, which builds the row beyond it. UI thread only.
class BrowseGrid final : public QScrollArea
{
    Q_OBJECT
public:
    using CellBuilder = std::function<QWidget *(int index, QWidget *parent)>;
    // The columns and the cell size for the width the grid has.
    struct Shape
    {
        int columns = 1;
        QSizeF cell;
        qreal across = 0; // space between cells across and down
        qreal down = 0;
    };
    using ShapeOf = std::function<Shape(int width)>;

    struct Fields
    {
        int count = 0;
        ShapeOf shape;
        CellBuilder builder;
        qreal gutter = 0;   // free on the left and the right
        qreal bottom = 0;   // free below the last row
        QWidget *header = nullptr; // taken over; as wide as the grid, above the cells
        int startOffset = 0;       // the scroll position to start at
    };

    explicit BrowseGrid(Fields fields, QWidget *parent = nullptr);

    int count() const { return m_fields.count; }
    int columns() const { return m_shape.columns; }
    const Shape &shape() const { return m_shape; }
    // The built cells by index.
    const QHash<int, QWidget *> &builtCells() const { return m_built; }
    QWidget *cellAt(int index) const { return m_built.value(index); }
    // How many cells were built in all (tests and the benchmark).
    int cellsMade() const { return m_made; }
    // Scrolls the cell into view and builds what is near it.
    void showCell(int index);
    // The cell's box in the content.
    QRect cellRect(int index) const;

Q_SIGNALS:
    void offsetChanged(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void updateCells();
    int headerHeight() const;

    Fields m_fields;
    Shape m_shape;
    QWidget *m_content;
    QHash<int, QWidget *> m_built;
    int m_made = 0;
    bool m_startApplied = false;
};
