#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// The dialogs the home headers open whose own screens live elsewhere, with the sign-in services
// they need: the users dialog ("users-dialog") and the TV accounts dialog
// ("live-accounts-dialog"). Each completes when its dialog has closed. UI thread only.
QCoro::Task<void> showUsersDialog(QWidget *context);
QCoro::Task<void> showLiveAccountsDialog(QWidget *context);
// The sign-in page pushed above the context's page to add a source; completes when it is gone.
QCoro::Task<void> addTvService(QWidget *context);
