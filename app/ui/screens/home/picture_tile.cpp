/*
 * Builds large picture tiles and two kinds of artwork. PictureTile wraps a picture widget in a
 * Frame that masks it to rounded corners, with Layers above it painting the shade, texts and edge.
 * SportArt paints a fallback itself, lays the sport's picture over it and, given a hit, a live
 * match overlay on top. TitleArt follows a title's metadata and rebuilds its child images when the
 * addresses change: the backdrop first, else the poster over its own blur, else a painted
 * placeholder. Blurred posters are kept in a store passed in from outside, and stacking relies on
 * the order in which children are created.
 */
#include "ui/screens/home/picture_tile.h"

#include "i18n.h"
#include "services/metadata/metadata_service.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/spotlight.h"
#include "ui/screens/home/featured.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace PictureTileRules {

// Takes the smaller of a size that suits the width and one that suits the height, then keeps it
// between 13 and 30 units. A 7-letter title on a 400 by 200 tile at unit 1 gives 400 / 10.34 =
// 38.7 by width and 26 by height, so 26; a big tile would give 15. The 6 added to the text length
// covers the margins, icon and chevron, which take about 5 title sizes in Layers. It also keeps
// the divisor above zero for an empty title.
double titleSize(double width, double height, qsizetype titleLength, bool big, double unit)
{
    const double byWidth = width / (double(titleLength) * 0.62 + 6);
    const double byHeight = height * (big ? 0.075 : 0.13);
    return std::clamp(std::min(byWidth, byHeight), 13 * unit, 30 * unit);
}

} // namespace PictureTileRules

namespace {

// A region has whole-pixel edges, hence the conversion to an integer polygon.
QRegion roundedRegion(const QRect &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(box), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// One line at the size, scaled down until it fits the width.
void fittedLine(QPainter &p, const QRectF &box, const QString &text, QFont font)
{
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    // The font must have been set in pixels. A 40 pixel font whose text is 200 wide in a box of
    // 150 becomes 30; the floor of 1 is for a box without width, since a pixel size must be above
    // zero.
    if (wide > box.width() && wide > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * box.width() / wide)));
    p.setFont(font);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Keeps the font size and cuts the text instead, unlike fittedLine.
void elidedLine(QPainter &p, const QRectF &box, const QString &text, const QFont &font)
{
    p.setFont(font);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

// The placeholder of a title picture: the diagonal gradient with the faint icon in the middle.
void paintTitlePlaceholder(QPainter &p, const QRectF &box, const QString &icon)
{
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, N3::surface2());
    g.setColorAt(1, N3::bg());
    p.fillRect(box, g);
    const double side = Ui::u(64);
    IconGlyphs::paint(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                      Glyph{icon, GlyphStyle::rounded}, N3::ink(0.08));
}

// The same placeholder as a widget, for NetImage, which takes a widget; Blur and TitleArt call the
// painting function directly.
class TitlePlaceholder final : public QWidget
{
public:
    TitlePlaceholder(QString icon, QWidget *parent = nullptr) : QWidget(parent), m_icon(std::move(icon))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintTitlePlaceholder(p, QRectF(rect()), m_icon);
    }

private:
    QString m_icon;
};

// Stands in for nothing: a loading or failed picture shows what lies below it.
class Clear final : public QWidget
{
public:
    using QWidget::QWidget;
};

} // namespace

// ---- PictureTile -----------------------------------------------------------------------------

// The frame: the panel fill behind the picture, clipped to the rounded box.
class PictureTile::Frame final : public QWidget
{
public:
    Frame(PictureTile &tile, QWidget *picture, QString icon, bool big);

    void setLit(bool lit);
    double titleSize() const
    {
        // Measured on the translated title, since that is the text painted; its length can differ
        // from the key's.
        return PictureTileRules::titleSize(width(), height(), Luro::tr(m_tile.m_title).size(), m_big, Ui::scale());
    }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        N3::panel(m_lit, 16).paint(p, QRectF(rect()));
    }

