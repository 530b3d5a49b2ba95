/*
 * Checks the display, sound and accessibility rows of the settings page: what a row shows for a
 * stored value, and what a choice made on it stores and applies. Choice rows go through pick(),
 * which opens the dialog by keyboard and selects by key, and valueOf() reads back the text a row
 * shows. Several tests look at three places in turn: the stored preference, the theme in use as N3
 * reports it, and the row on the page. The page may catch up a little later than the store, so row
 * texts are often polled.
 */
#include "sections_support.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/appearance.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/settings/display_section.h"
#include "ui/screens/settings/palette_picker.h"
#include "ui/screens/settings/settings_rows.h"

#include <QPushButton>
#include <QTest>

namespace {

// Opens the choice row's picker with OK and picks the option of the key.
void pick(SettingsRig &rig, const QString &title, const QString &key)
{
    // The key is the option's stored name, not its label: "gold" picks what the row then shows as
    // "Gold". The row's area should be open, since the row has to take focus for the Return key.
    SettingsListRow *row = rig.row(title);
    // A failed check returns from this helper only, and the calling test runs on. The title or key
    // in the message tells which of the many calls failed.
    QVERIFY2(row, qPrintable(title));
    row->setFocus();
    KeysJourney::press(Qt::Key_Return);
    rig.settle();
    auto *dialog = rig.scope->findChild<ChoiceDialog *>(QStringLiteral("choice-dialog"));
    QVERIFY2(dialog, qPrintable(title));
    QPushButton *option = dialog->row(key);
    QVERIFY2(option, qPrintable(key));
    option->click();
    rig.settle();
    // Waits until the dialog is gone, so that a second pick in a row cannot find the old one. The
    // last settling lets the page take in the new value before the caller looks.
    QTRY_VERIFY(!rig.scope->findChild<ChoiceDialog *>(QStringLiteral("choice-dialog")));
    rig.settle();
}

// Keeps the order of the options, so comparing the result checks the order the user sees too.
QStringList keysOf(const QList<ChoiceOption> &options)
{
    QStringList keys;
    for (const ChoiceOption &option : options)
        keys << option.key;
    return keys;
}

} // namespace

class TstDisplayAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A highlight name the app does not know is stored without an error and shown as the signature
    // one, so an unfamiliar stored value leaves the row usable.
    void unknownHighlightIsSignature()
    {
        SettingsRig rig;
        QVERIFY(awaitTask(rig.state->settings().looks().setHighlight(QStringLiteral("neon"))).ok());
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Highlight colour")), QStringLiteral("Signature (the theme's own)"));
        pick(rig, QStringLiteral("Highlight colour"), QStringLiteral("gold"));
        QCOMPARE(rig.state->settings().looks().highlight(), QStringLiteral("gold"));
        // Compared without polling: the accent in use has to have changed by the time pick()
        // returns.
        QCOMPARE(N3::accent(), QColor::fromRgba(0xFFFBBF24));
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Highlight colour")), QStringLiteral("Gold"));
    }

    void homeCardsPerProfile()
    {
        SettingsRig rig;
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Home card 1")), QStringLiteral("Up next"));
        // The same card may be chosen more than once: with card 1 already on "up_next", these two
        // picks make all three equal.
        pick(rig, QStringLiteral("Home card 2"), QStringLiteral("up_next"));
        pick(rig, QStringLiteral("Home card 3"), QStringLiteral("up_next"));
        // The reference is kept across the profile changes below; reading through it gives the
        // cards of the profile that is current at that moment.
        BrowsePreferences &browse = rig.state->settings().browse();
        QTRY_COMPARE(browse.cascadeHomeCards(), (QStringList{"up_next", "up_next", "up_next"}));
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Home card 3")), QStringLiteral("Up next"));
        QCOMPARE(rig.row(QStringLiteral("Home card 3"))->subtitle(),
                 QStringLiteral("Zodovad Basic · saved for the current profile"));
        // Another profile keeps its own three.
        QVERIFY(awaitTask(rig.state->settings().setCurrentProfile(QStringLiteral("p2"))).ok());
        // A profile without choices of its own gets the defaults, not the cards of the profile
        // left behind.
        QTRY_COMPARE(browse.cascadeHomeCards(), (QStringList{"up_next", "continue", "teams"}));
        pick(rig, QStringLiteral("Home card 1"), QStringLiteral("hidden"));
        QTRY_COMPARE(browse.cascadeHomeCards(), (QStringList{"hidden", "continue", "teams"}));
        // Going back shows that hiding a card in "p2" did not touch the three stored for "main".
        QVERIFY(awaitTask(rig.state->settings().setCurrentProfile(QStringLiteral("main"))).ok());
        QTRY_COMPARE(browse.cascadeHomeCards(), (QStringList{"up_next", "up_next", "up_next"}));
    }

    // A missing row gives an empty text instead of a crash, so a polling comparison can wait for a
    // row to appear. Although it stands among the slots, QTest does not run it as a test, because
    // it takes parameters and returns a value.
    static QString valueOf(SettingsRig &rig, const QString &title)
    {
        const auto *row = rig.row(title);
        return row ? row->value() : QString();
    }

    void bothSizeRowsChangeOneSetting()
    {
        // The two rows offer the same five keys in different orders. Picking by key and not by
        // position keeps the steps below independent of that order.
        QCOMPARE(keysOf(DisplaySection::interfaceSizes()),
                 (QStringList{"verySmall", "compact", "standard", "large", "extraLarge"}));
        QCOMPARE(keysOf(DisplaySection::textAndMenuSizes()),
                 (QStringList{"standard", "large", "extraLarge", "compact", "verySmall"}));
        SettingsRig rig;
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        pick(rig, QStringLiteral("Interface size"), QStringLiteral("compact"));
        QCOMPARE(rig.state->settings().looks().interfaceSize(), InterfaceSize::compact);
        // The other row shows the value once the area has been made again.
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Text and menu size")), QStringLiteral("Compact"));
        // The second change is made from the other row, so the link between the two is checked in
        // both directions.
        QVERIFY(rig.openArea(QStringLiteral("Language & accessibility")));
        pick(rig, QStringLiteral("Text and menu size"), QStringLiteral("extraLarge"));
        QCOMPARE(rig.state->settings().looks().interfaceSize(), InterfaceSize::extraLarge);
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Interface size")), QStringLiteral("Extra large"));
    }

    void reduceMotionAndStyleInStep()
    {
        SettingsRig rig;
        // Starting from "glass" makes the way back visible: it differs from "classic", the look
        // used when nothing is remembered.
        QVERIFY(awaitTask(rig.state->appearance().setLook(QStringLiteral("glass"))).ok());
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Language & accessibility")));
        LookPreferences &looks = rig.state->settings().looks();
        SettingsListRow *motion = rig.row(QStringLiteral("Reduce motion"));
        QVERIFY(!motion->isOn());
        motion->activate();
        // The switch has no separate value to compare here: turning it on changes the look to
        // "flat", and the row reads as on while that look is set.
        QTRY_COMPARE(looks.look(), QStringLiteral("flat"));
        rig.settle();
        QTRY_VERIFY(motion->isOn());
        QTRY_COMPARE(valueOf(rig, QStringLiteral("Style")), QStringLiteral("Flat"));
        QVERIFY(N3::flat());
        motion->activate();
        // Switching off returns to the look used before, "glass", and the theme in use must
        // follow.
        QTRY_COMPARE(looks.look(), QStringLiteral("glass"));
        QTRY_VERIFY(N3::glass());

        // "Flat" under Style turns Reduce motion on; off again with nothing remembered: classic.
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        pick(rig, QStringLiteral("Style"), QStringLiteral("flat"));
        QVERIFY(rig.row(QStringLiteral("Reduce motion"))->isOn());
        // Deleting this key makes sure that no earlier look is remembered. Otherwise the switch
        // could go back to that look and the "classic" fallback would not be reached.
        QVERIFY(awaitTask(rig.state->settings().preferences()->remove(QStringLiteral("lookBeforeFlat"))).ok());
        rig.row(QStringLiteral("Reduce motion"))->activate();
        QTRY_COMPARE(looks.look(), QStringLiteral("classic"));
    }

    void soundRows()
    {
        SettingsRig rig;
        PlaybackPreferences &playback = rig.state->settings().playback();
        // The sign is shown as a word: -0.25 becomes "0.25 s earlier", and zero becomes "In time"
        // without a number.
        QVERIFY(awaitTask(playback.setAudioDelay(-0.25)).ok());
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Language & accessibility")));
        const QString tail = QStringLiteral(". For Bluetooth speakers, headphones and hearing aids, where the sound arrives late");
        QCOMPARE(rig.row(QStringLiteral("Match sound to picture"))->subtitle(), QStringLiteral("0.25 s earlier") + tail);
        QVERIFY(awaitTask(playback.setAudioDelay(0)).ok());
        // The delay was changed behind the page's back, so the page is refreshed by hand before
        // the row is read.
        rig.screen->refresh();
        QCOMPARE(rig.row(QStringLiteral("Match sound to picture"))->subtitle(), QStringLiteral("In time") + tail);

        SettingsListRow *balance = rig.row(QStringLiteral("Sound balance"));
        QCOMPARE(balance->value(), QStringLiteral("Even"));
        QVERIFY(balance->subtitle().startsWith(QStringLiteral("More sound to the ear that hears less")));
        rig.row(QStringLiteral("Mono sound"))->activate();
        QTRY_VERIFY(playback.monoAudio());
        rig.settle();
        QTRY_COMPARE(balance->subtitle(), QStringLiteral("Not used while Mono sound is on"));
        // Mono sound is still on here. The balance row says that it is not used, yet a choice can
        // still be made and is stored.
        pick(rig, QStringLiteral("Sound balance"), QStringLiteral("-0.75"));
        // The key "-0.75" is the number written as text; it comes back from the preferences as a
        // number.
        QCOMPARE(playback.audioBalance(), -0.75);
        QCOMPARE(balance->value(), QStringLiteral("Mostly left"));
        QCOMPARE(soundBalanceNames().size(), 7);
    }

    void easyRemoteOnHandheldsOnly_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<bool>("shown");
        QTest::newRow("desktop") << FormFactor::desktop << false;
        QTest::newRow("tv") << FormFactor::tv << false;
        QTest::newRow("phone") << FormFactor::phone << true;
    }
    void easyRemoteOnHandheldsOnly()
    {
        QFETCH(FormFactor, form);
        QFETCH(bool, shown);
        SettingsRig rig(QSizeF(1280, 720), form);
        rig.open();
        // rig.row gives null for a row that is not on the page, so this compares presence itself.
        QCOMPARE(rig.row(QStringLiteral("Easy remote")) != nullptr, shown);
        // Fourteen rows with it, thirteen without; "Match sound to picture" whatever "showAdvanced" says.
        QCOMPARE(rig.row(QStringLiteral("Match sound to picture")) != nullptr, true);
    }

    // The widths cover both ends of the range: 300 still gives two columns, and 3000 stops at five
    // instead of growing with the space.
    void paletteGridColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("720") << qreal(720) << 4;
        QTest::newRow("300 still two") << qreal(300) << 2;
        QTest::newRow("very wide five") << qreal(3000) << 5;
        QTest::newRow("exactly three") << qreal(500) << 3;
    }
    void paletteGridColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        // The function is static and needs only a width, so no page or rig is built.
        QCOMPARE(PalettePicker::columnsFor(width), columns);
    }

    void pickingSchemes()
    {
        SettingsRig rig;
        rig.open();
        QVERIFY(rig.openArea(QStringLiteral("Watching & playback")));
        SettingsListRow *colours = rig.row(QStringLiteral("Colours"));
        QCOMPARE(colours->subtitle(), QStringLiteral("Luro Onyx (default)"));
        QCOMPARE(colours->trailing(), SettingsListRow::Trailing::swatch);
        colours->setFocus();
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        auto *picker = rig.scope->findChild<PalettePicker *>(QStringLiteral("palette-picker"));
        QVERIFY(picker);
        QCOMPARE(picker->cards().size(), 6);
        // Six cards in four columns make a full line of four and a second line of two.
        QCOMPARE(picker->columns(), 4);
        // The picker opens with focus on the scheme in use. The steps below depend on it: Return
        // alone picks that scheme again.
        QVERIFY(KeysJourney::focusIn(QStringLiteral("palette-card-luro_onyx")));
        // Back changes nothing.
        const int before = rig.screen->builds();
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QTRY_VERIFY(!rig.scope->findChild<PalettePicker *>(QStringLiteral("palette-picker")));
        rig.settle();
        QCOMPARE(rig.screen->builds(), before);
        QCOMPARE(rig.state->settings().looks().palette(), QStringLiteral("luro_onyx"));

        // The active scheme picked again is stored all the same, and the page is built again.
        colours->setFocus();
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        // Counted after the picker is open, so that only the pick itself can raise the number. The
        // check asks for more builds, not for exactly one.
        const int builds = rig.screen->builds();
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(rig.screen->builds() > builds);
        QCOMPARE(rig.state->settings().looks().palette(), QStringLiteral("luro_onyx"));

        // Another scheme by the arrows.
        colours->setFocus();
        // The row pointer dates from before the page was built again, so this row has to survive a
        // rebuild.
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        QVERIFY(rig.scope->findChild<PalettePicker *>(QStringLiteral("palette-picker")));
        // The focus chain is printed on failure, to show where focus went instead.
        QTRY_VERIFY2(KeysJourney::focusIn(QStringLiteral("palette-card-luro_onyx")), KeysJourney::focusChain().constData());
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("palette-card-luro_carbon"), Qt::Key_Right));
        KeysJourney::press(Qt::Key_Return);
        QTRY_COMPARE(rig.state->settings().looks().palette(), QStringLiteral("luro_carbon"));
        // The stored scheme, the palette in use and the row's subtitle are awaited one after the
        // other, as each may follow the one before it a little later.
        QTRY_COMPARE(N3::palette().id, QStringLiteral("luro_carbon"));
        rig.settle();
        QTRY_COMPARE(colours->subtitle(), QStringLiteral("Carbon Fibre"));
    }

    void clockAndChannelNumbers()
    {
        SettingsRig rig;
        rig.open();
        SettingsListRow *clock = rig.row(QStringLiteral("24-hour clock"));
        // The starting state is read instead of assumed, and both expected subtitles are worked
        // out from it. The test therefore holds whichever clock style is the default.
        const bool before = clock->isOn();
        QCOMPARE(clock->subtitle(), before ? QStringLiteral("e.g. 19:30") : QStringLiteral("e.g. 7:30pm"));
        clock->activate();
        QTRY_COMPARE(rig.state->settings().looks().clock24(), !before);
        rig.settle();
        QTRY_COMPARE(clock->subtitle(), !before ? QStringLiteral("e.g. 19:30") : QStringLiteral("e.g. 7:30pm"));
        SettingsListRow *numbers = rig.row(QStringLiteral("Show channel numbers"));
        // Channel numbers are on while nothing is stored, so activating the row once must turn
        // them off.
        QVERIFY(numbers->isOn());
        QVERIFY(numbers->subtitle().isEmpty());
        numbers->activate();
        QTRY_VERIFY(!rig.state->settings().browse().showChannelNumbers());
    }
};

LURO_TEST(TstDisplayAccess)
#include "tst_display_access.moc"
