/*
 * Paints the pieces of a stage: covers turned in perspective, captions, arrows, scene layers and a
 * spinning box with picture faces. Costly drawing is kept: a cover's effect holds the widget's
 * flat picture and its turned one, and the box holds one picture for each distinct face, so a new
 * angle projects them again without repainting the content. Setters such as setTurn and setPose
 * compare with what they hold and repaint on a difference. A change inside a cover has to reach
 * changed(), and the box needs setFaces before a pose has anything to show.
 */
#include "ui/screens/cabinet/cabinet_stage_parts.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_stage_room.h"
#include "ui/screens/kids/kids_plate_text.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr QRgb kCyan = 0xFF3DF2FF;

QColor partAlpha(QRgb c, double alpha)
{
    return N3::withOpacity(QColor::fromRgba(c), alpha);
}

QFont stageFont(double size, int weight, double spacing = 0)
{
    QFont f;
    // Qt rejects a pixel size of 0 or less, so a size that rounds to nothing at a small scale
    // becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// The text laid out in lines of that width, at most maxLines, the last cut with an ellipsis.
QStringList stageLines(const QString &text, const QFont &font, double width, int maxLines)
{
    // Line breaks and runs of spaces become single spaces, so the wrapping below depends on the
    // width alone.
    const QString plain = text.simplified();
    if (plain.isEmpty() || width <= 0)
        return {};
    if (maxLines <= 1)
        return {QFontMetricsF(font).elidedText(plain, Qt::ElideRight, width)};
    return kidsPlateLines(plain, font, width, maxLines);
}

// Lines centred in the box, each lineHeight high, as a block centred vertically (or from the
// top / up from the bottom).
void drawLines(QPainter &p, const QStringList &lines, const QRectF &box, double lineHeight, Qt::Alignment align)
{
    const double total = lines.size() * lineHeight;
    // Top wins over bottom, and anything else centres the block. Two lines of 20 centred in a box
    // 100 high start at 50 - 20 = 30. A block higher than its box sticks out equally at both ends
    // when centred.
    double y = align & Qt::AlignTop ? box.top() : align & Qt::AlignBottom ? box.bottom() - total : box.center().y() - total / 2;
    const Qt::Alignment h = align & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        p.drawText(QRectF(box.left(), y, box.width(), lineHeight), h | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

// A picture covering the box, centred.
void drawCovering(QPainter &p, const QImage &picture, const QRectF &box)
{
    if (picture.isNull() || box.isEmpty())
        return;
    // The larger ratio fills the box in both directions and lets the other one overflow. A 200 ×
    // 300 picture in a 100 × 200 box has ratios 0.5 and 0.67; it is drawn about 133 × 200 and the
    // clip cuts some 17 from each side.
    const double s = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn = QSizeF(picture.size()) * s;
    p.save();
    // Intersecting keeps a clip the caller has already set, where replacing it would let the
    // picture paint outside.
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), picture);
    p.restore();
}

} // namespace

// The entry in row 3, column 2 makes the divisor w = 1 + perspective × z, so points with a
// positive z shrink. The rotation is multiplied in after it and therefore acts on a point first,
// which gives the perspective its turned depth. With perspective 0.001 and a turn of 30°, a point
// at x = 100 gets z = -50 and w = 0.95: that side looks nearer.
QMatrix4x4 cabinetTurn(double perspective, double radians)
{
    QMatrix4x4 m;
    m(3, 2) = float(perspective);
    if (radians != 0)
        m.rotate(float(radians * 180 / M_PI), 0, 1, 0);
    return m;
}

// Reads from the last step to the first: the centre is moved to the origin, m is applied, and the
// centre is moved back. Without this the turn and its vanishing point would sit at the widget's
// top left corner. Dropping the depth in toTransform loses nothing, because the points mapped are
// flat, with z = 0, and their divisor is kept.
QTransform cabinetTurnAbout(const QMatrix4x4 &m, QPointF centre)
{
    QMatrix4x4 about;
    about.translate(float(centre.x()), float(centre.y()));
    about *= m;
    about.translate(float(-centre.x()), float(-centre.y()));
    return about.toTransform();
}

// ---- CabinetTurnEffect ----

CabinetTurnEffect::CabinetTurnEffect(QMatrix4x4 turn, double opacity, QObject *parent)
    : QGraphicsEffect(parent), m_turn(turn), m_opacity(opacity)
{
}

// A new turn or opacity drops the turned picture and keeps the flat one, so an animation step does
// not render the widget again. The bounding rectangle depends on the turn, so Qt has to be told of
// it as well as of the repaint.
void CabinetTurnEffect::setTurn(const QMatrix4x4 &turn, double opacity)
{
    if (turn == m_turn && opacity == m_opacity)
        return;
    m_turn = turn;
    m_opacity = opacity;
    m_shown = QImage();
    updateBoundingRect();
    update();
}

