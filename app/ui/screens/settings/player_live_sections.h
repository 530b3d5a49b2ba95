#pragma once

#include "ui/kit/widgets/choice_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;
class SettingsScreen;

// The rows of the sections "Player" and "Live TV", built with the page's row builders on every
// build, and what their rows run. UI thread only.
namespace PlayerLiveSections {

// The names of outside players the program knows, by package id.
QString knownPlayerName(const QString &packageId);
// "Guide time correction": −6 h to +6 h in whole hours, "None" for 0.
QList<ChoiceOption> guideCorrectionOptions();

// "Allow invalid home certificates": turning on asks first; off writes at once.
QCoro::Task<void> writeInvalidCertificates(QPointer<SettingsScreen> screen, bool on);
// The user-agent editor: a trimmed, non-empty text is stored and put to use.
QCoro::Task<void> editUserAgent(QPointer<SettingsScreen> screen);
// "Manage groups": the PIN when one is set, the live catalogue, the group manager; every view
// is told when it closes.
QCoro::Task<void> openGroupManager(QPointer<SettingsScreen> screen);
// "Refresh channels & guide": the listings dropped and the channels loaded again; tells the
// outcome, or the failure in plain words.
QCoro::Task<void> refreshChannels(QPointer<SettingsScreen> screen);
// "Show hidden channels": every hidden channel shown again.
QCoro::Task<void> unhideAllChannels(QPointer<SettingsScreen> screen);

} // namespace PlayerLiveSections

QList<QWidget *> playerSectionRows(SettingsScreen &screen);
QList<QWidget *> liveTvSectionRows(SettingsScreen &screen);
