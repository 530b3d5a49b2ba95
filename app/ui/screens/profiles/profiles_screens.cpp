/*
 * Registers the factory that builds the profile chooser for its root screen slot.
 */
#include "ui/screens/screen_registry.h"

#include "ui/screens/profiles/who_is_watching_screen.h"

void registerProfileScreens(ScreenRegistry &screens)
{
    screens.add(RootScreen::whoIsWatching, [](const RootScreenArgs &args) { return new WhoIsWatchingScreen(false, args.parent); });
}
