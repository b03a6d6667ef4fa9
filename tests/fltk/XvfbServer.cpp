// Starting and stopping a private Xvfb; see XvfbServer.h.
#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fltktest {

XvfbServer::XvfbServer(int width, int height) : FWidth(width), FHeight(height) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The child inherits this descriptor across exec under the same number, so the number can be
    // passed as text.
    const std::string fd = std::to_string(fds[1]);
    FPid = fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // -displayfd: the server takes the first free display number and
        // writes it here once it accepts connections.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and buffers copied from the parent. It also closes the
        // child's write end, which ends the parent's wait early.
        _exit(127);
    }
    // While the parent held its own write end, read would never report end of file after the child
    // died.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fds[0], POLLIN, 0};
        // The 200 ms limit lets the loop look at its deadline even when nothing arrives.
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(fds[0], &c, 1);
        // The server writes its number and a newline: "5\n" gives ":5".
        if (got <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    FDisplay = ":" + number;
}

XvfbServer::~XvfbServer() {
    Stop();
}

void XvfbServer::Stop() {
    if (FPid <= 0)
        return;
    const pid_t pid = FPid;
    // Cleared first, so the destructor does nothing after an explicit Stop.
    FPid = -1;
    kill(pid, SIGTERM);
    // 100 tries of 20 ms give the server about two seconds before SIGKILL, which it cannot ignore.
    for (int tries = 0; tries < 100; ++tries) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace fltktest