private:
    // Layers reads the icon, the lit state and the tile's texts from here at each paint, so it
    // keeps no copies that could go stale.
    friend class Layers;

    PictureTile &m_tile;
    QWidget *m_picture;
    QString m_icon;
    bool m_big;
    bool m_lit = false;
    Layers *m_layers;
};

// Over the picture: the darkening towards the bottom, the texts and the edge.
class PictureTile::Layers final : public QWidget
{
public:
    Layers(Frame &frame, QWidget *parent) : QWidget(parent), m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // Clear over the top 35 percent, then darker down to 90 percent black, so that the white
        // texts stand out on a bright picture.
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0.35, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, qRound(255 * 0.9)));
        p.fillRect(box, shade);

        // Every distance in the text block is a multiple of this size, so the block grows and
        // shrinks as a whole.
        const double s = m_frame.titleSize();
        // The size is already in scaled pixels while textFont takes units, so the scale is divided
        // out first; the floor avoids a division by zero.
        const QFont titleFont = Layout::textFont(s / std::max(0.01, Ui::scale()), QFont::ExtraBold);
        const QFont captionFont = Layout::textFont(0.6 * s / std::max(0.01, Ui::scale()));
        const double titleH = s * 1.15;
        const double captionH = 0.6 * s * 1.3;
        const double bottom = box.bottom() - 0.7 * s;
        const double left = box.left() + 0.8 * s;
        const double right = box.right() - 0.6 * s;
        // The block is laid out upwards from the bottom edge. At size 20 the title takes 23 and
        // the caption 15.6, and with the margin of 14 the block starts 52.6 above the bottom.
        const double blockTop = bottom - titleH - captionH;
        const double icon = 1.5 * s;
        const double chevron = 1.3 * s;
        // Icon and chevron are centred on both lines together, not on the title.
        const double middle = blockTop + (titleH + captionH) / 2;
        IconGlyphs::paint(p, QRectF(left, middle - icon / 2, icon, icon), Glyph{m_frame.m_icon, GlyphStyle::rounded},
                          N3::accent());
        IconGlyphs::paint(p, QRectF(right - chevron, middle - chevron / 2, chevron, chevron),
                          Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, Qt::white);
        const double textLeft = left + icon + 0.6 * s;
        // On a very narrow tile the icon and chevron can use up the width, so the rest is held at
        // zero.
        const double textWidth = std::max(0.0, right - chevron - Ui::u(4) - textLeft);
        p.setPen(Qt::white);
        // The title is shrunk to stay whole, while the caption below keeps its size and is cut.
        fittedLine(p, QRectF(textLeft, blockTop, textWidth, titleH), Luro::tr(m_frame.m_tile.m_title), titleFont);
        p.setPen(QColor(255, 255, 255, qRound(255 * 0.8)));
        elidedLine(p, QRectF(textLeft, blockTop + titleH, textWidth, captionH), Luro::tr(m_frame.m_tile.m_caption),
                   captionFont);

        // The edge: 1 unit unfocused; focused 3 pixels on a TV and 1.25 elsewhere, in the accent.
        const bool lit = m_frame.m_lit;
        const double edge = lit ? (Ui::isTv() ? 3.0 : 1.25) : Ui::u(1);
        p.setPen(QPen(lit ? N3::accent() : N3::line(), edge));
        p.setBrush(Qt::NoBrush);
        const double r = Ui::u(16);
        // A pen straddles its path, so the path is moved in by half the pen width; otherwise the
        // outer half would be lost to the frame's mask. The radius shrinks by the same half so the
        // outer curve stays at 16 units. A 3 pixel edge is therefore inset by 1.5.
        p.drawRoundedRect(box.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), r - edge / 2, r - edge / 2);
    }

private:
    Frame &m_frame;
};

// Takes the picture over as a child. Layers must be created after that, since later siblings are
// stacked above earlier ones and it has to cover the picture.
PictureTile::Frame::Frame(PictureTile &tile, QWidget *picture, QString icon, bool big)
    : m_tile(tile), m_picture(picture), m_icon(std::move(icon)), m_big(big)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setParent(this);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layers = new Layers(*this, this);
}

