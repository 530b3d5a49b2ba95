#pragma once

// The console of the process. The program is a GUI program and starts without one. Main thread,
// before anything writes output.
namespace Win32Console {

// Attaches to the console of the parent process (a start from a command prompt); failing that,
// opens a console of its own when a debugger is attached. Otherwise the process stays without one.
void attach();

// Creates a console and points standard output and error at it.
void openDebugConsole();

} // namespace Win32Console
