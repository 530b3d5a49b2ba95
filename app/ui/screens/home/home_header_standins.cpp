/*
 * Shows a titled dialog with a single close button for each of two header actions, ignoring what
 * the dialog returns. Both functions have the same signatures as those in home_header_dialogs.cpp,
 * so one program can link only one of the two.
 */
#include "ui/screens/home/home_header_standins.h"

#include "i18n.h"
#include "ui/kit/widgets/overlay_dialog.h"

namespace {

QCoro::Task<void> showStandIn(QWidget *context, QString title, QString key)
{
    // The button's key derives from the dialog's, as in "users-dialog-close".
    QList<DialogChoice> choices{{QStringLiteral("close"), Luro::tr(QStringLiteral("Close")), key + QStringLiteral("-close"), true, true}};
    auto asking = OverlayDialog::ask(context, Luro::tr(title), QString(), choices, key);
    co_await std::move(asking);
}

} // namespace

QCoro::Task<void> showUsersDialog(QWidget *context)
{
    return showStandIn(context, QStringLiteral("Users"), QStringLiteral("users-dialog"));
}

QCoro::Task<void> showLiveAccountsDialog(QWidget *context)
{
    return showStandIn(context, QStringLiteral("Your TV accounts"), QStringLiteral("live-accounts-dialog"));
}
