#pragma once

#include "boot_rig.h"

#include "state/app_scope.h"
#include "ui/shell/stand_in_shell_services.h"

#include <QSize>

#include <memory>

class RootView;

// The root view of the program over a BootRig's state, in a window of its own. UI thread only.
struct RootRig
{
    BootRig boot;
    StandInShellServices shellServices;
    std::unique_ptr<AppScope> scope;
    RootView *root = nullptr;

    RootRig();
    ~RootRig();
    // The view over the state made last (made now when none is), in a window of the size.
    RootView &open(QSize size = QSize(1280, 720));
    // The page AppRoot shows now.
    QWidget *page() const;
};
