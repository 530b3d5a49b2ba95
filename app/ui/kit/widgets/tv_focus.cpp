/*
 * Moves the keyboard focus by arrow key to the widget lying nearest in that direction on the
 * screen. A key that reaches a filtered group is resolved to the enclosing scope; the focusable
 * widgets in it are scored against the current rectangle, and the lowest score gets the focus and
 * is scrolled into view. When the current widget has no usable rectangle, the order of the focus
 * chain decides instead. A separate path, focusFromNothing(), picks a starting widget when
 * nothing, or just a scope, has the focus. The search works in window coordinates, the scrolling
 * in viewport coordinates.
 */
#include "ui/kit/widgets/tv_focus.h"

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/remote_key_event.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Both marks are dynamic properties, so a widget that was not marked reads as false.
const char kScopeProperty[] = "tvFocusScope";
const char kSkipProperty[] = "tvSkipTraversal";

// The right and bottom edges are exclusive (x plus width), unlike QRect::right() and bottom(),
// which lie one pixel short of that.
struct Box
{
    double left, top, right, bottom;
    double cx() const { return (left + right) / 2; }
    double cy() const { return (top + bottom) / 2; }
    bool empty() const { return right - left <= 0 || bottom - top <= 0; }
};

Box boxOf(const QWidget *w)
{
    const QRect r = TvFocusPolicy::windowRect(w);
    return Box{double(r.x()), double(r.y()), double(r.x() + r.width()), double(r.y() + r.height())};
}

// The widget itself if it is a scope, else the nearest scope above it, with the window as the
// outermost limit.
QWidget *scopeFor(QWidget *w)
{
    if (TvFocusPolicy::isScope(w))
        return w;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (TvFocusPolicy::isScope(p) || p->isWindow())
            return p;
    }
    return w->window();
}

// The widgets of the window's focus chain that lie inside the scope, in chain order.
std::vector<QWidget *> descendantsInChain(QWidget *scope)
{
    std::vector<QWidget *> out;
    QWidget *window = scope->window();
    // The chain is a ring, so the walk ends on returning to the window. isAncestorOf() is false
    // for the scope itself, which therefore is not listed.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w))
            out.push_back(w);
    }
    return out;
}

