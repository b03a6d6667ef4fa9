// End-to-end tests of the log where its surroundings stand in the way: a
// full disk and a file-size limit in the middle of a run (every deletion
// still named somewhere, no torn line left), an earlier run's torn end, a
// log path that is a link to nothing, a pipe nobody reads or a device, a
// stop request while the run waits for its turn at the log, and a start
// with the standard streams closed.
#include "Mounts.h"
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScopedMount;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

class LogWriting : public ProgramTest {
  protected:
    TempTree logs;

    // Old files f10000.log ... in the tree, with names long enough that a
    // small file system fills in the middle of a line.
    Lines OldFiles(int count) {
        Lines names;
        for (int i = 0; i < count; ++i) {
            names.push_back("f" + std::to_string(10000 + i) + "-with-a-longer-name.log");
            tree.File(names.back(), Old);
        }
        return names;
    }

    // After a run that could not write its log to the end: every file that
    // is gone is named once, in the log or on an error line, and the log
    // holds whole lines only; the files not deleted are all still there.
    // One call at a time, the break stops the run at the file it failed to
    // record, which the one error line names. With calls in flight, the
    // files deleted ahead of the break are named each on a line of its own,
    // as many as were in flight, and the run may have reached the end.
    void ExpectEveryDeletionNamed(const Lines& names, const std::string& log,
                                  const ProgramResult& result, const std::string& reason,
                                  bool oneAtATime) {
        const Lines texts = LogTexts(FileContents(log));
        std::set<std::string> named;
        for (const std::string& text : texts) {
            if (text.rfind("deleted ", 0) == 0) {
                EXPECT_TRUE(named.insert(text.substr(8)).second) << text;
            }
        }
        const std::regex errorLine("snipwood: cannot write the log " + log + ": " + reason +
                                   "; not recorded there: (.*)");
        std::istringstream lines(result.err);
        int errorLines = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(line, parts, errorLine)) << line;
            EXPECT_TRUE(named.insert(parts[1]).second) << parts[1];
            ++errorLines;
        }
        if (oneAtATime) {
            EXPECT_EQ(errorLines, 1) << result.err;
        } else {
            EXPECT_GE(errorLines, 1) << result.err;
        }
        int gone = 0;
        for (const std::string& name : names) {
            const bool there = tree.Exists(name);
            gone += there ? 0 : 1;
            EXPECT_NE(there, named.count(tree.Path(name)) == 1) << name;
        }
        EXPECT_EQ(named.size(), static_cast<std::size_t>(gone));
        EXPECT_GT(gone, 0);
        if (oneAtATime) {
            EXPECT_LT(gone, static_cast<int>(names.size())) << "the log never stopped the run";
        }
    }
};

// One call at a time, and the program's default of calls in flight.
const char* const InFlightCounts[] = {"1", "16"};

TEST_F(LogWriting, AFullDiskLosesNoDeletionAndLeavesNoTornLine) {
    for (const char* inFlight : InFlightCounts) {
        SCOPED_TRACE(std::string("--in-flight ") + inFlight);
        TempTree logFolder;
        logFolder.Dir("small");
        ScopedMount small(ScopedMount::Kind::Tmpfs, logFolder.Path("small"), "", "128k");
        if (!small.Mounted())
            GTEST_SKIP() << small.Failure();
        // Room the next run gets once this is gone.
        std::ofstream(logFolder.Path("small/filler"), std::ios::binary) << std::string(16384, 'x');
        const Lines names = OldFiles(3000);
        const std::string log = logFolder.Path("small/run.log");
        const auto result = Snipwood(
            {"--in-flight", inFlight, "--log", log, "7", tree.Path(), "*.log", "-MIN"}, {}, 1);
        ExpectEveryDeletionNamed(names, log, result, "There is not enough space on the disk",
                                 std::string(inFlight) == "1");

        // With room made, the next run's block starts on a line of its own.
        std::remove(logFolder.Path("small/filler").c_str());
        const std::string before = FileContents(log);
        tree.File("young.log", testsupport::NowTicks());
        Snipwood({"--log", log, "7", tree.Path(), "young.log", "-MIN"});
        const std::string after = FileContents(log);
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        const Lines next = LogTexts(after.substr(before.size()));
        ASSERT_EQ(next.size(), 2u);
        EXPECT_TRUE(next[0].find(" started: ") != std::string::npos) << next[0];
        for (const std::string& name : tree.List())
            std::remove(tree.Path(name).c_str());
    }
}

// One call at a time: the limit holds for every file the program writes, its
// captured standard error too, which the many lines of a run with calls in
// flight would pass (the full disk above shows those).
TEST_F(LogWriting, AFileSizeLimitFailsTheRunAsAFullDiskDoes) {
    const Lines names = OldFiles(400);
    const std::string log = logs.Path("run.log");
    ProgramOptions limited;
    limited.fileSizeLimit = 16384;
    const auto result =
        Snipwood({"--in-flight", "1", "--log", log, "7", tree.Path(), "*.log", "-MIN"}, limited, 1);
    ExpectEveryDeletionNamed(names, log, result,
                             "The file size exceeds the limit allowed and cannot be saved", true);
    EXPECT_LE(FileContents(log).size(), 16384u);
}

