/*
 * Draws a scrolling programme guide, one row of cells per channel under a time ruler, and moves a
 * cell focus through it by key, mouse or a neighbour's arrow key. setFrame supplies the channels,
 * the time window and the geometry. From them cellsOf builds a row's cells afresh for painting,
 * hit testing and navigation alike, so what is drawn and what can be focused agree. The focus is
 * held as a row index plus a cell id, because the cells themselves do not outlive a call. Moves
 * end in moveToCell, which redraws, scrolls the row into view and reports through the onSelect
 * hook. Listings arrive later through notifiers, whose change signal repairs the focus and
 * repaints.
 */
#include "ui/screens/guide_grid/guide_grid_view.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/reminders.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/guide_grid/guide_paint.h"
#include "ui/screens/guide_grid/guide_services.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kFreeBelow = 40; // scaled room under the last row

// A part of a cell laid out from the cell's left, mirrored inside the cell when right to left.
QRectF inCell(const QRectF &cell, const QRectF &part, bool rightToLeft)
{
    // The flip works on a box that starts at 0, so the part is moved to the cell's origin,
    // mirrored within the cell's width and moved back.
    return TilePaint::flip(part.translated(-cell.left(), 0), cell.width(), rightToLeft).translated(cell.left(), 0);
}

} // namespace

// cellsOf gives a row's first cell this same id, so the result can be passed to requestFocus to
// land on the channel rather than on a programme.
QString channelCellId(const QString &channelKey)
{
    return QStringLiteral("chan:") + channelKey;
}

