#pragma once

#include "ui/kit/widgets/choice_dialog.h"

#include <QList>
#include <QString>

#include <utility>

class AppState;
class QWidget;
class SettingsScreen;

// The rows of "Display" and "Accessibility" and the tables they choose from. UI thread only.
namespace DisplaySection {

// The home cards of Zodovad Basic, in display order.
const QList<ChoiceOption> &homeCards();
// The interface sizes as "Display" offers them (smallest first) and as "Accessibility" does
// (standard first).
const QList<ChoiceOption> &interfaceSizes();
const QList<ChoiceOption> &textAndMenuSizes();
// The highlight table's keys and names; the stored highlight when it is one of them, else the
// empty key (the scheme's own accent).
QList<ChoiceOption> highlightOptions();
QString highlightInUse(const AppState &state);
// The sound balances offered, left to right, as option keys and labels.
QList<ChoiceOption> soundBalanceOptions();

} // namespace DisplaySection

// The sound balance table: balance (negative to the left) to its label, left to right.
const QList<std::pair<double, QString>> &soundBalanceNames();

QList<QWidget *> displaySectionRows(SettingsScreen &screen);
QList<QWidget *> accessibilitySectionRows(SettingsScreen &screen);