QTransform CabinetTurnEffect::drawn(QRectF box) const
{
    return cabinetTurnAbout(m_turn, box.center());
}

QRectF CabinetTurnEffect::boundingRectFor(const QRectF &rect) const
{
    // What the turned drawing covers, with a pixel for its antialiased edges: a move repaints
    // that much, not the widget's whole box.
    return cabinetTurnAbout(m_turn, rect.center()).mapRect(rect).adjusted(-1, -1, 1, 1);
}

// Drops both pictures, so the next draw renders the widget anew. This is the call for changed
// content; a changed turn goes through setTurn and a changed overlay through overChanged, which
// both spare the flat picture.
void CabinetTurnEffect::invalidate()
{
    m_picture = CabinetWarpSource();
    m_shown = QImage();
    update();
}

void CabinetTurnEffect::overChanged()
{
    m_shown = QImage();
    update();
}

// Works in up to three steps: take the widget's flat picture if none is kept, turn it into m_shown
// at the device's resolution, then copy m_shown. Later draws with the same turn and pixel ratio do
// the copy alone. Two cases leave early without filling m_shown: a picture that only moves by
// whole pixels, and one too large to keep.
void CabinetTurnEffect::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    // The source rectangle is compared too, since a resized widget would otherwise be shown with a
    // picture of its old size and turned about its old centre.
    if (m_picture.isNull() || source != m_pictureOf) {
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
        m_picture = CabinetWarpSource(picture.toImage());
        m_pictureRatio = picture.devicePixelRatio();
        m_pictureOf = source;
        m_shown = QImage();
    }
    if (m_picture.isNull())
        return;
    // A point of the picture, in its pixels (its border at −1), where it lies in the widget.
    const QTransform placed = QTransform::fromScale(1 / m_pictureRatio, 1 / m_pictureRatio)
                              * QTransform::fromTranslate(m_offset.x(), m_offset.y());
    const QRectF picture(QPointF(-1, -1), QSizeF(m_picture.bordered().size()));
    const QTransform turn = cabinetTurnAbout(m_turn, source.center());
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // QTransform products apply from left to right: picture pixels to widget units, then the turn,
    // then device pixels.
    const QTransform onDevice = placed * turn * QTransform::fromScale(dpr, dpr);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-3; };
    // At a ratio of 2 the picture is scaled by 1/2 and then by 2, which leaves a pure move; an
    // offset of 10.5 becomes 21 whole pixels and passes. A picture taken at another ratio than the
    // painter's keeps a scale and fails the test. Opacity must be exactly 1, because this branch
    // does not apply it.
    if (m_opacity == 1 && onDevice.type() <= QTransform::TxTranslate && whole(onDevice.dx()) && whole(onDevice.dy())) {
        // Not turned: the picture lands on whole pixels and is copied as it is, what lies over
        // it drawn after.
        m_shown = QImage();
        painter->save();
        painter->translate(turn.dx(), turn.dy());
        painter->drawImage(QRectF(placed.map(picture.topLeft()), picture.size() / m_pictureRatio), m_picture.bordered());
        // The overlay is painted in the widget's coordinates here, as in the two branches below,
        // so one function serves all three.
        if (m_over) {
            painter->setRenderHint(QPainter::Antialiasing);
            m_over(*painter);
        }
        painter->restore();
        return;
    }
    // A widget moved to a screen with another pixel ratio needs a new turned picture even though
    // its turn is the same.
    if (m_shown.isNull() || m_shown.devicePixelRatioF() != dpr) {
        const QRectF turned = turn.mapRect(placed.mapRect(picture));
        // A perspective divisor near zero throws corners very far out. The limit is in device
        // pixels, so at a ratio of 2 it is reached at 8192 widget units, and it stops a huge image
        // from being allocated below.
        if (!turned.isValid() || std::max(turned.width(), turned.height()) * dpr > 16384) {
            // A turn that throws the widget far out: drawn directly, as nothing worth keeping.
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setOpacity(painter->opacity() * m_opacity);
            painter->setTransform(turn, true);
            // Kept before the picture's own placement is added, so that the overlay is turned but
            // not scaled from picture pixels.
            const QTransform over = painter->transform();
            painter->setTransform(placed, true);
            painter->drawImage(picture.topLeft(), m_picture.bordered());
            painter->setTransform(over);
            if (m_over)
                m_over(*painter);
            painter->restore();
            return;
        }
        // Rounding outwards to whole units keeps the antialiased edges inside the kept picture and
        // lets its corner be placed exactly later.
        const QRect bounds = turned.toAlignedRect();
        m_shown = QImage((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_shown.fill(Qt::transparent);
        m_shownAt = QPointF(bounds.topLeft());
        // The extra shift brings the corner of the bounds to the image's own 0, 0. It is
        // multiplied by dpr because onDevice already ends in device pixels.
        m_picture.draw(m_shown, onDevice * QTransform::fromTranslate(-m_shownAt.x() * dpr, -m_shownAt.y() * dpr), m_opacity,
                       m_shown.rect());
        // Set only after the turn has been drawn, whose matrix already holds the scale. From here
        // on the image counts in widget units, which the overlay's painter and the final drawImage
        // rely on.
        m_shown.setDevicePixelRatio(dpr);
        if (m_over) {
            QPainter p(&m_shown);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-m_shownAt);
            // Combining puts the turn before the shift set above: a point is turned in the widget
            // first and then moved into the image.
            p.setTransform(turn, true);
            p.setOpacity(m_opacity);
            m_over(p);
        }
    }
    painter->drawImage(m_shownAt, m_shown);
}

