/*
 * Paints the buttons, glyphs and backdrop of the sign-in pages and builds their columns, scroll
 * areas and labels. PageButton draws itself entirely, so its size hints and paintEvent() have to
 * agree on the room for icon and padding; heightForWidth() and paintEvent() share labelRoom() for
 * that. Its setters store a value and ask for a repaint, and those that alter the font or wrapping
 * also make the layout measure again. Most sizes are design units turned into pixels by Ui::u.
 */
#include "ui/screens/sign_in/sign_in_widgets.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr double kButtonHeight = 48;
// Used both to measure and to draw a wrapped label, so that the lines break at the same places.
constexpr int kWrapFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;

} // namespace

PageButton::PageButton(const QString &label, Look look, QWidget *parent, Glyph icon)
    : QPushButton(label, parent), m_look(look), m_icon(std::move(icon)), m_spin(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // Runs until stop(); each step repaints the button, and paintEvent() reads the angle from the
    // animation.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    restyle();
}

// The button stays enabled while busy, so it keeps its focus; keyPressEvent() holds back the keys.
// The early return keeps a second call from touching a running ring.
void PageButton::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    if (on)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void PageButton::setLook(Look look)
{
    m_look = look;
    restyle();
}

void PageButton::setIcon(Glyph icon)
{
    m_icon = std::move(icon);
    update();
}

void PageButton::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

