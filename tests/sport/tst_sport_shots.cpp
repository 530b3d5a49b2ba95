#include "sport_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QLabel>
#include <QTest>

// The Sport screen with both sections, as pictures at the two window sizes.
class SportShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothSections_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::newRow("1280x720") << QSizeF(1280, 720);
        QTest::newRow("1920x1080") << QSizeF(1920, 1080);
    }
    void bothSections()
    {
        QFETCH(QSizeF, window);
        SportRig rig(window);
        rig.load({{"s1", -30, 120, "Arsenal v Chelsea"},
                  {"s2", -20, 60, "Live Darts"},
                  {"s3", 60, 90, "Six Nations Rugby"},
                  {"s4", 120, 120, "Live: Grand Prix Qualifying"},
                  {"s5", 150, 60, "Leeds v Everton"}});
        QPalette palette = rig.live.scope->palette();
        palette.setColor(QPalette::Window, N3::bg());
        rig.live.scope->setPalette(palette);
        rig.live.scope->setAutoFillBackground(true);
        SportScreen *screen = rig.open();
        QCOMPARE(screen->tiles().size(), 5);
        const QImage shot = rig.live.scope->grab().toImage();
        const QString file = Screenshots::dir() + QStringLiteral("/sport-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(shot.save(file));
        QCOMPARE(shot.size(), window.toSize());

        const auto at = [&](const QWidget *w, QPoint offset) {
            return shot.pixelColor(w->mapTo(rig.live.scope.get(), offset));
        };
        // The background, the accent heading's text somewhere along its line, the focused
        // first tile's accent edge and an idle tile's surface.
        QVERIFY2(Screenshots::near(shot.pixelColor(shot.width() - 4, shot.height() - 4), N3::bg(), 12),
                 qPrintable(shot.pixelColor(shot.width() - 4, shot.height() - 4).name()));
        const auto *heading = screen->findChild<QLabel *>("sport-heading-now");
        bool accentSeen = false;
        for (int x = 0; x < heading->width() && !accentSeen; ++x) {
            for (int y = 0; y < heading->height() && !accentSeen; ++y)
                accentSeen = Screenshots::near(at(heading, QPoint(x, y)), N3::accent(), 30);
        }
        QVERIFY(accentSeen);
        const GuideHitTile *first = screen->tiles().first();
        const GuideHitTile *idle = screen->tiles().last();
        QVERIFY2(Screenshots::near(at(idle, QPoint(idle->width() / 2, idle->height() / 2)), N3::surface(), 16),
                 qPrintable(at(idle, QPoint(idle->width() / 2, idle->height() / 2)).name()));
        QVERIFY2(Screenshots::near(at(first, QPoint(first->width() / 2, 1)), N3::accent(), 60),
                 qPrintable(at(first, QPoint(first->width() / 2, 1)).name()));
    }
};

LURO_TEST(SportShots)
#include "tst_sport_shots.moc"
