// Tests of the time, priority, suffix and queue routines.
#include "TempTree.h"
#include "Seams.h"
#include "Utils.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using testsupport::FileTicks;
using testsupport::TempTree;

namespace {

// Checks the Utils routines that turn calendar and file times into day numbers, test a suffix,
// change the process priority, peek at the message queue and bind the DWM library. Date results
// are compared with fixed values, with a calendar counted day by day, and with the longer route
// from file time through calendar time. The queue and library tests put fake system calls into the
// testseams table before they run the code, count the calls in globals, and put the system's own
// back in TearDown. Out-of-range calendar fields are passed on unchecked, since rejecting them is
// part of what is tested.
SYSTEMTIME Calendar(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(millisecond);
    return t;
}

// Gives the text of the conversion error, or an empty string when the time converts. Only
// EConvertError is caught, so an exception of another type still fails the calling test.
std::string ConversionMessage(const SYSTEMTIME& time) {
    try {
        SystemTimeToDateStamp(time);
    } catch (const vcl::EConvertError& error) {
        return error.what();
    }
    return "";
}

} // namespace

// Before day 0 the time of day is subtracted from the day number, not added. 29 December 1899 is
// day -1, so 06:00 gives -1 - 0.25 = -1.25 and 18:00 gives -1.75, while 06:00 on day 0 gives plain
// 0.25.
TEST(SystemTimeToDateStamp, GivesDayNumbersWithTheSignRule) {
    struct Case {
        SYSTEMTIME time;
        double expected;
    } cases[] = {
        {Calendar(2020, 1, 1, 12), 43831.5},
        {Calendar(1899, 12, 30), 0.0},
        {Calendar(1899, 12, 30, 6), 0.25},
        {Calendar(1899, 12, 29, 6), -1.25},
        {Calendar(1899, 12, 29, 18), -1.75},
        {Calendar(1900, 1, 1), 2.0},
        {Calendar(1601, 1, 1), -109205.0},
        {Calendar(1, 1, 1), -693593.0},
        {Calendar(2000, 2, 29), 36585.0},
        {Calendar(9999, 12, 31, 23, 59, 59, 999), 2958465.0 + 86399999.0 / 86400000.0},
        {Calendar(2020, 1, 20, 18), 43850.75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SystemTimeToDateStamp(c.time), c.expected)
            << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay << " " << c.time.wHour;
}

// Every day of every year, by a calendar counted one day at a time: each is
// one more than the day before, from 1 January of year 1 on.
TEST(SystemTimeToDateStamp, CountsEveryDayFromYearOneTo9999) {
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The day number of 1 January of year 1. It goes up by exactly 1 for each valid day, and whole
    // numbers of this size are exact in a double, so the comparison below needs no tolerance.
    double expected = -693593.0;
    for (int year = 1; year <= 9999; ++year) {
        // The Gregorian rule: 1900 divides by 100 but not by 400 and has 28 days in February,
        // while 2000 divides by 400 and has 29.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; ++month) {
            const int length = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= length; ++day, ++expected)
                ASSERT_EQ(SystemTimeToDateStamp(Calendar(year, month, day)), expected)
                    << year << "-" << month << "-" << day;
            // The day after the month's last must be refused, not carried into the next month: 29
            // February 2019 is an error, not 1 March.
            EXPECT_FALSE(ConversionMessage(Calendar(year, month, length + 1)).empty())
                << year << "-" << month << "-" << length + 1;
        }
    }
}

TEST(SystemTimeToDateStamp, RejectsInvalidDatesBeforeTimes) {
    const char* date = "Invalid argument to date encode";
    const char* time = "Invalid argument to time encode";
    struct Case {
        SYSTEMTIME time;
        const char* message;
    } cases[] = {
        {Calendar(10000, 1, 1), date},
        {Calendar(0, 1, 1), date},
        {Calendar(2019, 2, 29), date},
        {Calendar(1900, 2, 29), date},
        {Calendar(2020, 13, 1), date},
        {Calendar(2020, 4, 31), date},
        {Calendar(2020, 1, 0), date},
        {Calendar(10000, 1, 1, 25), date}, // the date step comes first
        {Calendar(2020, 1, 1, 24), time},
        {Calendar(2020, 1, 1, 0, 60), time},
        {Calendar(2020, 1, 1, 0, 0, 60), time},
        {Calendar(2020, 1, 1, 0, 0, 0, 1000), time},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversionMessage(c.time), c.message) << c.time.wYear << "-" << c.time.wMonth;
    // The last millisecond of a leap day is valid, so the limits are tested from the accepted side
    // too.
    EXPECT_EQ(ConversionMessage(Calendar(2000, 2, 29, 23, 59, 59, 999)), "");
}

