/*
 * Lays the content out as one column of entries and builds their widgets only as they come near
 * the view. show() skips content whose signature is unchanged; otherwise place() deletes the old
 * widgets, computes the top and height of every entry and fixes the total height, so the scroll
 * range is right before all is built. grow() builds strictly from the top down, so m_built[i] is
 * the widget of m_entries[i]. Scrolling and focus extend that built part through growIfNear(). The
 * focus survives a new layout by object name, so names must be stable and distinct.
 */
#include "ui/screens/search/search_sections.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/row_text.h"
#include "ui/screens/films/poster_card.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The start time keeps two showings on the same channel apart; restoreFocus() finds the tile by
// this name.
QString hitKey(const GuideHit &hit)
{
    return QStringLiteral("search-hit-") + hit.channel.key() + u'|' + QString::number(hit.prog.start);
}

// The face of a channel row: the glyph in the accent colour, the name and an optional second
// line in the muted colour, on the raised surface.
class RowFace final : public QWidget
{
public:
    RowFace(QString glyph, QString title, QString subtitle)
        : m_glyph(std::move(glyph)), m_title(std::move(title)), m_subtitle(std::move(subtitle))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const FocusTile *tile = FocusTile::tileOf(this);
        p.setPen(Qt::NoPen);
        // Read at each paint, so the face follows the tile's lit state without keeping its own.
        // Outside a tile it has the plain surface.
        p.setBrush(tile && tile->isLit() ? N3::surface2() : N3::surface());
        p.drawRoundedRect(QRectF(rect()), Ui::u(12), Ui::u(12));
        const qreal pad = Ui::u(16);
        const qreal side = Ui::u(24);
        IconGlyphs::paint(p, QRectF(pad, (height() - side) / 2, side, side), Glyph{m_glyph}, N3::accent());
        const qreal x = pad + side + Ui::u(14);
        // At scale 1 the glyph covers 16 to 40 and the text starts at 54; a row 300 wide leaves
        // 300 - 54 - 16 = 230 for it.
        const qreal w = width() - x - pad;
        RowText::paint(p, x, w, height(), m_title, m_subtitle);
    }

private:
    const QString m_glyph;
    const QString m_title;
    const QString m_subtitle;
};

} // namespace

size_t SearchContent::signature() const
{
    // The list sizes go in first, so the same keys split differently between posters and channels
    // give different input. A value that is not hashed here, such as a channel's name, does not
    // make show() rebuild when it alone changes.
    size_t seed = qHashMulti(0, noMatches, programmes, guideState, recent.size(), posters.size(), channels.size(),
                             hits.size());
    for (const Recent &r : recent)
        seed = qHashMulti(seed, r.channel.key(), r.now);
    for (const QList<MediaItem> *list : {&posters, &channels}) {
        for (const MediaItem &item : *list)
            seed = qHashMulti(seed, item.key());
    }
    for (const GuideHit &hit : hits)
        seed = qHashMulti(seed, hit.channel.key(), hit.prog.start, hit.prog.title);
    return seed;
}

SearchSections::SearchSections(QScrollArea *scroll, SearchActions actions, QWidget *parent)
    : QWidget(parent), m_scroll(scroll), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("search-sections"));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growIfNear(); });
}

int SearchSections::columnsFor(qreal width, qreal posterWidth, qreal spacing)
{
    // Cells are at most the poster's width and 14 more, so the grid holds as many as fit.
    const qreal widest = posterWidth + 14;
    // With width 1000, poster width 150 and spacing 14, 1000 / 178 is 5.6 and gives 6 columns;
    // their cells come out at (1000 - 70) / 6 = 155, below the limit of 164. A width of zero still
    // gives one column.
    return std::max(1, int(std::ceil(width / (widest + spacing))));
}