GuideGridView::GuideGridView(AppState &state, GuideRecorder *recorder, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_state(state), m_recorder(recorder), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("guide-rows"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of an opaque widget before painting, so paintRows has to
    // fill each dirty box itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes over a new window or channel list while keeping the user's place. The steps depend on each
// other: the focus row is settled first, since it is the hint for finding the selected row, and
// the focus request is tried before the repair looks at what is left.
void GuideGridView::setFrame(GuideFrame frame)
{
    const bool newChannels = frame.channels.size() != m_frame.channels.size()
        || (!frame.channels.isEmpty() && frame.channels.first().key() != m_frame.channels.first().key());
    // Read before the old frame is replaced, since afterwards the row index would point into the
    // new list. An empty key stands for no focused row.
    const QString focusedKey = m_focusRow < m_frame.channels.size() ? m_frame.channels.at(m_focusRow).key() : QString();
    m_frame = std::move(frame);
    // The window may now lie on another day, so rows have to ask again for the listing that
    // belongs to it.
    m_followed.clear();
    if (newChannels) {
        // Keep the focused channel's row when it is still listed; else start at the top.
        const auto it = std::find_if(m_frame.channels.cbegin(), m_frame.channels.cend(),
                                     [&](const MediaItem &c) { return c.key() == focusedKey; });
        if (it == m_frame.channels.cend()) {
            m_focusRow = 0;
            // With no cell id, the next focusInEvent picks a cell from the rows on screen, and
            // repairFocus has nothing to do.
            m_focusId.clear();
        } else {
            m_focusRow = int(it - m_frame.channels.cbegin());
        }
    }
    m_selectedRow = rowOfKey(m_frame.selectedKey, m_focusRow);
    // Setting the same offset again clamps it to the new content height; a shorter list could
    // otherwise leave the view scrolled past its end.
    setScrollY(m_scrollY);
    applyFocusRequest();
    repairFocus();
    update();
}

// Changes the selection without a new frame: just the row that loses the mark and the row that
// takes it are redrawn. Either may be -1, which updateRow ignores.
void GuideGridView::setSelectedKey(const QString &key)
{
    if (key == m_frame.selectedKey)
        return;
    m_frame.selectedKey = key;
    const int before = m_selectedRow;
    m_selectedRow = rowOfKey(key, m_focusRow);
    updateRow(before);
    updateRow(m_selectedRow);
}

// Gives -1 for an empty key or one that is not listed. The hint may be out of range; it is checked
// before use.
int GuideGridView::rowOfKey(const QString &key, int hint) const
{
    if (key.isEmpty())
        return -1;
    // The selection nearly always follows the focus: its row is tried before the whole list.
    if (hint >= 0 && hint < m_frame.channels.size() && m_frame.channels.at(hint).key() == key)
        return hint;
    for (qsizetype i = 0; i < m_frame.channels.size(); ++i) {
        if (m_frame.channels.at(i).key() == key)
            return int(i);
    }
    return -1;
}

// The part of a row that shows below the ruler, in widget coordinates, or an empty box when it is
// scrolled out. With a 30 px ruler, 66 px rows and an offset of 100, row 1 runs from -4 to 62, of
// which 30 to 62 remains.
QRect GuideGridView::rowRect(int row) const
{
    const int ruler = rulerHeight();
    const QRect box(0, ruler + row * rowHeight() - m_scrollY, width(), rowHeight());
    return box.intersected(QRect(0, ruler, width(), std::max(0, height() - ruler)));
}

void GuideGridView::updateRow(int row)
{
    if (row < 0 || row >= m_frame.channels.size())
        return;
    // The focus ring reaches a little past the row: the boxes of both neighbours' edges go too.
    const QRect box = rowRect(row).adjusted(0, -2, 0, 2);
    if (!box.isEmpty())
        update(box);
}

// The request stays pending when the focus row has no cell with this id, for instance while its
// listing loads. setFrame and repairFocus try again later, and a newer request replaces it.
void GuideGridView::requestFocus(const QString &id)
{
    m_focusRequest = id;
    applyFocusRequest();
}

// Rounded to whole pixels, so row positions and scroll offsets stay integers and the pixels moved
// by scroll() line up with newly drawn rows.
int GuideGridView::rowHeight() const
{
    return qRound(Ui::u(m_frame.compact ? 58 : 66));
}

int GuideGridView::rulerHeight() const
{
    return qRound(Ui::u(30));
}

// Twenty rows of 66 px plus 40 px of free room make 1360; in a 630 px widget with a 30 px ruler
// 600 px show, so the offset may reach 760. Content that fits gives 0.
int GuideGridView::maxScroll() const
{
    const int content = int(m_frame.channels.size()) * rowHeight() + qRound(Ui::u(kFreeBelow));
    return std::max(0, content - (height() - rulerHeight()));
}

// Any value may be passed, since it is clamped here. An unchanged offset returns without a
// repaint, which lets setFrame and resizeEvent call this just to clamp again.
void GuideGridView::setScrollY(int y)
{
    const int clamped = std::clamp(y, 0, maxScroll());
    if (clamped == m_scrollY)
        return;
    const int by = m_scrollY - clamped;
    m_scrollY = clamped;
    // The rows on screen move with what is drawn of them; only the rows coming in are drawn.
    const QRect list(0, rulerHeight(), width(), std::max(0, height() - rulerHeight()));
    // A shift of the list's full height or more leaves no drawn pixels to reuse, so everything is
    // drawn anew.
    if (std::abs(by) < list.height())
        scroll(0, by, list);
    else
        update();
}

int GuideGridView::rowAt(double y) const
{
    const double inList = y - rulerHeight() + m_scrollY;
    // Tested before the division, because the conversion to int rounds toward zero and would turn
    // a point just inside the ruler into row 0.
    if (inList < 0)
        return -1;
    const int row = int(inList / rowHeight());
    return row < m_frame.channels.size() ? row : -1;
}

// Scrolls by the least amount that shows the row with 24 px to spare, so a strip of the neighbour
// stays visible. Row 10 of 66 px rows ends at 726; in a 600 px view at offset 0 the new offset is
// 726 + 24 - 600 = 150. At the list's ends setScrollY clamps the margin away.
void GuideGridView::reveal(int row)
{
    const int margin = 24;
    const int top = row * rowHeight();
    const int bottom = top + rowHeight();
    const int view = height() - rulerHeight();
    if (top - margin < m_scrollY)
        setScrollY(top - margin);
    else if (bottom + margin > m_scrollY + view)
        setScrollY(bottom + margin - view);
}

// True when the window starts before midnight of the frame's own day. An earlier hour of today
// does not count, and the time comes from the frame, not from the system clock.
bool GuideGridView::pastDay() const
{
    return m_frame.windowStart < QDateTime(m_frame.now.date(), QTime(0, 0), m_frame.now.timeSpec());
}

// Gives the notifier that holds a channel's listing. A past day of a channel with catch-up is read
// from the archive of that date, anything else from the ordinary listing. Keys in m_followed have
// already been asked for in this frame, so repeated cellsOf calls during a paint or a key press do
// not ask the service again.
ListingNotifier *GuideGridView::listingOf(const MediaItem &channel)
{
    const QString key = channel.key();
    if (m_followed.contains(key))
        return m_notifiers.value(key);
    // Rows ask for their listing once per frame, and only while they are laid out.
    EpgService &epg = m_state.epg();
    ListingNotifier *notifier = pastDay() && channel.hasCatchup()
        ? epg.watchArchive(channel, m_frame.windowStart.date())
        : epg.watch(channel);
    m_followed.insert(key);
    if (!m_notifiers.contains(key)) {
        // One connection per channel for the life of the grid; the service keeps its notifiers.
        connect(notifier, &ListingNotifier::changed, this, [this] {
            // New programmes can bring other cell ids, so the focus is moved to a cell that exists
            // before the repaint looks for it.
            repairFocus();
            update();
        });
    }
    m_notifiers.insert(key, notifier);
    return notifier;
}

// Needs a valid row. On a past day the text follows the channel's catch-up and the archive's
// status; otherwise it tells apart a listing that has not arrived, one that arrived empty and one
// with nothing inside the window.
QString GuideGridView::emptyMessage(int row)
{
    const MediaItem &channel = m_frame.channels.at(row);
    if (pastDay()) {
        if (!channel.hasCatchup())
            return Luro::tr(QStringLiteral("This channel doesn't have catch-up."));
        switch (m_state.epg().archiveStatus(channel, m_frame.windowStart.date())) {
        case ArchiveGuideStatus::idle:
        case ArchiveGuideStatus::loading: return Luro::tr(QStringLiteral("Loading catch-up…"));
        case ArchiveGuideStatus::unavailable:
            return Luro::tr(QStringLiteral("Catch-up listings aren't available from this provider."));
        case ArchiveGuideStatus::loaded: return Luro::tr(QStringLiteral("No catch-up listings for this day."));
        }
    }
    const std::optional<QList<EpgProgramme>> &list = listingOf(channel)->value();
    if (!list)
        return Luro::tr(QStringLiteral("Loading…"));
    if (list->isEmpty())
        return Luro::tr(QStringLiteral("No guide information"));
    return Luro::tr(QStringLiteral("No listings for this time"));
}

// Builds a row's cells in reading order, the channel cell first and then programmes. Boxes are
// relative to the row's top, so callers add the row's position themselves. A valid row has at
// least the channel cell, on which keyPressEvent and paintRow rely when they take the first one; a
// row out of range gives an empty list.
QList<GuideCell> GuideGridView::cellsOf(int row)
{
    QList<GuideCell> cells;
    if (row < 0 || row >= m_frame.channels.size())
        return cells;
    const MediaItem channel = m_frame.channels.at(row);
    // The row is taller than its cells by this amount, which leaves the gap between rows.
    const double rowH = rowHeight() - Ui::u(4);
    const double label = m_frame.geometry.columnWidth;
    GuideCell chan;
    chan.kind = GuideCell::Kind::channel;
    chan.id = channelCellId(channel.key());
    chan.rect = QRectF(0, 0, std::min(label - 4, double(width())), rowH);
    chan.title = channel.name();
    cells << chan;
    if (m_frame.geometry.channelOnly)
        return mirrored(cells);

    // Programmes start a small gap after the channel cell: with a 200 px column at scale 1 the
    // channel ends at 196 and the area begins at 200. paintRuler and paintRow compute the same
    // start, and the three must agree or ticks and the now line drift from the cells.
    const double areaX = label - 4 + Ui::u(4);
    const double areaW = std::max(0.0, width() - areaX);
    ListingNotifier *notifier = listingOf(channel);
    const std::optional<QList<EpgProgramme>> &list = notifier->value();
    // paintRow takes a lone channel cell outside a past day as the sign that the listing is still
    // loading. A past day goes on without a listing, so its message becomes a cell that can be
    // focused.
    if (!list && !pastDay())
        return mirrored(cells); // "Loading…": nothing to focus yet
    // Listings come from the programme service in one timeline: the window is found, not scanned for.
    const QList<EpgProgramme> shown = GuideWindow::visibleInTimeline(list.value_or(QList<EpgProgramme>()),
                                                                     m_frame.windowStart, m_frame.span);
    if (shown.isEmpty()) {
        GuideCell empty;
        empty.kind = GuideCell::Kind::empty;
        empty.id = GuideWindow::emptyId(channel.key());
        empty.rect = QRectF(areaX, 0, areaW, rowH);
        empty.title = emptyMessage(row);
        // Not a claim about time: it gives the message cell the same fill as a running programme
        // in paintProgrammeCell.
        empty.isNow = true;
        cells << empty;
        return mirrored(cells);
    }
    const QDateTime &now = m_frame.now;
    // While examples are shown, an ended programme counts as replayable even without its own
    // archive mark, provided the channel has catch-up.
    const bool examples = m_state.accounts().showingExamples();
    for (const EpgProgramme &p : shown) {
        const GuideWindow::Cell geo = GuideWindow::cell(p, m_frame.windowStart, m_frame.span,
                                                        m_frame.geometry.pxPerMinute, Ui::scale());
        GuideCell c;
        c.kind = GuideCell::Kind::programme;
        c.id = GuideWindow::progId(channel.key(), p.start);
        c.rect = QRectF(areaX + geo.x, 0, geo.width, rowH);
        c.programme = p;
        c.title = p.title;
        if (geo.showsTimes)
            c.times = Luro::ltrText(hhmm(p.start) + QStringLiteral(" – ") + hhmm(p.end));
        c.isNow = p.isOnAt(now);
        // The end is exclusive: a programme that ends at 20:00 is past at exactly 20:00. The three
        // marks below follow from this: catch-up needs an ended programme, a reminder one that has
        // not started, and a recording one that has not ended.
        c.isPast = !(p.end > now);
        c.catchup = c.isPast && channel.hasCatchup() && (p.hasArchive || examples);
        c.reminder = p.start > now && m_state.reminders().hasReminder(channel, p);
        // Either source is enough, a smart recording or a scheduled one. The recorder may be null,
        // and then just the first is asked.
        c.recording = p.end > now
            && (m_state.reminders().isSmartRecorded(channel, p) || (m_recorder && m_recorder->isScheduled(channel.key(), p.start)));
        c.cutStart = geo.cutStart;
        c.cutEnd = geo.cutEnd;
        cells << c;
    }
    return mirrored(cells);
}

QRectF GuideGridView::mirrored(const QRectF &box) const
{
    return TilePaint::flip(box, width(), isRightToLeft());
}

// Moves the boxes but keeps the list's order, so a higher index still means a later programme in a
// right-to-left interface. The Left and Right handling depends on that.
QList<GuideCell> GuideGridView::mirrored(QList<GuideCell> cells) const
{
    if (isRightToLeft()) {
        for (GuideCell &cell : cells)
            cell.rect = mirrored(cell.rect);
    }
    return cells;
}

// Looks for the requested id in the focus row alone. Without a match the request is left in place
// for a later try.
void GuideGridView::applyFocusRequest()
{
    if (!m_focusRequest || m_frame.channels.isEmpty())
        return;
    const int row = std::clamp(m_focusRow, 0, int(m_frame.channels.size()) - 1);
    const QList<GuideCell> cells = cellsOf(row);
    for (const GuideCell &cell : cells) {
        if (cell.id == *m_focusRequest) {
            // Cleared before moveToCell, which calls the onSelect hook; a hook that leads back
            // here then finds no request to apply twice.
            m_focusRequest.reset();
            moveToCell(row, cell);
            return;
        }
    }
}

// Hands the focused id and the row's present ids, without the channel cell, to
// GuideWindow::focusRepair, which names a replacement or none. The replacement goes through a
// focus request, so it also scrolls and reports like an ordinary move.
void GuideGridView::repairFocus()
{
    if (m_focusId.isEmpty() || m_focusRow >= m_frame.channels.size())
        return;
    const QList<GuideCell> cells = cellsOf(m_focusRow);
    QStringList ids;
    for (const GuideCell &cell : cells) {
        if (cell.kind != GuideCell::Kind::channel)
            ids << cell.id;
    }
    const std::optional<QString> target
        = GuideWindow::focusRepair(m_focusId, m_frame.channels.at(m_focusRow).key(), ids);
    if (!target)
        return;
    m_focusRequest = *target;
    applyFocusRequest();
}

// An empty id takes the row's first cell, the channel. An id that the row does not have leaves the
// focus where it is.
void GuideGridView::focusCell(int row, const QString &id)
{
    if (row < 0 || row >= m_frame.channels.size())
        return;
    const QList<GuideCell> cells = cellsOf(row);
    const auto it = std::find_if(cells.cbegin(), cells.cend(),
                                 [&](const GuideCell &c) { return id.isEmpty() ? true : c.id == id; });
    if (it != cells.cend())
        moveToCell(row, *it);
}

// Redraws the old row before m_focusRow changes, as its index is lost afterwards. The hook comes
// last and so sees the new focus and scroll position. It receives the programme now on air for a
// channel cell, the cell's own programme, or none for a message cell; the flag is false for the
// channel cell alone.
void GuideGridView::moveToCell(int row, const GuideCell &cell)
{
    // Only the rows that lose and take the ring are drawn again (a scroll draws everything).
    updateRow(m_focusRow);
    m_focusRow = row;
    m_focusId = cell.id;
    updateRow(row);
    reveal(row);
    if (!m_hooks.onSelect)
        return;
    // A copy, so it stays valid even if the hook replaces the frame and with it the channel list.
    const MediaItem channel = m_frame.channels.at(row);
    switch (cell.kind) {
    case GuideCell::Kind::channel: m_hooks.onSelect(channel, m_state.epg().nowOn(channel, m_frame.now), false); break;
    case GuideCell::Kind::programme: m_hooks.onSelect(channel, cell.programme, true); break;
    case GuideCell::Kind::empty: m_hooks.onSelect(channel, std::nullopt, true); break;
    }
}

// Hands the focus to a widget outside the grid, searching from the cell's box in window
// coordinates. It reads m_focusRow, so the cell must belong to the row still in focus. A row
// scrolled out of view gives an empty box as the start.
void GuideGridView::leave(const GuideCell &cell, TvDirection direction)
{
    const QRect inWindow = rowRect(m_focusRow).isEmpty() ? QRect() : cell.rect.toAlignedRect().translated(
        mapTo(window(), QPoint(0, rulerHeight() + m_focusRow * rowHeight() - m_scrollY)));
    TvFocusPolicy::inDirectionFrom(this, inWindow, direction);
}

// Entry from a neighbouring widget: from is in window coordinates, and the visible cell with the
// lowest score takes the focus. On equal scores the earlier cell wins. When no cell has a score
// the grid itself takes the focus, and focusInEvent picks a cell if none was set.
void GuideGridView::focusNearest(const QRect &from, TvDirection direction)
{
    int bestRow = -1;
    GuideCell best;
    double bestScore = std::numeric_limits<double>::infinity();
    const int ruler = rulerHeight();
    const int listBottom = height() - 1;
    if (!m_frame.channels.isEmpty() && listBottom > ruler) {
        // The rows on screen: only they are built, as the cells of a lazily built list would be.
        const int first = std::max(0, m_scrollY / rowHeight());
        // With 66 px rows, a 30 px ruler, a 630 px height and an offset of 100, the rows run from
        // 100 / 66 = 1 to (629 - 30 + 100) / 66 = 10.
        const int last = std::min(int(m_frame.channels.size()) - 1, (listBottom - ruler + m_scrollY) / rowHeight());
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        for (int row = first; row <= last; ++row) {
            const QRect shown = rowRect(row);
            const int top = ruler + row * rowHeight() - m_scrollY;
            for (const GuideCell &cell : cellsOf(row)) {
                // Cut to the visible part of the row, so a row half under the ruler is judged by
                // what the user can see of it.
                const QRect box = cell.rect.toAlignedRect().translated(0, top).intersected(shown).translated(origin);
                const std::optional<double> score = TvFocusPolicy::score(from, box, direction);
                if (score && *score < bestScore) {
                    bestScore = *score;
                    bestRow = row;
                    best = cell;
                }
            }
        }
    }
    if (bestRow < 0) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The cell is chosen before the focus arrives, so the focus does not first land elsewhere.
    m_focusRow = bestRow;
    // A set id also keeps focusInEvent from choosing the first visible row's channel, which would
    // report a selection the user never made.
    m_focusId = best.id;
    setFocus(Qt::OtherFocusReason);
    moveToCell(bestRow, best);
}

// Without channels the key goes to the base class, so a parent can handle it. Otherwise the
// focused cell is looked up by id in freshly built cells; if it is gone, the row's channel cell
// stands in for it.
void GuideGridView::keyPressEvent(QKeyEvent *event)
{
    if (m_frame.channels.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    m_focusRow = std::clamp(m_focusRow, 0, int(m_frame.channels.size()) - 1);
    const QList<GuideCell> cells = cellsOf(m_focusRow);
    const auto at = std::find_if(cells.cbegin(), cells.cend(), [&](const GuideCell &c) { return c.id == m_focusId; });
    const GuideCell current = at != cells.cend() ? *at : cells.first();
    const qsizetype index = at != cells.cend() ? at - cells.cbegin() : 0;

    if (TvKeys::isOkOrSpace(key)) {
        if (m_hooks.onActivate)
            m_hooks.onActivate(m_frame.channels.at(m_focusRow), current.programme);
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // The row runs from the channel cell to later programmes: rightwards, or leftwards in a
        // right-to-left interface, where the arrow pointing left goes to later ones.
        const bool later = (key == Qt::Key_Right) != isRightToLeft();
        // On a programme or message cell the hook is asked first and consumes the key by answering
        // true. It gets the key by meaning, Right for later: in a right-to-left interface a
        // pressed Left arrives as Right.
        if (current.kind != GuideCell::Kind::channel && m_hooks.onEdgeKey
            && m_hooks.onEdgeKey(later ? Qt::Key_Right : Qt::Key_Left))
            return;
        const qsizetype next = index + (later ? 1 : -1);
        if (next >= 0 && next < cells.size()) {
            moveToCell(m_focusRow, cells.at(next));
            return;
        }
        // Going earlier from the first cell leaves the grid toward the arrow actually pressed.
        // Going later from the last cell does nothing, and the key is still consumed.
        if (!later)
            leave(current, key == Qt::Key_Left ? TvDirection::left : TvDirection::right);
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int row = m_focusRow + (key == Qt::Key_Down ? 1 : -1);
        // Up from the first row leaves the grid, while Down from the last row is swallowed and the
        // focus stays.
        if (row < 0) {
            leave(current, TvDirection::up);
            return;
        }
        if (row >= m_frame.channels.size())
            return;
        const QList<GuideCell> target = cellsOf(row);
        // The new cell is the one under the middle of the current cell, or else the one with the
        // nearest edge. From a cell at 300 to 500 the middle is 400: a cell at 200 to 380 is 20
        // away, one at 390 to 700 contains it and wins. On a tie the earlier cell is taken.
        const double x = current.rect.center().x();
        const auto distance = [&](const GuideCell &c) {
            if (x >= c.rect.left() && x <= c.rect.right())
                return 0.0;
            return std::min(std::abs(c.rect.left() - x), std::abs(c.rect.right() - x));
        };
        const auto best = std::min_element(target.cbegin(), target.cend(), [&](const GuideCell &a, const GuideCell &b) {
            return distance(a) < distance(b);
        });
        moveToCell(row, *best);
        return;
    }
    QWidget::keyPressEvent(event);
}

// One press both focuses and activates a cell. Presses on the ruler, in the gaps between cells or
// below the last row do nothing.
void GuideGridView::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const int row = rowAt(pos.y());
    if (row < 0)
        return;
    const double top = rulerHeight() + row * rowHeight() - m_scrollY;
    const QPointF inRow(pos.x(), pos.y() - top);
    for (const GuideCell &cell : cellsOf(row)) {
        if (cell.rect.contains(inRow)) {
            // Taken before moveToCell, because focusInEvent may choose a cell of its own when none
            // was set; the pressed cell then replaces it.
            setFocus(Qt::MouseFocusReason);
            moveToCell(row, cell);
            if (m_hooks.onActivate)
                m_hooks.onActivate(m_frame.channels.at(row), cell.programme);
            return;
        }
    }
}

void GuideGridView::wheelEvent(QWheelEvent *event)
{
    // A full notch of 120 moves three rows, 198 px at 66 px each, and a positive delta goes back
    // up the list. The focused cell stays the same even when it scrolls out of view.
    setScrollY(m_scrollY - event->angleDelta().y() / 120 * rowHeight() * 3);
}

void GuideGridView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_frame.channels.isEmpty())
        return;
    // The first focus goes to the channel cell of the topmost visible row, which may be partly
    // under the ruler until reveal brings it in. A cell remembered from before is kept.
    if (m_focusId.isEmpty()) {
        const int first = std::clamp(m_scrollY / std::max(1, rowHeight()), 0, int(m_frame.channels.size()) - 1);
        focusCell(first, {});
    }
    update();
}

