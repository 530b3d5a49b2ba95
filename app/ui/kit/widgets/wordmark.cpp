/*
 * Draws a picture and a word image side by side at a size derived from one number, the mark
 * height. The icon side, gap and word box are fractions of that height, and sizeHint, iconBox and
 * wordBox share them, so the fixed size and the painted boxes agree. A new height must therefore
 * be followed by a new fixed size.
 */
#include "ui/kit/widgets/wordmark.h"

#include "ui/kit/widgets/asset_picture.h"

#include <QPainter>
#include <QtMath>

namespace {

// Below this height the icon shrinks and the word mark grows, so the words stay readable.
constexpr qreal kSmallMark = 30;

const QImage &brandPicture(const QString &name)
{
    return AssetPicture::of(QStringLiteral("brand/") + name);
}

} // namespace

Wordmark::Wordmark(qreal height, QWidget *parent)
    : QWidget(parent), m_height(height), m_icon(brandPicture(QStringLiteral("luro_icon_tactile.png"))),
      m_word(brandPicture(QStringLiteral("luro_wordmark_plain.png")))
{
    setObjectName(QStringLiteral("wordmark"));
    setAccessibleName(QStringLiteral("Luro Player"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void Wordmark::setMarkHeight(qreal height)
{
    // The size is rounded up to whole pixels, so a slight change can leave it equal; update()
    // repaints even then.
    m_height = height;
    setFixedSize(sizeHint());
    update();
}

qreal Wordmark::iconSide() const
{
    return (m_height < kSmallMark ? 1.12 : 1.28) * m_height;
}

qreal Wordmark::wordHeight() const
{
    return (m_height < kSmallMark ? 1.6 : 1.45) * m_height;
}

qreal Wordmark::wordWidth() const
{
    // Without a picture there is no aspect ratio, so the width falls back to four times the height
    // and the row keeps its room.
    if (m_word.isNull() || m_word.height() == 0)
        return wordHeight() * 4;
    return wordHeight() * m_word.width() / m_word.height();
}

QRectF Wordmark::iconBox() const
{
    const qreal side = iconSide();
    return QRectF(0, (height() - side) / 2, side, side);
}

QRectF Wordmark::wordBox() const
{
    const qreal h = wordHeight();
    return QRectF(iconSide() + 0.18 * m_height, (height() - h) / 2, wordWidth(), h);
}

QSize Wordmark::sizeHint() const
{
    // At height 40 the icon is 51.2, the gap 7.2 and the word 58 high.
    const qreal w = iconSide() + 0.18 * m_height + wordWidth();
    return QSize(qCeil(w), qCeil(qMax(iconSide(), wordHeight())));
}

void Wordmark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_icon.isNull())
        p.drawImage(iconBox(), m_icon);
    if (!m_word.isNull())
        p.drawImage(wordBox(), m_word);
}
