#include "cabinet_test_kit.h"

#include "support/kit_test.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/screens/cabinet/cabinet_painters.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QTest>

#include <cmath>

namespace {

const QSizeF kShelf(400, 260);
const QSizeF kCentre(420, 500);

QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

// A point on the circle about the picture's centre, `turn` of a clockwise turn from 3 o'clock.
QPoint onDisc(const QImage &image, double turn, double radiusFraction)
{
    const double R = image.width() / 2.0;
    const double a = turn * 2 * M_PI;
    return QPoint(int(R + std::cos(a) * R * radiusFraction), int(R + std::sin(a) * R * radiusFraction));
}

} // namespace

// The furniture painters rendered into pictures: what each skin shows, what stays the same from
// paint to paint, and when a new painter repaints.
class TestCabinetPainters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grainAndStarsPerSkin()
    {
        for (const CabinetSkin *s : CabinetSkin::all()) {
            const QImage left = painted(ShelfPainter{s, 0, true, 1}, kShelf);
            QCOMPARE(painted(ShelfPainter{s, 0, true, 1}, kShelf), left); // the same pattern every paint
            const QImage right = painted(ShelfPainter{s, 0, false, 1}, kShelf);
            const QImage below = painted(ShelfPainter{s, 1, true, 1}, kShelf);
            // Only patterned skins differ between bays and rows (their seeds differ).
            const bool patterned = s->grain || s->stars;
            QCOMPARE(left != right, patterned);
            QCOMPARE(left != below, patterned);
            // Grain and stars are drawn only where the skin says so.
            CabinetSkin plain = *s;
            plain.grain = plain.stars = false;
            QCOMPARE(painted(ShelfPainter{&plain, 0, true, 1}, kShelf) != left, patterned);
        }
    }

    void walnutInlay()
    {
        const QImage walnut = painted(ShelfPainter{&skinOf("walnut"), 0, true, 1}, kShelf);
        const QImage modern = painted(ShelfPainter{&skinOf("modern"), 0, true, 1}, kShelf);
        // The inlay's outer stroke (trim at 0.72) runs 18 in from the left, down the middle.
        const QColor stroke = at(walnut, 18, 120);
        const QColor inside = at(walnut, 30, 120);
        QVERIFY2(stroke.red() > inside.red() + 20, qPrintable(stroke.name() + inside.name()));
        const QColor plain = at(modern, 18, 120);
        const QColor plainInside = at(modern, 30, 120);
        QVERIFY(std::abs(plain.red() - plainInside.red()) < 25);
    }

    void shelfBoardAndLight()
    {
        const CabinetSkin &carbon = skinOf("carbon");
        const QImage shelf = painted(ShelfPainter{&carbon, 0, true, 1}, kShelf);
        // The lit front edge of the board, 14 up from the foot: edge mixed 18 % to white.
        QVERIFY(Screenshots::near(at(shelf, 200, kShelf.height() - 13), N3::mix(QColor::fromRgba(carbon.edge), Qt::white, 0.18), 6));
        // The light strip along the top in the skin's glow.
        QVERIFY(Screenshots::near(at(shelf, 200, 1), QColor::fromRgba(carbon.glow), 30));
        // Cyber's strip is the weak one.
        const QImage cyber = painted(ShelfPainter{&skinOf("cyber"), 0, true, 1}, kShelf);
        QVERIFY(at(cyber, 200, 1).green() < QColor::fromRgba(skinOf("cyber").glow).green() - 60);
    }

    void centreUnit_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("handles");
        QTest::newRow("no unit") << 0.0 << true;
        QTest::newRow("unit on a floor, handles") << 160.0 << true;
        QTest::newRow("unit without handles") << 160.0 << false;
        QTest::newRow("unit to the bottom") << 98.0 << true;
    }
    void centreUnit()
    {
        QFETCH(double, height);
        QFETCH(bool, handles);
        const CabinetSkin &walnut = skinOf("walnut");
        const QImage img = painted(CentrePainter{&walnut, height, 1, handles}, kCentre);
        QCOMPARE(painted(CentrePainter{&walnut, height, 1, handles}, kCentre), img);
        const double W = kCentre.width(), H = kCentre.height();
        const double T = H - height;
        const QColor metal = QColor::fromRgba(walnut.metal);
        const QColor lip = N3::mix(QColor::fromRgba(walnut.edge), Qt::white, 0.4);
        // The top slab and its lit strip are there with or without a unit.
        QVERIFY(Screenshots::near(at(img, W / 2, 16), N3::mix(QColor::fromRgba(walnut.glow), Qt::white, 0.35), 20));
        if (height <= 0) {
            // Nothing of the unit: the bottom rows are the darkened slat wall.
            QVERIFY(!Screenshots::near(at(img, W / 2, H - 2), lip, 30));
            QVERIFY(at(img, W / 2, H - 2).lightness() < 60);
            return;
        }
        QVERIFY2(Screenshots::near(at(img, W / 2, T + 0.5), lip, 30), qPrintable(at(img, W / 2, T + 0.5).name()));
        QCOMPARE(Screenshots::near(at(img, W / 6, T + 24), metal, 30), handles);
        const double foot = cabinetUnitFoot(height, 1);
        if (foot > 0) {
            // The gap under the unit and a foot at 7 % of the width.
            QVERIFY(Screenshots::near(at(img, W / 4, H - foot + 3), QColor::fromRgba(0xFF040404), 8));
            QVERIFY(at(img, 0.07 * W, H - foot + 3).lightness() > 60);
        } else {
            QVERIFY(Screenshots::near(at(img, W / 4, H - 1), N3::mix(QColor::fromRgba(walnut.unitTop), QColor::fromRgba(walnut.unitBottom), 1), 40));
        }
    }

    void cyberCentreHasNoSlats()
    {
        const QImage cyber = painted(CentrePainter{&skinOf("cyber"), 0, 1, true}, kCentre);
        // No slats are drawn (the picture lies beneath): the wall area stays see-through but
        // for the darkening and the weak glow.
        QVERIFY(at(cyber, kCentre.width() / 2, 200).alpha() < 200);
        const QImage carbon = painted(CentrePainter{&skinOf("carbon"), 0, 1, true}, kCentre);
        QCOMPARE(at(carbon, kCentre.width() / 2, 200).alpha(), 255);
    }

    void shouldRepaint()
    {
        const CabinetSkin &walnut = skinOf("walnut");
        const CabinetSkin copy = walnut; // equal values, another object
        const ShelfPainter shelf{&walnut, 0, true, 1};
        QVERIFY(!(ShelfPainter{&walnut, 0, true, 1}.shouldRepaint(shelf)));
        QVERIFY((ShelfPainter{&copy, 0, true, 1}.shouldRepaint(shelf)));
        QVERIFY((ShelfPainter{&walnut, 1, true, 1}.shouldRepaint(shelf)));
        QVERIFY((ShelfPainter{&walnut, 0, false, 1}.shouldRepaint(shelf)));
        QVERIFY((ShelfPainter{&walnut, 0, true, 2}.shouldRepaint(shelf)));

        const CentrePainter centre{&walnut, 100, 1, true};
        QVERIFY(!(CentrePainter{&walnut, 100, 1, true}.shouldRepaint(centre)));
        QVERIFY((CentrePainter{&copy, 100, 1, true}.shouldRepaint(centre)));
        QVERIFY((CentrePainter{&walnut, 101, 1, true}.shouldRepaint(centre)));
        QVERIFY((CentrePainter{&walnut, 100, 1, false}.shouldRepaint(centre)));
        // The stage set is one shared object per skin and accent: asking again repaints nothing.
        const CentrePainter staged{&walnut.stage(0xFF3DF2FF), 100, 1, true};
        QVERIFY(!(CentrePainter{&walnut.stage(0xFF3DF2FF), 100, 1, true}.shouldRepaint(staged)));

        const LampPainter lamp{walnut.glow, walnut.metal, false};
        QVERIFY(!(LampPainter{walnut.glow, 0xFF123456, false}.shouldRepaint(lamp))); // metal alone
        QVERIFY((LampPainter{0xFF5BD6C2, walnut.metal, false}.shouldRepaint(lamp)));
        QVERIFY((LampPainter{walnut.glow, walnut.metal, true}.shouldRepaint(lamp)));

        const WallPainter wall{0xFF3DF2FF, 1};
        QVERIFY(!(WallPainter{0xFF3DF2FF, 1}.shouldRepaint(wall)));
        QVERIFY((WallPainter{0xFF5BD6C2, 1}.shouldRepaint(wall)));
        QVERIFY((WallPainter{0xFF3DF2FF, 1.5}.shouldRepaint(wall)));
        QVERIFY(!DiscFace{}.shouldRepaint(DiscFace{}));
    }

    void lamps()
    {
        const QRgb metal = 0xFFD3A878;
        const QImage spot = painted(LampPainter{0xFFFFC98A, metal, true}, QSizeF(200, 300));
        const QImage wide = painted(LampPainter{0xFFFFC98A, metal, false}, QSizeF(200, 300));
        // Fixtures 36 and 148 wide about the middle, on the row 3 down.
        QVERIFY(Screenshots::near(spot.pixelColor(100 - 16, 3), QColor::fromRgba(metal), 10));
        QCOMPARE(spot.pixelColor(100 - 20, 3).alpha() < 120, true);
        QVERIFY(Screenshots::near(wide.pixelColor(100 - 72, 3), QColor::fromRgba(metal), 10));
        QVERIFY(wide.pixelColor(100 - 77, 3) != QColor::fromRgba(metal));
        // The spot's cone is 24 wide at the top: lit at 11 off the middle, clear at 16, below the fixture.
        QVERIFY(spot.pixelColor(100 + 10, 8).alpha() > 0);
        QCOMPARE(spot.pixelColor(100 + 16, 8).alpha(), 0);
        // The wide cone reaches both bottom corners; the spot's does not.
        QVERIFY(wide.pixelColor(5, 285).alpha() > 0);
        QVERIFY(wide.pixelColor(194, 285).alpha() > 0);
        QCOMPARE(spot.pixelColor(5, 285).alpha(), 0);
    }

    void glassWall()
    {
        const QRgb glass = 0xFF3DF2FF;
        const QImage wide = painted(WallPainter{glass, 1}, QSizeF(40, 100));
        // A dark line at 9, a light one beside it, the lit left edge.
        QVERIFY(wide.pixelColor(9, 50).lightness() < wide.pixelColor(5, 50).lightness());
        QVERIFY(wide.pixelColor(0, 50).green() > 80);
        const QImage narrow = painted(WallPainter{glass, 1}, QSizeF(8.5, 100));
        // Under 9 wide: no slats, only the background and the edge.
        for (int x = 2; x < 8; ++x)
            QCOMPARE(narrow.pixelColor(x, 50), narrow.pixelColor(4, 50));
    }

    void discFace()
    {
        const QImage face = painted(DiscFace{}, QSizeF(200, 200));
        // The sweep runs clockwise: the blue sheen a third of the turn on, the warm one at two thirds.
        const QColor blue = face.pixelColor(onDisc(face, 1.0 / 3, 0.65));
        const QColor warm = face.pixelColor(onDisc(face, 2.0 / 3, 0.65));
        QVERIFY2(blue.blue() > blue.red() + 20, qPrintable(blue.name(QColor::HexArgb)));
        QVERIFY2(warm.red() > warm.blue() + 20, qPrintable(warm.name(QColor::HexArgb)));
        // Clear between the sheens; the hub and the spindle hole in the middle.
        QVERIFY(face.pixelColor(onDisc(face, 1.0 / 6, 0.65)).alpha() < 8);
        QVERIFY(Screenshots::near(face.pixelColor(100, 100), QColor::fromRgba(0xFF0B0D12), 4));
        const QColor hub = face.pixelColor(100 + 20, 100);
        QVERIFY(hub.alpha() > 200 && hub.lightness() > 200);
    }
};

LURO_TEST(TestCabinetPainters)
#include "tst_cabinet_painters.moc"
