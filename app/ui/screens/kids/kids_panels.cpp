/*
 * Draws text and panels that lie over a Kids scene, and prepares the scroll area its pages use.
 * The shadow label renders text and blur into a pixmap and paints from that until the text,
 * alignment, size or pixel ratio changes. The glass panel keeps no such picture and draws its
 * glass and text at each paint.
 */
#include "ui/screens/kids/kids_panels.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

QColor kidsLegibilityShadow(const QColor &text)
{
    // The alpha is the top byte: 0x99 is 153 of 255, or 60 %, and 0xCC is 204, or 80 %. A
    // luminance of exactly 0.5 still gets the white shadow.
    return N3::luminance(text) > 0.5 ? QColor::fromRgba(0x99000000) : QColor::fromRgba(0xCCFFFFFF);
}

KidsShadowLabel::KidsShadowLabel(QFont font, QColor colour, QColor shadow, qreal blur, QWidget *parent)
    : QWidget(parent), m_font(std::move(font)), m_colour(colour), m_shadow(shadow), m_blur(blur)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KidsShadowLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A null pixmap marks the drawing as stale; the next paint makes it anew. The wanted width
    // follows the text, so the layout is told as well.
    m_drawn = QPixmap();
    updateGeometry();
    update();
}

void KidsShadowLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_drawn = QPixmap();
    update();
}

QSize KidsShadowLabel::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    const int reach = Shadow::reachOf(m_blur);
    // Room for the blur: with a reach of 10, a text 100 wide asks for 120, and the height grows by
    // 10 in all.
    return {metrics.horizontalAdvance(m_text) + 2 * reach, metrics.height() + reach};
}

void KidsShadowLabel::resizeEvent(QResizeEvent *)
{
    m_drawn = QPixmap();
}

void KidsShadowLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is measured in device pixels, so a move to a screen with another ratio also
    // redraws: 200×30 needs 300×45 at a ratio of 1.5.
    if (m_drawn.isNull() || m_drawn.size() != (size() * dpr)) {
        const int reach = Shadow::reachOf(m_blur);
        // Leaves the blur its reach at both sides. In a label narrower than two reaches the width
        // would turn negative, hence the floor of 0 below.
        const QRect box = rect().adjusted(reach, 0, -reach, 0);
        const QString shown = QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, std::max(0, box.width()));
        QImage text(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        text.setDevicePixelRatio(dpr);
        text.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for the blur.
            QPainter p(&text);
            p.setFont(m_font);
            p.setPen(Qt::black);
            p.drawText(box, int(m_alignment), shown);
        }
        // The blur works on device pixels, so its size grows with the ratio: 10 becomes 20 at a
        // ratio of 2.
        QImage shadow = Shadow::colourBlur(text, Shadow::sigmaFor(m_blur * dpr), m_shadow);
        shadow.setDevicePixelRatio(dpr);
        QImage out(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(dpr);
        out.fill(Qt::transparent);
        QPainter p(&out);
        // Shadow first, so that the text lies over it.
        p.drawImage(QPointF(0, 0), shadow);
        p.setFont(m_font);
        p.setPen(m_colour);
        p.drawText(box, int(m_alignment), shown);
        p.end();
        m_drawn = QPixmap::fromImage(out);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_drawn);
}

KidsGlassPanel::KidsGlassPanel(const KidsSkin &skin, qreal radius, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_radius(radius)
{
}

void KidsGlassPanel::setText(const QString &text, qreal size, int weight, qreal opacity)
{
    m_text = text;
    m_size = size;
    m_weight = weight;
    m_opacity = opacity;
    update();
}

void KidsGlassPanel::setAlpha(std::optional<qreal> alpha)
{
    m_alpha = alpha;
    update();
}

void KidsGlassPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_skin.glass(QColor::fromRgba(m_skin.panel), m_radius, KidsGlassOptions{m_alpha}).paint(p, QRectF(rect()));
    if (m_text.isEmpty())
        return;
    QColor colour = QColor::fromRgba(m_skin.panelText);
    // Multiplies the alpha the look already gives: 0.8 at an opacity of 0.5 ends at 0.4.
    colour.setAlphaF(colour.alphaF() * m_opacity);
    p.setPen(colour);
    p.setFont(Layout::textFont(m_size, m_weight));
    const int inset = qRound(Ui::u(18));
    p.drawText(rect().adjusted(inset, inset, -inset, -inset), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

QVBoxLayout *kidsScrollColumn(QScrollArea *page)
{
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setFocusPolicy(Qt::NoFocus);
    page->setAutoFillBackground(false);
    page->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    const int side = qRound(Ui::u(24));
    layout->setContentsMargins(side, qRound(Ui::u(12)), side, qRound(Ui::u(24)));
    layout->setSpacing(qRound(Ui::u(10)));
    page->setWidget(new TvGroup(column));
    // Must follow setWidget, which switches the widget's background fill on.
    page->widget()->setAutoFillBackground(false);
    // The layout of the inner column, not of the group around it: callers add their rows here.
    return layout;
}
