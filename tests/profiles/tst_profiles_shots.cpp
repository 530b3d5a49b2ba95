/*
 * Takes pictures of the profile screens at two window sizes, checks a few colours in them, and
 * walks the chooser and editor with key presses alone. One rig goes through all the pictures of a
 * size, so each step closes what it opened before the next begins. The colours are compared with a
 * tolerance, since scaling and smoothing shift them a little.
 */
#include "profiles_rig.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/backup/backup_platform_io.h"
#include "state/viewers.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/who_is_watching_screen.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/settings/tabbed_settings.h"

#include <QLabel>
#include <QTest>

using namespace KeysJourney;

namespace {

// The colour at the middle of a tile's round picture (its upper part holds the circle).
QColor avatarCentre(const QImage &shot, QWidget *window, FocusTile *tile)
{
    // Halfway across but high up: 8 + 96 * 0.2 = 27.2 units below the tile's top, scaled by
    // Ui::u() to the window's size.
    return pixelOf(shot, window, tile, QPoint(tile->width() / 2, qRound(Ui::u(8 + 96 * 0.2))));
}

// Tells whether a colour occurs anywhere in the widget, for text and rings whose exact pixels are
// not known. It looks at every second pixel both ways, so a line one pixel wide can slip through.
bool colourInside(const QImage &shot, QWidget *window, const QWidget *widget, const QColor &colour)
{
    const qreal dpr = shot.devicePixelRatio();
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    for (int y = 0; y < widget->height(); y += 2) {
        for (int x = 0; x < widget->width(); x += 2) {
            // Widget positions are logical while the picture is in device pixels, hence the
            // factor; without it a scaled display would be sampled in the wrong place.
            if (Screenshots::near(shot.pixelColor((origin + QPoint(x, y)) * dpr), colour, 30))
                return true;
        }
    }
    return false;
}

} // namespace

