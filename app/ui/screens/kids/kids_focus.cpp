/*
 * Draws a white ring with a dark halo around a wrapped child while the focus is in it. The wrapper
 * follows the application's focus changes and keeps one flag for whether the focus is inside; when
 * it flips, an overlay widget repaints. At paint time the overlay asks the wrapper whether the
 * ring is due and draws it around the child's current geometry.
 */
#include "ui/screens/kids/kids_focus.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_highlight_mode.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

QRectF KidsFocusPainter::ringRect(QSizeF size) const
{
    // The pen is centred on this rectangle, so a width of 4 grows it by 3 and the white line
    // covers 1 to 5 pixels outside the area.
    const qreal grow = lineWidth() / 2 + 1;
    return QRectF(QPointF(0, 0), size).adjusted(-grow, -grow, grow, grow);
}

qreal KidsFocusPainter::ringRadius(QSizeF size) const
{
    // A radius of 999 on a 200 by 60 area is cut to 30, and a width of 4 makes it 34.
    return std::min(radius, std::min(size.width(), size.height()) / 2) + lineWidth();
}

void KidsFocusPainter::paint(QPainter &painter, QSizeF size) const
{
    const QRectF ring = ringRect(size);
    const qreal r = ringRadius(size);
    const qreal w = lineWidth();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(0xE6000000), w + 3));
    painter.drawRoundedRect(ring, r, r);
    painter.setPen(QPen(Qt::white, w));
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

bool kidsRingAllowed()
{
    return Ui::isTv() || FocusHighlightMode::keyboard();
}

// The ring is drawn on a sibling above the child, so that it covers the child's own painting.
class KidsFocusOutline::Ring final : public QWidget
{
public:
    explicit Ring(KidsFocusOutline *outline) : QWidget(outline), m_outline(outline)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_outline->ringShown())
            return;
        QPainter p(this);
        const QWidget *child = m_outline->child();
        p.translate(child->geometry().topLeft());
        m_outline->painter().paint(p, child->size());
    }

private:
    KidsFocusOutline *m_outline;
};

KidsFocusOutline::KidsFocusOutline(QWidget *child, qreal radius, QWidget *parent)
    : QWidget(parent), m_child(child), m_radius(radius), m_ring(new Ring(this))
{
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(this);
    setObjectName(QStringLiteral("kids-focus-outline"));
    auto *column = new QVBoxLayout(this);
    // With the 5 pixel line the halo pen is 8 wide and centred 3.5 out, so it reaches 7.5.
    const int reach = 8; // room for the widest ring and its halo
    column->setContentsMargins(reach, reach, reach, reach);
    column->addWidget(child);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    if (FocusHighlightMode *mode = FocusHighlightMode::current())
        connect(mode, &FocusHighlightMode::changed, this, [this] { m_ring->update(); });
    onFocusChanged();
}

KidsFocusOutline::~KidsFocusOutline()
{
    // Destroying the child can still move the focus, and the handler must not run on a
    // half-destroyed outline.
    disconnect(m_focusWatch);
}

bool KidsFocusOutline::ringShown() const
{
    return m_inside && kidsRingAllowed();
}

KidsFocusPainter KidsFocusOutline::painter() const
{
    const qreal radius = m_radius >= 999 ? m_radius : Ui::u(m_radius);
    return KidsFocusPainter{radius, N3::colourSafe()};
}

void KidsFocusOutline::onFocusChanged()
{
    const QWidget *focus = QApplication::focusWidget();
    const bool inside = focus && (focus == m_child || m_child->isAncestorOf(focus));
    if (inside != m_inside) {
        m_inside = inside;
        m_ring->update();
    }
}

void KidsFocusOutline::resizeEvent(QResizeEvent *)
{
    m_ring->setGeometry(rect());
    // The ring was created before the child joined the outline, so without this it would lie
    // beneath it.
    m_ring->raise();
}
