#pragma once

#include "ui/kit/widgets/painted_layer.h"

#include <QPointer>
#include <QString>

class MotionPreference;
class NetImage;
class QVariantAnimation;

// The disc in an opened case: the cover cut to a circle under a painted face, turning clockwise
// once every six seconds unless the cabinet is calm. Fill, cover and face are drawn once into a
// picture of their own; a turn only rotates that picture. A picture only: it takes no input.
// UI thread only.
class CabinetDisc final : public PaintedLayer
{
    Q_OBJECT
public:
    // image: the cover address as NetImage takes it (empty: no cover); size: the diameter.
    CabinetDisc(QString image, double size, QWidget *parent = nullptr);
    ~CabinetDisc() override;

    // The spin, or null while the disc stands still.
    QVariantAnimation *spin() const { return m_spin; }
    // The current turn, 0 up to 1 (clockwise).
    double turn() const;
    bool hasCover() const;

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Starts or stops the spin by cabinetCalm.
    void followMotion();

    NetImage *m_cover; // never shown: it loads the picture drawn into the disc
    QVariantAnimation *m_spin = nullptr;
    QPointer<MotionPreference> m_motion;
    bool m_shownOnce = false;
};
