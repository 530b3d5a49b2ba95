/*
 * Draws the curves that join the selected rows of neighbouring columns and the panel, repainting
 * as little of the stage as it can. ConnectorAnchors::measure() stores the links in stage
 * coordinates and signals a change; CascadeConnector then marks just the strips of the old and new
 * links dirty. ConnectorPainter strokes one common path for the lines but takes the glow link by
 * link from connectorGlowOf(), which keeps blurred pictures in the pixmap cache. reachOf() gives
 * the box of a link's glow and serves both the skipping of links outside the area and the dirty
 * strips, so it has to cover all that is painted.
 */
#include "ui/kit/cascade/cascade_connector.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/shadow.h"

#include <QEvent>
#include <QHashFunctions>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

// The result for `from` seeds the one for `to`, so the two ends are not interchangeable.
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
        // Requires a real gap between the boxes, so the radius below starts from a positive width.
        // Links that fail this add neither path nor dots.
        if (!(link.from.right() < link.to.left()))
            continue;
        const qreal x1 = link.from.right();
        const qreal y1 = link.from.center().y();
        const qreal x2 = link.to.left();
        const qreal y2 = link.to.center().y();
        g.path.moveTo(x1, y1);
        if (std::abs(y1 - y2) >= 1.5) {
            const qreal m = (x1 + x2) / 2;
            // Half the gap less 0.5 keeps a short level piece before and after the bend, and 9 is
            // the upper limit. A gap of 30 gives 14.5, cut to 9; ends 10 apart in height then
            // bring it down to 5, where the two corners meet halfway.
            qreal r = std::clamp<qreal>((x2 - x1) / 2 - 0.5, 0, 9);
            r = std::min(r, std::abs(y2 - y1) / 2);
            // The sign turns both corners the right way: 1 when the target lies lower, -1 when it
            // lies higher.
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
    // A widget hidden, without size or outside the stage has no box, which drops the links that
    // would use it. The ancestor check also guards mapTo().
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 || !m_stage->isAncestorOf(widget))
        return std::nullopt;
    const QPoint topLeft = widget->mapTo(m_stage.data(), QPoint(0, 0));
    return QRectF(QPointF(topLeft), QSizeF(widget->size()));
}

void ConnectorAnchors::measure(const QWidget *fromRow, bool withPanel, const QWidget *toRow)
{
    // Keeps the last links while the stage cannot be measured, instead of replacing them with an
    // empty list.
    if (!m_stage || !m_stage->isVisible() || m_stage->width() <= 0)
        return;
    const std::optional<QRectF> a = rectIn(fromRow);
    const std::optional<QRectF> b = rectIn(toRow);
    const std::optional<QRectF> c = withPanel ? rectIn(m_panel.data()) : std::nullopt;
    QList<ConnectorLink> links;
    // The second row is part of both links: without its box nothing is linked, even when the first
    // row and the panel have theirs.
    if (a && b)
        links << ConnectorLink{*a, *b};
    if (b && c)
        links << ConnectorLink{*b, *c};
    if (links == m_links)
        return;
    m_links = links;
    Q_EMIT linksChanged();
}

