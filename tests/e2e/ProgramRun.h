// Runs the built program as a child process without a display and collects
// its exit code, standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;
    std::string out, err;
    double seconds = 0;
};

struct ProgramOptions {
    // Run as an unprivileged user when the tests run as root, so that
    // permissions hold for the program.
    bool unprivileged = false;
};

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});
