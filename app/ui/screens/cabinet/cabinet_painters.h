#pragma once

#include <QColor>
#include <QRectF>
#include <QRgb>
#include <QSizeF>

class QPainter;
struct CabinetSkin;

// Fills the rectangle with a two-colour gradient, top to bottom, or left to right when across.
void fade(QPainter &painter, const QRectF &rect, const QColor &first, const QColor &second, bool across = false);

// The floor strip under a centre unit of height h: 0 when the unit reaches the bottom edge.
double cabinetUnitFoot(double unitHeight, double u);

// The painters of the cabinet's furniture. Plain values: paint into any painter, and tell from
// the previous painter whether anything they draw has changed. Skins compare by address.

// One shelf row of one bay: back panel, grain or stars, the walnut inlay, lamp light, posts,
// the board with its lit edge.
struct ShelfPainter
{
    const CabinetSkin *skin = nullptr;
    int row = 0;
    bool left = true;
    double u = 1;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const ShelfPainter &old) const
    {
        return old.skin != skin || old.row != row || old.left != left || old.u != u;
    }
};

// The wall behind the telly and the centre unit below it, unitHeight high (0 or less: no unit).
struct CentrePainter
{
    const CabinetSkin *skin = nullptr;
    double unitHeight = 0;
    double u = 1;
    bool handles = true;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const CentrePainter &old) const
    {
        return old.skin != skin || old.unitHeight != unitHeight || old.u != u || old.handles != handles;
    }
};

// A lamp's cone of light and its fixture; a spot lamp is narrow.
struct LampPainter
{
    QRgb glow = 0;
    QRgb metal = 0;
    bool spot = false;

    void paint(QPainter &p, QSizeF size) const;
    // The fixture's colour alone does not repaint: a new skin builds new lamps.
    bool shouldRepaint(const LampPainter &old) const { return old.glow != glow || old.spot != spot; }
};

// The dark slatted glass wall behind the hologram panel.
struct WallPainter
{
    QRgb glass = 0;
    double u = 1;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const WallPainter &old) const { return old.glass != glass || old.u != u; }
};

// The face of a disc: sheen, rim, hub and spindle hole. It has no inputs.
struct DiscFace
{
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const DiscFace &) const { return false; }
};
