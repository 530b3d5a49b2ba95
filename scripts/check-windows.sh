#!/usr/bin/env bash
# Compile-and-link check of the runner's Win32 code with Debian's MinGW-w64 cross compiler: the
# Win32 files that need no Qt, the platform rules and the resource script, linked into a small
# probe program with the system libraries the runner uses. Not part of CI; installs the cross
# compiler on first use.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
if ! command -v "$cxx" >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cat > "$out/probe.cpp" <<'CPP'
// Calls every Win32 entry of the runner once, so that linking proves the libraries are named.
#include "windows/com_apartment.h"
#include "windows/win32_command_line.h"
#include "windows/win32_console.h"
#include "windows/win32_window.h"

int main()
{
    Win32Console::attach();
    const ComApartment apartment;
    const auto arguments = Win32CommandLine::arguments();
    Win32Window::applyTitleBarTheme(nullptr);
    Win32Window::placeOnNearestMonitor(nullptr, RunnerRules::WindowFrame{10, 10, 1280, 720});
    Win32Window::applyProgramIcon(nullptr);
    return arguments.empty() ? 0 : 1;
}
CPP

flags=(-std=c++20 -Wall -Wextra -Werror -DWIN32_LEAN_AND_MEAN -DNOMINMAX -DUNICODE -D_UNICODE -Irunner)
sources=(runner/runner_rules.cpp runner/windows/com_apartment.cpp runner/windows/win32_command_line.cpp
         runner/windows/win32_console.cpp runner/windows/win32_window.cpp)
objects=()
for source in "${sources[@]}" "$out/probe.cpp"; do
  object="$out/$(basename "${source%.cpp}").o"
  "$cxx" "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
"$windres" -I runner/windows -i runner/windows/LuroPlayer.rc -O coff -o "$out/resources.o"
"$cxx" -mwindows -static -o "$out/probe.exe" "${objects[@]}" "$out/resources.o" \
  -ldwmapi -lshcore -lshell32 -ladvapi32 -lole32 -luser32
echo "check-windows: Win32 sources, resources and link OK ($(stat -c %s "$out/probe.exe") bytes)"
