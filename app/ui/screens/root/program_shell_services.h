#pragma once

#include "ui/screens/shell/stand_in_shell_services.h"

// The shell's services of the program: a channel opens the full-screen player on the page stack
// above the shell; the pages and flows of subsystems not built yet are still the stand-ins.
// UI thread only.
class ProgramShellServices final : public StandInShellServices
{
public:
    // Completes once the player page has closed and released its engine; an empty playlist
    // opens nothing.
    QCoro::Task<void> openPlayer(QWidget *context, LivePlaylist playlist) override;
};
