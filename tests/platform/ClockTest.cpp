// Calendar conversion of file times, the system clock, the tick counter and
// the current folder.
#include "FindSupport.h"
#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <time.h>
#endif

namespace {

using testsupport::FileTicks;

// A FILETIME counts 100 ns ticks since 1601 in two 32-bit halves: 0x7FFFFFFFFFFFFFFF splits into
// low 0xFFFFFFFF and high 0x7FFFFFFF.
FILETIME FileTimeOf(uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// Eight ints leave no padding between them, which lets the table test compare whole structs with
// memcmp. The order must match the braces in the table; dayOfWeek counts from Sunday as 0.
struct Calendar {
    int year, month, day, hour, minute, second, millisecond, dayOfWeek;
};

TEST(FileTimeConversion, ConvertsByTable) {
    struct Case {
        uint64_t ticks;
        Calendar expected;
    };
    // The rows cover the epoch itself, dates on both sides of 1970, a leap day in the century year
    // 2000 and the first of March in 2100, which has no leap day. The last row is the largest
    // value with the top bit clear.
    const Case cases[] = {
        {0, {1601, 1, 1, 0, 0, 0, 0, 1}},
        {9999, {1601, 1, 1, 0, 0, 0, 0, 1}}, // below a millisecond
        {static_cast<uint64_t>(FileTicks(1899, 12, 30)), {1899, 12, 30, 0, 0, 0, 0, 6}},
        {static_cast<uint64_t>(FileTicks(1899, 12, 29, 18)), {1899, 12, 29, 18, 0, 0, 0, 5}},
        {static_cast<uint64_t>(FileTicks(1970, 1, 1)), {1970, 1, 1, 0, 0, 0, 0, 4}},
        {static_cast<uint64_t>(FileTicks(2020, 1, 1, 12)), {2020, 1, 1, 12, 0, 0, 0, 3}},
        {static_cast<uint64_t>(FileTicks(2020, 2, 29, 23, 59, 59, 999)),
         {2020, 2, 29, 23, 59, 59, 999, 6}},
        {static_cast<uint64_t>(FileTicks(2000, 2, 29, 1, 2, 3, 4)), {2000, 2, 29, 1, 2, 3, 4, 2}},
        {static_cast<uint64_t>(FileTicks(2100, 3, 1)), {2100, 3, 1, 0, 0, 0, 0, 1}},
        {static_cast<uint64_t>(FileTicks(9999, 12, 31, 23, 59, 59, 999)),
         {9999, 12, 31, 23, 59, 59, 999, 5}},
        {static_cast<uint64_t>(FileTicks(10000, 1, 1)), {10000, 1, 1, 0, 0, 0, 0, 6}},
        {0x7FFFFFFFFFFFFFFFULL, {30828, 9, 14, 2, 48, 5, 477, 4}},
    };
    for (const Case& c : cases) {
        const FILETIME ft = FileTimeOf(c.ticks);
        SYSTEMTIME st;
        // Filled with ones beforehand, so a field the call fails to write reads 65535 and cannot
        // pass for a right value.
        std::memset(&st, 0xff, sizeof(st));
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
        const Calendar got = {st.wYear,   st.wMonth,  st.wDay,          st.wHour,
                              st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek};
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof(got)), 0)
            << c.ticks << ": " << got.year << "-" << got.month << "-" << got.day << " " << got.hour
            << ":" << got.minute << ":" << got.second << "." << got.millisecond << " weekday "
            << got.dayOfWeek;
    }
}

// Every day from 1601 to 9999, by a calendar counted one day at a time, at
// its first and its last millisecond.
TEST(FileTimeConversion, GivesEveryDayAsTheCalendarCountsIt) {
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 24 * 60 * 60 seconds of 10,000,000 ticks each.
    constexpr uint64_t ticksPerDay = 864000000000ULL;
    // Days since 1601-01-01. It moves in the step of the innermost day loop together with
    // dayOfWeek, so neither is reset at a month's or year's end.
    uint64_t days = 0;
    int dayOfWeek = 1; // 1601-01-01 was a Monday
    for (int year = 1601; year <= 9999; ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; ++month) {
            const int length = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= length; ++day, ++days, dayOfWeek = (dayOfWeek + 1) % 7) {
                // The second value is one tick before the next midnight, so it must give
                // 23:59:59.999 with the remaining 9999 ticks dropped, not rounded up into the next
                // day.
                for (const uint64_t ticks : {days * ticksPerDay, (days + 1) * ticksPerDay - 1}) {
                    const FILETIME ft = FileTimeOf(ticks);
                    SYSTEMTIME st;
                    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
                    // Only the first tick of a day divides evenly by the day's length.
                    const bool last = ticks % ticksPerDay != 0;
                    // An assertion rather than an expectation: the test ends at the first wrong
                    // day instead of reporting up to about three million of them.
                    ASSERT_TRUE(st.wYear == year && st.wMonth == month && st.wDay == day &&
                                st.wDayOfWeek == dayOfWeek && st.wHour == (last ? 23 : 0) &&
                                st.wMinute == (last ? 59 : 0) && st.wSecond == (last ? 59 : 0) &&
                                st.wMilliseconds == (last ? 999 : 0))
                        << year << "-" << month << "-" << day << (last ? " last" : " first") << ": "
                        << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                        << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds << " weekday "
                        << st.wDayOfWeek;
                }
            }
        }
    }
}

