#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// The dialogs the home headers open whose own screens are built elsewhere, each made here in
// one place: a small dialog with the dialog's title and a close button, keyed so that tests see
// it opened ("users-dialog", "live-accounts-dialog"). Each completes when its dialog has closed.
// UI thread only.
QCoro::Task<void> showUsersDialog(QWidget *context);
QCoro::Task<void> showLiveAccountsDialog(QWidget *context);
