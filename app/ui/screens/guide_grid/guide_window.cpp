/*
 * Works out where the guide's time window starts, which programmes fall inside it and where their
 * cells lie, with no state of its own. Window starts are rounded to half hours and kept between an
 * earliest and a latest start. The pixels per minute found by geometry() feed cell() and
 * nowLineX(), so cells and the time line share one scale. edgeRule() decides what a key does at
 * the window's edge and names the cell to focus through the same id functions that label the
 * cells.
 */
#include "ui/screens/guide_grid/guide_window.h"

#include <QTime>

#include <algorithm>

namespace GuideWindow {

namespace {

// Signed and in fractions of a minute: 90 seconds give 1.5, and a target before the origin gives a
// negative value.
double minutesBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.secsTo(to)) / 60.0;
}

QDateTime windowEnd(const QDateTime &start, std::chrono::minutes span)
{
    return start.addSecs(std::chrono::seconds(span).count());
}

} // namespace

QDateTime floorSlot(const QDateTime &time)
{
    QDateTime slot = time;
    const QTime t = time.time();
    // 14:47:20 becomes 14:30:00 and 14:29:59 becomes 14:00:00.
    slot.setTime(QTime(t.hour(), t.minute() < 30 ? 0 : 30));
    return slot;
}

QDateTime latest(const QDateTime &now)
{
    return now.addSecs(std::chrono::seconds(kAhead).count());
}

QDateTime latestStart(const QDateTime &now)
{
    // This limits the start, not the end: at 20:10 the latest start is 20:00 two days on, and a
    // wide window then still runs to 22:30.
    return floorSlot(latest(now));
}

QDateTime earliest(const QDateTime &now, int catchupDays)
{
    // A negative day count becomes 0, which makes the current half hour the earliest start.
    const int days = std::clamp(catchupDays, 0, kMaxCatchupDays);
    return floorSlot(now.addSecs(-qint64(days) * 24 * 3600));
}

QDateTime shifted(const QDateTime &start, int steps, const QDateTime &earliestStart, const QDateTime &latestStart)
{
    const QDateTime moved = start.addSecs(qint64(steps) * std::chrono::seconds(kStep).count());
    if (moved < earliestStart)
        return earliestStart;
    if (moved > latestStart)
        return latestStart;
    return moved;
}

std::chrono::minutes span(Form form)
{
    switch (form) {
    case Form::compact: return std::chrono::minutes(90);
    case Form::wide: return std::chrono::minutes(150);
    case Form::regular: break;
    }
    return std::chrono::minutes(120);
}

double channelColumnWidth(Form form, double textScale)
{
    if (form == Form::compact)
        return 104;
    // A text scale of 1.9 gives 210 + 110 * 0.5 = 265; outside 1.4 to 2.4 the clamp keeps the
    // width at 210 or 320.
    return 210 + 110 * std::clamp(textScale - 1.4, 0.0, 1.0);
}

Geometry geometry(double gridWidth, Form form, double textScale)
{
    Geometry g;
    g.columnWidth = channelColumnWidth(form, textScale);
    const double room = gridWidth - g.columnWidth;
    g.channelOnly = room < kMinProgrammeRoom;
    // A compact grid 554 wide leaves 450 for 90 minutes, so 5 pixels a minute. Room can be
    // negative when the grid is narrower than the column; the lower bound keeps the scale positive
    // even then.
    g.pxPerMinute = std::max(kMinPxPerMinute, room / double(span(form).count()));
    return g;
}

QString progId(const QString &channelKey, const QDateTime &start)
{
    // Built from the instant in milliseconds, so the id stays the same whatever time zone the
    // QDateTime is expressed in.
    return rowPrefix(channelKey) + QString::number(start.toMSecsSinceEpoch());
}

QString emptyId(const QString &channelKey)
{
    return rowPrefix(channelKey) + QStringLiteral("none");
}

QString rowPrefix(const QString &channelKey)
{
    // The closing '@' keeps rows apart whose keys begin alike: "prog:a1@" is no prefix of
    // "prog:a12@7".
    return QStringLiteral("prog:") + channelKey + u'@';
}

QList<EpgProgramme> visible(const QList<EpgProgramme> &programmes, const QDateTime &windowStart,
                            std::chrono::minutes span)
{
    const QDateTime end = windowEnd(windowStart, span);
    QList<EpgProgramme> shown;
    for (const EpgProgramme &p : programmes) {
        // Both comparisons are strict: a programme ending exactly at the window start, or starting
        // exactly at its end, is left out. The whole list is read, so its order doesn't matter.
        if (p.end > windowStart && p.start < end)
            shown << p;
    }
    return shown;
}

QList<EpgProgramme> visibleInTimeline(const QList<EpgProgramme> &programmes, const QDateTime &windowStart,
                                      std::chrono::minutes span)
{
    // How long before the next one starts a programme of a timeline may end at the latest (the
    // programme service lets them overlap by a minute; the walk back allows more).
    constexpr qint64 kOverlapMs = 10 * 60'000;
    const qint64 from = windowStart.toMSecsSinceEpoch();
    const qint64 to = windowEnd(windowStart, span).toMSecsSinceEpoch();
    const auto startOf = [](const EpgProgramme &p) { return p.start.toMSecsSinceEpoch(); };
    // The binary search needs the list sorted by start and finds the first programme starting at
    // or after the window. With starts 18:00, 19:00, 19:55 and 20:30 and a window from 20:00 it
    // lands on 20:30; the walk back passes 19:55, which is less than ten minutes before the
    // window, and stops on 19:00.
    qsizetype at = std::partition_point(programmes.cbegin(), programmes.cend(),
                                        [&](const EpgProgramme &p) { return startOf(p) < from; })
        - programmes.cbegin();
    // Programmes that start before the window may still run into it; one whose successor
    // starts well before the window cannot, and neither can any before it.
    while (at > 0 && !(at < programmes.size() && startOf(programmes.at(at)) + kOverlapMs <= from))
        --at;
    QList<EpgProgramme> shown;
    for (; at < programmes.size(); ++at) {
        const EpgProgramme &p = programmes.at(at);
        const qint64 start = startOf(p);
        // Sorted starts mean that nothing after this one can be in the window.
        if (start >= to)
            break;
        // The walk back may have included programmes that ended before the window; they are
        // dropped here.
        if (p.end.toMSecsSinceEpoch() > from)
            shown << p;
    }
    return shown;
}

