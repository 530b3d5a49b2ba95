/*
 * Lays out and paints a pane that shows one chosen title, either as details with the picture on
 * top or as a hero with the words over the picture. New content goes through setContent, which
 * works out the texts and calls relayout; a resize calls relayout too. Layout measures each text
 * and stores its rectangle, and paintEvent later draws into those rectangles, so both must build a
 * text with the same font, line count and line height. A null rectangle means that the part is not
 * shown. Buttons, episode tiles and the information panel are child widgets that are placed here
 * but draw themselves.
 */
#include "ui/screens/films/vod_cascade_details.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "ui/kit/cascade/cascade_information.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/vod_cascade_rules.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

// Both the measuring in the layouts and the drawing in paintEvent go through here. Change a size,
// weight or line height in one place and the text no longer fits the rectangle kept for it.
ClampedText paneText(const QString &text, qreal size, int weight, int lines, qreal lineHeight)
{
    return ClampedText{text, Layout::textFont(size, weight), lines, lineHeight};
}

// The plot's font is not enlarged by the system's text size, so that its line count holds.
ClampedText plotText(const QString &text, int lines)
{
    QFont font;
    // QFont accepts only pixel sizes above zero, so a very small scale is held at 1.
    font.setPixelSize(std::max(1, qRound(Ui::u(13.5))));
    return ClampedText{text, font, lines, 1.4};
}

// The height of one plot line, 18.9 at a scale of 1, used to turn a line count into a height and
// back. Its 1.4 and 13.5 must stay equal to those in plotText.
qreal plotLineHeight()
{
    return 1.4 * Ui::u(13.5);
}

} // namespace

VodEpisodeTile::VodEpisodeTile(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass through the tile to the pane beneath it, so a tile never takes a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VodEpisodeTile::setNumber(int number)
{
    m_label = QStringLiteral("E") + QString::number(number);
    update();
}

void VodEpisodeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the path, so half a pixel on each side keeps a one pixel pen
    // inside the widget instead of being cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 40), Ui::u(1)));
    p.setBrush(QColor(8, 16, 20, 170));
    p.drawRoundedRect(box, Ui::u(8), Ui::u(8));
    p.setPen(VodPalette::of(VodPalette::kText));
    p.setFont(Layout::textFont(12, QFont::ExtraBold));
    p.drawText(box, Qt::AlignCenter, m_label);
}

// The buttons start without text because their labels depend on the title, and setContent fills
// them in. The closing relayout runs with no item yet, so a new pane shows only the prompt to
// choose a title.
VodDetailsPane::VodDetailsPane(Actions actions, QWidget *parent)
    : QWidget(parent), m_picture(this), m_pictureBox(new QWidget(this))
{
    setObjectName(QStringLiteral("vod-details"));
    m_pictureBox->setObjectName(QStringLiteral("vod-details-picture"));
    // The picture itself is painted by the pane. This child only carries the picture's geometry
    // and object name, and it lets the mouse through.
    m_pictureBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_primary = new CascadeButton(QString(), QStringLiteral("play_arrow"), CascadeButtonKind::filled, actions.open,
                                  actions.focused, this);
    m_primary->setObjectName(QStringLiteral("vod-primary-action"));
    m_list = new CascadeButton(QString(), QStringLiteral("add"), CascadeButtonKind::quiet, actions.toggleList,
                               actions.focused, this);
    m_list->setObjectName(QStringLiteral("vod-list-action"));
    m_empty = VodPalette::mutedLabel(Luro::tr(QStringLiteral("Choose a title")), QStringLiteral("vod-choose-title"));
    m_empty->setParent(this);
    relayout();
}

// A hidden panel is kept for later use with its old labels, so visibility decides whether they
// count. A Qt widget is visible only if its ancestors are too, so the list is also empty while the
// pane is not shown.
QStringList VodDetailsPane::information() const
{
    return m_information && m_information->isVisible() ? m_informationLabels : QStringList();
}

QStringList VodDetailsPane::episodeLabels() const
{
    QStringList out;
    // Tiles left over from a title with more episodes stay in the list hidden, so they are skipped
    // here.
    for (QWidget *tile : m_episodeTiles) {
        if (tile->isVisible())
            out << static_cast<VodEpisodeTile *>(tile)->label();
    }
    return out;
}

