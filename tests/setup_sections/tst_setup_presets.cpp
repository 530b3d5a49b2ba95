/*
 * Checks the quick set-up presets from their tables up to the screen. A preset is a list of knobs
 * with target values; the current preset is worked out by comparing those with the stored
 * settings, and a card's question lists the knobs that differ, writes them one after another in
 * knob order and then offers an Undo. The tests store a starting state through the rig, ask for a
 * preset, press the keys and compare the labels, the order of the changed keys and the stored
 * values. The settings must be written before the question is asked, since its list depends on
 * them.
 */
#include "sections_support.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/appearance.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/settings/quick_setup.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/setup_presets.h"
#include "ui/screens/settings/setup_question.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace {

// The keys keep the order of the settings, so comparing the result with a list checks the order as
// well as the contents.
QStringList knobKeys(const QList<KnobSetting> &settings)
{
    QStringList keys;
    for (const KnobSetting &setting : settings)
        keys << setting.knob;
    return keys;
}

// An empty string stands for "no preset matches", which lets the data rows below expect it as
// plain text. The helper also has to live outside the class: the test slot named currentPreset
// would hide the free function from an unqualified call there.
QString currentId(const AppState &state)
{
    const SetupPreset *preset = currentPreset(state);
    return preset ? preset->id : QString();
}

// Writes a preset's targets straight to the settings, without the question or its message. Knobs
// that are not usable in this state are skipped. The id must be a known one, because the looked-up
// preset is dereferenced unchecked.
void writeTargets(AppState &state, const QString &presetId)
{
    for (const KnobSetting &target : presetTargets(*setupPreset(presetId))) {
        if (setupKnob(target.knob)->usable(state))
            Sections::writeKnob(state, target.knob, target.value);
    }
}

} // namespace