// The mask also clips the children, which is how a square picture gets round corners. It has to be
// made anew for each size.
void PictureTile::Frame::resizeEvent(QResizeEvent *)
{
    m_picture->setGeometry(rect());
    m_layers->setGeometry(rect());
    setMask(roundedRegion(rect(), Ui::u(16)));
}

// Both need a repaint: the frame for its panel, and Layers for the edge, whose colour and width
// depend on the flag.
void PictureTile::Frame::setLit(bool lit)
{
    m_lit = lit;
    update();
    m_layers->update();
}

// A missing picture is replaced by an empty widget, so Frame can rely on a valid pointer and its
// panel shows through.
PictureTile::PictureTile(Fields fields, QWidget *parent)
    : FocusTile(parent), m_title(std::move(fields.title)), m_caption(std::move(fields.caption)),
      m_picture(fields.picture ? fields.picture : new Clear)
{
    setObjectName(QStringLiteral("picture-tile"));
    m_frame = new Frame(*this, m_picture, std::move(fields.icon), fields.big);
    setContent(m_frame);
    // The tile does not grow on focus; the lit panel and edge show it instead.
    setFocusedScale(1.0);
    setRadius(Ui::u(16));
    setRing(true);
    setAutofocus(fields.autofocus);
    setOnTap(std::move(fields.action));
    // The title is stored untranslated and translated at each use.
    setAccessibleName(Luro::tr(m_title));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &FocusTile::litChanged, this, [this](bool lit) { m_frame->setLit(lit); });
}

double PictureTile::titleSize() const
{
    return m_frame->titleSize();
}

// ---- SportArt --------------------------------------------------------------------------------

// The live match over the sport's picture.
class SportArt::Overlay final : public QWidget
{
public:
    Overlay(const GuideHit &hit, QWidget *parent) : QWidget(parent), m_hit(hit)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const std::optional<QString> icon = hit.channel.icon();
        // Without a usable icon no logo widget exists, and boxes() then gives its room to the
        // channel name.
        if (icon && !icon->trimmed().isEmpty()) {
            m_logo = new NetImage(this);
            m_logo->setFit(NetImage::Fit::contain);
            m_logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_logo->setPlaceholder(new Clear);
            m_logo->setUrl(*icon);
            // A logo that fails gives its room back to the name.
            connect(m_logo, &NetImage::finished, this, [this](bool ok) {
                if (ok)
                    return;
                // The logo is only hidden, because it is the sender of the signal being handled;
                // it stays a child and goes with the overlay. Clearing the pointer makes the next
                // boxes() move the name to the left margin.
                m_logo->hide();
                m_logo = nullptr;
                update();
            });
        }
    }

