/*
 * Shows one media item as an opened case: a cover leaf that swings flat on its hinge, and an
 * inside leaf with a disc, texts and buttons. Nothing is built until the first show, when start()
 * subscribes to the item's metadata. rebuild() turns that into a CabinetCaseView, build() makes or
 * refreshes the widgets for the wide or narrow layout, and layoutPage() places them. The lid is
 * one animation that the front leaf reads back through lidValue() and leafTransform(). Painting is
 * cached in pictures, so a lid frame mostly copies pixels, and the hologram room is composed on a
 * worker.
 */
#include "ui/screens/cabinet/cabinet_opened_case.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "services/metadata/metadata_service.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/painted_layer.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_holo_panel.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/films/detail_screen.h"
#include "ui/screens/films/detail_widgets.h"

#include <QApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kLidMs = 420;
// In radians, about 77 degrees: the lid starts just short of edge-on, so a sliver of the cover is
// there from the first frame.
constexpr double kLidAngle = 1.35;
// How fast a point shrinks with its depth behind the hinge. leafTransform() multiplies it by the
// distance from the hinge and the sine of the angle.
constexpr double kPerspective = 0.0011;
const QString kCaseJoin = QStringLiteral("  ·  ");

// What a leaf's painting depends on besides its boxes. The default comparison covers each field,
// so both leaves can tell that a rebuild changed nothing and keep their cached pictures. A new
// field that affects painting belongs here, or the caches go stale.
struct LeafLook
{
    QRgb top = 0;
    QRgb bottom = 0;
    bool front = true;
    bool holo = false;
    QRgb accent = 0;

    bool operator==(const LeafLook &) const = default;
};

// How far a leaf's shadows reach past its box.
double leafReach(double u)
{
    // Pairs the glow's blur of 32u with the drop shadow's offset of 16u, the larger of each, so
    // one margin covers both hologram shadows on every side.
    return Shadow::reachOf(32 * u) + 16 * u;
}

// The outline is square on one side and rounded on the other: the front leaf rounds its left
// corners, the inside leaf its right ones. Qt measures arc angles counter-clockwise from three
// o'clock, so a sweep of -90 from 270 runs clockwise from the bottom to the left edge.
QPainterPath leafShape(const QRectF &box, bool front, double r)
{
    QPainterPath path;
    if (front) {
        path.moveTo(box.right(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left() + r, box.bottom());
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    } else {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom() - r);
        path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(box.left(), box.bottom());
    }
    path.closeSubpath();
    return path;
}

// One leaf: shadows, fill, border and the dark inner face; answers the content's box.
QRectF paintLeaf(QPainter &p, const QRectF &box, const LeafLook &look)
{
    const double u = Ui::scale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double r = 12 * u;
    if (look.holo) {
        BoxShadowSpec glow;
        glow.color = cabinetColour(CabinetPanelRules::at(look.accent, 0.42));
        glow.blur = 32 * u;
        Shadow::paint(p, box, r, glow);
        BoxShadowSpec drop;
        drop.color = cabinetColour(0xAA000000);
        drop.offset = QPointF(0, 16 * u);
        drop.blur = 30 * u;
        Shadow::paint(p, box, r, drop);
    } else {
        // These lengths are plain pixels, not multiplied by u like the hologram's, which is why
        // InsideLeaf::painted() works out a second reach.
        BoxShadowSpec drop;
        drop.color = cabinetColour(0xAA000000);
        drop.offset = QPointF(0, 16);
        drop.blur = 30;
        Shadow::paint(p, box, r, drop);
    }
    const QPainterPath shape = leafShape(box, look.front, r);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, cabinetColour(look.holo ? CabinetPanelRules::mix(0xFF164253, look.accent, 0.25) : look.top));
    fill.setColorAt(1, cabinetColour(look.holo ? 0xFF0A192A : look.bottom));
    p.fillPath(shape, fill);
    // The pen is 2u wide and centred on its path, so moving the path in by u puts the line's outer
    // edge on the leaf's edge. The radius shrinks by the same u to keep the corners concentric.
    if (look.holo)
        p.strokePath(leafShape(box.adjusted(u, u, -u, -u), look.front, r - u), QPen(cabinetColour(CabinetPanelRules::at(look.accent, 0.9)), 2 * u));
    // layoutPage() insets the wide leaf by the same 9u to find where the texts and the disc go, so
    // the two numbers have to change together.
    const QRectF inner = box.adjusted(9 * u, 9 * u, -9 * u, -9 * u);
    QPainterPath face;
    face.addRoundedRect(inner, 6 * u, 6 * u);
    p.fillPath(face, cabinetColour(look.holo ? 0xD00B1720 : 0xE60B0D12));
    p.restore();
    return inner;
}

// The cover inside a leaf, or its placeholder (with the title when one is given).
void paintLeafCover(QPainter &p, const QRectF &inner, const CabinetPicture &cover, const QString &title)
{
    const double u = Ui::scale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(inner, 4 * u, 4 * u);
    // Intersecting keeps a clip that is already on the painter; replacing it would let the cover
    // paint outside the area being redrawn.
    p.setClipPath(clip, Qt::IntersectClip);
    if (cover.ready()) {
        cover.paintCover(p, inner);
    } else {
        p.fillRect(inner, cabinetColour(0xFF171A21));
        if (!title.isEmpty()) {
            p.setFont(cabinetFont(22, 900));
            p.setPen(cabinetColour(0xFFF2F4F7));
            p.drawText(inner.adjusted(16 * u, 16 * u, -16 * u, -16 * u), Qt::AlignCenter | Qt::TextWordWrap, title);
        }
    }
    p.restore();
}

// The room picture at the page's size with the veil and the beam over it, made on a worker: the
// picture is decoded at the size it is drawn at (the plate, or the cover of the page), so the
// page holds one picture of its own size and a frame only copies from it.
QImage composeBackdrop(const QString &file, QSizeF page, qreal dpr, std::optional<QRectF> plate, OpenBeamPainter beam)
{
    // The picture is made in device pixels: a page of 1280x720 at a ratio of 1.5 gives 1920x1080.
    // An empty page gives a null image, which leaves the backdrop not ready.
    const QSize pixels = (page * dpr).toSize();
    if (pixels.isEmpty())
        return {};
    QImage out(pixels, QImage::Format_RGB32);
    // With the ratio set on the image, the painter below works in page coordinates, the same ones
    // the plate and the beam are given in.
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::black);
    QImageReader reader(file);
    const QSizeF source = reader.size();
    QPainter p(&out);
    // A file whose size cannot be read skips the picture, and the result is the beam over veiled
    // black.
    if (!source.isEmpty()) {
        QRectF box;
        if (plate) {
            box = *plate;
        } else {
            // The larger ratio fills the page and cuts off the rest evenly. A 1000x1000 picture on
            // a 1600x900 page gets s = 1.6, is drawn at 1600x1600 and starts at y = -350.
            const double s = std::max(page.width() / source.width(), page.height() / source.height());
            const QSizeF drawn = source * s;
            box = QRectF(QPointF((page.width() - drawn.width()) / 2, (page.height() - drawn.height()) / 2), drawn);
        }
        // Has to come before read(): the reader then delivers the picture at its drawn size, and
        // no full-size copy of a large room is handed back.
        reader.setScaledSize((box.size() * dpr).toSize());
        const QImage picture = reader.read();
        if (!picture.isNull())
            p.drawImage(box, picture);
    }
    // The veil goes on before the beam, so it darkens the room by 60 percent and leaves the beam
    // at full strength.
    p.fillRect(QRectF(QPointF(), page), QColor::fromRgba(0x99000000));
    beam.paint(p, page);
    p.end();
    return out;
}

