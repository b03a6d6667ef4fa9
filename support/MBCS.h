// The degree sign as the system's ANSI code page spells it, chosen at start-up.
#pragma once

#include "win32.h"

#include <string>

extern std::string DegreeSign;

// The degree sign (U+00B0) in the given ANSI code page: one or two bytes.
std::string DegreeSignForCodePage(UINT codePage);

void MBCSStartUp();
void MBCSShutDown();