// The function runs inside draw, at each new rendering of the turned picture or in the branches
// that keep none. The effect cannot see the values it reads, so whoever changes them has to call
// overChanged.
void CabinetTurnEffect::setOver(std::function<void(QPainter &)> over)
{
    m_over = std::move(over);
    overChanged();
}

// ---- CabinetStageSlot ----

// What lies over the case, drawn by the turn after the case's kept picture, so that dimming a
// cover or lighting its ring keeps the picture.
struct CabinetStageSlot::Over
{
    Look look = Look::cover;
    bool dimmed = false;
    bool ring = false;
    QRgb glow = 0;
    QRgb accent = 0;

    // A ghost gets its glass and outline and returns, so dimmed and ring have no effect on it. For
    // other looks the dimming comes first, which leaves the ring at full strength on a dimmed
    // cover.
    void paint(QPainter &p, const QRectF &box) const
    {
        const double u = Ui::scale();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (look == Look::ghost) {
            QLinearGradient glass(box.topLeft(), box.bottomLeft());
            glass.setColorAt(0, partAlpha(kCyan, 0.2));
            glass.setColorAt(1, partAlpha(accent, 0.1));
            p.fillRect(box, glass);
            p.setPen(QPen(partAlpha(kCyan, 0.75), 1.5));
            p.setBrush(Qt::NoBrush);
            // Half of the 1.5 wide pen, so the whole line stays inside the box.
            p.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
            p.restore();
            return;
        }
        const double radius = 7 * u;
        if (dimmed) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(0x8A000000));
            p.drawRoundedRect(box, radius, radius);
        }
        if (ring) {
            const double w = 3 * u;
            p.setPen(QPen(QColor::fromRgba(glow), w));
            p.setBrush(Qt::NoBrush);
            // Insetting the line by half its width and shrinking the radius by the same amount
            // makes its outer edge follow the box's corners: at u = 1 the line runs 1.5 inside
            // with a radius of 5.5, and its outer edge has the radius 7.
            p.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
        }
        p.restore();
    }
};

CabinetStageSlot::CabinetStageSlot(const MediaItem &item, double width, double margin, Look look, std::function<void()> open,
                                   QWidget *parent)
    : QWidget(parent), m_width(width), m_look(look)
{
    FocusTile::markHost(this);
    // Taps reach the stage, which finds the cover under them as drawn.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const double height = 1.5 * width;
    // The margin goes on all four sides and gives a turned cover room around its case: a width of
    // 100 with a margin of 20 makes a slot of 140 × 190.
    setFixedSize(QSizeF(width + 2 * margin, height + 2 * margin).toSize());
    m_case = new CabinetCase(item, width, CabinetSkin::byId(QStringLiteral("walnut")), std::move(open), this);
    m_case->setObjectName(QStringLiteral("cabinet-cover-") + item.key());
    m_case->setFocusPolicy(Qt::NoFocus);
    m_case->move(QPointF(margin, margin).toPoint());
    m_over = std::make_unique<Over>();
    m_over->look = look;
    // setGraphicsEffect below takes ownership. The other methods cast graphicsEffect() to this
    // class without a check of its type, so no other kind of effect may be installed on the slot.
    auto *turn = new CabinetTurnEffect(QMatrix4x4(), 1);
    // The case's geometry is read at each drawing, so the overlay follows the case and leaves the
    // margin free.
    turn->setOver([this](QPainter &p) { m_over->paint(p, QRectF(m_case->geometry())); });
    setGraphicsEffect(turn);
    // The case's look is made in the slot when it is first shown.
    QTimer::singleShot(0, this, [this] { changed(); });
    // The kept picture follows the cover's arrival and its fade.
    connect(m_case->cover(), &NetImage::finished, this, [this] { changed(); });
    // The animation is looked up once, so it has to be a child of the cover by now for its steps
    // to refresh the kept picture.
    if (auto *fade = m_case->cover()->findChild<QVariantAnimation *>())
        connect(fade, &QVariantAnimation::valueChanged, this, [this] { changed(); });
}

void CabinetStageSlot::changed()
{
    if (auto *effect = static_cast<CabinetTurnEffect *>(graphicsEffect()))
        effect->invalidate();
}

// Defined here, where Over is a complete type, because the unique_ptr has to be able to delete it.
CabinetStageSlot::~CabinetStageSlot() = default;

