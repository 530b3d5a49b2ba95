/*
 * Puts cabinet widgets into known states at several window sizes, saves a picture of each state
 * and probes single pixels in it. A typical test builds a rig scaled to the window width, stores a
 * metadata record for its title, waits until the pictures have loaded, then calls shoot, which
 * writes the file and returns the image. Probe points are mapped into the rig's scope, because the
 * scope is the widget that gets grabbed. The waiting has to come before the shot, or the probes
 * would look for poster and backdrop colours that are not painted yet.
 */
#include "cabinet_panel_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_holo_panel.h"
#include "ui/screens/cabinet/cabinet_opened_case.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"
#include "ui/screens/cabinet/cabinet_telly.h"
#include "ui/screens/films/detail_widgets.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Ids start at 1 and stay unique, while names wrap round after eight. With a count of 12, item 9
// has the name of item 1 again but its own id. The added time rises by one second per item, so no
// two titles tie on it.
QList<MediaItem> shotTitles(CabinetPanelRig &rig, int count)
{
    const QStringList names{QStringLiteral("Last Light (2019)"), QStringLiteral("Night Shift"), QStringLiteral("Paper Crown 4K"),
                            QStringLiteral("Harbour Street"), QStringLiteral("Kitchen Fire"), QStringLiteral("Starfall"),
                            QStringLiteral("Westgate"), QStringLiteral("The Allotment")};
    QList<MediaItem> out;
    for (int n = 0; n < count; ++n)
        out << MediaItem({.id = QString::number(n + 1),
                          .kind = MediaKind::movie,
                          .name = names[n % names.size()],
                          .categoryId = QStringLiteral("c1"),
                          .icon = rig.cover(n),
                          .added = 1'700'000'000 + n});
    return out;
}

// Settles the page, then grabs the whole scope. The size in the file name is read from the grabbed
// image, not from the requested size. A failed save only warns, so the pixel checks of the caller
// still run on the returned image.
QImage shoot(CabinetPanelRig &rig, const QString &name)
{
    CabinetPageRig::settle();
    const QImage shot = rig.page->scope->grab().toImage();
    const QString file = Screenshots::dir() + QStringLiteral("/cabinet-%1-%2x%3.png").arg(name).arg(shot.width()).arg(shot.height());
    if (!shot.save(file))
        qWarning("could not write %s", qPrintable(file));
    return shot;
}

// Gives the point at the fractions fx and fy of the widget's size, in the coordinates of `in`; the
// defaults give the middle, and 0.92 lies close to the right edge. `in` must be an ancestor of
// `w`, as QWidget::mapTo demands.
QPoint centreOf(QWidget *w, QWidget *in, double fx = 0.5, double fy = 0.5)
{
    return w->mapTo(in, QPoint(int(w->width() * fx), int(w->height() * fy)));
}

} // namespace

// Pictures of the telly, the panel's tabs and standby and the opened case at 1280×720 and
// 1920×1080 (the narrow case at 690 wide), written to LURO_SHOT_DIR, with a few pixels checked.
class TestCabinetPanelShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds rows by the name of the test plus _data, so each test that uses these sizes
    // has its own small function that calls this one. Being named with _data itself, this slot is
    // not run as a test.
    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720") << QSize(1280, 720);
        QTest::newRow("1080") << QSize(1920, 1080);
    }

    void telly_data() { sizes_data(); }
    void telly()
    {
        QFETCH(QSize, size);
        MotionPreference motion(MotionPreference::Source::none);
        // Reduced motion is switched on before any widget is built, so a shot does not depend on
        // how far an animation has run.
        motion.set(true);
        // The second argument scales the layout to the width: 1280 gives about 0.667 and 1920
        // gives 1.
        CabinetPanelRig rig(size, size.width() / 1920.0);
        rig.page->addSource();
        rig.page->set(QStringLiteral("modern"));
        const QList<MediaItem> items = shotTitles(rig, 12);
        // Only the first title gets a record, and it is the one the telly is expected to show. The
        // backdrop probed below comes from this record; the item itself carries just its own
        // cover.
        rig.metadata->save(items.first(), CabinetPanelRig::record(QStringLiteral("Last Light")));
        rig.page->put(MediaKind::movie, items);
        CabinetScreen *page = rig.page->open();
        QTRY_VERIFY(page->selected().has_value());
        auto *telly = page->findChild<CabinetTelly *>();
        QVERIFY(telly);
        QTRY_COMPARE(telly->shownTitle(), QStringLiteral("Last Light"));
        QWidget *screen = telly->findChild<QWidget *>(QStringLiteral("cabinet-telly-screen"));
        // Runs the event loop until the screen reports ready, for at most 15 seconds. The title
        // can be right before the backdrop is, so the title check above is not enough for a pixel
        // probe.
        QTRY_VERIFY_WITH_TIMEOUT(CabinetPanelRig::ready(screen), 15000);
        const QImage shot = shoot(rig, QStringLiteral("telly"));
        // The backdrop (the third picture's purple) at the right of the screen, past the shade.
        const QColor right = shot.pixelColor(centreOf(screen, rig.page->scope.get(), 0.92, 0.5));
        // The tolerance of 30 leaves room for scaling and for what little of the shade remains at
        // 92 % of the width.
        QVERIFY2(Screenshots::near(right, QColor(0x6A, 0x4C, 0x93), 30), qPrintable(right.name()));
        // The shade darkens the left.
        const QColor left = shot.pixelColor(centreOf(screen, rig.page->scope.get(), 0.03, 0.9));
        QVERIFY2(left.lightness() < 60, qPrintable(left.name()));
    }

    void panel_data() { sizes_data(); }
    void panel()
    {
        QFETCH(QSize, size);
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        CabinetPanelRig rig(size, size.width() / 1920.0);
        rig.page->addSource();
        rig.page->set(QStringLiteral("carbon"), QStringLiteral("flip"));
        const QList<MediaItem> items = shotTitles(rig, 6);
        rig.metadata->save(items.first(), CabinetPanelRig::record(QStringLiteral("Last Light"), 7));
        rig.page->put(MediaKind::movie, items);
        CabinetScreen *page = rig.page->open();
        auto *panel = page->findChild<CabinetHoloPanel *>();
        QVERIFY(panel);
        QTRY_COMPARE(panel->shownTitle(), QStringLiteral("Last Light"));
        QVERIFY(panel->tabBarShown());
        QWidget *card = panel->findChild<QWidget *>(QStringLiteral("cabinet-holo-card"));
        QTRY_VERIFY_WITH_TIMEOUT(CabinetPanelRig::ready(card), 15000);
        const char *names[] = {"details", "cast", "trailer"};
        for (int tab = 0; tab < 3; ++tab) {
            // The tab is selected by giving its node focus, the way a remote or keyboard would
            // reach it, not by a tap. The settle after it lets the change take effect before
            // shownTab is read.
            QVERIFY(page->tabNodes()[tab].focus());
            CabinetPageRig::settle();
            QCOMPARE(panel->shownTab(), tab);
            // Tabs bring widgets of their own, so readiness is awaited again for each tab and for
            // all descendants of the panel, not just once for the card.
            for (QWidget *w : panel->findChildren<QWidget *>())
                QTRY_VERIFY_WITH_TIMEOUT(CabinetPanelRig::ready(w), 15000);
            const QImage shot = shoot(rig, QStringLiteral("panel-%1").arg(QString::fromLatin1(names[tab])));
            // The poster on the card (the second picture's blue).
            const QColor poster = shot.pixelColor(panel->mapTo(rig.page->scope.get(), panel->posterBox().center().toPoint()));
            QVERIFY2(Screenshots::near(poster, QColor(0x2E, 0x86, 0xAB), 30), qPrintable(poster.name()));
            // The selected tab's underline in the glass colour.
            QWidget *selected = panel->findChild<QWidget *>(QStringLiteral("cabinet-holo-tab-%1").arg(tab));
            // Two pixels above the lower edge, in the middle of the tab, is where the underline
            // runs. The probe allows 60 where the poster allows 30.
            const QColor line = shot.pixelColor(selected->mapTo(rig.page->scope.get(), QPoint(selected->width() / 2, selected->height() - 2)));
            QVERIFY2(Screenshots::near(line, QColor::fromRgba(kCabinetFlipAccent), 60), qPrintable(line.name()));
        }
    }

    void standby_data() { sizes_data(); }
    void standby()
    {
        QFETCH(QSize, size);
        CabinetPanelRig rig(size, size.width() / 1920.0);
        auto *host = new QWidget;
        // A plain child widget does not paint its palette's window colour unless this is set, and
        // no cabinet page lies behind the panel here to give it a dark background.
        host->setAutoFillBackground(true);
        QPalette pal = host->palette();
        pal.setColor(QPalette::Window, QColor(0x10, 0x12, 0x18));
        host->setPalette(pal);
        rig.page->nav->setRoot(host);
        CabinetFocusNode bar;
        CabinetHoloPanel::Nodes actions, tabs;
        const double u = size.width() / 1920.0;
        // The panel is never given an item, and that is what leaves it in standby. The node lists
        // are its own arguments, since no page supplies them.
        auto *panel = new CabinetHoloPanel(kCabinetHoloAccent, 0xFF8BF6FF, actions, tabs,
                                           new CabinetSoundbar(CabinetSkin::byId(QStringLiteral("cyber")), bar), host);
        // At 1280×720 u is about 0.667, so the panel is 512 wide from x 384 and leaves about 27
        // above and below. At 1920×1080 it is 768 wide from x 576 with margins of 40.
        panel->setGeometry(QRectF(size.width() * 0.3, 40 * u, size.width() * 0.4, size.height() - 80 * u).toRect());
        rig.page->scope->show();
        KitTest::activate(rig.page->scope.get());
        const QImage shot = shoot(rig, QStringLiteral("panel-standby"));
        QWidget *plate = panel->findChild<QWidget *>(QStringLiteral("cabinet-holo-standby"));
        QVERIFY(plate->isVisible());
        const QColor fill = shot.pixelColor(centreOf(plate, rig.page->scope.get(), 0.1, 0.5));
        QVERIFY2(Screenshots::near(fill, QColor(0x07, 0x09, 0x10), 12), qPrintable(fill.name()));
        QVERIFY(panel->findChild<CabinetSoundbar *>()->isVisible());
    }

    void openCase_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("holo");
        // Crosses both modes with three sizes into six rows, named for example holo-1280 or
        // wide-690. The word wide in a row name means the mode without holo, not the wide layout.
        for (const bool holo : {false, true}) {
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(690, 720)})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(holo ? "holo" : "wide").arg(size.width()))) << size << holo;
        }
    }
    void openCase()
    {
        QFETCH(QSize, size);
        QFETCH(bool, holo);
        MotionPreference motion(MotionPreference::Source::none);
        motion.set(true);
        const CabinetHeldScenes held;
        // An empty scene list has to be in place before the page is built, so the holo page shows
        // the city and not a room's picture.
        CabinetScenes::setReady({});
        // The scale has a floor: 690 / 1920 would give about 0.36, so 0.5 is used, while 1280 and
        // 1920 keep 0.667 and 1.
        CabinetPanelRig rig(size, std::max(0.5, size.width() / 1920.0));
        const MediaItem film({.id = QStringLiteral("9"), .kind = MediaKind::movie, .name = QStringLiteral("Last Light"), .icon = rig.cover(0)});
        rig.metadata->save(film, CabinetPanelRig::record(QStringLiteral("Last Light"), 7));
        auto *page = new CabinetOpenCase(film, CabinetSkin::byId(holo ? QStringLiteral("cyber") : QStringLiteral("walnut")), holo, QString());
        rig.page->nav->setRoot(page);
        rig.page->scope->show();
        KitTest::activate(rig.page->scope.get());
        // The disc's cover is awaited on its own, before the general wait for the widgets and, in
        // holo mode, for the backdrop.
        QTRY_VERIFY_WITH_TIMEOUT(page->disc()->hasCover(), 15000);
        for (QWidget *w : page->findChildren<QWidget *>())
            QTRY_VERIFY_WITH_TIMEOUT(CabinetPanelRig::ready(w), 15000);
        if (holo)
            QTRY_VERIFY_WITH_TIMEOUT(page->backdropReady(), 15000);
        const QString name = QStringLiteral("open-%1%2").arg(holo ? QStringLiteral("holo") : QStringLiteral("case"),
                                                             size.width() < 700 ? QStringLiteral("-narrow") : QString());
        const QImage shot = shoot(rig, name);
        // The suffix in the file name and this check use the same limit of 700, so a picture
        // marked narrow does show the narrow layout.
        QCOMPARE(page->wide(), size.width() >= 700);
        auto *play = page->findChild<DetailButton *>(QStringLiteral("cabinet-play"));
        QVERIFY(play->hasFocus());
        // The Play button's white fill, left of its label.
        const QRect content = play->contentRectInHost();
        const QColor fill = shot.pixelColor(play->window()->mapTo(rig.page->scope.get(), content.topLeft() + QPoint(6, content.height() / 2)));
        QVERIFY2(fill.lightness() > 200, qPrintable(fill.name()));
        // The record's poster on the front leaf (the second picture's blue).
        QWidget *front = page->findChild<QWidget *>(QStringLiteral("cabinet-open-front"));
        // The film's own icon is cover 0, another picture. Finding the blue here shows that the
        // record's poster wins over the icon from the listing.
        const QColor cover = shot.pixelColor(centreOf(front, rig.page->scope.get(), 0.5, 0.5));
        QVERIFY2(Screenshots::near(cover, QColor(0x2E, 0x86, 0xAB), 30), qPrintable(cover.name()));
        if (holo) {
            // The veiled city behind the case, dark in the corner.
            const QColor corner = shot.pixelColor(3, 3);
            QVERIFY2(corner.lightness() < 40, qPrintable(corner.name()));
        }
    }
};

LURO_TEST(TestCabinetPanelShots)
#include "tst_cabinet_panel_shots.moc"
