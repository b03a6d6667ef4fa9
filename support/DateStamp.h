// Date stamps: UTC points in time as day numbers, and the one rule that turns
// a file time into one. Pure arithmetic, no system call: the selection rules
// and Utils' conversions share it, so that a file is old by the same number
// wherever it is decided.
#pragma once

#include "win32.h"

#include <optional>

// A point in time: days since 30 December 1899 (negative before it), the
// fraction the elapsed part of the day, subtracted before that date. UTC.
using TDateStamp = double;

// The date stamp of a UTC file time, to the bit the number the calendar gives
// for it (its calendar time in whole milliseconds, then that as a date), for
// every file time from 1601 to the end of the year 9999. Nothing after that:
// such a time is no date.
std::optional<TDateStamp> FileTimeDateStamp(const FILETIME& time);