void GuideGridView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Row and cell id are kept for the focus to return to; just the ring goes, since paintRow
    // draws it while the widget has focus.
    update();
}

void GuideGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller widget allows less scrolling, so the offset is clamped to the new height.
    setScrollY(m_scrollY);
}

void GuideGridView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The boxes are painted one by one: their common bounding box could span the rows between the
    // two that changed.
    for (const QRect &dirty : event->region())
        paintRows(p, dirty);
}

// Draws the full widget area with the caller's painter. The font, pen, render hint and layout
// direction set on the way are not restored.
void GuideGridView::paintInto(QPainter &p)
{
    paintRows(p, rect());
}

void GuideGridView::paintRows(QPainter &p, const QRect &dirty)
{
    p.fillRect(dirty, N3::bg());
    p.setRenderHint(QPainter::Antialiasing);
    // Texts take the widget's direction: right to left they stand at the right of their boxes.
    p.setLayoutDirection(layoutDirection());
    if (m_frame.channels.isEmpty())
        return;
    const int rowH = rowHeight();
    const int ruler = rulerHeight();
    const QRect list = QRect(0, ruler, width(), height() - ruler).intersected(dirty);
    if (!list.isEmpty()) {
        p.save();
        // Keeps a row that is partly scrolled away, and the now line reaching above its row, from
        // being drawn over the ruler.
        p.setClipRect(list);
        // Only the rows that meet the dirty box: a move redraws two rows, not the screen.
        const int first = std::max(0, (list.top() - ruler + m_scrollY) / rowH);
        const int last = std::min(int(m_frame.channels.size()) - 1, (list.bottom() - ruler + m_scrollY) / rowH);
        for (int row = first; row <= last; ++row)
            paintRow(p, row, ruler + row * rowH - m_scrollY);
        p.restore();
    }
    if (dirty.top() < ruler)
        paintRuler(p);
}

