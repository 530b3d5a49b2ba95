#include "ui/theme/shadow.h"

#include "ui/theme/n3.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>
#include <vector>

namespace Shadow {

double sigmaFor(double blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0.0;
}

int reachOf(double blur)
{
    return blur > 0 ? int(std::ceil(3 * sigmaFor(blur))) : 0;
}

namespace {

std::vector<float> kernelFor(double sigma)
{
    const int r = int(std::ceil(3 * sigma));
    std::vector<float> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) {
        const double v = std::exp(-(i * i) / (2 * sigma * sigma));
        k[size_t(i + r)] = float(v);
        sum += v;
    }
    for (float &v : k)
        v = float(v / sum);
    return k;
}

// One pass over every channel of premultiplied ARGB along rows (horizontal) or columns.
void blurPass(const QImage &src, QImage &dst, const std::vector<float> &k, bool horizontal)
{
    const int w = src.width();
    const int h = src.height();
    const int r = int(k.size() / 2);
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float a = 0, rr = 0, g = 0, b = 0;
            for (int i = -r; i <= r; ++i) {
                const int sx = horizontal ? x + i : x;
                const int sy = horizontal ? y : y + i;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb *>(src.constScanLine(sy))[sx];
                const float f = k[size_t(i + r)];
                a += f * float(qAlpha(p));
                rr += f * float(qRed(p));
                g += f * float(qGreen(p));
                b += f * float(qBlue(p));
            }
            out[x] = qRgba(int(rr + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
        }
    }
}

} // namespace

QImage gaussianBlur(const QImage &image, double sigma)
{
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || src.isNull())
        return src;
    const auto k = kernelFor(sigma);
    QImage mid(src.size(), QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(src, mid, k, true);
    blurPass(mid, out, k, false);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QPixmap boxShadow(QSize box, double radius, double blur, const QColor &color)
{
    const QString key = QStringLiteral("luro-shadow:%1x%2:%3:%4:%5")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius, 0, 'f', 2)
                            .arg(blur, 0, 'f', 2)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int reach = reachOf(blur);
    QImage img(box + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(reach, reach, box.width(), box.height()), radius, radius);
    }
    const QPixmap pix = QPixmap::fromImage(gaussianBlur(img, sigmaFor(blur)));
    QPixmapCache::insert(key, pix);
    return pix;
}

void paint(QPainter &painter, const QRectF &box, double radius, const BoxShadowSpec &shadow)
{
    if (shadow.color.alpha() == 0)
        return;
    const QRectF shape = box.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread).translated(shadow.offset);
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    const double r = radius + std::max(0.0, shadow.spread);
    const int reach = reachOf(shadow.blur);
    // The picture is blurred once per colour, radius and blur, opaque: its alpha becomes the
    // painter's opacity, so fading glows and growing tiles reuse it.
    QColor opaque = shadow.color;
    opaque.setAlpha(255);
    const QRect target = QRectF(shape.left() - reach, shape.top() - reach, shape.width() + 2 * reach,
                                shape.height() + 2 * reach)
                             .toRect();
    painter.save();
    painter.setOpacity(painter.opacity() * shadow.color.alphaF());
    // A box large enough for its straight edges to have an even profile is drawn from a small
    // blurred box in nine pieces: corners as they are, edges stretched, and the middle, one even
    // colour, filled (stretching its one pixel would be a transformed blit of the whole box).
    const int corner = int(std::ceil(r)) + 2 * reach;
    if (target.width() > 2 * corner && target.height() > 2 * corner) {
        const int side = 2 * (corner - reach) + 1;
        const QPixmap pix = boxShadow(QSize(side, side), r, shadow.blur, opaque);
        const QRect inner = target.marginsRemoved(QMargins(corner, corner, corner, corner));
        const int far = pix.width() - corner; // the picture is 2 * corner + 1 square
        const auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
            if (w > 0 && h > 0)
                painter.drawPixmap(QRect(x, y, w, h), pix, QRect(sx, sy, sw, sh));
        };
        const int l = target.left(), t = target.top(), rgt = inner.right() + 1, btm = inner.bottom() + 1;
        piece(l, t, corner, corner, 0, 0, corner, corner);
        piece(rgt, t, corner, corner, far, 0, corner, corner);
        piece(l, btm, corner, corner, 0, far, corner, corner);
        piece(rgt, btm, corner, corner, far, far, corner, corner);
        piece(inner.left(), t, inner.width(), corner, corner, 0, 1, corner);
        piece(inner.left(), btm, inner.width(), corner, corner, far, 1, corner);
        piece(l, inner.top(), corner, inner.height(), 0, corner, corner, 1);
        piece(rgt, inner.top(), corner, inner.height(), far, corner, corner, 1);
        painter.fillRect(inner, pix.toImage().pixelColor(corner, corner)); // a shared copy, no pixels moved
    } else {
        painter.drawPixmap(QPointF(shape.left() - reach, shape.top() - reach), boxShadow(shape.size().toSize(), r, shadow.blur, opaque));
    }
    painter.restore();
}

} // namespace Shadow
