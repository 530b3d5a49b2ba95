#include "win32_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace {

bool hasUsableDescriptor(FILE *stream)
{
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && _get_osfhandle(descriptor) != -1;
}

// Points a standard stream at the console; when that fails its descriptor becomes a copy of
// standard output's.
void reopenOnConsole(FILE *stream, int descriptor)
{
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

} // namespace

namespace Win32Console {

void attach()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A GUI program gets no standard streams from a console it attaches to later; streams the
        // parent redirected (to a file or a pipe) stay as they are.
        if (!hasUsableDescriptor(stdout))
            reopenOnConsole(stdout, 1);
        if (!hasUsableDescriptor(stderr))
            reopenOnConsole(stderr, 2);
        std::ios::sync_with_stdio();
        return;
    }
    if (IsDebuggerPresent())
        openDebugConsole();
}

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    // Qt writes its messages through the C streams, so synchronising them is all it needs.
    std::ios::sync_with_stdio();
}

} // namespace Win32Console
