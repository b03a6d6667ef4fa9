// Requests to end the process on Linux: after SIGTERM, SIGINT or SIGHUP the
// process goes on, but its file operations refuse, Sleep returns and the
// message queue holds a quit message, so the work under way stops at its
// next step; a second request ends the process; SIGPIPE no longer does.
#include "posix/posix_host.h"
#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

using testsupport::TempTree;

// In the child of a death test: leaves with code 1 and the reason on
// standard error when `fine` is false.
void Require(bool fine, const char* what) {
    if (!fine) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

double SecondsOf(void (*call)()) {
    const auto started = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

class EndRequest : public testing::TestWithParam<int> {};

TEST_P(EndRequest, StopsTheFileOperationsAndTheWaitsAndASecondOneEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempTree tree;
    tree.File("old.log");
    tree.Dir("empty");
    const int request = GetParam();
    EXPECT_EXIT(
        {
            posix::HandleEndRequests();
            Require(!posix::EndRequested(), "no request yet");
            Require(DeleteFileA(tree.Path("old.log").c_str()), "a deletion before the request");
            tree.File("old.log");
            raise(request);
            Require(posix::EndRequested(), "the request is taken");
            WIN32_FIND_DATAA data;
            SetLastError(0);
            Require(FindFirstFileA((tree.Folder() + "*").c_str(), &data) == INVALID_HANDLE_VALUE &&
                        GetLastError() == ERROR_OPERATION_ABORTED,
                    "no listing after the request");
            SetLastError(0);
            Require(!DeleteFileA(tree.Path("old.log").c_str()) &&
                        GetLastError() == ERROR_OPERATION_ABORTED,
                    "no deletion after the request");
            Require(!RemoveDirectoryA(tree.Path("empty").c_str()), "no removal after the request");
            Require(tree.Exists("old.log") && tree.Exists("empty"), "everything stays");
            Require(SecondsOf([] { Sleep(5000); }) < 1.0, "Sleep returns");
            SetTimer(nullptr, 0, 60000, nullptr);
            MSG msg;
            Require(GetMessageA(&msg, nullptr, 0, 0) == FALSE && msg.message == WM_QUIT,
                    "the queue ends its loop at once");
            Require(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT,
                    "and keeps ending it");
            std::fprintf(stderr, "all held\n");
            raise(request);
            std::exit(2); // not reached: the second request ends the process
        },
        testing::KilledBySignal(request), "all held");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM  ? "Term"
                                    : info.param == SIGINT ? "Int"
                                                           : "Hup";
                         });

TEST(BrokenPipe, AWriteToItFailsInsteadOfEndingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            posix::HandleEndRequests();
            int ends[2];
            Require(pipe(ends) == 0, "a pipe");
            close(ends[0]);
            const bool failed = write(ends[1], "x", 1) == -1 && errno == EPIPE;
            std::exit(failed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Without the handling the same write ends the process.
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_DFL);
            int ends[2];
            Require(pipe(ends) == 0, "a pipe");
            close(ends[0]);
            [[maybe_unused]] const ssize_t written = write(ends[1], "x", 1);
            std::exit(0);
        },
        testing::KilledBySignal(SIGPIPE), "");
}

} // namespace