// Takes over the content, derives the texts from it and repaints as little as it can. Without an
// item the old texts stay in their members, but neither relayout nor paintEvent reads them then.
void VodDetailsPane::setContent(VodDetailsContent content)
{
    // These must be read before the move and the relayout, which overwrite both the content and
    // the rectangles they come from.
    const std::optional<QString> oldPicture = m_content.picture;
    const QRect oldPictureBox = m_pictureRect.toAlignedRect();
    const QRegion oldWords = wordsRegion();
    const bool oldShown = m_content.item.has_value();
    const bool oldHero = m_content.hero;
    const int oldKind = m_content.item ? int(m_content.item->kind()) : -1;
    m_content = std::move(content);
    if (const std::optional<MediaItem> &item = m_content.item) {
        const TmdbInfo *info = m_content.info.get();
        // The record's title wins if it is not empty; otherwise the item's own name is used after
        // cleaning.
        m_name = info && !info->title.isEmpty() ? info->title : cleanTitle(item->name()).title;
        const std::optional<QString> overview = info ? info->overview : std::nullopt;
        // An overview made only of spaces counts as missing, so the item's plot is used, and an
        // empty string if there is none. An empty plot takes no room in either layout.
        m_plot = overview && !overview->trimmed().isEmpty() ? *overview : item->plot().value_or(QString());
        m_facts = m_content.hero ? VodCascadeRules::heroFacts(*item, info)
                                 : VodCascadeRules::detailsFacts(*item, info, m_content.presentation == QLatin1String("max"));
        m_credits = info ? VodCascadeRules::creditsLine(*info) : QString();
        const bool series = item->kind() == MediaKind::series;
        m_primary->setLabel(Luro::tr(series ? QStringLiteral("View show") : QStringLiteral("View movie")),
                            QStringLiteral("play_arrow"));
        m_list->setLabel(Luro::tr(m_content.inMyList ? QStringLiteral("In My List") : QStringLiteral("Add to My List")),
                         m_content.inMyList ? QStringLiteral("check") : QStringLiteral("add"));
    }
    relayout();
    // Moving from title to title mostly changes the words: a picture that stays where it was,
    // showing the same, is not drawn again, and neither is the space around the words (the
    // buttons and episode tiles draw themselves when they change).
    const QRect pictureBox = m_pictureRect.toAlignedRect();
    // The kind is compared because it picks the glyph drawn when there is no picture, and the hero
    // flag because the two looks shade the picture differently. Testing for an item before and
    // after comes first, which also guards the access to the new item's kind.
    const bool samePicture = oldShown && m_content.item && oldHero == m_content.hero && oldPicture == m_content.picture
                             && oldPictureBox == pictureBox && oldKind == int(m_content.item->kind());
    // The old region is included so that words which moved or got shorter are erased, and the new
    // one so that they appear in their new place.
    if (samePicture)
        update(oldWords + wordsRegion());
    else
        update();
}

QRegion VodDetailsPane::wordsRegion() const
{
    // A little room around each box for glyphs that reach past their line.
    const int room = qCeil(Ui::u(2));
    // Parts that are not shown have null rectangles and are skipped, since the added room would
    // otherwise turn each into a small area at the origin.
    QRegion words;
    for (const QRectF &r : {m_nameRect, m_factsRect, m_plotRect, m_creditsRect, m_episodesHeading}) {
        if (!r.isNull())
            words += r.toAlignedRect().adjusted(-room, -room, room, room);
    }
    return words;
}

void VodDetailsPane::resizeEvent(QResizeEvent *)
{
    relayout();
}

// The pool of tiles grows and does not shrink: after a title with 6 tiles, one with 3 reuses the
// first three and hides the rest. New tiles are children of the pane, which owns them.
void VodDetailsPane::setEpisodeTiles(int count)
{
    while (m_episodeTiles.size() < count) {
        auto *tile = new VodEpisodeTile(this);
        tile->setObjectName(QStringLiteral("vod-episode-%1").arg(m_episodeTiles.size()));
        m_episodeTiles << tile;
    }
    for (int i = 0; i < m_episodeTiles.size(); ++i)
        m_episodeTiles.at(i)->setVisible(i < count);
}

