/*
 * Draws and lays out the small parts a films page is put together from: wrapping rows, buttons,
 * progress bars and clamped text. Measuring and painting share their arithmetic: FlowBox::place
 * both measures and lays out, and breakLines serves the height as well as the drawing of a
 * ClampedText, so the room asked for matches what is drawn. A DetailButton leaves the drawing to
 * its Face and passes focus changes to the LitFade of that Face, whose value the next paint reads.
 */
#include "ui/screens/films/detail_widgets.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QtMath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// ---- FlowBox ---------------------------------------------------------------------------------

FlowBox::FlowBox(qreal across, qreal down, QWidget *parent) : QWidget(parent), m_across(across), m_down(down)
{
    // With height-for-width in the policy a parent layout asks heightForWidth, so the box gets
    // more height when its children wrap.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowBox::addWidget(QWidget *child)
{
    // A widget that was never shown counts as hidden too; the explicit flag tells one hidden on
    // purpose from a new one. Both are read before setParent, which hides the widget itself.
    const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    child->setParent(this);
    child->setVisible(!hidden);
    m_children << child;
    relayout();
}

void FlowBox::clear()
{
    // The children are deleted at once, so a pointer to one of them must not be used after this.
    qDeleteAll(m_children);
    m_children.clear();
    relayout();
}

void FlowBox::relayout()
{
    place(width(), true);
    // Placing the children does not tell the parent layout that the height may have changed; this
    // does.
    updateGeometry();
}

// Walks the shown children once, with apply false only to measure. With a width of 300, gaps of 10
// across and 8 down and three children of 120 by 48, the first two stand at x 0 and 130; the third
// would end at 380, so it starts a line at y 56 and the result is 104.
int FlowBox::place(int width, bool apply) const
{
    qreal x = 0;
    qreal y = 0;
    qreal line = 0;
    bool any = false;
    for (QWidget *child : m_children) {
        if (child->isHidden())
            continue;
        const QSize size = child->sizeHint();
        // The test for x > 0 lets a child wider than the whole box stay on the line it starts,
        // instead of leaving an empty line above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + m_down;
            line = 0;
        }
        // Right to left the lines fill from the right.
        if (apply)
            child->setGeometry(isRightToLeft() ? width - qRound(x) - size.width() : qRound(x), qRound(y), size.width(),
                               size.height());
        x += size.width() + m_across;
        line = std::max<qreal>(line, size.height());
        any = true;
    }
    // Without a shown child the box takes no height at all.
    return any ? qCeil(y + line) : 0;
}

int FlowBox::heightForWidth(int width) const
{
    return place(width, false);
}

QSize FlowBox::sizeHint() const
{
    // The width that holds all shown children on one line. A gap is counted after each child, the
    // last included, so the hint is never too narrow for them.
    int w = 0;
    for (QWidget *child : m_children) {
        if (!child->isHidden())
            w += child->sizeHint().width() + qRound(m_across);
    }
    return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize FlowBox::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent make the box narrower than its children's single line;
    // they wrap instead.
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void FlowBox::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

// ---- LitFade ---------------------------------------------------------------------------------

LitFade::LitFade(QWidget *view) : QObject(view), m_view(view), m_anim(new QVariantAnimation(this))
{
    // Each step stores the value and repaints the view, which reads it back through value(). The
    // fade is a child of the view, so it goes when the view does.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        m_view->update();
    });
}

void LitFade::setLit(bool lit)
{
    // Stopping first and starting from the present value lets a fade turn round midway: losing
    // focus at 0.4 runs from 0.4 down to 0, without a jump to 1.
    m_anim->stop();
    const qreal target = lit ? 1.0 : 0.0;
    const int ms = int(N3::anim().count());
    // With no animation time the end value is set directly, and the repaint has to be asked for
    // here.
    if (ms <= 0) {
        m_t = target;
        m_view->update();
        return;
    }
    m_anim->setDuration(ms);
    m_anim->setStartValue(m_t);
    m_anim->setEndValue(target);
    m_anim->start();
}

QWidget *fixedGap(qreal height, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(qRound(height));
    return w;
}

QColor starColour()
{
    return N3::colourSafe() ? QColor(0x56, 0xB4, 0xE9) : QColor(0xF5, 0xB8, 0x3D);
}

// ---- DetailButton ----------------------------------------------------------------------------

