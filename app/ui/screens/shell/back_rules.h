#pragma once

#include "models/media.h"

#include <QString>

#include <functional>

// What Back at the root of the program does.
enum class BackStep {
    exitProgram, // the second Back at Home within the armed time
    handled,     // a page took it (an open settings area, the list view's group, a cascade column)
    goHome,      // select position 0
    toLiveMode,  // from the film home
    armExit,     // show the exit notice and arm the exit
};

// The shell's side of the decision.
struct BackSituation
{
    bool exitArmed = false;
    int index = 0;
    bool filmHome = false;
    QString label; // of the current destination
};

// The pages' side, asked in order and only when their rule is reached (each may act).
struct BackHooks
{
    std::function<bool()> settingsBack;            // closes an open settings area
    std::function<bool()> liveGroupOpen;           // the list view shows a group opened on request
    std::function<bool(MediaKind)> cascadeBack;    // steps a film or series cascade back
};

// The Back rules in their order; the first that applies decides.
BackStep decideBack(const BackSituation &situation, const BackHooks &hooks);
