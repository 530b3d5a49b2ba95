#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell.h"

namespace {

QWidget *shellPage(const RootScreenArgs &args)
{
    auto *page = new Shell(args.shell, args.parent);
    // A page like every other: it bounds the arrow keys' search, so the first arrow key finds a
    // control inside it, never the shell itself.
    TvFocusPolicy::markScope(page);
    return page;
}

} // namespace

void registerShellScreens(ScreenRegistry &screens)
{
    screens.add(RootScreen::shell, shellPage);
}
