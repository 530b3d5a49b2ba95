/*
 * Opens the whole page in each look, takes a picture of it and checks a few pixels for the accent
 * colour and the dark backdrop. There are nine rows: four looks at two window sizes for movies,
 * and one for series. Each run walks to the second title, lets its details load and settles before
 * the shot. The pixels are then looked up through the live widgets' positions, so nothing may move
 * between the shot and the checks.
 */
#include "vod_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/vod_cascade_details.h"
#include "ui/screens/films/vod_cascade_faces.h"

#include <QTest>

namespace {

// The tolerance is for the three channel differences added up: 10 off in each makes 30 and passes,
// 50 off in red alone does not. Alpha is ignored.
bool vodNear(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Image pixels are device pixels: at a ratio of 2 the point (10, 5) of the root reads pixel (20,
// 10). The root has to be an ancestor of the widget and the widget the image shows.
QColor vodPixelAt(const QImage &image, QWidget *root, QWidget *widget, QPoint at)
{
    const QPoint p = widget->mapTo(root, at);
    return image.pixelColor(p * image.devicePixelRatio());
}

} // namespace

class TestVodCascadeShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachLook_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("kind");
        for (const QString look : {"standard", "cards", "max", "shelf"}) {
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
                const QByteArray name = QStringLiteral("%1-%2x%3").arg(look).arg(size.width()).arg(size.height()).toUtf8();
                QTest::newRow(name.constData()) << look << size << int(MediaKind::movie);
            }
        }
        QTest::newRow("max-series-1920x1080") << QStringLiteral("max") << QSize(1920, 1080) << int(MediaKind::series);
    }
    void eachLook()
    {
        QFETCH(QString, look);
        QFETCH(QSize, size);
        QFETCH(int, kind);
        VodRig rig(size, true);
        const MediaKind k = MediaKind(kind);
        rig.catalogue(k, 40, 6, true);
        rig.rig.setEpisodes(twoSeasons());
        VodCascadeView *view = rig.open(k, look);
        rig.press(Qt::Key_Right);
        // Covers lie side by side and rows lie below each other, so the key differs, but either
        // one goes from the first title to the second.
        rig.press(look == QLatin1String("shelf") ? Qt::Key_Right : Qt::Key_Down);
        // 260 ms is how long the view waits on a title before it loads its details.
        rig.advance(std::chrono::milliseconds(260));
        // Episodes exist only for a series, so for a movie the condition holds at once.
        rig.rig.waitFor([&] { return k != MediaKind::series || view->episodesKey().has_value(); });
        QTest::qWait(300);
        rig.settle();
        const QString name = QStringLiteral("vod-cascade-%1-%2-%3x%4")
                                 .arg(k == MediaKind::series ? QStringLiteral("series") : QStringLiteral("movie"), look)
                                 .arg(size.width())
                                 .arg(size.height());
        const QImage shot = rig.shot(name);
        QVERIFY(!shot.isNull());
        QWidget *root = rig.rig.scope.get();
        // The active column's accent bar.
        const QString heading = k == MediaKind::series ? QStringLiteral("TV Shows") : QStringLiteral("Movies");
        if (look != QLatin1String("shelf")) {
            QWidget *bar = root->findChild<QWidget *>(QStringLiteral("vod-active-column-") + heading);
            QVERIFY(bar && bar->isVisible());
            QVERIFY(vodNear(vodPixelAt(shot, root, bar, bar->rect().center()), Zodovad::accent()));
        } else {
            QWidget *plank = root->findChild<QWidget *>(QStringLiteral("vod-shelf-plank"));
            QVERIFY(plank && plank->isVisible());
            bool lit = false;
            // Looks down the middle of the plank through its top three rows of pixels and stops at
            // the first hit. The tolerance of 120 also accepts an edge blended with what is behind
            // it.
            for (int y = 0; y < 3 && !lit; ++y)
                lit = vodNear(vodPixelAt(shot, root, plank, QPoint(plank->width() / 2, y)), Zodovad::accent(), 120);
            QVERIFY(lit);
        }
        // The primary button is drawn in the accent (filled) somewhere in its middle row.
        QWidget *primary = view->details()->primary();
        QVERIFY(primary->isVisible());
        bool filled = false;
        // The label may cover any single point of the middle row, so the row is sampled every 3
        // pixels and one accent pixel is enough.
        for (int x = 2; x < primary->width() - 2 && !filled; x += 3)
            filled = vodNear(vodPixelAt(shot, root, primary, QPoint(x, primary->height() / 2)), Zodovad::accent(), 60);
        QVERIFY(filled);
        // The page's corner is the dark backdrop, never white.
        QVERIFY(shot.pixelColor(2, 2).lightness() < 80);
    }
};

LURO_TEST(TestVodCascadeShots)
#include "tst_vod_cascade_shots.moc"
