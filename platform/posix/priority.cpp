// Process priority classes over the Linux scheduler. Idle is the SCHED_IDLE
// policy, the lowest Linux offers; the other classes are bands of the nice
// value:
//   nice -20..-11  HIGH_PRIORITY_CLASS          (set as -15)
//   nice -10..-1   ABOVE_NORMAL_PRIORITY_CLASS  (set as -5)
//   nice 0         NORMAL_PRIORITY_CLASS        (set as 0)
//   nice 1..18     BELOW_NORMAL_PRIORITY_CLASS  (set as 10)
//   nice 19        IDLE_PRIORITY_CLASS          (as is SCHED_IDLE at any nice)
// A real-time policy (SCHED_FIFO, SCHED_RR) reads as REALTIME_PRIORITY_CLASS;
// setting REALTIME asks for HIGH's band, never for a real-time policy.
// Setting a class whose band the process already is in changes nothing, so
// saving a class and setting it back again restores what was there.
#include "errors.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>

namespace {

struct Band {
    DWORD priorityClass;
    int lowest; // nice values of the band, inclusive
    int highest;
    int nice; // what setting the class asks for
};

constexpr Band Bands[] = {
    {HIGH_PRIORITY_CLASS, -20, -11, -15}, {ABOVE_NORMAL_PRIORITY_CLASS, -10, -1, -5},
    {NORMAL_PRIORITY_CLASS, 0, 0, 0},     {BELOW_NORMAL_PRIORITY_CLASS, 1, 18, 10},
    {IDLE_PRIORITY_CLASS, 19, 19, 19},
};

const Band* BandOfClass(DWORD priorityClass) {
    if (priorityClass == REALTIME_PRIORITY_CLASS)
        priorityClass = HIGH_PRIORITY_CLASS;
    for (const Band& band : Bands)
        if (band.priorityClass == priorityClass)
            return &band;
    return nullptr;
}

DWORD ClassOfNice(int nice) {
    for (const Band& band : Bands)
        if (nice >= band.lowest && nice <= band.highest)
            return band.priorityClass;
    return nice < 0 ? HIGH_PRIORITY_CLASS : IDLE_PRIORITY_CLASS;
}

bool IsCurrentProcess(HANDLE process) {
    return process == GetCurrentProcess();
}

int CurrentPolicy() {
    const int policy = sched_getscheduler(0);
    return policy < 0 ? policy : (policy & ~SCHED_RESET_ON_FORK);
}

bool ReadNice(int& nice) {
    errno = 0;
    nice = getpriority(PRIO_PROCESS, 0); // -1 is a valid answer: errno tells
    return errno == 0;
}

BOOL FailScheduling(int error) {
    return posix::Fail(error == EPERM || error == EACCES ? ERROR_ACCESS_DENIED
                                                         : posix::ErrorFromErrno(error));
}

} // namespace

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

// GetPriorityClass and SetPriorityClass, as Windows answers them:
//   a handle other than GetCurrentProcess()'s -> 0 / FALSE, ERROR_INVALID_HANDLE
//       (the only process handle this layer knows is that pseudo-handle)
//   an unknown class                   -> FALSE, ERROR_INVALID_PARAMETER
//   a higher class than the process may take -> Windows lets any process take
//       HIGH and gives REALTIME without the privilege as HIGH; Linux refuses a
//       lower nice value without privilege: FALSE, ERROR_ACCESS_DENIED
DWORD GetPriorityClass(HANDLE process) {
    if (!IsCurrentProcess(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const int policy = CurrentPolicy();
    if (policy < 0) {
        posix::FailWithErrno(errno);
        return 0;
    }
    if (policy == SCHED_IDLE)
        return IDLE_PRIORITY_CLASS;
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return REALTIME_PRIORITY_CLASS;
    int nice = 0;
    if (!ReadNice(nice)) {
        posix::FailWithErrno(errno);
        return 0;
    }
    return ClassOfNice(nice);
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (!IsCurrentProcess(process))
        return posix::Fail(ERROR_INVALID_HANDLE);
    const Band* band = BandOfClass(priorityClass);
    if (band == nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    const DWORD current = GetPriorityClass(process);
    if (current == 0)
        return FALSE;
    if (current == priorityClass || current == band->priorityClass)
        return TRUE; // already there: leave policy and nice as they are

    const int policy = CurrentPolicy();
    struct sched_param parameters = {};
    if (priorityClass == IDLE_PRIORITY_CLASS) {
        if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0)
            return FailScheduling(errno);
        return TRUE;
    }
    if (policy == SCHED_IDLE || policy == SCHED_FIFO || policy == SCHED_RR) {
        if (sched_setscheduler(0, SCHED_OTHER, &parameters) != 0)
            return FailScheduling(errno);
    }
    int nice = 0;
    if (!ReadNice(nice))
        return posix::FailWithErrno(errno);
    if (nice >= band->lowest && nice <= band->highest)
        return TRUE;
    if (setpriority(PRIO_PROCESS, 0, band->nice) != 0)
        return FailScheduling(errno);
    return TRUE;
}
