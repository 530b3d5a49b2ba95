/*
 * Measures and paints a title over a subtitle, each fitted to the width in its own way: the title
 * by a smaller font, the subtitle by an ellipsis. The size hints use the full-size fonts, so the
 * block's height does not depend on how far the title shrinks. Texts are translated on every call,
 * for measuring as well as drawing.
 */
#include "ui/screens/home/basic_destination_text.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const QColor kDestinationTitle(0xF3, 0xF7, 0xF8);
const QColor kDestinationSubtitle(0xA9, 0xB4, 0xBA);

QFont destinationTitleFont()
{
    return Layout::textFont(22, 900);
}

QFont destinationSubtitleFont()
{
    return Layout::textFont(13);
}

} // namespace

BasicDestinationText::BasicDestinationText(QString title, QString subtitle, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle))
{
    setObjectName(QStringLiteral("basic-destination-text"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString BasicDestinationText::shownTitle() const
{
    return Luro::tr(m_title);
}

QString BasicDestinationText::shownSubtitle() const
{
    return Luro::tr(m_subtitle);
}

// Scales the font by the ratio of the available to the natural width, rounded down to whole pixels
// and never below 1. A 22 pixel title 200 wide in a width of 150 gives 22 * 150 / 200 = 16.5, so
// 16. The font must be sized in pixels, as pixelSize() is -1 otherwise.
double BasicDestinationText::titleSize() const
{
    const QFont font = destinationTitleFont();
    const double natural = QFontMetricsF(font).horizontalAdvance(shownTitle());
    const double size = font.pixelSize();
    if (natural <= width() || natural <= 0)
        return size;
    return std::max(1.0, std::floor(size * width() / natural));
}

QSize BasicDestinationText::sizeHint() const
{
    const QFontMetricsF title(destinationTitleFont());
    const QFontMetricsF subtitle(destinationSubtitleFont());
    const double w = std::max(title.horizontalAdvance(shownTitle()), subtitle.horizontalAdvance(shownSubtitle()));
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(title.height() + Ui::u(4) + subtitle.height())));
}

// A minimum width of 0 lets a layout make the block narrower than its texts, which is when the
// shrinking and the ellipsis take effect.
QSize BasicDestinationText::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void BasicDestinationText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont title = destinationTitleFont();
    // Taken before the font shrinks, so the title's line keeps its full height and the subtitle
    // stays in place.
    const double natural = QFontMetricsF(title).height();
    title.setPixelSize(std::max(1, int(titleSize())));
    const QFontMetricsF subtitle(destinationSubtitleFont());
    // Centres both lines and the gap as one block.
    const double top = (height() - natural - Ui::u(4) - subtitle.height()) / 2;
    p.setFont(title);
    p.setPen(kDestinationTitle);
    // From the reading start: the painter keeps the application's direction, so the side is the widget's.
    const int flags = int((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine);
    p.drawText(QRectF(0, top, width(), natural), flags, shownTitle());
    p.setFont(destinationSubtitleFont());
    p.setPen(kDestinationSubtitle);
    p.drawText(QRectF(0, top + natural + Ui::u(4), width(), subtitle.height()), flags,
               subtitle.elidedText(shownSubtitle(), Qt::ElideRight, width()));
}