// The arrangement is cleared first, so each layout sets just the entries for what it really shows.
// Without an item every child but the prompt is hidden and the rest is skipped, because both
// layouts read the item or its texts.
void VodDetailsPane::relayout()
{
    m_arrangement = {};
    const bool shown = m_content.item.has_value();
    m_empty->setVisible(!shown);
    m_primary->setVisible(shown);
    m_list->setVisible(shown);
    m_pictureBox->setVisible(shown);
    if (!shown) {
        m_empty->setGeometry(rect());
        setEpisodeTiles(0);
        if (m_information)
            m_information->hide();
        return;
    }
    if (m_content.hero)
        layoutHero();
    else
        layoutDetails();
    m_pictureBox->setGeometry(m_pictureRect.toAlignedRect());
    // This has to follow the layout, which decides the size the picture is wanted in.
    m_picture.set(m_content.picture, m_pictureRect.size().toSize());
}

// Works from both ends: y runs down from the picture through name, facts and information, while
// low runs up from the bottom through buttons and episodes. The plot gets the space between them,
// less what the credits need.
void VodDetailsPane::layoutDetails()
{
    const qreal w = width();
    const qreal h = height();
    // Dividing by the scale lets the limits of 640, 720 and 900 be compared in unscaled units: a
    // height of 1440 at scale 2 counts as 720 and still gets the series information.
    const qreal windowHeight = Ui::screen().height() / Ui::scale();
    const bool max = m_content.presentation == QLatin1String("max");
    const MediaItem &item = *m_content.item;
    const bool series = item.kind() == MediaKind::series;
    m_pictureRect = QRectF(0, 0, w, std::round(h * 0.55));
    const qreal side = Ui::u(18);
    const qreal inner = std::max<qreal>(0, w - 2 * side);
    qreal y = m_pictureRect.bottom() + Ui::u(14);
    const qreal bottom = h - Ui::u(16);

    m_arrangement.nameSize = 31;
    const ClampedText name = paneText(m_name, 31, QFont::Black, 1, 1.05);
    m_nameRect = QRectF(side, y, inner, name.height(inner));
    y = m_nameRect.bottom() + Ui::u(7);
    const ClampedText facts = paneText(m_facts, 13, QFont::Bold, 1, 1.2);
    m_factsRect = QRectF(side, y, inner, facts.height(inner));
    m_arrangement.facts = true;
    y = m_factsRect.bottom();

    // Series information (max look, from 720 high).
    const QList<Episode> *episodes = m_content.episodes ? &*m_content.episodes : nullptr;
    // The pointer looks into m_content, so it holds only until the content is replaced. It is null
    // when no episodes were given, and an empty list is treated the same way here.
    const bool haveEpisodes = episodes && !episodes->isEmpty();
    const TmdbInfo *info = m_content.info.get();
    const bool informationShown = max && series && windowHeight >= 720
                                  && ((info && info->seasonCount && *info->seasonCount > 0) || haveEpisodes);
    if (informationShown) {
        const CascadeInformation facts = VodCascadeRules::seriesInformation(info, episodes);
        const QStringList labels = facts.labels();
        // Layout runs on every resize, so the panel is built again only when its labels differ
        // from those it was made with. Otherwise it is just moved and shown.
        if (!m_information || labels != m_informationLabels) {
            delete m_information;
            m_information = new CascadeInformationPanel(facts, this);
            m_informationLabels = labels;
        }
        y += Ui::u(7);
        const int ih = m_information->heightForWidth(int(inner));
        m_information->setGeometry(int(side), int(y), int(inner), ih);
        m_information->show();
        y += ih;
        m_arrangement.information = true;
    } else if (m_information) {
        m_information->hide();
    }

    // What sits at the bottom, from the bottom up: the buttons, the episodes, the credits.
    qreal low = bottom - Ui::u(54);
    placeButtons(QRectF(side, low, inner, Ui::u(54)), false);
    // At most six tiles are shown, and none for a film, for a series without episodes or below a
    // height of 640.
    const int tiles = haveEpisodes && series && windowHeight >= 640 ? int(std::min<qsizetype>(6, episodes->size())) : 0;
    setEpisodeTiles(tiles);
    m_episodesHeading = {};
    if (tiles > 0) {
        low -= Ui::u(10) + Ui::u(44);
        const qreal gap = Ui::u(6);
        // The width is a sixth of the row even with fewer tiles, so they keep their size and line
        // up from the left. At scale 1 and an inner width of 400, each is (400 - 30) / 6, about
        // 61.7 wide, and the second starts at about 85.7.
        const qreal tileWidth = (inner - gap * 5) / 6;
        for (int i = 0; i < tiles; ++i) {
            auto *tile = static_cast<VodEpisodeTile *>(m_episodeTiles.at(i));
            tile->setNumber(episodes->at(i).number);
            tile->setGeometry(QRectF(side + i * (tileWidth + gap), low, tileWidth, Ui::u(44)).toRect());
        }
        const qreal headingHeight = QFontMetricsF(Layout::textFont(13, QFont::Black)).height();
        low -= Ui::u(7) + headingHeight;
        m_episodesHeading = QRectF(side, low, inner, headingHeight);
        m_arrangement.episodeTiles = tiles;
    }
    const bool creditsShown = max && windowHeight >= 900 && !m_credits.isEmpty();
    const ClampedText credits = paneText(m_credits, 12, QFont::Normal, 1, 1.2);
    // The credits' room, with the gap above them, is reserved before the plot is measured, so that
    // a long plot cannot push them into the episodes or buttons.
    const qreal creditsHeight = creditsShown ? Ui::u(6) + credits.height(inner) : 0;

    // The plot takes what is left, in whole lines.
    m_plotRect = {};
    if (!m_plot.isEmpty()) {
        const qreal space = std::max<qreal>(0, low - creditsHeight - y);
        const int lines = VodCascadeRules::plotLines(space, Ui::scale());
        m_arrangement.plotLines = lines;
        if (lines > 0) {
            const ClampedText plot = plotText(m_plot, lines);
            // A text shorter than its allowance gets a rectangle of its own height, and a longer
            // one is held to the whole lines that fit.
            m_plotRect = QRectF(side, y + Ui::u(9), inner, std::min(plot.height(inner), lines * plotLineHeight()));
            // Moves on by the full allowance, not by the text's height. With 4 lines allowed and 2
            // used, y still moves 75.6 at scale 1, so the credits sit below the reserved lines.
            y = m_plotRect.top() + lines * plotLineHeight();
        }
    }
    m_creditsRect = {};
    if (creditsShown) {
        m_creditsRect = QRectF(side, y + Ui::u(6), inner, credits.height(inner));
        m_arrangement.credits = true;
    }
}

