#pragma once

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QSize>
#include <QSizeF>

class QWidget;

namespace KitTest {

// Shows the window and waits until it is the active one (the kit's focus needs an active window).
void activate(QWidget *window);

// Gives a window that size, filled with the scheme's background as the screens are.
void onBackground(QWidget &window, QSize size);

// Fresh owners of the screen scale and the theme for one test: the theme as it starts, the
// screen class and size given, every duration at its real length. They go with the object, so
// nothing one test sets reaches the next and no test puts anything back by hand.
class Environment
{
public:
    explicit Environment(FormFactor form = FormFactor::desktop, QSizeF screen = QSizeF(1280, 800));
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    UiScale &ui() { return m_ui; }
    ThemeState &theme() { return m_theme; }

private:
    UiScale m_ui;
    ThemeState m_theme;
};

} // namespace KitTest
