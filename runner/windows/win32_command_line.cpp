/*
 * Splits the process's wide command line and hands the pieces to RunnerRules for conversion.
 */
#include "win32_command_line.h"

#include "runner_rules.h"

#include <windows.h>
#include <shellapi.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace Win32CommandLine {

std::vector<std::string> arguments()
{
    int count = 0;
    LPWSTR *elements = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!elements)
        return {};
    std::vector<std::string> result =
        RunnerRules::argumentsWithoutProgram(reinterpret_cast<const char16_t *const *>(elements), count);
    // The elements share one allocation, so a single LocalFree releases them all once they are
    // converted.
    LocalFree(elements);
    return result;
}

} // namespace Win32CommandLine