void GuideGridView::paintRuler(QPainter &p)
{
    const double label = m_frame.geometry.columnWidth;
    const int ruler = rulerHeight();
    p.fillRect(QRectF(0, 0, width(), ruler), N3::bg());
    QString day;
    if (m_frame.windowStart.date() == m_frame.now.date())
        day = Luro::tr(QStringLiteral("Today"));
    else
        day = prettyDate(m_frame.windowStart.date().toString(Qt::ISODate), false).value_or(QString());
    p.setFont(GuidePaint::font(13, QFont::Bold));
    p.setPen(N3::accent());
    p.drawText(mirrored(QRectF(Ui::u(4), 0, label - Ui::u(8), ruler)), Qt::AlignVCenter | Qt::AlignLeft, day);
    if (m_frame.geometry.channelOnly)
        return;
    const double areaX = label - 4 + Ui::u(4);
    // One tick per half hour. A 180 minute window has 6; at 4 px per minute tick 3 stands 360 px
    // into the area and, for a window from 18:00, reads 19:30.
    const int ticks = int(m_frame.span.count() / 30);
    p.setFont(GuidePaint::font(13, QFont::Bold));
    for (int k = 0; k < ticks; ++k) {
        const double x = areaX + k * 30 * m_frame.geometry.pxPerMinute;
        p.fillRect(mirrored(QRectF(x, Ui::u(6), 1, ruler - Ui::u(12))), N3::line());
        p.setPen(N3::muted());
        p.drawText(mirrored(QRectF(x + Ui::u(6), 0, 30 * m_frame.geometry.pxPerMinute - Ui::u(8), ruler)),
                   Qt::AlignVCenter | Qt::AlignLeft, Luro::ltrText(hhmm(m_frame.windowStart.addSecs(qint64(k) * 1800))));
    }
}

