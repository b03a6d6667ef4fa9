// End-to-end tests of --log FILE: the block of lines a run appends, as
// exact lines with their UTC times checked for form and order; a log that
// cannot be opened; a run stopped by a signal; two runs appending at once.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// The UTC time now as the log writes it.
// The clock the program reads. time() reads a coarser one that may lag it by
// a tick: across a second's turn the program's line then seemed later than
// the end of its run.
std::string TimeNow() {
    struct timespec clock {};
    clock_gettime(CLOCK_REALTIME, &clock);
    const std::time_t now = clock.tv_sec;
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

struct LogLine {
    std::string time, text;
};

std::vector<LogLine> ReadLog(const std::string& path) {
    const std::string text = FileContents(path);
    std::vector<LogLine> lines;
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not whole";
    std::istringstream rest(text);
    std::string line;
    const std::regex form("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ) (.*)");
    while (std::getline(rest, line)) {
        std::smatch parts;
        if (!std::regex_match(line, parts, form)) {
            ADD_FAILURE() << "a line without its time: " << line;
            continue;
        }
        lines.push_back({parts[1], parts[2]});
    }
    return lines;
}

// The texts of a log's lines after their times, checking that the times lie
// between `from` and `to` and never go back.
Lines TextsIn(const std::vector<LogLine>& lines, const std::string& from, const std::string& to) {
    Lines texts;
    std::string last = from;
    for (const LogLine& line : lines) {
        EXPECT_GE(line.time, last) << line.text;
        EXPECT_LE(line.time, to) << line.text;
        last = line.time;
        texts.push_back(line.text);
    }
    return texts;
}

// The last line's form: the report, the seconds, the exit code.
void ExpectLastLine(const std::string& text, const std::string& report, int exitCode) {
    EXPECT_TRUE(std::regex_match(text, std::regex(report + "; \\d+\\.\\d{3} seconds; exit code " +
                                                  std::to_string(exitCode))))
        << text;
}

// The first line of a run's block: the arguments, then the rules the
// options chose (none when they were refused).
const std::string ByLastWrite = "; deciding by the last-write time";

std::string Started(const Lines& arguments, const std::string& rules = ByLastWrite) {
    std::string text = std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started:";
    for (const std::string& argument : arguments)
        text += " " + argument;
    return text + rules;
}

class Log : public ProgramTest {
  protected:
    TempTree logs;
    std::string LogPath() const { return logs.Path("run.log"); }
};

TEST_F(Log, ARunRecordsItsStartEveryDeletionEachFolderRemovedAndItsEnd) {
    tree.File("start/b.log", Old);
    tree.File("start/A.log", Old);
    tree.File("start/young.log", NowTicks());
    tree.File("start/sub/c.log", Old);
    tree.File("start/sub/deeper/d.log", Old);
    const Lines arguments = {"--log", LogPath(), "7",   tree.Path("start"),
                             "*.log", "-EMPTY",  "-MIN"};
    const std::string from = TimeNow();
    const auto result = Snipwood(arguments);
    const std::string to = TimeNow();
    EXPECT_EQ(result.err, "");
    const Lines texts = TextsIn(ReadLog(LogPath()), from, to);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], Started(arguments));
    EXPECT_EQ(Lines(texts.begin() + 1, texts.end() - 1),
              (Lines{"deleted " + tree.Path("start/A.log"), "deleted " + tree.Path("start/b.log"),
                     "deleted " + tree.Path("start/sub/c.log"),
                     "deleted " + tree.Path("start/sub/deeper/d.log"),
                     "removed folder " + tree.Folder("start/sub/deeper"),
                     "removed folder " + tree.Folder("start/sub")}));
    ExpectLastLine(texts.back(), "4 files deleted", 0);

    // The next run appends its own block after it.
    tree.File("start/e.log", Old);
    Snipwood(arguments);
    const Lines both = TextsIn(ReadLog(LogPath()), from, TimeNow());
    ASSERT_EQ(both.size(), 11u);
    EXPECT_EQ(Lines(both.begin(), both.begin() + 8), texts);
    EXPECT_EQ(both[8], Started(arguments));
    EXPECT_EQ(both[9], "deleted " + tree.Path("start/e.log"));
    ExpectLastLine(both[10], "1 files deleted", 0);
}

