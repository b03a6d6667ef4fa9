// Runs the built program as a child process without a display and collects
// its exit code, standard output and standard error; the text a run prints;
// and the fixture of the end-to-end tests, a temporary tree to run it on.
#pragma once

#include "TempTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramResult {
    int exitCode = -1;
    std::string out, err;
    double seconds = 0;
};

// Where the program's standard output goes.
enum class Output {
    Captured,            // a file, read afterwards
    ClosedPipe,          // a pipe whose reader is gone before the start
    FirstLineThenClosed, // a pipe whose reader takes one line and goes
    DevFull,             // /dev/full: every write fails for want of space
};

struct ProgramOptions {
    // Run as an unprivileged user when the tests run as root, so that
    // permissions hold for the program. That run starts a copy of the
    // program (see ProgramCopy in ProgramRun.cpp), as the build folder may
    // lie where that user cannot reach.
    bool unprivileged = false;
    Output output = Output::Captured;
    // The file-size limit of the run in bytes (ulimit -f), or 0 for none.
    long fileSizeLimit = 0;
    // Started with standard input, output and error closed, as some
    // schedulers start a program; out and err are then empty.
    bool streamsClosed = false;
    // Seconds after which the run is ended by SIGALRM (exit code 142), so
    // that a run that hangs fails its test instead of holding it; 0 for none.
    unsigned deadlineSeconds = 0;
    // The folder the run starts in; empty for the test's own.
    std::string workingFolder = {};
};

// The whole of a file, as bytes; empty when it cannot be read.
std::string FileContents(const std::string& path);
// The lines of a text, each without its '\n'; a last one without it is no
// line (a line torn off).
std::vector<std::string> LinesOf(const std::string& text);
// The texts after the times of a log's lines, each line checked for its
// whole form (a time, a blank, a text, a line end): a failure of the test
// for each that has not.
std::vector<std::string> LogTexts(const std::string& text);

ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});
// The same with another build of the program at `program`.
ProgramResult RunProgramBuild(const std::string& program,
                              const std::vector<std::string>& arguments);

// A last-write time far in the past, older than every age the tests use.
inline const int64_t Old = testsupport::FileTicks(2001, 3, 4, 5, 6, 7);

class ProgramTest : public ::testing::Test {
  protected:
    testsupport::TempTree tree;

    // Runs the program to its end and checks its exit code: 0 when the run
    // did what its rules asked, 1 when something failed, 2 when nothing ran.
    ProgramResult Snipwood(const std::vector<std::string>& arguments,
                           const ProgramOptions& options = {}, int exitCode = 0) {
        ProgramResult result = RunProgram(arguments, options);
        EXPECT_EQ(result.exitCode, exitCode);
        return result;
    }
};

// What the program prints for a run over `folder` (with its final '/'):
// the three labels, the deleted paths, the report line.
std::string ReportText(const std::string& folder, const std::string& masks, const std::string& age,
                       const std::vector<std::string>& deleted, int count);

class ProgramCopy;

// A run whose standard output is a pipe the test reads at its own pace, and
// to which it can send signals. The pipe holds little, so a program that
// writes a lot waits in its writes until the test reads.
class StartedProgram {
  public:
    explicit StartedProgram(const std::vector<std::string>& arguments,
                            const ProgramOptions& options = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Reads standard output up to and including its next line end; "" at its end.
    std::string ReadLine();
    void Signal(int signal);
    // Reads the rest of the output and waits for the end.
    ProgramResult Finish();

  private:
    // The copy that the child runs, when it runs one; it outlives the child,
    // which the destructor ends first.
    std::unique_ptr<ProgramCopy> FCopy;
    pid_t FChild = -1;
    int FOut = -1;
    std::string FErrPath;
    std::string FRead; // output read so far
    std::string FPending;
};
