/*
 * Attaches a filter object to each scroll area that changes how it answers arrow keys, wheel turns
 * and drags. An application-wide filter sees areas as they are shown and passes them to apply(),
 * which sets one up once. From then on eventFilter decides per event whether to take it or leave
 * it to Qt. tvRowScroll() builds a ready-made area for rows of focusable widgets.
 */
#include "ui/kit/widgets/scroll_behavior.h"

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Name of the dynamic property that marks an area as already set up.
const char kApplied[] = "luroScrollBehavior";

class EverywhereFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An area shown again comes through here again; the mark checked in apply() keeps it from
        // getting a second filter.
        if (event->type() == QEvent::Show)
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched))
                LuroScrollBehavior::apply(area);
        return false;
    }
};

} // namespace

void LuroScrollBehavior::apply(QAbstractScrollArea *area)
{
    if (!area || area->property(kApplied).toBool())
        return;
    area->setProperty(kApplied, true);
    // The area is the parent, so the filter dies with it, and eventFilter finds its area through
    // parent().
    auto *behavior = new LuroScrollBehavior(area);
    area->installEventFilter(behavior);
    // Both objects are watched because keys are handled on the area and wheel events on its
    // viewport.
    area->viewport()->installEventFilter(behavior);

    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    const QVariant policy = QVariant::fromValue(Ui::isTouch() ? QScrollerProperties::OvershootWhenScrollable
                                                                 : QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, policy);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, policy);
    scroller->setScrollerProperties(props);
}

void LuroScrollBehavior::installEverywhere()
{
    static EverywhereFilter *filter = nullptr;
    if (!filter) {
        // Owned by the application object, which must therefore exist before this is called.
        filter = new EverywhereFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

bool LuroScrollBehavior::isHorizontal(const QAbstractScrollArea *area)
{
    const QScrollBar *v = area->verticalScrollBar();
    const QScrollBar *h = area->horizontalScrollBar();
    // A bar has something to scroll only when its maximum exceeds its minimum, so an area that
    // scrolls both ways gives false and keeps the standard wheel handling.
    return h->maximum() > h->minimum() && v->maximum() <= v->minimum();
}

bool LuroScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(parent());
    if (!area)
        return false;
    if (event->type() == QEvent::KeyPress && watched == area) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Not handled here: the key travels on to the focus policy around the area.
            key->ignore();
            // Returning true keeps the key from the area's own scrolling; since it is also marked
            // ignored, Qt offers it to the parent widget next.
            return true;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::Wheel && watched == area->viewport() && isHorizontal(area)) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        const bool usePixels = !pixels.isNull();
        const int dy = usePixels ? pixels.y() : angle.y();
        const int dx = usePixels ? pixels.x() : angle.x();
        if (dy == 0 || dx != 0)
            return false; // left to the standard handling
        QScrollBar *bar = area->horizontalScrollBar();
        // Wheel down (negative angle) moves the row towards its end.
        const double delta = usePixels ? -dy : -dy / 120.0 * QApplication::wheelScrollLines() * bar->singleStep();
        // With angles, a notch of -120 at 3 lines and a single step of 20 gives +60, so 100
        // becomes 160; pixel deltas are used one to one. The clamp holds the target at the row's
        // ends.
        const int target = std::clamp(int(std::lround(bar->value() + delta)), bar->minimum(), bar->maximum());
        if (target != bar->value())
            bar->setValue(target);
        // Accepted even when the row is already at its end, so the turn does not go on to scroll a
        // surrounding area.
        wheel->accept();
        return true;
    }
    return false;
}

QScrollArea *tvRowScroll(QWidget *rows, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(new TvGroup(rows));
    // Must follow setWidget(), which turns the background fill of its widget on.
    scroll->widget()->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    return scroll;
}