TEST_F(Log, APreviewRecordsWhatWouldBeDeletedAndRemovesNothing) {
    tree.File("b.log", Old);
    tree.File("sub/c.log", Old);
    const Lines arguments = {"--dry-run", "--log", LogPath(), "7",
                             tree.Path(), "*.log", "-EMPTY",  "-MIN"};
    Snipwood(arguments);
    const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], Started(arguments));
    EXPECT_EQ(texts[1], "would delete " + tree.Path("b.log"));
    EXPECT_EQ(texts[2], "would delete " + tree.Path("sub/c.log"));
    ExpectLastLine(texts[3], "2 files would be deleted", 0);
    EXPECT_EQ(tree.List(), (Lines{"b.log", "sub/", "sub/c.log"}));
}

TEST_F(Log, ErrorLinesAreTheSameAsOnStandardError) {
    tree.File("fixed/a.log", Old);
    tree.File("locked/b.log", Old);
    tree.File("open/c.log", Old);
    for (const char* folder : {"", "open", "locked"})
        chmod(tree.Path(folder).c_str(), 0777);
    chmod(tree.Path("fixed").c_str(), 0555);
    chmod(tree.Path("locked").c_str(), 0);
    chmod(logs.Path().c_str(), 0777);
    const Lines arguments = {"--log", LogPath(), "7", tree.Path(), "*.log", "-MIN"};
    const auto result = Snipwood(arguments, {true}, 1);
    chmod(tree.Path("fixed").c_str(), 0755);
    chmod(tree.Path("locked").c_str(), 0755);
    const Lines errors = {
        "snipwood: cannot delete " + tree.Path("fixed/a.log") + ": Access is denied",
        "snipwood: cannot read folder " + tree.Folder("locked") + ": Access is denied"};
    EXPECT_EQ(result.err, errors[0] + "\n" + errors[1] + "\n");
    const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], Started(arguments));
    EXPECT_EQ(texts[1], errors[0]);
    EXPECT_EQ(texts[2], errors[1]);
    EXPECT_EQ(texts[3], "deleted " + tree.Path("open/c.log"));
    ExpectLastLine(texts[4], "1 files deleted", 1);
}

TEST_F(Log, EveryDeletionIsRecordedPastTheListsThousand) {
    constexpr int Files = 1500;
    for (int i = 0; i < Files; ++i)
        tree.File("f" + std::to_string(10000 + i) + ".log", Old);
    Snipwood({"--log", LogPath(), "7", tree.Path(), "*.log", "-MIN"});
    const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
    ASSERT_EQ(texts.size(), Files + 2u);
    for (int i = 0; i < Files; ++i)
        EXPECT_EQ(texts[i + 1], "deleted " + tree.Path("f" + std::to_string(10000 + i) + ".log"));
    ExpectLastLine(texts.back(), "1500 files deleted", 0);
}

TEST_F(Log, ALogThatCannotBeOpenedRunsNothing) {
    tree.File("old.log", Old);
    logs.Dir("folder.log");
    logs.File("fixed.log", "kept\n");
    logs.SetReadOnly("fixed.log");
    struct Case {
        std::string log, reason;
    } cases[] = {
        {logs.Path("missing/run.log"), "The system cannot find the path specified"},
        {logs.Path("folder.log"), "Access is denied"},
        {logs.Path("fixed.log"), "Access is denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const auto result =
            Snipwood({"--log", c.log, "7", tree.Path(), "*.log", "-EMPTY", "-MIN"}, {}, 2);
        EXPECT_EQ(result.err, "snipwood: cannot write the log " + c.log + ": " + c.reason + "\n");
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        EXPECT_TRUE(tree.Exists("old.log"));
    }
    logs.SetReadOnly("fixed.log", false);
    EXPECT_EQ(logs.List(), (Lines{"fixed.log", "folder.log/"}));
}

TEST_F(Log, AClosedGateIsRecordedWithWhyNothingRan) {
    tree.File("old.log", Old);
    const Lines arguments = {"--log", LogPath(), "abc", tree.Path(), "*.log", "-MIN"};
    const auto result = Snipwood(arguments, {}, 2);
    const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], Started(arguments));
    EXPECT_EQ(texts[1] + "\n", result.err);
    ExpectLastLine(texts[2], "nothing was run", 2);
    EXPECT_TRUE(tree.Exists("old.log"));
}

