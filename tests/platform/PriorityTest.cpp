// Process priority classes: the idle round trip, and on Linux the bands of
// the nice value and the refusals of an unprivileged process. The Linux
// checks run in a child process, so that what they change never outlives
// them.
#include "win32.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// What one run of a priority scenario saw.
struct Observed {
    // The struct crosses a pipe as raw bytes on Linux, so its fields must be plain values; a
    // pointer or std::string would mean nothing in the parent. A class of 0 is also what
    // GetPriorityClass returns on failure.
    DWORD before = 0;
    BOOL setIdle = FALSE;
    DWORD whileIdle = 0;
    BOOL restore = FALSE;
    DWORD restoreError = 0;
    DWORD after = 0;
    // No policy has the value -1, so a field left unset cannot pass for SCHED_OTHER, which is 0.
    int policyWhileIdle = -1;
    int policyAfter = -1;
    int niceBefore = 0;
    int niceAfter = 0;
    // Tests assert this first, because the other fields say nothing if the child failed.
    bool childFine = true;
};

#ifndef _WIN32
// Runs `scenario` in a forked child and hands back what it saw.
Observed InChild(const std::function<Observed()>& scenario) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return Observed{.childFine = false};
    // If fork fails, the code below the branch still copes: with no writer left, read returns 0
    // and childFine becomes false.
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const Observed observed = scenario();
        // The struct is far smaller than PIPE_BUF, so it goes through the pipe in one piece and a
        // single read is enough.
        const ssize_t written = write(pipeFds[1], &observed, sizeof(observed));
        // _exit keeps the child from running on into the remaining tests, and from flushing output
        // buffers copied from the parent, which would print their text twice.
        _exit(written == sizeof(observed) ? 0 : 1);
    }
    // The parent must drop its own write end before reading, or a child that dies without writing
    // would leave read waiting forever.
    close(pipeFds[1]);
    Observed observed;
    const ssize_t got = read(pipeFds[0], &observed, sizeof(observed));
    close(pipeFds[0]);
    int status = 0;
    // Reaps the child, so that no zombie stays behind, and fetches the status checked next.
    waitpid(child, &status, 0);
    // Covers a short or failed read, death by a signal and the exit code 1 of a failed write. The
    // flag is only ever lowered here, so a false set by the scenario itself survives.
    if (got != sizeof(observed) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        observed.childFine = false;
    return observed;
}

int Policy() {
    // The kernel may report the policy with the reset-on-fork flag added, which would spoil a
    // plain comparison with SCHED_IDLE.
    return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
}

int Nice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}

// Whether this process may leave SCHED_IDLE again (Linux treats idle as nice
// 20 and asks the nice limit).
bool MayLeaveIdle(int nice) {
    struct rlimit limit;
    getrlimit(RLIMIT_NICE, &limit);
    // The limit allows nice values down to 20 - rlim_cur: going back to nice 0 needs a limit of at
    // least 20, nice 19 just 1. The test asks this in the parent, which holds for the child
    // because fork passes on user and limits.
    return geteuid() == 0 || static_cast<rlim_t>(20 - nice) <= limit.rlim_cur;
}
#else
// Runs the scenario in the test program itself, so what it changes stays in force afterwards.
Observed InChild(const std::function<Observed()>& scenario) {
    return scenario();
}
int Policy() {
    return 0;
}
// The 0 makes the round-trip test expect the normal class at the start.
int Nice() {
    return 0;
}
bool MayLeaveIdle(int) {
    return true;
}
#endif

// The starting class has to be read before idle is set, since it is what the restore asks for. The
// nice value is read at both ends to show that idle works through the scheduling policy instead.
Observed IdleRoundTrip() {
    Observed seen;
    seen.niceBefore = Nice();
    seen.before = GetPriorityClass(GetCurrentProcess());
    seen.setIdle = SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    seen.whileIdle = GetPriorityClass(GetCurrentProcess());
    seen.policyWhileIdle = Policy();
    // Cleared right before the restore, so that restoreError belongs to that call.
    SetLastError(0);
    seen.restore = SetPriorityClass(GetCurrentProcess(), seen.before);
    seen.restoreError = GetLastError();
    seen.after = GetPriorityClass(GetCurrentProcess());
    seen.policyAfter = Policy();
    seen.niceAfter = Nice();
    return seen;
}

