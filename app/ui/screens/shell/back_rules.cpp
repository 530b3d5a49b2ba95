/*
 * Runs through the Back rules as a chain of early returns. A hook may act when asked, so it is
 * called only after its label has matched, and moving a test changes what happens, not just the
 * answer.
 */
#include "ui/screens/shell/back_rules.h"

BackStep decideBack(const BackSituation &s, const BackHooks &hooks)
{
    if (s.exitArmed && s.index == 0 && !s.filmHome)
        return BackStep::exitProgram;
    if (s.label == QLatin1String("Settings") && hooks.settingsBack && hooks.settingsBack())
        return BackStep::handled;
    if (s.label == QLatin1String("Live TV") && hooks.liveGroupOpen && hooks.liveGroupOpen())
        return BackStep::handled;
    if (s.label == QLatin1String("Movies") && hooks.cascadeBack && hooks.cascadeBack(MediaKind::movie))
        return BackStep::handled;
    if (s.label == QLatin1String("Series") && hooks.cascadeBack && hooks.cascadeBack(MediaKind::series))
        return BackStep::handled;
    // Settings at position 7 with no area open falls through to here and goes home.
    if (s.index != 0)
        return BackStep::goHome;
    if (s.filmHome)
        return BackStep::toLiveMode;
    return BackStep::armExit;
}