// The hologram room behind the case.
class HoloBackdrop final : public QWidget
{
public:
    explicit HoloBackdrop(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("cabinet-open-backdrop"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Promises Qt that each paint covers its whole region, so nothing is cleared first.
        // paintEvent() keeps the promise with either the opaque room picture or the dark fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Call it after the widget has its geometry, since the page size is taken from size().
    // layoutPage() calls it on every pass, so an unchanged address, size and beam must return
    // early or each pass would decode the room again.
    void show(const std::optional<CabinetScene> &scene, QRgb accent)
    {
        const QSizeF page = size();
        const QString address = scene ? scene->imageAddress() : QStringLiteral("asset:cabinet/city-5k.webp");
        std::optional<QPointF> pad;
        if (scene)
            pad = scene->padOn(page).centre;
        const OpenBeamPainter beam{accent, pad};
        if (address == m_address && page == m_for && !beam.shouldRepaint(m_beam))
            return;
        m_address = address;
        m_for = page;
        m_box = scene ? scene->plateOn(page) : QRectF(QPointF(), page);
        m_beam = beam;
        // Dropping the old picture makes paintEvent() fall back to the dark fill, so a room made
        // for another size or accent is not shown while the new one is on its way.
        m_image = QImage();
        update();
        QString file;
        NetImage::classify(address, &file);
        const std::optional<QRectF> plate = scene ? std::optional<QRectF>(m_box) : std::nullopt;
        // Numbers the requests. If the page is resized twice quickly, runs 1 and 2 are both under
        // way, and run 1 finds m_run at 2 when it finishes and gives its picture up.
        const quint64 run = ++m_run;
        // Read here on the GUI thread, as the worker must not touch the widget.
        const qreal dpr = devicePixelRatioF();
        QPointer<HoloBackdrop> self(this);
        // The lambda captures nothing and takes its data as parameters by value. Parameters are
        // copied into the coroutine's frame, while captures live in the closure, which is gone
        // once show() returns and before the await resumes.
        const auto compose = [](QPointer<HoloBackdrop> self, quint64 run, QString file, QSizeF page, qreal dpr,
                                std::optional<QRectF> plate, OpenBeamPainter beam) -> QCoro::Task<void> {
            auto made = runInBackground([file, page, dpr, plate, beam] { return composeBackdrop(file, page, dpr, plate, beam); });
            QImage image = co_await std::move(made);
            // The widget may have been destroyed during the await, so the pointer is tested before
            // m_run is read through it.
            if (!self || self->m_run != run) {
                releaseInBackground(std::move(image));
                co_return;
            }
            self->m_image = std::move(image);
            self->update();
        };
        detach(compose(self, run, AppPaths::asset(file), page, dpr, plate, beam), QStringLiteral("Cabinet case room"));
    }
    const QString &address() const { return m_address; }
    const QRectF &box() const { return m_box; }
    const OpenBeamPainter &beam() const { return m_beam; }
    bool ready() const { return !m_image.isNull(); }
    qint64 bytes() const { return m_image.sizeInBytes(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        if (!m_image.isNull()) {
            // Rect by rect: a frame of the lid and one of the disc come as one region, and a copy
            // clipped to a single box takes the plain blit.
            const qreal dpr = m_image.devicePixelRatio();
            // Source rectangles count in image pixels and targets in widget units: at a ratio of
            // 2, a target at (100, 50) of 200x100 reads from (200, 100) and 400x200.
            for (const QRect &r : event->region()) {
                p.setClipRect(r);
                p.drawImage(r, m_image, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
            }
            return;
        }
        // Until the room is made: the veiled dark and the beam.
        p.fillRect(rect(), QColor::fromRgba(0xFF0A0A0C));
        m_beam.paint(p, size());
    }

private:
    QString m_address;
    QSizeF m_for;
    QRectF m_box;
    OpenBeamPainter m_beam;
    QImage m_image;
    quint64 m_run = 0;
};

// The front leaf with the cover: drawn once into a picture, then turned by the lid.
class FrontLeaf final : public PaintedLayer
{
public:
    // With swing the leaf turns with the page's lid and keeps a margin for its shadows; without
    // it, it is the still cover of the narrow layout. The page reference is used in paintEvent(),
    // so the page must outlive this widget.
    FrontLeaf(CabinetOpenCase &page, bool swing, QWidget *parent)
        : PaintedLayer(parent), m_page(page), m_swing(swing), m_cover(this, [this] {
              // Drawn again as the cover arrives, not in a frame of the lid.
              invalidate();
              layer();
              update();
          })
    {
        setObjectName(QStringLiteral("cabinet-open-front"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void show(const LeafLook &look, const QString &cover, const QString &title)
    {
        // A build with the same look keeps the picture: drawing it again would cost a frame of
        // the lid its time. The title shows only while the cover is not in.
        const bool same = m_shown && look == m_look && cover == m_cover.address() && (title == m_title || m_cover.ready());
        m_shown = true;
        m_look = look;
        m_title = title;
        // The width is asked for in device pixels and rounded up, so the cover is not short of
        // detail on a dense screen. The comparison above stands before this call because it needs
        // the address of the previous cover.
        m_cover.load(cover, int(std::ceil(leafBox().width() * devicePixelRatioF())));
        if (same)
            return;
        invalidate();
        update();
    }
    // Draws the leaf's picture now, before the lid's first frame needs it.
    void prepare() { layer(); }
    // The leaf's box in this widget: the shadows' reach on every side.
    QRectF leafBox() const
    {
        // layoutPage() grows the swinging widget by this same reach, and taking it off again gives
        // the leaf back. In the narrow layout the leaf fills its widget, so shadows outside the
        // box are cut off.
        const double m = m_swing ? leafReach(Ui::scale()) : 0;
        return QRectF(rect()).adjusted(m, m, -m, -m);
    }
    bool coverShown() const { return m_cover.ready(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap &leaf = layer();
        QPainter p(this);
        if (!m_swing) {
            p.drawPixmap(0, 0, leaf);
            return;
        }
        // The lid runs from 1, fully turned, to 0, lying flat. Once it rests, or when there is no
        // lid, the picture is copied as it is, with no strips.
        const double t = m_page.lidValue();
        if (t == 0) {
            p.drawPixmap(0, 0, leaf);
            return;
        }
        // The perspective turn in narrow upright strips, each a plain scaled copy between where its
        // edges land: the same picture as the projective map, at the cost of a scaled blit.
        const QTransform turn = m_page.leafTransform(t);
        const double w = width(), h = height(), dpr = leaf.devicePixelRatio();
        constexpr int kStrips = 96;
        for (int i = 0; i < kStrips; ++i) {
            // For a widget 960 wide each strip is 10 wide, so strip 3 covers 30 to 40.
            const double x0 = w * i / kStrips, x1 = w * (i + 1) / kStrips;
            // A strip is drawn as a rectangle, so its height comes from its middle. The true
            // slanted edge is approximated by small steps between neighbours.
            const double mid = (x0 + x1) / 2;
            const QPointF left = turn.map(QPointF(x0, h / 2)), right = turn.map(QPointF(x1, h / 2));
            const QPointF top = turn.map(QPointF(mid, 0)), bottom = turn.map(QPointF(mid, h));
            // Edges on whole device pixels, so neighbouring strips meet without overlapping: an
            // overlap doubles the shadows' half-clear pixels into dark seams.
            const double a = std::round(std::min(left.x(), right.x()) * dpr) / dpr;
            const double b = std::round(std::max(left.x(), right.x()) * dpr) / dpr;
            // A strip squeezed to nothing by the rounding is left out; the neighbours that share
            // its edge close the gap.
            if (b <= a)
                continue;
            const QRectF to(a, top.y(), b - a, bottom.y() - top.y());
            // The source rectangle of drawPixmap() counts in the pixmap's own pixels, hence the
            // factor dpr here and none in the target.
            p.drawPixmap(to, leaf, QRectF(x0 * dpr, 0, (x1 - x0) * dpr, h * dpr));
        }
    }

    void paintLayer(QPainter &p, QSizeF) override
    {
        p.setRenderHint(QPainter::Antialiasing, false); // the leaf's painters choose their own
        const QRectF inner = paintLeaf(p, leafBox(), m_look);
        paintLeafCover(p, inner, m_cover, m_swing ? m_title : QString());
    }

private:
    CabinetOpenCase &m_page;
    bool m_swing;
    CabinetPicture m_cover;
    LeafLook m_look;
    QString m_title;
    bool m_shown = false;
};

// The wide layout's still parts: the spine and the inside leaf.
class InsideLeaf final : public QWidget
{
public:
    explicit InsideLeaf(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("cabinet-open-case"));
    }
    void show(const LeafLook &look, const QRectF &spine, const QRectF &leaf)
    {
        // A changed look or box makes every kept piece wrong, so they are dropped together below;
        // an equal one keeps them and repaints nothing.
        if (look == m_look && spine == m_spine && leaf == m_leaf)
            return;
        m_look = look;
        m_spine = spine;
        m_leaf = leaf;
        m_pieces.clear();
        update();
    }
    // The boxes that repaint over and over (under the turning disc, along the lid's hinge), in
    // this widget's coordinates: each keeps its piece of the painting, and a repaint there only
    // copies it.
    void keep(const QList<QRect> &boxes)
    {
        // Cutting the boxes to painted() saves memory where nothing would be drawn. painted()
        // depends on the boxes stored by show(), so show() has to run first, as it does in
        // layoutPage().
        QList<QRect> kept;
        for (const QRect &box : boxes) {
            const QRect in = box & painted();
            if (!in.isEmpty())
                kept << in;
        }
        if (kept == m_kept)
            return;
        m_kept = kept;
        m_pieces.clear();
    }
    // How many times a kept piece was painted (tests).
    int pieceRenders() const { return m_pieceRenders; }

protected:
    // Not kept whole: a 4K page cannot spare a picture of the whole box. Only the lid's edge and
    // the disc repaint over it, from their kept pieces.
    void paintEvent(QPaintEvent *event) override
    {
        if (m_leaf.isEmpty())
            return;
        // What is still to be painted. Each kept box is copied and then taken out of this region,
        // so overlapping boxes do not draw their shared area twice, which would darken the
        // half-clear shadows.
        QRegion rest = event->region() & painted();
        if (rest.isEmpty())
            return;
        QPainter p(this);
        const qreal dpr = devicePixelRatioF();
        for (qsizetype i = 0; i < m_kept.size(); ++i) {
            const QRect box = m_kept[i];
            const QRegion in = rest & box;
            if (in.isEmpty())
                continue;
            const QPixmap &piece = pieceOf(i, dpr);
            for (const QRect &r : in) {
                p.setClipRect(r);
                // The region is in widget coordinates and the piece starts at its own corner, so
                // the box's corner is subtracted before scaling to pixels.
                p.drawPixmap(r, piece, QRectF(QPointF(r.topLeft() - box.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
            }
            rest -= box;
        }
        if (rest.isEmpty())
            return;
        // Whatever lies outside the kept boxes is painted directly, clipped so that it does not
        // draw over the copied parts.
        p.setClipRegion(rest);
        paintAll(p);
    }

private:
    void paintAll(QPainter &p) const
    {
        p.fillRect(m_spine, cabinetColour(m_look.bottom));
        // The same look serves both leaves, so the side is forced here whatever the caller passed.
        // The spine is painted first, under the leaf's shadow.
        LeafLook inside = m_look;
        inside.front = false;
        paintLeaf(p, m_leaf, inside);
    }
    // Where the painting reaches: the spine and the leaf with its shadows.
    QRect painted() const
    {
        // The larger of the scaled hologram reach and the plain look's fixed one of blur 30 and
        // offset 16. The extra 2 allows for rounding; a margin too small would cut the shadow off
        // at a straight edge.
        const double reach = std::max(leafReach(Ui::scale()), Shadow::reachOf(30) + 16.0) + 2;
        return QRectF(m_leaf).adjusted(-reach, -reach, reach, reach).united(m_spine).toAlignedRect();
    }
    const QPixmap &pieceOf(qsizetype i, qreal dpr)
    {
        // show() and keep() empty the list, and this brings it back to one null pixmap per box. A
        // null pixmap fails the size test below, so each piece is painted when it is first needed.
        if (m_pieces.size() != m_kept.size())
            m_pieces = QList<QPixmap>(m_kept.size());
        QPixmap &piece = m_pieces[i];
        const QRect box = m_kept[i];
        const QSize pixels = (QSizeF(box.size()) * dpr).toSize();
        // The ratio is compared as well, so a piece made on one screen is not reused on another of
        // a different density.
        if (piece.size() != pixels || piece.devicePixelRatio() != dpr) {
            ++m_pieceRenders;
            piece = QPixmap(pixels);
            piece.setDevicePixelRatio(dpr);
            piece.fill(Qt::transparent);
            QPainter g(&piece);
            // Moves the widget's coordinates so that the box's corner lands at the piece's origin;
            // paintAll() can then be used unchanged.
            g.translate(-box.topLeft());
            paintAll(g);
        }
        return piece;
    }

    LeafLook m_look;
    QRectF m_spine;
    QRectF m_leaf;
    QList<QRect> m_kept;
    QList<QPixmap> m_pieces;
    int m_pieceRenders = 0;
};

// Wrapped text that fades out at the bottom when it does not fit its height.
class FadingText final : public QWidget
{
public:
    // The child CabinetText stays hidden and serves to hold the text, its font and its
    // measurements, while paintEvent() does the drawing. Its limit of 1000 lines lets heightAt()
    // report practically the full height, which cut() compares with the widget's own.
    FadingText(QFont font, QWidget *parent) : QWidget(parent), m_text(new CabinetText(std::move(font), 0xFFF2F4F7, 1000, 1.4, this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text->hide();
    }
    void setText(const QString &text)
    {
        if (text == m_text->text())
            return;
        m_text->setText(text);
        update();
    }
    QString text() const { return m_text->text(); }
    // The half pixel of slack keeps rounding from fading text that fits: a height of 100.3 in a
    // widget of 100 does not count as cut.
    bool cut() const { return m_text->heightAt(width()) > height() + 0.5; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double step = m_text->lineStep();
        // Includes the line that crosses the bottom edge and one more. A height of 100 with a step
        // of 21 gives 5 + 1 = 6 lines.
        const int lines = int(std::ceil(height() / step)) + 1;
        // Lines past the bottom fade out: the text is drawn with a brush that turns clear there.
        QBrush ink(cabinetColour(0xFFF2F4F7));
        if (cut()) {
            // Fades over the last two and a half lines, or over the whole height if that is less.
            // With the numbers above it is 52.5, so the ink starts to clear at 47.5.
            const double fade = std::min(double(height()), 2.5 * step);
            QLinearGradient mask(0, height() - fade, 0, height());
            mask.setColorAt(0, cabinetColour(0xFFF2F4F7));
            // The same colour with zero alpha, so the text turns clear without shifting towards
            // black on the way.
            mask.setColorAt(1, cabinetColour(0x00F2F4F7));
            ink = QBrush(mask);
        }
        p.setFont(m_text->font());
        p.setPen(QPen(ink, 0));
        ClampedText clamped{m_text->text(), m_text->font(), lines, 1.4};
        clamped.paintWith(p, QRectF(0, 0, width(), lines * step), layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    }

private:
    CabinetText *m_text;
};

// A labelled line: "Label: value".
class FactLine final : public QWidget
{
public:
    explicit FactLine(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void set(const QString &label, const QString &value)
    {
        if (label == m_label && value == m_value)
            return;
        m_label = label;
        m_value = value;
        update();
    }
    QString text() const { return m_label + QStringLiteral(": ") + m_value; }
    // Static, so layoutPage() can reserve the row before the widget has a size. It measures the
    // same 13 font that the value is drawn in.
    static double lineHeight() { return QFontMetricsF(cabinetFont(13, 400)).height(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont bold = cabinetFont(13, 700);
        const QFont plain = cabinetFont(13, 400);
        const QString head = m_label + QStringLiteral(": ");
        const double hw = QFontMetricsF(bold).horizontalAdvance(head);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // As a QRectF, right() is x plus width; on the integer QRect it would be one less and
        // shift the right-to-left boxes.
        const QRectF all(rect());
        p.setFont(bold);
        p.setPen(cabinetColour(0xFFB4BBC8));
        const QRectF headBox = rtl ? QRectF(all.right() - hw, 0, hw, all.height()) : QRectF(0, 0, hw, all.height());
        p.drawText(headBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), QFontMetricsF(bold).elidedText(head, Qt::ElideRight, all.width()));
        // The label takes its full width first and the value gets what is left. A line of 300 with
        // a label of 70 leaves 230, and a label wider than the line leaves 0, not a negative
        // width.
        const double rest = std::max(0.0, all.width() - hw);
        p.setFont(plain);
        p.setPen(cabinetColour(0xFFF2F4F7));
        const QRectF valueBox = rtl ? QRectF(0, 0, rest, all.height()) : QRectF(hw, 0, rest, all.height());
        p.drawText(valueBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), QFontMetricsF(plain).elidedText(m_value, Qt::ElideRight, rest));
    }

private:
    QString m_label;
    QString m_value;
};

} // namespace

// Runs both on the worker, over the room picture, and in the backdrop's paintEvent() while that
// picture is being made. It therefore works from its arguments and own fields alone and reads no
// widget.
void OpenBeamPainter::paint(QPainter &p, QSizeF size) const
{
    const double W = size.width(), H = size.height();
    // Without a scene to say where the pad is, the beam rises from the middle of the page, 88
    // percent of the way down.
    const QPointF at0 = pad.value_or(QPointF(0.5 * W, 0.88 * H));
    const double x = at0.x(), y = at0.y();
    // Half the beam's width at the top. A page of 1600x900 gives min(416, 306) = 306, so the beam
    // widens from about 275 at the pad to 612 at y = 126.
    const double c = std::min(0.26 * W, 0.34 * H);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath beam;
    beam.moveTo(x - 0.45 * c, y);
    beam.lineTo(x + 0.45 * c, y);
    beam.lineTo(x + c, 0.14 * H);
    beam.lineTo(x - c, 0.14 * H);
    beam.closeSubpath();
    QLinearGradient rise(0, y, 0, 0.14 * H);
    rise.setColorAt(0, cabinetColour(CabinetPanelRules::at(accent, 0.30)));
    rise.setColorAt(0.5, cabinetColour(CabinetPanelRules::at(accent, 0.12)));
    rise.setColorAt(1, cabinetColour(CabinetPanelRules::at(accent, 0)));
    p.fillPath(beam, rise);
    const double r = 0.17 * c;
    QRadialGradient glow(QPointF(x, y), r);
    glow.setColorAt(0, cabinetColour(CabinetPanelRules::at(accent, 0.5)));
    glow.setColorAt(0.5, cabinetColour(CabinetPanelRules::at(accent, 0.12)));
    glow.setColorAt(1, cabinetColour(CabinetPanelRules::at(accent, 0)));
    p.setBrush(glow);
    p.drawEllipse(QPointF(x, y), 1.1 * c, 0.17 * c);
    p.restore();
}

// Gathers what the page shows into plain values, so build() needs neither the metadata nor the
// database. info may be null while details are not in; the tagline, director, cast and trailer
// then stay unset and their rows or buttons are hidden.
CabinetCaseView CabinetCaseView::of(const MediaItem &item, const TmdbInfo *info, const std::optional<QString> &poster)
{
    CabinetCaseView v;
    const CabinetTitleFacts f = CabinetTitleFacts::of(item, info);
    v.title = f.title;
    v.writeUp = f.overview;
    v.facts << f.factLine(info, 3);
    if (info) {
        QStringList names;
        // mid() takes up to six names and simply returns fewer when the cast is shorter.
        for (const CastMember &m : info->cast.mid(0, 6))
            names << m.name;
        v.castLine = names.join(QStringLiteral(", "));
        v.tagline = info->tagline;
        v.director = info->director;
        v.trailerKey = info->trailerKey;
    }
    // A given poster wins over the item's own icon. With neither, the cover is an empty address
    // and the front leaf paints its placeholder.
    v.cover = poster ? *poster : item.icon().value_or(QString());
    v.band = CabinetCase::bandLabel(item);
    v.series = item.kind() == MediaKind::series;
    return v;
}

// Plain pointers to widgets that belong to their Qt parents; this struct deletes nothing itself.
// Just one of wide and narrow is set after a build, and the texts and buttons hang under that one,
// so they go with it on a change of layout.
struct CabinetOpenCase::Parts
{
    CabinetRoom *room = nullptr;
    QWidget *stack = nullptr;
    HoloBackdrop *backdrop = nullptr;
    QWidget *box = nullptr;
    // The wide layout.
    InsideLeaf *wide = nullptr;
    FrontLeaf *front = nullptr;
    // The narrow layout.
    QScrollArea *narrow = nullptr;
    QWidget *list = nullptr;
    // Both.
    CabinetDisc *disc = nullptr;
    CabinetText *band = nullptr;
    CabinetText *title = nullptr;
    CabinetText *facts = nullptr;
    CabinetText *tagline = nullptr;
    FadingText *writeUp = nullptr;
    FactLine *director = nullptr;
    FactLine *cast = nullptr;
    QWidget *buttons = nullptr;
    DetailButton *play = nullptr;
    DetailButton *episodes = nullptr;
    DetailButton *trailer = nullptr;
    DetailButton *list_ = nullptr;
    DetailButton *close = nullptr;
    QString discCover;
};

// Makes only the frame: room, backdrop and an empty box. The skin is kept as a pointer, so the
// caller's object has to outlive the page.
CabinetOpenCase::CabinetOpenCase(MediaItem item, const CabinetSkin &skin, bool holo, QString room, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_skin(&skin), m_holo(holo), m_room(std::move(room)),
      m_accent(kCabinetHoloAccent), m_parts(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("cabinet-open-page"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    Parts &q = *m_parts;
    q.stack = new QWidget;
    q.room = new CabinetRoom(skin, q.stack, this);
    // Left null on a page that is not a hologram, so the backdrop accessors below answer with
    // empty values there.
    if (m_holo)
        q.backdrop = new HoloBackdrop(q.stack);
    q.box = new QWidget(q.stack);
    FocusTile::markHost(this);
}

void CabinetOpenCase::start()
{
    // Also marks that the page has started: showEvent() can come many times, and a second pass
    // would connect the signals twice. resizeEvent() uses the same test to stay out until there is
    // something to lay out.
    if (m_notifier)
        return;
    // The state is read once the page stands under the scope, when it is first shown.
    AppState &state = AppScope::read(this);
    m_notifier = state.metadata().watch(m_item);
    connect(m_notifier.get(), &MetadataNotifier::changed, this, &CabinetOpenCase::rebuild);
    connect(&state.library(), &LibraryStore::changed, this, &CabinetOpenCase::refreshButtons);
    rebuild();
}

CabinetOpenCase::~CabinetOpenCase()
{
    // The animation was created without a parent, so no Qt parent deletes it.
    delete m_lid;
}

double CabinetOpenCase::lidValue() const
{
    // No lid means a flat leaf. A finished animation is kept and goes on answering its end value
    // of 0, so the front leaf takes its plain copy.
    return m_lid ? m_lid->currentValue().toDouble() : 0;
}

int CabinetOpenCase::leafRenders() const
{
    return m_parts->front ? m_parts->front->renders() : 0;
}

CabinetDisc *CabinetOpenCase::disc() const
{
    return m_parts->disc;
}

QString CabinetOpenCase::backdropAddress() const
{
    return m_parts->backdrop ? m_parts->backdrop->address() : QString();
}

bool CabinetOpenCase::backdropReady() const
{
    return m_parts->backdrop && m_parts->backdrop->ready();
}

QRectF CabinetOpenCase::backdropBox() const
{
    return m_parts->backdrop ? m_parts->backdrop->box() : QRectF();
}

const OpenBeamPainter &CabinetOpenCase::beam() const
{
    // A reference is returned, so the fallback has to outlive the call.
    static const OpenBeamPainter none;
    return m_parts->backdrop ? m_parts->backdrop->beam() : none;
}

// The part of the front leaf's widget to repaint on each lid frame; empty when there is no
// swinging leaf. With a leaf 400 wide and a reach of 60 the widget is 520 wide and the leaf spans
// 60 to 460, so the area runs from 0 to 461, or from 59 to 520 right to left.
QRect CabinetOpenCase::lidRect() const
{
    const FrontLeaf *front = m_parts->front;
    if (!front || !m_wide)
        return {};
    // The turning leaf stays on its side of the hinge: the shadow past the hinge edge, over the
    // spine, is left as it is.
    const QRectF leaf = front->leafBox();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF swing = rtl ? QRectF(leaf.left() - 1, 0, front->width() - leaf.left() + 1, front->height())
                             : QRectF(0, 0, leaf.right() + 1, front->height());
    return swing.toAlignedRect();
}

QRectF CabinetOpenCase::leafBox() const
{
    return m_parts->front ? m_parts->front->leafBox() : QRectF();
}

// The middle of the edge that meets the spine, in the front leaf's own coordinates.
QPointF CabinetOpenCase::leafHinge() const
{
    const QRectF leaf = leafBox();
    return QPointF(layoutDirection() == Qt::RightToLeft ? leaf.left() : leaf.right(), leaf.center().y());
}

// Maps the flat leaf to its turned place. At t = 1, a point 400 from the hinge is divided by w = 1
// + 0.0011 * 400 * 0.976, about 1.43. It lands about 61 from the hinge, and the leaf's outer edge
// shrinks to 70 percent of its height. Right to left, both the angle and the distance change sign,
// so the turn is mirrored.
QTransform CabinetOpenCase::leafTransform(double t) const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QPointF hinge = leafHinge();
    const double angle = (rtl ? -t : t) * kLidAngle;
    // The rotation about the vertical axis seen through the perspective: x' = x cos a,
    // w = 1 - 0.0011 x sin a, about the hinge.
    const QTransform turn(std::cos(angle), 0, -kPerspective * std::sin(angle), 0, 1, 0, 0, 0, 1);
    // Qt applies the product from left to right: move the hinge to the origin, turn, move it back.
    return QTransform::fromTranslate(-hinge.x(), -hinge.y()) * turn * QTransform::fromTranslate(hinge.x(), hinge.y());
}

// Runs once from start() and again on each metadata change. The notifier's value may still be
// null, and then the page is built from the item alone.
void CabinetOpenCase::rebuild()
{
    AppState &state = AppScope::read(this);
    const TmdbInfoPtr info = m_notifier->value();
    const std::optional<QString> poster = info ? state.movieDatabase().image(info->posterPath, QStringLiteral("w500")) : std::nullopt;
    m_view = CabinetCaseView::of(m_item, info.get(), poster);
    const std::optional<CabinetScene> scene = m_holo ? CabinetScenes::pick(m_skin->id, m_room) : std::nullopt;
    m_accent = scene && scene->accent ? *scene->accent : kCabinetHoloAccent;
    build();
}

// Widgets are made anew on the first build or when the width crosses between the layouts.
// Otherwise the existing ones just take new values, so arriving details neither replay the lid nor
// take the focus from its button.
void CabinetOpenCase::build()
{
    Parts &q = *m_parts;
    const double u = Ui::scale();
    const bool wide = wideAt(width());
    const bool fresh = !m_built || wide != m_wide;
    m_wide = wide;
    m_built = true;
    // Asked before anything is deleted, because a destroyed button loses the focus and the answer
    // would be gone.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    if (fresh) {
        delete q.wide;
        // In the narrow layout the front leaf sits inside the scroll area's list, so it must go
        // before the scroll area; the other way round it would be deleted twice.
        delete q.front;
        delete q.narrow;
        q.wide = nullptr;
        q.front = nullptr;
        q.narrow = nullptr;
        // The old disc was a child of the leaf or list just removed. Clearing the pointer keeps
        // the delete further down from touching it again and makes that step create a new one.
        q.disc = nullptr;
        q.discCover.clear();
        QWidget *host;
        if (wide) {
            q.wide = new InsideLeaf(q.box);
            q.front = new FrontLeaf(*this, true, q.box);
            host = q.wide;
        } else {
            q.narrow = pageScroll(QStringLiteral("cabinet-open-case"), q.box);
            q.list = new QWidget;
            setPageContent(q.narrow, q.list);
            // The list scrolls to the focused button; the arrows stay the page's.
            q.narrow->installEventFilter(this);
            q.front = new FrontLeaf(*this, false, q.list);
            host = q.list;
        }
        q.band = new CabinetText(cabinetFont(12, 900, 2), 0, 1, 1.2, host);
        q.title = new CabinetText(cabinetFont(wide ? 32 : 24, 900), 0xFFF2F4F7, wide ? 2 : 100, wide ? 1.08 : 1.1, host);
        q.title->setObjectName(QStringLiteral("cabinet-open-title"));
        q.facts = new CabinetText(cabinetFont(wide ? 14 : 13, 800), 0xFFF2F4F7, wide ? 1 : 100, 1.2, host);
        q.facts->setObjectName(QStringLiteral("cabinet-open-facts"));
        q.tagline = new CabinetText(cabinetFont(14, 400), 0xFFB4BBC8, 1, 1.2, host);
        q.tagline->setItalic(true);
        q.writeUp = new FadingText(cabinetFont(wide ? 15 : 14, 400), host);
        q.writeUp->setObjectName(QStringLiteral("cabinet-open-write-up"));
        q.director = new FactLine(host);
        q.director->setObjectName(QStringLiteral("cabinet-open-director"));
        q.cast = new FactLine(host);
        q.cast->setObjectName(QStringLiteral("cabinet-open-cast"));
        q.buttons = new QWidget(host);
        auto *flow = new WrapLayout(qRound((wide ? 12 : 10) * u), qRound((wide ? 10 : 8) * u), q.buttons);
        flow->setContentsMargins(0, 0, 0, 0);
        // The button actions test this guarded pointer, so one that runs after the page is gone
        // does nothing.
        QPointer<CabinetOpenCase> self(this);
        const auto add = [&](DetailButton::Kind kind, const char *icon, const char *label, std::function<void()> tap) {
            auto *b = new DetailButton(kind, QString::fromLatin1(icon), Luro::tr(QString::fromLatin1(label)), std::move(tap), q.buttons);
            flow->addWidget(b);
            return b;
        };
        q.play = add(DetailButton::Kind::filled, "play_arrow", "Play", [self] {
            if (self)
                detach(Nav::playNow(self, self->m_item), QStringLiteral("Cabinet play"));
        });
        q.play->setObjectName(QStringLiteral("cabinet-play"));
        q.episodes = add(DetailButton::Kind::outlined, "list", "Episodes", [self] {
            Navigator *nav = self ? Navigator::of(self) : nullptr;
            if (nav)
                detach(nav->push(new DetailScreen(self->m_item), fadeRoute(QStringLiteral("DetailScreen"))), QStringLiteral("Cabinet episodes"));
        });
        q.trailer = add(DetailButton::Kind::outlined, "smart_display", "Trailer", [self] {
            if (self && self->m_view.trailerKey)
                CabinetHoloPanel::trailer(*self->m_view.trailerKey);
        });
        q.list_ = add(DetailButton::Kind::outlined, "add", "My List", [self] {
            if (self)
                AppScope::read(self).library().toggleMyList(self->m_item.key());
        });
        q.list_->setObjectName(QStringLiteral("cabinet-favourite"));
        q.close = add(DetailButton::Kind::outlined, "close", "Close", [self] {
            if (self)
                Navigator::popIfTop(self);
        });
        for (DetailButton *b : {q.play, q.episodes, q.trailer, q.list_, q.close}) {
            connect(b, &FocusTile::focusChanged, this, [this, b](bool focused) {
                if (focused && m_parts->narrow)
                    m_parts->narrow->ensureWidgetVisible(b, 0, qRound(Ui::u(20)));
            });
        }
        // Qt does not show children added to a parent that is already visible, and a build runs
        // with the page on screen. They are shown first, and the setVisible() calls below then
        // hide those with nothing to say.
        for (QWidget *w : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->show();
        q.box->show();
        for (QWidget *w : {static_cast<QWidget *>(q.wide), static_cast<QWidget *>(q.front), static_cast<QWidget *>(q.narrow)}) {
            if (w)
                w->show();
        }
    }
    const CabinetCase::Colours colours = CabinetCase::colours(m_item);
    const LeafLook look{colours.shell, colours.shell2, true, m_holo, m_accent};
    q.band->setText(m_view.band);
    q.band->setColour(colours.bandText);
    q.title->setText(m_view.title);
    q.facts->setText(m_view.facts.join(kCaseJoin));
    q.tagline->setText(m_view.tagline.value_or(QString()).trimmed());
    q.writeUp->setText(m_view.writeUp.isEmpty() ? Luro::tr(QStringLiteral("No write-up for this one yet.")) : m_view.writeUp);
    const bool director = m_view.director && !m_view.director->isEmpty();
    q.director->set(Luro::tr(QStringLiteral("Director")), m_view.director.value_or(QString()));
    q.cast->set(Luro::tr(QStringLiteral("Cast")), m_view.castLine);
    // The band, tagline, director and cast have a place in the wide layout only; the narrow branch
    // of layoutPage() gives them no geometry.
    q.band->setVisible(wide);
    q.tagline->setVisible(wide && !q.tagline->text().isEmpty());
    q.director->setVisible(wide && director);
    q.cast->setVisible(wide && !m_view.castLine.isEmpty());
    q.facts->setVisible(!m_view.facts.isEmpty());
    q.episodes->setVisible(m_view.series);
    q.trailer->setVisible(m_view.trailerKey.has_value());
    refreshButtons();
    // A disc is tied to the cover it was made with, so a new cover means a new disc. An unchanged
    // one stays, with its place in the page.
    if (q.discCover != m_view.cover || !q.disc) {
        delete q.disc;
        const double size = wide ? 190 * u : std::min(0.42 * width(), 170 * u);
        q.disc = new CabinetDisc(m_view.cover, size, wide ? static_cast<QWidget *>(q.wide) : q.list);
        q.disc->show();
        // Under its siblings, so a fresh disc does not cover the texts or take the buttons' place
        // on top.
        q.disc->lower();
        q.discCover = m_view.cover;
    }
    q.front->show(look, m_view.cover, m_view.title);
    layoutPage();
    // Comes after layoutPage(), since the prepared picture and the hinge both depend on the front
    // leaf's final size.
    if (fresh && wide) {
        q.front->prepare();
        startLid();
    }
    // On the very first build neither condition holds and showEvent() gives the focus. Later this
    // restores it, as a change of layout destroyed the button that had it.
    if (fresh && (hadFocus || m_focused))
        q.play->setFocus(Qt::OtherFocusReason);
}

void CabinetOpenCase::refreshButtons()
{
    Parts &q = *m_parts;
    // The library may report a change before the buttons exist.
    if (!q.list_)
        return;
    const bool listed = AppScope::read(this).library().inMyList(m_item.key());
    q.list_->setIcon(listed ? QStringLiteral("check") : QStringLiteral("add"));
    q.list_->setLabel(Luro::tr(listed ? QStringLiteral("In My List") : QStringLiteral("My List")));
    // The two labels differ in width, which can change how the buttons wrap, so the layout's
    // cached sizes are dropped.
    if (q.buttons && q.buttons->layout())
        q.buttons->layout()->invalidate();
}

void CabinetOpenCase::startLid()
{
    delete std::exchange(m_lid, nullptr);
    // With calm on, no animation exists, lidValue() answers 0 and the leaf lies flat from the
    // start.
    if (cabinetCalm())
        return;
    ++m_lidRuns;
    m_lid = new QVariantAnimation;
    m_lid->setStartValue(1.0);
    m_lid->setEndValue(0.0);
    m_lid->setDuration(kLidMs);
    // Fast at first, then settling: halfway, at 210 ms, the value is already 0.125, an angle of
    // about 0.17 radians.
    m_lid->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<CabinetOpenCase> self(this);
    connect(m_lid, &QVariantAnimation::valueChanged, this, [self] {
        if (self && self->m_parts->front)
            self->m_parts->front->update(self->lidRect());
    });
    m_lid->start();
}

void CabinetOpenCase::layoutPage()
{
    Parts &q = *m_parts;
    const double u = Ui::scale();
    const double W = width(), H = height();
    q.room->setGeometry(rect());
    if (q.backdrop) {
        // The geometry is set before show(), which takes the page size from the widget.
        q.backdrop->setGeometry(0, 0, width(), height());
        q.backdrop->lower();
        q.backdrop->show(m_holo ? CabinetScenes::pick(m_skin->id, m_room) : std::nullopt, m_accent);
    }
    // The wide box is centred and capped: at u = 1 a page of 1600x900 gets 1080x600 at (260, 150).
    // The narrow one takes the whole page.
    const double bw = std::min(W, 1080 * u), bh = std::min(H, 600 * u);
    const QRectF boxRect(m_wide ? (W - bw) / 2 : 0, m_wide ? (H - bh) / 2 : 0, m_wide ? bw : W, m_wide ? bh : H);
    q.box->setGeometry(boxRect.toAlignedRect());
    const QRectF inner = QRectF(QPointF(), boxRect.size()).adjusted(22 * u, 22 * u, -22 * u, -22 * u);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const CabinetCase::Colours colours = CabinetCase::colours(m_item);
    const LeafLook look{colours.shell, colours.shell2, false, m_holo, m_accent};
    if (m_wide) {
        q.wide->setGeometry(q.box->rect());
        // The front leaf has a cover's shape, 0.7 of its height, but at most 60 percent of the
        // width. For the box above, inner is 1036x556, so the front is 389.2 wide, and after a
        // spine of 10 the inside leaf gets 636.8.
        const double frontW = std::min(inner.height() * 0.7, inner.width() * 0.6);
        const double spine = 10 * u;
        const QRectF front(rtl ? inner.right() - frontW : inner.left(), inner.top(), frontW, inner.height());
        const QRectF spineBox(rtl ? front.left() - spine : front.right(), inner.top(), spine, inner.height());
        const QRectF leaf(rtl ? inner.left() : spineBox.right(), inner.top(), inner.width() - frontW - spine, inner.height());
        q.wide->show(look, spineBox, leaf);
        const double reach = leafReach(u);
        // Room for the shadows, equal to the margin that FrontLeaf::leafBox() takes off. If the
        // two differed, the leaf would not meet the spine.
        q.front->setGeometry(front.adjusted(-reach, -reach, reach, reach).toAlignedRect());
        q.front->raise();
        const QRectF content = leaf.adjusted(9 * u, 9 * u, -9 * u, -9 * u);
        const double d = q.disc->width();
        q.disc->move(QPointF(rtl ? content.left() + 14 * u : content.right() - 14 * u - d, content.top() + 14 * u).toPoint());
        // Both rectangles are valid in the inside leaf's coordinates: the disc is its child, and
        // the front leaf's parent is the box, which the inside leaf fills from its origin. Call
        // this after the disc and the front leaf are placed.
        q.wide->keep({q.disc->geometry(), q.front->geometry()});
        // The column, 20u inside the content.
        const QRectF col = content.adjusted(20 * u, 20 * u, -20 * u, -20 * u);
        // Keeps the head texts beside the disc. A disc of 190u with its 14u margin reaches 204u in
        // from the content's edge, and the head ends at 20u + 196u = 216u, so 12u stay free.
        const double headW = std::max(0.0, col.width() - 196 * u);
        const double headX = rtl ? col.right() - headW : col.left();
        double y = col.top();
        const auto place = [&](QWidget *w, double x, double width, double h) {
            w->setGeometry(QRectF(x, y, width, h).toAlignedRect());
            y += h;
        };
        place(q.band, headX, headW, q.band->heightAt(headW));
        y += 6 * u;
        place(q.title, headX, headW, q.title->heightAt(headW));
        // isVisibleTo() asks whether the text would show with its leaf. isVisible() would be false
        // while the page itself is still hidden, and the row would be lost.
        if (q.facts->isVisibleTo(q.wide)) {
            y += 8 * u;
            place(q.facts, headX, headW, q.facts->heightAt(headW));
        }
        if (q.tagline->isVisibleTo(q.wide)) {
            y += 8 * u;
            place(q.tagline, headX, headW, q.tagline->heightAt(headW));
        }
        // Short head texts must not pull the write-up up beside the disc. The column starts 20u
        // down, so 20u + 176u + the 8u added later is 204u, just where a 190u disc placed 14u down
        // ends.
        y = std::max(y, col.top() + 176 * u);
        // From the bottom: the buttons, then the cast and director lines; the write-up between.
        const int buttonsH = q.buttons->layout()->heightForWidth(int(col.width()));
        double bottom = col.bottom() - buttonsH;
        q.buttons->setGeometry(QRectF(col.left(), bottom, col.width(), buttonsH).toAlignedRect());
        bottom -= 14 * u;
        const double line = FactLine::lineHeight();
        if (q.cast->isVisibleTo(q.wide)) {
            q.cast->setGeometry(QRectF(col.left(), bottom - line, col.width(), line).toAlignedRect());
            bottom -= line + 4 * u;
        }
        if (q.director->isVisibleTo(q.wide)) {
            q.director->setGeometry(QRectF(col.left(), bottom - line, col.width(), line).toAlignedRect());
            bottom -= line + 8 * u;
        }
        y += 8 * u;
        // Gets what is left between the head and the bottom rows, down to nothing on a short page;
        // text that does not fit fades out.
        q.writeUp->setGeometry(QRectF(col.left(), y, col.width(), std::max(0.0, bottom - y)).toAlignedRect());
        // The disc is lowered last and so lies beneath the write-up, with the other texts and the
        // buttons above both.
        q.writeUp->lower();
        q.disc->lower();
    } else {
        q.narrow->setGeometry(q.box->rect());
        const double w = inner.width();
        // The cover is 2:3. On a page 360 wide at u = 1 it is 129.6 by 194.4.
        const double A = std::min(0.36 * W, 150 * u);
        double y = 22 * u;
        const double x = 22 * u;
        q.front->setGeometry(QRectF(rtl ? x + w - A : x, y, A, 1.5 * A).toAlignedRect());
        const double d = q.disc->width();
        // The disc is centred in the space beside the cover. With the numbers above, 316 - 129.6 -
        // 14 leaves 172.4, so a disc of 151.2 has 10.6 on either side.
        const double restX = rtl ? x : x + A + 14 * u, restW = std::max(0.0, w - A - 14 * u);
        q.disc->move(QPointF(restX + (restW - d) / 2, y + (1.5 * A - d) / 2).toPoint());
        y += 1.5 * A + 14 * u;
        const auto place = [&](QWidget *wdg, double h) {
            wdg->setGeometry(QRectF(x, y, w, h).toAlignedRect());
            y += h;
        };
        place(q.title, q.title->heightAt(w));
        if (!m_view.facts.isEmpty()) {
            y += 6 * u;
            place(q.facts, q.facts->heightAt(w));
        }
        y += 10 * u;
        // Measures with the font, line limit and line height that FadingText uses here, so the
        // write-up gets its full height and scrolls with the list, with no fade. Change one and
        // the other has to follow.
        CabinetText measure(cabinetFont(14, 400), 0xFFF2F4F7, 1000, 1.4);
        measure.setText(q.writeUp->text());
        place(q.writeUp, measure.heightAt(w));
        y += 14 * u;
        place(q.buttons, q.buttons->layout()->heightForWidth(int(w)));
        y += 22 * u;
        // The height follows from the rows just placed, so it is set last; it is what the scroll
        // area can scroll through.
        q.list->setMinimumHeight(int(std::ceil(y)));
        q.list->resize(int(W), int(std::ceil(y)));
    }
}

void CabinetOpenCase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_notifier)
        return;
    const bool wide = wideAt(width());
    // build() ends in layoutPage() itself, so only one of the two is called.
    if (wide != m_wide)
        build();
    else
        layoutPage();
}

void CabinetOpenCase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Must come first: the focus step below needs the play button, which start() creates through
    // rebuild().
    start();
    if (!m_focused) {
        m_focused = true;
        focusWhenShown(this, m_parts->play);
    }
    if (m_asked)
        return;
    m_asked = true;
    QPointer<CabinetOpenCase> self(this);
    // Waits for the next turn of the event loop, so the request for full details does not hold up
    // this show. The page may be closed or hidden by then, hence both tests.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            detach(AppScope::read(self).metadata().full(self->m_item), QStringLiteral("Cabinet case details"));
    });
}

bool CabinetOpenCase::eventFilter(QObject *watched, QEvent *event)
{
    // An arrow key that a button does not take travels up through the list to the scroll area,
    // which would scroll by itself. Passing it to keyPressEvent() moves the focus instead, and
    // returning true stops it from being handled a second time.
    if (event->type() == QEvent::KeyPress && watched == m_parts->narrow) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CabinetOpenCase::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (TvKeys::isBack(key)) {
        Navigator::popIfTop(this);
        event->accept();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        Parts &q = *m_parts;
        QList<QWidget *> shown;
        for (QWidget *b : {static_cast<QWidget *>(q.play), static_cast<QWidget *>(q.episodes), static_cast<QWidget *>(q.trailer),
                           static_cast<QWidget *>(q.list_), static_cast<QWidget *>(q.close)}) {
            if (b && b->isVisible())
                shown << b;
        }
        const qsizetype at = shown.indexOf(QApplication::focusWidget());
        // When none of the visible buttons has the focus, any arrow key brings it to the first
        // one.
        if (at < 0) {
            if (!shown.isEmpty())
                shown.first()->setFocus(Qt::OtherFocusReason);
        } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Moves by what the eye sees: left to right, the right key steps +1; right to left, it
            // steps -1 and the left key +1.
            const int step = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
            // Stops at the ends and does not wrap: on the last of five buttons, index 4, one more
            // step is held at 4.
            shown.at(std::clamp<qsizetype>(at + step, 0, shown.size() - 1))->setFocus(Qt::OtherFocusReason);
        }
        // Taken even when nothing moved, up and down included, so an arrow does not pass on to a
        // widget behind this page.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void openCabinetCase(QWidget *context, const MediaItem &item, const CabinetSkin &skin, bool holo, const QString &room)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator around the context there is nowhere to push, so no page is created.
    if (!nav)
        return;
    auto *page = new CabinetOpenCase(item, skin, holo, room);
    detach(nav->push(page, fadeRoute(QStringLiteral("CabinetOpenCase"))), QStringLiteral("Cabinet case"));
}
