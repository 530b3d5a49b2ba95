#pragma once

#include <QObject>
#include <QWidget>

#include <chrono>
#include <optional>

class QAbstractScrollArea;
class QKeyEvent;

enum class TvDirection { up, right, down, left };

// The arrow-key rule: picks the next focusable widget in the direction of an arrow by geometry.
// As an event filter on a group widget it moves focus on the arrow keys (and their repeats) that
// reach the group unhandled; Tab and Shift+Tab keep Qt's reading order. UI thread only.
//
// Scopes: a widget marked with markScope (pages, dialog overlays) bounds the candidates; without
// one the window does. Widgets marked with setSkipTraversal are never chosen.
class TvFocusPolicy : public QObject
{
    Q_OBJECT
public:
    explicit TvFocusPolicy(QObject *parent = nullptr);

    // Moves focus from current in the direction; true when it moved.
    static bool inDirection(QWidget *current, TvDirection direction);
    // The same move measured from a rectangle in the window (a cell that current draws itself).
    static bool inDirectionFrom(QWidget *current, const QRect &from, TvDirection direction);
    // How far the candidate lies from the reference in the direction (lower is nearer), or none
    // when it does not lie that way. Both rectangles in the same coordinates.
    static std::optional<double> score(const QRect &reference, const QRect &candidate, TvDirection direction);

    static void markScope(QWidget *widget, bool scope = true);
    static bool isScope(const QWidget *widget);
    static void setSkipTraversal(QWidget *widget, bool skip = true);
    // Whether the widget can take focus from the arrow keys now.
    static bool canTakeFocus(const QWidget *widget);
    // The widget's rectangle in its window's coordinates.
    static QRect windowRect(const QWidget *widget);

    static std::optional<TvDirection> directionOf(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A focus target that draws focusable cells of its own (a grid of thousands of rows): the arrow-key
// rule hands it the rectangle the move came from, and it focuses its own nearest cell instead of
// taking the focus as one widget.
class TvFocusCells
{
public:
    virtual ~TvFocusCells() = default;
    // Takes the focus on the cell nearest to `from` (window coordinates) in the direction.
    virtual void focusNearest(const QRect &from, TvDirection direction) = 0;
};

// A container whose descendants move focus by the arrow-key rule.
class TvGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TvGroup(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

// When nothing (or only a scope) has focus, the first arrow key focuses the first item of the
// screen: Down and Right the first in reading order whose left edge lies beyond 0.12 of the
// widest right edge, Up and Left the very first. root: where to search when nothing has focus
// (the active window when null). True when it gave focus.
bool focusFromNothing(QKeyEvent *event, QWidget *root = nullptr);

// Installed on the application: runs focusFromNothing on every key press.
class FocusFromNothingFilter : public QObject
{
    Q_OBJECT
public:
    explicit FocusFromNothingFilter(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Scrolls every enclosing scroll area just enough to show the item with 24 pixels to spare,
// animated (100 ms on a TV, 180 ms elsewhere, ease-out) unless a duration is given.
void revealGently(QWidget *item, std::optional<std::chrono::milliseconds> duration = std::nullopt);
// The same rule for a rectangle in the scroll area's viewport coordinates (an item not built yet).
void revealRectGently(QAbstractScrollArea *area, const QRect &inViewport,
                      std::optional<std::chrono::milliseconds> duration = std::nullopt);
