/*
 * Builds the three bodies of the catalogue page: a poster grid, a list of rows and a set of
 * shelves, each fed by a BrowseViewContext. Tiles come from builder closures that hold their own
 * copies of the titles and actions, so a tile can be made long after the constructor has run. When
 * a tile gains focus it reports its title through the context's select; setSelected then moves the
 * preview, and in the list the row marks, without making tiles again. Scroll positions leave
 * through keepOffset and come back through offsetOf under the same key, and each view hands over
 * its start offset before it begins to record moves.
 */
#include "ui/screens/films/browse_views.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/browse_grid.h"
#include "ui/screens/films/browse_preview.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/films/poster_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Keeps a scroll bar's value under the context's key as it moves.
void keepViewScroll(const BrowseViewContext &context, QScrollBar *bar, QObject *owner)
{
    // The connection outlives this call and perhaps the context, so the function and the key are
    // copied rather than reached through the reference.
    const auto keep = context.keepOffset;
    const QString key = context.scrollKey;
    // Only a shown view's own moves are kept, not the fall to 0 of a view being taken down.
    auto *view = qobject_cast<QWidget *>(owner);
    // The owner is the receiver, so the connection ends with it and the plain view pointer is not
    // used after the view is gone. A value set before the view is first shown is not recorded
    // either, which keeps the restored offset from being written back while the view is being
    // built.
    QObject::connect(bar, &QScrollBar::valueChanged, owner, [keep, key, view](int value) {
        if (keep && view && view->isVisible())
            keep(key, value);
    });
}

// A context without offsetOf starts at the top.
int startOffsetOf(const BrowseViewContext &context)
{
    return context.offsetOf ? context.offsetOf(context.scrollKey) : 0;
}

