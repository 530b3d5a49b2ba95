/*
 * Shows the cabinet's layers, drawers, cases and disc as real widgets in a window and checks them
 * by their paint counters, accessible names, scales, animation values and grabbed pixels. Qt Test
 * calls init before and cleanup after each test function, so a new 1920 by 1080 TV environment
 * surrounds every one of them. The widgets are made with new under a window on the stack, which
 * deletes its children when the function ends. Loads and fades need the event loop, so the tests
 * wait for them with QTRY checks before they read pixels.
 */
#include "cabinet_test_kit.h"

#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_drawer.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>

using namespace std::chrono_literals;


// The furniture views, drawers, cases and the disc as widgets: their layers, focus, covers and spin.
class TestCabinetViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env.emplace(FormFactor::tv, QSizeF(1920, 1080)); }
    void cleanup() { m_env.reset(); }

    // A layer paints once; a case focusing over it and an equal painter repaint nothing.
    void layersRepaintOnlyOnChange()
    {
        QWidget window;
        window.resize(800, 500);
        const CabinetSkin &walnut = skinOf("walnut");
        // Made without a parent and handed to the shelf; the two cases inside it can take focus
        // below only once the row sits in the shown window.
        auto *row = new QWidget;
        auto *shelf = new CabinetShelf(walnut, 0, true, row, &window);
        shelf->setGeometry(0, 0, 800, 300);
        auto *a = new CabinetCase(cabinetItem(QStringLiteral("Alpha")), 100, walnut, [] {}, row);
        auto *b = new CabinetCase(cabinetItem(QStringLiteral("Beta")), 100, walnut, [] {}, row);
        a->move(40, 60);
        b->move(200, 60);
        auto *lamp = new CabinetLamp(walnut, false, &window);
        lamp->setGeometry(0, 0, 800, 200);
        KitTest::activate(&window);
        // The first paint comes some time after the window is shown, so this check waits; the lamp
        // is painted in the same pass and can be compared at once.
        QTRY_COMPARE(shelf->renders(), 1);
        QCOMPARE(lamp->renders(), 1);
        a->setFocus();
        QTRY_VERIFY(a->isFocusedTile());
        b->setFocus();
        QTRY_VERIFY(b->isFocusedTile());
        // The pause gives a focus animation or a delayed update time to ask for another paint, and
        // repaint() then paints at once, so an unwanted render would already be in the counters.
        QTest::qWait(50);
        window.repaint();
        QCOMPARE(shelf->renders(), 1);
        QCOMPARE(lamp->renders(), 1);

        shelf->setSkin(walnut);
        window.repaint();
        QCOMPARE(shelf->renders(), 1);
        shelf->setSkin(skinOf("modern"));
        window.repaint();
        QCOMPARE(shelf->renders(), 2);
        // 800 by 200 pixels at 4 bytes each is 640,000 bytes: one layer of the lamp's own size.
        QCOMPARE(lamp->layerBytes(), qint64(800) * 200 * 4);
    }

    // The wall picture goes with the skin: the cyber centre gets one some time after it is shown,
    // walnut has none, and a change to carbon drops it without waiting.
    void cyberWallPicture()
    {
        QWidget window;
        window.resize(600, 500);
        auto *centre = new CabinetCentre(skinOf("cyber"), 0, true, &window);
        centre->setGeometry(window.rect());
        auto *walnut = new CabinetCentre(skinOf("walnut"), 0, true, &window);
        walnut->setGeometry(0, 0, 10, 10);
        KitTest::activate(&window);
        QTRY_VERIFY(centre->hasWallPicture());
        QVERIFY(!walnut->hasWallPicture());
        const QImage shot = centre->grab().toImage();
        // The city's lit windows show through the darkening: some cyan or magenta pixels.
        int lit = 0;
        // Every second pixel of every second row in the lower half is read: 115 rows of 300, so
        // 34,500 samples, of which more than 20 must be lit.
        for (int y = 250; y < 480; y += 2)
            for (int x = 0; x < 600; x += 2) {
                const QColor c = shot.pixelColor(x, y);
                // The first test takes cyan and blue tones, the second red and magenta ones. The
                // || makes one bool, so a pixel that passes both still adds 1.
                lit += (c.blue() > c.red() + 30 && c.green() > 40) || (c.red() > c.green() + 40);
            }
        QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
        centre->setSkin(skinOf("carbon"));
        QVERIFY(!centre->hasWallPicture());
    }

    void drawers()
    {
        QWidget window;
        window.resize(700, 200);
        int opened = 0;
        const CabinetSkin &walnut = skinOf("walnut");
        // A count of 0 does not disable a drawer: it still takes focus, opens on Return and reads
        // out its 0.
        auto *empty = new CabinetDrawer(walnut, QStringLiteral("My List"), 0, [&] { ++opened; }, &window);
        empty->setGeometry(10, 10, 160, 70);
        auto *longer = new CabinetDrawer(walnut, QStringLiteral("A very long drawer label that cannot fit"), 12, [] {}, &window);
        longer->setGeometry(200, 10, 160, 70);
        auto *glass = new CabinetGlassDrawer(0xFF3DF2FF, Glyph{QStringLiteral("bookmark"), GlyphStyle::rounded},
                                             QStringLiteral("Just added"), 3, [&] { opened += 10; }, &window);
        glass->setGeometry(400, 10, 160, 70);
        KitTest::activate(&window);
        QCOMPARE(empty->accessibleName(), QStringLiteral("My List, 0"));
        QCOMPARE(glass->accessibleName(), QStringLiteral("Just added, 3")); // not in capitals
        QVERIFY(empty->focusPolicy() != Qt::NoFocus);
        empty->setFocus();
        QTest::keyClick(empty, Qt::Key_Return);
        glass->setFocus();
        QTest::keyClick(glass, Qt::Key_Return);
        // One press on each drawer gives 1 + 10 = 11; the different steps show which callback is
        // missing if the sum is wrong.
        QTRY_COMPARE(opened, 11);
        QCOMPARE(empty->contentScale(), 1.0);         // fits: never scaled up
        QVERIFY(longer->contentScale() < 0.9);        // scaled down as a whole, not cut
        // The lower bound catches a scale that has collapsed towards nothing, which the check
        // above would let through.
        QVERIFY(longer->contentScale() > 0.2);
    }

    void caseCovers()
    {
        // The cache and the server are declared before the window, so they are destroyed after it
        // and outlive the cases that load through them.
        CabinetArtCache art;
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply cover;
        cover.headers = {{"Content-Type", "image/png"}};
        cover.body = cabinetPng(QColor(0xE0, 0x20, 0x20));
        server.script("/cover.png", cover);
        ScriptedHttpServer::Reply missing;
        missing.status = 404;
        server.script("/missing.png", missing);

        QWidget window;
        window.resize(600, 300);
        const CabinetSkin &carbon = skinOf("carbon");
        // The name does two jobs: the title is cleaned to "Red Film" for the accessible name, and
        // its 2160p brings the 4K band probed below.
        auto *shown = new CabinetCase(cabinetItem(QStringLiteral("Red Film 2160p"), MediaKind::movie, server.url("/cover.png").toString()), 120, carbon, [] {}, &window);
        auto *failed = new CabinetCase(cabinetItem(QStringLiteral("Lost Film"), MediaKind::movie, server.url("/missing.png").toString()), 120, carbon, [] {}, &window);
        auto *none = new CabinetCase(cabinetItem(QStringLiteral("No Cover")), 120, carbon, [] {}, &window);
        shown->move(20, 20);
        failed->move(200, 20);
        none->move(380, 20);
        // A case is given its width alone; the height follows as one and a half times that, 120 to
        // 180.
        QCOMPARE(shown->size(), QSize(120, 180));
        QCOMPARE(shown->accessibleName(), QStringLiteral("Red Film")); // the cleaned title
        KitTest::activate(&window);
        // A failed load leaves no picture to wait for. The finished signal tells that the request
        // has ended, so the missing picture below is a result and not a load still under way.
        QSignalSpy failedDone(failed->cover(), &NetImage::finished);
        QTRY_VERIFY(shown->cover()->hasPicture());
        // The pixels are compared only after the fade, as a half-faded cover would mix its red
        // with what lies below it.
        QTRY_COMPARE(shown->cover()->opacity(), 1.0); // faded in
        QTRY_VERIFY(!failedDone.isEmpty());
        QVERIFY(!failed->cover()->hasPicture());
        QVERIFY(!none->cover()->hasPicture());

        const QImage shot = window.grab().toImage();
        const QRect r = shown->contentRectInHost();
        // The red cover below the band; the band's gold on black for a 4K film.
        QVERIFY(Screenshots::near(shot.pixelColor(r.center().x(), r.top() + 100), QColor(0xE0, 0x20, 0x20), 50));
        const QColor band = shot.pixelColor(r.right() - 8, r.top() + 6); // where the gloss is clear
        QVERIFY2(Screenshots::near(band, QColor::fromRgba(0xFF0B0B0D), 20), qPrintable(band.name()));
        // The blank cover's dark box for a missing and for a failed picture.
        const QRect nr = none->contentRectInHost();
        QVERIFY(Screenshots::near(shot.pixelColor(nr.left() + 12, nr.bottom() - 12), QColor::fromRgba(0xFF171A21), 24));
        const QRect fr = failed->contentRectInHost();
        QVERIFY(Screenshots::near(shot.pixelColor(fr.left() + 12, fr.bottom() - 12), QColor::fromRgba(0xFF171A21), 24));
    }

    void discWithoutCover()
    {
        QWidget window;
        window.resize(300, 300);
        MotionPreference motion(MotionPreference::Source::none);
        // With motion off the disc has no spin, so it is grabbed unturned and the fixed probe
        // points hit the same parts each time.
        motion.set(true);
        auto *disc = new CabinetDisc(QString(), 200, &window);
        disc->move(50, 50);
        KitTest::activate(&window);
        QVERIFY(!disc->spin());
        const QImage shot = disc->grab().toImage();
        // The dark fill between the sheens, the face over it.
        const QColor c = shot.pixelColor(100 + int(std::cos(M_PI / 3) * 65), 100 + int(std::sin(M_PI / 3) * 65));
        QVERIFY2(Screenshots::near(c, QColor::fromRgba(0xFF1B1F27), 6), qPrintable(c.name()));
        QVERIFY(Screenshots::near(shot.pixelColor(100, 100), QColor::fromRgba(0xFF0B0D12), 6));
        // Outside the circle nothing is drawn.
        QVERIFY(shot.pixelColor(2, 2) != QColor::fromRgba(0xFF1B1F27));
    }

    // The spin stops at once when the platform asks for no motion and starts again from 0.
    void spinFollowsMotion()
    {
        // Made before the disc, so that the spin runs on this clock and moves only by the steps
        // given to advance().
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none);
        QWidget window;
        window.resize(300, 300);
        auto *disc = new CabinetDisc(QString(), 200, &window);
        KitTest::activate(&window);
        QVERIFY(disc->spin());
        QCOMPARE(disc->spin()->duration(), 6000);
        clock.advance(1500ms);
        QVERIFY(std::abs(disc->turn() - 0.25) < 0.01);
        // 4500 ms complete the first turn of 6000 and 1500 more are a quarter of the next. A pause
        // between turns would leave the value short of 0.25.
        clock.advance(4500ms + 1500ms);
        QVERIFY(std::abs(disc->turn() - 0.25) < 0.01); // a second turn without pause
        const int renders = disc->renders();
        window.repaint();
        QCOMPARE(disc->renders(), renders); // turning only rotates the picture

        motion.set(true);
        QVERIFY(!disc->spin());
        QCOMPARE(disc->turn(), 0.0);
        motion.set(false);
        QVERIFY(disc->spin());
        QCOMPARE(disc->turn(), 0.0);
        clock.advance(3000ms);
        // 3000 of 6000 ms is half a turn counted from the restart. Had the old spin gone on,
        // 10,500 ms in all would show 0.75.
        QVERIFY(std::abs(disc->turn() - 0.5) < 0.01);
    }

    void flatLookStandsStill()
    {
        // Set before the disc is made, so the disc is built under the flat look and gets no spin
        // at all.
        m_env->theme().setFlat(true);
        QWidget window;
        auto *disc = new CabinetDisc(QString(), 100, &window);
        KitTest::activate(&window);
        QVERIFY(!disc->spin());
    }

private:
    // Optional, so that the environment can be built and destroyed around each test function while
    // the test object itself lives on.
    std::optional<KitTest::Environment> m_env;
};

// The moc file is included below because a class with Q_OBJECT is declared in this .cpp file and
// not in a header.
LURO_TEST(TestCabinetViews)
#include "tst_cabinet_views.moc"