class DetailButton::Face final : public QWidget
{
public:
    explicit Face(DetailButton *button) : m_button(button), m_fade(new LitFade(this))
    {
        // Clicks pass through the face to the tile under it, which holds the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    LitFade *fade() const { return m_fade; }

    QSize sizeHint() const override
    {
        if (m_button->m_label.isEmpty())
            return QSize(qRound(Ui::u(48)), qRound(Ui::u(48)));
        // Padding 20, icon 22, gap 8 and padding 20 make 70 units plus the text's width.
        // paintEvent places the icon and label by the same numbers, so change them together.
        const QFontMetricsF metrics(font());
        return QSize(qCeil(Ui::u(20) * 2 + Ui::u(22) + Ui::u(8) + metrics.horizontalAdvance(m_button->m_label)),
                     qRound(Ui::u(48)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool enabled = m_button->isEnabled();
        const qreal t = m_fade->value();
        // One pixel in from the edge, so that the outline is not cut off by the widget's bounds.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = Ui::u(12);
        QColor ink;
        if (m_button->m_kind == Kind::filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::mix(QColor(Qt::white), QColor(0xE6, 0xE6, 0xE6), t));
            ink = Qt::black;
        } else {
            p.setPen(QPen(N3::mix(N3::withOpacity(N3::text(), 0.45), N3::accent(), t), Ui::u(t > 0.5 ? 2 : 1.2)));
            p.setBrush(N3::withOpacity(N3::text(), 0.06 + 0.1 * t));
            ink = N3::text();
        }
        // Overrides the look of both kinds: a disabled filled button loses its white fill and
        // becomes a dim outline, so its ink must change from black to the text colour.
        if (!enabled) {
            p.setOpacity(0.45);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(N3::withOpacity(N3::text(), 0.45), Ui::u(1.2)));
            ink = N3::text();
        }
        p.drawRoundedRect(box, radius, radius);
        const qreal icon = Ui::u(22);
        const qreal x = m_button->m_label.isEmpty() ? (width() - icon) / 2 : Ui::u(20);
        // The icon before the label: at the right when right to left.
        const bool rtl = isRightToLeft();
        // Mirrors a box within the width: at 200 wide, an icon from 20 to 42 moves to 158 to 180.
        const auto at = [&](const QRectF &r) { return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r; };
        IconGlyphs::paint(p, at(QRectF(x, (height() - icon) / 2, icon, icon)), Glyph{m_button->m_icon, GlyphStyle::rounded},
                          ink);
        p.setFont(font());
        p.setPen(ink);
        // With this direction set, AlignLeft means the reading start, so the label follows the
        // mirrored icon.
        p.setLayoutDirection(layoutDirection());
        p.drawText(at(QRectF(x + icon + Ui::u(8), 0, width() - x - icon - Ui::u(8), height())),
                   Qt::AlignVCenter | Qt::AlignLeft, m_button->m_label);
    }

private:
    // Stands in for QWidget::font() inside the face, so sizeHint measures with the font that
    // paintEvent draws with.
    QFont font() const { return Layout::textFont(15, 700); }

    DetailButton *m_button;
    LitFade *m_fade;
};

DetailButton::DetailButton(Kind kind, QString icon, QString label, std::function<void()> onTap, QWidget *parent)
    : FocusTile(parent), m_kind(kind), m_icon(std::move(icon)), m_label(std::move(label)), m_face(new Face(this))
{
    setContent(m_face);
    setRing(true);
    setFocusedScale(1.04);
    setRadius(Ui::u(12));
    setOnTap(std::move(onTap));
    setAccessibleName(m_label);
    setOnFocus([this](bool on) { m_face->fade()->setLit(on); });
}

void DetailButton::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    // The size hint depends on the label, so both the tile and its face have to announce a new
    // one.
    updateGeometry();
    m_face->updateGeometry();
    m_face->update();
}

void DetailButton::setIcon(const QString &icon)
{
    // The icon's square has a fixed size, so a repaint is enough.
    m_icon = icon;
    m_face->update();
}

// ---- ResumeBar -------------------------------------------------------------------------------