// The content of a list row: the cover (wide windows), the cleaned title, the year and kind, and
// the rating; filled and edged by its selection and focus.
class BrowseRowBody final : public QWidget
{
public:
    // The width class is fixed for the life of the row. A narrow row makes neither cover nor
    // image, so both pointers stay null and are tested wherever they are used.
    BrowseRowBody(MediaKind kind, bool wideWindow) : m_kind(kind), m_wide(wideWindow)
    {
        // Clicks pass through to the FocusTile that holds this body and owns the tap and menu
        // actions.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (m_wide) {
            m_cover = new RoundedArt(Ui::u(8), this);
            m_image = new NetImage(m_cover);
            m_image->setFit(NetImage::Fit::cover);
            // The icon is text: the word is set in the icon font, which draws it as a glyph until
            // a picture takes its place.
            auto *fallback = new QLabel(kind == MediaKind::series ? QStringLiteral("tv") : QStringLiteral("movie"));
            fallback->setAlignment(Qt::AlignCenter);
            fallback->setFont(IconGlyphs::font(Ui::u(30)));
            fallback->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg(N3::muted().name(), N3::surface2().name()));
            m_image->setPlaceholder(fallback);
            // This layout only stretches the image over the cover. The cover itself is in no
            // layout and gets its place from resizeEvent.
            auto *fill = new QGridLayout(m_cover);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(m_image, 0, 0);
        }
    }

    // One body serves many titles in turn, so each call must overwrite all that the last title
    // left, including an absent rating or picture. The lit state is left alone because it belongs
    // to the tile's focus, not to the title.
    void bind(const MediaItem &item, bool selected)
    {
        m_title = cleanTitle(item.name()).title;
        QStringList line;
        // A blank year is dropped as a missing one is, so the line never starts with a bare
        // separator.
        if (const std::optional<QString> year = item.year(); year && !year->trimmed().isEmpty())
            line << *year;
        line << Luro::tr(BrowseRules::kindWord(m_kind));
        m_line = line.join(QStringLiteral(" · "));
        const std::optional<double> rating = item.rating();
        // One decimal is always written: 8 gives "8.0" and 7.86 gives "7.9". An empty string
        // stands for no rating, and paintEvent then leaves the whole width to the text.
        m_rating = rating ? QString::number(*rating, 'f', 1) : QString();
        m_selected = selected;
        m_key = item.key();
        // A title without an icon passes an empty address, so the one of the row's previous title
        // does not stay set.
        if (m_image)
            m_image->setUrl(item.icon().value_or(QString()));
        update();
    }
    const QString &key() const { return m_key; }
    // Changes the mark alone and repaints only on a real change; BrowseListView::setSelected calls
    // it on every tile near the visible rows, and most of them keep their state.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }
    // Focus is held apart from the selection, so the selected row stays marked when focus moves
    // out of the list.
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }
    const QString &title() const { return m_title; }
    bool selected() const { return m_selected; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // paintEvent starts its text from the same 126 units, so the two widths must change
        // together or the text runs under the cover.
        if (m_cover)
            m_cover->setGeometry(0, 0, qRound(Ui::u(126)), height());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Selection and focus look the same here; either one gives the accent edge and the lighter
        // fill.
        const bool marked = m_selected || m_lit;
        const qreal edge = marked ? 2 : 1;
        p.setPen(QPen(marked ? N3::accent() : N3::line(), edge));
        p.setBrush(marked ? N3::surface2() : N3::surface());
        const qreal r = Ui::u(12);
        // A pen is centred on its path, so half its width would fall outside the widget and be cut
        // off. Pulling the rectangle in by half the edge, 1 for a 2 wide pen, keeps the whole
        // stroke visible.
        p.drawRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), r, r);

        qreal left = Ui::u(14);
        if (m_cover)
            left = Ui::u(126) + Ui::u(14);
        // The free span shrinks from the right as the rating is placed. With a unit of 1, a 600
        // wide row with a cover and a rating 24 wide has left at 140 and right at 586; the rating
        // takes 562 to 586, right becomes 548 and the text gets 408.
        qreal right = width() - Ui::u(14);
        if (!m_rating.isEmpty()) {
            const QFont font = Layout::textFont(15, 800);
            p.setFont(font);
            p.setPen(N3::accent());
            const qreal w = QFontMetricsF(font).horizontalAdvance(m_rating);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, m_rating);
            right -= w + Ui::u(14);
        }
        // A very narrow row could make the span zero or negative; the text measuring below is
        // given at least 1.
        const qreal textWidth = std::max<qreal>(1, right - left);
        const QFont titleFont = Layout::textFont(16, 900);
        const QFont lineFont = Layout::textFont(13);
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF lm(lineFont);
        // Narrow rows have no cover and let the title wrap to a second line, while wide rows keep
        // it to one.
        const ClampedText title{m_title, titleFont, m_wide ? 1 : 2, 1.2};
        const qreal titleHeight = title.height(textWidth);
        const qreal total = titleHeight + Ui::u(5) + lm.height();
        qreal y = (height() - total) / 2;
        title.paint(p, QRectF(left, y, textWidth, titleHeight), N3::text());
        y += titleHeight + Ui::u(5);
        p.setFont(lineFont);
        p.setPen(N3::muted());
        p.drawText(QRectF(left, y, textWidth, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(m_line, Qt::ElideRight, textWidth));
    }

private:
    MediaKind m_kind;
    bool m_wide;
    RoundedArt *m_cover = nullptr;
    NetImage *m_image = nullptr;
    QString m_key;
    QString m_title;
    QString m_line;
    QString m_rating;
    bool m_selected = false;
    bool m_lit = false;
};

