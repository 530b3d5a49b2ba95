/*
 * Paints the group rows, title rows and cards, shelf covers and plank from plain look values
 * handed in by their setters. A setter stores its look, drops the kept drawing and asks for a
 * repaint; the paint event then goes through VodKeptDrawing, which runs paintFace when the drawing
 * was dropped, the size changed or the stamp differs, and otherwise copies the pixmap. Pictures
 * arrive later through VodPicture, which just updates its owner, so title and cover faces pass the
 * image's cache key as the stamp. A theme change drops the drawings too. The plank keeps no
 * drawing and paints itself directly.
 */
#include "ui/screens/films/vod_cascade_faces.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The clip stays on the painter, so callers wrap this in save() and restore(). Intersecting keeps
// a clip that was already set in force.
void vodRoundedClip(QPainter &painter, const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.setClipPath(path, Qt::IntersectClip);
}

void vodBorder(QPainter &painter, const QRectF &box, qreal radius, const QColor &colour, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    // A pen is centred on its path, so the path moves in by half the width to keep the whole
    // stroke inside the box. With a width of 3 and a radius of 14 the path is inset by 1.5 and its
    // radius becomes 12.5, which keeps the outer edge on the original curve.
    const qreal half = width / 2;
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half),
                            std::max<qreal>(0, radius - half));
    painter.restore();
}

ClampedText vodText(const QString &text, qreal size, int weight, int lines, qreal lineHeight)
{
    return ClampedText{text, Layout::textFont(size, weight), lines, lineHeight};
}

// A row's decoration over its whole box, drawn from its kept picture.
void vodDecoration(QPainter &painter, const CascadeDecoration &decoration, QSize box)
{
    // When called from a paintFace the device is the kept pixmap, which carries the face's pixel
    // ratio, so the decoration is fetched at the resolution it will be shown in.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(QPointF(0, 0), decoration.picture(box, dpr));
}

// Drops a face's kept drawing when the theme changes.
void vodFollowTheme(QWidget *face, VodKeptDrawing &drawn)
{
    // The face is the connection's context object, so the connection ends with it. That matters
    // because the lambda holds a reference to a drawing that is a member of that face. Without a
    // current theme state nothing is connected.
    if (ThemeState *theme = ThemeState::current())
        QObject::connect(theme, &ThemeState::changed, face, [face, &drawn] {
            drawn.drop();
            face->update();
        });
}

} // namespace

void VodKeptDrawing::paint(QWidget &face, qint64 stamp, const std::function<void(QPainter &)> &draw)
{
    const qreal dpr = face.devicePixelRatioF();
    // The same rounded multiplication is used here and when the pixmap is made, so a fractional
    // ratio does not look like a resize at each paint: a face of 101 by 50 at 1.5 gives 152 by 75
    // both times. The ratio is compared as well, since a change of it alters how the drawing must
    // be scaled.
    const bool resized = m_picture.size() != face.size() * dpr || m_picture.devicePixelRatio() != dpr;
    if (!m_current || resized || stamp != m_stamp) {
        if (resized || m_picture.isNull()) {
            m_picture = QPixmap(face.size() * dpr);
            m_picture.setDevicePixelRatio(dpr);
        }
        // A new pixmap has undefined contents and a reused one still holds the last drawing. Both
        // must be cleared, because rounded corners and translucent parts do not cover what lies
        // below them.
        m_picture.fill(Qt::transparent);
        // This painter lives to the end of the block, so it has let go of the pixmap before the
        // pixmap is copied to the face. The pixel ratio set above lets the callback draw in
        // logical coordinates.
        QPainter painter(&m_picture);
        draw(painter);
        m_stamp = stamp;
        m_current = true;
    }
    // Opens a painter on the widget itself, so paint() has to be called from the face's paint
    // event.
    QPainter p(&face);
    p.drawPixmap(0, 0, m_picture);
}

Glyph VodPalette::kindGlyph(MediaKind kind)
{
    return Glyph{kind == MediaKind::series ? QStringLiteral("tv") : QStringLiteral("movie")};
}

QLinearGradient VodPalette::shade(const QRectF &box, std::initializer_list<std::pair<qreal, qreal>> stops)
{
    // Runs straight down the left edge, so the colour depends on the height alone. An opacity of
    // 0.40 becomes an alpha of 102 and 0.95 becomes 242.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    for (const auto &[at, opacity] : stops)
        gradient.setColorAt(at, QColor(0, 0, 0, qRound(opacity * 255)));
    return gradient;
}