// Looks only at what is built, from the top. Titles and other labels hold no tile and are passed
// over; a poster row yields a tile found inside it. Null when nothing built can take the focus.
QWidget *SearchSections::firstFocusable() const
{
    for (QWidget *w : m_built) {
        if (auto *tile = qobject_cast<FocusTile *>(w))
            return tile;
        if (auto *card = qobject_cast<PosterCard *>(w))
            return card->tile();
        if (w) {
            if (auto *inner = w->findChild<FocusTile *>())
                return inner;
        }
    }
    return nullptr;
}

void SearchSections::show(SearchContent content, bool force)
{
    const size_t signature = content.signature();
    // m_shown makes the first call build whatever the signature is.
    if (m_shown && !force && signature == m_signature)
        return;
    m_shown = true;
    m_signature = signature;

    // The focused entry is found again by its name once the new entries are built.
    QWidget *focus = QApplication::focusWidget();
    QString focusedKey;
    if (focus && isAncestorOf(focus)) {
        focusedKey = focus->objectName();
        // Nothing holds the focus while the old entries go.
        setFocus(Qt::OtherFocusReason);
    }
    // Entries hold only indices into m_content, so it must not change without place() following at
    // once.
    m_content = std::move(content);
    place();
    restoreFocus(focusedKey);
}

void SearchSections::clearBuilt()
{
    for (QWidget *w : std::as_const(m_built))
        delete w;
    m_built.clear();
    // The count starts over with each layout, so it tells the tiles standing now and not a running
    // total.
    m_cells = 0;
}

void SearchSections::place()
{
    clearBuilt();
    m_entries.clear();
    m_laidWidth = width();
    const qreal u = Ui::scale();
    const int titleGap = qRound(20 * u);
    const int rowGap = qRound(8 * u);
    const int spacing = qRound(14 * u);
    const int titleHeight = QFontMetrics(Layout::textFont(19, 800)).height() + qRound(10 * u);
    m_columns = columnsFor(width(), Layout::posterWidth(this), spacing);
    // The columns share what the gaps leave; the rest of the division stays free at the right. At
    // least 1, for a widget that has no width yet.
    m_cellWidth = std::max(1, (width() - (m_columns - 1) * spacing) / m_columns);
    m_cellHeight = qRound(m_cellWidth * 1.82);

    int y = 0;
    // Entries are added in ascending order of top, which the binary search in entriesAbove()
    // relies on.
    const auto add = [&](Entry entry, int height, int gapAfter) {
        entry.top = y;
        entry.height = height;
        m_entries << entry;
        y += height + gapAfter;
    };
    const auto title = [&](const QString &text) {
        // The entry above has already added its own gap after it, so only the difference is added:
        // 8 + 12 = 20 units after a row. A title at the very top gets no gap.
        if (y > 0)
            y += titleGap - rowGap;
        add({Entry::Kind::title, -1, text}, titleHeight, 0);
    };
    if (!m_content.recent.isEmpty()) {
        title(QStringLiteral("Recently watched"));
        for (int i = 0; i < m_content.recent.size(); ++i)
            add({Entry::Kind::recent, i}, qRound(60 * u), rowGap);
    }
    if (m_content.noMatches)
        add({Entry::Kind::noMatches}, qRound(96 * u), rowGap);
    if (!m_content.posters.isEmpty()) {
        if (y > 0)
            y += titleGap - rowGap;
        // Each row entry keeps the index of its first poster: 14 posters in 6 columns give rows at
        // 0, 6 and 12.
        for (int i = 0; i < m_content.posters.size(); i += m_columns)
            add({Entry::Kind::posterRow, i}, m_cellHeight, spacing);
    }
    if (!m_content.channels.isEmpty()) {
        title(QStringLiteral("Channels"));
        for (int i = 0; i < m_content.channels.size(); ++i)
            add({Entry::Kind::channel, i}, qRound(52 * u), rowGap);
    }
    if (m_content.programmes) {
        title(QStringLiteral("Programmes"));
        // Without hits one status entry takes their place, so the section is never just a title.
        if (m_content.hits.isEmpty())
            add({Entry::Kind::status}, qRound(150 * u), rowGap);
        for (int i = 0; i < m_content.hits.size(); ++i)
            add({Entry::Kind::hit, i}, qRound(64 * u), rowGap);
    }
    setFixedHeight(std::max(0, y));
    const int view = m_scroll->viewport()->height();
    // The first build reaches two views down the page, less the sections' own offset in it: a view
    // of 800 and an offset of 120 build the entries starting above 1480. The 480 covers a viewport
    // that has no real height yet.
    grow(entriesAbove(std::max(view, 480) * 2 - mapTo(m_scroll->widget(), QPoint()).y()));
}

