/*
 * Shows the time left in Kids mode as a glass bar on which a marker travels from a sun to a moon,
 * with a warning line below it when time is nearly up. The overlay passes new values to the bar
 * first and then asks the bar's nearlyDone() whether the warning is shown. Bar and warning fix
 * their own size from sizeHint(), and the overlay lines them up at its right edge. Marker and
 * painted track share sunCentre() and moonCentre(), so they stay on one line. None of the widgets
 * takes mouse events.
 */
#include "ui/screens/kids/kids_time_bar.h"

#include "i18n.h"
#include "services/kids/kids_time_policy.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

const Glyph kSun{QStringLiteral("wb_sunny")};
const Glyph kMoon{QStringLiteral("bedtime")};

// These are functions and not constants so that Ui::u is asked at each use instead of once at
// program start.
qreal barPad() { return Ui::u(12); }
qreal iconSize() { return Ui::u(18); }
qreal markerSize() { return Ui::u(26); }
qreal trackHeight() { return Ui::u(28); }
QFont labelFont() { return Layout::textFont(Ui::u(14), 700); }

} // namespace

// The marker on the track: the look's picture, or a white dot of half its size.
class KidsTimeBar::Marker final : public QWidget
{
public:
    explicit Marker(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("kids-time-marker"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A plain field without a setter: whoever changes it must call update() on the marker, as
    // setSkin() does.
    QString picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage &image = AssetPicture::of(picture);
        const QRectF box = rect();
        if (!image.isNull()) {
            const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
            return;
        }
        // Half the box is the diameter, so a marker of 26 shows a dot of 13, drawn with a radius
        // of 6.5.
        const qreal d = box.width() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(box.center(), d / 2, d / 2);
    }
};

KidsTimeBar::KidsTimeBar(const KidsSkin &skin, int minutesLeft, int dailyMinutes, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_minutesLeft(minutesLeft), m_dailyMinutes(dailyMinutes), m_marker(new Marker(this))
{
    setObjectName(QStringLiteral("kids-time-bar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_marker->picture = skin.marker;
    setAccessibleName(label());
    // Comes last because the resize it leads to places the marker, which needs the values and the
    // marker to be there.
    setFixedSize(sizeHint());
}

void KidsTimeBar::setValues(int minutesLeft, int dailyMinutes)
{
    if (minutesLeft == m_minutesLeft && dailyMinutes == m_dailyMinutes)
        return;
    m_minutesLeft = minutesLeft;
    m_dailyMinutes = dailyMinutes;
    // The accessible name repeats the painted label and has to be renewed with it, or a screen
    // reader would go on reading the old time.
    setAccessibleName(label());
    // The marker is a child widget and has to be moved; the update below repaints the label and
    // the amber state.
    placeMarker();
    update();
}

void KidsTimeBar::setSkin(const KidsSkin &skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    m_marker->picture = skin.marker;
    m_marker->update();
    // The marker keeps its place, since its position depends on the times and the size but not on
    // the look.
    update();
}

QString KidsTimeBar::labelFor(int minutesLeft)
{
    // The singular is a text of its own for translation; 0 goes through the plural form below.
    if (minutesLeft == 1)
        return Luro::tr(QStringLiteral("1 minute left"));
    return Luro::tr(QStringLiteral("{0} minutes left"), {QString::number(minutesLeft)});
}

QWidget *KidsTimeBar::marker() const
{
    return m_marker;
}

double KidsTimeBar::progress() const
{
    // Takes the daily minutes first, the reverse of setValues(). Both are ints, so the compiler
    // would not notice a swap. placeMarker() reads the result as the way travelled, with 0 at the
    // sun and 1 at the moon.
    return KidsTimePolicy::progress(m_dailyMinutes, m_minutesLeft);
}

QSize KidsTimeBar::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Three quarters of the padding above the track and as much below the label make the factor
    // 1.5. With Ui::u leaving values unchanged and a text height of 17, this is 250 by 18 + 28 +
    // 17 = 63.
    return QSize(qRound(Ui::u(250)), qRound(barPad() * 1.5 + trackHeight() + metrics.height()));
}

QPointF KidsTimeBar::sunCentre() const
{
    return QPointF(barPad() + iconSize() / 2, barPad() * 0.75 + trackHeight() / 2);
}

QPointF KidsTimeBar::moonCentre() const
{
    // Depends on the current width, which is why a resize has to place the marker again.
    return QPointF(width() - barPad() - iconSize() / 2, sunCentre().y());
}

void KidsTimeBar::placeMarker()
{
    const QPointF from = sunCentre();
    const QPointF to = moonCentre();
    // Straight interpolation between the two centres. On an unscaled bar 250 wide the sun is at x
    // 21 and the moon at 229, so a progress of 0.25 puts the marker's centre at 21 + 208 * 0.25 =
    // 73.
    const QPointF at = from + (to - from) * progress();
    const qreal s = markerSize();
    m_marker->setGeometry(QRectF(at.x() - s / 2, at.y() - s / 2, s, s).toRect());
}

void KidsTimeBar::resizeEvent(QResizeEvent *)
{
    placeMarker();
}

void KidsTimeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Half the height as radius turns the ends into half circles.
    const qreal radius = box.height() / 2;
    // Decides the whole colour scheme: dark brown on nearly solid amber, or white and pale icons
    // on thinner dark glass.
    const bool amber = nearlyDone();
    if (amber)
        m_skin.glass(QColor::fromRgba(KidsTimeColours::amber), radius, KidsGlassOptions{0.92}).paint(p, box);
    else
        m_skin.glass(QColor::fromRgba(KidsTimeColours::darkGlass), radius, KidsGlassOptions{0.42}).paint(p, box);
    const QColor brown = QColor::fromRgba(KidsTimeColours::darkBrown);
    const QColor labelColour = amber ? brown : QColor(Qt::white);

    const QPointF sun = sunCentre();
    const QPointF moon = moonCentre();
    const qreal half = iconSize() / 2;
    p.setPen(QPen(amber ? N3::withOpacity(brown, 0.45) : QColor(255, 255, 255, 77), Ui::u(2), Qt::SolidLine, Qt::RoundCap));
    // The track stops Ui::u(4) short of either icon: from 34 to 216 on the unscaled bar 250 wide.
    p.drawLine(QPointF(sun.x() + half + Ui::u(4), sun.y()), QPointF(moon.x() - half - Ui::u(4), moon.y()));
    IconGlyphs::paint(p, QRectF(sun - QPointF(half, half), QSizeF(iconSize(), iconSize())), kSun,
                      amber ? brown : QColor::fromRgba(KidsTimeColours::sun));
    IconGlyphs::paint(p, QRectF(moon - QPointF(half, half), QSizeF(iconSize(), iconSize())), kMoon,
                      amber ? brown : QColor::fromRgba(KidsTimeColours::paleMoon));

    p.setFont(labelFont());
    p.setPen(labelColour);
    // Starts where the track's band ends, matching the height counted in sizeHint().
    const QRectF text(barPad(), barPad() * 0.75 + trackHeight(), width() - 2 * barPad(), QFontMetricsF(labelFont()).height());
    p.drawText(text, Qt::AlignCenter, QFontMetricsF(labelFont()).elidedText(label(), Qt::ElideRight, text.width()));
}

// ---- KidsTimeWarning --------------------------------------------------------------------------

KidsTimeWarning::KidsTimeWarning(const KidsSkin &skin, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_line(new QLabel(this))
{
    setObjectName(QStringLiteral("kids-time-warning"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_line->setWordWrap(true);
    m_line->setFont(Layout::textFont(Ui::u(14), 700));
    m_line->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(QColor::fromRgba(KidsTimeColours::darkBrown).name()));
    m_line->setText(Luro::tr(skin.nearlyDone));
    // sizeHint() measures the label's own font and text, so both must be set before this.
    setFixedSize(sizeHint());
}

void KidsTimeWarning::setSkin(const KidsSkin &skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    m_line->setText(Luro::tr(skin.nearlyDone));
    // The new look brings another sentence, so the size is taken again once the text is in place.
    setFixedSize(sizeHint());
    update();
}

QSize KidsTimeWarning::sizeHint() const
{
    const qreal pad = Ui::u(10);
    const qreal picture = Ui::u(40);
    const QFontMetricsF metrics(m_line->font());
    // The 2 extra pixels keep rounding from wrapping a text that just fits. Unscaled, the text
    // gets at most 460 - 30 - 40 = 390: a sentence of 300 takes 302 on one line, and one of 500 is
    // held to 390.
    const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(m_line->text()) + 2, Ui::u(460) - 3 * pad - picture);
    // A text over the limit is counted as two lines, never more, so the sentences of the looks
    // have to fit into two.
    const qreal lines = metrics.horizontalAdvance(m_line->text()) + 2 > textWidth ? 2 : 1;
    const qreal height = std::max(picture, lines * metrics.lineSpacing()) + 2 * pad;
    return QSize(qCeil(textWidth + 3 * pad + picture), qCeil(height));
}

void KidsTimeWarning::resizeEvent(QResizeEvent *)
{
    const qreal pad = Ui::u(10);
    const qreal picture = Ui::u(40);
    const QFontMetricsF metrics(m_line->font());
    // Leaves room for two lines but stays inside the padding, and the label centres a single line
    // within it. With a line spacing of 17 and a height of 60 this is the smaller of 35 and 40.
    const qreal lineHeight = std::min<qreal>(2 * metrics.lineSpacing() + 1, height() - 2 * pad);
    m_line->setGeometry(QRectF(2 * pad + picture, (height() - lineHeight) / 2, width() - 3 * pad - picture, lineHeight).toRect());
}

void KidsTimeWarning::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    m_skin.glass(QColor::fromRgba(KidsTimeColours::amber), Ui::u(18), KidsGlassOptions{0.86}).paint(p, rect());
    const qreal pad = Ui::u(10);
    const qreal picture = Ui::u(40);
    const QRectF box(pad, (height() - picture) / 2, picture, picture);
    const QImage &buddy = AssetPicture::of(m_skin.buddy);
    // Without a buddy picture a clock glyph fills the same box, so the text beside it need not
    // move.
    if (buddy.isNull()) {
        IconGlyphs::paint(p, box, Glyph{QStringLiteral("schedule")}, QColor::fromRgba(KidsTimeColours::darkBrown));
        return;
    }
    const QSizeF fitted = QSizeF(buddy.size()).scaled(box.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), buddy);
}

// ---- KidsTimeOverlay --------------------------------------------------------------------------

KidsTimeOverlay::KidsTimeOverlay(const KidsSkin &skin, int minutesLeft, int dailyMinutes, bool /*last*/, QWidget *parent)
    : QWidget(parent), m_bar(new KidsTimeBar(skin, minutesLeft, dailyMinutes, this)), m_warning(new KidsTimeWarning(skin, this))
{
    setObjectName(QStringLiteral("kids-time-overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the warning's hidden state explicitly, which sizeHint() relies on.
    m_warning->setVisible(m_bar->nearlyDone());
    place();
}

void KidsTimeOverlay::setValues(const KidsSkin &skin, int minutesLeft, int dailyMinutes)
{
    m_bar->setSkin(skin);
    m_bar->setValues(minutesLeft, dailyMinutes);
    m_warning->setSkin(skin);
    // Must follow the bar's setValues(), or the warning would be decided on the old minutes.
    m_warning->setVisible(m_bar->nearlyDone());
    // The hint grows or shrinks with the warning, and a surrounding layout has to be told.
    updateGeometry();
    // Placed here as well as on resize: the warning's width can change with the look while the
    // overlay keeps its size, and then no resize event comes.
    place();
}

QSize KidsTimeOverlay::sizeHint() const
{
    QSize size = m_bar->size();
    // Asks isHidden() because isVisible() is also false while the overlay itself is not shown yet,
    // which would leave the warning out. A bar of 250x63 and a warning of 372x60 with a gap of 8
    // make 372x131.
    if (!m_warning->isHidden()) {
        size.setWidth(std::max(size.width(), m_warning->width()));
        size.setHeight(size.height() + qRound(Ui::u(8)) + m_warning->height());
    }
    return size;
}

void KidsTimeOverlay::resizeEvent(QResizeEvent *)
{
    place();
}

void KidsTimeOverlay::place()
{
    // Both are aligned to the right edge. In an overlay narrower than a child the x turns negative
    // and the child is cut off on the left.
    m_bar->move(width() - m_bar->width(), 0);
    m_warning->move(width() - m_warning->width(), m_bar->height() + qRound(Ui::u(8)));
}
