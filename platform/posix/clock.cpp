// The system clock, the tick counter and Sleep.
#include "errors.h"
#include "file_time.h"
#include "posix_host.h"

#include <climits>
#include <sched.h>
#include <time.h>

void GetSystemTime(LPSYSTEMTIME time) {
    if (time == nullptr)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    *time = posix::SystemTimeFromTicks(posix::TicksFromUnixTime(now.tv_sec, now.tv_nsec));
}

// FileTimeToSystemTime, as Windows answers it:
//   a time at or past 2^63 ticks       -> FALSE, ERROR_INVALID_PARAMETER
//   otherwise                          -> TRUE, the calendar time in UTC
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (fileTime == nullptr || systemTime == nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    const uint64_t ticks = posix::TicksFromFileTime(*fileTime);
    if (ticks >= 0x8000000000000000ULL)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    *systemTime = posix::SystemTimeFromTicks(ticks);
    return TRUE;
}

DWORD GetTickCount() {
    // Boot time, like Windows, counts the time spent suspended.
    struct timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<DWORD>(milliseconds); // wraps at 2^32 as on Windows
}

// Sleep, as Windows does it: 0 gives up the rest of the time slice, INFINITE
// (or anything past INT_MAX here) waits for ever. Linux only: a request to
// end cuts the sleep short.
void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // A process asked to end does not sleep on: it has its end to reach.
    posix::WaitUnlessEndRequested(milliseconds > INT_MAX ? -1 : static_cast<int>(milliseconds));
}
