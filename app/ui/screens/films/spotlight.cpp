/*
 * Shows one featured title at a time as a wide card and moves through a list of them. Spotlight
 * picks an item by a running counter and hands its key to a FadeStage, which makes a new
 * SpotlightFeature only when the key changes. The feature creates its widgets once in build;
 * refresh then gathers a SpotlightValues from metadata, catalogue and viewer state, fills the
 * widgets and calls place to lay them out. Blurred posters are kept by address in one
 * BlurredPosters shared by all the cards of a Spotlight.
 */
#include "ui/screens/films/spotlight.h"

#include "i18n.h"
#include "services/metadata/metadata_service.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/rotation.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

QPainterPath rounded(const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// One pass of a box blur of a radius along the rows (or the columns) of a premultiplied image.
void boxPass(QImage &image, int radius, bool rows)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = rows ? h : w;
    const int length = rows ? w : h;
    const int window = 2 * radius + 1;
    // The line is copied first because its pixels are overwritten in place while later windows
    // still need the original values.
    std::vector<QRgb> line{};
    line.resize(size_t(length));
    for (int l = 0; l < lines; ++l) {
        // Reads pixels as 32-bit values, so the image must be in such a format. It also needs at
        // least one pixel each way, or the clamp below has no valid range; make ensures both.
        auto at = [&](int i) -> QRgb & {
            return rows ? reinterpret_cast<QRgb *>(image.scanLine(l))[i] : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](QRgb c, int sign) {
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        const auto pick = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        for (int i = -radius; i <= radius; ++i)
            add(pick(i), 1);
        // The sum slides along instead of being added up anew, so the cost does not grow with the
        // radius. Positions past the ends repeat the edge pixel. With radius 1 and values 0, 30,
        // 60, the sums are 30, 90 and 150, giving 10, 30 and 50.
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(pick(i + radius + 1), 1);
            add(pick(i - radius), -1);
        }
    }
}

// The text is read as rich text, so callers must escape whatever comes from a catalogue or the
// metadata. The label has no parent until it is added to a box.
QLabel *factLabel(const QString &html, int weight, const QColor &colour)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setFont(Layout::textFont(13, weight));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    label->setText(html);
    return label;
}

} // namespace

// ---- SpotlightValues -------------------------------------------------------------------------

SpotlightValues SpotlightValues::of(const MediaItem &item, const TmdbInfo *info, const QList<Category> &categories,
                                    bool inMyList, const ImageUrl &image)
{
    SpotlightValues v;
    // A title from the metadata is used as it stands; only the item's own name goes through the
    // cleaner.
    v.title = info && !info->title.isEmpty() ? info->title : cleanTitle(item.name()).title;
    // The backdrop has no fallback from the item. Leaving it empty is what makes refresh choose
    // the blurred poster as background.
    if (info)
        v.backdrop = image(info->backdropPath, QStringLiteral("w1280"));
    const std::optional<QString> poster = info ? image(info->posterPath, QStringLiteral("w500")) : std::nullopt;
    v.poster = poster ? poster : item.icon();
    // Where metadata exists, rating and year come from it alone, even if it has none. The overview
    // differs: an empty one falls back to the item's plot.
    v.rating = info ? info->rating : item.rating();
    v.year = info ? info->year : item.year();
    if (info && info->overview && !info->overview->isEmpty())
        v.overview = *info->overview;
    else
        v.overview = item.plot().value_or(QString());
    if (const std::optional<QString> id = item.categoryId()) {
        for (const Category &c : categories) {
            if (c.id == *id) {
                v.category = c.name;
                break;
            }
        }
    }
    v.inMyList = inMyList;
    return v;
}

// ---- BlurredPosters --------------------------------------------------------------------------

