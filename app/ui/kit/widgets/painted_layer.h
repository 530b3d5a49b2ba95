#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;
class QRegion;

// Draws the picture with its top left at `at` (logical pixels), only over the rectangles of the
// region: a repaint of a few thin strips copies those strips, not the box around them.
void drawPictureIn(QPainter &painter, const QRegion &region, QPoint at, const QPixmap &picture);

// A widget whose painting is kept in a picture of its own: paintEvent only copies the picture,
// so widgets moving or growing over it (focus, scrolling) do not paint it again. The picture
// is made again when the size or the pixel ratio changes, or after invalidate(). The subclass
// paints into it through paintLayer. UI thread only.
class PaintedLayer : public QWidget
{
public:
    explicit PaintedLayer(QWidget *parent = nullptr);

    // The painting must be made again (its inputs changed).
    void invalidate();
    // Lets go of the kept picture while the widget is out of sight; its next paint makes it again.
    void dropLayer();
    // How many times the picture was made (tests and benchmarks).
    int renders() const { return m_renders; }
    // The bytes the kept picture takes.
    qint64 layerBytes() const;

protected:
    virtual void paintLayer(QPainter &painter, QSizeF size) = 0;
    void paintEvent(QPaintEvent *event) override;
    // What paintEvent copies, made when needed.
    const QPixmap &layer();

private:
    QPixmap m_layer;
    bool m_dirty = true;
    int m_renders = 0;
};

// A PaintedLayer over a painter value with paint(QPainter &, QSizeF) and
// shouldRepaint(const Painter &old): a new painter replaces the old and repaints only when
// shouldRepaint says so.
template<typename Painter>
class PainterLayer : public PaintedLayer
{
public:
    explicit PainterLayer(Painter painter, QWidget *parent = nullptr) : PaintedLayer(parent), m_painter(std::move(painter)) {}

    const Painter &painter() const { return m_painter; }
    void setPainter(Painter painter)
    {
        const bool again = painter.shouldRepaint(m_painter);
        m_painter = std::move(painter);
        if (again)
            invalidate();
    }

protected:
    void paintLayer(QPainter &p, QSizeF size) override { m_painter.paint(p, size); }

private:
    Painter m_painter;
};
