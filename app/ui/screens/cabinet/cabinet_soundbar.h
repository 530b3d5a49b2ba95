#pragma once

#include "ui/kit/widgets/focus_tile.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <QCoro/QCoroTask>

class CabinetFocusNode;
class QPainter;
struct CabinetSkin;

// The speaker grille over the soundbar's face: dots on a 4.5u grid with a clear middle for the
// label. A plain painter.
struct GrillePainter
{
    double u = 1;

    // The dots' centres on a bar of that size.
    QList<QPointF> dots(QSizeF size) const;
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const GrillePainter &old) const { return old.u != u; }
};

// The painted soundbar under the telly or the holographic panel ("cabinet-soundbar"): 30u high,
// its own focus look instead of the tile's ring, "Sound" in the middle; OK or a tap opens the
// sound panel. UI thread only.
class CabinetSoundbar final : public FocusTile
{
    Q_OBJECT
public:
    CabinetSoundbar(const CabinetSkin &skin, CabinetFocusNode &node, QWidget *parent = nullptr);

    const CabinetSkin &skin() const { return *m_skin; }
    QSize sizeHint() const override;

private:
    const CabinetSkin *m_skin;
};

// The sound panel over the context's page ("cabinet-sound-panel"): clearer speech, mono sound,
// the balance step and the way to the sound check; completes when it is closed. Every entry
// stores its setting first and then shows what is stored.
QCoro::Task<void> showCabinetSound(QWidget *context);

// The name of a stored balance: one of the seven steps, else "Even"; and the step after it
// (after the last the first; from a value that is no step, the first).
QString cabinetBalanceName(double balance);
double cabinetNextBalance(double balance);
