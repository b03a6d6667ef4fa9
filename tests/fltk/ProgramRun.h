// One run of a program on a given display, from outside: started with its
// arguments, watched, and killed if the test ends before it does. Its
// standard output and error go to a file the test can read.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace fltktest {

class ProgramRun {
  public:
    ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& display);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Running();
    void Signal(int signal);
    // True when the program ended within `seconds`.
    bool WaitForExit(double seconds);
    // The exit code once it ended by itself; -1 for a signal or still running.
    int ExitCode() const { return FExitCode; }
    std::string Output() const;

  private:
    pid_t FPid = -1;
    bool FEnded = false;
    int FExitCode = -1;
    std::string FOutputPath;
};

// Runs a command line with DISPLAY set (for xdotool and friends); returns
// its exit code.
int RunTool(const std::string& display, const std::string& commandLine);

} // namespace fltktest
