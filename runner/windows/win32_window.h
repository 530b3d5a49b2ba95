#pragma once

#include "runner_rules.h"

#include <cstdint>
#include <optional>

struct HWND__;

// Native touches on the program's top-level window. UI thread only.
namespace Win32Window {

// The user's "AppsUseLightTheme" choice, or nothing when it cannot be read.
std::optional<std::uint32_t> appsUseLightTheme();

// Gives the window a dark or light title bar after the user's choice; leaves it alone when the
// choice cannot be read.
void applyTitleBarTheme(HWND__ *window);

// Places the window's outer frame at the logical rectangle, scaled for the DPI of the monitor
// nearest to the rectangle's origin.
void placeOnNearestMonitor(HWND__ *window, const RunnerRules::WindowFrame &logical);

// Gives the window the program's icon (icon group 101) in both title-bar and task-switch sizes.
void applyProgramIcon(HWND__ *window);

} // namespace Win32Window