// Only the first place where the substring occurs counts. In "1M2M" the first "M" is at index 1,
// before the end, so the answer is false although the text does end in "M". Case matters, and an
// empty substring gives false for an empty text too.
TEST(EndsWith, FirstOccurrenceMustEndTheText) {
    struct Case {
        const char* substring;
        const char* text;
        bool expected;
    } cases[] = {
        {"M", "30M", true},  {"M", "M", true},     {"M", "MM", false},  {"M", "1M2M", false},
        {"M", "30m", false}, {"M", "30", false},   {"M", "", false},    {"", "30M", false},
        {"", "", false},     {"30M", "0M", false}, {"ab", "xab", true}, {"ab", "abab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsWith(c.substring, c.text), c.expected)
            << "'" << c.substring << "' in '" << c.text << "'";
}

// Times from 1601 to past 9999 need a file system that keeps them.
class FileTimes : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below may count on a file
        // system that holds these early dates.
        if (testsupport::WideTimeRangeBase().empty())
            GTEST_SKIP() << "no file system here keeps times before 1901";
    }
    // Members are built before SetUp runs, so the tree needs a usable base even when the test is
    // about to be skipped; "." serves for that case.
    TempTree tree{testsupport::WideTimeRangeBase().empty() ? std::string(".")
                                                           : testsupport::WideTimeRangeBase()};
    double TimeOf(const std::string& relative) { return FileDateTimeUTC(tree.Path(relative)); }
};

TEST_F(FileTimes, ReadsTheLastWriteTimeInUTC) {
    tree.File("noon.log", FileTicks(2020, 1, 1, 12));
    tree.File("epoch.log", FileTicks(1899, 12, 30));
    tree.File("morning.log", FileTicks(1899, 12, 29, 6));
    tree.File("evening.log", FileTicks(1899, 12, 29, 18));
    // One tick past the first moment: Win32 takes a file time of 0 as "leave it".
    tree.File("earliest.log", FileTicks(1601, 1, 1) + 1);
    tree.File("millis.log", FileTicks(2021, 6, 1, 0, 0, 0, 1));
    EXPECT_DOUBLE_EQ(TimeOf("noon.log"), 43831.5);
    EXPECT_DOUBLE_EQ(TimeOf("epoch.log"), 0.0);
    EXPECT_DOUBLE_EQ(TimeOf("morning.log"), -1.25);
    EXPECT_DOUBLE_EQ(TimeOf("evening.log"), -1.75);
    // The extra tick is 100 nanoseconds, far below the millisecond that calendar time resolves, so
    // the whole day number is still expected.
    EXPECT_DOUBLE_EQ(TimeOf("earliest.log"), -109205.0);
    EXPECT_DOUBLE_EQ(TimeOf("millis.log"), 44348.0 + 1.0 / 86400000.0);
}