// Stacks everything upwards from the bottom edge over a picture that fills the pane: buttons,
// plot, facts, then the name. Low panes drop parts: at a height of 180 the facts remain, the plot
// is gone and the name takes size 22 instead of 31. Information, episodes and credits do not
// appear, so their leftovers from the details look are cleared.
void VodDetailsPane::layoutHero()
{
    const qreal w = width();
    const qreal h = height();
    m_pictureRect = QRectF(0, 0, w, h);
    setEpisodeTiles(0);
    if (m_information)
        m_information->hide();
    m_creditsRect = {};
    m_episodesHeading = {};
    const qreal side = Ui::u(18);
    const qreal inner = std::max<qreal>(0, w - 2 * side);
    const bool stacked = w < Ui::u(260);
    m_arrangement.stacked = stacked;
    const qreal area = std::min(inner, Ui::u(520));
    // Stacked buttons need two heights and the gap between them, 115 at scale 1. The gap of 7 must
    // match the one in placeButtons.
    const qreal buttonsHeight = stacked ? 2 * Ui::u(54) + Ui::u(7) : Ui::u(54);
    qreal y = h - Ui::u(12) - buttonsHeight;
    placeButtons(QRectF(side, y, area, buttonsHeight), stacked);
    y -= Ui::u(9);
    m_plotRect = {};
    if (!m_plot.isEmpty() && h >= 250) {
        const qreal plotWidth = std::min(inner, Ui::u(760));
        const ClampedText plot = plotText(m_plot, 2);
        const qreal ph = plot.height(plotWidth);
        y -= ph;
        m_plotRect = QRectF(side, y, plotWidth, ph);
        // The measured height is turned back into a line count: 18.9 gives 1 and 37.8 gives 2 at
        // scale 1. Rounding absorbs small differences in the measured height.
        m_arrangement.plotLines = std::min(2, int(std::round(ph / plotLineHeight())));
        y -= Ui::u(7);
    }
    m_factsRect = {};
    if (h >= 150) {
        const ClampedText facts = paneText(m_facts, 13, QFont::Bold, 1, 1.2);
        const qreal fh = facts.height(inner);
        y -= fh;
        m_factsRect = QRectF(side, y, inner, fh);
        m_arrangement.facts = true;
        y -= Ui::u(5);
    }
    m_arrangement.nameSize = h >= 200 ? 31 : 22;
    const ClampedText name = paneText(m_name, m_arrangement.nameSize, QFont::Black, 1, 1.05);
    const qreal nh = name.height(inner);
    m_nameRect = QRectF(side, y - nh, inner, nh);
}