TEST(FileTimeConversion, RefusesValuesWithTheTopBitSet) {
    // The smallest and the largest such value; the smallest is one tick above the last row that
    // the table test accepts.
    for (uint64_t ticks : {0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        const FILETIME ft = FileTimeOf(ticks);
        SYSTEMTIME st;
        // Cleared so that the error code checked below must come from this call.
        SetLastError(0);
        EXPECT_FALSE(FileTimeToSystemTime(&ft, &st)) << ticks;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << ticks;
    }
}

TEST(SystemClock, GivesTheCurrentUtcTimeWithMilliseconds) {
    SYSTEMTIME st;
    GetSystemTime(&st);
    const int64_t clock = testsupport::NowTicks();
    const int64_t reported =
        FileTicks(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    // Five seconds in ticks, either way, leaves room for a delay between the two readings.
    EXPECT_LT(std::llabs(clock - reported), 5 * 10000000LL);
    EXPECT_LE(st.wMilliseconds, 999);
    // Milliseconds really move: two readings a little apart differ in them.
    SYSTEMTIME later;
    Sleep(15);
    GetSystemTime(&later);
    const int64_t laterTicks = FileTicks(later.wYear, later.wMonth, later.wDay, later.wHour,
                                         later.wMinute, later.wSecond, later.wMilliseconds);
    // Asks for 10 of the 15 ms slept, which leaves room for coarse timers and for the parts of a
    // millisecond cut off in both readings.
    EXPECT_GE(laterTicks - reported, 10 * testsupport::TicksPerMillisecond);
}

TEST(TickCount, CountsMillisecondsForward) {
    const DWORD first = GetTickCount();
    Sleep(100);
    // For example, from 0xFFFFFFF0 to 0x54 the difference is still 100.
    DWORD elapsed = GetTickCount() - first; // unsigned: right across the wrap too
    // Wine's count is a page its server writes on its own timer, which a
    // server busy with other programs' calls writes late (40 ms seen after
    // the 100): the count is given a moment to catch up, never more than
    // 300 ms, far less than a count of seconds would need.
    for (int waited = 0; elapsed < 80 && waited < 300; waited += 10) {
        Sleep(10);
        elapsed = GetTickCount() - first;
    }
    EXPECT_GE(elapsed, 80u) << "Windows counts in steps of up to 16 ms";
    // Wide enough for a very slow machine, yet a count in microseconds would already give about
    // 100000.
    EXPECT_LT(elapsed, 60000u);
#ifndef _WIN32
    struct timespec boot;
    // This clock includes time spent suspended, which CLOCK_MONOTONIC leaves out on Linux.
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // The cast wraps the milliseconds at 32 bits, after about 49.7 days, just as the tick count
    // does.
    const DWORD expected = static_cast<DWORD>(static_cast<uint64_t>(boot.tv_sec) * 1000 +
                                              static_cast<uint64_t>(boot.tv_nsec) / 1000000);
    // Adding 1000 before comparing allows a difference either way without signed arithmetic: a
    // count 5 ms ahead gives -5, which wraps and becomes 995, below 2000.
    EXPECT_LT(static_cast<DWORD>(expected - GetTickCount()) + 1000u, 2000u)
        << "milliseconds since boot";
#endif
}

TEST(CurrentDirectory, FollowsTheBufferContract) {
    testsupport::TempTree tree;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    // Read back from the system rather than taken from the tree, since the current folder is
    // reported with symbolic links resolved.
    const std::string expected = std::filesystem::current_path().string();
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    EXPECT_EQ(needed, expected.size() + 1);

    std::string buffer(expected.size() + 10, 'x');
    // Room for the characters but not for the terminating zero: the call must answer with the size
    // needed, terminator included.
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(expected.size()), buffer.data()), needed);
    EXPECT_EQ(buffer, std::string(expected.size() + 10, 'x')) << "left untouched";

    // On success the result leaves out the terminator, so a result smaller than the size passed in
    // means the path was written.
    EXPECT_EQ(GetCurrentDirectoryA(needed, buffer.data()), expected.size());
    EXPECT_STREQ(buffer.c_str(), expected.c_str());
    // The current folder belongs to the whole process, so later tests would otherwise start inside
    // this tree.
    std::filesystem::current_path(previous);
}

} // namespace