QImage BlurredPosters::make(const QImage &poster, QSize box)
{
    // Blurred at a quarter of the size: the same look at a sixteenth of the work.
    constexpr int kDown = 4;
    // Keeps at least one pixel each way, which boxPass needs, even for a card that has no size
    // yet.
    const QSize small(std::max(1, box.width() / kDown), std::max(1, box.height() / kDown));
    QImage out(small, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF drawn = poster.size();
        // The poster covers the small image with 30 % to spare and is centred, so its edges fall
        // outside. For a box of 800 by 300 the image is 200 by 75, and a 2:3 poster is drawn 260
        // by 390 from (-30, -157.5).
        drawn.scale(QSizeF(small) * 1.3, Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((small.width() - drawn.width()) / 2, (small.height() - drawn.height()) / 2), drawn), poster);
    }
    // Three box passes each way come close to a Gaussian of 28.
    const int radius = std::max(1, qRound(28.0 / kDown));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out, radius, true);
        boxPass(out, radius, false);
    }
    return out;
}

const QImage *BlurredPosters::find(const QString &url) const
{
    const auto it = m_images.constFind(url);
    return it == m_images.cend() ? nullptr : &*it;
}

// Counts the blurs made and keeps the longest time one took, in milliseconds.
const QImage &BlurredPosters::add(const QString &url, QImage blurred, double ms)
{
    ++m_made;
    m_worstMs = std::max(m_worstMs, ms);
    return *m_images.insert(url, std::move(blurred));
}

// ---- SpotlightFeature ------------------------------------------------------------------------

