/*
 * Renders the remote screen and its sheets in real windows, saves each picture as a PNG, and
 * checks a few sampled pixels plus some geometry and focus. Each test builds a RemoteRig, opens
 * the page and answers a status, and that status carries the look to be drawn. The picture is
 * taken after that, and colours are read from it at points given relative to a widget. Sheets
 * opened on the same page are closed and the timers settled before the next one opens, so that one
 * picture doesn't carry over into another.
 */
#include "remote_rig.h"

#include "support/await.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "platform/detach.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/link/playlist_browser.h"
#include "ui/screens/remote/remote_controls.h"
#include "ui/screens/remote/remote_screen.h"
#include "ui/screens/remote/remote_sheets.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>

namespace {

// An empty look means a plain profile: kids is false and kidsTheme is empty. Any other string
// turns kids on and is passed through, so "kids_dinosaur" gives kids true with that theme. One
// favourite is included in both cases.
QJsonObject statusFor(const QString &look)
{
    QJsonObject status{{QStringLiteral("profile"), QStringLiteral("p1")},
                       {QStringLiteral("profileName"), QStringLiteral("Sam")},
                       {QStringLiteral("favouritesTitle"), QStringLiteral("Favourites")},
                       {QStringLiteral("favourites"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("News 24")}}}}};
    status.insert(QStringLiteral("kids"), !look.isEmpty());
    status.insert(QStringLiteral("kidsTheme"), look);
    return status;
}

// Timers are settled and queued events handled before the grab, so the picture shows the finished
// state and not a step on the way. The file is written before any check runs, which leaves a
// picture to look at when a check then fails.
QImage shoot(RemoteRig &rig, const QString &name)
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
    const QImage shot = rig.scope->grab().toImage();
    shot.save(QDir(Screenshots::dir()).filePath(name + QStringLiteral(".png")));
    return shot;
}

// Takes a point in the widget's own coordinates, maps it to the grabbed scope widget, then scales
// it to device pixels. With a ratio of 2 and a widget at (100, 50), the inside point (10, 4)
// becomes (110, 54) and reads pixel (220, 108). The widget must be a descendant of the scope for
// the mapping to hold.
QColor at(RemoteRig &rig, const QImage &shot, QWidget *widget, QPoint inside)
{
    const QPoint p = widget->mapTo(rig.scope.get(), inside);
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio)));
}

} // namespace

class RemoteShotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("easy");
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(tag + QStringLiteral(" standard"))) << size << QString() << false;
            QTest::newRow(qPrintable(tag + QStringLiteral(" easy"))) << size << QString() << true;
            QTest::newRow(qPrintable(tag + QStringLiteral(" dinosaur"))) << size << QStringLiteral("kids_dinosaur") << false;
            QTest::newRow(qPrintable(tag + QStringLiteral(" storybook"))) << size << QStringLiteral("kids_storybook") << false;
        }
        // The one row that is taller than wide, and the one below the 600 width limit, so it alone
        // covers the phone form and the visible favourites.
        QTest::newRow("portrait 412x915") << QSize(412, 915) << QString() << false;
    }
    void looks()
    {
        QFETCH(QSize, size);
        QFETCH(QString, look);
        QFETCH(bool, easy);
        RemoteRig rig(QSizeF(size), size.width() < 600 ? FormFactor::phone : FormFactor::tablet);
        // Stored before the page is opened, so the page starts with the easy setting already in
        // place.
        if (easy)
            QVERIFY(awaitTask(rig.state->settings().looks().setEasyRemote(true)).ok());
        RemoteScreen *page = rig.open();
        rig.answerStatus(statusFor(look));
        const QString name = QStringLiteral("remote-%1x%2-%3").arg(size.width()).arg(size.height()).arg(
            look.isEmpty() ? (easy ? QStringLiteral("easy") : QStringLiteral("standard")) : look);
        const QImage shot = shoot(rig, name);
        // The image size counts device pixels; dividing by the ratio brings 2560x1440 at ratio 2
        // back to the 1280x720 asked for.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), size);

        FocusTile *back = page->controls()->button(QStringLiteral("Back"));
        QVERIFY(back);
        const QColor face = at(rig, shot, back, QPoint(back->width() / 2, 4));
        // Standard and easy share one fixed face colour. A kids look is compared with its own
        // colour table instead, so a changed palette doesn't need a new number here.
        if (look.isEmpty()) {
            QVERIFY2(Screenshots::near(face, QColor(0xFF1C212B), 30), qPrintable(face.name()));
        } else {
            const QRgb tile = RemoteControls::kidsColours(look).tiles[2];
            QVERIFY2(Screenshots::near(face, QColor::fromRgba(tile), 30), qPrintable(face.name()));
        }
        // The title's corner is sampled to hit the background and not a letter. The same page
        // background is expected in the kids looks too, as this check stands outside the branch
        // above.
        const QColor bar = at(rig, shot, page->titleLabel(), QPoint(1, 1));
        QVERIFY2(Screenshots::near(bar, N3::bg(), 20), qPrintable(bar.name()));
        // Every row's status holds a favourite, so when none show in a wide window it is the
        // layout that hides them, not an empty list.
        QCOMPARE(page->showsFavourites(), size.height() > size.width());
    }

    void sheets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void sheets()
    {
        QFETCH(QSize, size);
        RemoteRig rig(QSizeF(size), FormFactor::tablet);
        RemoteScreen *page = rig.open();
        rig.answerStatus(statusFor(QString()));
        page->keyboard();
        const QImage keyboard = shoot(rig, QStringLiteral("remote-%1x%2-keyboard").arg(size.width()).arg(size.height()));
        RemoteKeyboardSheet *sheet = page->keyboardSheet();
        QVERIFY(sheet);
        // Read straight from the image in device pixels, near the window corner and away from the
        // panel. The value must stay below 60 out of 255, and the panel must then differ visibly
        // from it.
        const QColor scrim = keyboard.pixelColor(4, 4);
        QVERIFY2(scrim.value() < 60, qPrintable(scrim.name()));
        const QColor panel = at(rig, keyboard, sheet->panel(), QPoint(sheet->panel()->width() / 2, 6));
        QVERIFY2(!Screenshots::near(panel, scrim, 8), qPrintable(panel.name()));
        sheet->cancelFromOutside();
        ManualTimers::settle();

        // Gives the devices sheet one television that answers and one that reports itself offline.
        // Both the list and the statuses are in place before the sheet is opened.
        rig.family->list = {rig.tv(), LinkDevice{QStringLiteral("tv2"), QStringLiteral("Den TV"), QStringLiteral("127.0.0.1"), 47820}};
        rig.family->status.insert(QStringLiteral("tv1"), statusFor(QString()));
        rig.family->status.insert(QStringLiteral("tv2"), QJsonObject{{QStringLiteral("offline"), true}});
        page->devices();
        ManualTimers::settle();
        // The search can return sheets that aren't showing, so the loop keeps the last one that
        // is. The pointer stays null if none shows, which the check below catches.
        RemoteDevicesSheet *devices = nullptr;
        for (RemoteDevicesSheet *s : rig.nav->findChildren<RemoteDevicesSheet *>())
            devices = s->isShowing() ? s : devices;
        QVERIFY(devices);
        const QImage shot = shoot(rig, QStringLiteral("remote-%1x%2-devices").arg(size.width()).arg(size.height()));
        FocusTile *row = devices->rowOf(QStringLiteral("tv1"));
        QVERIFY(row);
        // Taken 6 pixels in from the right edge at half height, and compared with a corner of the
        // panel: the row must stand out from what lies behind it.
        const QColor selected = at(rig, shot, row, QPoint(row->width() - 6, row->height() / 2));
        QVERIFY2(!Screenshots::near(selected, at(rig, shot, devices->panel(), QPoint(4, 4)), 3), qPrintable(selected.name()));
        devices->cancelFromOutside();
        ManualTimers::settle();
    }

    // In a kids look the captions chooser and the playlist stand on the kids world surface.
    void kidsSheets_data() { sheets_data(); }
    void kidsSheets()
    {
        QFETCH(QSize, size);
        const QString tag = QStringLiteral("remote-%1x%2-dinosaur-").arg(size.width()).arg(size.height());
        // The plain sheet's panel first, in a window of its own.
        const QColor plainPanel = [&] {
            // This rig lives only inside the lambda, so it is torn down before the kids rig is
            // built and just the colour gets out. The sample sits 8 pixels above the panel's
            // bottom edge, as do the later samples of the kids surfaces, which keeps the
            // comparison like for like.
            RemoteRig plain(QSizeF(size), FormFactor::tablet);
            RemoteScreen *standard = plain.open();
            plain.answerStatus(statusFor(QString()));
            standard->chooseYoutubeCaptions();
            auto *sheet = plain.nav->findChild<RemoteCaptionsSheet *>();
            const QImage shot = shoot(plain, tag + QStringLiteral("plain-captions"));
            const QColor colour = at(plain, shot, sheet->panel(), QPoint(sheet->panel()->width() / 2, sheet->panel()->height() - 8));
            sheet->cancelFromOutside();
            ManualTimers::settle();
            return colour;
        }();
        RemoteRig rig(QSizeF(size), FormFactor::tablet);
        RemoteScreen *page = rig.open();
        QJsonObject status = statusFor(QStringLiteral("kids_dinosaur"));
        status.insert(QStringLiteral("queue"), QJsonArray{QStringLiteral("Dino songs"), QStringLiteral("Big trucks")});
        status.insert(QStringLiteral("queueIndex"), 0);
        rig.answerStatus(status);

        page->chooseYoutubeCaptions();
        auto *captions = rig.nav->findChild<RemoteCaptionsSheet *>();
        QVERIFY(captions);
        // Finding the surface isn't enough: it must carry the skin named in the status and be an
        // ancestor of the rows, which shows that the content really stands on it.
        auto *surface = captions->findChild<KidsWorldSurface *>();
        QVERIFY(surface);
        QCOMPARE(surface->skin().id, QStringLiteral("kids_dinosaur"));
        QVERIFY(surface->isAncestorOf(captions->onRow()));
        // Focus may arrive after the sheet appears, so this polls; it also holds the picture back
        // until the focused row is settled.
        QTRY_VERIFY(captions->offRow()->hasFocus());
        const QImage shot = shoot(rig, tag + QStringLiteral("captions"));
        const QColor world = at(rig, shot, surface, QPoint(surface->width() / 2, surface->height() - 8));
        QVERIFY2(!Screenshots::near(world, plainPanel, 12), qPrintable(world.name() + plainPanel.name()));
        // The sheet is 250 units high in a kids look.
        QVERIFY(std::abs(captions->panel()->height() - Ui::u(250)) <= Ui::u(250) * 0.1);
        captions->cancelFromOutside();
        ManualTimers::settle();

        // Detached and not awaited, because the test itself has to go on and answer the status on
        // the next line.
        detach(page->showQueue(), QStringLiteral("Remote playlist"));
        rig.answerStatus(status);
        PlaylistBrowser *playlist = nullptr;
        // The pointer is looked up again on each try until a browser exists and is showing, so it
        // can't be null once this passes.
        QTRY_VERIFY((playlist = rig.nav->findChild<PlaylistBrowser *>()) && playlist->isShowing());
        auto *around = playlist->findChild<KidsWorldSurface *>();
        QVERIFY(around);
        QVERIFY(around->isAncestorOf(playlist->rowOf(1)));
        QTRY_VERIFY(around->isAncestorOf(QApplication::focusWidget()));
        const QImage list = shoot(rig, tag + QStringLiteral("playlist"));
        const QColor listWorld = at(rig, list, around, QPoint(around->width() / 2, around->height() - 8));
        QVERIFY2(!Screenshots::near(listWorld, plainPanel, 12), qPrintable(listWorld.name()));
        playlist->cancelFromOutside();
        ManualTimers::settle();
    }
};

LURO_TEST(RemoteShotsTest)
#include "tst_remote_shots.moc"
