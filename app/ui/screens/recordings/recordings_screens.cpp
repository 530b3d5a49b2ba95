/*
 * Ties DestPage::recordings to a maker that returns a new, parentless RecordingsScreen at each
 * call.
 */
#include "ui/screens/recordings/recordings_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"

void registerRecordingsScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::recordings, [](ShellServices &, const ShellPageOps &) { return new RecordingsScreen; });
}
