/*
 * Lays out a portrait poster card and draws its parts: rounded artwork, a generated title tile, a
 * rating pill and short text lines. The PosterCard constructor takes a tile, a box and a picture
 * from CardArt::make, puts the title tile and badge into them, and calls finish only after that.
 * It then watches the item's metadata, and present runs once at the end of construction and again
 * on each change signal. Picture and badge are thus settled in present alone, while title and
 * caption are fixed at construction.
 */
#include "ui/screens/films/poster_card.h"

#include "i18n.h"
#include "services/metadata/metadata_service.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/card_rules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

// ---- CardText ---------------------------------------------------------------------------------

QLabel *CardText::line(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// Measures with the label's own font, so the font must be set first, as line does. The label's
// text holds the cut string, and the uncut one stays readable through the fullText property.
void CardText::setElided(QLabel *label, const QString &text, int width)
{
    label->setProperty("fullText", text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

// ---- RoundedArt -------------------------------------------------------------------------------

RoundedArt::RoundedArt(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The mask is a region of whole pixels rebuilt from the current size, and it clips child widgets
// too, which painting a rounded shape in this widget would not do.
void RoundedArt::resizeEvent(QResizeEvent *)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// ---- CardArt ----------------------------------------------------------------------------------

CardArt CardArt::make(const QString &name, QSize size, std::function<void()> onTap)
{
    // Tile and content are made without a parent and stay separate until finish joins them, so a
    // caller that drops the result before then must delete both itself.
    auto *tile = new FocusTile;
    tile->setObjectName(name);
    tile->setOnTap(std::move(onTap));
    tile->setFocusedScale(1.06);
    tile->setRing(true);
    tile->setAutofocus(false);
    tile->setQuickFlash(false);
    tile->setRadius(Ui::u(10));
    auto *content = new RoundedArt(Ui::u(10));
    content->setFixedSize(size);
    auto *image = new NetImage(content);
    image->setFit(NetImage::Fit::cover);
    image->setAlignment(Qt::AlignCenter);
    image->setDecodeWidth(size.width() * 2);
    auto *fill = new QGridLayout(content);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(image, 0, 0);
    return {tile, content, image};
}

void CardArt::finish() const
{
    tile->setContent(content);
}

// ---- TitleTile --------------------------------------------------------------------------------

TitleTile::TitleTile(const QString &title, QWidget *parent) : PaintedLayer(parent), m_title(cleanTitle(title).title)
{
    setObjectName(QStringLiteral("title-tile"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TitleTile::paintLayer(QPainter &p, QSizeF size)
{
    const auto [from, to] = CardRules::titleTileColours(m_title);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(QRectF(QPointF(0, 0), size), gradient);

    const qreal inset = Ui::u(10);
    const QFont font = Layout::textFont(15, QFont::ExtraBold);
    const QFontMetricsF metrics(font);
    // A font sized in points reports a pixel size of -1, so the line height then comes from the
    // metrics instead.
    const qreal lineHeight = font.pixelSize() > 0 ? font.pixelSize() * 1.15 : metrics.height() * 1.15;
    const qreal lineWidth = size.width() - 2 * inset;
    // An area no wider than its two insets keeps the gradient but gets no text.
    if (lineWidth <= 0)
        return;
    // At most four lines, the last cut with an ellipsis, laid from the bottom up.
    QTextLayout layout(Luro::tr(m_title), font);
    // The layout only decides where lines break. Each line's start and length are kept so that the
    // drawing below can place the lines itself.
    layout.beginLayout();
    QList<QPair<int, int>> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        lines << qMakePair(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const QString text = layout.text();
    const qsizetype shown = std::min<qsizetype>(lines.size(), 4);
    p.setFont(font);
    p.setPen(Qt::white);
    // The first baseline box is set so that the last one ends at the bottom inset: with a height
    // of 225, an inset of 10 and two lines of 17.25, y starts at 225 - 10 - 34.5 = 180.5.
    qreal y = size.height() - inset - shown * lineHeight;
    for (qsizetype n = 0; n < shown; ++n, y += lineHeight) {
        QString part = text.mid(lines[n].first, lines[n].second).trimmed();
        // When lines are left over, the last shown one is cut from all the remaining text, not
        // from its own wrapped part; that part fits the width and would get no ellipsis.
        if (n == shown - 1 && lines.size() > shown)
            part = metrics.elidedText(text.mid(lines[n].first), Qt::ElideRight, lineWidth);
        p.drawText(QRectF(inset, y, lineWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, part);
    }
}

// ---- RatingBadge ------------------------------------------------------------------------------

RatingBadge::RatingBadge(QWidget *parent) : PaintedLayer(parent)
{
    setObjectName(QStringLiteral("rating-badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// No layout manages the badge, so it must resize itself. The text is stored first because sizeHint
// measures m_text.
void RatingBadge::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    resize(sizeHint());
    invalidate();
}

QSize RatingBadge::sizeHint() const
{
    const QFontMetrics metrics(Layout::textFont(11.5, QFont::Bold));
    const qreal star = Ui::u(13);
    // The widths mirror paintLayer and must change with it: 6 u before the star, 13 u of star, 3 u
    // of gap, the text, then 7 u at the end, which makes 29 u plus the text.
    return QSize(qCeil(Ui::u(6) + star + Ui::u(3) + metrics.horizontalAdvance(m_text) + Ui::u(7)),
                 qCeil(std::max<qreal>(star, metrics.height()) + Ui::u(6)));
}

void RatingBadge::paintLayer(QPainter &p, QSizeF size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, qRound(255 * 0.65)));
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2.0, size.height() / 2.0);
    const qreal star = Ui::u(13);
    IconGlyphs::paint(p, QRectF(Ui::u(6), (size.height() - star) / 2, star, star),
                      Glyph{QStringLiteral("star"), GlyphStyle::rounded}, N3::gold());
    p.setFont(Layout::textFont(11.5, QFont::Bold));
    p.setPen(Qt::white);
    // The box starts after the star yet is as wide as the whole pill, so it runs past the right
    // edge. With left alignment that does not move the text.
    p.drawText(QRectF(Ui::u(6) + star + Ui::u(3), 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- PosterCard -------------------------------------------------------------------------------

PosterCard::PosterCard(Fields fields, QWidget *parent) : QWidget(parent), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("poster-card"));
    const qreal width = m_fields.width;
    // The height follows from the width at 2:3, so a width of 150 gives artwork of 150 by 225.
    const QSize art(qRound(width), qRound(width * 1.5));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const CardArt card = CardArt::make(QStringLiteral("poster-tile"), art, m_fields.onTap);
    m_tile = card.tile;
    m_image = card.image;
    if (m_fields.onMenu)
        m_tile->setOnMenu(m_fields.onMenu);
    if (m_fields.onFocus)
        m_tile->setOnFocus(m_fields.onFocus);
    m_image->setPlaceholder(new TitleTile(m_fields.item.name()));
    // The badge is a child of the content but not of its grid, so it keeps the corner position
    // given here instead of being stretched over the picture.
    m_badge = new RatingBadge(card.content);
    m_badge->move(qRound(Ui::u(6)), qRound(Ui::u(6)));
    m_badge->hide();
    card.finish();
    column->addWidget(m_tile);

    if (m_fields.showTitle) {
        column->addSpacing(qRound(Ui::u(6)));
        m_title = CardText::line(Layout::textFont(13), N3::muted(), this);
        m_title->setObjectName(QStringLiteral("poster-title"));
        CardText::setElided(m_title, cleanTitle(m_fields.item.name()).title, art.width());
        column->addWidget(m_title);
    }
    if (m_fields.caption) {
        column->addSpacing(qRound(Ui::u(6)));
        m_caption = CardText::line(Layout::textFont(12.5, QFont::Bold), N3::accent(), this);
        m_caption->setObjectName(QStringLiteral("poster-caption"));
        CardText::setElided(m_caption, Luro::tr(*m_fields.caption), art.width());
        column->addWidget(m_caption);
    }
    // Takes up spare height, so that in a place taller than the card the artwork stays at the top.
    column->addStretch(1);
    setFixedWidth(art.width());

    // The card holds a share of the notifier for its whole life, which keeps it alive for the
    // connection below. The direct call to present then shows what the notifier already holds,
    // without waiting for a change.
    m_notifier = AppScope::read(parent).metadata().watch(m_fields.item);
    connect(m_notifier.get(), &MetadataNotifier::changed, this, &PosterCard::present);
    present();
}

PosterCard::~PosterCard() = default;

std::optional<QString> PosterCard::badge() const
{
    // isHidden tells whether the badge itself was hidden, so the answer is right even while the
    // card or its page is not on screen; isVisible would be false there.
    if (m_badge->isHidden())
        return std::nullopt;
    return m_badge->text();
}

QSize PosterCard::sizeHint() const
{
    return QSize(qRound(m_fields.width), QWidget::sizeHint().height());
}

// May run any number of times. A poster path for which the database gives no address falls through
// to the item's icon, just like missing metadata, and the badge is hidden again if its text goes
// away.
void PosterCard::present()
{
    const TmdbInfoPtr &info = m_notifier->value();
    std::optional<QString> url;
    if (info && info->posterPath)
        url = AppScope::read(this).movieDatabase().image(info->posterPath, QStringLiteral("w342"));
    if (!url)
        url = m_fields.item.icon();
    m_image->setUrl(url.value_or(QString()));
    if (const std::optional<QString> text = CardRules::badgeText(m_fields.item, info.get())) {
        m_badge->setText(Luro::tr(*text));
        m_badge->show();
        m_badge->raise();
    } else {
        m_badge->hide();
    }
}