protected:
    // The base size for the whole overlay, in pixels: 6 percent of the parent's height, held
    // between 12 and 22 units. At scale 1 a height of 300 gives 18 and one of 150 gives 12 rather
    // than 9. It needs a parent, which SportArt provides.
    double inset() const { return std::clamp(0.06 * parentWidget()->height(), Ui::u(12), Ui::u(22)); }

    // Only the logo is a widget to be placed; the other boxes are worked out again at each paint.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_logo) {
            const Boxes b = boxes();
            m_logo->setGeometry(b.logo.toRect());
        }
    }

    struct Boxes
    {
        QRectF badge;
        QRectF title;
        QRectF logo;
        QRectF channel;
        QStringList titleLines;
    };

    // Shared by resizing and painting, so that the logo widget and the painted name line up. Boxes
    // are stacked downwards: badge, title of one or two lines, then the row with logo and channel,
    // whose top depends on the number of title lines.
    Boxes boxes() const
    {
        const double s = inset();
        Boxes b;
        const QFont badgeFont = Layout::textFont(0.7 * s / Ui::scale(), QFont::Black);
        const QString badge = Luro::tr(QStringLiteral("LIVE NOW"));
        const QFontMetricsF bm(badgeFont);
        b.badge = QRectF(s, s, bm.horizontalAdvance(badge) + 0.8 * s, bm.height() + 0.3 * s);
        const QFont titleFont = Layout::textFont(s / Ui::scale(), QFont::ExtraBold);
        const double lineH = s * 1.2;
        const double width = std::max(0.0, double(this->width()) - 2 * s);
        const QFontMetricsF tm(titleFont);
        const QString title = Luro::bidi(m_hit.prog.title);
        if (tm.horizontalAdvance(title) <= width) {
            b.titleLines = {title};
        } else {
            // Cut at the last blank that fits, the rest on the second line with an ellipsis.
            int cut = int(title.size());
            // Steps back from blank to blank until the left part fits. With room for 15 equal
            // letters, "Team A against Team B" goes from 21 to 19 to 14, giving "Team A against"
            // and "Team B". The search starts at cut - 1, so each pass gets shorter and the loop
            // ends.
            while (cut > 0 && tm.horizontalAdvance(title.left(cut)) > width)
                cut = int(title.lastIndexOf(QLatin1Char(' '), cut - 1));
            // No blank leaves a first part that fits, as with one long word, so the title stays on
            // one line with an ellipsis.
            if (cut <= 0)
                b.titleLines = {tm.elidedText(title, Qt::ElideRight, width)};
            else
                b.titleLines = {title.left(cut), tm.elidedText(title.mid(cut + 1), Qt::ElideRight, width)};
        }
        b.title = QRectF(s, b.badge.bottom() + 0.5 * s, width, lineH * b.titleLines.size());
        const double rowTop = b.title.bottom() + 0.3 * s;
        double x = s;
        if (m_logo) {
            b.logo = QRectF(x, rowTop, 2.4 * s, 1.4 * s);
            // The name starts after the logo's 2.4 sizes plus a gap of 0.4.
            x += 2.4 * s + 0.4 * s;
        }
        b.channel = QRectF(x, rowTop, std::max(0.0, double(this->width()) - s - x), 1.4 * s);
        return b;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = inset();
        const Boxes b = boxes();
        p.setPen(Qt::NoPen);
        p.setBrush(N3::danger());
        p.drawRoundedRect(b.badge, 0.3 * s, 0.3 * s);
        p.setPen(Qt::white);
        // This font and the title font below must match those in boxes(), or the texts would no
        // longer fit the boxes measured there.
        p.setFont(Layout::textFont(0.7 * s / Ui::scale(), QFont::Black));
        p.drawText(b.badge, Qt::AlignCenter, Luro::tr(QStringLiteral("LIVE NOW")));

        const QFont titleFont = Layout::textFont(s / Ui::scale(), QFont::ExtraBold);
        const double lineH = s * 1.2;
        for (int i = 0; i < b.titleLines.size(); ++i) {
            const QRectF line(b.title.left(), b.title.top() + i * lineH, b.title.width(), lineH);
            p.setFont(titleFont);
            // A dark copy 1.5 pixels lower goes first as a shadow, keeping the white text readable
            // on light pictures.
            p.setPen(QColor(0, 0, 0, 170));
            p.drawText(line.translated(0, 1.5), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, b.titleLines.at(i));
            p.setPen(Qt::white);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, b.titleLines.at(i));
        }
        p.setPen(QColor(255, 255, 255, qRound(255 * 0.7)));
        elidedLine(p, b.channel, ShowcaseRules::cleanTitleOf(m_hit.channel.name()),
                   Layout::textFont(0.7 * s / Ui::scale()));
    }

private:
    GuideHit m_hit;
    // Null when the channel has no usable icon or the logo has failed.
    NetImage *m_logo = nullptr;
};

