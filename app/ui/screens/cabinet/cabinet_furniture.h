#pragma once

#include "ui/kit/widgets/painted_layer.h"
#include "ui/screens/cabinet/cabinet_painters.h"

#include <QPointer>
#include <QWidget>

class NetImage;
struct CabinetSkin;

// The room behind the cabinet: a radial gradient of the skin's room colours, the child over it.
// A plain fill, painted where needed (it is large and cheap to fill). UI thread only.
class CabinetRoom final : public QWidget
{
public:
    CabinetRoom(const CabinetSkin &skin, QWidget *child, QWidget *parent = nullptr);

    const CabinetSkin &skin() const { return *m_skin; }
    void setSkin(const CabinetSkin &skin);
    QWidget *child() const { return m_child; }

    // The room's gradient over a box of that size.
    static void paintRoom(QPainter &painter, QSizeF size, const CabinetSkin &skin);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const CabinetSkin *m_skin;
    QPointer<QWidget> m_child;
};

// One shelf row of one bay, painted on its own layer, with its child (the row of cases or the
// empty-shelf text) over it, filling it. UI thread only.
class CabinetShelf final : public PainterLayer<ShelfPainter>
{
public:
    CabinetShelf(const CabinetSkin &skin, int row, bool left, QWidget *child, QWidget *parent = nullptr);

    void setSkin(const CabinetSkin &skin);
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_child;
};

// The wall behind the telly and the centre unit below it, on its own layer; for the cyber skin
// the wall is the picture "cabinet/cyber-wall.webp", decoded at the drawn size, under the painting.
// UI thread only.
class CabinetCentre final : public PainterLayer<CentrePainter>
{
public:
    CabinetCentre(const CabinetSkin &skin, double unitHeight, bool handles, QWidget *parent = nullptr);

    void setUnit(double unitHeight, bool handles);
    void setSkin(const CabinetSkin &skin);
    // Whether the wall picture is shown (cyber, once it has loaded).
    bool hasWallPicture() const;

    static const QString &wallPicture();

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSkin();

    NetImage *m_wall = nullptr; // never shown: it loads the picture the layer draws
};

// The cone of a lamp's light, filling the box it is given; a spot lamp is narrow. Ignores the
// pointer. UI thread only.
class CabinetLamp final : public PainterLayer<LampPainter>
{
public:
    CabinetLamp(const CabinetSkin &skin, bool spot, QWidget *parent = nullptr);
    bool spot() const { return painter().spot; }
};

// The dark slatted glass wall that stands in for the centre unit behind the hologram panel.
// UI thread only.
class CabinetHoloWall final : public PainterLayer<WallPainter>
{
public:
    CabinetHoloWall(QRgb glass, QWidget *parent = nullptr);
    void setGlass(QRgb glass);
};
