/*
 * Shows a series' episodes under its season chips, or a spinner or an error in their place.
 * EpisodeBlocks switches between these three pages and hands the rows to EpisodeColumn, which
 * works out the top of every row in advance but keeps tiles only for the rows near the page's view
 * and near the focus. Scrolling, resizing, showing and focus changes all lead to
 * EpisodeColumn::build, which returns tiles to a pool and binds them to other rows. TileMetrics
 * gives both the measured heights and the painted positions, so a tile's text fits the height
 * reserved for it.
 */
#include "ui/screens/films/episode_blocks.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/films/detail_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QtMath>
#include <QVBoxLayout>

#include <algorithm>

namespace EpisodeText {

QString titleLine(const Episode &episode)
{
    // An episode without a title gets one from its number, so number 4 reads "4. Episode 4".
    const QString title = episode.title.isEmpty() ? QStringLiteral("Episode %1").arg(episode.number) : episode.title;
    return QStringLiteral("%1. %2").arg(episode.number).arg(title);
}

std::optional<QString> duration(const Episode &episode)
{
    // No text for a missing length or one under a minute, which would read "0m". Longer ones stay
    // in minutes: 5400 seconds give 90, not hours.
    if (!episode.durationSecs || *episode.durationSecs < 60)
        return std::nullopt;
    return Luro::tr(QStringLiteral("{0}m"), {QString::number(*episode.durationSecs / 60)});
}

} // namespace EpisodeText

namespace {

// Rows kept ready above and below the view, and on each side of the focused row.
constexpr int kOverscanRows = 2;

// The measures of a tile at a compact flag: the thumbnail (not scaled) and the texts.
struct TileMetrics
{
    // Chooses the smaller thumbnail and the shorter overview: 132 wide and 4 lines, against 200
    // and 6.
    bool compact;

    qreal thumbWidth() const { return compact ? 132 : 200; }
    qreal thumbHeight() const { return thumbWidth() * 9 / 16; }
    qreal pad() const { return Ui::u(10); }
    qreal textLeft() const { return pad() + thumbWidth() + Ui::u(14); }
    ClampedText title(const Episode &e) const { return {EpisodeText::titleLine(e), Layout::textFont(15, QFont::Bold), 2, 1.3}; }
    ClampedText overview(const Episode &e) const
    {
        return {e.overview.value_or(QString()), Layout::textFont(13.5), compact ? 4 : 6, 1.4};
    }
    QFont durationFont() const { return Layout::textFont(13); }
    // The width the title takes beside the duration.
    qreal titleWidth(const Episode &e, qreal textWidth) const
    {
        // The duration stands beside the title, so its width and a gap come off the title's;
        // without a duration the title has the full text width.
        const std::optional<QString> d = EpisodeText::duration(e);
        return d ? textWidth - QFontMetricsF(durationFont()).horizontalAdvance(*d) - Ui::u(10) : textWidth;
    }
    qreal height(const Episode &e, qreal tileWidth) const
    {
        // At least 40, so that a very narrow tile still leaves a width to break lines at.
        // EpisodeFace::paintEvent uses the same floor; the two must agree or the painted lines
        // differ from the measured ones.
        const qreal textWidth = std::max<qreal>(40, tileWidth - textLeft() - pad());
        qreal text = title(e).height(titleWidth(e, textWidth));
        if (e.overview && !e.overview->isEmpty())
            text += Ui::u(6) + overview(e).height(textWidth);
        // The taller of thumbnail and text decides. At a scale of 1 a wide tile with a one-line
        // title and no overview takes the thumbnail's 112.5 plus two pads of 10, so 132.5.
        return 2 * pad() + std::max(thumbHeight(), text);
    }
};

// The play circle and resume bar over an episode's thumbnail.
class ThumbMarks final : public QWidget
{
public:
    explicit ThumbMarks(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Empty means no bar; a progress of 0 still draws the bar's track.
    std::optional<double> progress;
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const qreal side = Ui::u(34);
        p.setOpacity(lit ? 1.0 : 0.7);
        IconGlyphs::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                          Glyph{QStringLiteral("play_circle"), GlyphStyle::rounded}, Qt::white);
        // Back to full opacity, so that only the play circle is dimmed on an unfocused tile.
        p.setOpacity(1);
        if (progress)
            ResumeBar::paint(p, QRectF(0, height() - Ui::u(3), width(), Ui::u(3)), *progress);
    }
};