TEST_F(LogWriting, ARunStartsItsBlockOnALineOfItsOwn) {
    const std::string torn = "2026-12-17T03:15:00Z deleted /srv";
    logs.File("run.log", torn);
    tree.File("old.log", Old);
    const std::string log = logs.Path("run.log");
    Snipwood({"--log", log, "7", tree.Path(), "*.log", "-MIN"});
    const std::string text = FileContents(log);
    ASSERT_EQ(text.compare(0, torn.size() + 1, torn + "\n"), 0) << text;
    const Lines texts = LogTexts(text.substr(torn.size() + 1));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].find(" started: ") != std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "deleted " + tree.Path("old.log"));

    // A log that ends whole gets no empty line.
    tree.File("old.log", Old);
    Snipwood({"--log", log, "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(LogTexts(FileContents(log).substr(torn.size() + 1)).size(), 6u);
}

// Each answered at once and once: no wait for a reader, no loop between a
// name that is missing and one that exists (the deadline ends a run that
// would hang, which then fails on its exit code).
TEST_F(LogWriting, ALogThatLeadsNowhereOrWaitsForNobodyRunsNothing) {
    tree.File("old.log", Old);
    ASSERT_EQ(symlink(logs.Path("target.log").c_str(), logs.Path("dangling.log").c_str()), 0);
    ASSERT_EQ(mkfifo(logs.Path("fifo.log").c_str(), 0666), 0);
    struct Case {
        std::string log, reason;
    } cases[] = {
        {logs.Path("dangling.log"), "The name of the file cannot be resolved by the system"},
        {logs.Path("fifo.log"), "No process is on the other end of the pipe"},
        {"/dev/zero", "Access is denied"},
    };
    ProgramOptions bounded;
    bounded.deadlineSeconds = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const auto result =
            Snipwood({"--log", c.log, "7", tree.Path(), "*.log", "-MIN"}, bounded, 2);
        EXPECT_EQ(result.err, "snipwood: cannot write the log " + c.log + ": " + c.reason + "\n");
        EXPECT_TRUE(tree.Exists("old.log"));
    }
    // The link's target is not made where the link points.
    EXPECT_EQ(logs.List(), (Lines{"dangling.log", "fifo.log"}));
}

// A run that waits for its turn at the log, which another writer holds
// (here the test, by the lock the writers of a log take turns by), still
// ends at a stop request, with its lines whole.
TEST_F(LogWriting, AStopRequestEndsAWaitForTheLogsTurn) {
    tree.File("old.log", Old);
    const std::string log = logs.Path("run.log");
    std::ofstream(log) << "";
    const int held = open(log.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock turn = {};
    turn.l_type = F_WRLCK;
    turn.l_whence = SEEK_SET;
    turn.l_start = 0x7FFFFFFFFFFFFFFE; // the one byte the writers lock
    turn.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &turn), 0);
    ProgramOptions bounded;
    bounded.deadlineSeconds = 30;
    StartedProgram run({"--log", log, "7", tree.Path(), "*.log", "-MIN"}, bounded);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(FileContents(log), "") << "a line went in another writer's turn";
    run.Signal(SIGTERM);
    const ProgramResult result = run.Finish();
    close(held);
    EXPECT_NE(result.exitCode, 142) << "the wait outlived the stop request";
    EXPECT_LE(result.exitCode, 2);
    const Lines texts = LogTexts(FileContents(log));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("Snipwood ", 0), 0u) << texts.front();
}

// Where the log's last byte cannot be read, a block that follows others
// starts with a line end: an empty line at worst, never one glued on.
TEST_F(LogWriting, ALogThatMayBeWrittenButNotReadIsStillWritten) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the log to the user the run goes as";
    tree.File("old.log", Old);
    chmod(tree.Path().c_str(), 0777);
    const std::string torn = "2026-12-17T03:15:00Z deleted /srv";
    logs.File("run.log", torn);
    const std::string log = logs.Path("run.log");
    ASSERT_EQ(chown(log.c_str(), 65534, 65534), 0);
    chmod(log.c_str(), 0200);
    ProgramOptions nobody;
    nobody.unprivileged = true;
    Snipwood({"--log", log, "7", tree.Path(), "*.log", "-MIN"}, nobody);
    const std::string text = FileContents(log);
    ASSERT_EQ(text.compare(0, torn.size() + 1, torn + "\n"), 0) << text;
    const Lines texts = LogTexts(text.substr(torn.size() + 1));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "deleted " + tree.Path("old.log"));
}

TEST_F(LogWriting, TheNullDeviceIsALog) {
    tree.File("old.log", Old);
    Snipwood({"--log", "/dev/null", "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_FALSE(tree.Exists("old.log"));
}

// Closed streams are opened on /dev/null: the log is no standard stream,
// and error lines reach it once, with their time.
TEST_F(LogWriting, ARunStartedWithItsStreamsClosedKeepsItsLogApart) {
    tree.File("old.log", Old);
    tree.File("locked/b.log", Old);
    chmod(tree.Path("locked").c_str(), 0);
    ProgramOptions closed;
    closed.unprivileged = true;
    closed.streamsClosed = true;
    chmod(logs.Path().c_str(), 0777);
    chmod(tree.Path().c_str(), 0777);
    const std::string log = logs.Path("run.log");
    Snipwood({"--log", log, "7", tree.Path(), "*.log", "-MIN"}, closed, 1);
    chmod(tree.Path("locked").c_str(), 0755);
    const Lines texts = LogTexts(FileContents(log));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "deleted " + tree.Path("old.log"));
    EXPECT_EQ(texts[2],
              "snipwood: cannot read folder " + tree.Folder("locked") + ": Access is denied");
}

} // namespace