// The card's background: the backdrop, or the poster blurred (made once per title).
class SpotlightFeature::Background final : public NetImage
{
public:
    Background(bool blurred, BlurredPosters &blurs, QWidget *parent)
        : NetImage(parent), m_blurred(blurred), m_blurs(blurs)
    {
        setFit(Fit::cover);
        // The mode is fixed for the object's life, so refresh replaces the whole widget to change
        // it. In blurred mode the loaded picture is only the source of the blur and is not painted
        // itself, so a small decode width is enough.
        if (blurred) {
            setDecodeWidth(342);
            connect(this, &NetImage::finished, this, [this](bool ok) { onLoaded(ok); });
        } else {
            auto *fill = new QWidget;
            fill->setStyleSheet(QStringLiteral("background:%1;").arg(N3::surface().name()));
            setPlaceholder(fill);
        }
    }
    bool blurred() const { return m_blurred; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        NetImage::resizeEvent(event);
        setMask(QRegion(rounded(rect(), Ui::u(18)).toFillPolygon().toPolygon()));
        // The scaled copy belongs to the old size; the next paint makes a new one.
        m_scaled = QPixmap();
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_blurred) {
            NetImage::paintEvent(event);
            return;
        }
        QPainter p(this);
        // Until the poster has loaded, or if loading failed, a plain colour stands in for the
        // blur.
        if (!m_blur) {
            p.fillRect(rect(), N3::surface2());
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // The small blur is stretched once to the widget's size in device pixels and kept, so
        // later paints just copy it. Comparing in device pixels also catches a move to a screen
        // with another ratio.
        if (m_scaled.size() != size() * ratio) {
            m_scaled = QPixmap::fromImage(m_blur->scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        p.drawPixmap(0, 0, m_scaled);
    }

private:
    void onLoaded(bool ok)
    {
        // Cleared first, so that a failed load falls back to the plain fill instead of showing the
        // previous poster's blur.
        m_blur = nullptr;
        m_scaled = QPixmap();
        if (ok) {
            // The address is the only key: a poster blurred earlier is taken as it is, whatever
            // card size it was made for, and paintEvent stretches it to fit.
            m_blur = m_blurs.find(url());
            if (!m_blur) {
                QElapsedTimer timer;
                timer.start();
                QImage made = BlurredPosters::make(picture(), size());
                m_blur = &m_blurs.add(url(), std::move(made), double(timer.nsecsElapsed()) / 1e6);
            }
        }
        update();
    }

    const bool m_blurred;
    BlurredPosters &m_blurs;
    const QImage *m_blur = nullptr;
    QPixmap m_scaled;
};

// The shade from the left, the thin border and the poster's shadow.
class SpotlightFeature::Shade final : public QWidget
{
public:
    explicit Shade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setPosterBox(std::optional<QRect> box)
    {
        m_poster = box;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on pixel centres, so it is drawn sharp
        // and wholly inside the widget.
        const QPainterPath card = rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Ui::u(18));
        // Darkest under the texts, at the reading start.
        const bool rtl = isRightToLeft();
        QLinearGradient shade(rtl ? width() : 0, 0, rtl ? 0 : width(), 0);
        shade.setColorAt(0, N3::withOpacity(N3::bg(), 0.96));
        shade.setColorAt(0.5, N3::withOpacity(N3::bg(), 0.72));
        shade.setColorAt(1, N3::withOpacity(N3::bg(), 0.15));
        p.fillPath(card, shade);
        if (m_poster) {
            p.setPen(Qt::NoPen);
            // Four faint boxes, 2.5, 5, 7.5 and 10 u larger on each side and moved 6 u down, lie
            // on top of each other. Where all four overlap the black adds up to about 30 %, and it
            // thins out in steps towards the outside, giving a soft edge.
            for (int i = 1; i <= 4; ++i) {
                p.setBrush(QColor(0, 0, 0, 22));
                const qreal grow = Ui::u(2.5 * i);
                p.drawRoundedRect(QRectF(*m_poster).adjusted(-grow, -grow + Ui::u(6), grow, grow + Ui::u(6)),
                                  Ui::u(12) + grow, Ui::u(12) + grow);
            }
        }
        // The shadow loop leaves a filling brush and no pen, so both are set again before the
        // border is drawn.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(N3::withOpacity(N3::text(), 0.08), 1));
        p.drawPath(card);
    }

private:
    std::optional<QRect> m_poster;
};

SpotlightFeature::SpotlightFeature(MediaItem item, BlurredPosters &blurs, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_blurs(blurs)
{
    setObjectName(QStringLiteral("spotlight-feature"));
    m_notifier = AppScope::of(this).movieDatabase().watch(m_item);
    // Connected before the first refresh, which needs both the notifier and the widgets that build
    // makes.
    connect(m_notifier.get(), &MetadataNotifier::changed, this, &SpotlightFeature::refresh);
    build();
    refresh();
}

SpotlightFeature::~SpotlightFeature() = default;

// Runs once. Compactness and room for the poster are read here and kept, so the set of widgets
// does not change afterwards; place and refresh rely on these stored choices.
void SpotlightFeature::build()
{
    m_compact = Layout::compact(this);
    m_posterRoom = !(m_compact && Ui::designWidth() <= 420);
    // Made before the column and the poster so that it is stacked below them; the poster's shadow
    // therefore lies under the poster.
    m_shade = new Shade(this);

    m_column = new QWidget(this);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_pill = new QLabel(Luro::tr(m_item.kind() == MediaKind::series ? QStringLiteral("Featured series")
                                                                   : QStringLiteral("Featured film"))
                            .toUpper(),
                        m_column);
    m_pill->setObjectName(QStringLiteral("spotlight-pill"));
    QFont pillFont = Layout::textFont(10.5, QFont::ExtraBold);
    pillFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    m_pill->setFont(pillFont);
    // The height is fixed from the font because the style sheet needs a radius in pixels: half the
    // height makes the ends round, so a pill 22 pixels high gets 11.
    const int pillHeight = QFontMetrics(pillFont).height() + qRound(Ui::u(8));
    m_pill->setFixedHeight(pillHeight);
    m_pill->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %3;border-radius:%4px;padding:0 %5px;")
                              .arg(N3::accent().name(), N3::withOpacity(N3::accent(), 0.16).name(QColor::HexArgb),
                                   N3::withOpacity(N3::accent(), 0.5).name(QColor::HexArgb))
                              .arg(pillHeight / 2)
                              .arg(qRound(Ui::u(10))));
    column->addWidget(m_pill, 0, Qt::AlignLeft);
    column->addWidget(fixedGap(Ui::u(10), m_column));

    QFont titleFont = Layout::textFont(m_compact ? 24 : 34, QFont::Black);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    m_title = new ClampedLabel(ClampedText{QString(), titleFont, m_compact ? 2 : 4, 1.05}, N3::text(), false, m_column);
    m_title->setObjectName(QStringLiteral("spotlight-title"));
    column->addWidget(m_title);
    column->addWidget(fixedGap(Ui::u(8), m_column));

    m_facts = new FlowBox(Ui::u(12), Ui::u(4), m_column);
    m_facts->setObjectName(QStringLiteral("spotlight-facts"));
    column->addWidget(m_facts);

    m_overview = new ClampedLabel(ClampedText{QString(), Layout::textFont(13.5), 2, 1.35}, N3::withOpacity(N3::text(), 0.78),
                                  false, m_column);
    m_overview->setObjectName(QStringLiteral("spotlight-overview"));
    m_overview->setMaximumWidth(qRound(Ui::u(520)));
    column->addWidget(fixedGap(Ui::u(8), m_column));
    column->addWidget(m_overview);
    column->addWidget(fixedGap(Ui::u(14), m_column));

    m_buttons = new FlowBox(Ui::u(10), Ui::u(10), m_column);
    m_buttons->setObjectName(QStringLiteral("spotlight-buttons"));
    m_watch = new DetailButton(DetailButton::Kind::filled, QStringLiteral("play_arrow"), Luro::tr(QStringLiteral("Watch")),
                               [this] { Nav::openItem(this, m_item); });
    m_watch->setObjectName(QStringLiteral("spotlight-watch"));
    m_buttons->addWidget(m_watch);
    if (!m_compact) {
        m_details = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("info"), Luro::tr(QStringLiteral("Details")),
                                     [this] { Nav::openItem(this, m_item); });
        m_details->setObjectName(QStringLiteral("spotlight-details"));
        m_buttons->addWidget(m_details);
    }
    // The button has no text, only an icon that refresh sets, so its name is given through the
    // tooltip and the accessible name.
    m_myList = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("add"), QString(),
                                [this] { AppScope::read(this).viewers().toggleMyList(m_item.key()); });
    m_myList->setObjectName(QStringLiteral("spotlight-my-list"));
    m_myList->setToolTip(Luro::tr(QStringLiteral("My List")));
    m_myList->setAccessibleName(Luro::tr(QStringLiteral("My List")));
    m_buttons->addWidget(m_myList);
    column->addWidget(m_buttons);

    if (m_posterRoom) {
        m_poster = new NetImage(this);
        m_poster->setObjectName(QStringLiteral("spotlight-poster"));
        m_poster->setFit(NetImage::Fit::cover);
    }
}

