#pragma once

#include <QWidget>

// A panel on the scheme's surface colour with a thin line-coloured border and round corners, or a
// bold accent-coloured one; the colours are read at each paint, so a new theme shows at once.
// UI thread only.
class SurfacePanel final : public QWidget
{
public:
    // radius: of the corners, in pixels.
    explicit SurfacePanel(qreal radius, QWidget *parent = nullptr);

    // A 3-pixel accent border with corners of the given radius in place of the thin line.
    void setBold(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    bool m_bold = false;
};

// Lays the panel out in the middle of the overlay, with even room on every side.
void centreInOverlay(QWidget *overlay, QWidget *panel);
