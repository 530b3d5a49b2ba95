/*
 * Helpers shared by the setup section tests: they write settings, open an area, bring up a
 * preset's question and read back what is shown or stored. The functions that look something up
 * return null or an empty string when it is absent, so the calling test has to check.
 */
#include "sections_support.h"

#include "keys_journey.h"

#include "services/settings/settings_store.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/settings/quick_setup.h"
#include "ui/screens/settings/setup_presets.h"
#include "ui/screens/settings/setup_question.h"

#include <QLabel>
#include <QTest>

namespace Sections {

// A failed QVERIFY2 leaves this helper but not its caller: the test is marked as failed and still
// runs on.
void writeKnob(AppState &state, const QString &knob, const QVariant &value)
{
    const SetupKnob *found = setupKnob(knob);
    QVERIFY2(found, qPrintable(knob));
    const auto written = awaitTask(found->write(state, value));
    QVERIFY2(written.ok(), qPrintable(knob + u' ' + written.errorMessage()));
}

void openOn(SettingsRig &rig, const QString &area)
{
    // An open screen is reused, so a test can call this repeatedly to move between areas.
    if (!rig.screen)
        rig.open();
    QVERIFY2(rig.openArea(area), qPrintable(area));
}

QuickSetup *quickSetup(SettingsRig &rig)
{
    return rig.screen ? rig.screen->findChild<QuickSetup *>(QStringLiteral("quick-setup")) : nullptr;
}

SetupQuestion *askFor(SettingsRig &rig, const QString &presetId)
{
    QuickSetup *view = quickSetup(rig);
    if (!view)
        return nullptr;
    FocusTile *card = view->findChild<FocusTile *>(QStringLiteral("setup-card-") + presetId);
    if (!card)
        return nullptr;
    // Return goes to whatever has the focus, so the card must have it first.
    card->setFocus();
    rig.settle();
    KeysJourney::press(Qt::Key_Return);
    rig.settle();
    return rig.scope->findChild<SetupQuestion *>(QStringLiteral("setup-question"));
}

QStringList changeLabels(const SetupQuestion *question)
{
    QStringList labels;
    for (QWidget *entry : question->entries())
        labels << entry->findChild<QLabel *>(QStringLiteral("setup-change-label"))->text();
    return labels;
}

QString snackText(SettingsRig &rig)
{
    SnackBar *bar = SnackBar::current(rig.scope.get());
    // A bar that exists but is hidden counts as no message.
    return bar && bar->isVisible() ? bar->text() : QString();
}

QStringList changedKeys(SettingsRig &rig, const std::function<void()> &run)
{
    QStringList keys;
    const QMetaObject::Connection watch =
        QObject::connect(&rig.state->settings(), &SettingsStore::changed, [&keys](const QString &key) {
            // Merges only neighbouring repeats: a, a, b, a is returned as a, b, a, so the order of
            // writes stays readable.
            if (keys.isEmpty() || keys.last() != key)
                keys << key;
        });
    run();
    // The handler refers to the local list, so it must be disconnected before the function
    // returns.
    QObject::disconnect(watch);
    return keys;
}

} // namespace Sections
