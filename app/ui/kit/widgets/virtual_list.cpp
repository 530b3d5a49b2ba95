/*
 * Shows long lists and grids with tiles for just the items in or near the viewport, plus a focused
 * one, and reuses tiles as the content scrolls. VirtualView does the work: m_built maps item
 * indexes to tiles and m_pool holds hidden spares. New counts and sizes go through relayout,
 * scrolling goes straight to layoutItems, and both end in build and recycle. VirtualList and
 * VirtualGrid supply the geometry: item rectangles, content size, the items in a rectangle and the
 * neighbour in a direction. The binder fills a tile for its index each time build hands it out.
 */
#include "ui/kit/widgets/virtual_list.h"

#include "ui/kit/widgets/focus_tile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

// ---- VirtualView ----

VirtualView::VirtualView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Neither the view nor its viewport takes focus; it rests on the tiles, and keys they leave
    // unhandled come up through the viewport.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

VirtualView::~VirtualView()
{
    // The tiles die with the viewport, after this object: they must not call back into it.
    for (const auto &tile : m_all)
        if (tile)
            disconnect(tile, nullptr, this, nullptr);
}

void VirtualView::setFactory(Factory factory)
{
    // Nothing is laid out here. build() calls the factory when the pool is empty, so tiles made
    // earlier stay in use.
    m_factory = std::move(factory);
}

void VirtualView::setBinder(Binder binder)
{
    m_binder = std::move(binder);
    // Pooled tiles need no call, as build() binds them when it takes them out.
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (m_binder)
            m_binder(it.value(), it.key());
}

void VirtualView::setOverscan(int items)
{
    m_overscan = std::max(0, items);
    layoutItems();
}

void VirtualView::setTraversable(std::function<bool(int)> takesPart)
{
    m_traversable = std::move(takesPart);
    layoutItems();
}

void VirtualView::setCount(int count)
{
    // Read first, because clearing or hiding tiles below can take the focus out of the view.
    const bool focused = focusIsInside();
    m_count = std::max(0, count);
    const int oldCurrent = m_current;
    // The first items to arrive turn -1 into 0, so item 0 is current at once. Going from 10 items
    // to 4 with item 8 current gives 3.
    m_current = m_count == 0 ? -1 : std::clamp(m_current, 0, m_count - 1);

    // Items past the end go back to the pool, except a focused tile, which moves to the new
    // current item so that focus stays in the view.
    QHash<int, FocusTile *> kept;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        FocusTile *tile = it.value();
        if (it.key() < m_count) {
            kept.insert(it.key(), tile);
        } else if (tile->hasFocus() && m_current >= 0 && !m_built.contains(m_current)) {
            // In that example the focused tile 8 becomes item 3 if item 3 has no tile. If it has
            // one, tile 8 goes to the pool and tile 3 gets the focus further down.
            kept.insert(m_current, tile);
        } else {
            // Qt passes the focus of a widget being hidden on to another, so it is dropped before
            // hide().
            if (tile->hasFocus())
                tile->clearFocus();
            tile->hide();
            m_pool.push_back(tile);
        }
    }
    m_built = kept;
    // Kept tiles are bound again even when the count is the same, so such a call also refreshes
    // what they show.
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (m_binder)
            m_binder(it.value(), it.key());
    relayout();
    if (focused && m_current >= 0) {
        if (FocusTile *tile = build(m_current); tile && !tile->hasFocus())
            tile->setFocus(Qt::OtherFocusReason);
    }
    if (m_current != oldCurrent)
        Q_EMIT currentChanged(m_current);
}

