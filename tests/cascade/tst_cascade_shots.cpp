#include "cascade_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/cascade/cascade_connector.h"
#include "ui/cascade/cascade_style.h"
#include "ui/widgets/focus_tile.h"
#include "ui/live_cascade/live_workspace.h"
#include "ui/widgets/virtual_list.h"

#include <QTest>

class CascadeShotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("look");
        for (const QString &look : {QStringLiteral("classic"), QStringLiteral("glass")}) {
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(800, 600)})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(look).arg(size.width()).arg(size.height())))
                    << size << look;
        }
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(QString, look);
        CascadeRig rig{QSizeF(size)};
        if (look == QLatin1String("glass")) {
            rig.kit.theme().use(QStringLiteral("luro_glass"));
            rig.kit.theme().setGlass(true);
        }
        rig.apply(cascadeGroups(), cascadeChannels());
        LiveCascadeView *view = rig.open();
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        rig.timers.advance(LiveCascadeView::kChannelRest);
        rig.settle();
        QTest::qWait(250); // the row animations
        rig.settle();
        const QImage shot = rig.scope->grab().toImage();
        const QString file = Screenshots::dir()
                             + QStringLiteral("/live-cascade-%1-%2x%3.png").arg(look).arg(size.width()).arg(size.height());
        QVERIFY(shot.save(file));

        const double dpr = shot.devicePixelRatio();
        const auto pixel = [&](const QWidget *w, QPointF at) {
            return shot.pixelColor((QPointF(w->mapTo(rig.scope.get(), QPoint(0, 0))) + at).toPoint() * dpr);
        };
        // The "You are here" tag of the active channel column is filled with the accent.
        const QList<QWidget *> tags = view->findChildren<QWidget *>("cascade-you-are-here");
        const auto shown = std::find_if(tags.cbegin(), tags.cend(), [](QWidget *w) { return w->isVisible(); });
        QVERIFY(shown != tags.cend());
        const QColor tag = pixel(*shown, QPointF(3, (*shown)->height() / 2.0));
        QVERIFY2(Screenshots::near(tag, Zodovad::accent(), 30), qPrintable(tag.name()));
        // The highlighted channel row has its accent border on its left edge.
        const QWidget *row = view->channelList()->tileAt(1);
        QVERIFY(row);
        const QColor edge = pixel(row, QPointF(Ui::u(2) + Ui::u(1), row->height() / 2.0));
        QVERIFY2(Screenshots::near(edge, Zodovad::accent(), 60), qPrintable(edge.name()));
        // The connector ends in a dot at the preview frame's left edge (wide layout only).
        if (!view->narrow()) {
            QCOMPARE(view->anchors()->links().size(), 2);
            const QRectF to = view->anchors()->links().at(1).to;
            QWidget *stage = view->findChild<QWidget *>("cascade-shell");
            const QColor end = pixel(stage, QPointF(to.left() - 1, to.center().y()));
            QVERIFY2(Screenshots::near(end, Zodovad::accent(), 60), qPrintable(end.name()));
        }
    }
};

LURO_TEST(CascadeShotsTest)
#include "tst_cascade_shots.moc"
