// The program, as root and as nobody, in surroundings that used to stop or
// mislead a run: standard output that cannot be written, a request to stop
// in the middle of the walk, and arguments that no command line can carry.
#include "Privileges.h"
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <tuple>

using testsupport::FileTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// Shared fixture of the three suites below. The first element of each suite's parameter tuple must
// be the bool that chooses nobody over root, because the helpers read it with get<0>; what follows
// it is up to the suite.
template <class Param> class Surroundings : public testing::TestWithParam<Param> {
  protected:
    TempTree tree;

    bool AsNobody() const { return std::get<0>(this->GetParam()); }
    // The tests call this after their files are made and before the program starts, so that the
    // whole tree has changed hands by then. As root it does nothing.
    void Own() const {
        if (AsNobody())
            testsupport::GiveToNobody(tree.Path());
    }
    // `count` old files in three folders of "start".
    void OldFiles(int count) {
        // Adding 10000 keeps the numbers at five digits, so the names sort in the order of their
        // numbers: i = 4 gives start/f1/file10004.log.
        for (int i = 0; i < count; ++i)
            tree.File("start/f" + std::to_string(i % 3) + "/file" + std::to_string(10000 + i) +
                          ".log",
                      Old);
    }
    int FilesLeft() const {
        const Lines left = tree.List();
        // List() marks folders with a trailing slash, so only files are counted here.
        return static_cast<int>(std::count_if(
            left.begin(), left.end(), [](const std::string& path) { return path.back() != '/'; }));
    }
};

std::string UserName(bool asNobody) {
    return asNobody ? "AsNobody" : "AsRoot";
}

// Output that cannot be written.
using OutputCase = std::tuple<bool, Output>;
class UnwritableOutput : public Surroundings<OutputCase> {};