class TstSetupPresets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tables()
    {
        // The counts belong together: 20 knobs in the table, of which "recommended" resets 19 and
        // leaves out "colourSafe". A new knob changes both numbers, unless it is a personal one as
        // well.
        QCOMPARE(setupKnobs().size(), 20);
        QCOMPARE(knobKeys(presetTargets(*setupPreset(QStringLiteral("simple")))),
                 (QStringList{"dashboard", "liveCascade", "movieView", "seriesView", "settings", "theme"}));
        // Resetting the others reaches every knob but the personal one, each at its fallback.
        const QList<KnobSetting> recommended = presetTargets(*setupPreset(QStringLiteral("recommended")));
        QCOMPARE(recommended.size(), 19);
        QVERIFY(!knobKeys(recommended).contains(QStringLiteral("colourSafe")));
        for (const KnobSetting &target : recommended)
            QVERIFY2(sameKnobValue(target.value, setupKnob(target.knob)->fallback), qPrintable(target.knob));
        // "best" lists frame and surround among its targets, in knob order; they are never usable.
        QCOMPARE(knobKeys(presetTargets(*setupPreset(QStringLiteral("best")))),
                 (QStringList{"hw", "buffer", "rewind", "frame", "surround"}));
        SettingsRig rig;
        QVERIFY(!setupKnob(QStringLiteral("frame"))->usable(*rig.state));
        QVERIFY(!setupKnob(QStringLiteral("surround"))->usable(*rig.state));
        QStringList ids;
        for (const SetupPreset &preset : setupPresets())
            ids << preset.id;
        // The order is checked too, not just the set of ids.
        QCOMPARE(ids, (QStringList{"simple", "recommended", "older", "best", "easy", "hearing", "colour"}));
    }

    void describe_data()
    {
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("grid home") << "dashboard" << QVariant("grid") << QString::fromUtf8("Zodovad Tiles — all shortcuts");
        // A value the knob has no words for comes back as it is, so an unknown layout is still
        // shown as something readable.
        QTest::newRow("home outside the table") << "dashboard" << QVariant("mosaic") << "mosaic";
        QTest::newRow("classic channels") << "liveCascade" << QVariant(false) << "Classic channels";
        QTest::newRow("cabinet capitalised") << "movieView" << QVariant("cabinet") << "Cabinet";
        QTest::newRow("all settings") << "settings" << QVariant(true) << "All settings";
        QTest::newRow("onyx") << "theme" << QVariant("luro_onyx") << "Luro Onyx";
        QTest::newRow("other scheme as it is") << "theme" << QVariant("luro_steel") << "luro_steel";
        QTest::newRow("extra large") << "text" << QVariant("extraLarge") << "Extra large";
        QTest::newRow("on") << "contrast" << QVariant(true) << "On";
        // Only a real true reads "On". The text "yes" is not taken for one, although it is not
        // empty.
        QTest::newRow("anything else off") << "contrast" << QVariant("yes") << "Off";
        QTest::newRow("seconds") << "buffer" << QVariant(60) << "60 s";
        QTest::newRow("a minute") << "rewind" << QVariant(0) << "About a minute";
        // Zero has words of its own, while 45 comes back as bare digits without a unit; the buffer
        // knob above does add its " s".
        QTest::newRow("other minutes as digits") << "rewind" << QVariant(45) << "45";
        QTest::newRow("subtitle size") << "subSize" << QVariant("larger") << "Larger";
        QTest::newRow("live view") << "liveView" << QVariant("cards") << "On now";
    }
    void describe()
    {
        QFETCH(QString, knob);
        QFETCH(QVariant, value);
        QFETCH(QString, words);
        QCOMPARE(setupKnob(knob)->describe(value), words);
    }

    void currentPreset_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("preset");
        // With nothing stored the knobs are at their fallbacks, which is just what "recommended"
        // asks for.
        QTest::newRow("nothing stored") << QVariantMap{} << "recommended";
        QTest::newRow("colour-safe alone") << QVariantMap{{"colourSafe", true}} << "colour";
        // Neither neighbour fits here: the buffer of 45 is off its fallback of 30, which rules out
        // "recommended" and also "colour", although the latter matches when "colourSafe" is the
        // only change.
        QTest::newRow("colour-safe and a bigger buffer") << QVariantMap{{"colourSafe", true}, {"buffer", 45}} << "";
        QTest::newRow("one knob away from its fallback") << QVariantMap{{"subBox", true}} << "";
        // One stored value is enough for a preset of six targets, because the other five already
        // have the wanted values when nothing is stored.
        QTest::newRow("the simple targets")
            << QVariantMap{{"dashboard", "basic"}} << "simple";
        QTest::newRow("older targets") << QVariantMap{{"motion", true}, {"buffer", 60}} << "older";
        // Frame and surround are never compared, so "best" is its three usable knobs.
        QTest::newRow("best without frame and surround") << QVariantMap{{"buffer", 60}, {"rewind", 60}} << "best";
    }
    void currentPreset()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, preset);
        SettingsRig rig;
        // A QVariantMap is walked in key order, so "buffer" is written before "colourSafe"
        // whatever the order in the row. The result must not depend on the order of the writes.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            Sections::writeKnob(*rig.state, it.key(), it.value());
        QCOMPARE(currentId(*rig.state), preset);
    }

    // The personal knob does not spoil the match of a preset that doesn't list it: "easy" is still
    // found with "colourSafe" on, as its own targets are all met.
    void easyIsRecognisedWithColourSafeOn()
    {
        SettingsRig rig;
        Sections::writeKnob(*rig.state, QStringLiteral("colourSafe"), true);
        writeTargets(*rig.state, QStringLiteral("easy"));
        QCOMPARE(currentId(*rig.state), QStringLiteral("easy"));
    }

    // "best" lists exactly the three usable knobs that differ; frame-rate matching and
    // pass-through are neither listed nor written, and "hearing" leaves pass-through alone.
    void bestAndHearingNeverTouchFrameOrSurround()
    {
        SettingsRig rig;
        // Hardware decoding is on by default, so it is turned off here to make it a third
        // difference beside the buffer and the rewind.
        Sections::writeKnob(*rig.state, QStringLiteral("hw"), false);
        // Pass-through starts on while frame-rate matching stays off, so the checks at the end
        // would show a write that flipped either of them.
        QVERIFY(awaitTask(rig.state->settings().playback().setAudioPassthrough(true)).ok());
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        SetupQuestion *question = Sections::askFor(rig, QStringLiteral("best"));
        QVERIFY(question);
        QCOMPARE(Sections::changeLabels(question), (QStringList{"Hardware decoding", "Buffer ahead", "Live rewind"}));
        // The struck words and the new ones.
        const QString words = question->entries().first()->findChild<QLabel *>(QStringLiteral("setup-change-words"))->text();
        QVERIFY2(words.contains(u"line-through") && words.contains(u">Off<") && words.contains(u">On<"), qPrintable(words));
        // The apply button has the focus as soon as the question is open, so a single OK accepts
        // it.
        QCOMPARE(question->applyButton(), KeysJourney::focused());
        KeysJourney::press(Qt::Key_Return);
        // The message comes after the last write, so waiting for its text also waits for the whole
        // flow. The values below may be read only after that.
        QTRY_COMPARE(Sections::snackText(rig), QStringLiteral("Set up for: Best picture and sound"));
        // A reference and not a copy: it is read again after the second preset and has to show the
        // settings as they are by then.
        const PlaybackPreferences &playback = rig.state->settings().playback();
        QCOMPARE(playback.hardwareDecoding(), true);
        QCOMPARE(playback.bufferSeconds(), 60);
        QCOMPARE(playback.liveRewindMinutes(), 60);
        QCOMPARE(playback.matchFrameRate(), false);
        QCOMPARE(playback.audioPassthrough(), true);
        QCOMPARE(Sections::quickSetup(rig)->currentPresetId(), QStringLiteral("best"));

        // The Undo has the focus while the message shows; take it back to the card.
        Sections::quickSetup(rig)->findChild<FocusTile *>(QStringLiteral("setup-card-hearing"))->setFocus();
        question = Sections::askFor(rig, QStringLiteral("hearing"));
        QVERIFY(question);
        QVERIFY(!Sections::changeLabels(question).contains(QStringLiteral("Surround sound to a soundbar")));
        KeysJourney::press(Qt::Key_Return);
        QTRY_COMPARE(Sections::snackText(rig), QStringLiteral("Set up for: Hearing aids or hard of hearing"));
        QCOMPARE(playback.audioPassthrough(), true);
        QCOMPARE(playback.clearSpeech(), true);
    }

    // The reset of "recommended" leaves the personal knob alone: of the three values stored here
    // only two are offered and written back.
    void recommendedKeepsColourSafe()
    {
        SettingsRig rig;
        Sections::writeKnob(*rig.state, QStringLiteral("colourSafe"), true);
        Sections::writeKnob(*rig.state, QStringLiteral("contrast"), true);
        Sections::writeKnob(*rig.state, QStringLiteral("dashboard"), QStringLiteral("grid"));
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        SetupQuestion *question = Sections::askFor(rig, QStringLiteral("recommended"));
        QVERIFY(question);
        // The labels follow the knob order and not the order of the writes above, where the
        // contrast came before the home screen.
        QCOMPARE(Sections::changeLabels(question), (QStringList{"Home screen", "High contrast"}));
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(!Sections::snackText(rig).isEmpty());
        QCOMPARE(rig.state->settings().looks().colourSafe(), true);
        QCOMPARE(rig.state->settings().looks().highContrast(), false);
        // The home screen goes from "grid" back to its fallback, "pathway".
        QCOMPARE(rig.state->settings().browse().dashboardLayout(), QStringLiteral("pathway"));
    }

    // Asking for the preset already in force finds no differences, so the question has no entries
    // and no apply button, and the focus goes to Cancel instead.
    void presetInForceOffersOnlyCancel()
    {
        SettingsRig rig;
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        QuickSetup *view = Sections::quickSetup(rig);
        QCOMPARE(view->currentPresetId(), QStringLiteral("recommended"));
        SetupQuestion *question = Sections::askFor(rig, QStringLiteral("recommended"));
        QVERIFY(question);
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("setup-question-title"))->text(),
                 QStringLiteral("Set up for: Recommended"));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("setup-question-text"))->text(),
                 QStringLiteral("You already have this set-up."));
        QVERIFY(!question->applyButton());
        QVERIFY(question->entries().isEmpty());
        QCOMPARE(KeysJourney::focused(), question->cancelButton());
        // Collects the keys of the settings changed while the lambda runs. OK lands on the focused
        // Cancel button, so the list has to stay empty.
        const QStringList keys = Sections::changedKeys(rig, [&] {
            KeysJourney::press(Qt::Key_Return);
            rig.settle();
        });
        QVERIFY(keys.isEmpty());
        QVERIFY(!rig.scope->findChild<SetupQuestion *>(QStringLiteral("setup-question")));
        // The focus is back on the card it left.
        QVERIFY(KeysJourney::focusIn(QStringLiteral("setup-card-recommended")));
        // Back on a question answers nothing either.
        QVERIFY(Sections::askFor(rig, QStringLiteral("easy")));
        // Escape must leave the settings as they were; the contrast is read as a sample of them.
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QCOMPARE(rig.state->settings().looks().highContrast(), false);
    }

    // Follows a preset through both directions: the question lists four differences, OK writes
    // them, and OK on the Undo puts the earlier values back in the same knob order.
    void undoAfterOlderWritesTheKeptValuesInKnobOrder()
    {
        SettingsRig rig;
        // A look other than "flat" is stored first, so that reducing motion is a change and the
        // Undo has a look to return to.
        awaitTask(rig.state->appearance().setLook(QStringLiteral("glass")));
        // These three values all differ from what "older" wants. None of them is a default that
        // the Undo could hit by chance: decoding is on and the buffer 30 when nothing is stored.
        Sections::writeKnob(*rig.state, QStringLiteral("hw"), false);
        Sections::writeKnob(*rig.state, QStringLiteral("buffer"), 45);
        Sections::writeKnob(*rig.state, QStringLiteral("rewind"), 30);
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        SetupQuestion *question = Sections::askFor(rig, QStringLiteral("older"));
        QVERIFY(question);
        QCOMPARE(Sections::changeLabels(question),
                 (QStringList{"Reduce motion", "Hardware decoding", "Buffer ahead", "Live rewind"}));
        const QStringList applied = Sections::changedKeys(rig, [&] {
            KeysJourney::press(Qt::Key_Return);
            QTRY_VERIFY(!Sections::snackText(rig).isEmpty());
        });
        // Four changes report five keys: reducing motion tells "lookBeforeFlat" and then "look",
        // and the other three knobs tell one key each.
        QCOMPARE(applied, (QStringList{"lookBeforeFlat", "look", "hwdec", "bufferSecs", "liveRewindMins"}));
        QCOMPARE(rig.state->settings().looks().look(), QStringLiteral("flat"));
        QCOMPARE(Sections::quickSetup(rig)->currentPresetId(), QStringLiteral("older"));

        SnackBar *bar = SnackBar::current(rig.scope.get());
        QVERIFY(bar && bar->action());
        // The Undo takes the focus: OK on it undoes.
        QCOMPARE(KeysJourney::focused(), bar->action());
        const QStringList undone = Sections::changedKeys(rig, [&] {
            KeysJourney::press(Qt::Key_Return);
            // The rewind is the last knob in the order, so once it is back at 30 the other values
            // have been written as well and the list of keys is complete.
            QTRY_COMPARE(rig.state->settings().playback().liveRewindMinutes(), 30);
        });
        // One key fewer than on the way in: going back to "glass" reports "look" but not
        // "lookBeforeFlat".
        QCOMPARE(undone, (QStringList{"look", "hwdec", "bufferSecs", "liveRewindMins"}));
        QCOMPARE(rig.state->settings().looks().look(), QStringLiteral("glass"));
        QCOMPARE(rig.state->settings().playback().hardwareDecoding(), false);
        QCOMPARE(rig.state->settings().playback().bufferSeconds(), 45);
        QVERIFY(KeysJourney::focusIn(QStringLiteral("setup-card-older")));
    }

    // Makes a write fail in the middle of a preset and checks that the flow stops there: the knobs
    // after the failing one keep their values and no message appears.
    void throwingWriteEndsTheFlow()
    {
        // The settings live in a folder of their own, which a plain file replaces once the look
        // (the change before "hwdec") is on disk: the write of "hwdec" is the first to fail.
        SettingsRig rig(QSizeF(1280, 720), FormFactor::desktop, {}, QStringLiteral("prefs/preferences.json"));
        // Decoding must differ from the preset, or "hwdec" would not be written at all. The rewind
        // of 30 is a further difference that would come later and so shows whether the flow went
        // on.
        Sections::writeKnob(*rig.state, QStringLiteral("hw"), false);
        Sections::writeKnob(*rig.state, QStringLiteral("rewind"), 30);
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        const QString folder = rig.preferences.filePath(QStringLiteral("prefs"));
        // The connection is kept so that it can be cut after the key press; the lambda holds a
        // reference to the local rig and should act on this one flow only.
        const QMetaObject::Connection block =
            connect(&rig.state->settings(), &SettingsStore::changed, this, [&rig, folder](const QString &key) {
                // "lookBeforeFlat" is told first and has to pass, since the folder may go only
                // after the look itself has been written.
                if (key != u"look")
                    return;
                // A change's write starts on a worker before the change is told, so the file is
                // read until it holds the new look: the write that carries it has ended.
                const QString look = rig.state->settings().looks().look();
                // The file keeps its settings under "values", each looked up as an array with the
                // text at index 1. A file that can't be opened or doesn't parse yet gives an empty
                // string, which differs from the look, so the loop below simply reads again.
                const auto storedLook = [&folder] {
                    QFile stored(folder + QStringLiteral("/preferences.json"));
                    if (!stored.open(QIODevice::ReadOnly))
                        return QString();
                    const QJsonObject values = QJsonDocument::fromJson(stored.readAll()).object().value(u"values").toObject();
                    return values.value(u"look").toArray().at(1).toString();
                };
                // Polls for up to ten seconds, 2 ms apart. msleep runs no events, unlike
                // QTest::qWait, so the flow on this thread cannot move on to the next knob while
                // the handler waits.
                for (QDeadlineTimer deadline(10'000); storedLook() != look && !deadline.hasExpired();)
                    QThread::msleep(2);
                QCOMPARE(storedLook(), look);
                // With a plain file under the folder's name, neither the settings file nor the
                // folder can be created at that path any more, so the next write has to fail.
                QDir(folder).removeRecursively();
                QFile file(folder);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("not a folder");
            });
        QVERIFY(Sections::askFor(rig, QStringLiteral("older")));
        const QStringList keys = Sections::changedKeys(rig, [&] {
            KeysJourney::press(Qt::Key_Return);
            // There is no message to wait for in this case, so a fixed time is given in which a
            // flow that wrongly went on would show itself.
            QTest::qWait(200);
            rig.settle();
        });
        disconnect(block);
        // "hwdec" is in the list although its write fails, because a change is told before its
        // write has ended. The buffer and rewind keys are missing since the flow ended there.
        QCOMPARE(keys, (QStringList{"lookBeforeFlat", "look", "hwdec"}));
        // Nothing in this test stored a buffer, so 30 is the default; "older" would have made it
        // 60.
        QCOMPARE(rig.state->settings().playback().bufferSeconds(), 30);
        QCOMPARE(rig.state->settings().playback().liveRewindMinutes(), 30);
        QVERIFY(Sections::snackText(rig).isEmpty());
    }

    // Applies the two first-run choices one after the other. The first brings back the "pathway"
    // home with the browsing and settings choices that go with it, and the second changes the home
    // to "basic" on top of that.
    void firstRunHomeLeavesPathway()
    {
        SettingsRig rig;
        // Three settings are moved off their usual values, so the checks below prove that they
        // were written and not merely left alone.
        Sections::writeKnob(*rig.state, QStringLiteral("liveCascade"), false);
        Sections::writeKnob(*rig.state, QStringLiteral("movieView"), QStringLiteral("grid"));
        Sections::writeKnob(*rig.state, QStringLiteral("settings"), true);
        int notices = 0;
        connect(rig.state.get(), &AppState::changed, this, [&notices] { ++notices; });
        QVERIFY(awaitTask(applyFirstRunHome(*rig.state)).ok());
        const SettingsStore &settings = rig.state->settings();
        QCOMPARE(settings.browse().dashboardLayout(), QStringLiteral("pathway"));
        QCOMPARE(settings.browse().liveCascade(), true);
        QCOMPARE(settings.browse().movieBrowseView(), QStringLiteral("cabinet"));
        QCOMPARE(settings.looks().showAdvanced(), false);
        // Only a lower bound is checked, so the number of notices may grow with the number of
        // settings written.
        QVERIFY(notices >= 2);
        QVERIFY(awaitTask(applyFirstRunBasic(*rig.state)).ok());
        QCOMPARE(settings.browse().dashboardLayout(), QStringLiteral("basic"));
        // The home alone is checked by value; that the id is "simple" shows that the other targets
        // of the preset are met too.
        QCOMPARE(currentId(*rig.state), QStringLiteral("simple"));
    }

    void cardsInOneOrTwoColumns()
    {
        SettingsRig rig;
        Sections::openOn(rig, QStringLiteral("Quick set-up"));
        QuickSetup *view = Sections::quickSetup(rig);
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->cards().size(), 7);
        QCOMPARE(view->columns(), 2);
        const FocusTile *first = view->cards()[0];
        const FocusTile *second = view->cards()[1];
        QCOMPARE(first->y(), second->y());
        // right() is the last column inside the card, x + width - 1, hence the extra 1. With a
        // first card at x 0 and 300 wide, right() is 299, and a second card at 310 gives 310 - 299
        // - 1 = 10.
        QCOMPARE(second->x() - first->geometry().right() - 1, 10);
        // No card takes the first focus; each is found from the one above by the arrows.
        QVERIFY(!first->hasFocus());
        // Narrower than 560 units: one column (before the page's layout takes the width back).
        view->resize(500, view->heightForWidth(500));
        QCOMPARE(view->columns(), 1);
        QCOMPARE(view->cards()[1]->x(), view->cards()[0]->x());
        // "How much to show" follows the cards and forgets every section's own choice.
        SettingsListRow *howMuch = rig.row(QStringLiteral("How much to show"));
        QVERIFY(howMuch);
        QCOMPARE(howMuch->value(), QStringLiteral("Everyday settings"));
    }
};

LURO_TEST(TstSetupPresets)
#include "tst_setup_presets.moc"