void CabinetStageSlot::setTurn(const QMatrix4x4 &turn, double opacity)
{
    static_cast<CabinetTurnEffect *>(graphicsEffect())->setTurn(turn, opacity);
}

// Gives the case's outline as it is drawn, in the parent's coordinates. The turn is about the
// slot's centre, so the corners are mapped in the slot's own coordinates first and moved by its
// position last; the other order would turn them about the wrong point.
QPolygonF CabinetStageSlot::shownCase() const
{
    const QRectF box(rect());
    QPolygonF shown(QRectF(m_case->geometry()));
    if (auto *effect = static_cast<CabinetTurnEffect *>(graphicsEffect()))
        shown = effect->drawn(box).map(shown);
    return shown.translated(QPointF(pos()));
}

// Call this instead of writing to m_over directly: the turned picture has the old overlay painted
// into it and has to be dropped along with the change.
void CabinetStageSlot::setOver(bool dimmed, bool ring, QRgb glow, QRgb accent)
{
    m_dimmed = dimmed;
    m_ring = ring;
    if (m_over->dimmed == dimmed && m_over->ring == ring && m_over->glow == glow && m_over->accent == accent)
        return;
    m_over->dimmed = dimmed;
    m_over->ring = ring;
    m_over->glow = glow;
    m_over->accent = accent;
    static_cast<CabinetTurnEffect *>(graphicsEffect())->overChanged();
}

// ---- CabinetStageText ----

CabinetStageText::CabinetStageText(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Shared by needed() and paintEvent, so that the measured height and the painted text use the same
// font.
QFont CabinetStageText::font() const
{
    return stageFont(m_look.size, m_look.weight);
}

void CabinetStageText::set(const QString &text, const Look &look)
{
    // These fields decide whether anything is stored at all. A new field of the look that affects
    // painting has to be compared here too, or a change in it alone would be ignored.
    if (text == m_text && look.colour == m_look.colour && look.size == m_look.size && look.weight == m_look.weight
        && look.lines == m_look.lines)
        return;
    m_text = text;
    m_look = look;
    update();
}

// For several lines this is the room for the full number allowed, even if the text takes fewer.
// The line height is a factor of the font size: two lines at 1.2 and size 20 need 48. A single
// line ignores the factor and takes the font's own height.
double CabinetStageText::needed() const
{
    const QFontMetricsF metrics(font());
    return m_look.lines <= 1 ? metrics.height() : m_look.lines * m_look.lineHeight * m_look.size;
}

void CabinetStageText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    p.setFont(f);
    p.setPen(QColor::fromRgba(m_look.colour));
    const QStringList lines = stageLines(m_text, f, width(), m_look.lines);
    // A single line gets the widget's whole height and is centred in it, however high the widget
    // is.
    const double lineHeight = m_look.lines <= 1 ? height() : m_look.lineHeight * m_look.size;
    drawLines(p, lines, QRectF(rect()), lineHeight, Qt::AlignCenter);
}

// ---- CabinetStageArrow ----

CabinetStageArrow::CabinetStageArrow(bool next, QWidget *parent) : QAbstractButton(parent), m_next(next)
{
    // A click on an arrow leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(next ? QStringLiteral("cabinet-stage-next") : QStringLiteral("cabinet-stage-previous"));
    setToolTip(Luro::tr(next ? QStringLiteral("Next") : QStringLiteral("Previous")));
    setAccessibleName(toolTip());
    const int side = int(std::ceil(Ui::u(44)));
    setFixedSize(side, side);
}

QSize CabinetStageArrow::sizeHint() const
{
    return size();
}