// Counts the entries that start above y: with tops 0, 68 and 136, y = 100 gives 2. An entry
// starting exactly at y is not counted, and a negative y gives 0.
int SearchSections::entriesAbove(int y) const
{
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), y,
                                     [](const Entry &entry, int value) { return entry.top < value; });
    return int(at - m_entries.cbegin());
}

void SearchSections::grow(int upTo)
{
    // Building or showing a widget may move the focus or the scroll bar and so lead back here
    // through growIfNear(). Entered again, the loop would build an entry a second time and m_built
    // would no longer match m_entries.
    if (m_growing)
        return;
    m_growing = true;
    const int end = std::min(upTo, int(m_entries.size()));
    // Continues after the last built entry, so a smaller upTo does nothing and no widget is
    // removed here.
    for (int i = int(m_built.size()); i < end; ++i) {
        QWidget *w = make(m_entries[i]);
        w->setGeometry(0, m_entries[i].top, width(), m_entries[i].height);
        w->show();
        m_built << w;
    }
    m_growing = false;
}

void SearchSections::growIfNear()
{
    if (m_built.size() >= m_entries.size())
        return;
    // What lies within a screen below the view (or below the focused entry) is built.
    const int view = m_scroll->viewport()->height();
    const int offset = mapTo(m_scroll->widget(), QPoint()).y();
    // The lower edge of the view plus one more view, in the sections' own coordinates: scrolled to
    // 500 with a view of 800 and an offset of 120, this is 500 + 1600 - 120 = 1980.
    int reach = m_scroll->verticalScrollBar()->value() + 2 * view - offset;
    // The focus can be ahead of the scroll position; counting from it as well gives the next step
    // down a tile to land on.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        reach = std::max(reach, focus->mapTo(this, QPoint(0, focus->height())).y() + view);
    grow(entriesAbove(reach));
}

void SearchSections::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width changes the layout. The height change that place() causes with
    // setFixedHeight() ends here and does not start another layout.
    if (!m_shown || width() == m_laidWidth)
        return;
    QWidget *focus = QApplication::focusWidget();
    const QString focusedKey = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    if (!focusedKey.isEmpty())
        setFocus(Qt::OtherFocusReason);
    place();
    restoreFocus(focusedKey);
}