// The card's picture, gradient and title, clipped to its corners.
class ShelfCardBody final : public QWidget
{
public:
    // Unlike a list row, this body is made for one title and never bound again, so the title is
    // cleaned once here.
    explicit ShelfCardBody(const MediaItem &item) : m_title(cleanTitle(item.name()).title)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image = new NetImage(this);
        m_image->setFit(NetImage::Fit::cover);
        m_image->setAlignment(Qt::AlignCenter);
        m_image->setUrl(item.icon().value_or(QString()));
        // Children are drawn over their parent, so a gradient painted by the body itself would lie
        // under the image. The shade is a sibling made after the image, which stacks it on top.
        m_shade = new QWidget(this);
        m_shade->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The filter lets this class paint the shade without a widget class of its own.
        m_shade->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Ui::u(14), Ui::u(14));
        // Rounded painting in the parent would not clip its children; a mask does. It must be made
        // again at each size, and it follows whole pixels.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        m_image->setGeometry(rect());
        m_shade->setGeometry(rect());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the shade's paint is taken over; its other events go on as usual.
        if (watched != m_shade || event->type() != QEvent::Paint)
            return false;
        QPainter p(m_shade);
        // The body's height and rect serve for the shade because resizeEvent gives both the same
        // size.
        QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(1, QColor(0, 0, 0, 230));
        p.fillRect(rect(), g);
        const qreal inset = Ui::u(12);
        const ClampedText title{m_title, Layout::textFont(15, 900), 2, 1.15};
        const qreal w = std::max<qreal>(1, width() - 2 * inset);
        const qreal h = title.height(w);
        // The title grows upwards from a fixed bottom inset. With a unit of 1, a card 178 high and
        // a title 35 high, it starts at 178 - 12 - 35 = 131.
        title.paint(p, QRectF(inset, height() - inset - h, w, h), Qt::white);
        // True stops the event here, so the shade's own painting does not run after this.
        return true;
    }

private:
    QString m_title;
    NetImage *m_image;
    QWidget *m_shade;
};

} // namespace

// ---- BrowsePosterView --------------------------------------------------------------------------

BrowsePosterView::BrowsePosterView(BrowseViewContext context, std::optional<MediaItem> selected, QWidget *parent)
    : BrowseView(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("browse-poster-view"));
    installEventFilter(new TvFocusPolicy(this));
    const qreal gutter = m_context.gutter;
    const qreal poster = m_context.posterWidth;
    const qreal room = BrowseRules::textRoom(Ui::textScale());
    QPointer<BrowsePosterView> self(this);
    // Local copies for the closures below, so that these hold the titles and actions themselves
    // and reach the view only through the guarded pointer.
    const auto items = m_context.items;
    const auto onMenu = m_context.onMenu;
    const auto select = m_context.select;
    m_grid = new BrowseGrid(
        {.count = int(items.size()),
         .shape =
             [gutter, poster, room](int width) {
                 // The column count comes first, then the tile width that this count leaves. The
                 // picture is half as high again as it is wide and the text room is added below: a
                 // tile 200 wide is 300 high plus the room. Working from the given width lets the
                 // grid ask again after a resize.
                 const int c = BrowseRules::gridColumns(width, gutter, poster);
                 const qreal w = BrowseRules::gridTileWidth(width, gutter, c);
                 return BrowseGrid::Shape{c, QSizeF(w, 1.5 * w + room), BrowseRules::kGridSpacing, BrowseRules::kGridSpacing};
             },
         .builder =
             [self, items, onMenu, select, gutter, poster](int index, QWidget *parent) -> QWidget * {
                 const MediaItem item = items.at(index);
                 // The card takes the width of the grid's present cells, so it matches the shape
                 // above; the nominal poster width serves only if the view is gone.
                 const qreal width = self ? self->m_grid->shape().cell.width() : poster;
                 return new PosterCard({.item = item,
                                        .width = width,
                                        .onTap = [parent, item] { Nav::openItem(parent, item); },
                                        .onMenu = [onMenu, item] { onMenu(item); },
                                        .showTitle = true,
                                        .onFocus =
                                            [select, item](bool focused) {
                                                // Only a gain of focus is reported. Ignoring the
                                                // loss keeps the last title in the preview when
                                                // focus goes elsewhere.
                                                if (focused && select)
                                                    select(item);
                                            }},
                                       parent);
             },
         .gutter = gutter,
         .bottom = Ui::u(24),
         .startOffset = startOffsetOf(m_context)},
        this);
    keepViewScroll(m_context, m_grid->verticalScrollBar(), this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(8)));
    // The grid and the preview share the row about 11 to 9, so 1000 left after the gap gives
    // roughly 550 and 450. Without a selected title no preview is made and the grid takes it all.
    row->addWidget(m_grid, 11);
    if (selected) {
        m_preview = new BrowseVodPreview(*selected, {}, this);
        auto *panelBox = new QWidget;
        auto *panelColumn = new QVBoxLayout(panelBox);
        // The panel keeps the page's gutter on its right and a little room below.
        panelColumn->setContentsMargins(0, 0, qRound(gutter), qRound(Ui::u(16)));
        panelColumn->addWidget(m_preview);
        row->addWidget(panelBox, 9);
    }
}

