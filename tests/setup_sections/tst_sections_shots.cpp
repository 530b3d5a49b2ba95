/*
 * Drives the settings sections in a rig window, first for pictures and then by remote keys alone.
 * The picture test runs once for each window size and takes a single rig through the sections in
 * turn: it brings a section into the state wanted, lets the rig settle, shoots the whole window
 * and looks for theme colours at places measured from a widget's own box. A question or picker
 * opened on the way is closed with Escape before the next area is opened, so the order of the
 * steps matters. The second test sets no focus itself and checks where the keys take it.
 */
#include "sections_support.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/settings/palette_picker.h"
#include "ui/screens/settings/quick_setup.h"
#include "ui/screens/settings/send_to_tv_section.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/setup_question.h"

#include <QPushButton>
#include <QTest>

namespace {

// Whether a pixel near the colour lies inside the widget's box (its own coordinates).
bool colourIn(const QImage &shot, QWidget *window, const QWidget *widget, const QRect &box, const QColor &colour,
              int tolerance = 24)
{
    // The loops include bottom() and right(), because QRect counts those as its last row and
    // column. A box of QRect(4, 18, 8, 4) is therefore read at x 4 to 11 and y 18 to 21, 32 pixels
    // at most. One hit is enough, so text or a rounded edge inside the box does no harm; an empty
    // box gives false.
    for (int y = box.top(); y <= box.bottom(); y += 1) {
        for (int x = box.left(); x <= box.right(); x += 1) {
            if (Screenshots::near(KeysJourney::pixelOf(shot, window, widget, QPoint(x, y)), colour, tolerance))
                return true;
        }
    }
    return false;
}

// Gives the rig's host widget the theme's background, so that areas no child paints have a known
// colour in the picture.
void paintBackground(SettingsRig &rig)
{
    // A plain QWidget subclass draws a style sheet background only with this attribute set. The
    // object name in the selector keeps the rule to the host; a bare QWidget selector would also
    // reach its children.
    rig.scope->setAttribute(Qt::WA_StyledBackground);
    rig.scope->setObjectName(QStringLiteral("shot-host"));
    rig.scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
}

} // namespace

class TstSectionsShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        // The size ends each picture's name, as in sections_account_1280x720, so the second row
        // does not overwrite the pictures of the first.
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        // The server is declared before the rig, so it is destroyed after it and stays there for
        // as long as the rig can talk to it.
        FakeXtreamServer panel;
        SettingsRig rig(window);
        paintBackground(rig);
        rig.signIn(panel);
        // Account details, a named home network and a paired device are all in place before
        // open(), so the sections shot further down have something to show.
        QVERIFY(awaitTask(rig.state->sources().refreshAccountInfo([] { return true; })).ok());
        QVERIFY(awaitTask(rig.state->settings().setup().setLinkHomes({{"home-net", "Home"}})).ok());
        rig.link->add(QStringLiteral("tv-1"), QStringLiteral("Living room TV"), ScriptedPeer::replying(R"({"ok":true})"));
        rig.open();

        // Quick set-up: the current preset's card is tinted against a resting one.
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        QuickSetup *view = Sections::quickSetup(rig);
        FocusTile *current = view->findChild<FocusTile *>(QStringLiteral("setup-card-recommended"));
        FocusTile *resting = view->findChild<FocusTile *>(QStringLiteral("setup-card-older"));
        QImage quick = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_quick_setup_") + size);
        // Both cards are sampled at the same spot, 12 units in from the right edge and at half
        // height, so a difference between the two colours comes from the card's state and not from
        // the place.
        const QColor tinted = KeysJourney::pixelOf(quick, rig.scope.get(), current, QPoint(current->width() - 12, current->height() / 2));
        const QColor plain = KeysJourney::pixelOf(quick, rig.scope.get(), resting, QPoint(resting->width() - 12, resting->height() / 2));
        // The check is negated: a difference within the small tolerance of 3 counts as no tint and
        // fails, and the message then names both colours.
        QVERIFY2(!Screenshots::near(tinted, plain, 3), qPrintable(tinted.name() + u' ' + plain.name()));

        // The question with its struck and new words; the filled "Set it up" in the accent.
        SetupQuestion *question = Sections::askFor(rig, QStringLiteral("easy"));
        QVERIFY(question);
        rig.settle();
        QImage asked = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_quick_setup_question_") + size);
        QPushButton *apply = question->applyButton();
        // A strip of 8 by 4 near the left end at half height. For a button 40 high it covers x 4
        // to 11 and y 18 to 21.
        QVERIFY(colourIn(asked, rig.scope.get(), apply, QRect(4, apply->height() / 2 - 2, 8, 4), N3::accent()));
        // The window's bottom left corner, at (4, 716) in the smaller window, must be no lighter
        // than the theme's background while the question is open.
        QVERIFY(KeysJourney::pixelOf(asked, rig.scope.get(), rig.scope.get(), QPoint(4, window.height() - 4)).lightness()
                <= N3::bg().lightness());
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();

        // Account: the sign-out icon in the danger colour.
        QVERIFY(rig.openArea(QStringLiteral("Accounts & profiles")));
        QImage account = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_account_") + size);
        SettingsListRow *signOut = rig.row(QStringLiteral("sign-out"));
        QVERIFY(signOut->isVisible());
        // The box covers x 16 to 41 and leaves out 8 units at the top and bottom of the row, so
        // only the icon's end of the row is searched and not the whole of it.
        QVERIFY(colourIn(account, rig.scope.get(), signOut, QRect(16, 8, 26, signOut->height() - 16), N3::danger(), 30));

        // Send to TV: the home network and the paired device with their "Forget".
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        auto *home = rig.screen->findChild<LinkForgetRow *>(QStringLiteral("settings-home-home-net"));
        QVERIFY(home && home->isVisible());
        // The focus has to be set before the picture is taken, because the accent looked for below
        // is searched in the focused button's three leftmost columns.
        home->forgetButton()->setFocus();
        rig.settle();
        QImage send = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_send_to_tv_") + size);
        QVERIFY(colourIn(send, rig.scope.get(), home->forgetButton(), QRect(0, 0, 3, home->forgetButton()->height()), N3::accent(), 40));

        // Display with the colour picker: each card in its scheme's own background.
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        SettingsListRow *colours = rig.row(QStringLiteral("Colours"));
        colours->setFocus();
        rig.settle();
        // The list scrolls the focused row into view with an animation of its own.
        QTRY_COMPARE(colours->visibleRegion().boundingRect(), colours->rect());
        QImage display = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_display_") + size);
        // The strip is measured from the right end: in a row 600 wide it covers x 564 to 577.
        QVERIFY(colourIn(display, rig.scope.get(), colours, QRect(colours->width() - 36, colours->height() / 2 - 3, 14, 6),
                         N3::accent()));
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        auto *picker = rig.scope->findChild<PalettePicker *>(QStringLiteral("palette-picker"));
        QVERIFY(picker);
        rig.settle();
        QImage colourShot = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_colours_") + size);
        FocusTile *carbon = picker->findChild<FocusTile *>(QStringLiteral("palette-card-luro_carbon"));
        // The strip lies at mid-width just above the bottom edge: for a card 100 high, rows 94 to
        // 96. The tolerance is 6 instead of the default 24 because the two scheme backgrounds are
        // both nearly black: 0D0D0E and 06112A are only 7 apart in red and 4 in green.
        QVERIFY(colourIn(colourShot, rig.scope.get(), carbon, QRect(carbon->width() / 2, carbon->height() - 6, 4, 3),
                         QColor::fromRgba(0xFF0D0D0E), 6));
        FocusTile *cobalt = picker->findChild<FocusTile *>(QStringLiteral("palette-card-luro_glass_cobalt"));
        QVERIFY(colourIn(colourShot, rig.scope.get(), cobalt, QRect(cobalt->width() / 2, cobalt->height() - 6, 4, 3),
                         QColor::fromRgba(0xFF06112A), 6));
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();

        // Accessibility: a switch turned on shows its accent track.
        QVERIFY(rig.openArea(QStringLiteral("Language & accessibility")));
        SettingsListRow *box = rig.row(QStringLiteral("Subtitles on a dark box"));
        box->activate();
        // The stored setting is waited for first and the rig settled after it, so the picture
        // shows the switch in its new position.
        QTRY_VERIFY(rig.state->settings().playback().subtitleBox());
        rig.settle();
        QImage access = KeysJourney::shoot(rig.scope.get(), QStringLiteral("sections_accessibility_") + size);
        QVERIFY(box->isOn());
        // Measured from the right end again: x 544 to 555 in a row 600 wide.
        QVERIFY(colourIn(access, rig.scope.get(), box, QRect(box->width() - 56, box->height() / 2 - 2, 12, 4), N3::accent()));
    }

    // From the overview to a preset's question and out again with the arrows, OK and Back alone.
    void remoteJourney()
    {
        SettingsRig rig;
        rig.open();
        // The focus may arrive after open() has returned, so it is polled for; a key pressed
        // earlier could go to another widget.
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("Settings first tab")));
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        QVERIFY2(KeysJourney::moveFocusTo(QStringLiteral("setup-card-simple"), Qt::Key_Down, 20), KeysJourney::focusChain());
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("setup-card-easy"), Qt::Key_Down, 6));
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        QVERIFY(KeysJourney::focusIn(QStringLiteral("setup-question-apply")));
        // Escape closes the question without answering it, and the focus must come back to the
        // card that asked. The next Escape, pressed with no question open, leaves the area itself.
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QVERIFY(KeysJourney::focusIn(QStringLiteral("setup-card-easy")));
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("settings-row-How much to show"), Qt::Key_Down, 8));
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.areas().areaOpen());
    }
};

LURO_TEST(TstSectionsShots)
#include "tst_sections_shots.moc"