QLabel *VodPalette::mutedLabel(const QString &text, const QString &objectName)
{
    // Made without a parent: the caller has to give it one or delete it.
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Layout::textFont(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, of(kMuted));
    label->setPalette(palette);
    return label;
}

// ---- Picture ------------------------------------------------------------------------------------

VodPicture::VodPicture(QWidget *owner) : m_loader(new NetImage(owner))
{
    // The loader stays hidden because it just fetches and holds the image; the owner does the
    // drawing. The owner is also the context of the connection, so no update reaches it once it is
    // gone.
    m_loader->hide();
    QObject::connect(m_loader, &NetImage::finished, owner, [owner] { owner->update(); });
}

void VodPicture::set(const std::optional<QString> &url, QSize size)
{
    // A width of zero, as before the first layout, leaves the loader's size alone. Size and
    // address are each passed on when they differ, so calling set() again with the same values
    // does not ask for the picture again.
    if (size.width() > 0 && m_loader->size() != size)
        m_loader->resize(size);
    const QString address = url.value_or(QString());
    if (m_loader->url() != address)
        m_loader->setUrl(address);
}

bool VodPicture::has() const
{
    return m_loader->hasPicture();
}

QImage VodPicture::picture() const
{
    return m_loader->picture();
}

void VodPicture::paintNoPicture(QPainter &painter, const QRectF &box, qreal radius, MediaKind kind, qreal iconSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VodPalette::of(VodPalette::kPlaceholder));
    painter.drawRoundedRect(box, radius, radius);
    // Without a given icon size the icon takes 36 percent of the shorter side: in a box of 66 by
    // 86 that is about 23.8.
    const qreal icon = iconSize > 0 ? iconSize : std::min(box.width(), box.height()) * 0.36;
    const QRectF iconBox(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon));
    IconGlyphs::paint(painter, iconBox, VodPalette::kindGlyph(kind), VodPalette::of(VodPalette::kMuted));
    painter.restore();
}

void VodPicture::paint(QPainter &painter, const QRectF &box, qreal radius, QPointF alignment, MediaKind kind,
                       qreal iconSize) const
{
    const QImage image = m_loader->picture();
    // The empty box is caught here as well because the scale below would be zero for a box without
    // width and height, and the part is found by dividing by it.
    if (image.isNull() || box.isEmpty()) {
        paintNoPicture(painter, box, radius, kind, iconSize);
        return;
    }
    // Cover fit: the largest part of the picture with the box's shape, placed by the alignment.
    const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
    // An image of 200 by 300 in a box of 66 by 86 gives scales of 0.33 and 0.287. The larger wins,
    // so the part is 200 wide and about 260.6 high, which leaves a slack of 39.4 in height.
    // Alignment 0 takes half of it off the top, 19.7, and −0.5 takes a quarter, 9.85, which keeps
    // more of the upper part.
    const QSizeF part(box.width() / scale, box.height() / scale);
    const QPointF slack(image.width() - part.width(), image.height() - part.height());
    const QRectF source(QPointF(slack.x() * (alignment.x() + 1) / 2, slack.y() * (alignment.y() + 1) / 2), part);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0)
        vodRoundedClip(painter, box, radius);
    painter.drawImage(box, image, source);
    painter.restore();
}

// ---- Group rows -------------------------------------------------------------------------------

VodGroupFace::VodGroupFace(QWidget *parent) : QWidget(parent)
{
    vodFollowTheme(this, m_drawn);
}

void VodGroupFace::set(VodGroupLook look)
{
    m_look = std::move(look);
    // The stamp of this face is constantly 0, so apart from a resize or a new pixel ratio, drop()
    // is what gets a changed look drawn.
    m_drawn.drop();
    update();
}

void VodGroupFace::setLit(bool lit)
{
    m_lit = lit;
    m_drawn.drop();
    update();
}

void VodGroupFace::paintEvent(QPaintEvent *)
{
    m_drawn.paint(*this, 0, [this](QPainter &p) { paintFace(p); });
}