namespace {

constexpr qreal kGlowWidth = 6;
constexpr qreal kGlowSigma = 4;
constexpr qreal kDotRadius = 3;

// The glow of one link: its path stroked wide at 26 % of the accent and blurred, as a picture
// whose top left is `at`. Blurring is the dear part, so the picture is kept in the pixmap cache
// under the link's shape relative to its whole-pixel origin: the same shape at another place
// (a row moving by whole rows) reuses it.
struct ConnectorGlow
{
    QPointF at;
    QPixmap picture;
};

// Returns a null picture for a link that is not drawn. Otherwise the path is moved to its own
// origin, looked up by shape, and stroked and blurred when the cache has no picture for it.
ConnectorGlow connectorGlowOf(const ConnectorLink &link, const QColor &colour, qreal dpr)
{
    const ConnectorGeometry g = ConnectorGeometry::of({link});
    if (g.path.isEmpty())
        return {};
    const QRectF reach = g.path.boundingRect().adjusted(-ConnectorPainter::kGlowReach, -ConnectorPainter::kGlowReach,
                                                        ConnectorPainter::kGlowReach, ConnectorPainter::kGlowReach);
    // Rounding down to whole pixels leaves the fraction in the local path. A path starting at x
    // 100.5 has its reach at 84.5 and its origin at 84, so it starts at 16.5 locally; moved by 40
    // whole pixels it gives the same key.
    const QPointF origin(std::floor(reach.left()), std::floor(reach.top()));
    const QPainterPath local = g.path.translated(-origin);
    const QSizeF size(std::ceil(reach.right() - origin.x()), std::ceil(reach.bottom() - origin.y()));
    // The key has to name all that shapes the picture: colour with alpha, pixel ratio, width and
    // then each path element. Coordinates go in with two decimals, so tiny differences share a
    // picture.
    QString key = QStringLiteral("luro-connector-glow:%1:%2:%3").arg(colour.rgba(), 8, 16, QLatin1Char('0')).arg(dpr).arg(size.width());
    for (int i = 0; i < local.elementCount(); ++i) {
        const QPainterPath::Element e = local.elementAt(i);
        key += QStringLiteral(":%1,%2,%3").arg(int(e.type)).arg(e.x, 0, 'f', 2).arg(e.y, 0, 'f', 2);
    }
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return {origin, cached};
    QImage glow((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(dpr);
    glow.fill(Qt::transparent);
    {
        // The block ends this painter before the picture is handed to the blur.
        QPainter gp(&glow);
        gp.setRenderHint(QPainter::Antialiasing);
        gp.setPen(QPen(colour, kGlowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        gp.drawPath(local);
    }
    const QPixmap picture = QPixmap::fromImage(Shadow::colourBlur(glow, kGlowSigma * dpr, colour));
    // The cache may drop pictures at any time; a later paint then finds nothing and draws the glow
    // anew.
    QPixmapCache::insert(key, picture);
    return {origin, picture};
}

} // namespace

QRectF ConnectorPainter::reachOf(const ConnectorLink &link)
{
    const ConnectorGeometry g = ConnectorGeometry::of({link});
    if (g.path.isEmpty())
        return {};
    // The same margin as in connectorGlowOf(), so this box, widened to whole pixels, covers the
    // glow picture.
    return g.path.boundingRect().adjusted(-kGlowReach, -kGlowReach, kGlowReach, kGlowReach);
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
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow under the line: one blurred picture per link (their glows never meet).
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF area(QPointF(), size);
    for (const ConnectorLink &link : links) {
        // Also skips links that are not drawn, since their empty box intersects nothing.
        if (!reachOf(link).intersects(area))
            continue;
        const ConnectorGlow glow = connectorGlowOf(link, N3::withOpacity(accent, 0.26), dpr);
        if (!glow.picture.isNull())
            painter.drawPixmap(glow.at, glow.picture);
    }
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const QPointF &dot : g.dots)
        painter.drawEllipse(dot, kDotRadius, kDotRadius);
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
    // Links measured before this layer existed count as drawn, so the first change also clears
    // their strips.
    m_drawn = anchors->links();
    connect(anchors, &ConnectorAnchors::linksChanged, this, &CascadeConnector::linksChanged);
    raise();
}

bool CascadeConnector::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages this layer, so it copies the stage's new size, and it raises itself again
    // because a newly added child would lie on top.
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

void CascadeConnector::linksChanged()
{
    if (!m_anchors)
        return;
    // Only the strips of the links that go and come are drawn again, not the whole stage
    // under this layer.
    QRegion dirty;
    // The old strips must be included, or the curves that went away would stay on screen.
    const QList<ConnectorLink> &now = m_anchors->links();
    for (const QList<ConnectorLink> *links : {&std::as_const(m_drawn), &now}) {
        for (const ConnectorLink &link : *links)
            dirty += ConnectorPainter::reachOf(link).toAlignedRect();
    }
    // Updated at the change, not at the paint: with two changes before one paint, Qt joins the
    // dirty regions, so the strips of both are covered.
    m_drawn = m_anchors->links();
    if (!dirty.isEmpty())
        update(dirty);
}