// Puts the two buttons below each other at full width, or side by side with equal halves. At scale
// 1 an area 309 wide gives two buttons of 150, the second starting 159 from the left.
void VodDetailsPane::placeButtons(const QRectF &area, bool stacked)
{
    const int h = qRound(Ui::u(54));
    if (stacked) {
        m_primary->setGeometry(QRectF(area.left(), area.top(), area.width(), h).toRect());
        m_list->setGeometry(QRectF(area.left(), area.top() + h + Ui::u(7), area.width(), h).toRect());
        return;
    }
    const qreal gap = Ui::u(9);
    const qreal half = (area.width() - gap) / 2;
    m_primary->setGeometry(QRectF(area.left(), area.top(), half, h).toRect());
    m_list->setGeometry(QRectF(area.left() + half + gap, area.top(), half, h).toRect());
}

// Draws from back to front: picture, shade, then words. It measures nothing and relies on the
// rectangles of the last relayout.
void VodDetailsPane::paintEvent(QPaintEvent *)
{
    if (!m_content.item)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MediaKind kind = m_content.item->kind();
    const QRectF pic = m_pictureRect;
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), Ui::u(14), Ui::u(14));
    // The rounded clip applies to the picture, its shade and the accent line. The restore below
    // lifts it before the words are drawn.
    p.setClipPath(clip);
    if (m_content.hero) {
        m_picture.paint(p, pic, 0, QPointF(0, -0.4), kind, Ui::u(72));
        p.fillRect(pic, VodPalette::shade(pic, {{0, 0.13}, {0.5, 0.60}, {1, 0.96}}));
    } else {
        if (m_picture.has()) {
            m_picture.paint(p, pic, 0, QPointF(0, 0), kind);
        } else {
            const qreal icon = Ui::u(72);
            IconGlyphs::paint(p, QRectF(pic.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                              VodPalette::kindGlyph(kind), VodPalette::of(VodPalette::kMuted));
        }
        p.fillRect(pic, VodPalette::shade(pic, {{0, 0}, {0.42, 0}, {0.72, 0.20}, {1, 0.94}}));
        p.fillRect(QRectF(pic.left(), pic.bottom() - Ui::u(2), pic.width(), Ui::u(2)),
                   VodPalette::of(VodPalette::kAccent, 0.7));
    }
    p.restore();
    const QColor text = VodPalette::of(VodPalette::kText);
    const QColor muted = VodPalette::of(VodPalette::kMuted);
    const ClampedText name = paneText(m_name, m_arrangement.nameSize, QFont::Black, 1, 1.05);
    // A dark copy slightly lower acts as a shadow that keeps the name readable over the picture.
    // It must be painted before the name itself.
    if (m_content.hero)
        name.paint(p, m_nameRect.translated(0, Ui::u(1.5)), QColor(0, 0, 0, 190));
    name.paint(p, m_nameRect, text);
    if (!m_factsRect.isNull())
        paneText(m_facts, 13, QFont::Bold, 1, 1.2).paint(p, m_factsRect, muted);
    // The line count must be the one the layout measured with: the hero measures with 2, the
    // details look with the count that fitted.
    if (!m_plotRect.isNull())
        plotText(m_plot, m_content.hero ? 2 : m_arrangement.plotLines).paint(p, m_plotRect, muted);
    if (!m_creditsRect.isNull())
        paneText(m_credits, 12, QFont::Normal, 1, 1.2).paint(p, m_creditsRect, muted);
    if (!m_episodesHeading.isNull()) {
        // The heading's rectangle was made from this font's height, so the two must change
        // together.
        p.setFont(Layout::textFont(13, QFont::Black));
        p.setPen(text);
        p.drawText(m_episodesHeading, Qt::AlignLeft | Qt::AlignVCenter, Luro::tr(QStringLiteral("Episodes")));
    }
}
