/*
 * Registers the page for DestPage::live; its back action is the shell's goHome.
 */
#include "ui/screens/live/live_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"

void registerLiveScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::live,
                [](ShellServices &services, const ShellPageOps &ops) { return new LiveScreen(services, ops.goHome); });
}
