#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A picture file decoded at the sizes a reader asks for, never more than a fixed amount of
// memory at once: the declared size is read first; JPEG decodes straight to the size asked, any
// other format is decoded whole (once) only when that stays under kMaxDecodeBytes, then scaled
// down with area averaging. Never enlarged. One thread at a time.
class BoundedPicture
{
public:
    // The most memory one whole decode may take (4 bytes a pixel).
    static constexpr qint64 kMaxDecodeBytes = qint64(256) << 20;

    // oriented: the EXIF orientation is applied to every picture given out.
    BoundedPicture(QByteArray bytes, bool oriented);

    // Whether the file declares a size that this reader can decode within the bound.
    bool decodable() const { return m_decodable; }
    // The declared size as displayed (orientation applied when asked); invalid when unknown.
    QSize shownSize() const { return m_shown; }
    int longSide() const { return qMax(m_shown.width(), m_shown.height()); }
    // The picture with its long side at min(side, longSide()); null when it cannot be decoded.
    QImage scaledTo(int side);

private:
    QByteArray m_bytes;
    bool m_oriented;
    QSize m_raw;
    QSize m_shown;
    bool m_direct = false;
    bool m_decodable = false;
    bool m_wholeTried = false;
    QImage m_whole;
};
