#pragma once

#include <string>
#include <vector>

namespace Win32CommandLine {

// The process arguments without the program, each as UTF-8, read from the process's own UTF-16
// command line. No arguments when the command line cannot be split; an argument holding invalid
// UTF-16 arrives as an empty text. Any thread.
std::vector<std::string> arguments();

} // namespace Win32CommandLine