// Shifts the painter to the row's top so the boxes from cellsOf can be used as they are. The now
// line is drawn last and lies over the programmes.
void GuideGridView::paintRow(QPainter &p, int row, double top)
{
    const MediaItem &channel = m_frame.channels.at(row);
    const QList<GuideCell> cells = cellsOf(row);
    const bool gridFocus = hasFocus();
    p.save();
    p.translate(0, top);
    paintChannelCell(p, channel, row + 1, cells.first(), gridFocus && row == m_focusRow && m_focusId == cells.first().id);
    if (!m_frame.geometry.channelOnly) {
        const double areaX = m_frame.geometry.columnWidth - 4 + Ui::u(4);
        const double rowH = rowHeight() - Ui::u(4);
        if (cells.size() == 1 && !pastDay()) {
            // The listing has not arrived.
            const QRectF box = mirrored(QRectF(areaX, 0, width() - areaX, rowH));
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface());
            p.drawRoundedRect(box, Ui::u(8), Ui::u(8));
            p.setPen(N3::muted());
            p.setFont(GuidePaint::font(12.5));
            p.drawText(mirrored(QRectF(areaX + Ui::u(10), 0, width() - areaX - Ui::u(10), rowH)), Qt::AlignVCenter | Qt::AlignLeft,
                       Luro::tr(QStringLiteral("Loading…")));
        }
        for (qsizetype i = 1; i < cells.size(); ++i)
            paintProgrammeCell(p, cells.at(i), gridFocus && row == m_focusRow && m_focusId == cells.at(i).id);
        if (const auto x = GuideWindow::nowLineX(m_frame.now, m_frame.windowStart, m_frame.span,
                                                 m_frame.geometry.pxPerMinute)) {
            // Reaches past the cells so the line runs unbroken from row to row: at scale 1 a 66 px
            // row has 62 px cells, the line ends at 64, and the next row's line begins at 66 - 2 =
            // 64.
            p.fillRect(mirrored(QRectF(areaX + *x, -2, Ui::u(2), rowH + 4)), N3::accent());
        }
    }
    p.restore();
}