bool isTextEditor(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// Qt's reading-order move, for a reference that has no usable rectangle.
bool standardMove(QWidget *current, bool forward)
{
    QWidget *w = current;
    // The chain is a ring: coming back to the start means that no other widget can take the focus.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            return false;
        if (w->window() == current->window() && TvFocusPolicy::canTakeFocus(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

QEasingCurve focusEasing()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // An ease-out curve: quick at the start, slowing towards the end.
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

void scrollBarTo(QScrollBar *bar, int target, std::chrono::milliseconds duration)
{
    const char name[] = "revealGently";
    // The animation is a child of the bar under a fixed name, so a later call can find and stop
    // it. Left running, the old one would go on writing its own values between those of the new
    // one.
    if (auto *old = bar->findChild<QVariantAnimation *>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
        old->stop();
        old->deleteLater();
    }
    if (duration.count() <= 0) {
        bar->setValue(target);
        return;
    }
    auto *anim = new QVariantAnimation(bar);
    anim->setObjectName(QLatin1String(name));
    // Starts from where the bar stands now, so a reveal that interrupts another does not jump.
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->setDuration(int(duration.count()));
    anim->setEasingCurve(focusEasing());
    QObject::connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The reveal rule on one axis: lead and trail offsets with a 24-pixel margin.
void revealOnAxis(QScrollBar *bar, int itemStart, int itemEnd, int viewportLength, std::chrono::milliseconds duration)
{
    if (!bar || bar->maximum() <= bar->minimum())
        return;
    const double p = bar->value();
    // The item's ends are relative to the viewport. With the bar at 100, a viewport of 500 and an
    // item from 480 to 560, lead is 556 and trail is 184. As 100 is below trail, the bar goes to
    // 184 and the item ends at 476, 24 short of the edge.
    const double lead = p + itemStart - 24;
    const double trail = p + itemEnd - viewportLength + 24;
    double target;
    // The leading edge is tested first, so it wins when an item is too long for both margins to
    // fit.
    if (p > lead)
        target = lead;
    else if (p < trail)
        target = trail;
    else
        return;
    // Near the ends of the content the margin gives way to the bar's range.
    target = std::clamp(target, double(bar->minimum()), double(bar->maximum()));
    if (std::abs(target - p) > 0.5)
        scrollBarTo(bar, int(std::lround(target)), duration);
}

} // namespace

TvFocusPolicy::TvFocusPolicy(QObject *parent) : QObject(parent) {}

void TvFocusPolicy::markScope(QWidget *widget, bool scope)
{
    widget->setProperty(kScopeProperty, scope);
}

bool TvFocusPolicy::isScope(const QWidget *widget)
{
    return widget && widget->property(kScopeProperty).toBool();
}

void TvFocusPolicy::setSkipTraversal(QWidget *widget, bool skip)
{
    widget->setProperty(kSkipProperty, skip);
}

// A widget with a focus proxy is passed over, since focusing it would put the focus on the proxy,
// which can be a candidate in its own right.
bool TvFocusPolicy::canTakeFocus(const QWidget *w)
{
    return w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy()
        && !w->property(kSkipProperty).toBool();
}

// Window coordinates make widgets under different parents comparable.
QRect TvFocusPolicy::windowRect(const QWidget *w)
{
    const QWidget *window = w->window();
    return QRect(w == window ? QPoint(0, 0) : w->mapTo(window, QPoint(0, 0)), w->size());
}

std::optional<TvDirection> TvFocusPolicy::directionOf(int key)
{
    switch (key) {
    case Qt::Key_Up: return TvDirection::up;
    case Qt::Key_Down: return TvDirection::down;
    case Qt::Key_Left: return TvDirection::left;
    case Qt::Key_Right: return TvDirection::right;
    default: return std::nullopt;
    }
}

// Lower is nearer, and no value means not reachable. Moving right from a 100 by 50 rectangle at
// (0, 0), one of the same size at (120, 10) has gap 20, overlap 40 and centre offset 10, which
// gives 21.5. One at (120, 200) has no overlap and an offset of 200, which gives 20 + 400 + 1000 =
// 1420, so it wins just when nothing better lies in line.
std::optional<double> TvFocusPolicy::score(const QRect &reference, const QRect &candidate, TvDirection direction)
{
    const Box r{double(reference.x()), double(reference.y()), double(reference.x() + reference.width()),
                double(reference.y() + reference.height())};
    const Box b{double(candidate.x()), double(candidate.y()), double(candidate.x() + candidate.width()),
                double(candidate.y() + candidate.height())};
    if (b.empty())
        return std::nullopt;
    double gap = 0, overlap = 0, offset = 0;
    bool inDirection = false;
    switch (direction) {
    case TvDirection::up:
        // The centre must lie beyond the reference's, and the far edge must differ by at least a
        // pixel. Rectangles that partly overlap still qualify.
        inDirection = b.cy() < r.cy() && b.bottom <= r.bottom - 1;
        gap = r.top - b.bottom;
        overlap = std::min(r.right, b.right) - std::max(r.left, b.left);
        offset = std::abs(b.cx() - r.cx());
        break;
    case TvDirection::down:
        inDirection = b.cy() > r.cy() && b.top >= r.top + 1;
        gap = b.top - r.bottom;
        overlap = std::min(r.right, b.right) - std::max(r.left, b.left);
        offset = std::abs(b.cx() - r.cx());
        break;
    case TvDirection::left:
        inDirection = b.cx() < r.cx() && b.right <= r.right - 1;
        gap = r.left - b.right;
        overlap = std::min(r.bottom, b.bottom) - std::max(r.top, b.top);
        offset = std::abs(b.cy() - r.cy());
        break;
    case TvDirection::right:
        inDirection = b.cx() > r.cx() && b.left >= r.left + 1;
        gap = b.left - r.right;
        overlap = std::min(r.bottom, b.bottom) - std::max(r.top, b.top);
        offset = std::abs(b.cy() - r.cy());
        break;
    }
    if (!inDirection)
        return std::nullopt;
    const bool vertical = direction == TvDirection::up || direction == TvDirection::down;
    // Up and Down need a shared column, so they do not jump sideways; Left and Right may still
    // reach another row, at the penalty below.
    if (vertical && overlap <= 0)
        return std::nullopt;
    // Overlapping rectangles have a negative gap, which must not count as nearer than touching
    // ones.
    gap = std::max(0.0, gap);
    return overlap > 0 ? gap + 0.15 * offset : gap + 2 * offset + 1000;
}

namespace {

// The rule's search: the nearest focusable widget of the scope from the reference rectangle.
bool moveFromBox(QWidget *scope, QWidget *reference, const QRect &from, TvDirection direction)
{
    // Nothing in a hidden or disabled scope can take the focus, so the search is skipped.
    if (!scope->isEnabled() || !scope->isVisible())
        return false;
    QWidget *best = nullptr;
    double bestScore = std::numeric_limits<double>::infinity();
    for (QWidget *c : descendantsInChain(scope)) {
        // Containers of the reference and widgets inside it are left out: their rectangles enclose
        // or lie within its own, so a direction between them means little.
        if (c == reference || !TvFocusPolicy::canTakeFocus(c) || c->isAncestorOf(reference) || reference->isAncestorOf(c))
            continue;
        const std::optional<double> score = TvFocusPolicy::score(from, TvFocusPolicy::windowRect(c), direction);
        // A later candidate wins only when strictly nearer.
        if (score && *score < bestScore) {
            bestScore = *score;
            best = c;
        }
    }
    if (!best)
        return false;
    // A widget made of cells gets the starting rectangle and the direction instead of plain focus,
    // so the choice of cell can depend on where the move came from.
    if (auto *cells = dynamic_cast<TvFocusCells *>(best))
        cells->focusNearest(from, direction);
    else
        best->setFocus(Qt::OtherFocusReason);
    revealGently(best);
    return true;
}

} // namespace

// Returns whether a target was found; on false the caller can let the key travel on.
bool TvFocusPolicy::inDirection(QWidget *current, TvDirection direction)
{
    if (!current)
        return false;
    QWidget *scope = scopeFor(current);
    QWidget *reference = current;
    if (isScope(current)) {
        // When a scope itself has the focus, the move starts from the widget inside it that last
        // had it, or from the scope if there is none.
        QWidget *last = current->focusWidget();
        reference = last && current->isAncestorOf(last) ? last : current;
    }
    const bool forward = direction == TvDirection::down || direction == TvDirection::right;
    if (!reference->isVisible() || boxOf(reference).empty())
        return standardMove(reference, forward);
    return moveFromBox(scope, reference, windowRect(reference), direction);
}

// For a move that starts from a part of the widget, such as one cell; from is in window
// coordinates. Without a usable rectangle it falls back to the widget's own.
bool TvFocusPolicy::inDirectionFrom(QWidget *current, const QRect &from, TvDirection direction)
{
    if (!current || !current->isVisible() || from.isEmpty())
        return inDirection(current, direction);
    return moveFromBox(scopeFor(current), current, from, direction);
}

bool TvFocusPolicy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const auto direction = directionOf(key->key());
    // Arrow keys may carry the keypad modifier; with Shift, Ctrl or another modifier the key is
    // left alone.
    if (!direction || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget *focus = QApplication::focusWidget();
    auto *group = qobject_cast<QWidget *>(watched);
    // Acts when the focus is on the watched widget or inside it, as the move starts from the
    // focused widget and not from the watched one.
    if (!focus || !group || (focus != group && !group->isAncestorOf(focus)))
        return false;
    if (isTextEditor(focus))
        return false; // a text field keeps its arrow keys
    // The key is consumed when the focus moved. Otherwise it goes on, so an outer group can try
    // its own scope.
    if (inDirection(focus, *direction)) {
        key->accept();
        return true;
    }
    return false;
}

namespace {

// Qt's buttons take Up and Down (and Left and Right) themselves and move focus in Tab order. Inside
// a group, the arrow-key rule goes first: the key is passed over the button, on to the group.
class ButtonArrowFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Buttons that exclude each other, such as radio buttons, keep their own arrow handling.
        if (!button || !button->hasFocus() || button->autoExclusive() || button->group())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!TvFocusPolicy::directionOf(key->key()) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // A button outside any TvGroup also keeps Qt's behaviour. Inside one, both steps below
        // matter: returning true skips the button's handler, and the ignored state makes Qt offer
        // the key to the parent.
        for (QWidget *p = button->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<TvGroup *>(p)) {
                key->ignore(); // on to the parents, as if the button had ignored it
                return true;
            }
        }
        return false;
    }
};

} // namespace

TvGroup::TvGroup(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    // The static makes the first group install one filter on the application, which serves the
    // later groups too; one per group would repeat the work for each key.
    static ButtonArrowFilter *buttons = [] {
        auto *filter = new ButtonArrowFilter(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Sits on the group, so it sees arrow keys after the widgets inside have left them unhandled.
    installEventFilter(new TvFocusPolicy(this));
}

bool focusFromNothing(QKeyEvent *event, QWidget *root)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    bool forward;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right: forward = true; break;
    case Qt::Key_Up:
    case Qt::Key_Left: forward = false; break;
    default: return false;
    }
    QWidget *focus = QApplication::focusWidget();
    // An ordinary focused widget is the concern of the directional search. A focused scope counts
    // as nothing and limits the choice to its own contents.
    if (focus && !TvFocusPolicy::isScope(focus))
        return false;
    QWidget *scope = focus ? focus : (root ? root : QApplication::activeWindow());
    if (!scope)
        return false;

    struct Candidate
    {
        QWidget *widget;
        QRect rect;
    };
    std::vector<Candidate> candidates;
    for (QWidget *w : descendantsInChain(scope)) {
        // Nested scopes are containers, not useful places to start.
        if (TvFocusPolicy::isScope(w) || !TvFocusPolicy::canTakeFocus(w))
            continue;
        const QRect r = TvFocusPolicy::windowRect(w);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        candidates.push_back({w, r});
    }
    if (candidates.empty())
        return false;
    // The rightmost edge among the candidates stands in for the content's width when the left
    // strip is measured below.
    int widest = std::numeric_limits<int>::min();
    for (const Candidate &c : candidates)
        widest = std::max(widest, c.rect.x() + c.rect.width());
    // Reading order: rows whose tops lie within 8 pixels of each other are one row. The rule is
    // not transitive, so an insertion sort keeps the outcome well defined.
    auto before = [](const Candidate &a, const Candidate &b) {
        if (std::abs(a.rect.y() - b.rect.y()) > 8)
            return a.rect.y() < b.rect.y();
        return a.rect.x() < b.rect.x();
    };
    // With tops at 100, 106 and 112, the first two share a row and so do the last two, but the
    // first and third do not. std::sort needs a consistent order and would be undefined here.
    for (size_t i = 1; i < candidates.size(); ++i) {
        for (size_t j = i; j > 0 && before(candidates[j], candidates[j - 1]); --j)
            std::swap(candidates[j], candidates[j - 1]);
    }
    QWidget *target = candidates.front().widget;
    // Down and Right pass over what begins in the left 12 percent: with a rightmost edge of 1920,
    // the first widget in reading order with x above 230.4 is taken. If there is none, or for Up
    // and Left, the very first one stays.
    if (forward) {
        for (const Candidate &c : candidates) {
            if (c.rect.x() > 0.12 * widest) {
                target = c.widget;
                break;
            }
        }
    }
    target->setFocus(Qt::OtherFocusReason);
    event->accept();
    return true;
}

bool FocusFromNothingFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || RemoteKeyEvent::is(event))
        return false;
    auto *w = static_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    // Act once per key: at its first receiver (the focused scope, or the window when nothing has focus).
    if (focus ? w != focus : !w->isWindow())
        return false;
    return focusFromNothing(static_cast<QKeyEvent *>(event), w->window());
}

