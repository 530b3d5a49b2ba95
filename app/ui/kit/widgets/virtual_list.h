#pragma once

#include "ui/kit/widgets/tv_focus.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class FocusTile;

// A scroll area over a model of many items (thousands of channels, a long guide row) in which only
// the items in view, plus a few on either side, exist as FocusTile widgets; tiles leaving the view
// go back to a pool and are bound to the items coming in. Memory follows the size of the view,
// not the number of items.
//
// The model is a count, a factory that makes one empty tile and a binder that fills a tile for an
// item (its content, action and menu; called again whenever a pooled tile is reused). Keyboard
// selection is one index, the current item: arrow keys move it inside the view, building the item
// they land on when it is not built yet and scrolling it into view gently (24 pixels to spare);
// at the view's ends the key is left to the focus policy around it. The current item's tile is
// never pooled while it has focus, so focus survives a scroll by wheel or scroll bar.
//
// Built tiles wholly outside the view are skipped by the arrow-key policy, so a move into the list
// from outside lands on an item that can be seen. UI thread only.
class VirtualView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using Factory = std::function<FocusTile *()>;
    using Binder = std::function<void(FocusTile *tile, int index)>;

    explicit VirtualView(QWidget *parent = nullptr);
    ~VirtualView() override;

    void setFactory(Factory factory);
    void setBinder(Binder binder);
    // A new model of that many items: every built tile is bound afresh.
    virtual void setCount(int count);
    int count() const { return m_count; }
    // Items built beyond each side of the view (2 unless changed).
    void setOverscan(int items);
    // Items the filter turns down are skipped by the arrow-key policy even while in view (a
    // strip that is entered only at its chosen item); none: every item in view takes part.
    // Setting it again applies it afresh.
    void setTraversable(std::function<bool(int index)> takesPart);

    int currentIndex() const { return m_current; }
    // Makes the item current: builds it, scrolls it gently into view and, when focus is in the
    // view (or focus is asked for), gives its tile the focus.
    void setCurrentIndex(int index, bool giveFocus = false);
    // Scrolls an item gently into view with the 24-pixel margin; builds nothing by itself.
    void scrollToIndex(int index, std::optional<std::chrono::milliseconds> duration = std::nullopt);
    // Binds the item's tile again (its data changed), when it is built.
    void rebind(int index);

    // The tile of a built item, or nullptr.
    FocusTile *tileAt(int index) const;
    // The item a tile of this view shows, or -1.
    int indexOf(const FocusTile *tile) const;
    // Built tiles, and all tiles made so far (built plus pooled).
    int builtCount() const { return int(m_built.size()); }
    int tileCount() const { return int(m_all.size()); }
    // The first and last item that intersect the view ([-1, -1] when empty).
    std::pair<int, int> visibleRange() const;

    // The item's box in content coordinates (before scrolling).
    virtual QRect itemRect(int index) const = 0;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    // Size of the whole content.
    virtual QSize contentSize() const = 0;
    // First and last item intersecting a rectangle of the content ([-1, -1] when none).
    virtual std::pair<int, int> itemsIn(const QRect &content) const = 0;
    // The item an arrow moves to from the index, or -1 when the arrow leaves the view.
    virtual int step(int index, TvDirection direction) const = 0;
    // How far a rectangle reaches beyond the view for the overscan: the extent of that many items.
    virtual QMargins overscanMargins(int items) const = 0;

    // Call when the geometry rules changed (extents, spacing, columns).
    void relayout();

    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateScrollBars();
    void layoutItems();
    FocusTile *build(int index);
    void recycle(int index);
    void onTileFocus(FocusTile *tile, bool focused);
    bool focusIsInside() const;
    bool skipped(int index, bool inView) const { return !inView || (m_traversable && !m_traversable(index)); }

    Factory m_factory;
    Binder m_binder;
    int m_count = 0;
    int m_overscan = 2;
    int m_current = -1;
    std::function<bool(int)> m_traversable;
    QHash<int, FocusTile *> m_built;
    std::vector<FocusTile *> m_pool;
    std::vector<QPointer<FocusTile>> m_all;
    bool m_laying = false;
};

// A vertical or horizontal list; every item spans the view across, and its extent along the list
// is uniform or given per item (positions are found by binary search on their offsets).
class VirtualList : public VirtualView
{
    Q_OBJECT
public:
    explicit VirtualList(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    // Every item the same extent along the list.
    void setUniformExtent(int extent);
    // An extent per item, read for every item at once when set or when the count changes.
    void setExtents(std::function<int(int index)> extentOf);
    void setSpacing(int spacing);
    // Room before the first item and after the last, so that a focused item's growth, ring and
    // glow are not cut at the list's ends (0 unless set).
    void setEndRoom(int room);
    int endRoom() const { return m_endRoom; }
    // The model: the count, with the extents read afresh.
    void setCount(int count) override;

    QRect itemRect(int index) const override;

protected:
    QSize contentSize() const override;
    std::pair<int, int> itemsIn(const QRect &content) const override;
    int step(int index, TvDirection direction) const override;
    QMargins overscanMargins(int items) const override;

private:
    int startOf(int index) const;
    int extentAt(int index) const;
    int totalLength() const;
    int itemAt(int position) const; // the item whose box (with the gap after it) holds the position

    Qt::Orientation m_orientation;
    int m_uniform = 48;
    std::function<int(int)> m_extentOf;
    std::vector<qint64> m_starts; // variable extents: start of every item, then the end
    int m_spacing = 0;
    int m_endRoom = 0;
};

// A grid of same-size cells filling rows from the left, as many columns as fit the view's width;
// scrolls vertically.
class VirtualGrid : public VirtualView
{
    Q_OBJECT
public:
    explicit VirtualGrid(QWidget *parent = nullptr);

    void setCellSize(QSize size);
    void setSpacing(int spacing);
    int columns() const;

    QRect itemRect(int index) const override;

protected:
    QSize contentSize() const override;
    std::pair<int, int> itemsIn(const QRect &content) const override;
    int step(int index, TvDirection direction) const override;
    QMargins overscanMargins(int items) const override;

private:
    QSize m_cell{160, 160};
    int m_spacing = 16;
};
