// The pieces behind GetCommandLineA and LinuxGetUncarriedArgumentA: the
// process entry hands the arguments over; the rest is open to tests.
#pragma once

#include "../win32.h"

#include <string>
#include <vector>

namespace posix {

// GetCommandLineA is built from these, once, at start (the process entry
// calls this; without it the arguments are read from /proc).
void SetCommandLineArguments(int argc, char** argv);

// The first argument handed over that the command line cannot carry; see
// LinuxGetUncarriedArgumentA in win32.h. `number` counts the arguments after
// the program's path from 1; it is 0 when every argument is carried, and
// `reason` then is empty.
struct UncarriedArgument {
    int number = 0;
    std::string text;
    std::string reason;
};
UncarriedArgument FirstUncarriedArgument();

// The full path of the running executable ("" when it cannot be told).
std::string ExecutablePath();

// One line from which the program's command-line grammar gives back exactly
// `arguments` (the first being the program's path): each argument in double
// quotes, separated by blanks. A double quote inside an argument cannot be
// carried and is dropped; an argument left empty is left out.
std::string CommandLineFromArguments(const std::vector<std::string>& arguments);

// The first of `arguments` (the program's path first) that the line above
// cannot carry; see FirstUncarriedArgument above.
UncarriedArgument FirstUncarriedArgument(const std::vector<std::string>& arguments);

// The arguments the process was started with, read from /proc/self/cmdline.
std::vector<std::string> ProcessArguments();

} // namespace posix
