// The guide window's bounds, the edge rule of Left and Right, cell geometry and focus repair.
#include "support/test_registry.h"

#include "ui/screens/guide_grid/guide_window.h"

#include <QTest>

// The tables store these types in QVariant columns, which needs them known to the meta-type
// system. The declarations stand outside any namespace and before the first addColumn that uses
// them.
Q_DECLARE_METATYPE(EpgProgramme)
Q_DECLARE_METATYPE(GuideWindow::Form)

using namespace GuideWindow;
using std::chrono::minutes;

namespace {

// Seconds come before the day, so another day needs both: at(10, 30, 0, 17) is 10:30 on the 17th.
QDateTime at(int h, int m, int sec = 0, int day = 15)
{
    return QDateTime(QDate(2026, 6, day), QTime(h, m, sec));
}

EpgProgramme prog(const QString &title, QDateTime start, QDateTime end)
{
    EpgProgramme p;
    p.title = title;
    p.start = std::move(start);
    p.end = std::move(end);
    return p;
}

// The key holds a colon itself, so the ids built from it have several; the @ is what ends the key
// part.
const QString kKey = QStringLiteral("live:1");

} // namespace

// Tests the guide's time window as plain functions, with no widget or app state: times, listings
// and widths go in, and bounds, cells or focus ids come out. The tables use fixed dates in June
// 2026 and pass the current time as a value, so the real clock plays no part. Cell ids made by
// progId() and emptyId() link the edge rule to focus repair, since both name the focus target by
// id.
class GuideWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowBounds_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("catchupDays");
        QTest::addColumn<QDateTime>("floor");
        QTest::addColumn<QDateTime>("earliest");
        QTest::addColumn<QDateTime>("latestStart");
        // Slots are half hours, so 10:47 floors to 10:30. Without catch-up that is also the
        // earliest start, and the latest start is the same slot two days on, the 17th.
        QTest::newRow("10:47 no catch-up") << at(10, 47) << 0 << at(10, 30) << at(10, 30) << at(10, 30, 0, 17);
        QTest::newRow("10:29:59") << at(10, 29, 59) << 0 << at(10, 0) << at(10, 0) << at(10, 0, 0, 17);
        QTest::newRow("7 days back") << at(10, 47) << 7 << at(10, 30) << at(10, 30, 0, 8) << at(10, 30, 0, 17);
        // Catch-up is capped at 14 days: the 15th less 14 is the 1st, not a date in May.
        QTest::newRow("20 days is 14") << at(10, 47) << 20 << at(10, 30) << at(10, 30, 0, 1) << at(10, 30, 0, 17);
        // A negative count must not push the earliest start past the current slot.
        QTest::newRow("negative is 0") << at(23, 59, 59) << -3 << at(23, 30) << at(23, 30) << at(23, 30, 0, 17);
    }
    void windowBounds()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, catchupDays);
        QFETCH(QDateTime, floor);
        QFETCH(QDateTime, earliest);
        QFETCH(QDateTime, latestStart);
        QCOMPARE(GuideWindow::floorSlot(now), floor);
        QCOMPARE(GuideWindow::earliest(now, catchupDays), earliest);
        QCOMPARE(GuideWindow::latestStart(now), latestStart);
    }

    void shiftStopsAtTheBounds()
    {
        const QDateTime lo = at(10, 0), hi = at(12, 0);
        QCOMPARE(shifted(at(11, 0), +1, lo, hi), at(11, 30));
        QCOMPARE(shifted(at(11, 0), -1, lo, hi), at(10, 30));
        QCOMPARE(shifted(at(10, 0), -1, lo, hi), lo);
        QCOMPARE(shifted(at(12, 0), +1, lo, hi), hi);
        // Four half-hour steps from 11:30 would reach 13:30; the result stops at the bound instead
        // of refusing the move.
        QCOMPARE(shifted(at(11, 30), +4, lo, hi), hi);
    }

    void layoutSpansAndColumns_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<int>("span");
        QTest::addColumn<double>("column");
        QTest::newRow("compact") << Form::compact << 2.0 << 90 << 104.0;
        QTest::newRow("regular") << Form::regular << 1.0 << 120 << 210.0;
        // At scale 1.4 the column is as wide as at 1.0, so a modest text increase does not move
        // it; the next rows widen it to 276 at 2.0 and 320 at 3.0.
        QTest::newRow("wide") << Form::wide << 1.4 << 150 << 210.0;
        QTest::newRow("large text") << Form::regular << 2.0 << 120 << 276.0;
        QTest::newRow("huge text") << Form::wide << 3.0 << 150 << 320.0;
    }
    void layoutSpansAndColumns()
    {
        QFETCH(Form, form);
        QFETCH(int, span);
        QFETCH(double, textScale);
        QFETCH(double, column);
        QCOMPARE(int(GuideWindow::span(form).count()), span);
        QCOMPARE(channelColumnWidth(form, textScale), column);
    }

    // A grid narrower than its channel column used to give zero or negative cell widths.
    void narrowGridsKeepCellsDrawable_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("pxPerMinute");
        QTest::addColumn<bool>("channelOnly");
        // The regular form spans 120 minutes beside a 210 px column: (1410 - 210) / 120 = 10 px
        // per minute.
        QTest::newRow("roomy") << 1410.0 << 10.0 << false;
        // 60 px are left for programmes, giving 60 / 120 = 0.5 px per minute, the smallest scale
        // still shown with cells.
        QTest::newRow("just enough room") << 270.0 << 0.5 << false;
        // 59 px would give slightly under 0.5, so the scale is held at 0.5 and only channels are
        // shown. The held value keeps the scale positive in the narrower rows too.
        QTest::newRow("under column plus 60") << 269.0 << 0.5 << true;
        QTest::newRow("equal to the column") << 210.0 << 0.5 << true;
        QTest::newRow("narrower than the column") << 120.0 << 0.5 << true;
    }
    void narrowGridsKeepCellsDrawable()
    {
        QFETCH(double, width);
        QFETCH(double, pxPerMinute);
        QFETCH(bool, channelOnly);
        const Geometry g = geometry(width, Form::regular, 1.0);
        QCOMPARE(g.pxPerMinute, pxPerMinute);
        QCOMPARE(g.channelOnly, channelOnly);
        // Even in channel-only mode the geometry has to yield a usable cell, so the width is
        // checked for every row.
        const Cell c = cell(prog(QStringLiteral("A"), at(20, 0), at(21, 0)), at(20, 0), minutes(120), g.pxPerMinute);
        QVERIFY(c.width >= kMinCellWidth);
    }

    void cellGeometry_data()
    {
        QTest::addColumn<QDateTime>("windowStart");
        QTest::addColumn<EpgProgramme>("programme");
        QTest::addColumn<double>("pxPerMinute");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("cutStart");
        QTest::addColumn<bool>("cutEnd");
        QTest::addColumn<bool>("times");
        // Only 20:30 to 21:00 is in the window: 30 minutes at 2 px is 60, less a 3 px gap is 57.
        // The cell starts at 0, not at a negative x.
        QTest::newRow("cut at the left edge") << at(20, 30) << prog("A", at(20, 0), at(21, 0)) << 2.0 << 1.0 << 0.0 << 57.0
                                              << true << false << false;
        // The window ends at 22:30, so 30 of the 60 minutes show. The left edge is 90 minutes in,
        // at 180 px.
        QTest::newRow("cut at the right edge") << at(20, 30) << prog("B", at(22, 0), at(23, 0)) << 2.0 << 1.0 << 180.0
                                               << 57.0 << false << true << false;
        // 1 px less the gap would be negative, so the width rises to the 6 px minimum.
        QTest::newRow("one minute at 1 px") << at(20, 0) << prog("C", at(20, 10), at(20, 11)) << 1.0 << 1.0 << 10.0
                                            << 6.0 << false << false << false;
        // The interface scale enlarges the minimum to 6 * 1.5 = 9 px but leaves x alone, because x
        // comes from time.
        QTest::newRow("one minute, scaled") << at(20, 0) << prog("C", at(20, 10), at(20, 11)) << 1.0 << 1.5 << 10.0
                                            << 9.0 << false << false << false;
        // 113 px less the gap is 110, which is still too narrow for times; the next row is one
        // pixel wider and shows them.
        QTest::newRow("110 px: no times") << at(20, 0) << prog("D", at(20, 0), at(20, 0).addSecs(113 * 60)) << 1.0
                                          << 1.0 << 0.0 << 110.0 << false << false << false;
        QTest::newRow("111 px: times") << at(20, 0) << prog("E", at(20, 0), at(20, 0).addSecs(114 * 60)) << 1.0 << 1.0
                                       << 0.0 << 111.0 << false << false << true;
    }
    void cellGeometry()
    {
        QFETCH(QDateTime, windowStart);
        QFETCH(EpgProgramme, programme);
        QFETCH(double, pxPerMinute);
        QFETCH(double, scale);
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(bool, cutStart);
        QFETCH(bool, cutEnd);
        QFETCH(bool, times);
        const Cell c = GuideWindow::cell(programme, windowStart, minutes(120), pxPerMinute, scale);
        QCOMPARE(c.x, x);
        QCOMPARE(c.width, width);
        QCOMPARE(c.cutStart, cutStart);
        QCOMPARE(c.cutEnd, cutEnd);
        QCOMPARE(c.showsTimes, times);
    }

    void visibleProgrammesAndIds()
    {
        // The window is 20:00 to 22:00 and touching an edge does not count: the first programme
        // ends exactly at its start and the last begins exactly at its end.
        const QList<EpgProgramme> list{prog("before", at(18, 0), at(20, 0)), prog("in", at(19, 30), at(20, 30)),
                                       prog("edge", at(22, 0), at(23, 0))};
        const QList<EpgProgramme> shown = visible(list, at(20, 0), minutes(120));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("in"));
        // The id carries the start in full milliseconds, so the trailing 123 must survive.
        QCOMPARE(progId(kKey, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)),
                 QStringLiteral("prog:live:1@1700000000123"));
        QCOMPARE(emptyId(kKey), QStringLiteral("prog:live:1@none"));
        // 15 minutes at 2 px is 30, less 1 px is 29. Exactly at either end of the window there is
        // no line, as the next two checks show.
        QCOMPARE(nowLineX(at(20, 15), at(20, 0), minutes(120), 2.0), std::optional<double>(29.0));
        QCOMPARE(nowLineX(at(20, 0), at(20, 0), minutes(120), 2.0), std::nullopt);
        QCOMPARE(nowLineX(at(22, 0), at(20, 0), minutes(120), 2.0), std::nullopt);
    }

    // Holds visibleInTimeline() to the same answer as visible() on a sorted list. The sweep moves
    // in quarter hours from before the first programme to after the last, with a span shorter than
    // the film and one longer than the short items.
    void windowOfATimelineIsFound()
    {
        // One timeline as the programme service hands it over: sorted by start, a programme
        // starting half a minute before the one before ends, a gap, a long film, short items.
        const QList<EpgProgramme> timeline{
            prog("early", at(6, 0), at(8, 0)),      prog("news", at(8, 0), at(8, 30, 30)),
            prog("overlap", at(8, 30), at(9, 0)),   prog("gap after", at(9, 0), at(9, 15)),
            prog("film", at(11, 0), at(15, 40)),    prog("short", at(15, 40), at(15, 45)),
            prog("shorter", at(15, 45), at(15, 46)), prog("last", at(15, 46), at(23, 0)),
        };
        const auto titles = [](const QList<EpgProgramme> &list) {
            QStringList out;
            for (const EpgProgramme &p : list)
                out << p.title;
            return out;
        };
        for (QDateTime start = at(4, 0); start <= at(23, 30); start = start.addSecs(15 * 60)) {
            for (const auto span : {minutes(30), minutes(120)}) {
                QCOMPARE(titles(visibleInTimeline(timeline, start, span)), titles(visible(timeline, start, span)));
            }
        }
        QVERIFY(visibleInTimeline({}, at(8, 0), minutes(120)).isEmpty());
        // The film starts before this window and ends after it, so a search that looks only for
        // starts or ends inside the window would miss it.
        QCOMPARE(titles(visibleInTimeline(timeline, at(12, 0), minutes(120))), QStringList{QStringLiteral("film")});
    }

    void edgeTable_data()
    {
        QTest::addColumn<QDateTime>("windowStart");
        QTest::addColumn<QDateTime>("earliest");
        QTest::addColumn<QDateTime>("latestStart");
        QTest::addColumn<QList<EpgProgramme>>("listing");
        QTest::addColumn<int>("focused");  // index into the listing; -1: the empty-window cell
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("steps");    // 0: no move
        QTest::addColumn<QString>("focus"); // a title of the listing, "none", or empty

        const QList<EpgProgramme> day{prog("A", at(19, 30), at(20, 30)), prog("B", at(20, 30), at(21, 0)),
                                      prog("C", at(21, 0), at(22, 0)), prog("D", at(22, 0), at(23, 0))};
        const QList<EpgProgramme> long_{prog("B", at(20, 30), at(21, 30)), prog("Q", at(21, 30), at(22, 30))};
        // The two gap lists differ in whether the earlier programme reaches the window after one
        // step left, which begins at 20:00: X ended at 19:00, while W runs until 20:10.
        const QList<EpgProgramme> gapFar{prog("X", at(18, 0), at(19, 0)), prog("Y", at(20, 40), at(21, 30))};
        const QList<EpgProgramme> gapNear{prog("W", at(19, 30), at(20, 10)), prog("Y", at(20, 40), at(21, 30))};
        const QDateTime far = at(12, 0, 0, 17);

        // C ends at 22:00, just where the window ends, so D is not yet on screen. One step makes
        // the window 20:30 to 22:30 and D can take focus.
        QTest::newRow("right: ends at the window end") << at(20, 0) << at(20, 0) << far << day << 2 << true << true << 1 << "D";
        // Q goes on past 22:00, so the window moves but focus stays on Q, showing more of it.
        QTest::newRow("right: runs past the end") << at(20, 0) << at(20, 0) << far << long_ << 1 << true << true << 1 << "Q";
        QTest::newRow("right: ends inside") << at(20, 0) << at(20, 0) << far << day << 1 << true << false << 0 << "";
        // No room is left to move, yet the key counts as handled; steps and focus stay empty.
        QTest::newRow("right: latest start") << at(20, 0) << at(20, 0) << at(20, 0) << day << 2 << true << true << 0 << "";
        QTest::newRow("right: empty cell") << at(20, 0) << at(20, 0) << far << QList<EpgProgramme>() << -1 << true << true
                                           << 1 << "none";
        // With no programme focused the rule still answers with one step at the latest start,
        // unlike the programme row above.
        QTest::newRow("right: empty cell at latest") << at(20, 0) << at(20, 0) << at(20, 0) << QList<EpgProgramme>() << -1
                                                     << true << true << 1 << "none";
        // A is in the window and ends where B begins, so the rule leaves the key unhandled and
        // asks for no move.
        QTest::newRow("left: neighbour on screen") << at(20, 0) << at(10, 0) << far << day << 1 << false << false << 0 << "";
        // A began at 19:30, before the window. Stepping back half an hour reveals its start, and
        // focus stays on A.
        QTest::newRow("left: cut by the edge") << at(20, 0) << at(10, 0) << far << day << 0 << false << true << -1 << "A";
        // A is cut here too, but the window is already at its earliest start. Left then goes
        // unhandled, whereas Right at the latest start is handled.
        QTest::newRow("left: no catch-up") << at(20, 0) << at(20, 0) << far << day << 0 << false << false << 0 << "";
        // After the step the window is 20:00 to 22:00 and still does not reach X, so focus goes to
        // the id of the empty cell instead of jumping over the gap.
        QTest::newRow("left: gap, previous out of window") << at(20, 30) << at(10, 0) << far << gapFar << 1 << false
                                                           << true << -1 << "none";
        QTest::newRow("left: gap, previous in window") << at(20, 30) << at(10, 0) << far << gapNear << 1 << false << true
                                                       << -1 << "W";
        QTest::newRow("left: empty cell") << at(20, 0) << at(10, 0) << far << QList<EpgProgramme>() << -1 << false << true
                                          << -1 << "none";
        QTest::newRow("left: empty cell at earliest") << at(20, 0) << at(20, 0) << far << QList<EpgProgramme>() << -1
                                                      << false << false << 0 << "";
    }
    void edgeTable()
    {
        QFETCH(QList<EpgProgramme>, listing);
        QFETCH(int, focused);
        QFETCH(QDateTime, windowStart);
        QFETCH(QDateTime, earliest);
        QFETCH(QDateTime, latestStart);
        QFETCH(bool, right);
        QFETCH(bool, handled);
        QFETCH(int, steps);
        QFETCH(QString, focus);
        EdgeInput in;
        in.hasChannel = true;
        in.onBlock = true;
        in.channelKey = kKey;
        in.windowStart = windowStart;
        in.span = minutes(120);
        in.earliestStart = earliest;
        in.latestStart = latestStart;
        in.listing = listing;
        // For -1 the programme stays unset, which is how the rule knows the empty-window cell has
        // focus.
        if (focused >= 0)
            in.programme = listing.at(focused);
        const EdgeResult r = GuideWindow::edgeRule(in, right ? EdgeKey::right : EdgeKey::left);
        QCOMPARE(r.handled, handled);
        // A result without steps counts as 0, so the table cannot tell it from an explicit zero.
        QCOMPARE(r.steps.value_or(0), steps);
        QString expected;
        // The table names the target by title because ids depend on start times; here the title
        // becomes an id. An empty focus column matches no title and leaves the expected id empty.
        if (focus == QStringLiteral("none"))
            expected = emptyId(kKey);
        for (const EpgProgramme &p : listing) {
            if (p.title == focus)
                expected = progId(kKey, p.start);
        }
        QCOMPARE(r.focusId, expected);
    }

    void edgeRuleLeavesOtherKeysAndChannelCells()
    {
        // The input is changed one condition at a time, so each check fails the rule for a single
        // reason. The last one uses Right on an empty cell, which the table above expects to be
        // handled when a channel is present.
        EdgeInput in;
        in.hasChannel = true;
        in.channelKey = kKey;
        in.windowStart = at(20, 0);
        in.earliestStart = at(10, 0);
        in.latestStart = at(12, 0, 0, 17);
        QVERIFY(!GuideWindow::edgeRule(in, EdgeKey::left).handled); // a channel cell has focus
        in.onBlock = true;
        QVERIFY(!GuideWindow::edgeRule(in, EdgeKey::other).handled);
        in.hasChannel = false;
        QVERIFY(!GuideWindow::edgeRule(in, EdgeKey::right).handled);
    }

    void repairTable_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("repaired"); // empty: nothing to repair
        const QString a = progId(kKey, at(20, 0)), b = progId(kKey, at(21, 0));
        QTest::newRow("still there") << b << QStringList{a, b} << QString();
        // The 19:00 cell has left the row, so focus falls to the first cell in the list, not the
        // nearest in time.
        QTest::newRow("gone: first cell") << progId(kKey, at(19, 0)) << QStringList{a, b} << a;
        QTest::newRow("gone: empty-window cell") << a << QStringList{emptyId(kKey)} << emptyId(kKey);
        QTest::newRow("another row's cell") << progId(QStringLiteral("live:2"), at(19, 0)) << QStringList{a} << QString();
        // prog:live:1 is also the beginning of prog:live:10@, so comparing the key without its
        // closing @ would take a cell of channel 10 for one of this row.
        QTest::newRow("a longer key's cell") << progId(QStringLiteral("live:10"), at(19, 0)) << QStringList{a} << QString();
        QTest::newRow("channel cell") << QStringLiteral("chan:live:1") << QStringList{a} << QString();
        // With nothing to move to, no repair is given even though the focused id belongs to this
        // row.
        QTest::newRow("no cells yet") << a << QStringList() << QString();
    }
    void repairTable()
    {
        QFETCH(QString, repaired);
        QFETCH(QString, focused);
        QFETCH(QStringList, cells);
        const std::optional<QString> r = GuideWindow::focusRepair(focused, kKey, cells);
        QCOMPARE(r.value_or(QString()), repaired);
    }
};

LURO_TEST(GuideWindowTest)
#include "tst_guide_window.moc"