ResumeBar::ResumeBar(qreal height, QWidget *parent) : QWidget(parent)
{
    // At least one pixel, or a small scale could round the bar away.
    setFixedHeight(std::max(1, qRound(height)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ResumeBar::setValue(double value)
{
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

// Saves and restores the painter because callers pass in one they are still using. The filled part
// grows from the left edge: 0.25 of a box 200 wide fills 50.
void ResumeBar::paint(QPainter &p, const QRectF &box, double value)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = box.height() / 2;
    p.setBrush(QColor(255, 255, 255, 61));
    p.drawRoundedRect(box, r, r);
    p.setBrush(N3::accent());
    p.drawRoundedRect(QRectF(box.topLeft(), QSizeF(box.width() * std::clamp(value, 0.0, 1.0), box.height())), r, r);
    p.restore();
}

void ResumeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_value);
}

// ---- ClampedText -----------------------------------------------------------------------------

namespace {

// The lines of the text at the width, at most maxLines (the last one takes the rest).
struct Lines
{
    QList<std::pair<int, int>> spans; // start and length of each line
    bool cut = false;
};

Lines breakLines(const ClampedText &t, qreal width)
{
    Lines out;
    if (t.text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(t.text, t.font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // One line beyond the limit is asked for to learn whether text is left over. With maxLines
        // 2, a text of exactly two lines ends at the invalid third line and is not cut; a longer
        // one gets a valid third line and is.
        if (out.spans.size() == t.maxLines) {
            out.cut = true;
            break;
        }
        out.spans << std::pair{line.textStart(), line.textLength()};
    }
    layout.endLayout();
    return out;
}

} // namespace

qreal ClampedText::height(qreal width) const
{
    const qsizetype lines = breakLines(*this, width).spans.size();
    // The line pitch is the font's pixel size times the factor, not the font's own spacing: two
    // lines at 15 pixels and 1.3 take 39. paintWith steps by the same pitch.
    return lines * QFontInfo(font).pixelSize() * lineHeight;
}

void ClampedText::paint(QPainter &p, const QRectF &box, const QColor &colour, Qt::Alignment align) const
{
    p.save();
    p.setPen(colour);
    paintWith(p, box, align);
    p.restore();
}

void ClampedText::paintWith(QPainter &p, const QRectF &box, Qt::Alignment align) const
{
    const Lines lines = breakLines(*this, box.width());
    const qreal step = QFontInfo(font).pixelSize() * lineHeight;
    const QFontMetricsF metrics(font);
    p.save();
    p.setFont(font);
    for (qsizetype i = 0; i < lines.spans.size(); ++i) {
        // The space at a line break belongs to the line before it and would shift centred or
        // right-aligned text.
        QString line = text.mid(lines.spans[i].first, lines.spans[i].second).trimmed();
        // The ellipsis is added first because the cut line may fit the width by itself, and
        // elidedText would then leave no sign that more follows.
        if (i == lines.spans.size() - 1 && lines.cut)
            line = metrics.elidedText(line + QStringLiteral("…"), Qt::ElideRight, box.width());
        const QRectF at(box.left(), box.top() + i * step, box.width(), step);
        p.drawText(at, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
    }
    p.restore();
}

// ---- ClampedLabel ----------------------------------------------------------------------------

ClampedLabel::ClampedLabel(ClampedText text, QColor colour, bool shadow, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_colour(std::move(colour)), m_shadow(shadow)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString &text)
{
    if (text == m_text.text)
        return;
    m_text.text = text;
    updateGeometry();
    update();
}

int ClampedLabel::heightForWidth(int width) const
{
    return m_text.text.isEmpty() ? 0 : qCeil(m_text.height(width));
}

QSize ClampedLabel::sizeHint() const
{
    // The extra pixel keeps the text from wrapping at its own hinted width.
    const int width = qCeil(QFontMetricsF(m_text.font).horizontalAdvance(m_text.text)) + 1;
    return QSize(width, heightForWidth(width));
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The lines stand at the reading start: the right when right to left.
    p.setLayoutDirection(layoutDirection());
    // The shadow is the same text two pixels lower, painted first so that the text covers it.
    if (m_shadow)
        m_text.paint(p, QRectF(rect()).translated(0, 2), QColor(0, 0, 0, 150));
    m_text.paint(p, rect(), m_colour);
}

// ---- Page scroll area -------------------------------------------------------------------------

QScrollArea *pageScroll(const QString &name, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    setUpPageScroll(scroll, name);
    return scroll;
}

void setUpPageScroll(QScrollArea *scroll, const QString &name)
{
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
}

void setPageContent(QScrollArea *scroll, QWidget *content)
{
    // The scroll area takes ownership of the content and deletes the content it held before.
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the scroll area fills what it is given
}