// A line refused, for whatever reason, is on record in the log it names:
// its start, the refusal as standard error has it, and its last line.
TEST_F(Log, ARefusedLineIsRecordedWhereverItsLogIsNamed) {
    tree.File("old.log", Old);
    const std::string log = LogPath();
    // The rules are recorded as the options chose them; options refused
    // chose none.
    struct Case {
        Lines arguments;
        std::string rules;
    } cases[] = {
        {{"--log", log, "--exclude", "a/b", "7", tree.Path(), "*.log", "-MIN"}, ""},
        {{"--exclude", "a/b", "--log", log, "7", tree.Path(), "*.log", "-MIN"}, ""},
        {{"--bogus", "--log", log, "7", tree.Path(), "*.log", "-MIN"}, ""},
        {{"--log", log, "--bogus", "7", tree.Path(), "*.log"}, ""},
        {{"--log", log, "7", tree.Path(), "*.log", "--dry-run"}, ByLastWrite},
        {{"--log", log, "7", tree.Path(), "*.log", "--log", log, "-MIN"}, ByLastWrite},
        {{"--log", log, "0M", tree.Path(), "*.log", "-MIN"}, ByLastWrite},
        {{"--log", log, "7d", tree.Path(), "*.log"}, ByLastWrite},
        {{"--log", log, "7", tree.Path(), "-EMPTY", "-MIN"}, ByLastWrite},
        // Given twice, the log of the first --log gets the record.
        {{"--log", log, "--log", logs.Path("other.log"), "7", tree.Path(), "*.log", "-MIN"}, ""},
        {{"--log", log, "--time", "created", "--keep-newest", "2", "7d", tree.Path(), "*.log"},
         "; deciding by the creation time; keeping the newest 2 of each folder"},
        {{"--log", log, "--time", "created", "--time", "accessed", "7", tree.Path(), "*.log"}, ""},
        {{"--keep-newest", "0", "--log", log, "7", tree.Path(), "*.log", "-MIN"}, ""},
        {{"--log", log, "7", tree.Path(), "*.log", "--keep-newest", "3"}, ByLastWrite},
    };
    for (const Case& c : cases) {
        const Lines& arguments = c.arguments;
        std::string line;
        for (const std::string& argument : arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        std::remove(log.c_str());
        const auto result = Snipwood(arguments, {}, 2);
        const Lines texts = TextsIn(ReadLog(log), "", TimeNow());
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], Started(arguments, c.rules));
        ASSERT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(texts[1] + "\n", result.err);
        ExpectLastLine(texts[2], "nothing was run", 2);
    }
    EXPECT_TRUE(tree.Exists("old.log"));
    EXPECT_EQ(logs.List(), Lines{"run.log"});
}

TEST_F(Log, ARunStoppedBySignalStillWritesItsLastLine) {
    constexpr int Files = 1200;
    for (int i = 0; i < Files; ++i)
        tree.File("f" + std::to_string(10000 + i) + ".log", Old);
    // One call at a time, the files deleted before the stop are the first
    // ones in order (the stop with calls in flight: InFlightTest).
    const Lines arguments = {"--in-flight", "1",         "--log", LogPath(),
                             "7",           tree.Path(), "*.log", "-MIN"};
    StartedProgram program(arguments);
    // The labels and the first deleted path: the walk is under way, and the
    // pipe soon holds the program in a write until the signal is in.
    for (int line = 0; line < 4; ++line)
        ASSERT_NE(program.ReadLine(), "") << "line " << line;
    program.Signal(SIGTERM);
    const ProgramResult result = program.Finish();
    EXPECT_EQ(result.exitCode, 0);
    const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], Started(arguments));
    const int deleted = static_cast<int>(texts.size()) - 2;
    EXPECT_LT(deleted, Files) << "the run was not stopped";
    for (int i = 0; i < deleted; ++i)
        EXPECT_EQ(texts[i + 1], "deleted " + tree.Path("f" + std::to_string(10000 + i) + ".log"));
    ExpectLastLine(texts.back(), std::to_string(deleted) + " files deleted", 0);
    EXPECT_EQ(tree.List().size(), static_cast<std::size_t>(Files - deleted));
}

