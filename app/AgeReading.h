// The reading of the age, the first argument after the options: a whole
// number of days, or of minutes with a final M; what the window shows of it,
// the cut-off it gives and whether it lets a run start.
#pragma once

#include "Utils.h"

#include <cstdint>
#include <string>

struct TAgeReading {
    // The text for the age's label; empty when nothing was read, and the
    // label keeps its caption.
    std::string label;
    // Set for every days count, and for a minute count above 0.
    bool cutOffSet = false;
    TDateStamp cutOff = 0.0;
    // Whether the age opens the run gate: every days count, a minute count
    // above 0.
    bool usable = false;
};

// Reads `age` at the UTC time `now`. Days: the cut-off is midnight UTC at
// the start of now's day, that many days back (the difference in 64 bits,
// so any 32-bit count is valid). Minutes: now less that many minutes; a
// count of 0 or below is shown but is no usable age. Anything else reads
// as nothing.
TAgeReading ReadAge(const std::string& age, TDateStamp now);
