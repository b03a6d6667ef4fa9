// The pieces behind GetCommandLineA, open to tests.
#pragma once

#include "posix_host.h"

#include <string>
#include <vector>

namespace posix {

// One line from which the program's command-line grammar gives back exactly
// `arguments` (the first being the program's path): each argument in double
// quotes, separated by blanks. A double quote inside an argument cannot be
// carried and is dropped; an argument left empty is left out.
std::string CommandLineFromArguments(const std::vector<std::string>& arguments);

// The first of `arguments` (the program's path first) that the line above
// cannot carry; see FirstUncarriedArgument in posix_host.h.
UncarriedArgument FirstUncarriedArgument(const std::vector<std::string>& arguments);

// The arguments the process was started with, read from /proc/self/cmdline.
std::vector<std::string> ProcessArguments();

} // namespace posix
