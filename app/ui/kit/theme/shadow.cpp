#include "ui/kit/theme/shadow.h"

#include "ui/kit/theme/n3.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVarLengthArray>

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

// The blur works on rows of floats, one per channel of each pixel, and adds each tap over a
// whole row at once. Every output value is still the sum of its taps in kernel order, rounded;
// taps on pixels outside the image or on all-clear rows add nothing and are left out, rows equal
// to the one before reuse its result. A colour picture has four channels (alpha, red, green,
// blue); a coverage picture (Alpha8) one.
using FloatRow = std::vector<float>;

template <typename Pixel>
constexpr int kChannels = sizeof(Pixel) == 1 ? 1 : 4;

void unpackRow(const QRgb *line, int w, float *out)
{
    for (int x = 0; x < w; ++x) {
        out[4 * x] = float(qAlpha(line[x]));
        out[4 * x + 1] = float(qRed(line[x]));
        out[4 * x + 2] = float(qGreen(line[x]));
        out[4 * x + 3] = float(qBlue(line[x]));
    }
}

void unpackRow(const uchar *line, int w, float *out)
{
    for (int x = 0; x < w; ++x)
        out[x] = float(line[x]);
}

void packRow(const float *sums, int w, QRgb *out)
{
    for (int x = 0; x < w; ++x)
        out[x] = qRgba(int(sums[4 * x + 1] + 0.5f), int(sums[4 * x + 2] + 0.5f), int(sums[4 * x + 3] + 0.5f),
                       int(sums[4 * x] + 0.5f));
}

void packRow(const float *sums, int w, uchar *out)
{
    for (int x = 0; x < w; ++x)
        out[x] = uchar(int(sums[x] + 0.5f));
}

template <typename Pixel>
const Pixel *lineOf(const QImage &image, int y)
{
    return reinterpret_cast<const Pixel *>(image.constScanLine(y));
}

template <typename Pixel>
Pixel *lineOf(QImage &image, int y)
{
    return reinterpret_cast<Pixel *>(image.scanLine(y));
}

template <typename Pixel>
bool clearRow(const Pixel *line, int w)
{
    return std::all_of(line, line + w, [](Pixel p) { return p == 0; });
}

// sums[j] += f * from[j] for j < n.
void addTap(float *sums, const float *from, float f, size_t n)
{
    for (size_t j = 0; j < n; ++j)
        sums[j] += f * from[j];
}

template <typename Pixel>
void blurRows(const QImage &src, QImage &dst, const std::vector<float> &k)
{
    constexpr int c = kChannels<Pixel>;
    const int w = src.width();
    const int r = int(k.size() / 2);
    const size_t n = size_t(w) * c;
    FloatRow padded(size_t(w + 2 * r) * c, 0.0f); // r clear pixels on each side
    FloatRow sums(n);
    for (int y = 0; y < src.height(); ++y) {
        const Pixel *line = lineOf<Pixel>(src, y);
        Pixel *out = lineOf<Pixel>(dst, y);
        if (y > 0 && std::equal(line, line + w, lineOf<Pixel>(src, y - 1))) {
            std::copy_n(lineOf<Pixel>(std::as_const(dst), y - 1), w, out);
            continue;
        }
        if (clearRow(line, w)) {
            std::fill_n(out, w, Pixel(0));
            continue;
        }
        unpackRow(line, w, padded.data() + c * r);
        std::fill(sums.begin(), sums.end(), 0.0f);
        // Tap t reads the pixel at x + t - r, which is padded[x + t].
        for (size_t t = 0; t < k.size(); ++t)
            addTap(sums.data(), padded.data() + c * t, k[t], n);
        packRow(sums.data(), w, out);
    }
}

template <typename Pixel>
void blurColumns(const QImage &src, QImage &dst, const std::vector<float> &k)
{
    const int w = src.width();
    const int h = src.height();
    const int r = int(k.size() / 2);
    const size_t n = size_t(w) * kChannels<Pixel>;
    FloatRow rows(n * size_t(h));
    std::vector<char> clear(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const Pixel *line = lineOf<Pixel>(src, y);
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
        packRow(sums.data(), w, lineOf<Pixel>(dst, y));
    }
}

template <typename Pixel>
QImage blurred(const QImage &src, double sigma)
{
    const auto k = kernelFor(sigma);
    QImage mid(src.size(), src.format());
    QImage out(src.size(), src.format());
    blurRows<Pixel>(src, mid, k);
    blurColumns<Pixel>(mid, out, k);
    return out;
}

} // namespace

