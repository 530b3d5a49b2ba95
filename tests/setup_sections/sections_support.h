#pragma once

#include "settings_rig.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QuickSetup;
class SetupQuestion;

// Helpers of the section tests over the settings page's world. UI thread only.
namespace Sections {

// Writes a knob as a preset would, awaited.
void writeKnob(AppState &state, const QString &knob, const QVariant &value);
// Opens the page on the area of the name and lets it settle.
void openOn(SettingsRig &rig, const QString &area);
QuickSetup *quickSetup(SettingsRig &rig);
// Focuses the preset's card and presses OK; the question that opened, or null.
SetupQuestion *askFor(SettingsRig &rig, const QString &presetId);
// The labels of the question's change entries, in order.
QStringList changeLabels(const SetupQuestion *question);
// The snack bar's text, or an empty text.
QString snackText(SettingsRig &rig);
// The keys the settings report changed while `run` runs, in order, each once in a row.
QStringList changedKeys(SettingsRig &rig, const std::function<void()> &run);

} // namespace Sections
