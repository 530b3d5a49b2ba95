/*
 * Applies the user's theme, a DPI-scaled frame and the program's icons to a window handle that the
 * caller supplies. Decisions on theme and scaling are left to RunnerRules; the code here fetches
 * their inputs from Windows and passes the answers back to it. No state is kept between calls, so
 * each function can run again on a new handle.
 */
#include "win32_window.h"

#include <windows.h>
#include <dwmapi.h>
#include <shellscalingapi.h>

namespace {

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr int kProgramIcon = 101;

} // namespace

namespace Win32Window {

std::optional<std::uint32_t> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail, so such a value counts as unreadable
    // too.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                                        nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void applyTitleBarTheme(HWND window)
{
    const RunnerRules::TitleBarTheme theme = RunnerRules::titleBarThemeFor(appsUseLightTheme());
    if (theme == RunnerRules::TitleBarTheme::Unchanged)
        return;
    const BOOL dark = theme == RunnerRules::TitleBarTheme::Dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

void placeOnNearestMonitor(HWND window, const RunnerRules::WindowFrame &logical)
{
    const HMONITOR monitor = MonitorFromPoint(POINT{logical.x, logical.y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = RunnerRules::kBaseDpi;
    UINT dpiY = RunnerRules::kBaseDpi;
    // Scaling uses dpiX alone, so only dpiX is put back to the base DPI when the query fails.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        dpiX = RunnerRules::kBaseDpi;
    const RunnerRules::WindowFrame frame = RunnerRules::scaleForDpi(logical, dpiX);
    SetWindowPos(window, nullptr, frame.x, frame.y, frame.width, frame.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void applyProgramIcon(HWND window)
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto load = [module](int metricX, int metricY) {
        // LR_SHARED leaves the icons owned by the system, so nothing here destroys them.
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                             GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_SHARED));
    };
    if (HICON bigIcon = load(SM_CXICON, SM_CYICON))
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    if (HICON smallIcon = load(SM_CXSMICON, SM_CYSMICON))
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

} // namespace Win32Window
