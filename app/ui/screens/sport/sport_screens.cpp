/*
 * Ties DestPage::sport to a factory that makes a fresh, parentless SportScreen on each call.
 */
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"
#include "ui/screens/sport/sport_screen.h"

void registerSportScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::sport, [](ShellServices &, const ShellPageOps &) { return new SportScreen; });
}
