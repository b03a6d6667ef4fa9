// Whether a window whose run cannot start is left open for its user, or the
// program ends at once: an unattended start must not wait for nobody.
#pragma once

#include <string>
#include <vector>

// False for a line whose last argument is -MIN (in any case), which asks
// for a run that closes by itself, also when the line is refused before its
// switches are read; and false when nobody can see the window station, so
// that no one could ever close the window. A scheduled task that waits
// would keep its next start from running and never report its failure.
bool LeftForItsUser(const std::vector<std::string>& arguments, bool windowStationVisible);

// Whether a person can see the process's window station (WSF_VISIBLE of its
// UOI_FLAGS): not the one of a service, nor of a task that runs whether its
// user is logged on or not. True when that cannot be read, as the program
// always took it. On Linux always true: a process that no one can see there
// has no display, and the console it gets instead closes the window itself.
bool WindowStationVisible();
