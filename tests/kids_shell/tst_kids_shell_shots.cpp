/*
 * Takes the kids shell through its screen-time states, takes a picture of each and compares single
 * pixels with the colour expected there. For each skin one rig passes through the states in order:
 * a daily limit is written through the settings, notify() tells the shell, and the widgets are
 * read, so a step builds on what the step before left. Sample points are given in the widget's own
 * coordinates and looked up in the picture of the whole window. Narrow windows and the offer of a
 * PIN on entering kids mode have tests of their own.
 */
#include "keys_journey.h"
#include "kids_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/kids_preferences.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/kids/kids_dialog_frame.h"
#include "ui/screens/kids/kids_mode_entry.h"
#include "ui/screens/kids/kids_parent_time_dialog.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/kids/kids_time_bar.h"
#include "ui/screens/kids/kids_time_finished.h"

#include <QPushButton>
#include <QTest>

namespace {

// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

QString sizeTag(QSize window)
{
    return QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
}

} // namespace

class KidsShellShotsTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looks_data()
    {
        QTest::addColumn<QSize>("window");
        for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)})
            QTest::newRow(qPrintable(sizeTag(window))) << window;
    }
    void looks()
    {
        QFETCH(QSize, window);
        for (const KidsSkin &skin : KidsSkin::all()) {
            // The first five characters of the id are dropped, and the size is added so that shots
            // of different skins and windows get names of their own.
            const QString tag = skin.id.mid(5) + u'-' + sizeTag(window);
            // The world is declared before the rig built on it, so it is destroyed after it.
            KidsWorld world;
            KidsRig rig(world, QSizeF(window));
            KidsTimeRecords &time = rig.settings().kidsTime();
            QVERIFY(rig.write(rig.settings().kids().setKidsTheme(skin.id)));
            QVERIFY(rig.write(time.setKidsDailyMinutes(60)));
            rig.open();
            KidsShell &shell = *rig.shell;
            QWidget *top = rig.scope.get();

            // The bar, normal: 59 minutes left.
            QTRY_VERIFY(shell.timeOverlay() && shell.timeOverlay()->isVisible());
            // The pointer is used again after the limit changes, so the overlay must keep the same
            // bar.
            KidsTimeBar *bar = shell.timeOverlay()->bar();
            // 59 of 60 minutes means that one minute already counts as used; a limit of 4
            // therefore leaves 3, and the limit of 1 further down leaves none.
            QTRY_COMPARE(bar->label(), QStringLiteral("59 minutes left"));
            QImage shot = KeysJourney::shoot(top, QStringLiteral("kids-shell-bar-") + tag);
            const QColor normal = KeysJourney::pixelOf(shot, top, bar, QPoint(bar->width() / 4, bar->height() - 6));
            QVERIFY2(normal.red() < 140 && normal.green() < 150, qPrintable(normal.name()));
            QVERIFY(!shell.timeOverlay()->warning()->isVisible());

            // Nearly done: amber with the warning.
            QVERIFY(rig.write(time.setKidsDailyMinutes(4)));
            rig.notify();
            // There is no retry here: the shell must have taken in the new limit by the time
            // notify() returns.
            QVERIFY(shell.timeOverlay()->warning()->isVisible());
            shot = KeysJourney::shoot(top, QStringLiteral("kids-shell-amber-") + tag);
            const QColor amber = KeysJourney::pixelOf(shot, top, bar, QPoint(bar->width() / 4, bar->height() - 6));
            QVERIFY2(Screenshots::near(amber, argb(KidsTimeColours::amber), 60), qPrintable(amber.name()));
            QWidget *warning = shell.timeOverlay()->warning();
            const QColor bubble = KeysJourney::pixelOf(shot, top, warning, QPoint(warning->width() - 8, warning->height() / 2));
            QVERIFY2(Screenshots::near(bubble, argb(KidsTimeColours::amber), 70), qPrintable(bubble.name()));

            // No limit: the pill.
            QVERIFY(rig.write(time.setKidsDailyMinutes(0)));
            // Zero stands for no limit, not for no time, so the pill shows and the overlay with
            // the bar goes.
            rig.notify();
            QWidget *pill = shell.unlimitedPill();
            QVERIFY(pill->isVisible());
            QVERIFY(!shell.timeOverlay()->isVisible());
            shot = KeysJourney::shoot(top, QStringLiteral("kids-shell-pill-") + tag);
            const QColor glass = KeysJourney::pixelOf(shot, top, pill, QPoint(pill->width() / 2, 4));
            QVERIFY2(glass.lightness() < 160, qPrintable(glass.name()));

            // The grown-ups dialog in the look's frame.
            auto entry = startTask(shell.grownUpsEntry());
            (void)QTest::qWaitFor([&] { return rig.scope->findChild<KidsParentTimeDialog *>() != nullptr; }, 10000);
            rig.settle();
            // The result of the wait is dropped; a dialog that never came is caught by the null
            // check.
            KidsParentTimeDialog *dialog = rig.scope->findChild<KidsParentTimeDialog *>();
            QVERIFY(dialog);
            shot = KeysJourney::shoot(top, QStringLiteral("kids-shell-grownups-") + tag);
            const QColor edge = KeysJourney::pixelOf(shot, top, dialog->panel(), QPoint(dialog->panel()->width() / 2, 1));
            QVERIFY2(Screenshots::near(edge, KidsDialogFrame::edgeOf(skin), 60), qPrintable(edge.name()));
            // Closing the dialog must let the entry task run to its end before the limit changes
            // for the next step.
            dialog->close();
            QTRY_VERIFY(entry->finished);

            // The finished page.
            QVERIFY(rig.write(time.setKidsDailyMinutes(1)));
            rig.notify();
            QTRY_VERIFY(shell.finishedShown());
            QPushButton *grownUps = shell.finishedPage()->grownUps();
            QVERIFY(grownUps->hasFocus());
            shot = KeysJourney::shoot(top, QStringLiteral("kids-shell-finished-") + tag);
            const QColor button = KeysJourney::pixelOf(shot, top, grownUps, QPoint(grownUps->width() / 2, grownUps->height() - 6));
            QVERIFY2(Screenshots::near(button, argb(skin.buttonsInForce().back().fill), 50), qPrintable(button.name()));
        }
    }

    // The narrow and the short frame with a limit in force.
    void narrowAndShort()
    {
        for (const QSize window : {QSize(599, 720), QSize(600, 479)}) {
            KidsWorld world;
            KidsRig rig(world, QSizeF(window));
            QVERIFY(rig.write(rig.settings().kidsTime().setKidsDailyMinutes(4)));
            rig.open();
            QTRY_COMPARE(rig.shell->timeOverlay()->bar()->label(), QStringLiteral("3 minutes left"));
            const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("kids-shell-edge-") + sizeTag(window));
            KidsTimeBar *bar = rig.shell->timeOverlay()->bar();
            // bottomRight() is the last pixel inside the bar, so a bar flush with a 599 pixel
            // window ends at column 598 and still passes.
            QVERIFY(QRect(QPoint(0, 0), window).contains(bar->mapTo(rig.scope.get(), bar->rect().bottomRight())));
            const QColor amber = KeysJourney::pixelOf(shot, rig.scope.get(), bar, QPoint(bar->width() / 4, bar->height() - 6));
            QVERIFY2(Screenshots::near(amber, argb(KidsTimeColours::amber), 60), qPrintable(amber.name()));
        }
    }

    void pinOffer_data() { looks_data(); }
    void pinOffer()
    {
        QFETCH(QSize, window);
        KidsWorld world;
        KidsRig rig(world, QSizeF(window));
        // This starts on a plain page, since entering kids mode is the step under test.
        QWidget *page = rig.openPlain();
        auto entering = startTask(KidsModeEntry::startKidsMode(page));
        (void)QTest::qWaitFor([&] { return rig.scope->findChild<OverlayDialog *>(QStringLiteral("kids-pin-offer")) != nullptr; }, 10000);
        auto *offer = rig.scope->findChild<OverlayDialog *>(QStringLiteral("kids-pin-offer"));
        QVERIFY(offer);
        const QImage shot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("kids-pin-offer-") + sizeTag(window));
        auto *set = offer->findChild<QPushButton *>(QStringLiteral("kids-pin-set"));
        QVERIFY(set && set->hasFocus());
        const QColor filled = KeysJourney::pixelOf(shot, rig.scope.get(), set, QPoint(set->width() / 2, 3));
        QVERIFY2(Screenshots::near(filled, N3::accent(), 70), qPrintable(filled.name()));
        // Declining the PIN must not stop the entry: the task ends and kids mode is on.
        offer->close(QStringLiteral("no"));
        QTRY_VERIFY(entering->finished);
        QVERIFY(rig.state->kidsMode());
    }
};

LURO_TEST(KidsShellShotsTest)
#include "tst_kids_shell_shots.moc"
