#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class MotionPreference;
class NetImage;
class QVariantAnimation;

// The disc in an opened case: the cover cut to a circle under a painted face, turning clockwise
// once every six seconds unless the cabinet is calm. Fill, cover and face are drawn once into a
// picture of their own; a turn only rotates that picture. A picture only: it takes no input.
// UI thread only.
class CabinetDisc final : public QWidget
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
    // How many times the disc's picture was drawn.
    int renders() const { return m_renders; }
    bool hasCover() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Starts or stops the spin by cabinetCalm.
    void followMotion();
    const QPixmap &picture();

    NetImage *m_cover; // never shown: it loads the picture drawn into the disc
    QPixmap m_picture;
    bool m_dirty = true;
    int m_renders = 0;
    QVariantAnimation *m_spin = nullptr;
    QPointer<MotionPreference> m_motion;
    bool m_shownOnce = false;
};
