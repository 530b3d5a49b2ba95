#pragma once

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

// One curve of the cascade: from the selected row of a column to the selected row (or panel) of
// the next, both in the stage's coordinates. A value.
struct ConnectorLink
{
    QRectF from;
    QRectF to;

    bool operator==(const ConnectorLink &) const = default;
};
size_t qHash(const ConnectorLink &link, size_t seed = 0);

// The geometry the connector paints: one path holding every drawable link and the dots at both
// ends of each. A link is drawn only when its target lies wholly to the right of its source.
// Lengths are logical pixels. A pure function of the links.
struct ConnectorGeometry
{
    QPainterPath path;
    QList<QPointF> dots;

    static ConnectorGeometry of(const QList<ConnectorLink> &links);
};

// The links of one cascade view and where they are measured: the stage that holds the columns
// and the panel of the third column. links() changes only when a measure finds other links.
// Owned by its view. UI thread only.
class ConnectorAnchors final : public QObject
{
    Q_OBJECT
public:
    explicit ConnectorAnchors(QObject *parent = nullptr) : QObject(parent) {}

    void setStage(QWidget *stage) { m_stage = stage; }
    void setPanel(QWidget *panel) { m_panel = panel; }
    QWidget *stage() const { return m_stage; }
    const QList<ConnectorLink> &links() const { return m_links; }

    // Measures the selected rows of the first two columns (either may be null) and, with
    // withPanel, the panel; links first to second, then second to the panel.
    void measure(const QWidget *fromRow, bool withPanel, const QWidget *toRow);

    // A widget's box in the stage's coordinates; none when it is not laid out under the stage.
    std::optional<QRectF> rectIn(const QWidget *widget) const;

Q_SIGNALS:
    void linksChanged();

private:
    QPointer<QWidget> m_stage;
    QPointer<QWidget> m_panel;
    QList<ConnectorLink> m_links;
};

// Paints the links of the anchors into a QPainter: a blurred 6-wide glow at 26 % of the accent,
// the 2-wide line in the accent, and 3-radius dots at both ends of each drawn link.
struct ConnectorPainter
{
    // How far the glow reaches beyond a link's path (its blur and half its width).
    static constexpr qreal kGlowReach = 16;

    QList<ConnectorLink> links;

    void paint(QPainter &painter, QSizeF size) const;
    // The box a link paints into (glow and dots); empty for a link that is not drawn.
    static QRectF reachOf(const ConnectorLink &link);
    bool shouldRepaint(const ConnectorPainter &old) const { return old.links != links; }
};

// The layer over the stage that draws the connector; it lets every pointer event through and
// repaints only when the links change, and then only where the old and new links lie.
// UI thread only.
class CascadeConnector final : public QWidget
{
    Q_OBJECT
public:
    CascadeConnector(ConnectorAnchors *anchors, QWidget *stage);

    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void linksChanged();

    QPointer<ConnectorAnchors> m_anchors;
    QList<ConnectorLink> m_drawn;
    int m_paints = 0;
};
