#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QWidget>

// The themed full-screen background of a Kids mode page or sheet: the look's scene picture over
// the whole area and, in front of it, a tinted glass panel (at most 1060 wide, 12 from every
// edge) that holds the child. Inside the panel the child's palette takes the panel tint as its
// surface and the look's panel text as its text. UI thread only.
class KidsWorldSurface final : public QWidget
{
    Q_OBJECT
public:
    KidsWorldSurface(const KidsSkin &skin, QWidget *child, QWidget *parent = nullptr);

    const KidsSkin &skin() const { return m_skin; }
    QWidget *child() const { return m_child; }
    // The panel's box.
    QRectF panelRect() const;
    PanelDecoration panelDecoration() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Layer;
    KidsSkin m_skin;
    Layer *m_layer;
    QWidget *m_child;
};