// Brings every widget in line with the current state and may run again at any time. Parts that are
// costly to remake, the background and the fact labels, are replaced only when they really differ.
void SpotlightFeature::refresh()
{
    AppState &s = AppScope::read(this);
    const TmdbInfoPtr info = m_notifier->value();
    const MovieDatabase &db = s.movieDatabase();
    m_values = SpotlightValues::of(m_item, info.get(), s.catalogues().categoriesOf(m_item.kind()),
                                   s.viewers().inMyList(m_item.key()),
                                   [&db](const std::optional<QString> &path, const QString &size) { return db.image(path, size); });

    const bool blurred = !m_values.backdrop;
    // The kind of background flips when a backdrop turns up or goes away, for example when
    // metadata arrives after the card first showed a blurred poster.
    if (!m_background || m_background->blurred() != blurred) {
        delete m_background;
        m_background = new Background(blurred, m_blurs, this);
        m_background->setObjectName(QStringLiteral("spotlight-background"));
        // The new widget would otherwise lie on top of the shade, texts and poster. It also needs
        // an explicit show, since a child added to a visible parent stays hidden.
        m_background->lower();
        m_background->setGeometry(rect());
        m_background->show();
    }
    m_background->setUrl((blurred ? m_values.poster : m_values.backdrop).value_or(QString()));

    m_title->setText(Luro::bidi(m_values.title));
    QStringList facts;
    // A rating of zero or less is treated as no rating and left out.
    if (m_values.rating && *m_values.rating > 0)
        facts << QStringLiteral("★ ") + QString::number(*m_values.rating, 'f', 1);
    if (m_values.year && !m_values.year->isEmpty())
        facts << *m_values.year;
    if (m_values.category)
        facts << *m_values.category;
    // The labels are remade only when the list of texts has changed, so a refresh for other
    // reasons leaves them in place.
    if (facts != m_factTexts) {
        m_factTexts = facts;
        m_facts->clear();
        for (const QString &fact : std::as_const(facts)) {
            // The prefix added above marks the rating. Its two characters are cut off and the star
            // is drawn again in its own colour, so "★ 7.4" becomes a coloured star and "7.4". The
            // two places must use the same prefix.
            if (fact.startsWith(QStringLiteral("★ ")))
                m_facts->addWidget(factLabel(QStringLiteral("<span style=\"color:%1\">★</span> %2")
                                                 .arg(starColour().name(), fact.mid(2).toHtmlEscaped()),
                                             QFont::ExtraBold, N3::text()));
            else
                m_facts->addWidget(factLabel(fact.toHtmlEscaped(), QFont::Normal, N3::muted()));
        }
    }
    m_overview->setText(Luro::bidi(m_values.overview));
    m_overview->setVisible(!m_compact && !m_values.overview.isEmpty());
    m_myList->setIcon(m_values.inMyList ? QStringLiteral("check") : QStringLiteral("add"));
    if (m_poster)
        m_poster->setUrl(m_values.poster.value_or(QString()));
    // Both boxes are laid out again before place, because place asks the column for its height,
    // which depends on their new contents.
    m_facts->relayout();
    m_buttons->relayout();
    place();
}

