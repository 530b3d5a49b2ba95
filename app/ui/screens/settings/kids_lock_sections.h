#pragma once

#include "ui/kit/widgets/choice_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;
class SettingsScreen;

// The rows of the sections "Kids mode", "Parental lock" and "Collector's Cabinet", built with
// the page's row builders on every build, and the flows their rows run. UI thread only.
namespace KidsLockSections {

// The daily limits offered, in minutes as text, "Off" first.
const QList<ChoiceOption> &dailyLimits();
// The bedtime as the row shows it: "Off", else "HH:MM".
QString bedtimeText(int minuteOfDay);
// 4 to 8 ASCII digits, after trimming.
bool validPin(const QString &typed);

// The daily limit after a pick: the PIN when one is set, then the minutes stored.
QCoro::Task<void> writeDailyLimit(QPointer<SettingsScreen> screen, int minutes);
// "Bedtime": the PIN when one is set, "Choose time" or "Off", then the time picker.
QCoro::Task<void> chooseBedtime(QPointer<SettingsScreen> screen);
// "Set a PIN" / "Change PIN": the PIN when one is set, then the new one typed twice.
QCoro::Task<void> setPin(QPointer<SettingsScreen> screen);
// "Remove PIN and unlock everything": the PIN, the household lock off, then the PIN and the
// group locks gone.
QCoro::Task<void> removePin(QPointer<SettingsScreen> screen);
// One of the Kids pages from its row: the PIN when one is set (the pages show every channel,
// locked groups' too), the catalogues they need, the page; the settings build again after it.
enum class KidsPage { channels, filmGroups, home };
QCoro::Task<void> openKidsPage(QPointer<SettingsScreen> screen, KidsPage page);

} // namespace KidsLockSections

QList<QWidget *> kidsModeSectionRows(SettingsScreen &screen);
QList<QWidget *> parentalLockSectionRows(SettingsScreen &screen);
QList<QWidget *> cabinetSectionRows(SettingsScreen &screen);