// An empty key means the focus was not in the sections, and it is left where it is. An entry that
// is gone from the new content hands the focus to the first tile.
void SearchSections::restoreFocus(const QString &key)
{
    if (key.isEmpty())
        return;
    // Built until the entry is found, or all of them.
    for (int i = 0;; ++i) {
        for (QWidget *w : std::as_const(m_built)) {
            // A poster's tile lies inside its row, so the children are searched as well.
            QWidget *found = w->objectName() == key ? w : w->findChild<QWidget *>(key);
            if (found) {
                found->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // Two rounds at most: one over what is built, one after building the rest. The test of i
        // ends the loop even if grow() added nothing.
        if (m_built.size() >= m_entries.size() || i > 0)
            break;
        grow(int(m_entries.size()));
    }
    if (QWidget *first = firstFocusable())
        first->setFocus(Qt::OtherFocusReason);
}

void SearchSections::watchFocus(FocusTile *tile)
{
    // Called once for each tile that can take the focus, so m_cells counts single posters and not
    // poster rows.
    ++m_cells;
    tile->setOnFocus([this](bool in) {
        if (in)
            growIfNear();
    });
}

FocusTile *SearchSections::rowTile(const QString &key, const QString &glyph, const QString &title,
                                   const QString &subtitle, std::function<void()> onTap, QWidget *parent)
{
    auto *tile = new FocusTile(parent);
    tile->setObjectName(key);
    tile->setContent(new RowFace(glyph, title, subtitle));
    tile->setFocusedScale(1.0);
    // The same corner radius that RowFace draws.
    tile->setRadius(Ui::u(12));
    tile->setOnTap(std::move(onTap));
    watchFocus(tile);
    return tile;
}

// Has to return a widget for every entry, since grow() takes the size of m_built as the next index
// to build.
QWidget *SearchSections::make(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::Kind::title: {
        auto *label = new QLabel(Luro::tr(entry.text), this);
        // Named after the untranslated text, so the name is the same in every language: "Recently
        // watched" gives search-title-recently-watched.
        label->setObjectName(QStringLiteral("search-title-") + entry.text.toLower().replace(u' ', u'-'));
        label->setFont(Layout::textFont(19, 800));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
        return label;
    }
    case Entry::Kind::recent: {
        const SearchContent::Recent &recent = m_content.recent[entry.index];
        // The callback gets a copy of the channel, as in the cases below: show() replaces
        // m_content before the old tiles are deleted.
        const MediaItem channel = recent.channel;
        return rowTile(QStringLiteral("search-recent-") + channel.key(), QStringLiteral("history"), channel.name(),
                       recent.now, [this, channel] { m_actions.recent(channel); }, this);
    }
    case Entry::Kind::noMatches: {
        auto *label = new QLabel(Luro::tr(QStringLiteral("No matches")), this);
        label->setObjectName(QStringLiteral("search-no-matches"));
        label->setFont(Layout::textFont(16, 600));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        return label;
    }
    case Entry::Kind::posterRow: {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("search-grid-row"));
        // Must equal the spacing in place(), from which m_cellWidth was computed, or the cards
        // would not fill the row.
        const int spacing = qRound(Ui::u(14));
        // The last row may be short: 14 posters with index 12 and 6 columns end at 14, which makes
        // two cards.
        const int end = std::min(int(m_content.posters.size()), entry.index + m_columns);
        for (int i = entry.index; i < end; ++i) {
            const MediaItem item = m_content.posters[i];
            auto *card = new PosterCard({.item = item,
                                         .width = qreal(m_cellWidth),
                                         .onTap = [this, item] { m_actions.poster(item); },
                                         .showTitle = true},
                                        row);
            card->setObjectName(QStringLiteral("search-poster-") + item.key());
            // The tile takes the focus and not the card, so it needs its own name to be found
            // again after a new layout.
            card->tile()->setObjectName(QStringLiteral("search-poster-tile-") + item.key());
            card->setGeometry((i - entry.index) * (m_cellWidth + spacing), 0, m_cellWidth, m_cellHeight);
            watchFocus(card->tile());
        }
        return row;
    }
    case Entry::Kind::channel: {
        const MediaItem channel = m_content.channels[entry.index];
        return rowTile(QStringLiteral("search-channel-") + channel.key(), QStringLiteral("live_tv"), channel.name(),
                       QString(), [this, channel] { m_actions.channel(channel); }, this);
    }
    case Entry::Kind::hit: {
        const GuideHit hit = m_content.hits[entry.index];
        auto *tile = new GuideHitTile(hit, [this, hit] { m_actions.hit(hit); }, false, false, this);
        tile->setObjectName(hitKey(hit));
        watchFocus(tile);
        return tile;
    }
    case Entry::Kind::status:
        break;
    }
    // Without a guide an empty widget keeps the entry's place.
    QWidget *status = m_content.guide
                          ? static_cast<QWidget *>(new GuideStatus(
                                *m_content.guide, QStringLiteral("No programmes with that name in the guide."), this))
                          : new QWidget(this);
    status->setObjectName(QStringLiteral("search-guide-status"));
    return status;
}
