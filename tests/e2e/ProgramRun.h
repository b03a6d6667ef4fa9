// Runs the built program as a child process without a display and collects
// its exit code, standard output and standard error; and the fixture of the
// end-to-end tests, a temporary tree to run it on.
#pragma once

#include "TempTree.h"

#include <gtest/gtest.h>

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

// A last-write time far in the past, older than every age the tests use.
inline const int64_t Old = testsupport::FileTicks(2001, 3, 4, 5, 6, 7);

class ProgramTest : public ::testing::Test {
  protected:
    testsupport::TempTree tree;

    // Runs the program to its end; its exit code is always 0.
    ProgramResult Snipwood(const std::vector<std::string>& arguments,
                           const ProgramOptions& options = {}) {
        ProgramResult result = RunProgram(arguments, options);
        EXPECT_EQ(result.exitCode, 0);
        return result;
    }
};
