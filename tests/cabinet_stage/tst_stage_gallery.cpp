#include "stage_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_stage_layout.h"
#include "ui/screens/cabinet/cabinet_stage_parts.h"

#include <QTest>

using namespace std::chrono_literals;

// Writes pictures of the stage in the flip style and in the hologram (with and without a
// scene) at 1280×720 and 1920×1080 to LURO_SHOT_DIR and checks what they must show.
class TestStageGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gallery_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("size");
        for (const char *look : {"flip", "holo", "holo-bare"})
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(look)).arg(size.width()))) << QString::fromLatin1(look) << size;
    }
    void gallery()
    {
        QFETCH(QString, look);
        QFETCH(QSize, size);
        ManualAnimationClock animations;
        MotionPreference motion(MotionPreference::Source::none);
        const bool holo = look.startsWith(QLatin1String("holo"));
        CabinetScenes::setReady(look == QLatin1String("holo") ? QList<CabinetScene>{stageScene(CabinetScene::Projector::pad, false, false, true)}
                                                             : QList<CabinetScene>{});
        StageRig rig(size, size.width() / 1280.0);
        QList<MediaItem> items;
        for (int n = 1; n <= 7; ++n)
            items << MediaItem({.id = QString::number(n), .kind = n % 2 ? MediaKind::movie : MediaKind::series,
                                .name = QStringLiteral("Night Harbour %1 (2019)").arg(n),
                                .icon = n % 3 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("asset:cabinet/room-%1.webp").arg(n % 3 == 1 ? QStringLiteral("walnut") : QStringLiteral("cyber"))),
                                .rating = 7.4});
        CabinetStage *stage = rig.build(holo ? QStringLiteral("holo") : QStringLiteral("flip"), items, 3);
        stage->setFocus();
        StageRig::settle();
        if (look == QLatin1String("holo"))
            QTRY_VERIFY(!stage->backdrop()->picture().isNull());
        QTRY_VERIFY(!holo || stage->box()->hasFrontPicture());
        animations.advance(100ms);
        StageRig::settle();
        const QImage shot = stage->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/cabinet-stage-%1-%2x%3.png").arg(look).arg(size.width()).arg(size.height())));
        QCOMPARE(shot.size(), size);
        const double u = Ui::scale();
        // The title line in the footer, lit by the focus.
        QCOMPARE(stage->titleText()->colour(), QRgb(0xFFF2F4F7));
        if (!holo) {
            // The skirting's top edge on the wall, and the ring of the current cover.
            const double yf = 0.8 * size.height();
            QVERIFY(shot.pixelColor(8, int(yf - 11 * u)).lightness() > shot.pixelColor(8, int(yf - 13 * u)).lightness() - 10);
            CabinetStageSlot *current = nullptr;
            for (CabinetStageSlot *slot : stage->slotsShown())
                if (!slot->dimmed())
                    current = slot;
            QVERIFY(current);
            const QPoint ring = current->mapTo(stage, current->cover()->geometry().topLeft() + QPoint(int(u), current->cover()->height() / 2));
            QVERIFY2(Screenshots::near(shot.pixelColor(ring), QColor::fromRgba(kCabinetFlipAccent), 70), qPrintable(shot.pixelColor(ring).name()));
            return;
        }
        const double foot = cabinetStageFoot(false, u);
        const HoloLayout h = HoloLayout::of(QSizeF(size), foot, CabinetScenes::ready().isEmpty() ? std::nullopt : std::optional(CabinetScenes::ready().first()));
        // The box face in the middle of the box area, bright in cyan light.
        const QPoint box = h.box(size.width()).center().toPoint();
        QVERIFY(shot.pixelColor(box).lightness() > 20);
        // The beam's core between the box bottom and the emitter glows cyan or white.
        const HoloScene::Derived v = stage->backdrop()->room().derive(QSizeF(size.width(), h.L));
        const QPoint beam(int(v.cx), int(std::max(v.ey, v.bb) - 3 * u));
        QVERIFY2(shot.pixelColor(beam).green() > 90, qPrintable(shot.pixelColor(beam).name()));
        if (look == QLatin1String("holo-bare")) {
            // The painted sky, dark violet at the top.
            QVERIFY(Screenshots::near(shot.pixelColor(size.width() / 2, 2), QColor::fromRgba(0xFF03040A), 20));
        } else {
            // The footer's accent line under the room.
            const QColor line = shot.pixelColor(size.width() / 3, int(h.L));
            QVERIFY2(line.red() > 40, qPrintable(line.name()));
        }
    }
};

LURO_TEST(TestStageGallery)
#include "tst_stage_gallery.moc"
