/*
 * Builds the wall once for each skin and size, waits until its pictures are in, saves one
 * screenshot and then samples single pixels of it. Animation time moves only when the test
 * advances it, while picture loading is waited for in real time. The sample points are worked out
 * from the same scale and widget geometry as the wall, so they follow both sizes.
 */
#include "cabinet_wall_rig.h"

#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"

#include <QPainter>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// Writes a picture of the cabinet's pieces in each skin at 1280×720 and 1920×1080 to
// LURO_SHOT_DIR and checks what they must show.
class TestCabinetGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gallery_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QSize>("size");
        for (const auto &[id, name] : CabinetSkin::names()) {
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(id).arg(size.width()))) << id << size;
        }
    }
    void gallery()
    {
        QFETCH(QString, skin);
        QFETCH(QSize, size);
        KitTest::Environment env(FormFactor::tv, size);
        // Gives a scale of 0.8 at 1280 wide and 1.2 at 1920, so both pictures show the same
        // proportions.
        env.ui().pretend(FormFactor::tv, size.width() / 1920.0 * 1.2, size);
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true); // the disc stands still for the picture
        const CabinetSkin &s = CabinetSkin::byId(skin);
        CabinetWallRig rig = CabinetWallRig::build(s, size, 4, [](int i) -> std::optional<QString> {
            // Cases 2, 5, 8, 11 and 14 stay without a cover; the others take the first five skins'
            // room pictures in turn.
            if (i % 3 == 2)
                return std::nullopt; // a blank cover with its title
            return QStringLiteral("asset:cabinet/room-%1.webp").arg(CabinetSkin::all().at(i % 5)->id);
        }, QStringLiteral("asset:cabinet/room-space.webp"));
        // Declared after the environment, clock and motion setting, so the window is deleted
        // before them, also when a failed check returns early.
        std::unique_ptr<QWidget> window(rig.window);
        KitTest::activate(window.get());
        // Case 1 has a cover and stands inside the row, with a neighbour on either side.
        CabinetCase *focused = rig.cases.at(1);
        focused->setFocus();
        clock.advance(400ms);
        QTRY_VERIFY(rig.cases.at(0)->cover()->hasPicture());
        QTRY_VERIFY(rig.disc->hasCover());
        // Waited for in cyber skins only, as the other skins are not expected to have this
        // picture.
        if (s.isCyber())
            QTRY_VERIFY(rig.centre->hasWallPicture());
        // A second step, for animations that began only once the pictures were in.
        clock.advance(400ms);
        const QImage shot = window->grab().toImage();
        // Saved before the colour checks, so there is a picture to look at when one of them fails.
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/cabinet-%1-%2x%3.png").arg(skin).arg(size.width()).arg(size.height())));
        QCOMPARE(shot.size(), size);

        const double u = Ui::scale();
        // The room above the furniture, as its gradient paints it there.
        QImage room(size, QImage::Format_ARGB32_Premultiplied);
        {
            // The expected colour comes from the room's own painter at the same size, so it need
            // not be written down for each skin. The inner block ends the painter before the image
            // is read.
            QPainter p(&room);
            CabinetRoom::paintRoom(p, QSizeF(size), s);
        }
        const QPoint above(size.width() / 2, 4);
        QVERIFY2(Screenshots::near(shot.pixelColor(above), room.pixelColor(above), 6), qPrintable(shot.pixelColor(above).name()));
        // The focused case's ring, outside its content, in the skin's ring colour.
        const QRect r = focused->contentRectInHost();
        // Aims at the middle of the ring band, just left of the content and halfway down. The
        // rectangle is in the host's coordinates and has to be mapped to the window's before it
        // can index the screenshot.
        const QPoint ring = rig.room->child()->mapTo(window.get(), QPoint(r.left() - int(CabinetCase::ringWidth(s) * u / 2) - 1, r.center().y()));
        QVERIFY2(Screenshots::near(shot.pixelColor(ring), QColor::fromRgba(CabinetCase::ringColour(s)), 60),
                 qPrintable(shot.pixelColor(ring).name()));
        // A shelf's board edge under the cases.
        CabinetShelf *shelf = rig.shelves.first();
        // Near the right end, clear of the cases, and 13u up from the bottom, where the cases
        // already stop at 18u.
        const QPoint edge = shelf->mapTo(window.get(), QPoint(shelf->width() - int(4 * u), shelf->height() - int(13 * u)));
        QVERIFY2(Screenshots::near(shot.pixelColor(edge), N3::mix(QColor::fromRgba(s.edge), Qt::white, 0.18), 40),
                 qPrintable(shot.pixelColor(edge).name()));
        // The glass wall's lit left edge.
        const QPoint glass = rig.glassWall->mapTo(window.get(), QPoint(0, rig.glassWall->height() / 3));
        // Only a lower bound on green, unlike the colour matches above.
        QVERIFY(shot.pixelColor(glass).green() > 60);
    }
};

LURO_TEST(TestCabinetGallery)
#include "tst_cabinet_gallery.moc"