void VodGroupFace::paintFace(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    CascadeDecoration decoration = Zodovad::row(m_lit, m_look.selected);
    decoration.radius = Ui::u(12);
    vodDecoration(p, decoration, size());
    const qreal pad = Ui::u(14);
    // x and right close in on the text as icons are placed. With a unit of 1, the current group in
    // a row 300 wide has its text start at 14 + 25 + 13 = 52 and end at 286 − 28 = 258, leaving
    // 206 for the name.
    qreal x = box.left() + pad;
    qreal right = box.right() - pad;
    // In phone portrait a group row gives all its width to the name, while the "View" tile keeps
    // its trailing icon. The leading icon is left out there for both.
    const bool icons = !m_look.phonePortrait || m_look.viewTile;
    const QColor accent = VodPalette::of(VodPalette::kAccent);
    if (!m_look.icon.isNull() && !m_look.phonePortrait) {
        const qreal size = Ui::u(m_look.viewTile ? 20 : 25);
        IconGlyphs::paint(p, QRectF(x, box.center().y() - size / 2, size, size), m_look.icon,
                          m_look.current || m_lit || m_look.viewTile ? accent : VodPalette::of(VodPalette::kMuted));
        x += size + Ui::u(m_look.viewTile ? 8 : 13);
    }
    if (!m_look.trailing.isNull() && icons && (m_look.viewTile || m_look.current)) {
        const qreal size = Ui::u(20);
        IconGlyphs::paint(p, QRectF(right - size, box.center().y() - size / 2, size, size), m_look.trailing, accent);
        right -= size + Ui::u(8);
    }
    const QRectF textBox(x, box.top(), std::max<qreal>(0, right - x), box.height());
    ClampedText text = m_look.viewTile ? vodText(m_look.name, 13, QFont::Bold, 1, 1.2)
                       : m_look.phonePortrait ? vodText(m_look.name, 13.5, QFont::Bold, 3, 1.15)
                                              : vodText(m_look.name, 16, QFont::Bold, 1, 1.2);
    if (m_look.viewTile && m_look.phonePortrait) {
        // Shrunk to fit its width.
        const qreal wide = QFontMetricsF(text.font).horizontalAdvance(m_look.name);
        // Text width grows roughly with the pixel size, so the size is cut by the same ratio: 16
        // pixels for a name 120 wide in a box of 90 becomes 12. The result is rounded down so as
        // not to exceed the box, and held at 1 because Qt rejects a pixel size of zero.
        if (wide > textBox.width() && wide > 0)
            text.font.setPixelSize(std::max(1, int(text.font.pixelSize() * textBox.width() / wide)));
    }
    const qreal h = text.height(textBox.width());
    text.paint(p, QRectF(textBox.left(), textBox.center().y() - h / 2, textBox.width(), h),
               VodPalette::of(VodPalette::kText));
}

// ---- Title rows and cards ---------------------------------------------------------------------

VodTitleFace::VodTitleFace(QWidget *parent) : QWidget(parent), m_picture(this)
{
    vodFollowTheme(this, m_drawn);
}

void VodTitleFace::set(VodTitleLook look)
{
    m_look = std::move(look);
    m_drawn.drop();
    // Comes after the look is stored, since load() reads the item and the card flag from it.
    load();
    update();
}

void VodTitleFace::setLit(bool lit)
{
    // An unchanged state keeps the drawing, so repeated calls cost no new painting.
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_drawn.drop();
    update();
}

void VodTitleFace::resizeEvent(QResizeEvent *)
{
    m_drawn.drop();
    // A card's picture fills the whole face, so the size asked of the loader follows each resize.
    load();
}

QRectF VodTitleFace::coverBox() const
{
    if (m_look.card)
        return QRectF(rect());
    // The cover has a fixed size and is centred in the row's height: with a unit of 1, a row 110
    // high puts its top at 12.
    return QRectF(Ui::u(12), (height() - Ui::u(86)) / 2, Ui::u(66), Ui::u(86));
}

void VodTitleFace::load()
{
    // A phone portrait row draws no cover, so none is requested. Cards load theirs in each layout.
    if (!m_look.card && m_look.phonePortrait)
        return;
    m_picture.set(m_look.item.icon(), coverBox().size().toSize());
}

// The stamp is 0 until the picture is there and its cache key afterwards, so its arrival replaces
// the placeholder without a call to drop().
void VodTitleFace::paintEvent(QPaintEvent *)
{
    // The title column scrolls a row per key, and every row it shows is painted again then.
    m_drawn.paint(*this, m_picture.has() ? m_picture.picture().cacheKey() : 0, [this](QPainter &p) { paintFace(p); });
}