// A negative age puts the cut-off in the future: every file is old, the log
// the run writes to as well. The log stays under every name the walk finds
// it by (a hard link in a subfolder too), named once as kept in the log and
// on standard output, and counted nowhere; its block is whole, to its last
// line. A preview shows it the same.
TEST_F(Log, ARunNeverDeletesItsOwnLog) {
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "run");
        TempTree trimmed;
        trimmed.File("a.log", Old);
        trimmed.File("z.log", Old);
        trimmed.File("run.log"); // made now: only the negative age makes it old
        trimmed.Dir("sub");
        std::filesystem::create_hard_link(trimmed.Path("run.log"), trimmed.Path("sub/link.log"));
        Lines arguments = {"--log", trimmed.Path("run.log"), "-1", trimmed.Path(), "*.log", "-MIN"};
        if (preview)
            arguments.insert(arguments.begin(), "--dry-run");
        const auto result = Snipwood(arguments);
        EXPECT_EQ(result.err, "");
        const std::string gone = preview ? "would delete " : "deleted ";
        const Lines named = {gone + trimmed.Path("a.log"),
                             "kept " + trimmed.Path("run.log") + ": it is this run's log",
                             gone + trimmed.Path("z.log"),
                             "kept " + trimmed.Path("sub/link.log") + ": it is this run's log"};
        const Lines texts = TextsIn(ReadLog(trimmed.Path("run.log")), "", TimeNow());
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[0], Started(arguments));
        EXPECT_EQ(Lines(texts.begin() + 1, texts.end() - 1), named);
        ExpectLastLine(texts.back(), preview ? "2 files would be deleted" : "2 files deleted", 0);
        std::string listed;
        for (const std::string& line : named)
            listed += (line.rfind("kept ", 0) == 0 ? line : line.substr(gone.size())) + "\n";
        EXPECT_EQ(result.out,
                  (preview ? "Preview:   would delete files in:   " : "Delete files in:   ") +
                      trimmed.Folder() + "   matching\n*.log\nolder than -1 days\n" + listed +
                      (preview ? "2 files would be deleted\n" : "2 files deleted\n"));
        EXPECT_EQ(trimmed.List(), preview
                                      ? (Lines{"a.log", "run.log", "sub/", "sub/link.log", "z.log"})
                                      : (Lines{"run.log", "sub/", "sub/link.log"}));
    }
}

// Whether the runs overlap at all is up to the system's scheduling (a run
// starts its walk some 0.2 s after its start, and a busy machine may start
// one run late); each try checks every line, and one of a few tries must
// show the runs writing in turns, or nothing was tested.
TEST_F(Log, TwoRunsAppendingAtOnceNeverTearALine) {
    constexpr int Files = 3000;
    constexpr int Tries = 4;
    int turns = 0; // where the writer of a line changes: the runs overlapped
    for (int attempt = 0; attempt < Tries && turns <= 1 && !HasFailure(); ++attempt) {
        std::remove(LogPath().c_str());
        TempTree first;
        TempTree second;
        for (int i = 0; i < Files; ++i) {
            first.File("first-" + std::to_string(10000 + i) + ".log", Old);
            second.File("second-" + std::to_string(10000 + i) + ".log", Old);
        }
        const Lines one = {"--log", LogPath(), "7", first.Path(), "*.log", "-MIN"};
        const Lines other = {"--log", LogPath(), "7", second.Path(), "*.log", "-MIN"};
        ProgramResult otherResult;
        std::thread parallel([&] { otherResult = RunProgram(other); });
        const ProgramResult oneResult = RunProgram(one);
        parallel.join();
        EXPECT_EQ(oneResult.exitCode, 0);
        EXPECT_EQ(otherResult.exitCode, 0);

        // Every line whole (ReadLog checks the form) and each run's lines in
        // their own order.
        const Lines texts = TextsIn(ReadLog(LogPath()), "", TimeNow());
        ASSERT_EQ(texts.size(), 2 * (Files + 2u));
        Lines ofOne, ofOther;
        turns = 0;
        bool lastOfOne = true;
        for (const std::string& text : texts) {
            const bool ofFirst =
                text == Started(one) || text.find(first.Folder()) != std::string::npos;
            if (!ofFirst && text != Started(other) &&
                text.find(second.Folder()) == std::string::npos)
                continue; // a last line, which names no path
            (ofFirst ? ofOne : ofOther).push_back(text);
            if (ofOne.size() + ofOther.size() > 1 && ofFirst != lastOfOne)
                ++turns;
            lastOfOne = ofFirst;
        }
        ASSERT_EQ(ofOne.size(), Files + 1u);
        ASSERT_EQ(ofOther.size(), Files + 1u);
        EXPECT_EQ(ofOne[0], Started(one));
        EXPECT_EQ(ofOther[0], Started(other));
        for (int i = 0; i < Files; ++i) {
            EXPECT_EQ(ofOne[i + 1],
                      "deleted " + first.Path("first-" + std::to_string(10000 + i) + ".log"));
            EXPECT_EQ(ofOther[i + 1],
                      "deleted " + second.Path("second-" + std::to_string(10000 + i) + ".log"));
        }
        int lastLines = 0;
        for (const std::string& text : texts)
            if (std::regex_match(text, std::regex("3000 files deleted; .*; exit code 0")))
                ++lastLines;
        EXPECT_EQ(lastLines, 2);
    }
    EXPECT_GT(turns, 1) << "in " << Tries << " tries the runs never overlapped: nothing was tested";
}

} // namespace
