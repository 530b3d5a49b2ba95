/*
 * Checks when the layer around the shell speaks up, and what its offer and progress dialogs say
 * and do. Each test builds its own rig, sets the conditions and the offer, shows the window, and
 * then waits for a dialog to turn up under the page stack. Answers are given as key presses on the
 * focused widget, so focus is awaited before a key is sent. The list of calls kept by the fake
 * update service shows what the layer asked for and in which order. The progress tests open their
 * dialog directly and drive the download one release at a time.
 */
#include "notices_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "state/accounts.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/settings/remote_guide.h"
#include "ui/screens/updates/update_notices.h"
#include "ui/screens/updates/update_offer.h"
#include "ui/screens/updates/update_progress.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Finds a label by its object name. A missing label gives an empty string, so the comparison in
// the test fails with a readable message instead of following a null pointer.
QString textOf(const QWidget *dialog, const char *key)
{
    const auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(key));
    return label ? label->text() : QString();
}

// Passed straight to the progress dialog, with no offer dialog before it. It carries no address,
// since the fake download does not read one.
UpdateInfo installable()
{
    UpdateInfo info;
    info.build = 94;
    info.version = QStringLiteral("1.0.76");
    return info;
}

} // namespace

// When the notices around the shell show, and the offer and progress dialogs.
class UpdateNoticesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingDuringAFirstSetUp()
    {
        NoticesRig rig;
        rig.state->accounts().setFirstSetupBusy(true);
        // The offer is in place before the window shows, so the busy flag is the only thing left
        // that holds it back.
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QVERIFY(!rig.dialog<UpdateOfferDialog>());
        // No new offer is sent here: the end of the set-up alone has to bring the dialog.
        rig.state->accounts().setFirstSetupBusy(false);
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
        UpdateOfferDialog *offer = rig.dialog<UpdateOfferDialog>();
        QCOMPARE(textOf(offer, "dialog-title"), QStringLiteral("A new version of Luro is ready"));
        QCOMPARE(textOf(offer, "dialog-text"), QStringLiteral("Luro 1.0.76 is ready. Your login and settings stay as they are."));
        QTRY_VERIFY(offer->updateButton()->hasFocus());
        // The whole list is compared, so a second announcement or an early "later" would fail too.
        QCOMPARE(rig.updates->calls, QStringList{"announced"});
    }

    void desktopClearsTheGuideMark()
    {
        NoticesRig rig;
        // Set before show(), because the first check reads the mark.
        rig.setGuidePending(true);
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
        QVERIFY(!rig.dialog<RemoteGuideDialog>());
        // The mark is removed although no guide was shown, so it does not linger on a device that
        // has no use for it.
        QVERIFY(!rig.state->settings().setup().remoteGuidePending());
    }

    void aTvShowsTheGuideFirst()
    {
        NoticesRig rig(FormFactor::tv);
        rig.setGuidePending(true);
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QTRY_VERIFY(rig.dialog<RemoteGuideDialog>());
        // Already cleared while the guide is still open, not only once it is answered.
        QVERIFY(!rig.state->settings().setup().remoteGuidePending());
        // The two dialogs come one after the other; the offer waits until the guide is closed.
        QVERIFY(!rig.dialog<UpdateOfferDialog>());
        RemoteGuideDialog *guide = rig.dialog<RemoteGuideDialog>();
        QTRY_VERIFY(guide->gotIt()->hasFocus());
        QTest::keyClick(guide->gotIt(), Qt::Key_Return);
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
    }

    void aRecordingHoldsTheOffer()
    {
        NoticesRig rig;
        rig.recorder->recording = true;
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        rig.settle();
        QVERIFY(!rig.dialog<UpdateOfferDialog>());
        // Not even announced: had the layer done so, shouldAnnounce() would answer false and the
        // offer could not come after the recording.
        QVERIFY(rig.updates->calls.isEmpty());
        // A plain field that sends no signal, so the layer does not learn of the change until the
        // next offer notification.
        rig.recorder->recording = false;
        rig.settle();
        QVERIFY(!rig.dialog<UpdateOfferDialog>());
        // The next notification after the recording shows it.
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
    }

    // Back is Later, and the offer is not shown again in the run.
    void backIsLater()
    {
        NoticesRig rig;
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
        // The key below goes to whichever widget has focus, so the button must have it first.
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>()->updateButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(rig.updates->calls, (QStringList{"announced", "later:1.0.76"}));
        // The first check has to be over. Otherwise the silence after the second offer might only
        // mean that a check was still running.
        QTRY_VERIFY(!rig.notices->checking());
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.settle();
        // A closed dialog may stay in the widget tree for a while, so one that is found but
        // dismissed also counts as gone.
        QTRY_VERIFY(!rig.dialog<UpdateOfferDialog>() || rig.dialog<UpdateOfferDialog>()->isDismissed());
        // Still the two calls from before: the second notification led to no announcement.
        QCOMPARE(rig.updates->calls.size(), 2);
    }

    // An offer that cannot be installed here opens the download page; without a browser a
    // brief notice says where to get it.
    void anUnsignedOfferOpensTheDownloadPage()
    {
        NoticesRig rig;
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>()->updateButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The general download page is opened, not the setup file address that offerVersion() put
        // into the offer.
        QTRY_COMPARE(rig.links->opened, QList<QUrl>{QUrl(QStringLiteral("https://luroplayer.app/#download"))});
        QVERIFY(!rig.dialog<UpdateProgressDialog>());
        // Going to the page is not the same as Later, so the offer is not put off.
        QVERIFY(!rig.updates->calls.contains(QStringLiteral("later:1.0.76")));

        // From here on the launcher reports that it could not open the link.
        rig.links->answer = false;
        // Called directly, because the offer has already been announced and would not be shown
        // again in this run.
        awaitTask(openDownload(rig.notices, downloadPageAddress()));
        QVERIFY(SnackBar::current(rig.notices));
        QVERIFY(SnackBar::current(rig.notices)->text().contains(QStringLiteral("luroplayer.app")));
    }

    // Each row gives the fractions to report, whether a file results, the install answer, the
    // status lines expected on the way and the closing message. The install answer travels as an
    // int and is turned back in progress().
    void progress_data()
    {
        QTest::addColumn<QList<double>>("fractions");
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<int>("installs");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("no declared length") << QList<double>{} << true << int(UpdateResult::started) << QStringList{}
                                            << "Luro is updating and will open again by itself.";
        // 0.424 is shown as 42%, so the percentage is a whole number.
        QTest::newRow("declared length") << QList<double>{0.0, 0.424, 1.0} << true << int(UpdateResult::started)
                                         << QStringList{"0%", "42%", "100%"}
                                         << "Luro is updating and will open again by itself.";
        // The first release shows 50%; the second ends the download without a file, so the install
        // answer in this row plays no part.
        QTest::newRow("download failed") << QList<double>{0.5} << false << int(UpdateResult::started) << QStringList{"50%"}
                                         << "Luro couldn't download the update. Check the internet connection and try again later.";
        QTest::newRow("install failed") << QList<double>{} << true << int(UpdateResult::failed) << QStringList{}
                                        << "Luro couldn't start the update. Please try again later.";
    }
    void progress()
    {
        QFETCH(QList<double>, fractions);
        QFETCH(bool, downloads);
        QFETCH(int, installs);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        NoticesRig rig;
        // Set before the dialog opens, since the fake copies the list when the download starts.
        rig.updates->fractions = fractions;
        rig.updates->downloads = downloads;
        rig.updates->installs = UpdateResult(installs);
        rig.show();
        // The task is kept and not awaited yet: it ends when the dialog is closed, which happens
        // at the end of the test.
        auto running = UpdateProgressDialog::open(rig.notices, installable());
        QTRY_VERIFY(rig.dialog<UpdateProgressDialog>());
        UpdateProgressDialog *dialog = rig.dialog<UpdateProgressDialog>();
        QCOMPARE(textOf(dialog, "dialog-title"), QStringLiteral("Downloading the update"));
        QCOMPARE(dialog->statusLine()->text(), QStringLiteral("Starting..."));
        // While the download runs there is no button to close the dialog with.
        QVERIFY(!dialog->closeButton()->isVisible());
        for (const QString &line : lines) {
            // A release sent while the download is not waiting is lost, so each line is awaited
            // before the next release.
            rig.updates->release();
            QTRY_COMPARE(dialog->statusLine()->text(), line);
        }
        // The fractions are used up, so this release ends the download and leads to the install or
        // to the failure message.
        rig.updates->release();
        QTRY_COMPARE(dialog->message(), std::optional(message));
        QCOMPARE(textOf(dialog, "dialog-title"), QStringLiteral("Updating Luro"));
        QVERIFY(!dialog->statusLine()->isVisible());
        QTRY_VERIFY(dialog->closeButton()->hasFocus());
        // The flag doubles as the expected value: install is asked for exactly when a file came,
        // even if the install then fails.
        QCOMPARE(rig.updates->calls.contains(QStringLiteral("install:/tmp/LuroPlayer-Setup.exe")), downloads);
        QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
        QVERIFY(awaitTask(std::move(running)).ok());
    }

    void pictures_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void pictures()
    {
        QFETCH(QSize, window);
        // Gives each window size its own file names, for example "_1280x720".
        const QString size = QStringLiteral("_%1x%2").arg(window.width()).arg(window.height());
        NoticesRig rig(FormFactor::desktop, window);
        rig.updates->offerVersion(QStringLiteral("1.0.76"));
        rig.show();
        QTRY_VERIFY(rig.dialog<UpdateOfferDialog>());
        UpdateOfferDialog *offer = rig.dialog<UpdateOfferDialog>();
        QTRY_VERIFY(offer->updateButton()->hasFocus());
        rig.settle();
        QImage shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/update_offer") + size + QStringLiteral(".png")));
        // The picture is measured in device pixels: at a ratio of 2 a window of 1280 by 720 gives
        // 2560 by 1440.
        QCOMPARE(shot.size(), window * shot.devicePixelRatio());
        // Takes a point in the widget's own coordinates, maps it to the scope and scales it to
        // device pixels. It captures the picture by reference, so after shot is replaced below it
        // reads the new one.
        const auto pixel = [&](QWidget *widget, QPoint at) {
            return shot.pixelColor(widget->mapTo(rig.scope.get(), at) * shot.devicePixelRatio());
        };
        // The focused main button is filled with the accent; the panel lies on the surface colour.
        QPushButton *update = offer->updateButton();
        // Near the right edge at half height, to stay clear of the button's text.
        QVERIFY(Screenshots::near(pixel(update, QPoint(update->width() - 8, update->height() / 2)), N3::accent()));
        QVERIFY(Screenshots::near(pixel(offer->panel(), QPoint(6, offer->panel()->height() / 2)), N3::surface(), 24));
        QVERIFY(!Screenshots::near(pixel(offer, QPoint(4, 4)), N3::surface(), 8)); // the scrim

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The offer's check must be finished before the progress dialog opens over the same layer.
        QTRY_VERIFY(!rig.notices->checking());
        rig.updates->fractions = {0.42};
        auto running = UpdateProgressDialog::open(rig.notices, installable());
        QTRY_VERIFY(rig.dialog<UpdateProgressDialog>());
        UpdateProgressDialog *dialog = rig.dialog<UpdateProgressDialog>();
        rig.updates->release();
        QTRY_COMPARE(dialog->statusLine()->text(), QStringLiteral("42%"));
        rig.settle();
        shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/update_progress") + size + QStringLiteral(".png")));
        auto *bar = dialog->findChild<QWidget *>(QStringLiteral("update-progress-bar"));
        const int y = bar->height() / 2;
        // The bar stands at 42%, so a point at 20% of its width is filled and one at 80% is not.
        QVERIFY(Screenshots::near(pixel(bar, QPoint(bar->width() * 0.2, y)), N3::accent(), 24));
        QVERIFY(!Screenshots::near(pixel(bar, QPoint(bar->width() * 0.8, y)), N3::accent(), 24));
        // The single fraction is used up; this release ends the download and brings the closing
        // message with its button.
        rig.updates->release();
        QTRY_VERIFY(dialog->closeButton()->hasFocus());
        rig.settle();
        shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/update_progress_done") + size + QStringLiteral(".png")));
        QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
        QVERIFY(awaitTask(std::move(running)).ok());
    }
};

LURO_TEST(UpdateNoticesTest)
#include "tst_update_notices.moc"