// What an episode tile draws: its box, thumbnail, title line, duration and overview.
class EpisodeFace final : public QWidget
{
public:
    EpisodeFace(bool compact) : m_metrics{compact}, m_fade(new LitFade(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_thumb = new NetImage(this);
        m_thumb->setObjectName(QStringLiteral("episode-thumb"));
        m_thumb->setFit(NetImage::Fit::cover);
        // Twice the width shown, so 400 for the wide thumbnail and 264 for the compact one.
        m_thumb->setDecodeWidth(int(2 * m_metrics.thumbWidth()));
        const QRect box(0, 0, qRound(m_metrics.thumbWidth()), qRound(m_metrics.thumbHeight()));
        m_thumb->setGeometry(box.translated(qRound(m_metrics.pad()), qRound(m_metrics.pad())));
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(box), Ui::u(8), Ui::u(8));
        // The mask is in the thumbnail's own coordinates, hence the box before it was moved by the
        // pad. It clips child widgets as well, so the resume bar follows the rounded corners.
        m_thumb->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
        // A child of the thumbnail, so it is drawn on top of the image.
        m_marks = new ThumbMarks(m_thumb);
        m_marks->setGeometry(box);
    }

    // Called again each time the tile is given another row, so everything the previous row left
    // must be replaced: a missing image sets an empty address and a missing resume entry removes
    // the bar.
    void setRow(const EpisodeRow &row)
    {
        m_row = row;
        m_thumb->setUrl(row.episode.image.value_or(QString()));
        m_marks->progress = row.resume ? std::optional<double>(row.resume->progress()) : std::nullopt;
        m_marks->update();
        update();
    }
    void setLit(bool lit)
    {
        m_fade->setLit(lit);
        m_marks->lit = lit;
        m_marks->update();
    }
    const EpisodeRow &row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::mix(N3::surface(), N3::surface2(), m_fade->value()));
        p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        const Episode &e = m_row.episode;
        const qreal pad = m_metrics.pad();
        const qreal left = m_metrics.textLeft();
        const qreal textWidth = std::max<qreal>(40, width() - left - pad);
        const ClampedText title = m_metrics.title(e);
        const qreal titleWidth = m_metrics.titleWidth(e, textWidth);
        const qreal titleHeight = title.height(titleWidth);
        title.paint(p, QRectF(left, pad, titleWidth, titleHeight), N3::text());
        if (const std::optional<QString> d = EpisodeText::duration(e)) {
            p.setFont(m_metrics.durationFont());
            p.setPen(N3::muted());
            // The height of the title's first line, so the duration stays level with it when the
            // title wraps onto a second.
            const qreal line = QFontInfo(title.font).pixelSize() * title.lineHeight;
            p.drawText(QRectF(left + titleWidth + Ui::u(10), pad, textWidth - titleWidth - Ui::u(10), line),
                       Qt::AlignRight | Qt::AlignVCenter, *d);
        }
        if (e.overview && !e.overview->isEmpty()) {
            // The lines follow from the width and the line limit alone; the box's height does not
            // cut them. The room comes from TileMetrics::height.
            const ClampedText overview = m_metrics.overview(e);
            const qreal top = pad + titleHeight + Ui::u(6);
            overview.paint(p, QRectF(left, top, textWidth, height() - top - pad + 1), N3::muted());
        }
    }

private:
    TileMetrics m_metrics;
    LitFade *m_fade;
    NetImage *m_thumb;
    ThumbMarks *m_marks;
    EpisodeRow m_row;
};

