/*
 * Shows the program's root view in an AppScope window over the boot rig's state, making that state
 * first when there is none.
 */
#include "root_rig.h"

#include "ui/screens/root/app_root.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/updates/update_notices.h"

#include <QLayout>

RootRig::RootRig() = default;

RootRig::~RootRig()
{
    // The window goes first, while the state and services its widgets were given still exist.
    scope.reset();
}

RootView &RootRig::open(QSize size, const std::function<void(RootScreens &)> &adjust)
{
    if (!boot.state)
        boot.make();
    scope = std::make_unique<AppScope>(*boot.state);
    RootScreens screens = programRootScreens(shellServices, signInServices);
    if (adjust)
        adjust(screens);
    // The layout makes the view a child of the scope, which then owns it; root only points to it.
    root = new RootView(std::move(screens), scope.get());
    scope->layout()->addWidget(root);
    scope->resize(size);
    scope->show();
    return *root;
}

QWidget *RootRig::page() const
{
    QWidget *page = root->appRoot()->current();
    // Looks through the update notices' wrapper, so callers can cast the result to the page
    // itself.
    if (auto *notices = qobject_cast<UpdateNotices *>(page))
        return notices->content();
    return page;
}
