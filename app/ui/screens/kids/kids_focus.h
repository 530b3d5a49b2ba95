#pragma once

#include <QMetaObject>
#include <QSizeF>
#include <QWidget>

class QPainter;

// The kids focus ring: a rounded ring just outside the painted area, a dark halo under a white
// line. The radius is in pixels; 999 or more is fully round.
struct KidsFocusPainter
{
    qreal radius = 0;
    bool colourSafe = false;

    qreal lineWidth() const { return colourSafe ? 5 : 4; }
    // The ring's rectangle and corner radius around an area of that size.
    QRectF ringRect(QSizeF size) const;
    qreal ringRadius(QSizeF size) const;
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const KidsFocusPainter &old) const
    {
        return old.radius != radius || old.colourSafe != colourSafe;
    }
};

// Whether the kids ring shows for a focus inside: always on a TV, elsewhere while the focus
// highlight is in keyboard mode.
bool kidsRingAllowed();

// Wraps a focusable child and draws the kids focus ring over it while the focus is anywhere
// inside it. It takes no focus itself. radius: in design units, 999 or more is fully round.
// UI thread only.
class KidsFocusOutline final : public QWidget
{
    Q_OBJECT
public:
    KidsFocusOutline(QWidget *child, qreal radius, QWidget *parent = nullptr);
    ~KidsFocusOutline() override;

    QWidget *child() const { return m_child; }
    bool focusInside() const { return m_inside; }
    // Whether the ring is drawn now.
    bool ringShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Ring;
    void onFocusChanged();
    KidsFocusPainter painter() const;

    QWidget *m_child;
    qreal m_radius;
    bool m_inside = false;
    Ring *m_ring;
    QMetaObject::Connection m_focusWatch;
};
