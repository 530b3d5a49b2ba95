#include "ui/theme/shadow.h"

#include "ui/theme/n3.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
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

// The blur works on rows of floats, four per pixel (alpha, red, green, blue), and adds each
// tap over a whole row at once. Every output value is still the sum of its taps in kernel order,
// rounded as before; taps on pixels outside the image or on all-clear rows add nothing and are
// left out, rows equal to the one before reuse its result.
using FloatRow = std::vector<float>;

void unpackRow(const QRgb *line, int w, float *out)
{
    for (int x = 0; x < w; ++x) {
        out[4 * x] = float(qAlpha(line[x]));
        out[4 * x + 1] = float(qRed(line[x]));
        out[4 * x + 2] = float(qGreen(line[x]));
        out[4 * x + 3] = float(qBlue(line[x]));
    }
}

void packRow(const float *sums, int w, QRgb *out)
{
    for (int x = 0; x < w; ++x)
        out[x] = qRgba(int(sums[4 * x + 1] + 0.5f), int(sums[4 * x + 2] + 0.5f), int(sums[4 * x + 3] + 0.5f),
                       int(sums[4 * x] + 0.5f));
}

bool clearRow(const QRgb *line, int w)
{
    return std::all_of(line, line + w, [](QRgb p) { return p == 0; });
}

// sums[j] += f * from[j] for j < n.
void addTap(float *sums, const float *from, float f, size_t n)
{
    for (size_t j = 0; j < n; ++j)
        sums[j] += f * from[j];
}

void blurRows(const QImage &src, QImage &dst, const std::vector<float> &k)
{
    const int w = src.width();
    const int r = int(k.size() / 2);
    const size_t n = size_t(w) * 4;
    FloatRow padded(size_t(w + 2 * r) * 4, 0.0f); // r clear pixels on each side
    FloatRow sums(n);
    for (int y = 0; y < src.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        if (y > 0 && std::equal(line, line + w, reinterpret_cast<const QRgb *>(src.constScanLine(y - 1)))) {
            std::copy_n(reinterpret_cast<const QRgb *>(dst.constScanLine(y - 1)), w, out);
            continue;
        }
        if (clearRow(line, w)) {
            std::fill_n(out, w, QRgb(0));
            continue;
        }
        unpackRow(line, w, padded.data() + 4 * r);
        std::fill(sums.begin(), sums.end(), 0.0f);
        // Tap t reads the pixel at x + t - r, which is padded[x + t].
        for (size_t t = 0; t < k.size(); ++t)
            addTap(sums.data(), padded.data() + 4 * t, k[t], n);
        packRow(sums.data(), w, out);
    }
}

void blurColumns(const QImage &src, QImage &dst, const std::vector<float> &k)
{
    const int w = src.width();
    const int h = src.height();
    const int r = int(k.size() / 2);
    const size_t n = size_t(w) * 4;
    FloatRow rows(n * size_t(h));
    std::vector<char> clear(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        clear[size_t(y)] = clearRow(line, w);
        if (!clear[size_t(y)])
            unpackRow(line, w, rows.data() + n * size_t(y));
    }
    FloatRow sums(n);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = -r; i <= r; ++i) {
            const int sy = y + i;
            if (sy < 0 || sy >= h || clear[size_t(sy)])
                continue;
            addTap(sums.data(), rows.data() + n * size_t(sy), k[size_t(i + r)], n);
        }
        packRow(sums.data(), w, reinterpret_cast<QRgb *>(dst.scanLine(y)));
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
    blurRows(src, mid, k);
    blurColumns(mid, out, k);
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
