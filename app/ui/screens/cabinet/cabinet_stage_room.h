#pragma once

#include "ui/kit/widgets/painted_layer.h"
#include "ui/screens/cabinet/cabinet_painters.h"

#include <QSizeF>

#include <optional>

class QPainter;
struct CabinetSkin;

// The room behind the flip stage's covers, in the skin's materials: a panelled wall lit from
// the middle, a skirting rail, a floor of boards in perspective with a pool of lamp light, and
// dark shadows at both sides; over them the lamp's light, if any, filling the top lampHeight
// of the room. A plain value: paint into any painter. Skins compare by address.
struct StageRoom
{
    const CabinetSkin *skin = nullptr;
    double unit = 1;
    std::optional<LampPainter> lamp;
    double lampHeight = 0;

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const StageRoom &old) const
    {
        return old.skin != skin || old.unit != unit || old.lamp.has_value() != lamp.has_value() || old.lampHeight != lampHeight
               || (lamp && old.lamp->shouldRepaint(*lamp));
    }
};

// Copies the part r of an opaque layer's picture into the widget as it is, blending nothing.
void stageCopyOpaque(QWidget *widget, const QPixmap &picture, const QRect &r);

// The stage room on its own layer: it paints again only when the painter changes. It is
// opaque, and a repaint copies the changed part of its picture as it is.
class StageRoomLayer final : public PainterLayer<StageRoom>
{
public:
    explicit StageRoomLayer(StageRoom room, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