// All 1200 files have to go even though nobody reads the paths the run prints.
TEST_P(UnwritableOutput, CostsTheRunNothing) {
    OldFiles(1200);
    Own();
    ProgramOptions options;
    options.unprivileged = AsNobody();
    options.output = std::get<1>(GetParam());
    const auto result = RunProgram({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The listing holds folders too, so an empty one means that start itself went along with f0,
    // f1 and f2.
    EXPECT_EQ(tree.List(), Lines{}) << "every old file deleted, every emptied folder removed";
    if (options.output == Output::FirstLineThenClosed) {
        EXPECT_EQ(result.out, "Delete files in:   " + tree.Folder("start") + "   matching\n");
    }
}

// The array is indexed by the numeric value of Output, so its order must follow that enum,
// including Captured, which this suite does not use.
std::string OutputCaseName(const testing::TestParamInfo<OutputCase>& info) {
    const char* const outputs[] = {"Captured", "ClosedPipe", "HeadOneLine", "DevFull"};
    return std::string(outputs[static_cast<int>(std::get<1>(info.param))]) +
           UserName(std::get<0>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput,
                         testing::Combine(testing::Bool(),
                                          testing::Values(Output::ClosedPipe,
                                                          Output::FirstLineThenClosed,
                                                          Output::DevFull)),
                         OutputCaseName);

// A request to stop while the walk goes on.
using StopCase = std::tuple<bool, int>;
class StopRequest : public Surroundings<StopCase> {};

TEST_P(StopRequest, EndsTheWalkAtTheNextFileWithTheReportLine) {
    constexpr int Files = 1200;
    OldFiles(Files);
    Own();
    ProgramOptions options;
    options.unprivileged = AsNobody();
    StartedProgram program({"7", tree.Path("start"), "*.log", "-MIN"}, options);
    // The three labels, then the first deleted path: the walk is under way.
    // The pipe holds little, so the program soon waits in a write and goes
    // no further until the request is in.
    for (int line = 0; line < 4; ++line)
        ASSERT_NE(program.ReadLine(), "") << "line " << line;
    // Sent only after a deleted path has been read, so the request cannot arrive before the walk
    // has begun.
    program.Signal(std::get<1>(GetParam()));
    const ProgramResult result = program.Finish();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const Lines lines = LinesOf(result.out);
    // The least a stopped run prints: three labels, one path and the report. It also keeps
    // lines.back() valid.
    ASSERT_GE(lines.size(), 5u);
    std::smatch report;
    ASSERT_TRUE(std::regex_match(lines.back(), report, std::regex("([0-9]+) files deleted")))
        << lines.back();
    const int deleted = std::stoi(report[1]);
    EXPECT_GE(deleted, 1);
    EXPECT_LT(deleted, Files) << "the walk went on to its end";
    // Compares the program's own figure with the files really gone from the disk.
    EXPECT_EQ(deleted, Files - FilesLeft()) << "the report counts what the run deleted";
    // The run lists at most 1000 paths and puts one more line in place of the rest: 40 deletions
    // give 40 lines, 1100 give 1001. With labels and report that makes 44 and 1005 lines.
    const std::size_t paths =
        static_cast<std::size_t>(std::min(deleted, 1000)) + (deleted > 1000 ? 1 : 0);
    EXPECT_EQ(lines.size(), 3 + paths + 1) << "labels, each deleted path, the report";
}

std::string StopCaseName(const testing::TestParamInfo<StopCase>& info) {
    const int signal = std::get<1>(info.param);
    // Any signal other than the first two is named Hup, so a signal added to the suite needs a
    // branch of its own, or two cases would share a name.
    const char* name = signal == SIGTERM ? "Term" : signal == SIGINT ? "Int" : "Hup";
    return name + UserName(std::get<0>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopRequest,
                         testing::Combine(testing::Bool(),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         StopCaseName);

// Arguments that no command line can carry.
class UncarriedArgument : public Surroundings<std::tuple<bool>> {};

TEST_P(UncarriedArgument, ClosesTheGateAndSaysWhichAndWhy) {
    // Each quoted name has a twin without the quote, so a run that lost the quote would find old
    // files to delete and change the listing.
    for (const char* file : {"keepme/old.log", "keep\"me/old.log", "qx.log", "q\"x.log", "old.log"})
        tree.File(file, Old);
    Own();
    const Lines before = tree.List();
    struct Case {
        Lines arguments;
        std::string note;
    };
    const std::string quoted = tree.Folder("keep\"me");
    // Arguments are counted from 1, the age being the first. The cases put a quote in the folder,
    // the wildcard and a lone first argument, then leave the second one empty.
    const Case cases[] = {
        {{"7", quoted, "*.log", "-MIN"},
         "argument 2 (" + quoted + ") holds a double quote, which the command line cannot carry"},
        {{"7", tree.Path(), "q\"x.log", "-MIN"},
         "argument 3 (q\"x.log) holds a double quote, which the command line cannot carry"},
        {{"\""}, "argument 1 (\") holds a double quote, which the command line cannot carry"},
        {{"7", "", tree.Path(), "*.log", "-MIN"},
         "argument 2 () is empty, which the command line cannot carry: the arguments after it "
         "would move up"},
    };
    ProgramOptions options;
    options.unprivileged = AsNobody();
    // The cases share one tree, which works because none of them may change it: the listing taken
    // before the loop holds for each.
    for (const Case& c : cases) {
        const auto result = RunProgram(c.arguments, options);
        EXPECT_EQ(result.exitCode, 2);
        // The three labels come out bare, without folder, wildcard or age.
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n") << c.note;
        EXPECT_EQ(result.err, "snipwood: nothing was run: " + c.note + ".\n");
        EXPECT_EQ(tree.List(), before) << c.note;
    }
}

std::string UserCaseName(const testing::TestParamInfo<std::tuple<bool>>& info) {
    return UserName(std::get<0>(info.param));
}

// Combine with a single generator yields the one-element tuple that the fixture's get<0> needs;
// Bool() alone would yield a plain bool.
INSTANTIATE_TEST_SUITE_P(Users, UncarriedArgument, testing::Combine(testing::Bool()), UserCaseName);

} // namespace
