// Running a program on a display; see ProgramRun.h.
#include "ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program as a child process with its own DISPLAY and its output in a temporary file. The
// constructor forks and executes; Running() polls, collects the exit status once and sets FEnded,
// and WaitForExit repeats that poll up to a deadline. Once FEnded is set no further signal or wait
// uses the process id, which the system may by then have given to another process. RunTool stands
// apart and blocks until a shell command is done.
extern char** environ;

namespace fltktest {

namespace {

bool Overridden(const char* entry) {
    return std::strncmp(entry, "DISPLAY=", 8) == 0;
}

} // namespace

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& display) {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/snipwood-run-XXXXXX";
    const int output = mkstemp(pattern);
    if (output < 0)
        throw std::runtime_error("mkstemp failed");
    FOutputPath = pattern;

    std::vector<std::string> environment;
    // The inherited DISPLAY is left out, so that the environment holds a single entry for it, the
    // one added below.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!Overridden(*entry))
            environment.emplace_back(*entry);
    environment.push_back("DISPLAY=" + display);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    FPid = fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        dup2(output, 1);
        dup2(output, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        std::vector<char*> args, envs;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : environment)
            envs.push_back(e.data());
        envs.push_back(nullptr);
        execve(program.c_str(), args.data(), envs.data());
        // Reached only when execve failed. _exit skips the exit handlers and buffered output
        // inherited from the test process, and 127 is the code shells use for a command not found.
        _exit(127);
    }
    close(output);
}

ProgramRun::~ProgramRun() {
    // SIGKILL cannot be caught, so the blocking wait that follows is short; it also keeps the
    // child from staying behind as a zombie.
    if (!FEnded && FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (!FOutputPath.empty())
        std::remove(FOutputPath.c_str());
}

bool ProgramRun::Running() {
    if (FEnded)
        return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs and its process id once it has ended.
    if (waitpid(FPid, &status, WNOHANG) != FPid)
        return true;
    FEnded = true;
    // A program that exits with 3 gives 3; one ended by a signal gives -1.
    FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void ProgramRun::Signal(int signal) {
    if (!FEnded && FPid > 0)
        kill(FPid, signal);
}

bool ProgramRun::WaitForExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // The state is polled before the clock is read, so even a wait of 0 seconds notices a program
    // that has already ended.
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ProgramRun::Output() const {
    std::ifstream file(FOutputPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int RunTool(const std::string& display, const std::string& commandLine) {
    // The assignment in front sets DISPLAY for that command alone and leaves the test's own
    // environment as it is. The line goes through the shell, so quoting in commandLine follows
    // shell rules.
    const std::string full = "DISPLAY=" + display + " " + commandLine + " >/dev/null 2>&1";
    const int status = std::system(full.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace fltktest
