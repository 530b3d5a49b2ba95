#pragma once

#include "ui/kit/widgets/painted_layer.h"

#include <QSizeF>

class QPainter;
struct CabinetSkin;

// The room behind the flip stage's covers, in the skin's materials: a panelled wall lit from
// the middle, a skirting rail, a floor of boards in perspective with a pool of lamp light, and
// dark shadows at both sides. A plain value: paint into any painter. Skins compare by address.
struct StageRoom
{
    const CabinetSkin *skin = nullptr;
    double unit = 1;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const StageRoom &old) const { return old.skin != skin || old.unit != unit; }
};

// The stage room on its own layer: it paints again only when the painter changes.
class StageRoomLayer final : public PainterLayer<StageRoom>
{
public:
    explicit StageRoomLayer(StageRoom room, QWidget *parent = nullptr);
};
