#include "ui/screens/home/home_header_standins.h"

#include "i18n.h"
#include "ui/kit/widgets/overlay_dialog.h"

#include <QApplication>
#include <QPointer>

namespace {

QCoro::Task<void> showStandIn(QWidget *context, QString title, QString key)
{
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

QCoro::Task<void> refocusAfter(std::function<QCoro::Task<void>()> open)
{
    // Read before the dialog is made: it takes the focus as it comes.
    const QPointer<QWidget> before = QApplication::focusWidget();
    auto dialog = open();
    co_await std::move(dialog);
    if (before && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}
