/*
 * Computes the runner's platform decisions from plain values: pixel frames, the title bar theme
 * and UTF-8 arguments. Conversion runs from argumentsWithoutProgram through toUtf8, which joins
 * surrogate pairs into code points, to appendUtf8, which writes the bytes. The functions keep no
 * state and report unusable input through their results, as an empty text or an unchanged theme.
 */
#include "runner_rules.h"

#include <cmath>

namespace RunnerRules {

namespace {

int scaled(int value, double scale)
{
    return static_cast<int>(std::trunc(value * scale));
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Picks one to four bytes by the size of the code point: 0xE9 takes two, 0xC3 0xA9. Does not check
// for surrogates; toUtf8 turns lone ones away first.
void appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

WindowFrame scaleForDpi(const WindowFrame &logical, unsigned dpi)
{
    // Divided as doubles: 120 / 96 must give 1.25, where whole numbers would give 1.
    const double scale = dpi / static_cast<double>(kBaseDpi);
    return {scaled(logical.x, scale), scaled(logical.y, scale), scaled(logical.width, scale),
            scaled(logical.height, scale)};
}

TitleBarTheme titleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return TitleBarTheme::Unchanged;
    return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

std::string toUtf8(const char16_t *text)
{
    if (!text)
        return {};
    std::size_t length = 0;
    // The limit is tested first, so no unit past it is read.
    while (length < kMaxUtf16Units && text[length] != u'\0')
        ++length;

    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit)) {
            // A pair split by the length limit counts as lone too and empties the whole result.
            if (i + 1 >= length || !isLowSurrogate(text[i + 1]))
                return {};
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t codePoint = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendUtf8(out, codePoint);
            ++i;
        } else if (isLowSurrogate(unit)) {
            return {};
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::string> argumentsWithoutProgram(const char16_t *const *elements, int count)
{
    std::vector<std::string> arguments;
    // Also keeps the reserve below from getting a negative count.
    if (!elements || count <= 1)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(count - 1));
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(elements[i]));
    return arguments;
}

} // namespace RunnerRules