// The picture is created before the overlay and so lies beneath it. Its placeholder is empty,
// which lets the fallback from paintEvent show until the picture arrives, or for good if it fails.
SportArt::SportArt(QString sport, std::optional<GuideHit> hit, QWidget *parent)
    : QWidget(parent), m_sport(std::move(sport)), m_hit(std::move(hit)), m_picture(new NetImage(this))
{
    setObjectName(QStringLiteral("sport-art"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setFit(NetImage::Fit::cover);
    m_picture->setPlaceholder(new Clear);
    m_picture->setUrl(assetOf(m_sport));
    if (m_hit)
        m_overlay = new Overlay(*m_hit, this);
}

QString SportArt::assetOf(const QString &sport)
{
    return QStringLiteral("asset:sports/") + ShowcaseRules::sportStem(sport) + QStringLiteral(".jpg");
}

bool SportArt::showsPicture() const
{
    return m_picture->hasPicture();
}

// By now this widget has its new height, which the overlay's inset() reads while it is being
// resized.
void SportArt::resizeEvent(QResizeEvent *)
{
    m_picture->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void SportArt::paintEvent(QPaintEvent *)
{
    // The drawn fallback, covered by the sport's picture once it has loaded.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The glow starts just inside the top edge: in a box 200 high its centre is at 100 - 90 = 10.
    const QPointF centre(box.center().x(), box.center().y() - 0.9 * box.height() / 2);
    QRadialGradient g(centre, 1.3 * std::max(box.width(), box.height()) / 2);
    g.setColorAt(0, N3::mix(N3::accentDeep(), Qt::white, 0.15));
    g.setColorAt(0.45, N3::surface2());
    g.setColorAt(1, N3::bg());
    p.fillRect(box, g);
    const double side = 0.55 * box.height();
    // The icon's centre is 87.5 percent across and 32.5 percent down. In a 320 by 180 box that is
    // 280, 58.5 with a side of 99, so the icon runs past the right edge and is cut there.
    const QPointF at(box.center().x() + 0.75 * box.width() / 2, box.center().y() - 0.35 * box.height() / 2);
    IconGlyphs::paint(p, QRectF(at.x() - side / 2, at.y() - side / 2, side, side),
                      Glyph{ShowcaseRules::sportIcon(m_sport), GlyphStyle::rounded}, QColor(255, 255, 255, 26));
}

// ---- TitleArt --------------------------------------------------------------------------------

// The poster enlarged and blurred over the whole space under a veil; the placeholder until the
// poster has loaded and when it fails. Each poster is blurred once.
class TitleArt::Blur final : public NetImage
{
public:
    // NetImage serves here just to load the poster: paintEvent is replaced entirely, and the
    // finished signal leads to loaded(), which gets the blur.
    Blur(BlurredPosters &blurs, QString icon, QWidget *parent) : NetImage(parent), m_blurs(blurs), m_icon(std::move(icon))
    {
        setFit(Fit::cover);
        setDecodeWidth(342);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &NetImage::finished, this, [this](bool ok) { loaded(ok); });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        NetImage::resizeEvent(event);
        // Frees the copy made for the old size; the next paint makes a new one.
        m_scaled = QPixmap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!m_blur) {
            paintTitlePlaceholder(p, QRectF(rect()), m_icon);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // The stretched copy is kept between paints and compared in device pixels: 480 by 270 at a
        // ratio of 1.5 needs 720 by 405.
        if (m_scaled.size() != size() * ratio) {
            m_scaled = QPixmap::fromImage(m_blur->scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // Without the ratio the pixmap would be drawn at its pixel size and overshoot the
            // widget on a high-density screen.
            m_scaled.setDevicePixelRatio(ratio);
        }
        p.drawPixmap(0, 0, m_scaled);
        p.fillRect(rect(), N3::withOpacity(N3::bg(), 0.25));
    }

private:
    void loaded(bool ok)
    {
        // Dropped first, so a failed load falls back to the placeholder rather than keeping an
        // earlier poster's blur.
        m_blur = nullptr;
        m_scaled = QPixmap();
        if (ok) {
            // The address is the key, so another widget showing the same poster finds the finished
            // blur and skips the costly step.
            m_blur = m_blurs.find(url());
            if (!m_blur)
                m_blur = &m_blurs.add(url(), BlurredPosters::make(picture(), QSize(480, 270)), 0);
        }
        update();
    }

    BlurredPosters &m_blurs;
    QString m_icon;
    // Borrowed from m_blurs and not freed here; the entry has to stay in place for as long as this
    // widget may paint it.
    const QImage *m_blur = nullptr;
    QPixmap m_scaled;
};

TitleArt::TitleArt(AppState &state, std::optional<MediaItem> item, QString icon, BlurredPosters &blurs, QWidget *parent)
    : QWidget(parent), m_state(state), m_item(std::move(item)), m_icon(std::move(icon)), m_blurs(blurs)
{
    setObjectName(QStringLiteral("title-art"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_item) {
        // The watch is set up before the first apply(), which reads its value from the notifier;
        // later changes run apply() again. Without an item there is nothing to watch and the
        // placeholder stays.
        m_notifier = m_state.movieDatabase().watch(*m_item);
        if (m_notifier)
            connect(m_notifier.get(), &MetadataNotifier::changed, this, &TitleArt::apply);
    }
    apply();
}

TitleArt::~TitleArt() = default;

void TitleArt::apply()
{
    QString backdrop;
    QString poster;
    if (m_item) {
        const TmdbInfoPtr info = m_notifier ? m_notifier->value() : m_state.movieDatabase().peek(*m_item);
        if (info) {
            backdrop = m_state.movieDatabase().image(info->backdropPath, QStringLiteral("w1280")).value_or(QString());
            poster = m_state.movieDatabase().image(info->posterPath, QStringLiteral("w500")).value_or(QString());
        }
        // The item's own icon stands in when the metadata gives no poster; a backdrop has no such
        // substitute.
        if (poster.isEmpty())
            poster = m_item->icon().value_or(QString()).trimmed();
    }
    // A change that leaves both addresses alone keeps the present widgets, so the pictures are not
    // loaded again.
    if (backdrop == m_backdropUrl && poster == m_posterUrl && (m_backdrop || m_blur || !m_item))
        return;
    m_backdropUrl = backdrop;
    m_posterUrl = poster;
    delete m_backdrop;
    delete m_blur;
    delete m_poster;
    // The pointers must be cleared after deleting, since at most one branch below fills them again
    // and place() and paintEvent() test them.
    m_backdrop = nullptr;
    m_blur = nullptr;
    m_poster = nullptr;
    if (!m_backdropUrl.isEmpty()) {
        m_backdrop = new NetImage(this);
        m_backdrop->setFit(NetImage::Fit::cover);
        m_backdrop->setPlaceholder(new TitlePlaceholder(m_icon));
        m_backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_backdrop->setUrl(m_backdropUrl);
        // A child added to a parent already on screen stays hidden until it is shown explicitly.
        m_backdrop->show();
    } else if (!m_posterUrl.isEmpty()) {
        // Created before the sharp poster so that it lies beneath it.
        m_blur = new Blur(m_blurs, m_icon, this);
        m_blur->setUrl(m_posterUrl);
        m_blur->show();
        m_poster = new NetImage(this);
        m_poster->setFit(NetImage::Fit::cover);
        m_poster->setPlaceholder(new Clear);
        m_poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_poster->setUrl(m_posterUrl);
        m_poster->show();
    }
    // The new children have no geometry yet, and a resize event may not come for a long time.
    place();
    update();
}

void TitleArt::place()
{
    if (m_backdrop)
        m_backdrop->setGeometry(rect());
    if (m_blur)
        m_blur->setGeometry(rect());
    if (m_poster) {
        // The poster fills the height at 2:3 against the right edge: a 480 by 270 space gives a
        // width of 180 starting at 300, with the blur visible to its left.
        const int w = qRound(height() * 2.0 / 3.0);
        m_poster->setGeometry(width() - w, 0, w, height());
    }
}

void TitleArt::resizeEvent(QResizeEvent *)
{
    place();
}

void TitleArt::paintEvent(QPaintEvent *)
{
    // Backdrop and blur cover the whole area and bring their own placeholders, so this one is
    // needed just when neither exists.
    if (m_backdrop || m_blur)
        return;
    QPainter p(this);
    paintTitlePlaceholder(p, QRectF(rect()), m_icon);
}
