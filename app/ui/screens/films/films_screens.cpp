/*
 * Registers the film home, movies and series pages as factories that build a new screen on each
 * call; movies and series share one screen class, told apart by the media kind.
 */
#include "ui/screens/films/browse_screen.h"
#include "ui/screens/films/home_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"

void registerFilmScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::filmHome, [](ShellServices &, const ShellPageOps &ops) {
        return new HomeScreen(ops.select, ops.browse);
    });
    screens.add(DestPage::movies, [](ShellServices &, const ShellPageOps &ops) {
        return new BrowseScreen(MediaKind::movie, ops.goHome);
    });
    screens.add(DestPage::series, [](ShellServices &, const ShellPageOps &ops) {
        return new BrowseScreen(MediaKind::series, ops.goHome);
    });
}