// Sets every position by hand from the current size. With u at one pixel, a full card of 1000 by
// 300 has an inset of 26 and an inner area of 948 by 248; the poster is 165 wide, which leaves the
// texts 948 - 165 - 20 = 763.
void SpotlightFeature::place()
{
    if (m_background)
        m_background->setGeometry(rect());
    m_shade->setGeometry(rect());
    const int inset = qRound(Ui::u(m_compact ? 16 : 26));
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);
    int columnWidth = inner.width();
    std::optional<QRect> posterBox;
    if (m_poster) {
        const int h = inner.height();
        // QRect::right is the last column inside the rectangle, so one is added to get the true
        // edge before the width is taken off.
        const int w = h * 2 / 3;
        // The poster at the end, the texts from the start: mirrored right to left.
        posterBox = QRect(isRightToLeft() ? inner.left() : inner.right() + 1 - w, inner.top(), w, h);
        m_poster->setGeometry(*posterBox);
        const int r = qRound(Ui::u(12));
        m_poster->setMask(QRegion(rounded(QRect(0, 0, w, h), r).toFillPolygon().toPolygon()));
        columnWidth -= w + qRound(Ui::u(20));
    }
    m_shade->setPosterBox(posterBox);
    // On a very narrow card the poster and gap can exceed the inner width, which would make the
    // column's width negative.
    columnWidth = std::max(0, columnWidth);
    // The column is as high as its texts need at this width, but at most the inner height, and is
    // centred between the insets.
    const int h = std::min(inner.height(), m_column->heightForWidth(columnWidth));
    m_column->setGeometry(isRightToLeft() ? inner.right() + 1 - columnWidth : inner.left(), inner.top() + (inner.height() - h) / 2,
                          columnWidth, h);
}

