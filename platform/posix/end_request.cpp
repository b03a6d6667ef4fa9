// Requests to end the process: SIGTERM, SIGINT and SIGHUP set a flag and wake
// whoever waits, instead of ending the process in the middle of a file; the
// file operations, Sleep and the message queue look at the flag. SIGPIPE is
// ignored, so that a write to a closed pipe fails and the run goes on, and
// so is SIGXFSZ, so that a write past the file-size limit (ulimit -f,
// LimitFSIZE=) fails as a full disk does instead of ending the process.
#include "posix_host.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

// Read by the walk's worker threads too: an atomic, which a signal handler
// may set as long as it needs no lock.
std::atomic<bool> Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int WakeRead = -1;
int WakeWrite = -1;

void OnEndRequest(int) {
    const int savedErrno = errno;
    Requested.store(true);
    if (WakeWrite >= 0) {
        const char byte = 1;
        // Non-blocking: a full pipe is already readable, which is all it is for.
        [[maybe_unused]] const ssize_t written = write(WakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

int64_t MonotonicMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

namespace posix {

void HandleEndRequests() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    if (WakeRead < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            WakeRead = ends[0];
            WakeWrite = ends[1];
        }
    }
    struct sigaction request = {};
    request.sa_handler = OnEndRequest;
    sigemptyset(&request.sa_mask);
    // Interrupted writes go on (a line is written whole); the handler is
    // taken once, so that a second request ends the process at once.
    request.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &request, nullptr);
}

bool EndRequested() {
    return Requested.load();
}

int EndRequestDescriptor() {
    return WakeRead;
}

void WaitUnlessEndRequested(int timeoutMs) {
    const int64_t until = timeoutMs < 0 ? 0 : MonotonicMilliseconds() + timeoutMs;
    while (!EndRequested()) {
        int left = -1;
        if (timeoutMs >= 0) {
            const int64_t rest = until - MonotonicMilliseconds();
            if (rest <= 0)
                return;
            left = static_cast<int>(rest);
        }
        struct pollfd wake = {WakeRead, POLLIN, 0};
        // A negative descriptor is left out by poll: then this is a plain sleep.
        poll(&wake, 1, left);
    }
}

} // namespace posix