// Clips the programme to the window before measuring. At 4 pixels a minute, 19:45 to 20:30 in a
// window from 20:00 gives x 0, width 30 * 4 - 3 = 117, cutStart set and the times shown. The
// programme should overlap the window, as those from visible() do; otherwise the width comes out
// negative and ends as the minimum.
Cell cell(const EpgProgramme &programme, const QDateTime &windowStart, std::chrono::minutes span, double pxPerMinute,
          double scale)
{
    const QDateTime end = windowEnd(windowStart, span);
    const QDateTime s = std::max(programme.start, windowStart);
    const QDateTime e = std::min(programme.end, end);
    Cell c;
    c.x = minutesBetween(windowStart, s) * pxPerMinute;
    c.width = minutesBetween(s, e) * pxPerMinute - kCellGap;
    if (c.width < kMinCellWidth)
        c.width = kMinCellWidth * scale;
    c.cutStart = programme.start < windowStart;
    c.cutEnd = programme.end > end;
    c.showsTimes = c.width > kTimesWidth;
    return c;
}

std::optional<double> nowLineX(const QDateTime &now, const QDateTime &windowStart, std::chrono::minutes span,
                               double pxPerMinute)
{
    if (!(now > windowStart && now < windowEnd(windowStart, span)))
        return std::nullopt;
    // Thirty minutes into the window at 4 pixels a minute gives 119.
    return minutesBetween(windowStart, now) * pxPerMinute - 1;
}

// Has three outcomes: not handled, handled with a move and a cell to focus, or handled without a
// move. The last occurs for Right at the latest start, where the key is used up but nothing
// changes.
EdgeResult edgeRule(const EdgeInput &in, EdgeKey key)
{
    const EdgeResult ignored;
    if (!in.hasChannel || !in.onBlock || key == EdgeKey::other)
        return ignored;
    const auto shift = [](int steps, QString focusId) { return EdgeResult{true, steps, std::move(focusId)}; };

    if (!in.programme) {
        if (key == EdgeKey::left)
            return in.windowStart > in.earliestStart ? shift(-1, emptyId(in.channelKey)) : ignored;
        return shift(+1, emptyId(in.channelKey));
    }

    const EpgProgramme &p = *in.programme;
    const QDateTime end = windowEnd(in.windowStart, in.span);
    if (key == EdgeKey::right) {
        // A programme that ends inside the window isn't at its right edge.
        if (p.end < end)
            return ignored;
        if (!(in.windowStart < in.latestStart))
            return EdgeResult{true, std::nullopt, {}};
        EpgProgramme target = p;
        // One that ends exactly with the window hands focus to its successor: in 20:00 to 22:00,
        // Right on 21:00 to 22:00 targets the 22:00 programme. One running past the end keeps the
        // focus, as it still shows after the move.
        if (p.end == end) {
            const auto next = std::find_if(in.listing.cbegin(), in.listing.cend(),
                                           [&](const EpgProgramme &q) { return q.start >= p.end; });
            if (next != in.listing.cend())
                target = *next;
        }
        return shift(+1, progId(in.channelKey, target.start));
    }

    // Left counts as an edge key unless a programme that ended by this one's start still reaches
    // into the window.
    if (p.start > in.windowStart) {
        const bool leftOnScreen = std::any_of(in.listing.cbegin(), in.listing.cend(), [&](const EpgProgramme &q) {
            return q.end <= p.start && q.end > in.windowStart;
        });
        if (leftOnScreen)
            return ignored;
    }
    if (!(in.windowStart > in.earliestStart))
        return ignored;
    EpgProgramme target = p;
    // A programme cut by the window start stays the target, since moving back reveals more of it.
    // Otherwise the reverse search takes the nearest earlier programme.
    if (!(p.start < in.windowStart)) {
        const auto before = std::find_if(in.listing.crbegin(), in.listing.crend(),
                                         [&](const EpgProgramme &q) { return q.end <= p.start; });
        if (before != in.listing.crend())
            target = *before;
    }
    const QDateTime s = in.windowStart.addSecs(-std::chrono::seconds(kStep).count());
    // After a long gap in the listing the earlier programme may lie before the moved window too;
    // the id of the empty cell is asked for then.
    const bool inNewWindow = target.start < windowEnd(s, in.span) && target.end > s;
    return shift(-1, inNewWindow ? progId(in.channelKey, target.start) : emptyId(in.channelKey));
}

std::optional<QString> focusRepair(const QString &focusedId, const QString &channelKey, const QStringList &cellIds)
{
    // Nothing is repaired when focus is in another row, when the cell still exists or when the row
    // has no cells to offer.
    if (!focusedId.startsWith(rowPrefix(channelKey)) || cellIds.contains(focusedId) || cellIds.isEmpty())
        return std::nullopt;
    return cellIds.first();
}

} // namespace GuideWindow