void VirtualView::setCurrentIndex(int index, bool giveFocus)
{
    if (m_count == 0)
        return;
    index = std::clamp(index, 0, m_count - 1);
    const bool changed = index != m_current;
    // Set before the tile gets focus: onTileFocus then finds no change, and currentChanged goes
    // out once.
    m_current = index;
    // Built even when the item is far outside the viewport, since focus needs a real widget.
    FocusTile *tile = build(index);
    if (changed)
        Q_EMIT currentChanged(index);
    if (tile && (giveFocus || focusIsInside()) && !tile->hasFocus()) {
        tile->setFocus(Qt::OtherFocusReason); // the tile reveals itself gently as it gains focus
        // In an inactive window setFocus leaves hasFocus false, and the tile cannot be relied on
        // to reveal itself; the view then scrolls on its own.
        if (tile->hasFocus())
            return;
    }
    scrollToIndex(index);
}

void VirtualView::scrollToIndex(int index, std::optional<std::chrono::milliseconds> duration)
{
    if (index < 0 || index >= m_count)
        return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Turns content into viewport coordinates: an item at 900 with the scroll at 600 lies at 300.
    // The item needs no tile for this.
    revealRectGently(this, itemRect(index).translated(-scroll), duration);
}

void VirtualView::rebind(int index)
{
    if (FocusTile *tile = m_built.value(index); tile && m_binder)
        m_binder(tile, index);
}

FocusTile *VirtualView::tileAt(int index) const
{
    return m_built.value(index);
}

// Searches the built tiles; a pooled tile gives -1, as it stands for no item.
int VirtualView::indexOf(const FocusTile *tile) const
{
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (it.value() == tile)
            return it.key();
    return -1;
}

std::pair<int, int> VirtualView::visibleRange() const
{
    if (m_count == 0)
        return {-1, -1};
    const QRect view(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    return itemsIn(view);
}

void VirtualView::relayout()
{
    // The bars come first: a shorter range can pull the scroll value back, and layoutItems places
    // tiles by that value.
    updateScrollBars();
    layoutItems();
}

void VirtualView::updateScrollBars()
{
    const QSize content = contentSize();
    const QSize view = viewport()->size();
    // Content 1000 high in a view of 400 scrolls from 0 to 600; content that fits gets an empty
    // range.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    // itemRect(0) needs an item to measure. One step is the first item's size, at most the
    // viewport's.
    if (m_count > 0) {
        const QRect first = itemRect(0);
        verticalScrollBar()->setSingleStep(std::max(1, std::min(first.height(), view.height())));
        horizontalScrollBar()->setSingleStep(std::max(1, std::min(first.width(), view.width())));
    }
}

bool VirtualView::focusIsInside() const
{
    const QWidget *f = QApplication::focusWidget();
    return f && viewport()->isAncestorOf(f);
}

// Takes the item's tile from m_built, the pool or the factory, in that order. Gives null for an
// index out of range or when no tile can be made, so callers check the result.
FocusTile *VirtualView::build(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    if (FocusTile *tile = m_built.value(index))
        return tile;
    FocusTile *tile = nullptr;
    if (!m_pool.empty()) {
        tile = m_pool.back();
        m_pool.pop_back();
    } else {
        if (!m_factory)
            return nullptr;
        tile = m_factory();
        if (!tile)
            return nullptr;
        tile->setParent(viewport());
        m_all.emplace_back(tile);
        // Connected once in a tile's life. The handler gets the tile, not an index, because a
        // reused tile stands for another item later.
        connect(tile, &FocusTile::focusChanged, this, [this, tile](bool on) { onTileFocus(tile, on); });
    }
    // Entered before the binder runs, so tileAt and indexOf know the tile during that call.
    m_built.insert(index, tile);
    if (m_binder)
        m_binder(tile, index);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect r = itemRect(index);
    tile->setGeometry(r.translated(-scroll));
    TvFocusPolicy::setSkipTraversal(tile, skipped(index, QRect(scroll, viewport()->size()).intersects(r)));
    // Shown last, with contents and place already set; setParent and recycle both leave a tile
    // hidden.
    tile->show();
    return tile;
}

void VirtualView::recycle(int index)
{
    FocusTile *tile = m_built.take(index);
    if (!tile)
        return;
    tile->hide();
    m_pool.push_back(tile);
}

void VirtualView::layoutItems()
{
    // Binding, moving or showing a tile can lead back here while m_built is changing; the inner
    // call returns at once.
    if (m_laying)
        return;
    m_laying = true;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect view(scroll, viewport()->size());
    std::pair<int, int> wanted{-1, -1};
    // With a list of items 50 high, no spacing or end room, a view of 400 at scroll 0 and an
    // overscan of 2, the rectangle runs from -100 to 499. Items 0 to 9 get tiles, and 0 to 7 of
    // them are in view.
    if (m_count > 0 && !view.isEmpty())
        wanted = itemsIn(view.marginsAdded(overscanMargins(m_overscan)));
    auto isWanted = [&](int i) { return i >= wanted.first && i <= wanted.second && wanted.first >= 0; };

    // Leaving tiles first, so that their widgets serve the arriving items.
    const QList<int> built = m_built.keys();
    for (int i : built) {
        FocusTile *tile = m_built.value(i);
        if (!isWanted(i) && !tile->hasFocus())
            recycle(i);
    }
    if (wanted.first >= 0) {
        for (int i = wanted.first; i <= wanted.second; ++i)
            build(i);
    }
    // Also moves a focused tile outside the wanted range. The test uses the view without overscan,
    // so skipped() is told that tiles built ahead are not in view.
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        const QRect r = itemRect(it.key());
        FocusTile *tile = it.value();
        const QRect target = r.translated(-scroll);
        if (tile->geometry() != target)
            tile->setGeometry(target);
        TvFocusPolicy::setSkipTraversal(tile, skipped(it.key(), view.intersects(r)));
    }
    m_laying = false;
}

