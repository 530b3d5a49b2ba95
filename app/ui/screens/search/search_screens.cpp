/*
 * Registers two factories for the same page class, one for the full search and one for films and
 * series only.
 */
#include "ui/screens/screen_registry.h"
#include "ui/screens/search/search_screen.h"
#include "ui/screens/shell/shell_services.h"

void registerSearchScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::search, [](ShellServices &, const ShellPageOps &) { return new SearchScreen(false); });
    screens.add(DestPage::filmSearch, [](ShellServices &, const ShellPageOps &) { return new SearchScreen(true); });
}
