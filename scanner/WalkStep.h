// The steps of the tree scanner's walk, each announced just before it is
// taken: the seam at which the tests change the tree at exactly that moment,
// or answer for the system (tests/seams). The program's own BeforeWalkStep
// does nothing and lets every step ask the system.
#pragma once

#include "win32.h"

#include <string>
#include <string_view>

enum class TWalkStep {
    Entering,  // the subfolder `name` of `folder`
    Listing,   // `folder` itself (`name` empty)
    LookingAt, // the file `name` of `folder`
    Deleting,  // the file `name` of `folder`
    Removing,  // the subfolder `name` of `folder`
};

// `folder` is the path of the folder the step is taken in, with a final
// delimiter, as the events show it; `name` as it is shown, without one.
// 0: the step is taken as it comes. Any other code is the step's outcome,
// as if the system had given it, and the system is not asked.
DWORD BeforeWalkStep(TWalkStep step, std::string_view folder, std::string_view name);