void VodTitleFace::paintFace(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const MediaKind kind = m_look.item.kind();
    if (m_look.card) {
        const qreal radius = Ui::u(14);
        // The glow goes down before the picture, which then covers its inner part.
        if (m_lit && !N3::flat()) {
            p.save();
            Shadow::paint(p, box, radius, BoxShadowSpec{VodPalette::of(VodPalette::kAccent, 0.35), {}, Ui::u(14), 0});
            p.restore();
        }
        m_picture.paint(p, box, radius, QPointF(0, -0.5), kind);
        p.save();
        vodRoundedClip(p, box, radius);
        // The picture stays clear down to 35 percent of the height and darkens from there to carry
        // the text: on a card 200 high the shade begins at 70 and reaches an alpha of 102 at 124.
        // The clip keeps the fill out of the rounded corners.
        p.fillRect(box, VodPalette::shade(box, {{0, 0}, {0.35, 0}, {0.62, 0.40}, {1, 0.95}}));
        p.restore();
        const qreal side = Ui::u(12);
        const qreal width = box.width() - 2 * side;
        // The text is stacked from the bottom up, so the facts are placed first and the title
        // rests on them. With a unit of 1, a card 200 high and facts 15 high, the facts fill 176
        // to 191 and the title ends at 173; without facts the title itself ends at 191.
        qreal bottom = box.bottom() - Ui::u(9);
        if (!m_look.facts.isEmpty()) {
            const ClampedText facts = vodText(m_look.facts, 12, QFont::Bold, 1, 1.2);
            const qreal h = facts.height(width);
            facts.paint(p, QRectF(side, bottom - h, width, h), VodPalette::of(VodPalette::kText, 0.8));
            bottom -= h + Ui::u(3);
        }
        const ClampedText title = vodText(m_look.title, 17, QFont::Black, 2, 1.12);
        const qreal h = title.height(width);
        const QRectF titleBox(side, bottom - h, width, h);
        // A dark copy one unit lower acts as the title's shadow, so it has to be drawn before the
        // light one.
        title.paint(p, titleBox.translated(0, Ui::u(1)), QColor(0, 0, 0, 200));
        title.paint(p, titleBox, VodPalette::of(VodPalette::kText));
        // The border is drawn last so that neither picture nor shade covers it. The lit state wins
        // over the selected one when both are set.
        if (m_lit)
            vodBorder(p, box, radius, VodPalette::of(VodPalette::kAccent), Ui::u(3));
        else if (m_look.selected)
            vodBorder(p, box, radius, VodPalette::of(VodPalette::kAccent, 0.6), Ui::u(1.5));
        else
            vodBorder(p, box, radius, VodPalette::of(VodPalette::kQuietBorder), Ui::u(1.5));
        return;
    }
    CascadeDecoration decoration = Zodovad::row(m_lit, m_look.selected);
    decoration.radius = Ui::u(12);
    vodDecoration(p, decoration, size());
    // Without a cover the text starts at 12 units; with one it starts at 12 + 66 + 12 = 90.
    qreal x = Ui::u(12);
    if (!m_look.phonePortrait) {
        const QRectF cover = coverBox();
        m_picture.paint(p, cover, Ui::u(9), QPointF(0, 0), kind, Ui::u(28));
        x = cover.right() + Ui::u(12);
    }
    const qreal width = std::max<qreal>(0, box.width() - x - Ui::u(12));
    const ClampedText title = vodText(m_look.title, 16, QFont::Black, 2, 1.15);
    const ClampedText facts = vodText(m_look.facts, 12, QFont::Normal, 1, 1.2);
    const qreal th = title.height(width);
    const qreal fh = m_look.facts.isEmpty() ? 0 : facts.height(width);
    // Title and facts are centred as one block, and the gap counts just when there are facts. With
    // a unit of 1, a row 110 high, a title of 40 and facts of 15 give a total of 60, so the title
    // starts at 25 and the facts at 70.
    const qreal total = th + (fh > 0 ? Ui::u(5) + fh : 0);
    const qreal top = (box.height() - total) / 2;
    title.paint(p, QRectF(x, top, width, th), VodPalette::of(VodPalette::kText));
    if (fh > 0)
        facts.paint(p, QRectF(x, top + th + Ui::u(5), width, fh), VodPalette::of(VodPalette::kMuted));
}

// ---- Shelf covers -----------------------------------------------------------------------------

