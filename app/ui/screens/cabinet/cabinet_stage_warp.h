#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include <optional>

// A picture drawn through a projective turn (a cover or a face of the hologram's box), sampled
// bilinearly with a transparent pixel around it, so that its edges fade over one pixel of the
// picture as an antialiased smooth draw's do. The raster engine's own projective draw takes
// several nanoseconds a pixel through its generic span functions; this one walks each row of the
// target once, a division and four reads a pixel. UI thread or any one thread per target.
class CabinetWarpSource
{
public:
    CabinetWarpSource() = default;
    // The picture (any format; kept premultiplied with the border around it).
    explicit CabinetWarpSource(const QImage &picture);
    bool isNull() const { return m_padded.isNull(); }
    // The picture's size in its own pixels, without the border.
    QSize size() const { return m_size; }
    qint64 bytes() const { return m_padded.sizeInBytes(); }
    // The picture with its transparent pixel around it.
    const QImage &bordered() const { return m_padded; }

    // Draws the picture into target (premultiplied ARGB32) over what is there, where toTarget
    // maps a point of the picture (in its pixels, (0, 0) its top left corner) to one of the
    // target (in its pixels), at that opacity, within clip (target pixels) and, if given, only
    // inside the convex polygon within (target pixels). A transform that does not keep the
    // picture in front of the eye (its w not positive over the picture) draws nothing.
    void draw(QImage &target, const QTransform &toTarget, double opacity, QRect clip,
              const std::optional<QPolygonF> &within = std::nullopt) const;

private:
    QImage m_padded;
    QSize m_size;
};
