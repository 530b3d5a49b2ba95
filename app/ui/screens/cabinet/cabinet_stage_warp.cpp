#include "ui/screens/cabinet/cabinet_stage_warp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// x * a + y * b for each byte of two premultiplied pixels, a + b = 256.
inline quint32 mix256(quint32 x, quint32 a, quint32 y, quint32 b)
{
    quint32 t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    return (x & 0xff00ff00) | t;
}

// Each byte of x times a / 255, rounded.
inline quint32 times255(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// The four pixels at top (and the one after it) and bottom (and the one after it) mixed by
// the fractions fx and fy (0 to 255) of the way to the right and down.
inline quint32 bilinear(const quint32 *top, const quint32 *bottom, int fx, int fy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(top)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bottom)), zero);
    __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_set1_epi16(short(256 - fy))),
                                  _mm_mullo_epi16(lower, _mm_set1_epi16(short(fy))));
    mixed = _mm_srli_epi16(mixed, 8);
    const short left = short(256 - fx), right = short(fx);
    mixed = _mm_mullo_epi16(mixed, _mm_set_epi16(right, right, right, right, left, left, left, left));
    mixed = _mm_srli_epi16(_mm_add_epi16(mixed, _mm_srli_si128(mixed, 8)), 8);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    const quint32 a = quint32(fx), b = quint32(fy);
    return mix256(mix256(top[0], 256 - a, top[1], a), 256 - b, mix256(bottom[0], 256 - a, bottom[1], a), b);
#endif
}

// Where a horizontal line at y crosses a convex polygon: [lo, hi], or false when it misses.
bool rowSpan(const QPolygonF &polygon, double y, double &lo, double &hi)
{
    lo = std::numeric_limits<double>::max();
    hi = std::numeric_limits<double>::lowest();
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon.at(i), b = polygon.at((i + 1) % n);
        if ((a.y() <= y) == (b.y() <= y))
            continue;
        const double x = a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return lo <= hi;
}

} // namespace

CabinetWarpSource::CabinetWarpSource(const QImage &picture)
{
    if (picture.isNull())
        return;
    m_size = picture.size();
    const QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_padded = QImage(m_size + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    m_padded.fill(Qt::transparent);
    for (int y = 0; y < m_size.height(); ++y)
        std::memcpy(m_padded.scanLine(y + 1) + 4, source.constScanLine(y), std::size_t(m_size.width()) * 4);
}

void CabinetWarpSource::draw(QImage &target, const QTransform &toTarget, double opacity, QRect clip,
                             const std::optional<QPolygonF> &within) const
{
    if (isNull() || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied || opacity <= 0)
        return;
    clip &= target.rect();
    if (clip.isEmpty())
        return;
    // The picture with a pixel around it, as it lands on the target; each corner in front of the eye.
    const QRectF padded(-1, -1, m_size.width() + 2, m_size.height() + 2);
    const QPointF corners[4] = {padded.topLeft(), padded.topRight(), padded.bottomRight(), padded.bottomLeft()};
    for (const QPointF &c : corners) {
        if (toTarget.m13() * c.x() + toTarget.m23() * c.y() + toTarget.m33() <= 1e-9)
            return;
    }
    bool invertible = false;
    const QTransform back = toTarget.inverted(&invertible);
    if (!invertible)
        return;
    const QPolygonF quad = toTarget.map(QPolygonF(padded));
    QRectF bounds = quad.boundingRect();
    if (within)
        bounds &= within->boundingRect();
    const QRect rows = bounds.toAlignedRect() & clip;
    if (rows.isEmpty())
        return;

    // Each row's pixels whose centres lie in the picture (and in within).
    const int top = rows.top(), count = rows.height();
    std::vector<int> first(std::size_t(count), 0), last(std::size_t(count), -1);
    for (int row = 0; row < count; ++row) {
        const double cy = top + row + 0.5;
        double lo = 0, hi = 0;
        if (!rowSpan(quad, cy, lo, hi))
            continue;
        if (within) {
            double wlo = 0, whi = 0;
            if (!rowSpan(*within, cy, wlo, whi))
                continue;
            lo = std::max(lo, wlo);
            hi = std::min(hi, whi);
        }
        first[std::size_t(row)] = std::max(clip.left(), int(std::ceil(lo - 0.5)));
        last[std::size_t(row)] = std::min(clip.right(), int(std::floor(hi - 0.5)));
    }

    const quint32 alpha = quint32(std::clamp(std::lround(opacity * 255), 0L, 255L));
    const int pw = m_padded.width(), ph = m_padded.height();
    const auto *pixels = reinterpret_cast<const quint32 *>(m_padded.constBits());
    const qsizetype stride = m_padded.bytesPerLine() / 4;
    // The target is walked in tiles: a row of a turned picture crosses many of the picture's
    // rows, and a tile's part of the picture stays in the cache while its rows are drawn.
    constexpr int kTile = 64;
    int us[kTile], vs[kTile];
    for (int band = 0; band < count; band += kTile) {
        const int bandEnd = std::min(count, band + kTile);
        int left = clip.right() + 1, right = clip.left() - 1;
        for (int row = band; row < bandEnd; ++row) {
            if (first[std::size_t(row)] <= last[std::size_t(row)]) {
                left = std::min(left, first[std::size_t(row)]);
                right = std::max(right, last[std::size_t(row)]);
            }
        }
        for (int tile = left; tile <= right; tile += kTile) {
            for (int row = band; row < bandEnd; ++row) {
                const int x0 = std::max(tile, first[std::size_t(row)]);
                const int x1 = std::min(tile + kTile - 1, last[std::size_t(row)]);
                if (x0 > x1)
                    continue;
                const int y = top + row;
                const double cy = y + 0.5, px = x0 + 0.5;
                auto *out = reinterpret_cast<quint32 *>(target.scanLine(y)) + x0;
                // The picture's point under each pixel centre, in the bordered picture's pixels
                // whose centres lie at whole numbers (+ 1 for the border, − 0.5 for the centre),
                // in 1/256 of a pixel: four at a time where the processor can.
                const float X = float(back.m11() * px + back.m21() * cy + back.dx());
                const float Y = float(back.m12() * px + back.m22() * cy + back.dy());
                const float W = float(back.m13() * px + back.m23() * cy + back.m33());
                const float dX = float(back.m11()), dY = float(back.m12()), dW = float(back.m13());
                const int n = x1 - x0 + 1;
                for (int i = 0; i < n; ++i) {
                    const float fi = float(i);
                    const float inv = 256.0f / (W + fi * dW);
                    us[i] = int((X + fi * dX) * inv + 128.0f);
                    vs[i] = int((Y + fi * dY) * inv + 128.0f);
                }
                for (int i = 0; i < n; ++i) {
                    const int iu = us[i], iv = vs[i];
                    const int sx = iu >> 8, sy = iv >> 8;
                    if (iu < 0 || iv < 0 || sx + 1 >= pw || sy + 1 >= ph)
                        continue;
                    const quint32 *upperRow = pixels + sy * stride + sx;
                    // The rows below are drawn next, a few pixels further down the picture.
                    __builtin_prefetch(upperRow + 4 * stride);
                    quint32 s = bilinear(upperRow, upperRow + stride, iu & 255, iv & 255);
                    if (alpha != 255)
                        s = times255(s, alpha);
                    const quint32 a = s >> 24;
                    if (a == 255)
                        out[i] = s;
                    else if (s != 0)
                        out[i] = s + times255(out[i], 255 - a);
                }
            }
        }
    }
}
