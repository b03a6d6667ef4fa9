// The file time to date stamp rule; see DateStamp.h.
#include "DateStamp.h"

#include <cstdint>

std::optional<TDateStamp> FileTimeDateStamp(const FILETIME& time) {
    // The calendar drops the ticks below a millisecond and adds (from day 0
    // on) or subtracts (before it) the elapsed part of the day to the whole
    // day count. Every step here is exact in a double, so the result is the
    // calendar's to the bit, and cheap enough for every file a run decides on.
    constexpr uint64_t TicksPerMillisecond = 10000;
    constexpr uint64_t MillisecondsPerDay = 86400000;
    constexpr uint64_t TicksPerDay = MillisecondsPerDay * TicksPerMillisecond;
    constexpr int64_t DayZero = 109205;     // 1899-12-30, in days from 1601-01-01
    constexpr uint64_t Year10000 = 3067671; // 10000-01-01, likewise
    const uint64_t ticks = static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    if (ticks >= Year10000 * TicksPerDay)
        return std::nullopt;
    const int64_t days = static_cast<int64_t>(ticks / TicksPerDay) - DayZero;
    const double fraction = static_cast<double>(ticks % TicksPerDay / TicksPerMillisecond) /
                            static_cast<double>(MillisecondsPerDay);
    const double wholeDays = static_cast<double>(days);
    return days >= 0 ? wholeDays + fraction : wholeDays - fraction;
}