void SpotlightFeature::resizeEvent(QResizeEvent *)
{
    place();
}

QString SpotlightFeature::pillText() const
{
    return m_pill->text();
}

QString SpotlightFeature::titleText() const
{
    return m_title->text();
}

QStringList SpotlightFeature::factTexts() const
{
    return m_factTexts;
}

QColor SpotlightFeature::starColour() const
{
    // The leading colons call the free function; without them this method would call itself
    // without end.
    return ::starColour();
}

bool SpotlightFeature::overviewShown() const
{
    // Tells whether refresh hid the text, independent of whether the card is on screen.
    return !m_overview->isHidden();
}

bool SpotlightFeature::posterShown() const
{
    return m_poster != nullptr;
}

bool SpotlightFeature::blurredBackground() const
{
    return m_background && m_background->blurred();
}

// ---- Spotlight -------------------------------------------------------------------------------

Spotlight::Spotlight(QList<MediaItem> items, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_stage(new FadeStage(600ms, this))
{
    setObjectName(QStringLiteral("spotlight"));
    // Rotation pauses while the focus is inside the shown card, so a button in use is not deleted
    // by the next tick.
    connect(m_stage, &FadeStage::focusInsideChanged, this, [this](bool inside) { m_paused = inside; });
    auto *ticker = new StepTicker(AppScope::read(this).timers(), 9s, this);
    connect(ticker, &StepTicker::tick, this, &Spotlight::tick);
    rebuild();
}

Spotlight::~Spotlight() = default;

// The counter is kept, so the position carries over to the new list. If the item found there has
// the key already shown, its card stays as it is.
void Spotlight::setItems(QList<MediaItem> items)
{
    m_items = std::move(items);
    rebuild();
}

int Spotlight::cardHeight(bool compact)
{
    // The height grows with the text size up to a limit: at scale 1, a full card is 300 high, 390
    // at text scale 1.3, and 480 from 1.6 upwards.
    return qRound((compact ? 230 : 300) * Ui::scale() * std::clamp(Ui::textScale(), 1.0, 1.6));
}

// Sets the height and makes the stage show the item the counter points at. Calling it again
// without a change is harmless, since the stage ignores the key it already shows.
void Spotlight::rebuild()
{
    setFixedHeight(m_items.isEmpty() ? 0 : cardHeight(Layout::compact(this)) + 2 * qRound(Ui::u(4)));
    if (m_items.isEmpty()) {
        // An empty function makes no view, so the stage removes the old card. Returning here also
        // keeps the modulo below from dividing by zero.
        m_stage->show(QString(), {});
        return;
    }
    // The counter only grows and wraps here: 5 with three items gives position 2.
    const MediaItem &item = m_items[m_counter % m_items.size()];
    // The item is captured by reference, which holds because the stage calls the function before
    // show returns and the feature takes its own copy.
    m_stage->show(item.key(), [this, &item](QWidget *parent) { return new SpotlightFeature(item, m_blurs, parent); });
}

void Spotlight::tick()
{
    // Ticks during a pause are dropped, not saved up, and the ticker keeps its rhythm. After the
    // focus leaves, the next change can therefore come at any moment within the 9 seconds.
    if (m_paused || m_items.size() < 2)
        return;
    ++m_counter;
    rebuild();
}

SpotlightFeature *Spotlight::currentFeature() const
{
    return qobject_cast<SpotlightFeature *>(m_stage->current());
}

void Spotlight::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void Spotlight::resizeEvent(QResizeEvent *)
{
    // The 4 u above and below match the amount rebuild adds to the card height, so the stage gets
    // exactly the card's height; the two must change together.
    const int gutter = qRound(Layout::gutter(this));
    const int v = qRound(Ui::u(4));
    m_stage->setGeometry(rect().adjusted(gutter, v, -gutter, -v));
}