// Only the preview changes, and nothing happens when the view was built without one. The cards are
// left as they are, so the focused one survives the call.
void BrowsePosterView::setSelected(const MediaItem &item)
{
    if (m_preview)
        m_preview->setItem(item, {});
}

// ---- BrowseListView ----------------------------------------------------------------------------

qreal BrowseListView::rowHeight(bool wideWindow)
{
    return Ui::u(wideWindow ? 92 : 86.48);
}

// One flag, withPreview, also sets the row style: the preview, the covers and the one-line titles
// come together or not at all.
BrowseListView::BrowseListView(BrowseViewContext context, MediaItem selected, bool withPreview, QWidget *parent)
    : BrowseView(parent), m_context(std::move(context)), m_selected(std::move(selected)), m_wideWindow(withPreview),
      m_list(new VirtualList)
{
    setObjectName(QStringLiteral("browse-list-view"));
    installEventFilter(new TvFocusPolicy(this));
    m_list->setObjectName(QStringLiteral("browse-list"));
    // One height for all rows, so the list can place a row from its index alone. It has to be the
    // height for the same width class that the factory below uses.
    m_list->setUniformExtent(qRound(rowHeight(m_wideWindow)));
    m_list->setSpacing(qRound(Ui::u(8)));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QAbstractScrollArea{background:transparent;}"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const MediaKind kind = m_context.kind;
    const bool wide = m_wideWindow;
    // Makes blank tiles with no title or action; the binder fills them in. The kind and width
    // class are captured by value because they are the same for every row.
    m_list->setFactory([kind, wide] {
        auto *tile = new FocusTile;
        auto *body = new BrowseRowBody(kind, wide);
        tile->setContent(body);
        // A focused row does not grow. The ring and the lit body show the focus instead.
        tile->setFocusedScale(1.0);
        tile->setRadius(Ui::u(12));
        tile->setRing(true);
        QObject::connect(tile, &FocusTile::focusChanged, body, [body](bool on) { body->setLit(on); });
        return tile;
    });
    // The binder must stay paired with the factory, since bind casts the tile's content to the
    // type made there.
    m_list->setBinder([this](FocusTile *tile, int index) { bind(tile, index); });
    m_list->setCount(int(m_context.items.size()));
    // The count is set before this because a scroll bar clamps a value to its range. Recording
    // starts on the next line, after the restored value is in.
    m_list->verticalScrollBar()->setValue(startOffsetOf(m_context));
    keepViewScroll(m_context, m_list->verticalScrollBar(), this);

    auto *row = new QHBoxLayout(this);
    const int gutter = qRound(m_context.gutter);
    row->setContentsMargins(gutter, 0, gutter, qRound(Ui::u(16)));
    row->setSpacing(qRound(Ui::u(18)));
    // The list was made without a parent; adding it to the view's layout makes it the view's
    // child, which is why the binder may hold a plain this.
    row->addWidget(m_list, 4);
    if (withPreview) {
        m_preview = new BrowseVodPreview(m_selected, m_context.items, this);
        row->addWidget(m_preview, 6);
    }
}

// Points a tile at the title of an index and replaces its actions. The actions capture the title
// rather than the index, so each tile opens and reports what it displays.
void BrowseListView::bind(FocusTile *tile, int index)
{
    const MediaItem item = m_context.items.at(index);
    // The mark is worked out from m_selected at bind time, so a row that scrolls in later is right
    // without a further call.
    static_cast<BrowseRowBody *>(tile->content())->bind(item, item.key() == m_selected.key());
    tile->setObjectName(QStringLiteral("browse-row"));
    QPointer<BrowseListView> self(this);
    // The pointer guards a tap that arrives after the view is gone. The whole list goes along with
    // the title.
    tile->setOnTap([self, item] {
        if (self)
            Nav::openItem(self, item, self->m_context.items);
    });
    const auto onMenu = m_context.onMenu;
    tile->setOnMenu([onMenu, item] { onMenu(item); });
    const auto select = m_context.select;
    tile->setOnFocus([select, item](bool focused) {
        if (focused && select)
            select(item);
    });
}

