#include "sport_rig.h"

#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QLabel>

#include <optional>
#include <QTest>

// The Sport screen with both sections, as pictures at the two window sizes.
class SportShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothSections_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("1280x720") << QSizeF(1280, 720) << false;
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << false;
        QTest::newRow("Arabic 1280x720") << QSizeF(1280, 720) << true;
        QTest::newRow("Arabic 1920x1080") << QSizeF(1920, 1080) << true;
    }
    // In Arabic the rows read from the right: the time and the sport's plate at the right, the
    // marks at the left; channel names with Latin letters and digits keep their own order.
    void bothSections()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, arabic);
        std::optional<InLanguage> language;
        if (arabic) {
            language.emplace(QStringLiteral("ar"));
            QVERIFY(language->loaded());
        }
        SportRig rig(window);
        rig.live.scope->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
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
        const QString file = Screenshots::dir()
            + QStringLiteral("/sport-%1%2x%3.png").arg(arabic ? QStringLiteral("ar-") : QString()).arg(window.width()).arg(window.height());
        QVERIFY(shot.save(file));
        QCOMPARE(shot.size(), window.toSize());

        const auto at = [&](const QWidget *w, QPointF offset) {
            return shot.pixelColor(w->mapTo(rig.live.scope.get(), offset.toPoint()));
        };
        // The background, the accent heading's text somewhere along its line, the focused
        // first tile's accent edge and an idle tile's surface.
        QVERIFY2(Screenshots::near(shot.pixelColor(shot.width() - 4, shot.height() - 4), N3::bg(), 12),
                 qPrintable(shot.pixelColor(shot.width() - 4, shot.height() - 4).name()));
        const auto seen = [&](const QWidget *w, const QRectF &box, const QColor &colour, int tolerance) {
            for (int y = int(box.top()); y <= int(box.bottom()); ++y) {
                for (int x = int(box.left()); x <= int(box.right()); ++x) {
                    if (Screenshots::near(at(w, QPointF(x, y)), colour, tolerance))
                        return true;
                }
            }
            return false;
        };
        const auto *heading = screen->findChild<QLabel *>("sport-heading-now");
        QVERIFY(seen(heading, QRectF(heading->rect()), N3::accent(), 30));
        const GuideHitTile *first = screen->tiles().first();
        const GuideHitTile *idle = screen->tiles().last();
        QCOMPARE(idle->hit().prog.title, QStringLiteral("Six Nations Rugby")); // coming up, with a bell
        QVERIFY2(Screenshots::near(at(idle, QPointF(idle->width() / 2, idle->height() / 2)), N3::surface(), 16),
                 qPrintable(at(idle, QPointF(idle->width() / 2, idle->height() / 2)).name()));
        QVERIFY2(Screenshots::near(at(first, QPointF(first->width() / 2, 1)), N3::accent(), 60),
                 qPrintable(at(first, QPointF(first->width() / 2, 1)).name()));

        // The idle coming programme: its sport's plate inside the reading start, its bell at the
        // other end; the time at the start.
        QVERIFY(!Screenshots::near(N3::surface(), N3::surface2(), 4));
        const double w = idle->width(), mid = idle->height() / 2.0;
        const auto fromStart = [&](double x, double width) { return arabic ? w - x - width : x; };
        const QColor plate = at(idle, QPointF(fromStart(Ui::u(104) + Ui::u(3), 1), mid));
        QVERIFY2(Screenshots::near(plate, N3::surface2(), 4), qPrintable(plate.name()));
        const QColor opposite = at(idle, QPointF(w - 1 - fromStart(Ui::u(104) + Ui::u(3), 1), mid));
        QVERIFY2(Screenshots::near(opposite, N3::surface(), 4), qPrintable(opposite.name()));
        QVERIFY(seen(idle, QRectF(fromStart(Ui::u(12), Ui::u(88)), mid - Ui::u(8), Ui::u(88), Ui::u(16)), N3::text(), 30));
        QVERIFY(seen(idle, QRectF(fromStart(w - Ui::u(34), Ui::u(22)), mid - Ui::u(11), Ui::u(22), Ui::u(22)), N3::muted(), 40));
    }
};

LURO_TEST(SportShots)
#include "tst_sport_shots.moc"