TEST(Priority, IdleAndBackRestoresWhatWasThere) {
    const Observed seen = InChild(IdleRoundTrip);
    ASSERT_TRUE(seen.childFine);
    // Started under another nice value, the test program has another class, and the rest of the
    // test still holds.
    if (seen.niceBefore == 0) {
        EXPECT_EQ(seen.before, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    }
    EXPECT_NE(seen.before, 0u);
    EXPECT_TRUE(seen.setIdle);
    EXPECT_EQ(seen.whileIdle, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
#ifndef _WIN32
    EXPECT_EQ(seen.policyWhileIdle, SCHED_IDLE);
    EXPECT_EQ(seen.niceAfter, seen.niceBefore) << "idle leaves the nice value alone";
#endif
    // Entering idle is open to every process, but leaving it may be refused, so either outcome is
    // right depending on the limits of the machine.
    if (MayLeaveIdle(seen.niceBefore)) {
        EXPECT_TRUE(seen.restore);
        EXPECT_EQ(seen.after, seen.before);
#ifndef _WIN32
        EXPECT_EQ(seen.policyAfter, SCHED_OTHER);
#endif
    } else {
        EXPECT_FALSE(seen.restore);
        EXPECT_EQ(seen.restoreError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

TEST(Priority, AlreadyIdleStaysIdle) {
    const Observed seen = InChild([] {
        // Makes idle the class that the round trip finds and later restores. The restore then does
        // not leave idle, so it must succeed without any privilege.
        SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
        return IdleRoundTrip();
    });
    ASSERT_TRUE(seen.childFine);
    EXPECT_EQ(seen.before, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    EXPECT_TRUE(seen.setIdle);
    EXPECT_TRUE(seen.restore);
    EXPECT_EQ(seen.after, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
#ifndef _WIN32
    EXPECT_EQ(seen.policyAfter, SCHED_IDLE);
#endif
}

TEST(Priority, AcceptsOnlyTheCurrentProcessAndKnownClasses) {
    int other = 0;
    // The address of a local is a non-null value that cannot equal the current-process handle,
    // which is -1.
    HANDLE notCurrent = &other;
    SetLastError(0);
    EXPECT_EQ(GetPriorityClass(notCurrent), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SetPriorityClass(notCurrent, NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    // The handle is good here, so the error must name the class as the bad argument.
    EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x12345));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)));
}

#ifndef _WIN32
TEST(Priority, ReadsClassesFromBandsOfTheNiceValue) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to lower the nice value";
    struct Case {
        int nice;
        DWORD expected;
    };
    // Both ends of each band: -20 to -11, -10 to -1, 0, 1 to 18, and 19.
    const Case cases[] = {
        {-20, HIGH_PRIORITY_CLASS},         {-11, HIGH_PRIORITY_CLASS},
        {-10, ABOVE_NORMAL_PRIORITY_CLASS}, {-1, ABOVE_NORMAL_PRIORITY_CLASS},
        {0, NORMAL_PRIORITY_CLASS},         {1, BELOW_NORMAL_PRIORITY_CLASS},
        {18, BELOW_NORMAL_PRIORITY_CLASS},  {19, IDLE_PRIORITY_CLASS},
    };
    for (const Case& c : cases) {
        const Observed seen = InChild([&] {
            Observed o;
            setpriority(PRIO_PROCESS, 0, c.nice);
            o.before = GetPriorityClass(GetCurrentProcess());
            // Setting the class of the band it is in keeps the exact value.
            o.restore = SetPriorityClass(GetCurrentProcess(), o.before);
            // For -11 this must still be -11, not the -15 that the high class gives when it is set
            // from another band.
            o.niceAfter = Nice();
            // Idle and back puts the same nice value back.
            o.setIdle = SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
            o.whileIdle = GetPriorityClass(GetCurrentProcess());
            // For nice 19 the class read at the start is idle itself, so this call asks for idle
            // again and the value must stay 19.
            SetPriorityClass(GetCurrentProcess(), o.before);
            o.after = GetPriorityClass(GetCurrentProcess());
            // Reuses niceBefore for the value after the idle trip, as niceAfter is already taken.
            o.niceBefore = Nice();
            return o;
        });
        ASSERT_TRUE(seen.childFine);
        EXPECT_EQ(seen.before, c.expected) << c.nice;
        EXPECT_TRUE(seen.restore) << c.nice;
        EXPECT_EQ(seen.niceAfter, c.nice) << c.nice;
        EXPECT_TRUE(seen.setIdle) << c.nice;
        EXPECT_EQ(seen.whileIdle, static_cast<DWORD>(IDLE_PRIORITY_CLASS)) << c.nice;
        EXPECT_EQ(seen.after, c.expected) << c.nice;
        EXPECT_EQ(seen.niceBefore, c.nice) << c.nice;
    }
}

TEST(Priority, SetsTheNiceValueOfEachBand) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to lower the nice value";
    struct Case {
        DWORD priorityClass;
        int nice;
    };
    // High and realtime share one nice value, so realtime does not read back as a class of its
    // own.
    const Case cases[] = {
        {HIGH_PRIORITY_CLASS, -15},        {REALTIME_PRIORITY_CLASS, -15},
        {ABOVE_NORMAL_PRIORITY_CLASS, -5}, {NORMAL_PRIORITY_CLASS, 0},
        {BELOW_NORMAL_PRIORITY_CLASS, 10},
    };
    for (const Case& c : cases) {
        const Observed seen = InChild([&] {
            Observed o;
            // Starting at 19 and under the idle policy, each class has to change both the nice
            // value and the policy to pass.
            setpriority(PRIO_PROCESS, 0, 19);
            o.setIdle = SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
            o.restore = SetPriorityClass(GetCurrentProcess(), c.priorityClass);
            o.niceAfter = Nice();
            o.policyAfter = Policy();
            return o;
        });
        ASSERT_TRUE(seen.childFine);
        EXPECT_TRUE(seen.restore) << c.priorityClass;
        EXPECT_EQ(seen.niceAfter, c.nice) << c.priorityClass;
        EXPECT_EQ(seen.policyAfter, SCHED_OTHER) << c.priorityClass;
    }
}

TEST(Priority, UnprivilegedProcessIsRefusedWithAccessDenied) {
    const Observed seen = InChild([] {
        Observed o;
        // With a limit of 0 the nice value cannot be lowered without privilege.
        struct rlimit noRaise = {0, 0};
        setrlimit(RLIMIT_NICE, &noRaise);
        // The group must change first, since giving up root also gives up the right to change it.
        // The drop cannot be undone, which the child process confines.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            o.childFine = false;
            return o;
        }
        o.before = GetPriorityClass(GetCurrentProcess());
        SetLastError(0);
        o.restore = SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
        o.restoreError = GetLastError();
        o.after = GetPriorityClass(GetCurrentProcess());
        o.setIdle = SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
        SetLastError(0);
        // Leaving idle needs a nice limit that this process lacks.
        const BOOL back = SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        // Carries the error code of the refused call, or 0 if the call succeeded, because
        // restoreError already holds the first refusal.
        o.niceAfter = back ? 0 : static_cast<int>(GetLastError());
        o.whileIdle = GetPriorityClass(GetCurrentProcess());
        return o;
    });
    ASSERT_TRUE(seen.childFine);
    EXPECT_FALSE(seen.restore);
    EXPECT_EQ(seen.restoreError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(seen.after, seen.before) << "nothing changed";
    EXPECT_TRUE(seen.setIdle);
    EXPECT_EQ(seen.niceAfter, ERROR_ACCESS_DENIED);
    EXPECT_EQ(seen.whileIdle, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
}
#endif

} // namespace
