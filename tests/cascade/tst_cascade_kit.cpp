/*
 * Checks the look and layout of the cascade kit without a running screen. Connector tests go from
 * pure geometry (two rectangles in, a path and two dots out), through the measuring of real
 * widgets on a stage, to pixels painted into an image. The remaining tests read values straight
 * from the style functions, the button looks, the information labels and the step trail. They
 * share no state: each test builds its own objects.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_information.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The first line of a link's path ends at (m - r, y1): the corner radius is m - that x.
qreal cornerOf(const ConnectorGeometry &g)
{
    // Element 0 is the path's starting point and element 1 the end of its first line, so the
    // corner starts at element 1. With a link from x 100 to x 200 whose ends are 10 apart in
    // height, m is 150, element 1 lies at x 145 and the radius is 5.
    const QPainterPath::Element first = g.path.elementAt(0);
    const QPainterPath::Element second = g.path.elementAt(1);
    Q_UNUSED(first);
    return second.x;
}

} // namespace

// Qt Test runs the private slots as tests and fills a test's table from the slot of the same name
// ending in _data. Where a test has an Environment it is declared first, so that it is destroyed
// last, after the widgets that were built under it.
class CascadeKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectorGeometry_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QRectF>("to");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<qreal>("radius");  // -1: a straight line

        // Rows 100 apart, centres at y 20 and 20.
        QTest::newRow("same height: straight") << QRectF(0, 0, 100, 40) << QRectF(200, 0.5, 100, 40) << true << -1.0;
        // The expected radii follow the smallest of three limits: half the height difference, half
        // the gap less 0.5, and 9. Here half of 1.5 gives 0.75; with a gap of 10 the second limit
        // wins, 5 - 0.5 = 4.5.
        QTest::newRow("1.5 apart: an elbow") << QRectF(0, 0, 100, 40) << QRectF(200, 1.5, 100, 40) << true << 0.75;
        QTest::newRow("10 apart: radius 5") << QRectF(0, 0, 100, 40) << QRectF(200, 10, 100, 40) << true << 5.0;
        QTest::newRow("gap 19, 18 apart: full 9") << QRectF(0, 0, 100, 40) << QRectF(119, 18, 100, 40) << true << 9.0;
        QTest::newRow("gap 10: radius 4.5") << QRectF(0, 0, 100, 40) << QRectF(110, 60, 100, 40) << true << 4.5;
        // Half of the 0.5 gap less 0.5 would be negative, so the radius stops at 0 and the corners
        // are square.
        QTest::newRow("closer than 1: square") << QRectF(0, 0, 100, 40) << QRectF(100.5, 60, 100, 40) << true << 0.0;
        QTest::newRow("target to the left: skipped") << QRectF(200, 0, 100, 40) << QRectF(0, 60, 100, 40) << false << -1.0;
        // A gap of exactly 0 counts as no gap: neither a path nor dots come out.
        QTest::newRow("touching: skipped") << QRectF(0, 0, 100, 40) << QRectF(100, 60, 100, 40) << false << -1.0;
    }
    void connectorGeometry()
    {
        QFETCH(QRectF, from);
        QFETCH(QRectF, to);
        QFETCH(bool, drawn);
        QFETCH(qreal, radius);
        const ConnectorGeometry g = ConnectorGeometry::of({ConnectorLink{from, to}});
        QCOMPARE(!g.path.isEmpty(), drawn);
        if (!drawn) {
            QVERIFY(g.dots.isEmpty());
            return;
        }
        QCOMPARE(g.dots, (QList<QPointF>{QPointF(from.right(), from.center().y()), QPointF(to.left(), to.center().y())}));
        const QPainterPath::Element last = g.path.elementAt(g.path.elementCount() - 1);
        QCOMPARE(QPointF(last.x, last.y), QPointF(to.left(), to.center().y()));
        // The -1 in the table is a marker, not a radius. A straight link has just a start and an
        // end element, so there is no corner to measure.
        if (radius < 0) {
            QCOMPARE(g.path.elementCount(), 2); // one straight line
        } else {
            const qreal m = (from.right() + to.left()) / 2;
            QCOMPARE(m - cornerOf(g), radius);
        }
    }

    void connectorMeasuresTheShownColumnsOnly()
    {
        KitTest::Environment env;
        QWidget stage;
        stage.resize(900, 400);
        auto *a = new QWidget(&stage);
        auto *b = new QWidget(&stage);
        auto *panel = new QWidget(&stage);
        a->setGeometry(10, 10, 200, 60);
        b->setGeometry(300, 100, 200, 60);
        panel->setGeometry(600, 20, 250, 140);
        ConnectorAnchors anchors;
        anchors.setStage(&stage);
        anchors.setPanel(panel);
        // The spy is set before the first measure so that its count covers every call: nothing
        // while the stage is hidden, 1 for the two links, still 1 for the repeat, 2 when the
        // panel's link goes and 3 when the list empties.
        QSignalSpy changed(&anchors, &ConnectorAnchors::linksChanged);

        anchors.measure(a, true, b);
        QCOMPARE(anchors.links(), QList<ConnectorLink>{}); // the stage is not shown yet
        stage.show();
        anchors.measure(a, true, b);
        QCOMPARE(anchors.links().size(), 2);
        QCOMPARE(anchors.links().at(1).to, QRectF(600, 20, 250, 140));
        anchors.measure(a, true, b);
        QCOMPARE(changed.count(), 1); // an unchanged layout wakes nobody
        anchors.measure(a, false, b);
        QCOMPARE(anchors.links(), (QList<ConnectorLink>{ConnectorLink{QRectF(10, 10, 200, 60), QRectF(300, 100, 200, 60)}}));
        anchors.measure(a, true, nullptr); // no highlighted channel row: no curve at all
        QVERIFY(anchors.links().isEmpty());
        QCOMPARE(changed.count(), 3);
    }

    void connectorPaintsTheAccentAndLetsClicksThrough()
    {
        KitTest::Environment env;
        QWidget stage;
        stage.resize(400, 200);
        ConnectorAnchors anchors;
        anchors.setStage(&stage);
        CascadeConnector connector(&anchors, &stage);
        QVERIFY(connector.testAttribute(Qt::WA_TransparentForMouseEvents));
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        // The link runs from (100, 20) to (200, 120), so its vertical stroke stands at x = 150
        // between those heights. Pixel (150, 60) is on it, and (150, 5) is 15 above its upper end.
        ConnectorPainter{{ConnectorLink{QRectF(0, 0, 100, 40), QRectF(200, 100, 100, 40)}}}.paint(p, QSizeF(400, 200));
        p.end();
        QCOMPARE(image.pixelColor(150, 60).rgb(), Zodovad::accent().rgb()); // on the elbow's middle stroke
        QVERIFY(image.pixelColor(150, 5).rgb() == QColor(Qt::black).rgb()); // far from the line
    }

    // The glow kept for a link's shape is laid at the link's own place: the same link lower
    // down paints the same picture moved.
    void connectorGlowFollowsItsLink()
    {
        KitTest::Environment env;
        const auto paintAt = [](qreal dy) {
            QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            // The target is 41 high, which puts its centre on a half pixel. The shift of 37 is a
            // whole number, so both pictures are smoothed alike and can be compared exactly.
            ConnectorPainter{{ConnectorLink{QRectF(0, 10 + dy, 100, 40), QRectF(200, 110 + dy, 100, 41)}}}.paint(
                p, QSizeF(400, 300));
            return image;
        };
        const QImage high = paintAt(0);
        const QImage low = paintAt(37);
        // Rows 37 to 299 of the lower picture are held against rows 0 to 262 of the upper one, 263
        // rows each.
        QCOMPARE(low.copy(0, 37, 400, 263), high.copy(0, 0, 400, 263));
        // Without this check two pictures that both lack the glow would pass the comparison. The
        // pixel is 6 to the right of the stroke at x = 150.
        QVERIFY(high.pixelColor(156, 80).rgb() != QColor(Qt::black).rgb()); // the glow beside the stroke
    }

    void informationLabels()
    {
        KitTest::Environment env;
        QVERIFY(CascadeInformation{}.labels().isEmpty());
        // The inner braces are needed: with parentheses this would declare a function. A panel
        // without labels asks for no height.
        CascadeInformationPanel empty(CascadeInformation{});
        QCOMPARE(empty.heightForWidth(300), 0);
        const CascadeInformation one{true, true, true, 1, 1};
        QCOMPARE(one.labels(), (QStringList{"4K picture", "Surround sound", "Subtitles available", "1 season", "1 episode"}));
        const CascadeInformation many{false, false, false, 3, 24};
        QCOMPARE(many.labels(), (QStringList{"3 seasons", "24 episodes"}));
        // Zero seasons and an unknown episode count both give no label. The outer parentheses keep
        // the macro from splitting the braces at their commas.
        QCOMPARE((CascadeInformation{false, false, false, 0, std::nullopt}.labels()), QStringList{});
    }

    void buttonBorders()
    {
        KitTest::Environment env;
        using Kind = CascadeButtonKind;
        QCOMPARE(CascadeButton::lookOf(Kind::filled, false).border.width, 2.0);
        QCOMPARE(CascadeButton::lookOf(Kind::filled, true).border.width, 2.0);
        for (Kind kind : {Kind::accent, Kind::quiet}) {
            QCOMPARE(CascadeButton::lookOf(kind, false).border.width, 1.0);
            QCOMPARE(CascadeButton::lookOf(kind, true).border.width, 2.0);
            QCOMPARE(CascadeButton::lookOf(kind, true).border.color, Zodovad::accent());
        }
    }

    void accentIgnoresTheHighlightAndFlatDropsTheGlow()
    {
        KitTest::Environment env;
        // Red differs from the accent, so the row's border could not pass by chance if it followed
        // the highlight.
        env.theme().setHighlight(QColor(Qt::red));
        QCOMPARE(Zodovad::row(true, false).border.color, QColor::fromRgba(0xFF62E0D0));
        QCOMPARE(Zodovad::row(false, false).shadows.size(), size_t(0));
        QCOMPARE(Zodovad::row(false, true).shadows.size(), size_t(2));
        QVERIFY(!Zodovad::frame().shadows.empty());
        env.theme().setFlat(true);
        QVERIFY(Zodovad::glow().empty());
        QVERIFY(Zodovad::frame().shadows.empty());
        QCOMPARE(Zodovad::shell().shadows.size(), size_t(1)); // the shell's shadow is always drawn
    }

    void stepTrailKeys()
    {
        KitTest::Environment env;
        std::unique_ptr<QWidget> plain(Zodovad::steps({"Categories", "Channels", "Watch"}, 1, std::nullopt));
        QVERIFY(plain->findChild<QLabel *>("cascade-step-0"));
        QVERIFY(plain->findChild<QLabel *>("cascade-step-now"));
        // The current step is named "now" in place of its index, so looking it up by number finds
        // nothing. Its text counts from 1: index 1 reads as 2.
        QVERIFY(!plain->findChild<QLabel *>("cascade-step-1"));
        QCOMPARE(plain->findChild<QLabel *>("cascade-step-now")->text(), QStringLiteral("2 \u00b7 Channels"));
        QVERIFY(!plain->findChild<QLabel *>("cascade-steps-hint"));
        std::unique_ptr<QWidget> hinted(Zodovad::steps({"A", "B"}, 0, QStringLiteral("Left and Right move between them")));
        QVERIFY(hinted->findChild<QLabel *>("cascade-steps-hint"));
    }
};

// The moc include has to stay below the class, because a Q_OBJECT class declared in a .cpp file
// gets its generated code from there.
LURO_TEST(CascadeKitTest)
#include "tst_cascade_kit.moc"