void CabinetStageArrow::paintEvent(QPaintEvent *)
{
    const double u = Ui::scale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xCC12161C));
    p.drawEllipse(QRectF(rect()));
    const QPointF c = QRectF(rect()).center();
    const double s = 5 * u;
    // 1 points right and -1 left. The next arrow points right in a left-to-right layout and left
    // in a right-to-left one; the previous arrow does the opposite in both.
    const double dir = m_next == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(c + QPointF(-dir * s / 2, -s));
    chevron.lineTo(c + QPointF(dir * s / 2, 0));
    chevron.lineTo(c + QPointF(-dir * s / 2, s));
    p.setPen(QPen(QColor::fromRgba(0xFFF2F4F7), 2.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

// ---- HoloSceneLayer ----

HoloSceneLayer::HoloSceneLayer(QWidget *parent) : PaintedLayer(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoloSceneLayer::setScene(const HoloScene &scene, QSizeF canvas, QPointF origin)
{
    // Compared before the members are overwritten. The new scene is stored even when no repaint is
    // needed, so later comparisons are made with the latest one.
    const bool again = scene.shouldRepaint(m_scene) || canvas != m_canvas || origin != m_origin;
    m_scene = scene;
    m_canvas = canvas;
    m_origin = origin;
    if (again)
        invalidate();
}

void HoloSceneLayer::paintLayer(QPainter &painter, QSizeF)
{
    // The scene is laid out for the whole canvas and this layer shows a part of it. With an origin
    // of (0, 200), a point at y = 250 on the canvas lands at y = 50 here.
    painter.translate(-m_origin);
    m_scene.paint(painter, m_canvas);
}

// ---- HoloMotionLayer ----

HoloMotionLayer::HoloMotionLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoloMotionLayer::setScene(const HoloScene &scene)
{
    const bool again = scene.shouldRepaint(m_scene);
    m_scene = scene;
    if (again) {
        // The region kept from the old scene says nothing about where the new one paints, so the
        // next tick has to cover the whole layer as well.
        m_drawn = QRegion(rect());
        update();
    }
}

void HoloMotionLayer::tick()
{
    // What was drawn at the last tick goes, what is drawn now comes.
    const QRegion now = m_scene.drawnNow(QSizeF(size()));
    // The union with the last region clears what has moved away. It relies on drawnNow covering
    // whatever the scene paints; a part left out would stay behind on screen.
    update(now + m_drawn);
    m_drawn = now;
}

void HoloMotionLayer::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setClipRegion(event->region());
    m_scene.paint(p, QSizeF(size()));
    ++m_paints;
}

// ---- HoloBackdrop ----

HoloBackdrop::HoloBackdrop(QWidget *parent) : PaintedLayer(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the area behind such a widget, so each pixel has to be painted. The opaque
    // gradient that paintLayer lays down first sees to that, and its colours must keep full alpha.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HoloBackdrop::setRoom(const HoloScene &room, QSizeF area)
{
    const bool again = room.shouldRepaint(m_room) || area != m_area;
    m_room = room;
    m_area = area;
    if (again)
        invalidate();
}

void HoloBackdrop::setLook(const Look &look)
{
    if (look == m_look)
        return;
    m_look = look;
    invalidate();
}

void HoloBackdrop::setPicture(const QImage &picture)
{
    // The key identifies the image data and costs nothing to compare. Two separately loaded images
    // with equal pixels count as different and cause one extra repaint.
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    invalidate();
}

void HoloBackdrop::paintEvent(QPaintEvent *event)
{
    stageCopyOpaque(this, layer(), event->rect());
}

// Paints from back to front: the gradient, the scene picture, the room, then the accent line,
// which therefore stays visible over all of them. Without a scene the gradient takes its other
// colour and the picture is left out.
void HoloBackdrop::paintLayer(QPainter &p, QSizeF size)
{
    const double W = size.width(), H = size.height();
    QRadialGradient fill(QPointF(W / 2, H), 1.2 * std::min(W, H));
    fill.setColorAt(0, QColor::fromRgba(m_look.scene ? 0xFF0A0E16 : 0xFF1D0A33));
    fill.setColorAt(1, QColor::fromRgba(0xFF05060A));
    p.fillRect(QRectF(0, 0, W, H), fill);
    if (m_look.scene && !m_picture.isNull()) {
        p.save();
        // The plate may reach below the line; the picture is cut there, or at the bottom edge when
        // there is no line.
        p.setClipRect(QRectF(0, 0, W, m_look.lineY.value_or(H)), Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(m_look.plate, m_picture);
        p.restore();
    }
    if (!m_area.isEmpty())
        m_room.paint(p, m_area);
    if (m_look.lineY) {
        p.setPen(QPen(partAlpha(m_look.accent, 0.4), 1, Qt::SolidLine, Qt::FlatCap));
        // The half unit puts the centre of a 1 wide line in the middle of a pixel row when the
        // line's y is whole; on the boundary it would cover two rows by half.
        p.drawLine(QPointF(0, *m_look.lineY + 0.5), QPointF(W, *m_look.lineY + 0.5));
    }
}

// ---- HoloBox ----

HoloBox::HoloBox(QWidget *parent) : QWidget(parent), m_front(new NetImage(this)), m_back(new NetImage(this))
{
    setObjectName(QStringLiteral("cabinet-hologram"));
    // The two images serve only to load pictures. They stay hidden at first 1 × 1 in size, and the
    // box paints what they hold onto its own faces.
    for (NetImage *image : {m_front, m_back}) {
        image->setAttribute(Qt::WA_DontShowOnScreen);
        image->hide();
        image->setGeometry(0, 0, 1, 1);
        // A picture in is drawn again on its own face alone.
        const int face = image == m_front ? 0 : 1;
        connect(image, &NetImage::finished, this, [this, face](bool ok) {
            if (!ok)
                return;
            // The signature records only whether there is a picture, so replacing one picture with
            // another would leave it equal. Clearing it forces this face to be painted again. A
            // failed load leaves the face as it is.
            m_facesFor[face].clear();
            renderFaces();
            update();
        });
    }
}

bool HoloBox::hasFrontPicture() const
{
    return m_front->hasPicture();
}

bool HoloBox::hasBackPicture() const
{
    return m_back->hasPicture();
}

// The decode width is in device pixels: a face 150 wide at a ratio of 2 asks for 300. The faces
// are rendered at once, with plain fallbacks where a picture is still to come; the finished signal
// then repaints the face concerned.
void HoloBox::setFaces(Faces faces)
{
    m_faces = std::move(faces);
    const double dpr = devicePixelRatioF();
    m_front->setGeometry(0, 0, std::max(1, int(m_faces.bw)), std::max(1, int(m_faces.bh)));
    m_back->setGeometry(m_front->geometry());
    m_front->setDecodeWidth(std::max(1, int(std::lround(m_faces.bw * dpr))));
    m_back->setDecodeWidth(std::max(1, int(std::lround(m_faces.bw * dpr))));
    m_front->setUrl(m_faces.item.icon().value_or(QString()));
    m_back->setUrl(m_faces.backPicture);
    renderFaces();
}

void HoloBox::setPose(double angle, double eased)
{
    if (angle == m_angle && eased == m_eased)
        return;
    // Has to be read before the new pose is stored. Repainting the new area alone would leave
    // traces of the old pose; the 2 units around it allow for soft edges.
    const QRectF before = facesBounds();
    m_angle = angle;
    m_eased = eased;
    update(before.united(facesBounds()).toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRectF HoloBox::facesBounds() const
{
    QRectF bounds;
    for (int face = 0; face < 4; ++face) {
        const double w = face >= 2 ? m_faces.bd : m_faces.bw;
        bounds = bounds.united(faceTransform(face).mapRect(QRectF(-w / 2, -m_faces.bh / 2, w, m_faces.bh)));
    }
    return bounds.intersected(QRectF(rect()));
}

// Returns a face's picture without the one-pixel border kept for turning, which is why the copy
// starts at (1, 1). Both edges share picture 2, and the clamp also sends face 3 there.
QPixmap HoloBox::face(int which) const
{
    const CabinetWarpSource &source = m_sources[std::clamp(which, 0, 2)];
    if (source.isNull())
        return QPixmap();
    QPixmap picture = QPixmap::fromImage(source.bordered().copy(QRect(QPoint(1, 1), source.size())));
    picture.setDevicePixelRatio(devicePixelRatioF());
    return picture;
}

qint64 HoloBox::faceBytes() const
{
    qint64 bytes = m_scratch.sizeInBytes();
    for (const CabinetWarpSource &source : m_sources)
        bytes += source.bytes();
    return bytes;
}

void HoloBox::renderFaces()
{
    // Each face is painted again only when what it shows changed: the edge shows no title, and
    // the front and back faces each their own picture.
    const Faces &f = m_faces;
    // Every signature begins with this part. A value that paintFace starts to use has to join the
    // matching signature, or the face would keep its old picture when that value changes.
    const QString look = QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(f.bw).arg(f.bh).arg(f.bd).arg(f.u).arg(f.focused).arg(f.accent)
                             .arg(devicePixelRatioF());
    const QString title = look + QLatin1Char('|') + f.item.key() + QLatin1Char('|') + f.item.name();
    const QString signatures[3] = {title + QLatin1Char('|') + QString::number(m_front->hasPicture()),
                                   title + QLatin1Char('|') + f.backPicture + QLatin1Char('|') + QString::number(m_back->hasPicture()),
                                   look};
    bool painted = false;
    for (int which = 0; which < 3; ++which) {
        if (signatures[which] == m_facesFor[which])
            continue;
        m_facesFor[which] = signatures[which];
        m_sources[which] = CabinetWarpSource(paintFace(which, which == 2 ? f.bd : f.bw));
        painted = true;
    }
    if (!painted)
        return;
    // Counts passes in which something was painted, not single faces.
    ++m_faceRenders;
    update();
}

// Paints one flat face: 0 is the front, 1 the back, and anything else the edge shared by both
// sides. The image has device pixels but is drawn on in widget units: a face of 100 × 150 at a
// ratio of 1.5 becomes 150 × 225 pixels. Tint and border come last and go over each kind of face.
QImage HoloBox::paintFace(int which, double width) const
{
    const Faces &f = m_faces;
    const double u = f.u, bh = f.bh;
    const double dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(width, bh) * dpr).toSize();
    if (pixels.isEmpty())
        return QImage();
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(0, 0, width, bh);
    const QString title = cleanTitle(f.item.name()).title;
    const QString boxSet = Luro::tr(QStringLiteral("BOX SET"));
    if (which == 0) {
        if (m_front->hasPicture()) {
            drawCovering(p, m_front->picture(), box);
        } else {
            p.fillRect(box, QColor::fromRgba(0xFF14212B));
            const QFont font = stageFont(14 * u, 900);
            p.setFont(font);
            p.setPen(Qt::white);
            const QRectF inner = box.adjusted(6 * u, 6 * u, -6 * u, -6 * u);
            drawLines(p, stageLines(title, font, inner.width(), 4), inner, QFontMetricsF(font).height(), Qt::AlignCenter);
        }
        // The band grows with the box but has a floor. At u = 1 a box 400 high gets 0.055 × 400 =
        // 22, and one below about 255 high gets 14.
        const double band = std::max(14 * u, 0.055 * bh);
        p.fillRect(QRectF(0, 0, width, band), QColor::fromRgba(0xE817202A));
        p.setFont(stageFont(std::max(8 * u, 0.018 * bh), 800, 2));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, width, band), Qt::AlignCenter | Qt::TextSingleLine, boxSet);
    } else if (which == 1) {
        QLinearGradient base(box.topLeft(), box.bottomRight());
        base.setColorAt(0, QColor::fromRgba(0xFF24333B));
        base.setColorAt(1, QColor::fromRgba(0xFF0A1018));
        p.fillRect(box, base);
        if (m_back->hasPicture())
            drawCovering(p, m_back->picture(), box);
        else
            p.fillRect(box, QColor::fromRgba(0xFF14212B));
        // Darkens the top and bottom, where the two texts lie, so they stay readable over a bright
        // picture; the middle is left clear.
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, QColor::fromRgba(0x8C000000));
        shade.setColorAt(0.5, Qt::transparent);
        shade.setColorAt(1, QColor::fromRgba(0xE6000000));
        p.fillRect(box, shade);
        p.setFont(stageFont(9 * u, 800, 2));
        p.setPen(QColor::fromRgba(kCyan));
        const QString kind = f.item.kind() == MediaKind::series ? boxSet : Luro::tr(QStringLiteral("FILM"));
        p.drawText(box.adjusted(10 * u, 10 * u, -10 * u, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, kind);
        const QFont font = stageFont(16 * u, 900);
        p.setFont(font);
        p.setPen(Qt::white);
        // The title is set from the bottom up, so a single line rests at the lower edge and a
        // second one pushes the first upwards.
        const QRectF inner = box.adjusted(10 * u, 0, -10 * u, -12 * u);
        drawLines(p, stageLines(title, font, inner.width(), 2), inner, QFontMetricsF(font).height(),
                  Qt::AlignLeft | Qt::AlignBottom);
    } else {
        QLinearGradient edge(box.topLeft(), box.topRight());
        edge.setColorAt(0, QColor::fromRgba(0xFF172730));
        edge.setColorAt(0.5, partAlpha(kCyan, 0.38));
        edge.setColorAt(1, QColor::fromRgba(0xFF10151E));
        p.fillRect(box, edge);
        const QFont font = stageFont(8 * u, 700, 2);
        p.save();
        p.setFont(font);
        p.setPen(QColor::fromRgba(0xB3FFFFFF));
        const double length = QFontMetricsF(font).horizontalAdvance(boxSet);
        const double thick = QFontMetricsF(font).height();
        // Moves to the middle of the edge and turns the axes by a quarter, so the text runs
        // downwards. The rectangle reaches half the text's height to either side of the new axis,
        // which centres it across the edge.
        p.translate(width / 2, 12 * u);
        p.rotate(90);
        p.drawText(QRectF(0, -thick / 2, length + 4, thick), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, boxSet);
        p.restore();
    }
    QLinearGradient over(box.topLeft(), box.bottomRight());
    over.setColorAt(0, partAlpha(kCyan, 0.09));
    over.setColorAt(1, partAlpha(f.accent, 0.14));
    p.fillRect(box, over);
    const double border = f.focused ? 3.2 : 1.3;
    const QColor line = f.focused ? N3::mix(QColor::fromRgba(kCyan), Qt::white, 0.6) : partAlpha(kCyan, 0.82);
    p.setPen(QPen(line, border));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    return picture;
}

// Each call multiplies on the right, so a point passes through the steps from last to first:
// placed on the box's side, spun by m_angle, tilted by about 8°, put in perspective, enlarged, and
// moved to the widget's centre. The front lies at a negative z, where the divisor is below 1: with
// bd = 34, no spin and no tilt it is 1 - 0.0013 × 17 = 0.978, so the front looks about 2% larger.
QTransform HoloBox::faceTransform(int face) const
{
    const Faces &f = m_faces;
    const QPointF c = QRectF(rect()).center();
    QMatrix4x4 m;
    m.translate(float(c.x()), float(c.y()));
    // m_eased = 1 makes the box 22% larger about the widget's centre, because the scale acts
    // before the move there.
    const float grow = float(1 + 0.22 * m_eased);
    m.scale(grow, grow);
    QMatrix4x4 perspective;
    perspective(3, 2) = 0.0013f;
    m *= perspective;
    m.rotate(float(-0.14 * 180 / M_PI), 1, 0, 0);
    m.rotate(float(m_angle * 180 / M_PI), 0, 1, 0);
    switch (face) {
    case 0:
        m.translate(0, 0, float(-f.bd / 2));
        break;
    case 1:
        m.translate(0, 0, float(f.bd / 2));
        // The half turn makes the back read the right way round when seen from behind.
        m.rotate(180, 0, 1, 0);
        break;
    case 2:
        m.translate(float(-f.bw / 2), 0, 0);
        m.rotate(90, 0, 1, 0);
        break;
    default:
        m.translate(float(f.bw / 2), 0, 0);
        m.rotate(90, 0, 1, 0);
        break;
    }
    return m.toTransform();
}

void HoloBox::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const double a = m_angle;
    const bool frontFaces = std::cos(a) >= 0;
    const bool rightFirst = std::sin(a) >= 0;
    const int order[4] = {frontFaces ? 1 : 0, rightFirst ? 3 : 2, rightFirst ? 2 : 3, frontFaces ? 0 : 1};
    const auto faceBox = [this](int face) {
        const double w = face >= 2 ? m_faces.bd : m_faces.bw;
        return QRectF(-w / 2, -m_faces.bh / 2, w, m_faces.bh);
    };
    // A face turned to the viewer keeps the winding of its corners on screen; one turned away is
    // seen mirrored. The right edge is the exception: it has the left edge's turn, so its picture
    // faces inwards and shows mirrored from outside. The faces turned away lie behind the others, and the front and back faces
    // are opaque, so they can only show through the see-through middle of an edge face turned to
    // the viewer: they are drawn there alone, which spares the most costly projective draws.
    QPolygonF shown[4];
    bool facing[4];
    bool throughEdges = false;
    for (int face = 0; face < 4; ++face) {
        shown[face] = faceTransform(face).map(QPolygonF(faceBox(face)));
        double twice = 0;
        for (int i = 0; i < 4; ++i) {
            const QPointF a = shown[face].at(i), b = shown[face].at((i + 1) % 4);
            // Sums up twice the signed area. With y pointing down, corners going clockwise give a
            // positive sum: an unturned face of 10 × 20 gives 400 and its mirror image -400. A
            // face seen exactly edge on gives 0 and counts as turned away.
            twice += a.x() * b.y() - b.x() * a.y();
        }
        facing[face] = face == 3 ? twice < 0 : twice > 0;
        throughEdges = throughEdges || (face >= 2 && facing[face]);
    }
    // The faces are turned into one picture of the part of the box repainted, in device pixels,
    // back to front, then drawn at once.
    const double dpr = devicePixelRatioF();
    const QRect area = event->rect() & facesBounds().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return;
    // Rounded outwards to whole device pixels, since at a ratio of 1.5 a unit such as 3 falls on
    // 4.5, between two pixels.
    const QRect pixels = QRectF(QRectF(area).topLeft() * dpr, QSizeF(area.size()) * dpr).toAlignedRect();
    // The buffer grows in either direction and never shrinks here, so a spinning box does not
    // allocate an image for each frame.
    if (m_scratch.width() < pixels.width() || m_scratch.height() < pixels.height())
        m_scratch = QImage(pixels.size().expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
    // A view of the buffer's own memory with the buffer's line length, not a copy. The buffer must
    // not be replaced while the view is in use. Clearing the view wipes just the part needed for
    // this repaint.
    QImage turned(m_scratch.bits(), pixels.width(), pixels.height(), m_scratch.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    const QTransform onScratch = QTransform::fromScale(dpr, dpr) * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    for (const int face : order) {
        const CabinetWarpSource &picture = m_sources[face >= 2 ? 2 : face];
        if (picture.isNull())
            continue;
        // With no edge turned to the viewer, the opaque front or back hides the faces turned away
        // completely.
        if (!facing[face] && !throughEdges)
            continue;
        const QRectF box = faceBox(face);
        // Goes from picture pixels to the face's box, through the face's turn, and on to the
        // buffer. A picture 300 pixels wide on a face 150 wide is first scaled by 0.5.
        const QTransform toScratch = QTransform::fromScale(box.width() / picture.size().width(), box.height() / picture.size().height())
                                     * QTransform::fromTranslate(box.left(), box.top()) * faceTransform(face) * onScratch;
        if (facing[face]) {
            picture.draw(turned, toScratch, 1, turned.rect());
            continue;
        }
        for (int edge = 2; edge < 4; ++edge) {
            if (facing[edge])
                picture.draw(turned, toScratch, 1, turned.rect(), onScratch.map(shown[edge]));
        }
    }
    // The matrices above count in the buffer's pixels, so the ratio is set only now. Dividing the
    // corner by it then lands each buffer pixel on one device pixel.
    turned.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(pixels.topLeft()) / dpr, turned);
}

void HoloBox::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores a press by default and would pass it on to the parent. Accepting it keeps
    // the gesture here, so the release arrives at this widget.
    event->accept();
}

void HoloBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap counts when the left button is released inside the widget, so dragging out before
    // letting go cancels it. The test uses the widget's whole rectangle, not the drawn outline of
    // the box.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    event->accept();
}
