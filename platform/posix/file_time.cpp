// Conversions between Unix times, FILETIME ticks and calendar fields.
#include "file_time.h"

#include <limits>

namespace posix {

uint64_t TicksFromUnixTime(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t maxTicks = std::numeric_limits<int64_t>::max();
    // Normalise so that 0 <= nanoseconds < 1 s (the system's own times are).
    if (nanoseconds < 0 || nanoseconds >= 1000000000) {
        seconds += nanoseconds / 1000000000;
        nanoseconds %= 1000000000;
        if (nanoseconds < 0) {
            nanoseconds += 1000000000;
            --seconds;
        }
    }
    constexpr int64_t firstSecond = -UnixEpochTicks / TicksPerSecond; // 1601-01-01
    constexpr int64_t lastSecond = (maxTicks - UnixEpochTicks) / TicksPerSecond - 1;
    if (seconds < firstSecond)
        return 0;
    if (seconds > lastSecond)
        return static_cast<uint64_t>(maxTicks);
    return static_cast<uint64_t>(UnixEpochTicks + seconds * TicksPerSecond + nanoseconds / 100);
}

SYSTEMTIME SystemTimeFromTicks(uint64_t ticks) {
    // Below 2^63 ticks the day count and the milliseconds of the day fit 32
    // bits, and unsigned 32-bit divisions by constants are a few
    // multiplications: this runs twice for every file a run decides on.
    constexpr uint64_t ticksPerDay = 86400ULL * TicksPerSecond;
    const auto days = static_cast<uint32_t>(ticks / ticksPerDay);
    const auto milliseconds = static_cast<uint32_t>((ticks % ticksPerDay) / 10000);

    // Civil date from a day count, Gregorian, in eras of 400 years counted
    // from 1 March of year 0; 1601-01-01 is day 584694 of that count.
    const uint32_t z = days + 584694;
    const uint32_t era = z / 146097;
    const uint32_t dayOfEra = z - era * 146097;
    const uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const uint32_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 = March
    const uint32_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const uint32_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const uint32_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(milliseconds / 3600000);
    st.wMinute = static_cast<WORD>(milliseconds / 60000 % 60);
    st.wSecond = static_cast<WORD>(milliseconds / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    return st;
}

} // namespace posix
