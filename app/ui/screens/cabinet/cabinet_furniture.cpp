/*
 * Puts the cabinet's furniture on screen: the room paints its gradient directly in each paint
 * event, while shelf, centre, lamp and holographic wall hand a small painter value to
 * PainterLayer, which draws it. A new skin or unit height copies the current painter value, alters
 * some fields and sets it again. The centre also keeps a hidden NetImage for as long as the skin
 * is cyber and lays its picture under the painting. Room, shelf and centre hold the skin by
 * pointer, so it must outlive them.
 */
#include "ui/screens/cabinet/cabinet_furniture.h"

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

CabinetRoom::CabinetRoom(const CabinetSkin &skin, QWidget *child, QWidget *parent)
    : QWidget(parent), m_skin(&skin), m_child(child)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (child)
        child->setParent(this);
}

void CabinetRoom::setSkin(const CabinetSkin &skin)
{
    // Skins are told apart by address, so a skin edited in place is not noticed here.
    if (&skin == m_skin)
        return;
    m_skin = &skin;
    update();
}

void CabinetRoom::paintRoom(QPainter &p, QSizeF size, const CabinetSkin &skin)
{
    const QPointF centre(size.width() / 2, size.height() * 0.375);
    // A 1000 by 600 room has its centre at (500, 225) and a radius of 660; beyond the radius the
    // edge colour goes on.
    QRadialGradient g(centre, 1.1 * std::min(size.width(), size.height()));
    g.setColorAt(0, QColor::fromRgba(skin.roomCentre));
    g.setColorAt(0.62, QColor::fromRgba(skin.roomMid));
    g.setColorAt(1, QColor::fromRgba(skin.roomEdge));
    p.fillRect(QRectF(QPointF(), size), g);
}

void CabinetRoom::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setClipRegion(event->region());
    paintRoom(p, size(), *m_skin);
}

void CabinetRoom::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

CabinetShelf::CabinetShelf(const CabinetSkin &skin, int row, bool left, QWidget *child, QWidget *parent)
    : PainterLayer(ShelfPainter{&skin, row, left, Ui::scale()}, parent), m_child(child)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (child)
        child->setParent(this);
}

void CabinetShelf::setSkin(const CabinetSkin &skin)
{
    // Starts from the current value, so row and side survive the change of skin.
    ShelfPainter next = painter();
    next.skin = &skin;
    next.u = Ui::scale();
    setPainter(next);
}

void CabinetShelf::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

const QString &CabinetCentre::wallPicture()
{
    static const QString address = QStringLiteral("asset:cabinet/cyber-wall.webp");
    return address;
}

CabinetCentre::CabinetCentre(const CabinetSkin &skin, double unitHeight, bool handles, QWidget *parent)
    : PainterLayer(CentrePainter{&skin, unitHeight, Ui::scale(), handles}, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    followSkin();
}

void CabinetCentre::setUnit(double unitHeight, bool handles)
{
    CentrePainter next = painter();
    next.unitHeight = unitHeight;
    next.handles = handles;
    setPainter(next);
}

void CabinetCentre::setSkin(const CabinetSkin &skin)
{
    CentrePainter next = painter();
    next.skin = &skin;
    next.u = Ui::scale();
    setPainter(next);
    followSkin();
}

bool CabinetCentre::hasWallPicture() const
{
    return m_wall && m_wall->hasPicture();
}

// Brings the wall image in line with the skin; calling it again for the same skin changes nothing.
void CabinetCentre::followSkin()
{
    const bool cyber = painter().skin && painter().skin->isCyber();
    if (!cyber) {
        delete m_wall;
        m_wall = nullptr;
        return;
    }
    if (m_wall)
        return;
    m_wall = new NetImage(this);
    m_wall->setAttribute(Qt::WA_DontShowOnScreen);
    m_wall->hide();
    m_wall->setFit(NetImage::Fit::cover);
    connect(m_wall, &NetImage::finished, this, [this](bool ok) {
        if (ok)
            invalidate();
    });
    m_wall->setGeometry(rect());
    // Set last, after the handler and the geometry are in place.
    m_wall->setUrl(wallPicture());
}

void CabinetCentre::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_wall) {
        // The picture covers the box: decoded wide enough for a 16:9 picture to reach the bottom.
        const double dpr = devicePixelRatioF();
        // The picture is fitted by its larger ratio, so a tall box needs more than its own width:
        // 800 by 600 takes 600 * 16 / 9 = 1066 pixels, times the pixel ratio.
        m_wall->setDecodeWidth(int(std::ceil(std::max(width(), height() * 16 / 9) * dpr)));
        m_wall->setGeometry(rect());
    }
}

void CabinetCentre::paintLayer(QPainter &p, QSizeF size)
{
    if (m_wall && m_wall->hasPicture()) {
        const QImage picture = m_wall->picture();
        const double scale = std::max(size.width() / picture.width(), size.height() / picture.height());
        const QSizeF drawn = QSizeF(picture.size()) * scale;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn), picture);
        p.restore();
    } else if (painter().skin && painter().skin->isCyber()) {
        // Stands in for the cyber picture until it has loaded, and for good if loading fails.
        p.fillRect(QRectF(QPointF(), size), QColor::fromRgba(painter().skin->slatGap));
    }
    // Comes last, so the painter's work lies over the picture.
    PainterLayer::paintLayer(p, size);
}

CabinetLamp::CabinetLamp(const CabinetSkin &skin, bool spot, QWidget *parent)
    : PainterLayer(LampPainter{skin.glow, skin.metal, spot}, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CabinetHoloWall::CabinetHoloWall(QRgb glass, QWidget *parent) : PainterLayer(WallPainter{glass, Ui::scale()}, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CabinetHoloWall::setGlass(QRgb glass)
{
    setPainter(WallPainter{glass, Ui::scale()});
}
