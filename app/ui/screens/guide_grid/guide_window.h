#pragma once

#include "models/media.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The time window of the guide grid and the geometry of its cells: pure functions of times,
// widths and programme lists, so that the rules can be checked without widgets. Any thread.
namespace GuideWindow {

// The three screen layouts the grid tells apart.
enum class Form { compact, regular, wide };

// The window moves in steps of this.
constexpr std::chrono::minutes kStep{30};
// How far ahead the window may reach.
constexpr std::chrono::hours kAhead{48};
// The most catch-up days the window goes back.
constexpr int kMaxCatchupDays = 14;
// Pixels per minute never fall below this, however narrow the grid.
constexpr double kMinPxPerMinute = 0.5;
// Below the channel column plus this much room, rows show the channel column only.
constexpr double kMinProgrammeRoom = 60;
// The gap between two programme cells, and the narrowest cell (scaled).
constexpr double kCellGap = 3;
constexpr double kMinCellWidth = 6;
// Cells up to this wide show no times.
constexpr double kTimesWidth = 110;

// The same local day, hour and minute 0 (minute below 30) or 30; seconds and below dropped.
QDateTime floorSlot(const QDateTime &time);
// Now plus 48 hours.
QDateTime latest(const QDateTime &now);
// The latest window start: the half hour of now plus 48 hours.
QDateTime latestStart(const QDateTime &now);
// The half hour of now less the catch-up days (clamped to 0..14) of 24 hours each.
QDateTime earliest(const QDateTime &now, int catchupDays);
// The start moved by steps of 30 minutes and kept within earliest..latest start.
QDateTime shifted(const QDateTime &start, int steps, const QDateTime &earliestStart, const QDateTime &latestStart);

// The span of the window in each layout: 90, 120 or 150 minutes.
std::chrono::minutes span(Form form);
// The channel column width in logical pixels (not scaled): 104 compact, else 210 growing to
// 320 with a text scale between 1.4 and 2.4.
double channelColumnWidth(Form form, double textScale);

// How the grid area of a given width is divided.
struct Geometry
{
    double columnWidth = 0;
    double pxPerMinute = 0;
    bool channelOnly = false; // too narrow for programme cells: only the channel column shows
};
Geometry geometry(double gridWidth, Form form, double textScale);

// Ids of cells.
QString progId(const QString &channelKey, const QDateTime &start);
QString emptyId(const QString &channelKey);
// The prefix of every cell id of one row.
QString rowPrefix(const QString &channelKey);

// The programmes of the list that end after the window start and start before its end, in order.
QList<EpgProgramme> visible(const QList<EpgProgramme> &programmes, const QDateTime &windowStart,
                            std::chrono::minutes span);
// The same for a listing in one timeline, as the programme service hands listings over: sorted
// by start, each programme starting no earlier than a minute before the one before it ends. Only
// the programmes around the window are read, not the whole week.
QList<EpgProgramme> visibleInTimeline(const QList<EpgProgramme> &programmes, const QDateTime &windowStart,
                                      std::chrono::minutes span);

// Where one programme cell lies in its row's programme area.
struct Cell
{
    double x = 0;
    double width = 0;
    bool cutStart = false;
    bool cutEnd = false;
    bool showsTimes = false;
};
// scale: the interface scale (the narrowest cell is scaled).
Cell cell(const EpgProgramme &programme, const QDateTime &windowStart, std::chrono::minutes span,
          double pxPerMinute, double scale = 1);

// The x of the current-time line, or none when now is not strictly inside the window.
std::optional<double> nowLineX(const QDateTime &now, const QDateTime &windowStart, std::chrono::minutes span,
                               double pxPerMinute);

// What Left or Right does at the edge of the window.
struct EdgeInput
{
    bool hasChannel = false;
    bool onBlock = false;                     // a programme or empty-window cell has focus
    std::optional<EpgProgramme> programme;    // none on an empty-window cell
    QString channelKey;
    QDateTime windowStart;
    std::chrono::minutes span{120};
    QDateTime earliestStart;
    QDateTime latestStart;
    QList<EpgProgramme> listing;              // the channel's cached list
};
struct EdgeResult
{
    bool handled = false;
    std::optional<int> steps;    // the window moves by this many steps when set
    QString focusId;             // the cell to focus after the move
};
enum class EdgeKey { left, right, other };
EdgeResult edgeRule(const EdgeInput &input, EdgeKey key);

// The cell that is to take focus in a row whose focused cell went away, or none: the focused id
// belongs to the row (by its prefix) and is none of its cells now.
std::optional<QString> focusRepair(const QString &focusedId, const QString &channelKey, const QStringList &cellIds);

} // namespace GuideWindow
