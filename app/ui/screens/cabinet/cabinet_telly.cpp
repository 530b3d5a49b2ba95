/*
 * Draws a television set for one selected title and fits its parts to the space there is. A
 * changed item, a new skin or news from the followed metadata leads to rebuild(), which derives a
 * CabinetTellyView, makes the cast chips afresh and calls layoutParts(). That sizes the screen,
 * hands it the view, then stacks soundbar, cast and long overview in the height left over. The
 * screen and its opaque inner face share one paint routine, whose picture layers are kept under a
 * key of what they are drawn from.
 */
#include "ui/screens/cabinet/cabinet_telly.h"

#include "i18n.h"
#include "services/metadata/metadata_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/painted_layer.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace {

const QString kTellyJoin = QStringLiteral("  ·  ");

// Drawn in two cases: no title is selected, or a title has a backdrop address whose image is not
// ready yet.
void paintTellyStandby(QPainter &p, const QRectF &box)
{
    p.fillRect(box, cabinetColour(0xFF0B0C10));
    p.setFont(cabinetFont(34, 900, 8, false));
    p.setPen(cabinetColour(0xFF2B303A));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("LURO"));
}

// One cast member under the telly: portrait, name and character in a rounded box.
class TellyCastChip final : public QWidget
{
public:
    TellyCastChip(const CastMember &member, QWidget *parent) : QWidget(parent), m_member(member), m_portrait(this)
    {
        setObjectName(QStringLiteral("cabinet-telly-cast-chip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The portrait is loaded at the circle's size in device pixels: 38 units at a scale of 1
        // and a pixel ratio of 2 make 76.
        m_portrait.load(cabinetImages(parent)(member.profilePath, QStringLiteral("w92")).value_or(QString()),
                        int(38 * Ui::scale() * devicePixelRatioF()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box stops 8 units short of the right edge. The telly lays the chips edge to edge, so
        // this is the gap between neighbours.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -8 * u - 0.5, -0.5);
        p.setPen(QPen(cabinetColour(0x1FFFFFFF), 1));
        p.setBrush(cabinetColour(0x8010141B));
        p.drawRoundedRect(box, 10 * u, 10 * u);
        const double d = 38 * u;
        const QRectF circle(box.left() + 7 * u, box.center().y() - d / 2, d, d);
        cabinetPaintPortrait(p, circle, m_portrait, 22 * u);
        const double x = circle.right() + 7 * u;
        // At a scale of 1 a chip 160 wide has its box end at 151.5 and its text start at 52.5,
        // which leaves 92 for the text. At 68 or less nothing is left and the portrait stands
        // alone.
        const double w = box.right() - 7 * u - x;
        if (w <= 0)
            return;
        const QFont name = cabinetFont(12, 800);
        const QFont role = cabinetFont(11, 400);
        const QString character = m_member.character.value_or(QString()).trimmed();
        const double nameH = QFontMetricsF(name).height();
        const double roleH = character.isEmpty() ? 0 : QFontMetricsF(role).height();
        // Name and character are centred as one block; without a character roleH is 0 and the name
        // alone sits in the middle.
        double y = box.center().y() - (nameH + roleH) / 2;
        p.setFont(name);
        p.setPen(cabinetColour(0xFFF2F4F7));
        p.drawText(QRectF(x, y, w, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(name).elidedText(m_member.name, Qt::ElideRight, w));
        if (!character.isEmpty()) {
            y += nameH;
            p.setFont(role);
            p.setPen(cabinetColour(0xFFB4BBC8));
            p.drawText(QRectF(x, y, w, roleH), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(role).elidedText(character, Qt::ElideRight, w));
        }
    }

private:
    CastMember m_member;
    CabinetPicture m_portrait;
};

// The inside of the screen, where its painting is opaque: it paints there what the screen would
// (the screen's painting moved to its place), and being opaque, nothing under it (the screen's
// own painting, the glow, the furniture) is painted again when the screen repaints.
class TellyScreenFace final : public QWidget
{
public:
    TellyScreenFace(std::function<void(QPainter &)> paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A promise to Qt that each paint covers the whole widget. The mask set in the screen's
        // resizeEvent() has to leave out the rounded corners for it to hold.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // m_paint draws in the screen's coordinates, so the origin moves back by this widget's
        // offset: with the face at 6,6 the screen's point 6,6 lands on the face's 0,0.
        p.translate(-pos());
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

// The screen inside its bezel ("cabinet-telly-screen"): the picture layers and the text block.
class TellyScreen final : public QWidget
{
public:
    // Both pictures report to picturesChanged(), which uses m_face. That is made in the body, so
    // no load may start in the initialisers; the first ones come from show().
    explicit TellyScreen(QWidget *parent)
        : QWidget(parent), m_backdrop(this, [this] { picturesChanged(); }), m_poster(this, [this] { picturesChanged(); }),
          m_title(new CabinetText(cabinetFont(27, 900), 0xFFFFFFFF, 2, 1.08, this)),
          m_facts(new CabinetText(cabinetFont(12.5, 800), 0xFFFFFFFF, 1, 1.2, this)),
          m_overview(new CabinetText(cabinetFont(13), 0xFFF2F4F7, 4, 1.32, this)),
          m_director(new CabinetText(cabinetFont(12, 700), 0xFFB4BBC8, 1, 1.2, this))
    {
        setObjectName(QStringLiteral("cabinet-telly-screen"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_title->setObjectName(QStringLiteral("cabinet-telly-title"));
        m_overview->setObjectName(QStringLiteral("cabinet-telly-overview"));
        // Under the texts.
        m_face = new TellyScreenFace([this](QPainter &p) { paintScreen(p); }, this);
        m_face->lower();
    }

    void show(const CabinetTellyView &view, const CabinetSkin &skin, bool shortOverview)
    {
        // The layers' key and the chip's box are read before anything changes, because the
        // comparison at the end needs the old state. chip() also depends on m_block, which
        // layoutText() moves.
        const QString layersBefore = layersKey();
        const QRectF chipBefore = chip();
        m_view = view;
        m_skin = &skin;
        m_short = shortOverview;
        m_title->setText(view.title);
        m_facts->setText(view.facts.join(kTellyJoin));
        m_facts->setColour(skin.glow);
        // An empty overview gets a placeholder in a dimmer colour, so the block keeps its shape
        // for a title without a text.
        const bool empty = view.overview.isEmpty();
        m_overview->setText(empty ? Luro::tr(QStringLiteral("No write-up for this one yet.")) : view.overview);
        m_overview->setColour(empty ? 0xFFB4BBC8 : 0xFFF2F4F7);
        m_director->setText(view.director && !view.director->isEmpty()
                                ? Luro::tr(QStringLiteral("Director")) + QStringLiteral(": ") + *view.director
                                : QString());
        const double dpr = devicePixelRatioF();
        m_backdrop.load(view.backdrop.value_or(QString()), int(width() * dpr));
        // With a backdrop the poster is loaded with an empty address, so one picture at most is
        // wanted for a title. The factor 0.6 follows from paintLayers(): the poster is 0.9 of the
        // picture's height, and 2/3 of that is its width.
        m_poster.load(view.backdrop ? QString() : view.poster.value_or(QString()), int(0.6 * height() * dpr));
        // Has to follow the setText() calls, since it measures the new texts, and to come before
        // chip() is compared, since it sets m_block.
        layoutText();
        // The texts repaint themselves as they change; of the screen's own painting, a new title
        // whose pictures are not in yet changes only the band chip.
        if (layersKey() != layersBefore)
            picturesChanged();
        else if (chip() != chipBefore)
            m_face->update(chipBefore.united(chip()).toAlignedRect().adjusted(-1, -1, 1, 1).translated(-m_face->pos()));
    }

    // The picture layers changed: the face repaints, and the edge of the picture around it when
    // what the edge shows changed (the poster keeps off the edge).
    void picturesChanged()
    {
        // Runs on each call, before the edge is compared, because a poster that arrives changes
        // the face but not edgeKey().
        m_face->update();
        const QString edge = edgeKey();
        if (edge == m_edgeShown)
            return;
        m_edgeShown = edge;
        // The mask is in the face's coordinates and is moved to the screen's before it is cut out
        // of the picture's box. What remains is a thin rim and the four corners, which the face
        // does not cover.
        update(QRegion(picture().toAlignedRect()).subtracted(m_face->mask().translated(m_face->pos())));
    }

    QRectF picture() const
    {
        // At a scale of 1 a screen of 640 by 360 gives a picture from 5,5 to 635,355. The
        // painting, the face's geometry and the text block start from this box, so they move
        // together when the inset changes.
        const double u = Ui::scale();
        return QRectF(rect()).adjusted(5 * u, 5 * u, -5 * u, -5 * u);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The picture's box a pixel inside its edges, less its rounded corners: there the bezel's
        // fill and the picture layers leave no pixel translucent.
        const QRectF box = picture();
        // The second corner of a QRect is inclusive, hence the -1. For a picture from 5 to 635 the
        // whole pixels are 5 to 634, and a pixel less on both sides gives 6 to 633.
        const QRect inner = QRect(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                                  QPoint(int(std::floor(box.right())) - 1, int(std::floor(box.bottom())) - 1))
                                .adjusted(1, 1, -1, -1);
        // The radius here is the 5 units that paintLayers() clips with, rounded up and a pixel
        // added; a larger radius there needs a larger corner here.
        const int corner = int(std::ceil(5 * Ui::scale())) + 1;
        m_face->setGeometry(inner);
        const QRect local(QPoint(), inner.size());
        // Two overlapping rectangles form a cross that lacks a small square at each corner. Those
        // squares are left to the screen's own painting.
        m_face->setMask(QRegion(local.adjusted(corner, 0, -corner, 0)).united(local.adjusted(0, corner, 0, -corner)));
        layoutText();
    }

    void paintEvent(QPaintEvent *) override
    {
        // The same routine as the face's. Qt clips away what the opaque face covers, so in effect
        // this draws the bezel, the picture's rim and its corners.
        QPainter p(this);
        paintScreen(p);
    }

    // The bezel, the picture layers and the band chip, in the screen's coordinates.
    void paintScreen(QPainter &p)
    {
        const double u = Ui::scale();
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 3 units wide and centred on this rectangle, so an inset of 1.5 puts the
        // stroke's outer side on the widget's edge. The stroke ends 3 units in, and the dark fill
        // shows from there to the picture at 5.
        const QRectF outer = QRectF(rect()).adjusted(1.5 * u, 1.5 * u, -1.5 * u, -1.5 * u);
        p.setPen(QPen(cabinetColour(0xFF181B22), 3 * u));
        p.setBrush(cabinetColour(0xFF050506));
        p.drawRoundedRect(outer, 9 * u, 9 * u);
        const QRectF box = picture();
        // The picture layers change with the title's pictures only: kept as one picture. Until its
        // picture is in, a title's layers are the same as any other's, so fast moves over titles
        // copy one kept picture rather than draw theirs.
        p.drawPixmap(box.topLeft(), m_layers.get(layersKey(), box.size(), devicePixelRatioF(), [this, u](QPainter &g, QSizeF size) {
            paintLayers(g, QRectF(QPointF(), size), u);
        }));
        if (!m_view.item)
            return;
        // The band chip.
        const QRectF at = chip();
        p.setPen(QPen(cabinetColour(0x66FFFFFF), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(at.adjusted(0.5, 0.5, -0.5, -0.5), 4 * u, 4 * u);
        // The same font as in chip() and layoutText(), which size the box from it; a change has to
        // be made in all three.
        p.setFont(cabinetFont(10, 900, 1.4, false));
        p.setPen(Qt::white);
        p.drawText(at, Qt::AlignCenter, m_view.band);
    }

    // What the kept picture layers are drawn from, and what of them shows along the picture's
    // edge (all but the poster).
    QString layersKey() const
    {
        // An address counts once its image is ready, so the key changes when the image arrives and
        // the layers are drawn anew.
        return edgeKey() + QLatin1Char('|') + (m_poster.ready() ? m_poster.address() : QString());
    }
    // A title whose backdrop is not ready, on a skin with a glow of 7, gives 1|1||7, whichever
    // title it is. Before the first show() there is no skin and 0 takes the glow's place.
    QString edgeKey() const
    {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(m_view.item)
            .arg(m_view.backdrop.has_value())
            .arg(m_backdrop.ready() ? m_backdrop.address() : QString())
            .arg(m_skin ? m_skin->glow : 0);
    }

    // The band chip's box at the top of the text block; none on the standby.
    QRectF chip() const
    {
        if (!m_view.item)
            return {};
        // The text's size plus 14 units of width and 6 of height: a band 40 wide and 13 high makes
        // a chip of 54 by 19 at a scale of 1. The height must match chipH in layoutText(), which
        // leaves room for it.
        const QFontMetricsF fm(cabinetFont(10, 900, 1.4, false));
        return QRectF(m_block.left(), m_block.top(), fm.horizontalAdvance(m_view.band) + 14 * Ui::scale(), fm.height() + 6 * Ui::scale());
    }

    // The standby, or the backdrop or the poster on the glow, under the shade, in a box at 0,0.
    void paintLayers(QPainter &p, const QRectF &box, double u) const
    {
        // This clip stays on for the whole drawing, so the shade too ends at the picture's rounded
        // corners.
        QPainterPath clip;
        clip.addRoundedRect(box, 5 * u, 5 * u);
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        // The plain standby gets no shade, unlike a title still waiting for its backdrop. Past
        // this point m_skin is set, because show() stores it together with the view.
        if (!m_view.item) {
            paintTellyStandby(p, box);
            return;
        }
        if (m_view.backdrop) {
            if (m_backdrop.ready())
                m_backdrop.paintCover(p, box, Qt::AlignTop | Qt::AlignHCenter);
            else
                paintTellyStandby(p, box);
        } else {
            // The glow's centre lies at 87.5 % of the width. In a picture of 630 by 350 that is
            // 551,175, with a radius of 385; further out the last colour carries on.
            const QPointF centre(box.center().x() + 0.75 * box.width() / 2, box.center().y());
            QRadialGradient glow(centre, 1.1 * std::min(box.width(), box.height()));
            glow.setColorAt(0, cabinetColour(CabinetPanelRules::mix(0xFF0B0C10, m_skin->glow, 0.34)));
            glow.setColorAt(1, cabinetColour(0xFF0B0C10));
            p.fillRect(box, glow);
            const double h = 0.9 * box.height();
            // In the same 630 by 350 picture at a scale of 1 the poster is 315 high and 210 wide
            // and reaches from 404 to 614, clear of the picture's edge. edgeKey() relies on that
            // when it leaves the poster out.
            const QRectF poster(box.right() - 16 * u - h * 2 / 3, box.center().y() - h / 2, h * 2 / 3, h);
            QPainterPath round;
            round.addRoundedRect(poster, 4 * u, 4 * u);
            p.save();
            // Intersected with the picture's clip rather than put in its place; the restore()
            // below brings the picture's clip back for the shade.
            p.setClipPath(round, Qt::IntersectClip);
            m_poster.paintCover(p, poster);
            p.restore();
        }
        // Darkest under the text and gone from 78 % of the width on, past the text block, so the
        // right side of the picture keeps its own colours.
        QLinearGradient shade(box.topLeft(), box.topRight());
        shade.setColorAt(0, cabinetColour(0xE6000000));
        shade.setColorAt(0.48, cabinetColour(0x99000000));
        shade.setColorAt(0.78, Qt::transparent);
        shade.setColorAt(1, Qt::transparent);
        p.fillRect(box, shade);
    }

private:
    // The text block: at the left, 62 % of the picture wide, vertically centred, as tall as its
    // content; the short overview gives way first when the height runs out.
    void layoutText()
    {
        const double u = Ui::scale();
        const QRectF box = picture();
        const double pad = 16 * u;
        // The 62 % includes the padding on both sides: a picture 630 wide at a scale of 1 leaves
        // 390.6 - 32 = 358.6 for the text.
        const double w = std::max(0.0, 0.62 * box.width() - 2 * pad);
        const bool item = m_view.item;
        const QFontMetricsF band(cabinetFont(10, 900, 1.4, false));
        const double chipH = band.height() + 6 * u;
        const double titleH = m_title->heightAt(w);
        const double factsH = m_view.facts.isEmpty() ? 0 : m_facts->heightAt(w);
        const double directorH = m_director->text().isEmpty() ? 0 : m_director->heightAt(w);
        // A gap is counted with the part that follows it, so a title without facts or a director
        // leaves no hole. The same gaps are added again in the placing below, and the two have to
        // agree.
        double fixed = chipH + 7 * u + titleH + (factsH > 0 ? 5 * u + factsH : 0) + (directorH > 0 ? 6 * u + directorH : 0);
        double overviewH = 0;
        if (m_short) {
            // The overview gets what the other parts leave. At a scale of 1, with a box 150 high
            // and 80 taken, that is 150 - 32 - 80 - 6 = 32, so a line step of 17 allows one line.
            // Negative room ends as 0 lines, and four is the most.
            const double room = box.height() - 2 * pad - fixed - 6 * u;
            const double step = m_overview->lineStep();
            const int lines = qMax(0, qMin(m_overview->linesAt(w), int(room / step)));
            m_overview->setMaxLines(qMin(4, lines));
            overviewH = lines > 0 ? qMin(4, lines) * step : 0;
            if (overviewH > 0)
                fixed += 6 * u + overviewH;
        }
        // Content taller than the box starts at the padding and runs past the bottom, so the chip
        // and the title are the last to be lost.
        double y = box.top() + std::max(pad, (box.height() - fixed) / 2);
        const double x = box.left() + pad;
        // chip() reads its position from here, so the band chip follows the block without a layout
        // of its own.
        m_block = QRectF(x, y, w, fixed);
        y += chipH + 7 * u;
        m_title->setGeometry(QRectF(x, y, w, titleH).toAlignedRect());
        y += titleH;
        m_facts->setVisible(item && factsH > 0);
        if (factsH > 0) {
            y += 5 * u;
            m_facts->setGeometry(QRectF(x, y, w, factsH).toAlignedRect());
            y += factsH;
        }
        // On the standby the overview holds its placeholder text, so the item has to be asked for
        // as well or the text would show over the standby.
        m_overview->setVisible(item && m_short && overviewH > 0);
        if (m_short && overviewH > 0) {
            y += 6 * u;
            m_overview->setGeometry(QRectF(x, y, w, overviewH).toAlignedRect());
            y += overviewH;
        }
        m_director->setVisible(item && directorH > 0);
        if (directorH > 0)
            m_director->setGeometry(QRectF(x, y + 6 * u, w, directorH).toAlignedRect());
        m_title->setVisible(item);
    }

    CabinetTellyView m_view;
    // Borrowed, and null until the first show().
    const CabinetSkin *m_skin = nullptr;
    bool m_short = true;
    CabinetPicture m_backdrop;
    CabinetPicture m_poster;
    CabinetPaintCache m_layers{2};
    TellyScreenFace *m_face = nullptr;
    // The edgeKey() for which the screen's own painting was last asked to repaint.
    QString m_edgeShown;
    CabinetText *m_title;
    CabinetText *m_facts;
    CabinetText *m_overview;
    CabinetText *m_director;
    QRectF m_block;
};

} // namespace

CabinetTellyView CabinetTellyView::of(const std::optional<MediaItem> &item, const TmdbInfo *info, const CabinetImageUrl &image)
{
    // A view left at its defaults, with item false, is what the standby is recognised by.
    CabinetTellyView v;
    if (!item)
        return v;
    v.item = true;
    const CabinetTitleFacts f = CabinetTitleFacts::of(*item, info);
    v.title = f.title;
    v.overview = f.overview;
    v.facts << f.factLine(info, 2);
    v.cast = f.cast.mid(0, 4);
    // The backdrop comes from the details, so without them the view has none and the screen shows
    // the poster.
    if (info)
        v.backdrop = image(info->backdropPath, QStringLiteral("w780"));
    v.poster = item->icon();
    v.director = f.director;
    v.band = f.band();
    return v;
}

// The soundbar becomes a child, which in Qt means that the telly deletes it and that it stays
// hidden until layoutParts() shows it. The skin is kept by address and has to live until setSkin()
// replaces it or the telly goes. rebuild() comes last because it uses the child widgets.
CabinetTelly::CabinetTelly(CabinetSoundbar *soundbar, const CabinetSkin &skin, QWidget *parent)
    : QWidget(parent), m_skin(&skin), m_fetch(std::make_unique<CabinetDetailFetch>(this)), m_soundbar(soundbar),
      m_screen(new TellyScreen(this)), m_castRow(new QWidget(this)),
      m_details(new CabinetText(cabinetFont(14), 0xFFF2F4F7, 8, 1.4, this))
{
    setObjectName(QStringLiteral("cabinet-telly"));
    m_castRow->setObjectName(QStringLiteral("cabinet-telly-cast"));
    m_castRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_details->setObjectName(QStringLiteral("cabinet-telly-details"));
    if (soundbar)
        soundbar->setParent(this);
    rebuild();
}

CabinetTelly::~CabinetTelly() = default;

void CabinetTelly::setItem(const std::optional<MediaItem> &item)
{
    const QString before = m_item ? m_item->key() : QString();
    const QString after = item ? item->key() : QString();
    // No item and an item with an empty key both give an empty string, so has_value() has to tell
    // them apart.
    const bool other = before != after || m_item.has_value() != item.has_value();
    // Stored even if the key is unchanged, so that the next rebuild() works from the newer copy;
    // what is on show stays as it is.
    m_item = item;
    if (!other)
        return;
    // Comes before rebuild(), which reads the details through m_notifier and would otherwise pair
    // the new item with the old title's notifier.
    m_notifier = m_fetch->follow(m_item, [this] { rebuild(); });
    // Before the first show nothing is scheduled here; showEvent() then does it for whatever item
    // is current.
    if (m_scheduled)
        m_fetch->schedule(m_item);
    rebuild();
}

// rebuild() passes the skin on to the screen, but the glow around it is the telly's own painting
// and needs the update().
void CabinetTelly::setSkin(const CabinetSkin &skin)
{
    m_skin = &skin;
    rebuild();
    update();
}

void CabinetTelly::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_scheduled)
        return;
    // Set at the first show and not cleared, so later shows schedule nothing and setItem() takes
    // over.
    m_scheduled = true;
    m_fetch->schedule(m_item);
}

void CabinetTelly::rebuild()
{
    ++m_builds;
    // The details are lent for this call; the view holds values of its own and no pointer to them.
    m_view = CabinetTellyView::of(m_item, m_notifier ? m_notifier->value().get() : nullptr, cabinetImages(this));
    // Chips are made anew on each build, and their count then equals that of m_view.cast, which
    // layoutParts() relies on.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const CastMember &member : m_view.cast)
        m_chips << new TellyCastChip(member, m_castRow);
    m_details->setText(m_view.overview);
    // The parts repaint themselves as they change; the telly's own painting (the glow and the
    // cast heading) only when the heading comes or goes.
    layoutParts();
}

void CabinetTelly::layoutParts()
{
    const double u = Ui::scale();
    const double W = width(), H = height();
    // Full width at 16:9 unless that takes more than 62 % of the height. At 640 by 500 it is the
    // smaller of 360 and 310, so the screen is 310 high and about 551 wide, and 190 remain under
    // it.
    const double S = std::min(W * 9 / 16, 0.62 * H);
    const double R = H - S;
    // Stored before the screen is shown its view, since overviewOnScreen() decides by m_rest and
    // would otherwise go by the previous size.
    m_rest = R;
    const double sw = S * 16 / 9;
    m_screen->setGeometry(QRectF((W - sw) / 2, 0, sw, S).toAlignedRect());
    static_cast<TellyScreen *>(m_screen)->show(m_view, *m_skin, overviewOnScreen());
    double y = S;
    if (m_soundbar) {
        // The parts give way in turn as the rest shrinks: the cast at 150 units, the long overview
        // at 90, the soundbar at 40. A rest of 120 keeps the soundbar and the overview; one of 60
        // keeps just the soundbar.
        const bool bar = R > 40 * u;
        m_soundbar->setVisible(bar);
        if (bar) {
            const double h = m_soundbar->sizeHint().height();
            m_soundbar->setGeometry(QRectF((W - 0.68 * W) / 2, y + 8 * u, 0.68 * W, h).toAlignedRect());
            y += 8 * u + h;
        }
    }
    const double castTop = m_castTop;
    // -1 stands for no heading, which paintEvent() tests for. The old value is kept above to see
    // whether the heading moved.
    m_castTop = -1;
    const bool cast = !m_view.cast.isEmpty() && R > 150 * u;
    m_castRow->setVisible(cast);
    if (cast) {
        y += 14 * u;
        m_castTop = y;
        y += QFontMetricsF(cabinetFont(11, 900, 2.0)).height() + 6 * u;
        m_castRow->setGeometry(QRectF(0, y, W, 50 * u).toAlignedRect());
        // Safe from a division by zero because the cast is not empty here and has one chip per
        // member. Fewer chips are wider: two share the width in halves.
        const double each = W / m_chips.size();
        for (int i = 0; i < m_chips.size(); ++i) {
            m_chips[i]->setGeometry(QRectF(i * each, 0, each, 50 * u).toAlignedRect());
            // Qt leaves a child hidden when it is added to a parent already on show, so new chips
            // have to be shown one by one.
            m_chips[i]->show();
        }
        y += 50 * u;
    }
    if (m_castTop != castTop)
        update();
    const bool details = R > 90 * u && !m_view.overview.isEmpty();
    m_details->setVisible(details);
    if (details) {
        y += 12 * u;
        const double room = std::max(0.0, H - y);
        const double step = m_details->lineStep();
        // Whole lines only: room for 100 at a step of 20 gives five, even if the text would wrap
        // to nine. The rest is elided or cut by the text widget's line limit.
        const int lines = qMin(8, qMin(m_details->linesAt(W), int(room / step)));
        m_details->setMaxLines(qMax(0, lines));
        m_details->setGeometry(QRectF(0, y, W, lines * step).toAlignedRect());
    }
}

void CabinetTelly::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

bool CabinetTelly::overviewOnScreen() const
{
    // The counterpart of the test for the long overview in layoutParts(); the two limits have to
    // move together, or the overview would show twice or not at all.
    return m_rest <= Ui::u(90);
}

BoxShadowSpec CabinetTelly::glow(const CabinetSkin &skin)
{
    const bool cyber = skin.isCyber();
    BoxShadowSpec glow;
    glow.color = cabinetColour(CabinetPanelRules::at(skin.glow, cyber ? 0.06 : 0.28));
    glow.blur = cyber ? 12 : 40;
    glow.spread = cyber ? 0 : 3;
    return glow;
}

void CabinetTelly::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = Ui::scale();
    const QRectF box = QRectF(m_screen->geometry());
    // The glow is kept as a picture: the screen's repaints on a move copy the part under it.
    const BoxShadowSpec spec = glow(*m_skin);
    // How far the blur and the spread reach past the screen, with a pixel to spare, so the kept
    // picture does not cut the glow off.
    const int reach = Shadow::reachOf(spec.blur) + int(std::ceil(spec.spread)) + 1;
    const QRectF around = box.adjusted(-reach, -reach, reach, reach);
    const QString key = QStringLiteral("%1 %2 %3").arg(spec.color.rgba()).arg(spec.blur).arg(spec.spread);
    drawPictureIn(p, event->region(), around.topLeft().toPoint(),
                  m_glow.get(key, around.size(), devicePixelRatioF(), [&](QPainter &g, QSizeF) {
                      // In the kept picture the screen's box starts at reach,reach, which matches
                      // its place once the picture is drawn at the top left of around.
                      Shadow::paint(g, QRectF(QPointF(reach, reach), box.size()), 9 * u, spec);
                  }));
    if (m_castTop >= 0) {
        // The font layoutParts() measured to leave room for the heading; another one here would
        // run into the chips or leave a gap.
        p.setFont(cabinetFont(11, 900, 2.0));
        p.setPen(cabinetColour(0xFFB4BBC8));
        p.drawText(QRectF(0, m_castTop, width(), QFontMetricsF(p.font()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   Luro::tr(QStringLiteral("Cast")).toUpper());
    }
}
