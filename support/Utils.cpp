// Time, priority, suffix and queue routines, and the desktop window manager
// binding; see Utils.h.
#include "Utils.h"

#include "FindHandle.h"
#include "vcl/Classes.h"

#include <cstring>

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table unchecked, so it must be 1 to 12; SystemTimeToDateStamp tests the
// month before it calls this.
int MonthLength(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

// A library entry as the function type it is published with; the detour
// through a plain function pointer type is the sanctioned way to convert.
template <class T> T EntryAs(FARPROC entry) {
    // A null entry converts to a null function pointer, so an entry that was not found stays
    // recognisable.
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(entry));
}

} // namespace

DWORD LastQueueTick = 0;
HMODULE DwmLibrary = nullptr;
TDwmEnableComposition DwmEnableCompositionProc = nullptr;
TDwmIsCompositionEnabled DwmIsCompositionEnabledProc = nullptr;

TDateStamp SystemTimeToDateStamp(const SYSTEMTIME& time) {
    const int year = time.wYear, month = time.wMonth, day = time.wDay;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > MonthLength(year, month))
        throw vcl::EConvertError("Invalid argument to date encode");
    // Days of the year before each month's first, in a common year.
    static const int daysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int dayOfYear = daysBefore[month - 1] + day + (month > 2 && IsLeapYear(year) ? 1 : 0);
    const int64_t y = year - 1;
    // Whole days before the year, leap days included, plus the day of the year, less the number
    // that puts day 0 on 30 December 1899. For that date y is 1898: 692770 + 474 - 18 + 4 + 364 -
    // 693594 = 0.
    const int64_t dayCount = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - 693594;

    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999)
        throw vcl::EConvertError("Invalid argument to time encode");
    const double fraction = (time.wHour * 3600000.0 + time.wMinute * 60000.0 +
                             time.wSecond * 1000.0 + time.wMilliseconds) /
                            86400000.0;

    const double days = static_cast<double>(dayCount);
    // Before day 0 the fraction is taken away, so 29 December 1899 at 18:00 is day -1 and gives
    // -1.75, not -0.25.
    return days >= 0 ? days + fraction : days - fraction;
}

TDateStamp FileDateTimeUTC(const std::string& path) {
    WIN32_FIND_DATAA data;
    TFindHandle search(FindFirstFileA(path.c_str(), &data));
    if (!search.Valid())
        return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return FileTimeToDateStampUTC(data.ftLastWriteTime);
}

TDateStamp FileTimeToDateStampUTC(const FILETIME& fileTime) {
    // Empty only from the year 10000 on. The path below then ends in 0 when the system refuses the
    // time, or in the exception SystemTimeToDateStamp throws for the year.
    if (const std::optional<TDateStamp> stamp = FileTimeDateStamp(fileTime))
        return *stamp;
    // No date: the calendar tells what kind of none.
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&fileTime, &time))
        return 0; // the caller leaves such a file alone
    return SystemTimeToDateStamp(time);
}

TDateStamp NowUTC() {
    SYSTEMTIME time;
    GetSystemTime(&time);
    return SystemTimeToDateStamp(time);
}

DWORD SetIdlePriority(bool lower) {
    if (!lower)
        return 0;
    const DWORD current = GetPriorityClass(GetCurrentProcess());
    // The class is lowered only when the old one could be read, so that RestorePriority has
    // something to go back to.
    if (current != 0)
        SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    return current;
}

// Takes what SetIdlePriority returned; 0 means there is no class to restore.
void RestorePriority(DWORD priorityClass) {
    if (priorityClass != 0)
        SetPriorityClass(GetCurrentProcess(), priorityClass);
}

bool EndsWith(const std::string& substring, const std::string& text) {
    if (substring.empty() || text.empty() || substring.size() > text.size())
        return false;
    // The search runs from the front: ".log" in "a.log.log" is found at 1 and ends at 5, not 9, so
    // the answer is false.
    const auto first = text.find(substring);
    return first != std::string::npos && first + substring.size() == text.size();
}

void CheckMessageQueue() {
    if (SystemTickCount() == LastQueueTick)
        return;
    MSG scratch;
    // Even a peek that removes nothing shows Windows that the thread still responds during long
    // work.
    SystemPeekMessage(&scratch, nullptr, 0, 0, PM_NOREMOVE);
    // Read again after the peek, so that time spent inside it counts as already covered.
    LastQueueTick = SystemTickCount();
}

void UtilsStartUp() {
    DwmLibrary = SystemLoadLibrary("DWMAPI.dll");
    if (DwmLibrary != nullptr) {
        // Either entry may come back null even though the library loaded, so each pointer needs
        // its own test before a call.
        DwmEnableCompositionProc = EntryAs<TDwmEnableComposition>(
            SystemGetProcAddress(DwmLibrary, "DwmEnableComposition"));
        DwmIsCompositionEnabledProc = EntryAs<TDwmIsCompositionEnabled>(
            SystemGetProcAddress(DwmLibrary, "DwmIsCompositionEnabled"));
    }
}

void UtilsShutDown() {
    if (DwmLibrary != nullptr)
        SystemFreeLibrary(DwmLibrary);
    // Cleared with both entries, which point into the library just released; a second shutdown
    // then frees nothing.
    DwmLibrary = nullptr;
    DwmEnableCompositionProc = nullptr;
    DwmIsCompositionEnabledProc = nullptr;
}
