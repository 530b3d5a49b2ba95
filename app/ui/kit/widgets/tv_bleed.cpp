/*
 * Draws a background beyond its box by moving it to a separate layer in the window.
 * watchAncestors() puts that layer at the bottom of the window and listens to each parent, and
 * sync() sets the geometry from paintedRect(). A move or resize leads straight to sync(); a change
 * of parent goes through watchAncestors() first, since the window may be another one.
 */
#include "ui/kit/widgets/tv_bleed.h"

#include "ui/kit/ui_scale.h"

#include <QEvent>

#include <cmath>

QWidget *TvBleed::wrap(QWidget *background, QWidget *parent)
{
    const QMarginsF safe = Ui::tvSafe();
    if (safe.isNull()) {
        if (parent)
            background->setParent(parent);
        return background;
    }
    return new TvBleed(background, safe, Ui::screen(), parent);
}

TvBleed::TvBleed(QWidget *background, QMarginsF margin, QSizeF screen, QWidget *parent)
    : QWidget(parent), m_background(background), m_margin(margin), m_screen(screen)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_layer = new QWidget(this);
    m_layer->setObjectName(QStringLiteral("TvBleed.layer"));
    m_layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (background) {
        // The layer owns the background from here on, and clips it to the painted area.
        background->setParent(m_layer);
        background->setFocusPolicy(Qt::NoFocus);
    }
    watchAncestors();
}

TvBleed::~TvBleed()
{
    for (const auto &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    // The layer may be a child of the window and would then outlive this widget. The background
    // goes with it; if the window has deleted the layer already, the pointer is null and nothing
    // happens.
    delete m_layer.data();
}

void TvBleed::setMargin(QMarginsF margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    sync();
}

void TvBleed::setScreen(QSizeF screen)
{
    if (screen == m_screen)
        return;
    m_screen = screen;
    sync();
}

QRectF TvBleed::paintedRect() const
{
    const QWidget *win = window();
    const QPointF g = this == win ? QPointF() : QPointF(mapTo(win, QPoint(0, 0)));
    const qreal w = width();
    const qreal h = height();
    // On a 1920-wide screen with side margins of 48, a box at x 48 that is 1824 wide ends at 1872
    // and so touches both edges: it is painted from -48 over 1920 pixels. A box further in gets no
    // extra on that side.
    const qreal left = std::abs(g.x() - m_margin.left()) < 1.5 ? m_margin.left() : 0;
    const qreal top = std::abs(g.y() - m_margin.top()) < 1.5 ? m_margin.top() : 0;
    const qreal right = std::abs(g.x() + w - (m_screen.width() - m_margin.right())) < 1.5 ? m_margin.right() : 0;
    const qreal bottom = std::abs(g.y() + h - (m_screen.height() - m_margin.bottom())) < 1.5 ? m_margin.bottom() : 0;
    return QRectF(-left, -top, w + left + right, h + top + bottom);
}

void TvBleed::watchAncestors()
{
    for (const auto &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    QWidget *win = window();
    if (m_layer && win != this && m_layer->parentWidget() != win) {
        // A change of parent hides a widget; the sync() at the end shows the layer again.
        m_layer->setParent(win);
        m_layer->lower(); // beneath everything the window holds
    }
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        p->installEventFilter(this);
        m_watched.emplace_back(p);
    }
    sync();
}

void TvBleed::sync()
{
    if (!m_layer)
        return;
    QWidget *win = window();
    const QPoint origin = (this == win || m_layer->parentWidget() == this) ? QPoint(0, 0) : mapTo(win, QPoint(0, 0));
    // In the coordinates of the layer's parent. With margins of 48 at the sides and 27 above and
    // below, a 400 by 300 box at (48, 200) touches just the left edge: the layer is 448 by 300 at
    // (0, 200). The background is 496 by 354 at (0, -27) inside it, and the layer cuts off the
    // rest.
    const QRect painted = paintedRect().translated(origin).toAlignedRect();
    m_layer->setGeometry(painted);
    if (m_background) {
        // Laid out at the box plus the whole margin, placed so that it overhangs every side.
        const QRectF full(origin.x() - m_margin.left(), origin.y() - m_margin.top(),
                          width() + m_margin.left() + m_margin.right(), height() + m_margin.top() + m_margin.bottom());
        m_background->setGeometry(full.translated(-painted.topLeft()).toRect());
        m_background->show();
    }
    // As a child of the window the layer does not follow this widget's visibility by itself.
    m_layer->setVisible(isVisible());
}

bool TvBleed::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        sync();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// When a parent moves, the box shifts in the window without a Move event of its own, so the
// parents' events are watched too. They are observed and passed on, not consumed.
bool TvBleed::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (watched != window())
            sync();
        else
            sync();
        break;
    case QEvent::ParentChange:
        watchAncestors();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