// Hidden means an attribute on Windows and a leading dot in the name elsewhere, so the two
// branches make different files and expect the same time.
TEST_F(FileTimes, TimesReadOnlyAndHiddenFilesLikeAnyOther) {
#ifdef _WIN32
    tree.File("hidden.log", FileTicks(2020, 1, 1, 12));
    tree.SetAttributes("hidden.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#else
    tree.File(".hidden.log", FileTicks(2020, 1, 1, 12));
#endif
    tree.File("readonly.log", FileTicks(2020, 1, 1, 12));
    tree.SetReadOnly("readonly.log");
#ifdef _WIN32
    EXPECT_DOUBLE_EQ(TimeOf("hidden.log"), 43831.5);
#else
    EXPECT_DOUBLE_EQ(TimeOf(".hidden.log"), 43831.5);
#endif
    EXPECT_DOUBLE_EQ(TimeOf("readonly.log"), 43831.5);
}

TEST_F(FileTimes, FoldersMissingPathsAndTheEmptyPathGiveZero) {
    tree.Dir("folder");
    // The folder gets a real, nonzero time, so the 0 expected below can only come from its being a
    // folder.
    tree.SetTime("folder", FileTicks(2020, 1, 1, 12));
    EXPECT_EQ(TimeOf("folder"), 0.0);
    // A missing file gives 0 and raises no error. A file written at midnight on 30 December 1899
    // gives 0 as well, so the number alone doesn't tell the two apart.
    EXPECT_EQ(TimeOf("missing.log"), 0.0);
    EXPECT_EQ(TimeOf("folder/missing.log"), 0.0);
    EXPECT_EQ(FileDateTimeUTC(""), 0.0);
}

// Unlike a missing file, a file that exists but whose time has no day number throws, so callers
// must be ready for both outcomes.
TEST_F(FileTimes, ATimePastTheYear9999IsAConversionError) {
    tree.File("future.log", FileTicks(10000, 1, 1, 0));
    EXPECT_THROW(TimeOf("future.log"), vcl::EConvertError);
}

#ifndef _WIN32
TEST_F(FileTimes, ANameThatLooksLikeAPatternIsTimedItself) {
    // "a*.log" also matches "ab.log" as a pattern; the file itself counts.
    tree.File("ab.log", FileTicks(2000, 1, 1));
    // Dated differently from "ab.log", which both patterns match, so that reading the wrong file
    // would show as a day in 2000 instead of 43831.5.
    tree.File("a*.log", FileTicks(2020, 1, 1, 12));
    tree.File("a?.log", FileTicks(2020, 1, 1, 12));
    EXPECT_DOUBLE_EQ(TimeOf("a*.log"), 43831.5);
    EXPECT_DOUBLE_EQ(TimeOf("a?.log"), 43831.5);
}
#endif

// A file time's date number, by the calendar: the system's calendar time,
// then the date number of that (0 where the system has no calendar time).
double ByTheCalendar(uint64_t ticks) {
    // A FILETIME holds the 64-bit count in two halves: the first cast keeps the low 32 bits, the
    // shift brings down the high ones.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME calendar;
    // The system refuses counts from 0x8000000000000000 up. Counts below that but past the year
    // 9999 do get a calendar time, and the conversion after this then throws.
    if (!FileTimeToSystemTime(&time, &calendar))
        return 0;
    return SystemTimeToDateStamp(calendar);
}

// The file times to check a conversion on: the edges of day 0 and of the
// year 9999, a millisecond's edges, and random times from 1601 to 9999.
std::vector<uint64_t> TicksToCheck() {
    // One day in ticks of 100 nanoseconds: 86400 seconds times 10,000,000.
    constexpr uint64_t Day = 864000000000ULL;
    // Day 0 lies 109205 days after 1 January 1601, where file times start. One tick before it the
    // number is close to -2 (day -1 less nearly a whole day), and at it the number is 0, so the
    // sign rule makes a jump there. Offsets 9999 and 10000 are the last tick of one millisecond
    // and the first of the next. 35999999 ticks after 23:00 is 3.5999999 seconds, the last tick of
    // millisecond 599.
    std::vector<uint64_t> ticks = {0,
                                   1,
                                   109205 * Day - 1, // the last tick before day 0
                                   109205 * Day,
                                   109205 * Day + 9999,
                                   109205 * Day + 10000,
                                   static_cast<uint64_t>(FileTicks(2001, 1, 1)),
                                   static_cast<uint64_t>(FileTicks(2026, 12, 17, 23)) + 35999999,
                                   static_cast<uint64_t>(FileTicks(10000, 1, 1)) - 1};
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(2026);
    // The remainder stays below the first tick of the year 10000, so each random time has a date,
    // which both tests that use the list rely on.
    for (int count = 0; count < 100000; ++count)
        ticks.push_back(random() % static_cast<uint64_t>(FileTicks(10000, 1, 1)));
    return ticks;
}

// The same number, to the bit, however it is worked out.
TEST(FileTimeToDateStampUTC, GivesTheCalendarsNumberToTheBit) {
    for (const uint64_t tick : TicksToCheck()) {
        const FILETIME time{static_cast<DWORD>(tick), static_cast<DWORD>(tick >> 32)};
        const double got = FileTimeToDateStampUTC(time);
        const double expected = ByTheCalendar(tick);
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal and would miss a
        // wrong sign on day 0.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << tick << ": " << got << " against " << expected;
    }
    // Past the year 9999 no date: the calendar's error.
    const uint64_t future = FileTicks(10000, 1, 1);
    const FILETIME time{static_cast<DWORD>(future), static_cast<DWORD>(future >> 32)};
    EXPECT_THROW(FileTimeToDateStampUTC(time), vcl::EConvertError);
}

// The pure rule gives the calendar's number to the bit where there is a
// date, and no date from the year 10000 on, also where the system has no
// calendar time at all.
TEST(FileTimeDateStamp, IsTheCalendarsNumberOrNone) {
    for (const uint64_t tick : TicksToCheck()) {
        const FILETIME time{static_cast<DWORD>(tick), static_cast<DWORD>(tick >> 32)};
        const std::optional<TDateStamp> got = FileTimeDateStamp(time);
        // Must stop the test on failure, because the optional is dereferenced just below.
        ASSERT_TRUE(got.has_value()) << tick;
        const double expected = ByTheCalendar(tick);
        ASSERT_EQ(std::memcmp(&*got, &expected, sizeof expected), 0)
            << tick << ": " << *got << " against " << expected;
    }
    // The first two still have a calendar time but a year past 9999; the last two, the top bit
    // alone and all bits set, have none. ByTheCalendar would throw for the former and give 0 for
    // the latter, so this asks only that there is no value.
    for (const uint64_t tick :
         std::vector<uint64_t>{static_cast<uint64_t>(FileTicks(10000, 1, 1)),
                               static_cast<uint64_t>(FileTicks(30000, 6, 1)),
                               uint64_t{0x8000000000000000ULL}, ~uint64_t{0}}) {
        const FILETIME time{static_cast<DWORD>(tick), static_cast<DWORD>(tick >> 32)};
        EXPECT_FALSE(FileTimeDateStamp(time).has_value()) << tick;
    }
}

TEST(NowUTC, CarriesMilliseconds) {
    const double first = NowUTC();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double second = NowUTC();
    const double difference = second - first;
    // Differences are in days, hence the division by 86400. The lower bound of 0.45 seconds leaves
    // room for a coarse clock, the upper one of 5 seconds for a busy machine.
    EXPECT_GT(difference, 0.45 / 86400.0);
    EXPECT_LT(difference, 5.0 / 86400.0);
    EXPECT_GT(first, 46000.0); // after 2025
}

TEST(Priority, LowersToIdleAndPutsBack) {
    // When not asked to lower the priority the call returns 0, which RestorePriority ignores, so a
    // caller can pass the result back without testing it.
    EXPECT_EQ(SetIdlePriority(false), 0u);
    const DWORD before = GetPriorityClass(GetCurrentProcess());
    ASSERT_NE(before, 0u);
    // From idle, the lowering and the return to the earlier class could not be told apart.
    if (before == IDLE_PRIORITY_CLASS)
        GTEST_SKIP() << "the test runs at idle priority already";
    EXPECT_EQ(before, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    const DWORD saved = SetIdlePriority(true);
    EXPECT_EQ(saved, before);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    RestorePriority(0); // does nothing
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(IDLE_PRIORITY_CLASS));

    // Already idle: the idle class comes back, and restoring it keeps idle.
    const DWORD again = SetIdlePriority(true);
    EXPECT_EQ(again, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    RestorePriority(again);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(IDLE_PRIORITY_CLASS));

    // The nested pair above put back idle, the class it had found; only the value saved by the
    // outer call brings back the class from before the test.
    RestorePriority(saved);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), before);
}