bool BrowseListView::takeFirstFocus()
{
    // False tells the caller that there is no title to focus, so it can look elsewhere.
    if (m_list->count() == 0)
        return false;
    m_list->setCurrentIndex(0, true);
    return true;
}

// Stores the title first, even when the key is unchanged, because bind reads it for rows made
// later. The same key then needs no work on the marks or the preview.
void BrowseListView::setSelected(const MediaItem &item)
{
    const QString old = m_selected.key();
    m_selected = item;
    if (old == item.key())
        return;
    // The marks only: binding again would replace the actions of the tile whose focus called.
    const auto [first, last] = m_list->visibleRange();
    // The range is widened by three rows at each end to reach tiles held just out of sight, and
    // cut at the ends of the list: rows 10 to 16 visible means 7 to 19 are visited, and 1 as the
    // first visible row starts at 0. An index with no tile is skipped; bind marks it when it gets
    // one.
    for (int n = std::max(0, first - 3); n <= last + 3 && n < m_list->count(); ++n) {
        if (FocusTile *tile = m_list->tileAt(n)) {
            auto *body = static_cast<BrowseRowBody *>(tile->content());
            // Comparing with the key the body holds clears the old mark and sets the new one in
            // the same pass.
            body->setSelected(body->key() == item.key());
        }
    }
    if (m_preview)
        m_preview->setItem(item, m_context.items);
}

// ---- ShelfVodCard ------------------------------------------------------------------------------

ShelfVodCard::ShelfVodCard(MediaItem item, std::function<void()> onTap, std::function<void()> onMenu, bool autofocus,
                           QWidget *parent)
    : FocusTile(parent), m_item(std::move(item))
{
    setObjectName(QStringLiteral("shelf-card"));
    // The parameter was moved into m_item by the initialiser list, so the body must be built from
    // the member.
    setContent(new ShelfCardBody(m_item));
    setRadius(Ui::u(14));
    setFocusedScale(1.06);
    setRing(true);
    setAutofocus(autofocus);
    setOnTap(std::move(onTap));
    setOnMenu(std::move(onMenu));
}

// The shelf rows fix their cards to this same size, while the single-shelf grid sets its own cell
// width and keeps only the height.
QSize ShelfVodCard::sizeHint() const
{
    return QSize(qRound(Ui::u(250)), qRound(Ui::u(178)));
}

// ---- BrowseShelvesView -------------------------------------------------------------------------