QImage gaussianBlur(const QImage &image, double sigma)
{
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || src.isNull())
        return src;
    QImage out = blurred<QRgb>(src, sigma);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage colourBlur(const QImage &image, double sigma, const QColor &colour)
{
    QImage coverage = image.convertToFormat(QImage::Format_Alpha8);
    if (sigma > 0 && !coverage.isNull())
        coverage = blurred<uchar>(coverage, sigma);
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    const QRgb premultiplied = qPremultiply(colour.rgba());
    const float perUnit = colour.alpha() > 0 ? 1.0f / float(colour.alpha()) : 0.0f;
    const float channels[4] = {float(qAlpha(premultiplied)) * perUnit, float(qRed(premultiplied)) * perUnit,
                               float(qGreen(premultiplied)) * perUnit, float(qBlue(premultiplied)) * perUnit};
    for (int y = 0; y < out.height(); ++y) {
        const uchar *from = lineOf<uchar>(coverage, y);
        QRgb *to = lineOf<QRgb>(out, y);
        for (int x = 0; x < out.width(); ++x) {
            const float a = float(from[x]);
            to[x] = qRgba(int(a * channels[1] + 0.5f), int(a * channels[2] + 0.5f), int(a * channels[3] + 0.5f),
                          int(a * channels[0] + 0.5f));
        }
    }
    return out;
}

QString pictureKey(QLatin1StringView kind, QSize box, double radius, double extent, const QColor &color)
{
    return QStringLiteral("luro-%1:%2x%3:%4:%5:%6")
        .arg(kind)
        .arg(box.width())
        .arg(box.height())
        .arg(radius, 0, 'f', 2)
        .arg(extent, 0, 'f', 2)
        .arg(color.rgba(), 8, 16, QLatin1Char('0'));
}

QPixmap boxShadow(QSize box, double radius, double blur, const QColor &color)
{
    const QString key = pictureKey(QLatin1StringView("shadow"), box, radius, blur, color);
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
    const QPixmap pix = QPixmap::fromImage(colourBlur(img, sigmaFor(blur), color));
    QPixmapCache::insert(key, pix);
    return pix;
}

namespace {

// The raster engine hands a fill or a tiled copy of more than 95 lines to its thread pool and
// waits for it: a frame then waits for pooled threads to get a core, which on a busy machine
// costs far more than the fill of a shadow's side or middle. Those are drawn in bands short
// enough to stay on this thread; the pixels are the same.
constexpr int kBandLines = 64;

template <typename Draw>
void inBands(const QRect &to, const Draw &draw)
{
    for (int y = to.top(); y <= to.bottom(); y += kBandLines)
        draw(QRect(to.left(), y, to.width(), std::min(kBandLines, to.bottom() + 1 - y)));
}

} // namespace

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
    // Along a side long enough for the straight part to have an even profile, the picture is of a
    // shorter box, drawn in three pieces: both ends as they are and the middle its one-pixel
    // strip repeated (a scaled blit would be a transformed one, on worker threads when long). A
    // box long both ways is drawn in nine pieces, its middle one filled in its even colour.
    const int corner = int(std::ceil(r)) + 2 * reach;
    const int side = 2 * (corner - reach) + 1;
    const bool wide = target.width() > 2 * corner;
    const bool tall = target.height() > 2 * corner;
    const QSize whole = shape.size().toSize();
    if (!wide && !tall) {
        painter.drawPixmap(QPointF(shape.left() - reach, shape.top() - reach), boxShadow(whole, r, shadow.blur, opaque));
        painter.restore();
        return;
    }
    const QPixmap pix = boxShadow(QSize(wide ? side : whole.width(), tall ? side : whole.height()), r, shadow.blur, opaque);
    // The pieces along one side: where each starts in the target and in the picture, and how long it is in each.
    struct Piece
    {
        int at, length, from, fromLength;
    };
    const auto piecesAlong = [corner](bool stretched, int start, int length, int pictureLength) {
        QVarLengthArray<Piece, 3> pieces;
        if (!stretched) {
            pieces.append({start, pictureLength, 0, pictureLength});
            return pieces;
        }
        pieces.append({start, corner, 0, corner});
        pieces.append({start + corner, length - 2 * corner, corner, 1});
        pieces.append({start + length - corner, corner, pictureLength - corner, corner});
        return pieces;
    };
    const auto columns = piecesAlong(wide, target.left(), target.width(), pix.width());
    const auto rows = piecesAlong(tall, target.top(), target.height(), pix.height());
    for (const Piece &row : rows) {
        for (const Piece &column : columns) {
            if (column.length <= 0 || row.length <= 0)
                continue;
            const QRect to(column.at, row.at, column.length, row.length);
            const QRect from(column.from, row.from, column.fromLength, row.fromLength);
            if (wide && tall && column.fromLength == 1 && row.fromLength == 1) {
                const QColor even = pix.toImage().pixelColor(corner, corner); // a shared copy, no pixels moved
                inBands(to, [&](const QRect &band) { painter.fillRect(band, even); });
            } else if (from.size() != to.size()) {
                // A one-pixel strip repeated, never scaled.
                const QPixmap strip = pix.copy(from);
                inBands(to, [&](const QRect &band) { painter.drawTiledPixmap(band, strip, QPoint(0, band.top() - to.top())); });
            } else
                painter.drawPixmap(to.topLeft(), pix, from);
        }
    }
    painter.restore();
}

} // namespace Shadow