EpisodeFace *faceOf(FocusTile *tile)
{
    // An unchecked cast: valid only for tiles made by EpisodeColumn::take, whose content is an
    // EpisodeFace. The season chips are FocusTiles too but hold a ChipFace.
    return static_cast<EpisodeFace *>(tile->content());
}

// A season chip: "Season 3", the chosen one on the accent.
class ChipFace final : public QWidget
{
public:
    // The selection is fixed for the life of the face, so showChips gives each chip a new face
    // when the choice changes.
    ChipFace(QString label, bool selected) : m_label(std::move(label)), m_selected(selected), m_fade(new LitFade(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    LitFade *fade() const { return m_fade; }
    QSize sizeHint() const override
    {
        return QSize(qCeil(QFontMetricsF(font()).horizontalAdvance(m_label) + 2 * Ui::u(18)), qRound(Ui::u(42)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = m_fade->value();
        p.setPen(t > 0.5 ? QPen(N3::accent(), Ui::u(2)) : QPen(N3::line(), 1));
        // The chosen chip keeps the accent whether focused or not; only the others fade between
        // the two surface colours.
        p.setBrush(m_selected ? N3::accent() : N3::mix(N3::surface(), N3::surface2(), t));
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
        p.setFont(font());
        p.setPen(m_selected ? N3::onAccent() : N3::text());
        p.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QFont font() const { return Layout::textFont(14, QFont::Bold); }

    QString m_label;
    bool m_selected;
    LitFade *m_fade;
};

// The widget inside margins of its own.
QWidget *padded(QWidget *child, const QMargins &margins, QWidget *parent)
{
    // The layout makes the new box the child's parent. showError relies on that to find the error
    // page from its label.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

QScrollArea *clearScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// ---- EpisodeColumn ---------------------------------------------------------------------------

EpisodeColumn::EpisodeColumn(QScrollArea *page, qreal gutter, bool compact, QWidget *parent)
    : QWidget(parent), m_page(page), m_gutter(gutter), m_compact(compact)
{
    setObjectName(QStringLiteral("episode-column"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The page's scroll bar, not one of the column's own, decides which rows are in view, so each
    // scroll step has to check the tiles again.
    connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { build(); });
}

namespace {

// Whether two lists of rows take the same heights: the same texts in the same order.
bool sameTexts(const QList<EpisodeRow> &a, const QList<EpisodeRow> &b)
{
    // Resume progress and image are left out on purpose: they change what a tile shows but not its
    // height, so a change in them alone needs no new measuring.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Episode &x = a[i].episode;
        const Episode &y = b[i].episode;
        if (x.number != y.number || x.title != y.title || x.overview != y.overview || x.durationSecs != y.durationSecs)
            return false;
    }
    return true;
}

} // namespace

void EpisodeColumn::setRows(QList<EpisodeRow> rows, std::function<void(int)> play)
{
    // Compared before the old rows are overwritten. Empty tops mean that nothing has been measured
    // yet.
    const bool remeasure = !sameTexts(m_rows, rows) || m_tops.empty();
    m_rows = std::move(rows);
    m_play = std::move(play);
    if (remeasure)
        measure();
    // The tiles keep their places and show the rows there now (the focus stays where it is);
    // those past the end go back to the pool.
    for (auto it = m_built.begin(); it != m_built.end();) {
        // Bound again even when the texts are the same, since the progress, the image or the row's
        // position may have changed.
        if (it.key() < m_rows.size()) {
            bind(it.value(), it.key());
            ++it;
        } else {
            it.value()->hide();
            m_pool.push_back(it.value());
            it = m_built.erase(it);
        }
    }
    build();
}

QRect EpisodeColumn::rowRect(int row) const
{
    // Reads the top of the next row as well, so the row must lie between 0 and the number of rows
    // less one, and measure must have run for the present rows.
    const int gutter = qRound(m_gutter);
    return QRect(gutter, m_tops[row], std::max(0, width() - 2 * gutter), m_tops[row + 1] - m_tops[row] - qRound(Ui::u(10)));
}

QSize EpisodeColumn::sizeHint() const
{
    return QSize(0, m_tops.empty() ? 0 : m_tops.back());
}

void EpisodeColumn::measure()
{
    // Without a width of its own yet, the column measures at the width of the page's view. The
    // width used is kept so that resizeEvent can tell when the heights are out of date.
    const int w = width() > 0 ? width() : m_page->viewport()->width();
    m_measuredWidth = w;
    const TileMetrics metrics{m_compact};
    const qreal tileWidth = w - 2 * m_gutter;
    const int spacing = qRound(Ui::u(10));
    // One entry more than there are rows: each row's top, then the column's end. At a scale of 1
    // with a first row 132.5 high, the tops begin 8, 151: 8 plus 133 rounded up plus 10 of
    // spacing.
    m_tops.assign(1, qRound(Ui::u(8)));
    m_tops.reserve(size_t(m_rows.size()) + 1);
    for (const EpisodeRow &row : std::as_const(m_rows))
        m_tops.push_back(m_tops.back() + qCeil(metrics.height(row.episode, tileWidth)) + spacing);
    if (!m_rows.isEmpty())
        m_tops.back() += qRound(Ui::u(8)) - spacing;
    // This can cause a resize event, but one with the same width, so resizeEvent does not measure
    // again.
    setFixedHeight(m_rows.isEmpty() ? 0 : m_tops.back());
}

void EpisodeColumn::resizeEvent(QResizeEvent *)
{
    // Only the width changes how texts wrap. After measuring, the tiles already built must be
    // moved here, because build positions only those it newly binds.
    if (width() != m_measuredWidth) {
        measure();
        for (auto it = m_built.begin(); it != m_built.end(); ++it)
            it.value()->setGeometry(rowRect(it.key()));
    }
    build();
}

void EpisodeColumn::showEvent(QShowEvent *)
{
    // The rows may have been set while the column was hidden, so the visible range is worked out
    // again.
    build();
}

void EpisodeColumn::build()
{
    if (m_rows.isEmpty() || m_tops.size() < 2)
        return;
    // The page's view in this column's coordinates.
    QWidget *viewport = m_page->viewport();
    // Needs the viewport to be an ancestor of this column. With the page scrolled 500 past the
    // column's top this gives y 500; with the column still 300 below the view's top it gives -300.
    const QPoint origin = mapFrom(viewport, QPoint(0, 0));
    const int top = origin.y();
    const int bottom = top + viewport->height();
    // Gives the row that y falls in, that is the last top at or above it. With tops 8, 151 and
    // 294, y 200 gives 1; y 0 lies before the first top and gives -1, which the clamp turns into
    // 0.
    const auto firstAfter = [this](int y) {
        return int(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin()) - 1;
    };
    int first = std::clamp(firstAfter(top), 0, int(m_rows.size()) - 1);
    int last = std::clamp(firstAfter(bottom), 0, int(m_rows.size()) - 1);
    // The column is wholly out of view. An empty range, with last below first, lets the loops
    // below release tiles and create none.
    if (bottom < 0 || top > m_tops.back()) {
        first = 0;
        last = -1;
    } else {
        first = std::max(0, first - kOverscanRows);
        last = std::min(int(m_rows.size()) - 1, last + kOverscanRows);
    }
    // The rows next to the focused one exist before the page has scrolled to it, so that the
    // arrow keys find them however fast they come.
    if (m_focusRow >= 0 && m_focusRow < m_rows.size()) {
        // The last focused row counts even after the focus has moved elsewhere, since m_focusRow
        // is not reset.
        const int from = std::max(0, m_focusRow - kOverscanRows);
        const int to = std::min(int(m_rows.size()) - 1, m_focusRow + kOverscanRows);
        // An empty range is replaced by the rows around the focus; otherwise the two are joined
        // into one range without a hole. A view of rows 18 to 32 with the focus at row 5 gives 3
        // to 32.
        first = last < first ? from : std::min(first, from);
        last = std::max(last, to);
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        // Tiles are released before new ones are taken, so the loop below can reuse them. A tile
        // holding the focus stays even outside the range, because hiding it would take the focus
        // away.
        if ((it.key() < first || it.key() > last) && !it.value()->hasFocus()) {
            it.value()->hide();
            m_pool.push_back(it.value());
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        if (m_built.contains(row))
            continue;
        FocusTile *tile = take();
        // Entered in m_built before it is shown, as the focus handler looks its row up there;
        // shown only after bind, so it does not appear with its former row.
        m_built.insert(row, tile);
        bind(tile, row);
        tile->show();
    }
}

FocusTile *EpisodeColumn::take()
{
    // A pooled tile still has the geometry, texts and tap handler of its former row, so the caller
    // must bind it before showing it.
    if (!m_pool.empty()) {
        FocusTile *tile = m_pool.back();
        m_pool.pop_back();
        return tile;
    }
    auto *tile = new FocusTile(this);
    tile->setObjectName(QStringLiteral("episode-tile"));
    tile->setFocusedScale(1.015);
    tile->setRing(true);
    tile->setRadius(Ui::u(10));
    auto *face = new EpisodeFace(m_compact);
    tile->setContent(face);
    tile->setOnFocus([this, tile, face](bool on) {
        face->setLit(on);
        if (on) {
            // The row is looked up at the time of focus because the tile moves between rows; a row
            // captured when the tile was made would soon be wrong. Building at once puts the
            // neighbours in place before the next key press.
            m_focusRow = int(m_built.key(tile, -1));
            build();
        }
    });
    // Holds each tile made, whether it is in use or in the pool.
    m_all.emplace_back(tile);
    return tile;
}

void EpisodeColumn::bind(FocusTile *tile, int row)
{
    tile->setGeometry(rowRect(row));
    faceOf(tile)->setRow(m_rows[row]);
    tile->setAccessibleName(EpisodeText::titleLine(m_rows[row].episode));
    // Replaces the handler of the former row. It holds the row's index and reads m_play when
    // tapped, so a callback set later by setRows is the one that runs.
    tile->setOnTap([this, row] {
        if (m_play)
            m_play(row);
    });
}

// ---- EpisodeBlocks ---------------------------------------------------------------------------

EpisodeBlocks::EpisodeBlocks(QScrollArea *page, qreal gutter, bool compact, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("detail-episodes"));
    // Three pages, of which one shows at a time: error, spinner and list.
    m_stack = new QStackedLayout(this);
    const int g = qRound(gutter);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("episodes-error"));
    m_error->setWordWrap(true);
    m_error->setFont(Layout::textFont(15));
    m_error->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    m_stack->addWidget(padded(m_error, QMargins(g, g, g, g), this));

    m_spinner = new QWidget(this);
    auto *spinBox = new QVBoxLayout(m_spinner);
    const int margin = qRound(Ui::u(40));
    spinBox->setContentsMargins(margin, margin, margin, margin);
    auto *spinner = new Spinner(40, m_spinner);
    spinner->setObjectName(QStringLiteral("episodes-loading"));
    spinner->setFixedHeight(qRound(Ui::u(44)));
    spinBox->addWidget(spinner);
    m_stack->addWidget(m_spinner);

    m_list = new QWidget(this);
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new QLabel(Luro::tr(QStringLiteral("Episodes")), m_list);
    heading->setObjectName(QStringLiteral("episodes-heading"));
    heading->setFont(Layout::textFont(19, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    column->addWidget(padded(heading, QMargins(g, qRound(Ui::u(30)), g, qRound(Ui::u(8))), m_list));
    m_chipScroll = clearScroll(m_list);
    m_chipScroll->setObjectName(QStringLiteral("season-chips"));
    m_chipScroll->setFixedHeight(qRound(Ui::u(50 + 8)));
    // Made without a parent; setWidget below hands it to the chip scroll area.
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(strip);
    m_chipRow->setContentsMargins(g, qRound(Ui::u(4)), g, qRound(Ui::u(4)));
    m_chipRow->setSpacing(qRound(Ui::u(8)));
    // The stretch stays the last item and takes the spare width, so the chips gather at the
    // reading start.
    m_chipRow->addStretch();
    m_chipScroll->setWidget(strip);
    // Cleared again because QScrollArea::setWidget turns the background fill on.
    strip->setAutoFillBackground(false);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->installEventFilter(new TvFocusPolicy(m_chipScroll));
    column->addWidget(m_chipScroll);
    // The column gets the page's scroll area, not the chips', since the episodes scroll with the
    // whole page.
    m_column = new EpisodeColumn(page, gutter, compact, m_list);
    column->addWidget(m_column);
    m_stack->addWidget(m_list);
    m_stack->setCurrentWidget(m_spinner);
}

void EpisodeBlocks::showError(const QString &text)
{
    m_error->setText(Luro::tr(QStringLiteral("Couldn't load episodes: {0}"), {text}));
    // The page in the stack is the padded box around the label, not the label itself.
    m_stack->setCurrentWidget(m_error->parentWidget());
}

void EpisodeBlocks::showLoading()
{
    m_stack->setCurrentWidget(m_spinner);
}

bool EpisodeBlocks::loadingShown() const
{
    return m_stack->currentWidget() == m_spinner;
}

void EpisodeBlocks::showSeason(const QList<int> &seasons, int season, QList<EpisodeRow> rows,
                               std::function<void(int)> play, std::function<void(int)> choose)
{
    m_stack->setCurrentWidget(m_list);
    showChips(seasons, season, std::move(choose));
    m_column->setRows(std::move(rows), std::move(play));
}

void EpisodeBlocks::showChips(const QList<int> &seasons, int season, std::function<void(int)> choose)
{
    // Stored before the early return below, so that chips left as they are still call the newest
    // handler.
    m_choose = std::move(choose);
    // A single season leaves nothing to choose, so the strip goes.
    m_chipScroll->setVisible(seasons.size() > 1);
    if (seasons == m_chipSeasons && season == m_chipSeason)
        return;
    // Has to be worked out before the stored seasons are overwritten.
    const bool sameSet = seasons == m_chipSeasons;
    m_chipSeasons = seasons;
    m_chipSeason = season;
    // The chips go, but the short list has been stored, so a later call with two or more seasons
    // sees a different set and makes them again.
    if (seasons.size() < 2) {
        qDeleteAll(m_chips);
        m_chips.clear();
        return;
    }
    // The chips are made afresh when the set changes; a new choice only repaints them, so the
    // focus stays on the chip that was chosen.
    if (!sameSet) {
        qDeleteAll(m_chips);
        m_chips.clear();
        QWidget *strip = m_chipScroll->widget();
        for (int number : seasons) {
            auto *tile = new FocusTile(strip);
            tile->setObjectName(QStringLiteral("season-chip-%1").arg(number));
            tile->setRing(false);
            tile->setFocusedScale(1.0);
            tile->setRadius(Ui::u(21));
            tile->setAccessibleName(Luro::tr(QStringLiteral("Season {0}"), {QString::number(number)}));
            // Captures the season's number rather than its place in the strip, as seasons need not
            // start at 1 or be without gaps.
            tile->setOnTap([this, number] {
                if (m_choose)
                    m_choose(number);
            });
            // Inserted before the closing stretch, which keeps the chips in the order of the list.
            m_chipRow->insertWidget(m_chipRow->count() - 1, tile);
            m_chips << tile;
        }
    }
    // Chips and seasons run in parallel, so the index serves both. Going from season 1 to 3 of
    // three gives each chip a new face, with only the third selected.
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        FocusTile *tile = m_chips[i];
        auto *face = new ChipFace(tile->accessibleName(), seasons[i] == season);
        tile->setContent(face);
        // The handler holds a plain pointer to the face, so it must be replaced together with the
        // content or it would still light the former face.
        tile->setOnFocus([face](bool on) { face->fade()->setLit(on); });
        // A chip that already has the focus gets no new focus event, so its new face is lit by
        // hand.
        if (tile->hasFocus())
            face->fade()->setLit(true);
    }
}