// Lays the parts out from left to right and lets inCell mirror each inside the cell, whose own box
// cellsOf has already mirrored. At scale 1 in the wide layout the number takes 6 to 36 and the
// name starts at 94, after the badge; the compact layout has no badge.
void GuideGridView::paintChannelCell(QPainter &p, const MediaItem &channel, int number, const GuideCell &cell, bool lit)
{
    const QRectF box = cell.rect;
    // Number, badge, name and the catch-up mark from the reading start: the right when right to left.
    const bool rtl = isRightToLeft();
    const auto part = [&](const QRectF &r) { return inCell(box, r, rtl); };
    const bool selected = channel.key() == m_frame.selectedKey;
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? N3::surface2() : N3::surface());
    p.drawRoundedRect(box, Ui::u(8), Ui::u(8));
    if (selected) {
        p.setBrush(N3::accent());
        p.drawRoundedRect(part(QRectF(box.left(), box.top() + Ui::u(8), Ui::u(3), box.height() - Ui::u(16))), Ui::u(1.5),
                          Ui::u(1.5));
    }
    double x = box.left() + Ui::u(6);
    const double numberW = Ui::u(m_frame.compact ? 22 : 30);
    p.setPen(N3::muted());
    p.setFont(GuidePaint::font(12.5, QFont::Bold));
    p.drawText(part(QRectF(x, box.top(), numberW, box.height())), Qt::AlignCenter, QString::number(number));
    x += numberW;
    if (!m_frame.compact) {
        const QRectF badgeBox(x, box.center().y() - Ui::u(17), Ui::u(52), Ui::u(34));
        GuidePaint::badge(p, part(badgeBox.adjusted(Ui::u(8), Ui::u(4), -Ui::u(8), -Ui::u(4))), channel, false);
        x += Ui::u(52) + Ui::u(6);
    }
    const double iconRoom = channel.hasCatchup() ? Ui::u(22) : 0;
    p.setPen(N3::text());
    p.setFont(GuidePaint::font(m_frame.compact ? 12 : 13.5, QFont::Bold));
    const QRectF nameBox(x, box.top() + Ui::u(4), std::max(0.0, box.right() - x - iconRoom - Ui::u(6)), box.height() - Ui::u(8));
    GuidePaint::textLines(p, part(nameBox), Luro::bidi(channel.name()), 2);
    if (channel.hasCatchup())
        IconGlyphs::paint(p, part(QRectF(box.right() - iconRoom - Ui::u(2), box.center().y() - Ui::u(9), Ui::u(18), Ui::u(18))),
                          Glyph{QStringLiteral("history")}, N3::gold());
    if (lit)
        GuidePaint::ring(p, box, Ui::u(8));
}

