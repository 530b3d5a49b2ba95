/*
 * Drives the cabinet stage through a rig that owns its state, timers and callbacks, then checks
 * where it ends, what it laid out and which pixels it drew. Input goes through the stage's key
 * handler, mouse events or direct slide calls, and the rig's callbacks feed a new index back into
 * the stage. Time passes by hand: the animation clock and the rig's timers are separate and are
 * advanced separately. Layout tests compare plain numbers first and then the built widgets.
 * Drawing tests compare two pictures pixel by pixel and allow a small share to differ. The list of
 * ready scenes outlives a single test, so it is emptied before each one.
 */
#include "stage_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_stage_layout.h"
#include "ui/screens/cabinet/cabinet_stage_parts.h"
#include "ui/screens/cabinet/cabinet_stage_room.h"
#include "ui/screens/cabinet/cabinet_stage_warp.h"

#include <QBackingStore>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTest>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

// The limit itself counts as near, and a NaN on either side makes the comparison false, so a
// broken layout value fails the check instead of slipping through.
bool near(double a, double b, double within = 0.02)
{
    return std::abs(a - b) <= within;
}

// The stage as the window shows it: its part of the backing store, drawn by the repaints so far.
QImage shownOnScreen(CabinetStage *stage)
{
    // Pending repaints have to reach the backing store first, otherwise the copy would show the
    // state before the last step.
    StageRig::settle();
    // The pixels can be read directly only where the platform's backing store paints into a
    // QImage. On other platforms the cast gives null and the caller gets a null image.
    const QImage *store = dynamic_cast<QImage *>(stage->window()->backingStore()->paintDevice());
    if (!store)
        return QImage();
    // The stage's position and size are used directly as pixels of the store, which holds at a
    // device pixel ratio of 1.
    const QPoint at = stage->mapTo(stage->window(), QPoint());
    return store->copy(QRect(at, stage->size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// How many pixels of the stage as the window shows it differ from a picture of it drawn afresh.
int stalePixels(CabinetStage *stage)
{
    // Copied before the grab below, which renders the stage again, so the comparison is with what
    // the earlier repaints left behind.
    const QImage shown = shownOnScreen(stage);
    // -1 means that the window's pixels could not be read. It would also pass a "stale <= limit"
    // check, so a caller has to rule it out first.
    if (shown.isNull())
        return -1;
    const QImage fresh = stage->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int off = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
            // A pixel counts once, by its worst colour channel: a difference of 24 is still
            // accepted and 25 is not. That lets rounding and resampling through but not a cover
            // left in its old place.
            off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 24;
        }
    return off;
}

} // namespace

// The cabinet stage: its keys, drags and rest, the flip style's row, the hologram's layout
// values, the calm stage and the caption.
class TestCabinetStage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and before each data row. A scene set by an
    // earlier test would otherwise change the hologram's layout and accent in the next, since the
    // rig picks its scene while building.
    void init()
    {
        CabinetScenes::setReady({});
    }

    // Each row runs a script of steps on a stage and checks where it ends. Steps: L R U D (arrow
    // presses), E (Enter), Er (Enter repeat), S (Space), K (Select), x (a key release of Left),
    // g<n> (one drag update of n units, starting a drag), m<n> (a further update), w<ms> (the
    // timers and the animation clock move on).
    void keysDragsAndRest_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("script");
        // Has one digit for each key step and none for g, m or w, so "E w300 E w400" expects two
        // digits.
        QTest::addColumn<QString>("taken"); // 1 or 0 per key step
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("fetches");
        // What is left of the drag, in units. The test multiplies it by the interface scale before
        // comparing.
        QTest::addColumn<double>("drag");
        const QString flip = QStringLiteral("flip"), holo = QStringLiteral("holo");
        QTest::newRow("one title: left and right pass on") << flip << 1 << 0 << false << false << "L R" << "00" << 0 << 0 << 0 << 0 << 0.0;
        QTest::newRow("first title: left passes, right moves") << flip << 5 << 0 << false << false << "L R" << "01" << 1 << 0 << 0 << 0 << 0.0;
        QTest::newRow("last title: right passes, never wraps") << flip << 5 << 4 << false << false << "R L" << "01" << 3 << 0 << 0 << 0 << 0.0;
        QTest::newRow("right-to-left: right goes back") << flip << 5 << 2 << true << false << "R R" << "11" << 0 << 0 << 0 << 0 << 0.0;
        QTest::newRow("right-to-left: left at the end passes") << flip << 3 << 2 << true << false << "L" << "0" << 2 << 0 << 0 << 0 << 0.0;
        QTest::newRow("release and unknown keys pass") << flip << 5 << 1 << false << false << "x" << "0" << 1 << 0 << 0 << 0 << 0.0;
        // One update moves by one title at most and takes 56 units off the drag: -130 + 56 = -74,
        // although 74 units would be enough for another step.
        QTest::newRow("130u drag steps once, leaves 74u") << flip << 5 << 0 << false << false << "g-130" << "" << 1 << 0 << 0 << 0 << -74.0;
        // The remainder carries over into the next update: -74 - 1 = -75, which is past 56, so the
        // index goes to 2 and -75 + 56 = -19 is left.
        QTest::newRow("a tiny further update steps again") << flip << 5 << 0 << false << false << "g-130 m-1" << "" << 2 << 0 << 0 << 0 << -19.0;
        QTest::newRow("rightward drag goes back") << flip << 5 << 3 << false << false << "g60" << "" << 2 << 0 << 0 << 0 << 4.0;
        QTest::newRow("right-to-left rightward drag goes on") << flip << 5 << 1 << true << false << "g60" << "" << 2 << 0 << 0 << 0 << 4.0;
        // At the last title the 56 units are used up all the same, -60 + 56 = -4, so the drag
        // doesn't pile up against the end.
        QTest::newRow("drag at the end stays") << flip << 2 << 1 << false << false << "g-60" << "" << 1 << 0 << 0 << 0 << -4.0;
        QTest::newRow("Enter held opens once") << flip << 3 << 1 << false << false << "E Er Er" << "111" << 1 << 1 << 0 << 0 << 0.0;
        QTest::newRow("Space and Select open") << flip << 3 << 0 << false << false << "S K" << "11" << 0 << 2 << 0 << 0 << 0.0;
        // The second Enter comes 300 ms into the launch. It is reported as taken, so it doesn't
        // pass on to anything else, but after 700 ms in all there is still one opening.
        QTest::newRow("holo: second OK in the launch ignored") << holo << 3 << 0 << false << false << "E w300 E w400" << "11" << 0 << 1 << 0 << 0 << 0.0;
        // The title opened is the one that was current when Enter was pressed, not the one moved
        // to. The move also starts its own rest, which has run out after 700 ms and gives the one
        // fetch.
        QTest::newRow("holo: arrows move during the launch") << holo << 3 << 0 << false << false << "E R w700" << "11" << 1 << 1 << 0 << 1 << 0.0;
        QTest::newRow("without onDown: Down passes") << flip << 3 << 0 << false << false << "D U" << "01" << 0 << 0 << 0 << 0 << 0.0;
        QTest::newRow("with onDown: Down taken, no fetch") << flip << 3 << 0 << false << true << "D R w500" << "11" << 1 << 0 << 1 << 0 << 0.0;
        QTest::newRow("rest 400 ms fetches once") << flip << 5 << 0 << false << false << "R w400 w400" << "1" << 1 << 0 << 0 << 1 << 0.0;
        // The rest starts afresh with each move: after the second one only 300 of the 400 ms have
        // passed, so neither title is fetched, although 500 ms went by in all.
        QTest::newRow("a move within the rest cancels it") << flip << 5 << 0 << false << false << "R w200 R w300" << "11" << 2 << 0 << 0 << 0 << 0.0;
        QTest::newRow("the first title shown is not fetched") << flip << 5 << 2 << false << false << "w900" << "" << 2 << 0 << 0 << 0 << 0.0;
    }
    void keysDragsAndRest()
    {
        QFETCH(QString, style);
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(bool, rtl);
        QFETCH(bool, down);
        QFETCH(QString, script);
        QFETCH(QString, taken);
        QFETCH(int, index);
        QFETCH(int, opens);
        QFETCH(int, downs);
        QFETCH(int, fetches);
        QFETCH(double, drag);
        // Declared before the rig so that they outlive it: locals are destroyed in reverse order,
        // and the stage with its animations goes first.
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        StageRig rig(QSize(640, 400));
        CabinetStage *stage = rig.build(style, stageTitles(count), start, down);
        // Set after the build, so the stage has to read the direction when a key or drag arrives
        // and not keep the one it was built with.
        if (rtl)
            stage->setLayoutDirection(Qt::RightToLeft);
        QString got;
        // Read once the rig exists, because its constructor sets the scale that the test pretends
        // to have.
        const double u = Ui::scale();
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            const QChar c = step.at(0);
            // Compared as a whole word before the single letters, since "Er" also starts with E
            // and would otherwise count as a fresh press and open again.
            if (step == QLatin1String("Er"))
                got += rig.key(Qt::Key_Return, true) ? u'1' : u'0';
            else if (c == u'E')
                got += rig.key(Qt::Key_Return) ? u'1' : u'0';
            else if (c == u'S')
                got += rig.key(Qt::Key_Space) ? u'1' : u'0';
            else if (c == u'K')
                got += rig.key(Qt::Key_Select) ? u'1' : u'0';
            else if (c == u'L')
                got += rig.key(Qt::Key_Left) ? u'1' : u'0';
            else if (c == u'R')
                got += rig.key(Qt::Key_Right) ? u'1' : u'0';
            else if (c == u'U')
                got += rig.key(Qt::Key_Up) ? u'1' : u'0';
            else if (c == u'D')
                got += rig.key(Qt::Key_Down) ? u'1' : u'0';
            else if (c == u'x')
                got += rig.key(Qt::Key_Left, false, QEvent::KeyRelease) ? u'1' : u'0';
            else if (c == u'g' || c == u'm') {
                // The second argument is true for g, which starts a new drag, and false for m,
                // which goes on with what the previous update left.
                stage->slide(step.mid(1).toDouble() * u, c == u'g');
                StageRig::settle();
            } else if (c == u'w') {
                const auto by = std::chrono::milliseconds(step.mid(1).toInt());
                // The two clocks know nothing of each other: the launch runs on this one and the
                // 400 ms rest on the rig's timers. Both move by the same amount, so a script has
                // one time line.
                animations.advance(by);
                rig.wait(by);
            }
        }
        QCOMPARE(got, taken);
        QCOMPARE(stage->at(), index);
        QCOMPARE(int(rig.opened.size()), opens);
        QCOMPARE(rig.downs, downs);
        QCOMPARE(int(rig.metadata->fulls.size()), fetches);
        QVERIFY2(near(stage->drag(), drag * u), qPrintable(QString::number(stage->drag())));
        // The rows that open a title all open the one they started on. The keys count from the
        // index plus one, because stageTitles numbers its titles from 1.
        if (opens > 0)
            QCOMPARE(rig.opened.first(), stageTitle(start + 1).key());
        // The flip style may have no launch animation at all. Where there is one, it must have
        // gone back to 0 by the end of the script, or the box would stay enlarged.
        if (stage->launch())
            QCOMPARE(stage->launch()->currentValue().toDouble(), 0.0);
    }

    // Touch mode: switched on by a touch-screen press with two or more titles, off by any key;
    // the ring shows on the current cover while focused or in touch mode.
    void touchModeAndRing()
    {
        StageRig rig;
        CabinetStage *stage = rig.build(QStringLiteral("flip"), stageTitles(4), 1);
        // The rig activates the window while building, which can give the stage the focus. Without
        // this line the ring could show for that reason, and touch mode would prove nothing.
        stage->clearFocus();
        StageRig::settle();
        CabinetStageSlot *current = nullptr;
        // The slot that isn't dimmed is the current title's. The pointer is used only until the
        // next event, since a rebuild may replace the slots.
        for (CabinetStageSlot *slot : stage->slotsShown())
            if (!slot->dimmed())
                current = slot;
        QVERIFY(current);
        QVERIFY(!current->ring());
        QCOMPARE(stage->titleText()->colour(), QRgb(0xFF8A93A3));
        std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
        const QPointF at = QPointF(stage->rect().center());
        // Built by hand so that it can carry a touch-screen device; the stage tells touch from
        // mouse by the device of the press.
        QMouseEvent press(QEvent::MouseButtonPress, at, stage->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, screen.get());
        QApplication::sendEvent(stage, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, stage->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier, screen.get());
        QApplication::sendEvent(stage, &release);
        StageRig::settle();
        QVERIFY(stage->touch());
        QVERIFY(stage->slotsShown().size() >= 2);
        // Asks for both halves at once: the current cover has a ring and its neighbours have none.
        // The size check before it makes sure that there is a neighbour to look at.
        for (CabinetStageSlot *slot : stage->slotsShown())
            QCOMPARE(slot->ring(), !slot->dimmed());
        // Up doesn't move the stage along its titles, so this shows that a key ends touch mode
        // even when the index stays the same.
        rig.key(Qt::Key_Up);
        QVERIFY(!stage->touch());
        stage->setFocus();
        StageRig::settle();
        QVERIFY(stage->focused());
        QCOMPARE(stage->titleText()->colour(), QRgb(0xFFF2F4F7));
        QCOMPARE(stage->titleText()->objectName(), QStringLiteral("cabinet-stage-title"));

        // One title: no touch mode.
        StageRig one;
        CabinetStage *single = one.build(QStringLiteral("flip"), stageTitles(1));
        // The same two events serve again: both rigs are 1280 by 720 and the stage fills the
        // window, so the point is the middle of this stage too.
        QApplication::sendEvent(single, &press);
        QApplication::sendEvent(single, &release);
        StageRig::settle();
        QVERIFY(!single->touch());
    }

    // A mouse drag across the covers steps once per 56 units and opens nothing; a tap on the
    // current cover opens it, one on a neighbour as drawn moves there.
    void dragAndTapTheCovers()
    {
        StageRig rig;
        CabinetStage *stage = rig.build(QStringLiteral("flip"), stageTitles(6), 0);
        // Finds a title by its key and gives the middle of its case as drawn, after the turn and
        // the scaling, which is not the middle of the slot widget. A title without a slot gives
        // (-1, -1), outside the stage.
        const auto shown = [stage](int n) {
            for (CabinetStageSlot *slot : stage->slotsShown())
                if (slot->cover()->item().key() == stageTitle(n).key())
                    return slot->shownCase().boundingRect().center().toPoint();
            return QPoint(-1, -1);
        };
        // Kept for the whole drag. The covers move under the pointer while it lasts, so asking
        // again would give a different start.
        const QPoint from = shown(1);
        QVERIFY(stage->rect().contains(from));
        QTest::mousePress(stage, Qt::LeftButton, {}, from);
        // Sent as fourteen small moves because one large update steps only once. 130 units hold
        // two steps of 56 with 18 over, so the drag ends on index 2 and not 1.
        for (int x = 0; x <= 130; x += 10)
            QTest::mouseMove(stage, from - QPoint(x, 0));
        QTest::mouseRelease(stage, Qt::LeftButton, {}, from - QPoint(130, 0));
        StageRig::settle();
        QCOMPARE(stage->at(), 2);
        QVERIFY(rig.opened.isEmpty());
        QTest::mouseClick(stage, Qt::LeftButton, {}, shown(3));
        StageRig::settle();
        QCOMPARE(rig.opened, QStringList{stageTitle(3).key()});
        // Title 3 is current here, so title 4 is its right-hand neighbour: the tap moves the index
        // from 2 to 3.
        QTest::mouseClick(stage, Qt::LeftButton, {}, shown(4));
        StageRig::settle();
        QCOMPARE(stage->at(), 3);
        // The next but one, drawn small beside it, is hit where it shows.
        QTest::mouseClick(stage, Qt::LeftButton, {}, shown(6) + QPoint(4, 0));
        StageRig::settle();
        // Title 6 is two places from title 4, and one tap goes the whole way to index 5, not one
        // step towards it.
        QCOMPARE(stage->at(), 5);
    }

    void flipRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("gaps");
        QTest::newRow("1280x520: five slots") << QSize(1280, 520) << 2 << 254.56 << 5 << 0;
        QTest::newRow("700x520: three slots") << QSize(700, 520) << 2 << 238.0 << 3 << 0;
        // Five slots around index 0 cover -2 to 2. The two places before the first title stay in
        // the layout as gaps, which keeps the current cover in the middle.
        QTest::newRow("first title: gaps before it") << QSize(1280, 520) << 0 << 254.56 << 5 << 2;
        QTest::newRow("last title: a gap after it") << QSize(700, 520) << 5 << 238.0 << 3 << 1;
    }
    void flipRow()
    {
        QFETCH(QSize, size);
        QFETCH(int, index);
        QFETCH(double, width);
        QFETCH(int, made);
        QFETCH(int, gaps);
        // Worked out without any widget first, for six titles at scale 1. A wrong number here
        // points at the layout, a failure further down at the way the stage uses it.
        const FlipLayout f = FlipLayout::of(QSizeF(size), cabinetStageFoot(false, 1), index, 6, 1);
        QVERIFY2(near(f.coverWidth, width), qPrintable(QString::number(f.coverWidth)));
        QCOMPARE(int(f.covers.size()), made);
        QCOMPARE(int(std::count_if(f.covers.begin(), f.covers.end(), [](const FlipLayout::Slot &s) { return s.gap; })), gaps);

        // Built: the current cover in the middle whatever the gaps, its neighbours dimmed and turned.
        StageRig rig(size);
        CabinetStage *stage = rig.build(QStringLiteral("flip"), stageTitles(6), index);
        const QList<CabinetStageSlot *> shown = stage->slotsShown();
        // A gap takes up a place in the layout but gets no slot widget: with the first title
        // current, 5 places less 2 gaps make 3 slots.
        QCOMPARE(int(shown.size()), made - gaps);
        for (CabinetStageSlot *slot : shown) {
            const bool current = slot->cover()->item().key() == stageTitle(index + 1).key();
            QCOMPARE(slot->dimmed(), !current);
            // The cover widgets all have the full width, 254.56 rounded to 255. The neighbours
            // look smaller only through the transform they are drawn with, which is why the drawn
            // case is measured separately.
            QCOMPARE(slot->cover()->width(), qRound(width));
            const QRectF drawn = slot->shownCase().boundingRect();
            if (current) {
                QVERIFY(std::abs(drawn.center().x() - size.width() / 2) <= 1);
                QVERIFY(std::abs(drawn.width() - width) <= 1);
            } else {
                // A neighbour is scaled to 0.62 and then turned, which narrows it further, so for
                // a cover of 254.56 it stays under about 158 pixels. The extra 1 allows for
                // rounding.
                QVERIFY(drawn.width() < 0.62 * width + 1);
            }
        }
        QVERIFY(stage->roomLayer()->painter().lamp && stage->roomLayer()->painter().lamp->spot);
        QCOMPARE(stage->roomLayer()->painter().skin, rig.in.skin);
    }

    // The turned covers: the perspective entry and ±0.7 radians.
    void coverTurn()
    {
        const QMatrix4x4 m = cabinetTurn(0.0012, 0.7);
        // The turn comes before the perspective, so the entry is scaled by the cosine of the
        // angle: 0.0012 × cos 0.7 is about 0.00092. In the opposite order the bare 0.0012 would
        // stand here.
        QCOMPARE(m(3, 2), 0.0012f * std::cos(0.7f) + 0.0f);
        // A cover left of the current one turns its inner (right) edge towards the viewer.
        const QTransform t = cabinetTurnAbout(m, QPointF(100, 150));
        // The corners of a 200 by 300 picture turned about its middle. Both side edges start 300
        // long, so the one that comes out longer is the one nearer to the viewer.
        const QPointF topLeft = t.map(QPointF(0, 0)), bottomLeft = t.map(QPointF(0, 300));
        const QPointF topRight = t.map(QPointF(200, 0)), bottomRight = t.map(QPointF(200, 300));
        QVERIFY((bottomLeft.y() - topLeft.y()) < (bottomRight.y() - topRight.y()));
    }

    // A turned drawing is what the painter's smooth, antialiased projective draw of the picture
    // makes, but for resampling at the fringes: turned covers at both pixel ratios, a box face
    // tilted about both axes, a ghost's opacity, a part clipped to a polygon and a picture over
    // what is there. A turn that puts the picture behind the eye draws nothing.
    void turnedDrawing_data()
    {
        QTest::addColumn<QTransform>("turn");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<bool>("over");
        const auto about = [](const QMatrix4x4 &m, double scale) {
            // QTransform products apply from left to right: the picture is scaled first and then
            // turned about (200, 300), which is the middle of the 400 by 600 picture at scale 1.
            return QTransform::fromScale(scale, scale) * cabinetTurnAbout(m, QPointF(200, 300));
        };
        QMatrix4x4 side = cabinetTurn(0.0012, 0.7);
        side.scale(0.62f, 0.62f);
        QMatrix4x4 box;
        // The perspective goes in before the rotations because QMatrix4x4 multiplies each new one
        // on the right. A point is therefore turned by 140 degrees, then tilted by -8, and only
        // then put in perspective. Past 90 degrees the picture is seen mirrored, from behind.
        box(3, 2) = 0.0013f;
        box.rotate(-8, 1, 0, 0);
        box.rotate(140, 0, 1, 0);
        QTest::newRow("cover left") << about(side, 1) << 1.0 << false << false;
        QTest::newRow("cover right at 2") << about(cabinetTurn(0.0012, -0.7), 0.5) * QTransform::fromScale(2, 2) << 1.0 << false << false;
        QTest::newRow("box face") << about(box, 1) << 1.0 << false << true;
        QTest::newRow("ghost") << about(cabinetTurn(0.0013, 0.55), 1) << 0.86 << false << true;
        QTest::newRow("clipped") << about(side, 1) << 1.0 << true << false;
        // A plain shift with no perspective, so the drawing also has to be right when w is 1
        // everywhere.
        QTest::newRow("straight") << QTransform::fromTranslate(20, 10) << 1.0 << false << true;
    }

    void turnedDrawing()
    {
        QFETCH(QTransform, turn);
        QFETCH(double, opacity);
        QFETCH(bool, clipped);
        QFETCH(bool, over);
        // Red and green ramps with a blue chequer of 40 pixel squares: neighbouring places differ
        // in colour, so a picture sampled from the wrong place shows up as a difference. It is
        // opaque, which leaves opacity to the draw call.
        QImage picture(400, 600, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba((x * 5) & 255, (y * 3) & 255, ((x / 40 + y / 40) % 2) * 255, 255));
        QImage under(460, 660, QImage::Format_ARGB32_Premultiplied);
        under.fill(over ? QColor(30, 90, 160) : QColor(Qt::transparent));
        const QPolygonF within({QPointF(60, 40), QPointF(300, 80), QPointF(260, 500), QPointF(40, 420)});

        QImage warped = under;
        // The source is made once and drawn from twice, here and for the turn behind the eye, so a
        // draw must not change it.
        const CabinetWarpSource source(picture);
        QCOMPARE(source.size(), picture.size());
        source.draw(warped, turn, opacity, warped.rect(), clipped ? std::optional<QPolygonF>(within) : std::nullopt);
        QImage painted = under;
        {
            QPainter p(&painted);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::Antialiasing);
            if (clipped) {
                QPainterPath clip;
                clip.addPolygon(within);
                // Set before the transform, while the painter still works in plain target pixels.
                // The polygon given to the warp is in target pixels as well; after setTransform
                // the clip would be turned along with the picture.
                p.setClipPath(clip);
            }
            p.setOpacity(opacity);
            p.setTransform(turn);
            p.drawImage(QPointF(), picture);
        }
        int off = 0, drawn = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb a = warped.pixel(x, y), b = painted.pixel(x, y);
                // Counts the pixels that the painter changed, not the whole image. The limit of
                // one in fifty is taken from this, so a large untouched border can't hide a bad
                // drawing.
                drawn += b != under.pixel(x, y);
                off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                                 std::abs(qAlpha(a) - qAlpha(b))}) > 24;
            }
        // Makes sure that the turned picture covers a fair part of the target; with next to
        // nothing drawn, the comparison below would say little.
        QVERIFY(drawn > 20000);
        QVERIFY2(off < drawn / 50, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(drawn)));

        QMatrix4x4 behind;
        // Here w is 1 - 0.01x: it reaches 0 at x = 100 and is -3 at the right edge. The whole
        // picture is left out, including the strip left of 100 that is still in front of the eye.
        behind(3, 0) = -0.01f; // w falls below 0 across the picture
        QImage nothing = under;
        source.draw(nothing, behind.toTransform(), 1, nothing.rect());
        QCOMPARE(nothing, under);
    }

    void facts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("year");
        QTest::addColumn<std::optional<double>>("rating");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year and rating") << "Heat" << std::optional<QString>("1999") << std::optional<double>(7.4) << "1999  ·  ★ 7.4  ·  3 of 40";
        // A rating of 0 counts as no rating, and its separator goes with it, so no empty place is
        // left between the dots.
        QTest::newRow("rating 0 leaves the star out") << "Heat" << std::optional<QString>("1999") << std::optional<double>(0) << "1999  ·  3 of 40";
        QTest::newRow("no year, no rating") << "Heat" << std::optional<QString>() << std::optional<double>() << "3 of 40";
        // With no year given, the one in brackets at the end of the name is used. The rating is
        // written with one decimal, so 8 reads as 8.0.
        QTest::newRow("the year in the name") << "Heat (1995)" << std::optional<QString>() << std::optional<double>(8) << "1995  ·  ★ 8.0  ·  3 of 40";
    }
    void facts()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, year);
        QFETCH(std::optional<double>, rating);
        QFETCH(QString, expected);
        StageRig rig;
        QList<MediaItem> items = stageTitles(40);
        // Takes the place of the third of forty titles, which is where "3 of 40" comes from: the
        // index counts from 0 and the line from 1.
        items[2] = MediaItem({.id = QStringLiteral("x"), .kind = MediaKind::movie, .name = name, .rating = rating, .year = year});
        CabinetStage *stage = rig.build(QStringLiteral("flip"), items, 2);
        QCOMPARE(stage->factsText()->text(), expected);
        QCOMPARE(stage->factsText()->colour(), QRgb(kCabinetFlipAccent));
        QCOMPARE(stage->titleText()->text(), cleanTitle(name).title);
        QCOMPARE(stage->accessibleName(), cleanTitle(name).title);
    }

    // The about line: the plot, else the known overview; never beside the centre unit.
    void aboutLine()
    {
        StageRig rig(QSize(1280, 720));
        QList<MediaItem> items = stageTitles(3);
        TmdbInfo info;
        // The spaces at both ends are there on purpose: the line shown has to come out trimmed.
        info.overview = QStringLiteral("  A crew plans one last job.  ");
        // Saved before the stage is built, so the overview is already known when the title becomes
        // current and the line doesn't have to wait for the rest and its fetch.
        rig.metadata->save(items[1], info);
        CabinetStage *stage = rig.build(QStringLiteral("flip"), items, 0);
        QVERIFY(!stage->aboutText() || !stage->aboutText()->isVisible());
        rig.key(Qt::Key_Right);
        QVERIFY(stage->aboutText());
        QCOMPARE(stage->aboutText()->text(), QStringLiteral("A crew plans one last job."));
        QCOMPARE(stage->aboutText()->objectName(), QStringLiteral("cabinet-about"));
        // One size is just too low and the other just too narrow, each with the other side ample,
        // so each limit is checked by itself.
        QVERIFY(!stage->aboutShown(QSizeF(1280, 399)));
        QVERIFY(!stage->aboutShown(QSizeF(299, 720)));
        // The same window size showed the line in the rig above, so what hides it here is the Down
        // callback and not a lack of room.
        StageRig beside;
        CabinetStage *withDown = beside.build(QStringLiteral("flip"), items, 1, true);
        QVERIFY(!withDown->aboutShown(QSizeF(1280, 720)));
    }

    // The hologram's values at the sizes the layout is known for.
    void holoNumbers()
    {
        const CabinetScene scene = stageScene();
        const double foot = cabinetStageFoot(false, 1);
        // The foot is added to the height so that exactly 700 is left for the room, which keeps it
        // out of the numbers below.
        const HoloLayout wide = HoloLayout::of(QSizeF(1600, 700 + foot), foot, scene);
        QCOMPARE(wide.L, 700.0);
        QVERIFY(!wide.isShort);
        QVERIFY(near(wide.padCentre.x(), 800) && near(wide.padCentre.y(), 574));
        QVERIFY(near(wide.padRadius, 272));
        QVERIFY(near(wide.padTop, 492.4));
        // The box keeps fixed proportions: 273 is 0.39 of the height of 700, the width is two
        // thirds of that, 182, and the depth is 0.17 of the width, 30.94.
        QVERIFY(near(wide.bh, 273) && near(wide.bw, 182) && near(wide.bd, 30.94));
        // The box floats above the pad by 0.18 of its own height: 492.4 - 273 / 2 - 0.18 × 273 =
        // 306.76. The narrow stage below follows the same sum: 525 - 125 - 45 = 355.
        QVERIFY(near(wide.boxCentreY, 306.76));
        QVERIFY(wide.ghosts);
        QVERIFY(near(wide.ghost(-1).width(), 105.56));
        QVERIFY(near(wide.ghost(-1).top(), 334.06));
        // The ghosts stand 196.56 either side of the middle, 1.08 box widths, and 52.78 is half of
        // a ghost's width.
        QVERIFY(near(wide.ghost(-1).left(), 800 - 196.56 - 52.78));
        QVERIFY(near(wide.ghost(1).left(), 800 + 196.56 - 52.78));
        QVERIFY(wide.at);
        QCOMPARE(wide.at->padCentreX, wide.padCentre.x());
        QCOMPARE(wide.accent, *scene.accent);

        const HoloLayout narrow = HoloLayout::of(QSizeF(500, 700 + foot), foot, scene);
        // The plate keeps 16:9 and fills the height, so it is 700 × 16 / 9 = 1244.44 wide. Centred
        // on 250 it runs 622.22 to each side, well past both edges of a 500 wide stage.
        QVERIFY(near(narrow.plate.left(), -372.22) && near(narrow.plate.right(), 872.22) && near(narrow.plate.bottom(), 700));
        QVERIFY(near(narrow.padCentre.x(), 250) && near(narrow.padCentre.y(), 588));
        QVERIFY(near(narrow.padRadius, 210));
        QVERIFY(near(narrow.padTop, 525));
        QVERIFY(near(narrow.bh, 250) && near(narrow.bw, 166.67));
        QVERIFY(!narrow.ghosts);
        QVERIFY(narrow.sideCovers);
        QVERIFY(near(narrow.sideWidth, 70));
        QVERIFY(near(narrow.boxCentreY, 355));

        // A short stage of 300: no footer, L = 300, bh = 0.58 × 300 before the caps.
        const HoloLayout shortStage = HoloLayout::of(QSizeF(1600, 300), foot, std::nullopt);
        QVERIFY(shortStage.isShort);
        QCOMPARE(shortStage.L, 300.0);
        QVERIFY(near(shortStage.bh, 174));
        // No scene: the box at (0, −0.25), bh = 0.56 L, the fallback accent, no placement.
        const HoloLayout bare = HoloLayout::of(QSizeF(1600, 700 + foot), foot, std::nullopt);
        QVERIFY(near(bare.bh, 0.56 * 700));
        QCOMPARE(bare.boxAlign, QPointF(0, -0.25));
        QCOMPARE(bare.accent, QRgb(0xFFFF3DBD));
        QVERIFY(!bare.at && !bare.ghosts && bare.sideCovers);
    }

    // The hologram built: neighbours at the ends, the back face's label, the back picture.
    void holoBuilt()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        // Has to come before the rig's build, which picks the scene and takes the hologram's
        // accent from it.
        CabinetScenes::setReady({stageScene()});
        StageRig rig(QSize(1600, 776));
        QList<MediaItem> items = stageTitles(3);
        items[1] = MediaItem({.id = QStringLiteral("s"), .kind = MediaKind::series, .name = QStringLiteral("A Series"),
                              .icon = QStringLiteral("asset:cabinet/room-walnut.webp")});
        TmdbInfo info;
        info.backdropPath = QStringLiteral("/back.jpg");
        // Filed under the second title's key. The stage starts on the first title, so the backdrop
        // is asked for only once the key press below has moved there.
        rig.metadata->save(items[1], info);
        CabinetStage *stage = rig.build(QStringLiteral("holo"), items, 0);
        QVERIFY(stage->turn());
        QVERIFY(stage->motionLayer(1) && stage->motionLayer(2));
        QCOMPARE(stage->slotsShown().size(), 1); // only the +1 neighbour at the first title
        QCOMPARE(stage->slotsShown().first()->look(), CabinetStageSlot::Look::ghost);
        QVERIFY(stage->backdrop()->room().moving);
        QCOMPARE(stage->lightLayer()->objectName(), QStringLiteral("cabinet-hologram-light"));
        QCOMPARE(stage->box()->objectName(), QStringLiteral("cabinet-hologram"));
        QVERIFY(stage->findChild<QWidget *>(QStringLiteral("cabinet-plate")));
        // The room's picture arrives through the event loop, so this polls for it; a plain check
        // could run too early.
        QTRY_VERIFY(!stage->backdrop()->picture().isNull());
        rig.key(Qt::Key_Right);
        QCOMPARE(stage->at(), 1);
        // The back picture is the known backdrop at w780; the front, the title's own icon.
        QCOMPARE(stage->findChildren<NetImage *>().size() >= 2, true);
        bool backdropAsked = false;
        for (NetImage *image : stage->box()->findChildren<NetImage *>())
            backdropAsked |= image->url().endsWith(QLatin1String("/w780/back.jpg"));
        QVERIFY(backdropAsked);
        rig.key(Qt::Key_Right);
        QCOMPARE(stage->slotsShown().size(), 1); // only the −1 neighbour at the last title
        // The turn: 9 seconds a round.
        const double before = stage->angle();
        animations.advance(225ms);
        // 225 ms is a fortieth of the 9 seconds, and 2π / 40 is π / 20. Adding 4π keeps the
        // difference positive if the angle has wrapped back to the start, as fmod would otherwise
        // give a negative rest.
        QVERIFY(near(std::fmod(stage->angle() - before + 4 * M_PI, 2 * M_PI), M_PI / 20, 0.01));
        QCOMPARE(stage->box()->angle(), stage->angle());
    }

    // The box's faces: the back face reads "FILM" for a film and "BOX SET" for a series; the
    // front band and the edge are the same for both. The back picture is the known backdrop,
    // else the title's own icon.
    void holoFaces()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        // Each kind gets a rig of its own, and the faces are returned as images, so they stay
        // valid after that rig is gone. The name is the same for both, which leaves the kind as
        // the only difference.
        const auto faces = [](MediaKind kind) {
            StageRig rig(QSize(1280, 720));
            const MediaItem item({.id = QStringLiteral("t"), .kind = kind, .name = QStringLiteral("Night Harbour")});
            CabinetStage *stage = rig.build(QStringLiteral("holo"), {item});
            return std::array<QImage, 3>{stage->box()->face(0).toImage(), stage->box()->face(1).toImage(),
                                         stage->box()->face(2).toImage()};
        };
        const std::array<QImage, 3> film = faces(MediaKind::movie), series = faces(MediaKind::series);
        QCOMPARE(film[0], series[0]);
        QCOMPARE(film[2], series[2]);
        QVERIFY(film[1] != series[1]);
        // How far the cyan label at the back face's top left reaches: "BOX SET" is the longer word.
        const auto labelEnd = [](const QImage &back) {
            const double u = Ui::scale();
            int end = 0;
            for (int y = int(10 * u); y < int(24 * u); ++y)
                for (int x = 0; x < back.width(); ++x) {
                    const QColor c = back.pixelColor(x, y);
                    if (c.green() > 120 && c.blue() > 120 && c.red() < 110)
                        end = std::max(end, x);
                }
            return end;
        };
        const int filmEnd = labelEnd(film[1]), seriesEnd = labelEnd(series[1]);
        // The first part rules out a label that wasn't found, which would measure 0. The second
        // asks for a clear gap of more than 10 pixels, so a difference in antialiasing alone isn't
        // enough.
        QVERIFY2(filmEnd > 20 && seriesEnd > filmEnd + 10, qPrintable(QStringLiteral("%1 %2").arg(filmEnd).arg(seriesEnd)));

        StageRig rig(QSize(1280, 720));
        QList<MediaItem> items{MediaItem({.id = QStringLiteral("a"), .kind = MediaKind::movie, .name = QStringLiteral("A"),
                                          .icon = QStringLiteral("asset:cabinet/room-walnut.webp")})};
        CabinetStage *stage = rig.build(QStringLiteral("holo"), items);
        QStringList asked;
        for (NetImage *image : stage->box()->findChildren<NetImage *>())
            asked << image->url();
        // No metadata was saved for this title, so there is no backdrop to prefer and both
        // pictures fall back to the same address.
        QCOMPARE(asked, QStringList(2, *items[0].icon())); // front and back: the icon
        // Taken before the pictures are waited for, as the reference for the last check.
        const QImage edge = stage->box()->face(2).toImage();
        QTRY_VERIFY(stage->box()->hasFrontPicture() && stage->box()->hasBackPicture());
        // The pictures show on their faces once in; the edge is left as it was.
        const auto frontAt = [stage] {
            const QImage front = stage->box()->face(0).toImage();
            return front.pixelColor(front.width() / 4, front.height() * 3 / 4);
        };
        // Polled because the face is drawn anew after the picture arrives. The sample, a quarter
        // across and three quarters down, has to move away from the dark colour given here.
        QTRY_VERIFY(!Screenshots::near(frontAt(), QColor::fromRgba(0xFF14212B), 30));
        QCOMPARE(stage->box()->face(2).toImage(), edge);
    }

    // The box drawn as it turns matches its four faces painted back to front, whole: the faces
    // turned away, drawn only through the edge, change nothing but fringes (some 2 % of the
    // pixels differ by resampling alone; a face left out shows as 10 %).
    void holoBoxFaces()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        QList<MediaItem> items{MediaItem({.id = QStringLiteral("a"), .kind = MediaKind::series, .name = QStringLiteral("A Long Night"),
                                          .icon = QStringLiteral("asset:cabinet/room-walnut.webp")}),
                               stageTitle(2)};
        // The first title has a picture to load and the second has none, so the box is checked
        // with and without one.
        for (const int at : {0, 1}) {
            StageRig rig(QSize(1280, 720));
            CabinetStage *stage = rig.build(QStringLiteral("holo"), items, at);
            HoloBox *box = stage->box();
            if (at == 0)
                QTRY_VERIFY(box->hasFrontPicture());
            // The angles fall two to each combination of signs of cosine and sine, so each pair of
            // facing sides, front or back with left or right, is seen twice.
            for (const double angle : {-0.6, 0.3, 1.2, 2.0, 2.9, 3.6, 4.4, 5.5}) {
                box->setPose(angle, 0.3);
                QImage shown(box->size(), QImage::Format_ARGB32_Premultiplied);
                shown.fill(Qt::transparent);
                // The empty flags leave out the window background and the child widgets that
                // render draws by default. What remains is the box's own painting over transparent
                // pixels.
                box->render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
                QImage whole(shown.size(), QImage::Format_ARGB32_Premultiplied);
                whole.fill(Qt::transparent);
                {
                    QPainter p(&whole);
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    p.setRenderHint(QPainter::Antialiasing);
                    // The sign of the cosine tells whether the front faces the viewer, and the
                    // sign of the sine does the same for the right edge.
                    const bool front = std::cos(angle) >= 0, right = std::sin(angle) >= 0;
                    // The two faces turned away come first and the two facing the viewer last, so
                    // the near ones cover the far ones. At 0.3 the order is 1, 3, 2, 0; at 2.0,
                    // where the cosine is negative, it is 0, 3, 2, 1.
                    for (const int face : {front ? 1 : 0, right ? 3 : 2, right ? 2 : 3, front ? 0 : 1}) {
                        // Both edges share picture 2; they differ only in their transform.
                        const QPixmap picture = box->face(face >= 2 ? 2 : face);
                        const double w = picture.width() / picture.devicePixelRatio();
                        const double h = picture.height() / picture.devicePixelRatio();
                        p.setTransform(box->faceTransform(face));
                        // Centred on the origin, because the face transforms turn about the middle
                        // of a face. The size is in logical units, so a picture kept at a higher
                        // pixel ratio doesn't come out too large.
                        p.drawPixmap(QRectF(-w / 2, -h / 2, w, h), picture, QRectF(picture.rect()));
                    }
                }
                int off = 0, drawn = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x) {
                        const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
                        drawn += qAlpha(b) > 0;
                        off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                                         std::abs(qAlpha(a) - qAlpha(b))}) > 24;
                    }
                QVERIFY(drawn > 10000);
                // One in 25 is 4 percent, between the 2 percent that resampling costs and the 10
                // percent of a missing face. A change to the drawing that raises the first figure
                // leaves little room.
                QVERIFY2(off < drawn / 25, qPrintable(QStringLiteral("angle %1: %2 of %3").arg(angle).arg(off).arg(drawn)));
            }
        }
    }

    // A stage 300 high is short: no footer; the arrows at the middle of the sides and the caption
    // on a plate at the bottom start corner, over the room.
    void holoShort()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        StageRig rig(QSize(1280, 300));
        CabinetStage *stage = rig.build(QStringLiteral("holo"), stageTitles(5), 2);
        const double u = Ui::scale();
        QWidget *plate = stage->captionPlate();
        QVERIFY(plate && plate->isVisible());
        QVERIFY(std::abs(plate->x() - 8 * u) <= 1);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the + 1. The same goes for right() in the arrow check below.
        QVERIFY(std::abs(plate->geometry().bottom() + 1 - (300 - 8 * u)) <= 1);
        QVERIFY(plate->width() <= 0.34 * 1280 + 1);
        QVERIFY(plate->geometry().contains(stage->titleText()->geometry()));
        QVERIFY(plate->geometry().contains(stage->factsText()->geometry()));
        QCOMPARE(stage->factsText()->colour(), QRgb(0xFF3DF2FF));
        for (const bool next : {false, true}) {
            // The middle of the height is 150 because a short stage has no footer to take anything
            // off the 300.
            const QRect arrow = stage->arrow(next)->geometry();
            QVERIFY(std::abs(arrow.center().y() - 150) <= 1);
            QVERIFY(next ? std::abs(arrow.right() + 1 - (1280 - 8 * u)) <= 1 : std::abs(arrow.left() - 8 * u) <= 1);
        }
        QVERIFY(!stage->aboutText());
        // The room fills the whole height; the box is 0.58 × 300 high.
        QCOMPARE(stage->backdrop()->room().boxHeight, 0.58 * 300);
        QVERIFY(!stage->backdrop()->look().lineY);
    }

    // Calm: no turn, the box at −0.6 radians, no motion layers, OK opens at once.
    void calm()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        // Set before the stage is built, so the first build already has to come out calm; the
        // change while it is running is tested further down.
        motion.set(true);
        CabinetScenes::setReady({stageScene()});
        StageRig rig(QSize(1600, 776));
        CabinetStage *stage = rig.build(QStringLiteral("holo"), stageTitles(3), 1);
        QVERIFY(!stage->turn());
        QCOMPARE(stage->angle(), -0.6);
        QCOMPARE(stage->box()->angle(), -0.6);
        QVERIFY(!stage->motionLayer(1) && !stage->motionLayer(2));
        QVERIFY(!stage->backdrop()->room().moving);
        QVERIFY(!stage->lightLayer()->scene().moving);
        rig.key(Qt::Key_Return);
        // Neither clock has moved since the key press, so the title can't have opened at the end
        // of an animation.
        QCOMPARE(rig.opened.size(), 1);
        // Motion allowed again: the turn starts, with its layers.
        motion.set(false);
        StageRig::settle();
        QVERIFY(stage->turn());
        QVERIFY(stage->motionLayer(1));
        // The flip style never turns.
        rig.in.style = QStringLiteral("flip");
        // The style changes on the same widget, so the turn left over from the hologram has to be
        // dropped and not merely left unstarted.
        stage->setInputs(rig.in);
        QVERIFY(!stage->turn());
    }

    // The launch: two extra turns, growing to 1.22, and back after the title has opened.
    void launch()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        StageRig rig(QSize(480, 400));
        CabinetStage *stage = rig.build(QStringLiteral("holo"), stageTitles(3), 0);
        rig.key(Qt::Key_Return);
        animations.advance(300ms);
        QVERIFY(stage->launching());
        QVERIFY(stage->eased() > 0 && stage->eased() < 0.5); // easing in
        QVERIFY(rig.opened.isEmpty());
        QVERIFY(stage->box()->eased() > 0);
        // A tap on the box during the launch does nothing more.
        QTest::mouseClick(stage->box(), Qt::LeftButton, {}, stage->box()->rect().center());
        // 650 ms in all. The title has opened by then and the growth is already back at 0, so a
        // stage returned to later shows the box at its normal size.
        animations.advance(350ms);
        StageRig::settle();
        QCOMPARE(rig.opened, QStringList{stageTitle(1).key()});
        QVERIFY(!stage->launching());
        QCOMPARE(stage->eased(), 0.0);
        QCOMPARE(stage->box()->eased(), 0.0);
        animations.advance(100ms);
        // The further 100 ms would bring out a late second opening, for instance one queued by the
        // tap during the launch.
        QCOMPARE(rig.opened.size(), 1);
    }

    // What the window shows after steps, a change of the focus ring and turn frames is what a
    // fresh picture of the stage shows: the repaints of what moved and the kept turned drawings
    // of the covers leave nothing stale.
    void repaintsLeaveNothingStale()
    {
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        for (const bool holo : {false, true}) {
            CabinetScenes::setReady(holo ? QList<CabinetScene>{stageScene(CabinetScene::Projector::pad, false)} : QList<CabinetScene>{});
            StageRig rig(QSize(1280, 720));
            CabinetStage *stage = rig.build(holo ? QStringLiteral("holo") : QStringLiteral("flip"), stageTitles(9), 3);
            stage->setFocus();
            // Half a percent of the stage, 4608 pixels at 1280 by 720. A cover left in its old
            // place takes up far more than that.
            const int limit = stage->width() * stage->height() / 200;
            // Rules out the -1 of an unreadable window once, up front; without it the comparisons
            // below would pass and prove nothing.
            QVERIFY(stalePixels(stage) >= 0);
            // Goes from index 3 to 4, 5 and back to 4, so covers are drawn again after having been
            // current, which is where a kept drawing could be out of date.
            for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
                rig.key(key);
                const int stale = stalePixels(stage);
                QVERIFY2(stale <= limit, qPrintable(QStringLiteral("holo %1 after a step: %2").arg(holo).arg(stale)));
            }
            // The current cover loses its ring, and gets it back, on screen.
            const auto ringShown = [stage] {
                for (CabinetStageSlot *slot : stage->slotsShown()) {
                    if (slot->dimmed())
                        continue;
                    // One unit in from the left edge of the current cover and halfway down, which
                    // lies on the ring. The current cover is drawn unscaled, so its widget
                    // position is also its place on screen.
                    const QPoint at = slot->mapTo(stage, slot->cover()->geometry().topLeft()
                                                             + QPoint(int(Ui::u(1)), slot->cover()->height() / 2));
                    return Screenshots::near(shownOnScreen(stage).pixelColor(at), QColor::fromRgba(kCabinetFlipAccent), 70);
                }
                // Without a current cover there is no ring to find, so the checks that expect one
                // fail instead of passing by chance.
                return false;
            };
            if (!holo)
                QVERIFY(ringShown());
            stage->clearFocus();
            QVERIFY2(stalePixels(stage) <= limit, qPrintable(QStringLiteral("holo %1 unfocused").arg(holo)));
            if (!holo)
                QVERIFY(!ringShown());
            stage->setFocus();
            QVERIFY2(stalePixels(stage) <= limit, qPrintable(QStringLiteral("holo %1 focused").arg(holo)));
            if (!holo)
                QVERIFY(ringShown());
            if (holo) {
                // Each frame turns the box by 700 / 9000 of a round, 28 degrees, and the four
                // together by 112, so different faces come into view and the old outline has to be
                // cleared each time.
                for (int i = 0; i < 4; ++i) {
                    animations.advance(700ms);
                    const int stale = stalePixels(stage);
                    QVERIFY2(stale <= limit, qPrintable(QStringLiteral("turn frame %1: %2").arg(i).arg(stale)));
                }
            }
        }
    }

    // No titles: the note, and keys pass on.
    void empty()
    {
        StageRig rig;
        CabinetStage *stage = rig.build(QStringLiteral("flip"), {});
        // The rig does set an Up callback, so the key is refused because there are no titles and
        // not for want of someone to call.
        QVERIFY(!rig.key(Qt::Key_Up));
        QVERIFY(!rig.key(Qt::Key_Return));
        QVERIFY(stage->slotsShown().isEmpty());
        QCOMPARE(stage->accessibleName(), QString());
        // Called directly, past the key handler that already refuses. Both have to return on an
        // empty list before they look up the title at the index.
        stage->open();
        stage->tap(0);
        QVERIFY(rig.opened.isEmpty());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header; without it the class's meta-object code wouldn't be built and linking
// would fail.
LURO_TEST(TestCabinetStage)
#include "tst_cabinet_stage.moc"