namespace {

std::chrono::milliseconds revealDuration(std::optional<std::chrono::milliseconds> duration)
{
    using namespace std::chrono_literals;
    // A duration given by the caller is used as it is; just the default goes through Ui::scaled().
    return duration.value_or(Ui::scaled(Ui::isTv() ? 100ms : 180ms));
}

} // namespace

// The rectangle is in viewport coordinates, so it already reflects the present scroll position.
// Each axis is judged alone, and one that needs no scrolling stays put.
void revealRectGently(QAbstractScrollArea *area, const QRect &r, std::optional<std::chrono::milliseconds> duration)
{
    if (!area)
        return;
    const auto d = revealDuration(duration);
    QWidget *viewport = area->viewport();
    revealOnAxis(area->verticalScrollBar(), r.y(), r.y() + r.height(), viewport->height(), d);
    revealOnAxis(area->horizontalScrollBar(), r.x(), r.x() + r.width(), viewport->width(), d);
}

void revealGently(QWidget *item, std::optional<std::chrono::milliseconds> duration)
{
    if (!item || !item->isVisible())
        return;
    const auto d = revealDuration(duration);
    // Goes through all the enclosing scroll areas, so an item in a row that scrolls sideways
    // inside a page that scrolls down is revealed in both.
    for (QWidget *p = item->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(p);
        // An area that holds the item outside its viewport, beside the scrolled content, cannot
        // bring it into view by scrolling.
        if (!area || !area->viewport()->isAncestorOf(item))
            continue;
        revealRectGently(area, QRect(item->mapTo(area->viewport(), QPoint(0, 0)), item->size()), d);
    }
}