BrowseShelvesView::BrowseShelvesView(BrowseViewContext context, QList<Shelf> shelves, QWidget *parent)
    : BrowseView(parent), m_context(std::move(context)), m_shelves(std::move(shelves))
{
    setObjectName(QStringLiteral("browse-shelves-view"));
    installEventFilter(new TvFocusPolicy(this));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const qreal gutter = m_context.gutter;
    const qreal cardHeight = Ui::u(178);
    const auto onMenu = m_context.onMenu;

    // With no chip and no search all shelves show as rows in one scrolling page. Otherwise the
    // constructor goes on to a grid of a single shelf.
    if (!m_context.group && !m_context.searching) {
        m_scroll = pageScroll(QStringLiteral("browse-shelves"), this);
        LuroScrollBehavior::apply(m_scroll);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(qRound(gutter), 0, qRound(gutter), qRound(Ui::u(24)));
        column->setSpacing(qRound(Ui::u(12)));
        // In the page before the rows are made: a row reads its window's width.
        setPageContent(m_scroll, content);
        for (const Shelf &shelf : m_shelves) {
            // The row's builder runs later and for one card at a time, so it holds its own copy of
            // the shelf's titles. A card opens its title with that shelf as the list, not with the
            // whole catalogue.
            const QList<MediaItem> items = shelf.items;
            auto *row = new MediaRow({.title = shelf.title,
                                      .count = int(items.size()),
                                      .height = cardHeight,
                                      .itemWidth = Ui::u(250),
                                      .itemBuilder =
                                          [items, onMenu, cardHeight](int n, QWidget *parent) -> QWidget * {
                                              const MediaItem item = items.at(n);
                                              auto *card = new ShelfVodCard(
                                                  item, [parent, item, items] { Nav::openItem(parent, item, items); },
                                                  [onMenu, item] { onMenu(item); }, false, parent);
                                              card->setFixedSize(qRound(Ui::u(250)), qRound(cardHeight));
                                              return card;
                                          },
                                      .padding = 0},
                                     content);
            column->addWidget(row);
            m_rows << row;
        }
        // Takes up the spare height, so a few rows stay at the top instead of spreading out.
        column->addStretch(1);
        // Set after the rows are added, since a value beyond the scroll bar's range is clamped.
        m_scroll->verticalScrollBar()->setValue(startOffsetOf(m_context));
        keepViewScroll(m_context, m_scroll->verticalScrollBar(), this);
        outer->addWidget(m_scroll);
        // Leaving here means no grid is made, and takeFirstFocus tells the two layouts apart by
        // that.
        return;
    }

    // Only the first shelf is shown. With an empty list value(0) gives a default Shelf, where
    // at(0) would be out of range, and the grid then has a count of 0.
    const Shelf shelf = m_shelves.value(0);
    auto *title = new QLabel(Luro::tr(shelf.title));
    title->setObjectName(QStringLiteral("shelf-grid-title"));
    title->setFont(Layout::textFont(19, 800));
    title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    title->setContentsMargins(qRound(gutter), qRound(Ui::u(8)), qRound(gutter), qRound(Ui::u(10)));
    const qreal scale = Ui::scale();
    const QList<MediaItem> items = shelf.items;
    m_grid = new BrowseGrid({.count = int(items.size()),
                             .shape =
                                 [gutter, scale, cardHeight](int width) {
                                     const qreal inside = width - 2 * gutter;
                                     const int c = BrowseRules::shelfColumns(inside, scale);
                                     const qreal gap = 12 * scale;
                                     // The gaps between columns are taken off before dividing.
                                     // With a width of 1000, gutters of 40, a scale of 1 and 3
                                     // columns, inside is 920 and each card gets (920 - 24) / 3,
                                     // about 298.7. The floor of 1 keeps the cell width positive
                                     // in a tiny window.
                                     const qreal w = std::max<qreal>(1, (inside - (c - 1) * gap) / c);
                                     return BrowseGrid::Shape{c, QSizeF(w, cardHeight), gap, gap};
                                 },
                             .builder =
                                 [items, onMenu](int index, QWidget *parent) -> QWidget * {
                                     const MediaItem item = items.at(index);
                                     return new ShelfVodCard(item, [parent, item, items] { Nav::openItem(parent, item, items); },
                                                             [onMenu, item] { onMenu(item); }, false, parent);
                                 },
                             .gutter = gutter,
                             .bottom = Ui::u(36),
                             .header = title,
                             .startOffset = startOffsetOf(m_context)},
                            this);
    keepViewScroll(m_context, m_grid->verticalScrollBar(), this);
    outer->addWidget(m_grid);
}

bool BrowseShelvesView::takeFirstFocus()
{
    if (m_grid) {
        // The first cell may not exist yet, for instance when the view opened at a kept offset, so
        // it is brought in before it is asked for. If there is still none, as with an empty shelf,
        // the answer is false.
        m_grid->showCell(0);
        if (QWidget *card = m_grid->cellAt(0)) {
            card->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }
    if (m_rows.isEmpty())
        return false;
    // The same order as for the grid: show the card, then fetch it. Only the first row is tried,
    // so if it yields no card the result is false even when later rows have some.
    m_rows.first()->showCard(0);
    if (QWidget *card = m_rows.first()->cardAt(0)) {
        card->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}