VodCoverFace::VodCoverFace(QWidget *parent)
    : QWidget(parent), m_anim(new QVariantAnimation(this)), m_picture(this)
{
    m_anim->setDuration(140);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Growing changes neither the widget's size nor the stamp, so each step has to drop the
    // drawing itself or the old scale would be copied again.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_grow = v.toReal();
        m_drawn.drop();
        update();
    });
    vodFollowTheme(this, m_drawn);
}

void VodCoverFace::set(VodTitleLook look, QSizeF cover)
{
    m_look = std::move(look);
    m_cover = cover;
    // The picture is requested at the size of the cover at rest; the growth stretches it while
    // painting.
    m_picture.set(m_look.item.icon(), cover.toSize());
    growTo(m_lit || m_look.current);
    m_drawn.drop();
    update();
}

void VodCoverFace::setLit(bool lit)
{
    m_lit = lit;
    growTo(m_lit || m_look.current);
    m_drawn.drop();
    update();
}

void VodCoverFace::growTo(bool on)
{
    const qreal target = on ? 1.07 : 1.0;
    const bool animated = !N3::flat() && N3::anim().count() > 0 && Ui::timeScale() > 0;
    if (!animated) {
        // A running animation must stop first, or its next step would overwrite the scale set
        // here.
        m_anim->stop();
        m_grow = 1;
        return;
    }
    // Already on the way to this target: starting again would restart the run each time set() or
    // setLit() repeats the same state.
    if (qFuzzyCompare(m_anim->endValue().toReal(), target) && m_anim->state() == QAbstractAnimation::Running)
        return;
    if (qFuzzyCompare(m_grow, target))
        return;
    m_anim->stop();
    // Starts from the scale shown at this moment, so a cover that turns back half way does not
    // jump.
    m_anim->setStartValue(m_grow);
    m_anim->setEndValue(target);
    m_anim->setDuration(int(Ui::scaled(std::chrono::milliseconds(140)).count()));
    m_anim->start();
}

void VodCoverFace::paintEvent(QPaintEvent *)
{
    // The shelf scrolls a cover per key, and every cover it shows is painted again then.
    m_drawn.paint(*this, m_picture.has() ? m_picture.picture().cacheKey() : 0, [this](QPainter &p) { paintFace(p); });
}

void VodCoverFace::paintFace(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = Ui::u(8);
    const QRectF base(0, height() - m_cover.height(), m_cover.width(), m_cover.height());
    // Grown about its bottom centre.
    const QSizeF size = base.size() * m_grow;
    // The bottom edge stays put and the growth goes upwards and to both sides. A cover of 100 by
    // 150 at 1.07 is 107 by 160.5, so it needs 10.5 of free height above its resting place.
    const QRectF box(base.center().x() - size.width() / 2, base.bottom() - size.height(), size.width(), size.height());
    if (!N3::flat()) {
        p.save();
        Shadow::paint(p, box, radius, BoxShadowSpec{QColor(0, 0, 0, qRound(0.87 * 255)), QPointF(0, Ui::u(3)), Ui::u(6), 0});
        p.restore();
    }
    m_picture.paint(p, box, radius, QPointF(0, 0), m_look.item.kind());
    // The focus border takes precedence over the one for the current title, which is thinner and
    // fainter.
    if (m_lit)
        vodBorder(p, box, radius, VodPalette::of(VodPalette::kAccent), Ui::u(3));
    else if (m_look.current)
        vodBorder(p, box, radius, VodPalette::of(VodPalette::kAccent, 0.7), Ui::u(2));
    else
        vodBorder(p, box, radius, VodPalette::of(VodPalette::kQuietBorder), Ui::u(1));
}

// ---- Plank ------------------------------------------------------------------------------------

VodPlank::VodPlank(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vod-shelf-plank"));
    // The plank is decoration: mouse events pass through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VodPlank::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = Ui::u(3);
    if (!N3::flat())
        Shadow::paint(p, box, radius, BoxShadowSpec{VodPalette::of(VodPalette::kAccent, 0.28), {}, Ui::u(12), 0});
    // The bar fades from the accent at its top edge through a thin translucent middle to the solid
    // placeholder colour at the bottom.
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, VodPalette::of(VodPalette::kAccent, 0.85));
    fill.setColorAt(0.5, QColor(0x5C, 0x7A, 0x80, qRound(0.22 * 255)));
    fill.setColorAt(1, VodPalette::of(VodPalette::kPlaceholder));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
}
