#include "cascade_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/cascade/live_workspace.h"

#include <QLabel>
#include <QTest>

namespace {

// Checks that the column heading titled `title` shows its whole text and that the column's
// visible "You are here" tag, when there is one, stays clear of that text.
void checkHeadingWhole(const QWidget *view, const char *column, const QString &title)
{
    const auto *panel = view->findChild<QWidget *>(QString::fromLatin1(column));
    QVERIFY(panel);
    const QLabel *heading = nullptr;
    for (const QLabel *label : panel->findChildren<QLabel *>()) {
        if (label->text() == title && label->isVisible())
            heading = label;
    }
    QVERIFY2(heading, qPrintable(title));
    const QRect room = heading->contentsRect();
    const int textWidth = qCeil(QFontMetricsF(heading->font()).horizontalAdvance(title));
    QVERIFY2(textWidth <= room.width(), qPrintable(QStringLiteral("%1: %2 of %3 shown").arg(title).arg(room.width()).arg(textWidth)));
    const QRect text(heading->mapTo(view, room.topLeft()), QSize(textWidth, room.height()));
    QVERIFY2(QRect(QPoint(), panel->size()).contains(QRect(heading->mapTo(panel, room.topLeft()), text.size())),
             qPrintable(title));
    for (const QWidget *tag : panel->findChildren<QWidget *>(QStringLiteral("cascade-you-are-here"))) {
        if (!tag->isVisible())
            continue;
        const QRect badge(tag->mapTo(view, QPoint()), tag->size());
        QVERIFY2(!badge.intersects(text), qPrintable(title));
        QVERIFY2(QRect(QPoint(), panel->size()).contains(QRect(tag->mapTo(panel, QPoint()), tag->size())),
                 qPrintable(title));
    }
}

} // namespace

class CascadeShotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("look");
        for (const QString &look : {QStringLiteral("classic"), QStringLiteral("glass"), QStringLiteral("carbon")}) {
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
        } else if (look == QLatin1String("carbon")) {
            rig.kit.theme().use(QStringLiteral("luro_carbon"));
        }
        rig.apply(cascadeGroups(), cascadeChannels());
        LiveCascadeView *view = rig.open();
        const QString name = QStringLiteral("%1-%2x%3").arg(look).arg(size.width()).arg(size.height());
        // As the page opens the group column has the focus and the tag.
        QVERIFY(rig.scope->grab().save(Screenshots::dir() + QStringLiteral("/live-cascade-open-%1.png").arg(name)));
        checkHeadingWhole(view, "cascade-context-column", QStringLiteral("Categories"));
        checkHeadingWhole(view, "cascade-media-column", QStringLiteral("Channels"));
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        rig.timers.advance(LiveCascadeView::kChannelRest);
        rig.settle();
        QTest::qWait(250); // the row animations
        rig.settle();
        const QImage shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/live-cascade-%1.png").arg(name)));
        checkHeadingWhole(view, "cascade-context-column", QStringLiteral("Categories"));
        checkHeadingWhole(view, "cascade-media-column", QStringLiteral("Channels"));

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
        // The backdrop picture under its scrim: the teal glow of its top left, the violet of its
        // bottom right, where no column covers it.
        const QColor topLeft = shot.pixelColor(QPoint(2, 2) * dpr);
        QVERIFY2(topLeft.green() > topLeft.red() + 20 && topLeft.green() > 40, qPrintable(topLeft.name()));
        const QColor bottomRight = shot.pixelColor((QPoint(size.width(), size.height()) - QPoint(3, 3)) * dpr);
        QVERIFY2(bottomRight.blue() > bottomRight.green(), qPrintable(bottomRight.name()));
    }
};

LURO_TEST(CascadeShotsTest)
#include "tst_cascade_shots.moc"
