#include "ui/screens/films/home_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"

void registerFilmScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::filmHome, [](ShellServices &, const ShellPageOps &ops) {
        return new HomeScreen(ops.select, ops.browse);
    });
}
