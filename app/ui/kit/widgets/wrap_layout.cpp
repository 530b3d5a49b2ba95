/*
 * Flows items into lines and reports how much height a given width needs. Measuring and placing
 * both run through place(), so the height promised by heightForWidth matches what setGeometry lays
 * out at the same width. The layout owns the items in its list until takeAt hands one back.
 */
#include "ui/kit/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

WrapLayout::WrapLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), true);
}

QSize WrapLayout::sizeHint() const
{
    return minimumSize();
}

QSize WrapLayout::minimumSize() const
{
    // Room for the largest single item; the height of wrapped lines comes from heightForWidth
    // instead.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, false);
}

int WrapLayout::place(const QRect &rect, bool dry) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The items of the line being filled with their boxes, placed when the line is done.
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto finishLine = [&] {
        if (!dry) {
            // QRect::right() is the last pixel inside, hence the + 1. With 100 pixels and a line
            // ending at pixel 89, 10 are free and the line shifts by 5.
            const int shift = m_centredAcross && !line.isEmpty() ? (area.right() + 1 - line.last().second.right() - 1) / 2 : 0;
            for (auto &[item, box] : line) {
                box.moveLeft(box.left() + shift);
                if (m_centred)
                    box.moveTop(box.top() + (lineHeight - box.height()) / 2);
                item->setGeometry(box);
            }
        }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // The first item of a line never wraps, which would leave an empty line above it. In 100
        // pixels with spacing 10, items 40 wide start at 0 and 50; the third would start at 100,
        // so it wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            // Must run before lineHeight is reset, because vertical centring uses the finished
            // line's height.
            finishLine();
            x = area.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    finishLine();
    const QMargins m = contentsMargins();
    // y started below the top margin, so only the bottom one is added; with no items the result is
    // the two margins.
    return y + lineHeight - rect.y() + m.bottom();
}