// Focus that arrives by any route makes the tile's item current. A loss is handled after the event
// loop returns, so that no tile is hidden in the middle of its own focus event.
void VirtualView::onTileFocus(FocusTile *tile, bool focused)
{
    const int index = indexOf(tile);
    if (focused) {
        if (index >= 0 && index != m_current) {
            m_current = index;
            Q_EMIT currentChanged(index);
        }
        return;
    }
    // A tile kept only because it had focus can go back to the pool now.
    QTimer::singleShot(0, this, [this] { layoutItems(); });
}

void VirtualView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Row widths and the grid's column count follow the viewport, so the content size has to be
    // worked out again.
    relayout();
}

void VirtualView::scrollContentsBy(int, int)
{
    // Tiles are placed from the scroll values themselves, so the deltas are not needed.
    layoutItems();
}

bool VirtualView::viewportEvent(QEvent *event)
{
    // Arrow keys the focused tile left unhandled pass through the viewport on their way up.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto direction = TvFocusPolicy::directionOf(key->key());
        // Arrows may carry the keypad flag; with any other modifier they are not a move between
        // items.
        if (!direction || (key->modifiers() & ~Qt::KeypadModifier))
            return QAbstractScrollArea::viewportEvent(event);
        const FocusTile *from = FocusTile::tileOf(QApplication::focusWidget());
        const int index = from ? indexOf(from) : -1;
        const int target = index >= 0 ? step(index, *direction) : -1;
        if (target < 0 || target >= m_count) {
            key->ignore(); // the ends of the view: the focus policy around it takes over
            return false;
        }
        setCurrentIndex(target, true);
        key->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void VirtualView::keyPressEvent(QKeyEvent *event)
{
    // The arrows that leave the view go to the focus policy around it; they never scroll.
    if (TvFocusPolicy::directionOf(event->key())) {
        event->ignore();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- VirtualList ----

VirtualList::VirtualList(Qt::Orientation orientation, QWidget *parent) : VirtualView(parent), m_orientation(orientation)
{
    setVerticalScrollBarPolicy(orientation == Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(orientation == Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void VirtualList::setUniformExtent(int extent)
{
    // At least 1, because itemAt divides by extent plus spacing.
    m_uniform = std::max(1, extent);
    m_extentOf = nullptr;
    m_starts.clear();
    relayout();
}

void VirtualList::setExtents(std::function<int(int)> extentOf)
{
    m_extentOf = std::move(extentOf);
    // Goes through setCount to fill m_starts again and rebind the tiles; an extent that changes
    // later needs such a call too.
    setCount(count());
}

void VirtualList::setSpacing(int spacing)
{
    m_spacing = std::max(0, spacing);
    setCount(count());
}

void VirtualList::setEndRoom(int room)
{
    m_endRoom = std::max(0, room);
    // startOf adds the room and m_starts does not contain it, so a new layout is enough.
    relayout();
}

// m_starts holds one entry more than there are items: extents 30 and 50 with spacing 10 give 0,
// 40, 100. It must be complete before the base class runs, whose layout reads it through itemRect.
void VirtualList::setCount(int n)
{
    m_starts.clear();
    if (m_extentOf) {
        m_starts.reserve(size_t(std::max(0, n)) + 1);
        qint64 at = 0;
        for (int i = 0; i < n; ++i) {
            m_starts.push_back(at);
            at += std::max(1, m_extentOf(i)) + m_spacing;
        }
        m_starts.push_back(at);
    }
    VirtualView::setCount(n);
}

int VirtualList::startOf(int index) const
{
    if (m_extentOf)
        return m_endRoom + int(m_starts[size_t(index)]);
    return m_endRoom + index * (m_uniform + m_spacing);
}

int VirtualList::extentAt(int index) const
{
    // For item 1 of that example: 100 - 40 - 10 = 50.
    if (m_extentOf)
        return int(m_starts[size_t(index) + 1] - m_starts[size_t(index)]) - m_spacing;
    return m_uniform;
}

int VirtualList::totalLength() const
{
    const int n = count();
    if (n == 0)
        return 0;
    // The room counts at both ends and no spacing follows the last item: 40 + 50 = 90 in the
    // example without room.
    return startOf(n - 1) + extentAt(n - 1) + m_endRoom;
}

int VirtualList::itemAt(int position) const
{
    const int n = count();
    if (n == 0)
        return -1;
    position -= m_endRoom;
    if (position <= 0)
        return 0;
    int i;
    if (m_extentOf) {
        const auto end = m_starts.begin() + n;
        // Finds the last item that starts at or before the position, leaving out the extra end
        // entry. With starts 0 and 40, position 35 lies in the gap and gives item 0, while 40
        // gives item 1.
        i = int(std::upper_bound(m_starts.begin(), end, qint64(position)) - m_starts.begin()) - 1;
    } else {
        i = position / (m_uniform + m_spacing);
    }
    return std::clamp(i, 0, n - 1);
}

QRect VirtualList::itemRect(int index) const
{
    const QSize view = viewport()->size();
    if (m_orientation == Qt::Vertical)
        return QRect(0, startOf(index), view.width(), extentAt(index));
    return QRect(startOf(index), 0, extentAt(index), view.height());
}

QSize VirtualList::contentSize() const
{
    const QSize view = viewport()->size();
    return m_orientation == Qt::Vertical ? QSize(view.width(), totalLength()) : QSize(totalLength(), view.height());
}

std::pair<int, int> VirtualList::itemsIn(const QRect &content) const
{
    const int total = totalLength();
    const bool vertical = m_orientation == Qt::Vertical;
    const int a = vertical ? content.top() : content.left();
    const int b = vertical ? content.bottom() : content.right();
    // A rectangle wholly before or after the content holds no items; without this test itemAt
    // would clamp it to the first or last.
    if (count() == 0 || b < 0 || a >= total)
        return {-1, -1};
    return {itemAt(a), itemAt(b)};
}

int VirtualList::step(int index, TvDirection direction) const
{
    const bool vertical = m_orientation == Qt::Vertical;
    int delta = 0;
    switch (direction) {
    case TvDirection::up: delta = vertical ? -1 : 0; break;
    case TvDirection::down: delta = vertical ? 1 : 0; break;
    case TvDirection::left: delta = vertical ? 0 : -1; break;
    case TvDirection::right: delta = vertical ? 0 : 1; break;
    }
    const int target = index + delta;
    // Arrows across the list and steps past either end give -1, which makes viewportEvent leave
    // the key to the policy around the view.
    return delta != 0 && target >= 0 && target < count() ? target : -1;
}

QMargins VirtualList::overscanMargins(int items) const
{
    const int n = count();
    // Items with extents of their own are reckoned by their average, 100 / 2 = 50 in the example,
    // so the number built ahead varies with their sizes.
    const int each = n == 0 ? 0 : (m_extentOf ? int(m_starts.back() / n) : m_uniform + m_spacing);
    const int reach = items * each;
    return m_orientation == Qt::Vertical ? QMargins(0, reach, 0, reach) : QMargins(reach, 0, reach, 0);
}

// ---- VirtualGrid ----

VirtualGrid::VirtualGrid(QWidget *parent) : VirtualView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void VirtualGrid::setCellSize(QSize size)
{
    m_cell = size.expandedTo(QSize(1, 1));
    relayout();
}

void VirtualGrid::setSpacing(int spacing)
{
    m_spacing = std::max(0, spacing);
    relayout();
}

int VirtualGrid::columns() const
{
    // The last column needs no gap after it, so one spacing is added to the width. At width 430
    // with cells of 100 and spacing 10, 440 / 110 = 4 columns, which take 400 + 30 = 430. A view
    // narrower than a cell still has one.
    return std::max(1, (viewport()->width() + m_spacing) / (m_cell.width() + m_spacing));
}

QRect VirtualGrid::itemRect(int index) const
{
    const int cols = columns();
    return QRect((index % cols) * (m_cell.width() + m_spacing), (index / cols) * (m_cell.height() + m_spacing),
                 m_cell.width(), m_cell.height());
}

QSize VirtualGrid::contentSize() const
{
    const int cols = columns();
    // Rounded up for a short last row: 10 items in 4 columns make (10 + 3) / 4 = 3 rows.
    const int rows = (count() + cols - 1) / cols;
    return QSize(viewport()->width(), rows == 0 ? 0 : rows * (m_cell.height() + m_spacing) - m_spacing);
}

std::pair<int, int> VirtualGrid::itemsIn(const QRect &content) const
{
    const int cols = columns();
    const int pitch = m_cell.height() + m_spacing;
    const int rows = (count() + cols - 1) / cols;
    if (rows == 0 || content.bottom() < 0 || content.top() >= rows * pitch)
        return {-1, -1};
    // The overscan can put the top below zero, which clamps to row 0.
    const int r0 = std::clamp(content.top() / pitch, 0, rows - 1);
    const int r1 = std::clamp(content.bottom() / pitch, 0, rows - 1);
    // Answers in whole rows. With 10 items in 4 columns, rows 1 and 2 span 4 to 11, cut to 9.
    return {r0 * cols, std::min(count() - 1, (r1 + 1) * cols - 1)};
}

int VirtualGrid::step(int index, TvDirection direction) const
{
    const int cols = columns();
    const int n = count();
    const int col = index % cols;
    const int row = index / cols;
    const int rows = (n + cols - 1) / cols;
    switch (direction) {
    case TvDirection::left: return col > 0 ? index - 1 : -1;
    // Rows do not wrap: Right from the last column or the last item leaves the grid.
    case TvDirection::right: return col < cols - 1 && index + 1 < n ? index + 1 : -1;
    case TvDirection::up: return row > 0 ? index - cols : -1;
    case TvDirection::down:
        // From item 7 of 10 in 4 columns, 7 + 4 = 11 does not exist but a row lies below, so the
        // move goes to item 9. Item 8 is in the last row and gives -1.
        if (index + cols < n)
            return index + cols;
        return row < rows - 1 ? n - 1 : -1; // the last row is short: its last item
    }
    return -1;
}

QMargins VirtualGrid::overscanMargins(int items) const
{
    // The overscan counts rows here: 2 in a grid of 4 columns can add 8 items above and 8 below.
    const int reach = items * (m_cell.height() + m_spacing);
    return QMargins(0, reach, 0, reach);
}