void GuideGridView::paintProgrammeCell(QPainter &p, const GuideCell &cell, bool lit)
{
    // The first match decides: focus hides the running state, and running comes before past. A
    // programme that is none of these lies ahead.
    QColor fill;
    if (lit)
        fill = N3::withOpacity(N3::accent(), 0.28);
    else if (cell.isNow)
        fill = N3::withOpacity(N3::accentDeep(), 0.45);
    else if (cell.isPast)
        fill = N3::surface();
    else
        fill = N3::surface2();
    const double big = Ui::u(8), small = Ui::u(2);
    // A programme cut by the window's start or end has a square corner there: at the right and
    // the left when right to left.
    const bool rtl = isRightToLeft();
    const double startRadius = cell.cutStart ? small : big, endRadius = cell.cutEnd ? small : big;
    const QPainterPath path = GuidePaint::roundedBox(cell.rect, rtl ? endRadius : startRadius, rtl ? startRadius : endRadius);
    p.fillPath(path, fill);
    if (lit)
        GuidePaint::ring(p, cell.rect, big);

    const QRectF inner = cell.rect.adjusted(Ui::u(10), 0, -Ui::u(10), 0);
    // A very short programme has no room inside the side margins and keeps just its fill and, if
    // focused, the ring.
    if (inner.width() <= 0)
        return;
    p.save();
    p.setClipRect(cell.rect);
    double x = inner.left();
    // With times the cell holds two lines: in 62 px the title's line starts at about 7 and is 31
    // high, and the times start near 34. Without times the title is centred in the full height.
    const double lineH = cell.times ? inner.height() / 2 : inner.height();
    const double firstTop = cell.times ? inner.top() + inner.height() * 0.12 : inner.top();
    const auto part = [&](const QRectF &r) { return inCell(inner, r, rtl); };
    // Marks are left out of narrow cells so the title keeps the space. Each mark drawn moves x on
    // by its size plus a gap, and the title begins where the last one ended.
    if (inner.width() >= Ui::u(44)) {
        const auto mark = [&](const QString &name, double size, const QColor &colour) {
            IconGlyphs::paint(p, part(QRectF(x, firstTop + (lineH - size) / 2, size, size)), Glyph{name}, colour);
            x += size + Ui::u(4);
        };
        if (cell.catchup)
            mark(QStringLiteral("replay"), Ui::u(14), N3::gold());
        if (cell.reminder)
            mark(QStringLiteral("notifications"), Ui::u(14), N3::accent());
        if (cell.recording) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::danger());
            p.drawEllipse(part(QRectF(x, firstTop + (lineH - Ui::u(12)) / 2, Ui::u(12), Ui::u(12))));
            x += Ui::u(12) + Ui::u(4);
        }
    }
    p.setFont(GuidePaint::font(13.5, QFont::Bold));
    p.setPen(cell.isPast && !lit ? N3::muted() : N3::text());
    const QRectF titleBox = part(QRectF(x, firstTop, std::max(0.0, inner.right() - x), lineH));
    p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(Luro::bidi(cell.title), Qt::ElideRight, int(titleBox.width())));
    if (cell.times) {
        p.setFont(GuidePaint::font(11.5));
        p.setPen(N3::muted());
        // This box spans the full inner width, so mirroring would not change it; the painter's
        // layout direction puts the text at the proper side.
        p.drawText(QRectF(inner.left(), firstTop + lineH - Ui::u(4), inner.width(), lineH), Qt::AlignTop | Qt::AlignLeft,
                   *cell.times);
    }
    p.restore();
}
