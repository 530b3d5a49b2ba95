/*
 * Draws the curves that join the selected row of one column to the selected row of the next, and
 * that row to a panel. ConnectorAnchors::measure() turns widgets into boxes in the stage's
 * coordinates and signals when the resulting links differ from the stored ones. CascadeConnector,
 * a layer over the stage, then asks for a repaint, and its paintEvent() hands the stored links to
 * ConnectorPainter, which gets its path and dots from ConnectorGeometry::of(). The links are drawn
 * unshifted, so the layer has to keep covering exactly the stage's rectangle.
 */
#include "ui/cascade/cascade_connector.h"

#include "ui/cascade/cascade_style.h"
#include "ui/theme/shadow.h"

#include <QEvent>
#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cmath>

size_t qHash(const ConnectorLink &link, size_t seed)
{
    const auto rect = [](const QRectF &r, size_t s) {
        return qHashMulti(s, r.x(), r.y(), r.width(), r.height());
    };
    return rect(link.to, rect(link.from, seed));
}

ConnectorGeometry ConnectorGeometry::of(const QList<ConnectorLink> &links)
{
    ConnectorGeometry g;
    for (const ConnectorLink &link : links) {
        // Touching or overlapping boxes are skipped, so x2 - x1 is above 0 from here on. The
        // negated form also skips a link with a NaN edge.
        if (!(link.from.right() < link.to.left()))
            continue;
        const qreal x1 = link.from.right();
        const qreal y1 = link.from.center().y();
        const qreal x2 = link.to.left();
        const qreal y2 = link.to.center().y();
        g.path.moveTo(x1, y1);
        // Ends less than 1.5 apart in height count as level and get one straight line; a bend that
        // small would have no room for its corners.
        if (std::abs(y1 - y2) >= 1.5) {
            const qreal m = (x1 + x2) / 2;
            // The corner radius is at most 9, and shrinks so that both corners fit the gap and the
            // height. A gap of 12 gives 12 / 2 - 0.5 = 5.5; with a height difference of 6 the next
            // line cuts it to 3.
            qreal r = std::clamp<qreal>((x2 - x1) / 2 - 0.5, 0, 9);
            r = std::min(r, std::abs(y2 - y1) / 2);
            const qreal s = y2 > y1 ? 1 : -1;
            g.path.lineTo(m - r, y1);
            g.path.quadTo(m, y1, m, y1 + s * r);
            g.path.lineTo(m, y2 - s * r);
            g.path.quadTo(m, y2, m + r, y2);
        }
        g.path.lineTo(x2, y2);
        g.dots << QPointF(x1, y1) << QPointF(x2, y2);
    }
    return g;
}

std::optional<QRectF> ConnectorAnchors::rectIn(const QWidget *widget) const
{
    if (!widget || !m_stage || !m_stage->isVisible() || m_stage->width() <= 0)
        return std::nullopt;
    // mapTo() needs the stage to be an ancestor of the widget, so isAncestorOf() has to be checked
    // before it.
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 || !m_stage->isAncestorOf(widget))
        return std::nullopt;
    const QPoint topLeft = widget->mapTo(m_stage.data(), QPoint(0, 0));
    return QRectF(QPointF(topLeft), QSizeF(widget->size()));
}

void ConnectorAnchors::measure(const QWidget *fromRow, bool withPanel, const QWidget *toRow)
{
    // With the stage hidden or without width the old links stay and nothing is signalled; going on
    // would find no boxes and clear them.
    if (!m_stage || !m_stage->isVisible() || m_stage->width() <= 0)
        return;
    const std::optional<QRectF> a = rectIn(fromRow);
    const std::optional<QRectF> b = rectIn(toRow);
    const std::optional<QRectF> c = withPanel ? rectIn(m_panel.data()) : std::nullopt;
    QList<ConnectorLink> links;
    if (a && b)
        links << ConnectorLink{*a, *b};
    if (b && c)
        links << ConnectorLink{*b, *c};
    if (links == m_links)
        return;
    m_links = links;
    Q_EMIT linksChanged();
}

void ConnectorPainter::paint(QPainter &painter, QSizeF size) const
{
    if (links.isEmpty())
        return;
    const ConnectorGeometry g = ConnectorGeometry::of(links);
    if (g.path.isEmpty())
        return;
    const QColor accent = Zodovad::accent();
    painter.save();
    // Limiting the glow to the painted size keeps its picture no larger than the layer, however
    // far a path runs outside.
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow: the path stroked wide into a picture of its own, blurred, then laid under.
    const QRectF bounds = g.path.boundingRect().adjusted(-16, -16, 16, 16).intersected(QRectF(QPointF(), size));
    if (!bounds.isEmpty()) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage glow((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        glow.setDevicePixelRatio(dpr);
        glow.fill(Qt::transparent);
        {
            // The inner block ends this painter before the picture is read for blurring.
            QPainter gp(&glow);
            gp.setRenderHint(QPainter::Antialiasing);
            gp.translate(-bounds.topLeft());
            gp.setPen(QPen(N3::withOpacity(accent, 0.26), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            gp.drawPath(g.path);
        }
        // The blur works on the picture's own pixels, so its strength grows with the device pixel
        // ratio: 4 at ratio 1, 8 at ratio 2.
        const QImage blurred = Shadow::gaussianBlur(glow, 4 * dpr);
        painter.drawImage(bounds.topLeft(), blurred);
    }
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the painter would fill the area enclosed by the open curve.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const QPointF &dot : g.dots)
        painter.drawEllipse(dot, 3, 3);
    painter.restore();
}

CascadeConnector::CascadeConnector(ConnectorAnchors *anchors, QWidget *stage) : QWidget(stage), m_anchors(anchors)
{
    setObjectName(QStringLiteral("cascade-connector"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(stage->rect());
    stage->installEventFilter(this);
    connect(anchors, &ConnectorAnchors::linksChanged, this, [this] { update(); });
    raise();
}

bool CascadeConnector::eventFilter(QObject *watched, QEvent *event)
{
    // The layer is not in a layout, so it follows the stage's size here. A child added later would
    // stack above it, hence the raise().
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return false;
}

void CascadeConnector::paintEvent(QPaintEvent *)
{
    if (!m_anchors)
        return;
    ++m_paints;
    QPainter p(this);
    ConnectorPainter{m_anchors->links()}.paint(p, QSizeF(size()));
}
