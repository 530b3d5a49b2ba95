#pragma once

#include "models/media.h"
#include "ui/screens/films/browse_rules.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BrowseGrid;
class BrowseVodPreview;
class MediaRow;
class QScrollArea;
class VirtualList;

// What the browse page hands its views: the shown list and how it is shown, the page's
// selection and My List action, and the scroll positions it keeps for their keys.
struct BrowseViewContext
{
    MediaKind kind = MediaKind::movie;
    QList<MediaItem> items;
    bool searching = false;
    std::optional<QString> group;
    QList<Category> categories;
    qreal gutter = 0;
    qreal posterWidth = 0;
    QString scrollKey; // what the view's scroll position is kept under
    std::function<void(const MediaItem &)> onMenu;
    std::function<void(const MediaItem &)> select; // a title gained the focus
    std::function<int(const QString &)> offsetOf;
    std::function<void(const QString &, int)> keepOffset;
};

// A view of the browse page: its first focus, and the preview it shows, if any.
class BrowseView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Gives the focus to the view's first title; false when the view takes none first (the grid).
    virtual bool takeFirstFocus() = 0;
    // The previewed title changed (the page's selection).
    virtual void setSelected(const MediaItem &item) = 0;
    virtual BrowseVodPreview *preview() const { return nullptr; }
};

// The poster grid, alone or with the preview panel beside it (11 to 9, 8 u apart). Tiles are
// poster cards with their titles, built as they scroll in; none takes the focus first.
class BrowsePosterView final : public BrowseView
{
    Q_OBJECT
public:
    BrowsePosterView(BrowseViewContext context, std::optional<MediaItem> selected, QWidget *parent = nullptr);

    BrowseGrid *grid() const { return m_grid; }
    BrowseVodPreview *preview() const override { return m_preview; }
    bool takeFirstFocus() override { return false; }
    void setSelected(const MediaItem &item) override;

private:
    BrowseViewContext m_context;
    BrowseGrid *m_grid;
    BrowseVodPreview *m_preview = nullptr;
};

// The list of title rows, with the preview panel (4 to 6, 18 u apart) on a window at least 700
// wide. The first row takes the focus first.
class BrowseListView final : public BrowseView
{
    Q_OBJECT
public:
    BrowseListView(BrowseViewContext context, MediaItem selected, bool withPreview, QWidget *parent = nullptr);

    VirtualList *list() const { return m_list; }
    BrowseVodPreview *preview() const override { return m_preview; }
    bool takeFirstFocus() override;
    void setSelected(const MediaItem &item) override;
    const MediaItem &selected() const { return m_selected; }
    // The height of a row for the window's width.
    static qreal rowHeight(bool wideWindow);

private:
    void bind(FocusTile *tile, int index);

    BrowseViewContext m_context;
    MediaItem m_selected;
    bool m_wideWindow;
    VirtualList *m_list;
    BrowseVodPreview *m_preview = nullptr;
};

// The landscape card of the shelves: the title's picture under a dark gradient and its cleaned
// title at the bottom left, 250 u wide unless its place sets the width, growing to 1.06 when
// focused.
class ShelfVodCard final : public FocusTile
{
    Q_OBJECT
public:
    ShelfVodCard(MediaItem item, std::function<void()> onTap, std::function<void()> onMenu, bool autofocus,
                 QWidget *parent = nullptr);
    const MediaItem &item() const { return m_item; }
    QSize sizeHint() const override;

private:
    MediaItem m_item;
};

// The shelves: with the All chip and no search, up to nine rows (Recently added and the first
// eight categories that have titles) of 30 cards at most; otherwise one titled grid of cards.
// The first card takes the focus first.
class BrowseShelvesView final : public BrowseView
{
    Q_OBJECT
public:
    using Shelf = BrowseRules::Shelf;

    BrowseShelvesView(BrowseViewContext context, QList<Shelf> shelves, QWidget *parent = nullptr);

    const QList<Shelf> &shelves() const { return m_shelves; }
    // The rows (All) or none; the grid (any other case) or null.
    const QList<MediaRow *> &rows() const { return m_rows; }
    BrowseGrid *grid() const { return m_grid; }
    bool takeFirstFocus() override;
    void setSelected(const MediaItem &) override {}

private:
    BrowseViewContext m_context;
    QList<Shelf> m_shelves;
    QList<MediaRow *> m_rows;
    QScrollArea *m_scroll = nullptr;
    BrowseGrid *m_grid = nullptr;
};
