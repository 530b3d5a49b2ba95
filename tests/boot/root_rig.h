#pragma once

#include "boot_rig.h"

#include "state/app_scope.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/root/root_screens.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QSize>

#include <functional>
#include <memory>

class RootView;

// The program's root view over a BootRig's state, in a window of its own, with the program's
// screens over the shell's and the sign-in's services. UI thread only.
struct RootRig
{
    BootRig boot;
    ProgramShellServices shellServices;
    ProgramSignInServices signInServices;
    std::unique_ptr<AppScope> scope;
    RootView *root = nullptr;

    RootRig();
    ~RootRig();
    // The view over the state made last (made now when none is), in a window of the size; adjust
    // may change the screens first.
    RootView &open(QSize size = QSize(1280, 720), const std::function<void(RootScreens &)> &adjust = {});
    // The page AppRoot shows now.
    QWidget *page() const;
};
