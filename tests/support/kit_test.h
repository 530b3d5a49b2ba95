#pragma once

#include "ui/theme/ui_env.h"

#include <QSizeF>

class QWidget;

namespace KitTest {

// Shows the window and waits until it is the active one (the kit's focus needs an active window).
void activate(QWidget *window);

// The kit's process-wide settings for one test: the theme as it starts, the screen class and
// size given, every duration at its real length. The destructor puts them back, so no test
// resets them by hand.
class Environment
{
public:
    explicit Environment(UiEnv::Form form = UiEnv::Form::desktop, QSizeF screen = QSizeF(1280, 800));
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
};

} // namespace KitTest
