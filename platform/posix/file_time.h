// Moments as FILETIME ticks (100 ns since 1 January 1601 UTC) and back to
// calendar fields.
#pragma once

#include "../win32.h"

#include <cstdint>

namespace posix {

constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t UnixEpochTicks = 116444736000000000LL; // 1970-01-01 in ticks

// A Unix time as ticks; before 1601 gives 0, past the last representable
// FILETIME (2^63 - 1) gives that.
uint64_t TicksFromUnixTime(int64_t seconds, int64_t nanoseconds);

inline FILETIME FileTimeFromTicks(uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

inline uint64_t TicksFromFileTime(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Calendar fields of `ticks` (below 2^63), day of week included.
SYSTEMTIME SystemTimeFromTicks(uint64_t ticks);

} // namespace posix
