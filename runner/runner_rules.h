#pragma once

// The runner's platform rules as plain functions, free of Qt and of Win32 so that they build and
// are tested on every platform. The Windows code in windows/ applies them. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RunnerRules {

// A window's outer rectangle: origin and size.
struct WindowFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowFrame &, const WindowFrame &) = default;
};

// The DPI of a monitor at 100 %.
inline constexpr unsigned kBaseDpi = 96;

// Scales a frame given in logical units to the physical pixels of a monitor with the given DPI:
// each value times DPI / 96, truncated toward zero (at 120 DPI an origin of 10 becomes 12).
WindowFrame scaleForDpi(const WindowFrame &logical, unsigned dpi);

enum class TitleBarTheme { Unchanged, Dark, Light };

// The title bar for the user's "AppsUseLightTheme" value: 0 asks for dark applications, any other
// value for light ones; a value that could not be read leaves the title bar alone.
TitleBarTheme titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme);

// The longest text, in UTF-16 units, that toUtf8 converts; longer texts are cut to this length.
inline constexpr std::size_t kMaxUtf16Units = 32767;

// Converts a NUL-terminated UTF-16 text to UTF-8. An absent text, an empty one and one holding
// invalid UTF-16 (a lone surrogate) give an empty text. Only the first kMaxUtf16Units units are
// read.
std::string toUtf8(const char16_t *text);

// The program's arguments from a split command line: every element after the first (the
// program), each converted with toUtf8, in order. An absent list gives no arguments; an element
// that cannot be converted becomes an empty text, so the count stays the same.
std::vector<std::string> argumentsWithoutProgram(const char16_t *const *elements, int count);

} // namespace RunnerRules