// Pictures of the chooser, manage mode, the editor, the password dialog and the Profiles area
// at both sizes, and the chooser and editor walked with the remote's keys alone.
class TstProfilesShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    // Goes from the chooser to manage mode, the editor, the password dialog and the settings, with
    // a picture of each.
    void screenshots()
    {
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        ProfilesRig rig(window);
        rig.addProfiles({"Sam", "k:Tom", "l:Dad"});
        QWidget *win = rig.scope.get();
        WhoIsWatchingScreen *chooser = rig.openChooser(false);
        // Waited for before the picture, so that the first tile is focused in it.
        QTRY_VERIFY(chooser->tiles().first()->hasFocus());
        QImage shot = shoot(win, QStringLiteral("profiles_chooser_") + size);
        const QList<Profile> all = rig.state->profiles().all();
        for (int i = 0; i < all.size(); ++i)
            QVERIFY2(Screenshots::near(avatarCentre(shot, win, chooser->tile(all[i].id())),
                                       ProfileAvatar::colourOf(all[i].colour()), 30),
                     qPrintable(all[i].name()));
        // The bottom left corner, 6 pixels in from both edges, must show the plain background.
        QVERIFY(Screenshots::near(pixelOf(shot, win, win, QPoint(6, window.height() - 6)), N3::bg(), 12));

        chooser->manageButton()->click();
        rig.settle();
        shot = shoot(win, QStringLiteral("profiles_manage_") + size);
        QVERIFY(colourInside(shot, win, chooser->deleteAllButton(), N3::danger()));

        chooser->tile(rig.profile(QStringLiteral("Sam")).id())->activate();
        QVERIFY(ProfilesRig::waitFor([&] { return rig.editor() != nullptr; }));
        rig.settle();
        ProfileEditor *editor = rig.editor();
        shot = shoot(win, QStringLiteral("profiles_editor_") + size);
        // The chosen swatch: its colour and the ring in the text colour round it.
        FocusTile *chosen = editor->swatch(rig.profile(QStringLiteral("Sam")).colour());
        // A quarter of the way in at half height gives the swatch's own colour. Sam was added
        // second and has colour 1.
        QVERIFY(Screenshots::near(pixelOf(shot, win, chosen, QPoint(chosen->width() / 4, chosen->height() / 2)),
                                  ProfileAvatar::colourOf(1), 30));
        QVERIFY(colourInside(shot, win, chosen, N3::text()));
        // The editor and then the chooser page are closed, so the password dialog is pictured
        // without them.
        editor->close();
        rig.settle();
        rig.nav->pop();
        rig.settle();

        auto asking = startTask(askBackupPassword(rig.root));
        QVERIFY(ProfilesRig::waitFor([&] { return rig.passwordDialog() != nullptr; }));
        BackupPasswordDialog *dialog = rig.passwordDialog();
        // 5 characters, under the minimum of 12, so submit() keeps the dialog open and shows the
        // error to be pictured.
        dialog->field()->setText(QStringLiteral("short"));
        dialog->submit();
        rig.settle();
        shot = shoot(win, QStringLiteral("profiles_password_") + size);
        QVERIFY(colourInside(shot, win, dialog->findChild<QLabel *>(QStringLiteral("backup-password-error")), N3::danger()));
        dialog->close(std::nullopt);
        // Closing the dialog ends the task, which must be over before the test moves on.
        QVERIFY(ProfilesRig::waitFor([&] { return asking->finished; }));

        SettingsScreen *settings = rig.openSettings();
        const QList<SettingsTab> &tabs = settings->areas()->tabs();
        for (int i = 0; i < tabs.size(); ++i) {
            // Found by name, so the areas may change their order. If none matches, the check for a
            // visible row below fails.
            if (tabs[i].name == u"Accounts & profiles")
                settings->areas()->openArea(i);
        }
        rig.settle();
        auto *switchRow = settings->findChild<SettingsListRow *>(QStringLiteral("settings-row-Switch profile"));
        QVERIFY(switchRow && switchRow->isVisible());
        switchRow->setFocus();
        rig.settle();
        shot = shoot(win, QStringLiteral("profiles_settings_") + size);
        // The current profile's avatar leads the row.
        QVERIFY(Screenshots::near(pixelOf(shot, win, switchRow, QPoint(qRound(Ui::u(16 + 18)), switchRow->height() / 2 - qRound(Ui::u(10)))),
                                  ProfileAvatar::colourOf(0), 30));
    }

    // With the keys alone: Right to a profile, OK into its editor (manage mode), Down to the
    // swatches, Right to the last, OK, Down to the buttons and Right to Save, OK; then "Done", and Back leaves the chooser
    // opened from the settings.
    void keysAlone()
    {
        ProfilesRig rig;
        rig.addProfiles({"Sam"});
        // A QPointer turns null if the screen is deleted, where a plain pointer would dangle. True
        // opens the chooser from the settings, already in manage mode.
        QPointer<WhoIsWatchingScreen> chooser = rig.openChooser(true);
        QTRY_VERIFY(focusIn(QStringLiteral("profile-") + rig.profile(QStringLiteral("Me")).id()));
        press(Qt::Key_Right);
        QVERIFY2(focusIn(QStringLiteral("profile-") + rig.profile(QStringLiteral("Sam")).id()), focusChain());
        press(Qt::Key_Return);
        QVERIFY(ProfilesRig::waitFor([&] { return rig.editor() != nullptr; }));
        QTRY_VERIFY2(focusIn(QStringLiteral("profile-name")), focusChain());
        press(Qt::Key_Down);
        QVERIFY2(focused() && focused()->objectName().startsWith(QStringLiteral("profile-colour-")), focusChain());
        QVERIFY(moveFocusTo(QStringLiteral("profile-colour-7"), Qt::Key_Right));
        press(Qt::Key_Return);
        // OK on a swatch only chooses: the editor stays open and the focus stays on the swatch.
        QVERIFY(rig.editor());
        QCOMPARE(rig.editor()->values().colour, 7);
        QVERIFY2(focusIn(QStringLiteral("profile-colour-7")), focusChain());
        // Down from the swatches must lead to Cancel, and Save is reached from there by Right.
        QVERIFY2(moveFocusTo(QStringLiteral("profile-cancel"), Qt::Key_Down), focusChain());
        QVERIFY2(moveFocusTo(QStringLiteral("profile-save"), Qt::Key_Right), focusChain());
        press(Qt::Key_Return);
        QVERIFY(ProfilesRig::waitFor([&] { return !rig.editor(); }));
        // Read from the store after the editor has closed, so it proves the save and not just the
        // dialog's values.
        QCOMPARE(rig.profile(QStringLiteral("Sam")).colour(), 7);
        QVERIFY(moveFocusTo(QStringLiteral("manage-profiles"), Qt::Key_Down));
        press(Qt::Key_Return); // "Done"
        // "Done" only ends manage mode; it takes the Escape below to leave the page.
        QVERIFY(!chooser->managing());
        press(Qt::Key_Escape);
        // Depth 1 means that only the first page is left on the stack.
        QVERIFY(ProfilesRig::waitFor([&] { return rig.nav->depth() == 1; }));
    }
};

LURO_TEST(TstProfilesShots)
#include "tst_profiles_shots.moc"