namespace {

// The seam table holds plain function pointers, which can't carry state, so the fakes share these
// globals with the tests.
DWORD FakeTick = 0;
int Peeks = 0;
DWORD WINAPI FakeTickCount() {
    return FakeTick;
}
// Checks that the peek asks to leave messages in place, and answers as an empty queue would.
BOOL WINAPI CountingPeek(LPMSG, HWND, UINT, UINT, UINT flags) {
    EXPECT_EQ(flags, static_cast<UINT>(PM_NOREMOVE));
    ++Peeks;
    return FALSE;
}

class QueuePeek : public ::testing::Test {
  protected:
    void SetUp() override {
        testseams::UtilsCalls().TickCount = FakeTickCount;
        testseams::UtilsCalls().PeekMessage = CountingPeek;
        Peeks = 0;
        // LastQueueTick is the program's own global and outlives a test, so it is set back here to
        // make the first comparison predictable.
        LastQueueTick = 0;
    }
    void TearDown() override { testseams::Reset(); }
};

} // namespace

TEST_F(QueuePeek, PeeksOncePerTickValue) {
    FakeTick = 0;
    CheckMessageQueue(); // the counter reads 0, as LastQueueTick starts
    EXPECT_EQ(Peeks, 0);
    FakeTick = 7;
    CheckMessageQueue();
    CheckMessageQueue();
    EXPECT_EQ(Peeks, 1);
    EXPECT_EQ(LastQueueTick, 7u);
    FakeTick = 8;
    CheckMessageQueue();
    EXPECT_EQ(Peeks, 2);
    // The largest tick value differs from 8 and makes the third peek; the wrap to 0 differs again
    // and makes the fourth.
    FakeTick = 0xFFFFFFFFu;
    CheckMessageQueue();
    FakeTick = 0;
    CheckMessageQueue(); // equality only: the wrap needs nothing special
    EXPECT_EQ(Peeks, 4);
}

