#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// The dialogs the home headers open whose own screens are built elsewhere, each made here in
// one place: a small dialog with the dialog's title and a close button, keyed so that tests see
// it opened ("users-dialog", "live-accounts-dialog"). Each completes when its dialog has closed.
// UI thread only.
QCoro::Task<void> showUsersDialog(QWidget *context);
QCoro::Task<void> showLiveAccountsDialog(QWidget *context);

// Opens the dialog and awaits it, then gives the focus back to the control that had it before,
// when it is still shown.
QCoro::Task<void> refocusAfter(std::function<QCoro::Task<void>()> open);
