#pragma once

#include "ui/theme/n3.h"
#include "ui/ui_scale.h"

#include <optional>

// Fresh owners of the screen scale and the theme for one test function. A test class keeps one,
// calls begin() from init() and end() from cleanup(), so nothing one test function sets reaches
// the next and nothing is put back by hand.
class UiOwners
{
public:
    void begin()
    {
        m_ui.emplace();
        m_theme.emplace();
    }
    void end()
    {
        m_theme.reset();
        m_ui.reset();
    }
    UiScale &ui() { return *m_ui; }
    ThemeState &theme() { return *m_theme; }

private:
    std::optional<UiScale> m_ui;
    std::optional<ThemeState> m_theme;
};