TEST(QueuePeekReal, LeavesMessagesInTheQueue) {
    // With the real queue nothing is taken off it.
    LastQueueTick = GetTickCount() - 1;
    // With no window given, the message goes to this thread's own queue, where the PeekMessageA
    // below looks for it.
    PostMessageA(nullptr, WM_USER + 1, 0, 0);
    CheckMessageQueue();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
}

namespace {

int Loads = 0, Lookups = 0, Frees = 0;
// The handle FakeLoad returns and FakeFree expects. SetUp doesn't reset it, so each test sets it
// before UtilsStartUp.
HMODULE LoadedModule = nullptr;
HMODULE WINAPI FakeLoad(LPCSTR name) {
    ++Loads;
    EXPECT_STREQ(name, "DWMAPI.dll");
    return LoadedModule;
}
// The address returned for the one known name only has to be non-null: it is FakeLoad's, whose
// signature is not that of the entry, and the tests compare it without calling it.
FARPROC WINAPI FakeLookup(HMODULE, LPCSTR name) {
    ++Lookups;
    // Only the first entry exists in this library.
    return std::string(name) == "DwmEnableComposition"
               ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeLoad))
               : nullptr;
}
BOOL WINAPI FakeFree(HMODULE module) {
    ++Frees;
    EXPECT_EQ(module, LoadedModule);
    return TRUE;
}

class DwmBinding : public ::testing::Test {
  protected:
    void SetUp() override {
        // These must be in place before UtilsStartUp, which loads the library and looks up its
        // entries through the table.
        testseams::UtilsCalls().LoadLibrary = FakeLoad;
        testseams::UtilsCalls().GetProcAddress = FakeLookup;
        testseams::UtilsCalls().FreeLibrary = FakeFree;
        Loads = Lookups = Frees = 0;
    }
    void TearDown() override { testseams::Reset(); }
};

} // namespace

TEST_F(DwmBinding, WithoutTheLibraryNothingIsLookedUpOrReleased) {
    LoadedModule = nullptr;
    UtilsStartUp();
    EXPECT_EQ(DwmLibrary, nullptr);
    EXPECT_EQ(DwmEnableCompositionProc, nullptr);
    EXPECT_EQ(DwmIsCompositionEnabledProc, nullptr);
    EXPECT_EQ(Lookups, 0);
    // Shutting down after a failed load must not release a null handle.
    UtilsShutDown();
    EXPECT_EQ(Frees, 0);
}

TEST_F(DwmBinding, WithTheLibraryBothEntriesAreLookedUpAndItIsReleasedOnce) {
    // Its address serves as a non-null handle that is never a real module, so it may reach only
    // the fakes.
    static int dummy;
    LoadedModule = reinterpret_cast<HMODULE>(&dummy);
    UtilsStartUp();
    EXPECT_EQ(DwmLibrary, LoadedModule);
    EXPECT_NE(DwmEnableCompositionProc, nullptr);
    EXPECT_EQ(DwmIsCompositionEnabledProc, nullptr); // missing entry stays 0
    EXPECT_EQ(Lookups, 2);
    // Has to run before TearDown puts the system's calls back, or the made-up handle would go to
    // the real FreeLibrary.
    UtilsShutDown();
    EXPECT_EQ(Frees, 1);
    EXPECT_EQ(DwmLibrary, nullptr);
}

// Runs with the system's own calls, and so also depends on the fixture above having reset the
// table.
TEST(DwmBindingReal, TheSystemsLibrary) {
    UtilsStartUp();
#ifdef _WIN32
    EXPECT_NE(DwmLibrary, nullptr);
    EXPECT_NE(DwmEnableCompositionProc, nullptr);
    EXPECT_NE(DwmIsCompositionEnabledProc, nullptr);
#else
    // Linux has no desktop window manager library of that name.
    EXPECT_EQ(DwmLibrary, nullptr);
    EXPECT_EQ(DwmEnableCompositionProc, nullptr);
    EXPECT_EQ(DwmIsCompositionEnabledProc, nullptr);
#endif
    UtilsShutDown();
    EXPECT_EQ(DwmLibrary, nullptr);
}