// Minimum never goes below the size hint, which holds the whole label on one line. Preferred lets
// the layout shrink the button to minimumSizeHint(), and the height then follows from the width.
void PageButton::setWrapping(bool on)
{
    m_wrapping = on;
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(on ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    policy.setVerticalPolicy(on ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

qreal PageButton::labelRoom(qreal width) const
{
    // The 4 is the inset of 2 pixels on each side in paintEvent(). Where a unit is one pixel, a
    // button 200 wide with an icon leaves 200 - 4 - 30 - 16 = 150.
    const qreal icon = m_icon.isNull() ? 0 : Ui::u(22) + Ui::u(8);
    return width - 4 - icon - Ui::u(16);
}

QSize PageButton::minimumSizeHint() const
{
    if (!m_wrapping)
        return QPushButton::minimumSizeHint();
    // Down to the longest word, which is never cut.
    const QFontMetrics fm(font());
    int word = 0;
    for (const QString &part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = qMax(word, fm.horizontalAdvance(part));
    const int icon = m_icon.isNull() ? 0 : qRound(Ui::u(28));
    // The padding must be no less than what labelRoom() takes off. With an icon and a unit of one
    // pixel, a word 80 wide gives 80 + 28 + 44 = 152, of which labelRoom() leaves 102.
    return QSize(word + icon + qRound(Ui::u(44)), qRound(Ui::u(kButtonHeight)));
}

bool PageButton::hasHeightForWidth() const
{
    return m_wrapping;
}

int PageButton::heightForWidth(int width) const
{
    const int one = qRound(Ui::u(kButtonHeight));
    if (!m_wrapping)
        return one;
    const QFontMetrics fm(font());
    // At least 1, as a very narrow width would make the room negative.
    const int room = qMax(1, int(labelRoom(width)));
    if (fm.horizontalAdvance(text()) <= room)
        return one;
    // The rectangle is far taller than needed, so only the width limits the text. Two lines of 19
    // pixels give 38 + 20 = 58 where a unit is one pixel, against 48 for a single line.
    const int tall = fm.boundingRect(QRect(0, 0, room, 10'000), kWrapFlags, text()).height();
    return qMax(one, tall + qRound(Ui::u(20)));
}

QSize PageButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int icon = m_icon.isNull() ? 0 : qRound(Ui::u(28));
    return QSize(fm.horizontalAdvance(text()) + icon + qRound(Ui::u(44)), qRound(Ui::u(kButtonHeight)));
}

void PageButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Only the first press of a held key clicks. While busy the key is still accepted, so it does
    // not travel on to the parent.
    if (TvKeys::isOk(key) && !event->isAutoRepeat()) {
        if (!m_busy)
            click();
        event->accept();
        return;
    }
    // The base class would press the button on Space, so the key stops here while busy.
    if (m_busy && key == Qt::Key_Space) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PageButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    update();
}

void PageButton::restyle()
{
    QFont f = font();
    f.setPixelSize(qRound(Ui::u(16)));
    f.setWeight(m_look == Look::text ? QFont::DemiBold : QFont::Bold);
    setFont(f);
    setMinimumHeight(qRound(Ui::u(kButtonHeight)));
    setCursor(Qt::PointingHandCursor);
    // Size and weight of the font change the label's width, so the layout has to ask for the hints
    // again.
    updateGeometry();
    update();
}

void PageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = box.height() / 2;
    const bool usable = isEnabled();
    const QColor tint = m_tint.value_or(N3::accent());
    const QColor accent = usable ? tint : N3::muted();
    QColor fg = accent;
    if (m_look == Look::filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(usable ? tint : N3::withOpacity(N3::muted(), 0.4));
        p.drawRoundedRect(box, radius, radius);
        fg = N3::onAccent();
    } else if (m_look == Look::outlined) {
        p.setPen(QPen(accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(N3::text(), 3));
        p.setBrush(Qt::NoBrush);
        // The line runs 1.5 pixels inside the widget's edge, and half of the 3 pixel pen is 1.5,
        // so the ring just reaches the edge without being clipped.
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
    if (m_busy) {
        const qreal d = Ui::u(20);
        const QRectF ring(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
        p.setPen(QPen(fg, Ui::u(2.5), Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise. The minus makes the ring turn
        // clockwise, and a span of 270 degrees leaves a quarter open.
        p.drawArc(ring, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
        return;
    }
    const QFontMetricsF fm(font());
    const qreal iconSize = m_icon.isNull() ? 0 : Ui::u(22);
    const qreal gap = m_icon.isNull() ? 0 : Ui::u(8);
    const qreal room = labelRoom(width());
    const bool wrapped = m_wrapping && fm.horizontalAdvance(text()) > room;
    const qreal textWidth = wrapped ? room : qMin(fm.horizontalAdvance(text()), room);
    // Icon, gap and label are centred as one block. With a unit of one pixel, a button 200 wide
    // and a label of 90 start at 100 - (22 + 8 + 90) / 2 = 40, the label at 70.
    const qreal left = box.center().x() - (iconSize + gap + textWidth) / 2;
    if (!m_icon.isNull())
        IconGlyphs::paint(p, QRectF(left, box.center().y() - iconSize / 2, iconSize, iconSize), m_icon, fg);
    p.setPen(fg);
    p.setFont(font());
    const QRectF textBox(left + iconSize + gap, box.top(), textWidth, box.height());
    if (wrapped)
        p.drawText(textBox, kWrapFlags, text());
    else
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text(), Qt::ElideRight, textWidth));
}

GlyphLabel::GlyphLabel(Glyph glyph, QColor colour, double size, QWidget *parent)
    : QWidget(parent), m_glyph(std::move(glyph)), m_colour(colour)
{
    // The size is taken as pixels; Ui::u is not applied here.
    setFixedSize(qRound(size), qRound(size));
}

void GlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    IconGlyphs::paint(p, QRectF(rect()), m_glyph, m_colour);
}

void PageBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_themed)
        ThemeBackdropPainter::current().paint(p, size());
    else
        p.fillRect(rect(), N3::bg());
}

namespace SignInLook {

// The column alone has a stretch factor, so it takes the width first; once it reaches its maximum,
// the two stretches share the rest. The owner must not have a layout yet.
QVBoxLayout *centredColumn(QWidget *owner, double maxWidth, double margin, double gap)
{
    auto *row = new QHBoxLayout(owner);
    const int m = qRound(Ui::u(margin));
    row->setContentsMargins(m, m, m, m);
    auto *column = new QWidget(owner);
    column->setMaximumWidth(qRound(Ui::u(maxWidth)));
    row->addStretch();
    row->addWidget(column, 1);
    row->addStretch();
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(qRound(Ui::u(gap)));
    return lines;
}

QScrollArea *scrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    LuroScrollBehavior::apply(scroll);
    // The scroll area takes ownership of the content and deletes it with itself.
    scroll->setWidget(content);
    return scroll;
}

QLabel *text(const QString &text, double size, QWidget *parent, bool muted, int weight)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Colour and size are written in as they are now; a later change of theme does not reach a
    // label already made.
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;")
                             .arg((muted ? N3::muted() : N3::text()).name())
                             .arg(qRound(Ui::u(size)))
                             .arg(weight));
    return label;
}

QLabel *fieldLabel(const QString &label, QWidget *parent)
{
    return text(label, 14, parent, true, 600);
}

void styleMessage(QLabel *label)
{
    label->setWordWrap(true);
    // Replaces the whole style sheet, including one set by text(), so size and weight are given
    // again.
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:600;")
                             .arg(N3::danger().name())
                             .arg(qRound(Ui::u(14))));
}

} // namespace SignInLook
