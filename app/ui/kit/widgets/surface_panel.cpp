/*
 * Paints a filled, bordered round rectangle behind a panel's contents, and centres a panel in an
 * overlay with stretches.
 */
#include "ui/kit/widgets/surface_panel.h"

#include "ui/kit/theme/n3.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

SurfacePanel::SurfacePanel(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) {}

void SurfacePanel::setBold(qreal radius)
{
    m_bold = true;
    m_radius = radius;
    update();
}

void SurfacePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(N3::surface());
    const qreal pen = m_bold ? 3 : 1;
    p.setPen(QPen(m_bold ? N3::accent() : N3::line(), pen));
    // Half the pen falls outside the path, so a 3-pixel border moves in by 1.5 to escape clipping.
    const qreal inset = pen / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}

void centreInOverlay(QWidget *overlay, QWidget *panel)
{
    // This becomes the overlay's own layout, so the overlay must not have one already.
    auto *outer = new QVBoxLayout(overlay);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}
