/*
 * The constructor reads only the declared size, orientation and format and settles whether
 * decoding is allowed. scaledTo relies on those fields and reopens the stored bytes with a fresh
 * reader for each decode. Reduced JPEG sizes are decoded anew on each call; everything else comes
 * from one whole decode kept in m_whole, and a failed one is not retried.
 */
#include "platform/bounded_picture.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include <cmath>

namespace {

// The size whose long side is side, the other side following the aspect ratio.
QSize withLongSide(QSize size, int side)
{
    // 4000 by 3000 at side 1000 gives 1000 by 750. A very thin picture would round to 0, so the
    // short side is held at 1.
    if (size.width() >= size.height())
        return QSize(side, qMax(1, int(std::lround(double(size.height()) * side / size.width()))));
    return QSize(qMax(1, int(std::lround(double(size.width()) * side / size.height()))), side);
}

} // namespace

BoundedPicture::BoundedPicture(QByteArray bytes, bool oriented) : m_bytes(std::move(bytes)), m_oriented(oriented)
{
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    m_raw = reader.size();
    if (!m_raw.isValid() || m_raw.isEmpty())
        return;
    m_shown = m_raw;
    // The bit is set in every quarter-turn value, 270 degrees and the mirrored ones included.
    if (oriented && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        m_shown.transpose();
    m_direct = reader.format() == "jpeg";
    // The product is taken in 64 bits so that a huge declared size cannot overflow; 8192 by 8192
    // is exactly at the bound and passes.
    m_decodable = m_direct || qint64(m_raw.width()) * m_raw.height() * 4 <= kMaxDecodeBytes;
}

QImage BoundedPicture::scaledTo(int side)
{
    if (!m_decodable || side <= 0)
        return {};
    const int longest = longSide();
    const int target = qMin(side, longest);
    // The reader scales before it applies the orientation, so this size follows m_raw, not
    // m_shown.
    const QSize rawTarget = withLongSide(m_raw, target);
    if (m_direct && target < longest) {
        QBuffer buffer(&m_bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(m_oriented);
        reader.setScaledSize(rawTarget);
        return reader.read();
    }
    if (!m_wholeTried) {
        m_wholeTried = true;
        QBuffer buffer(&m_bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(m_oriented);
        // The limit counts megabytes: the shift gives 256, plus one spare.
        reader.setAllocationLimit(int(kMaxDecodeBytes >> 20) + 1);
        m_whole = reader.read();
        // A file may declare one size and hold another.
        if (!m_whole.isNull() && qMax(m_whole.width(), m_whole.height()) != longest)
            m_whole = QImage();
    }
    if (m_whole.isNull() || target == longest)
        return m_whole;
    return m_whole.scaled(withLongSide(m_whole.size(), target), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
