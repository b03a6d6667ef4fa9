// End-to-end tests of --in-flight N: the count refused as the other counts
// are; the same run with 1, 16 and 256 calls in flight giving the same lines,
// the same log, the same exit code and the same tree left behind, on a tree
// that holds every case the walk decides on; and a run stopped halfway that
// has deleted exactly what its log names, whatever the count.
#include "Privileges.h"
#include "ProgramRun.h"
#include "LineDifference.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;
using testsupport::FirstDifference;

namespace {

constexpr int64_t TicksPerMinute = 60 * 1000 * testsupport::TicksPerMillisecond;

std::string Started(const Lines& arguments, const std::string& rules) {
    std::string text = std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started:";
    for (const std::string& argument : arguments)
        text += " " + argument;
    return text + rules;
}

std::string TwoDigits(int number) {
    return (number < 10 ? "0" : "") + std::to_string(number);
}

std::string ThreeDigits(int number) {
    return (number < 100 ? "0" : "") + TwoDigits(number);
}

// The texts of the log lines that begin with `prefix`, without it.
std::set<std::string> NamedAfter(const Lines& texts, const std::string& prefix) {
    std::set<std::string> named;
    for (const std::string& text : texts)
        if (text.rfind(prefix, 0) == 0)
            named.insert(text.substr(prefix.size()));
    return named;
}

class InFlight : public ProgramTest {};

// A count refused runs nothing, is named with the range it lies outside,
// and is on record in the log; written after the age it refuses the line.
TEST_F(InFlight, ACountOutsideOneTo256RunsNothing) {
    tree.File("trimmed/old.log", Old);
    const std::string needs = "--in-flight needs a whole number from 1 to 256";
    const std::string nothingRun = ": nothing was run; snipwood --help lists the options";
    struct Case {
        Lines options;
        std::string refusal;
    } cases[] = {
        {{"--in-flight", "0"}, needs + ", not 0" + nothingRun},
        {{"--in-flight", "257"}, needs + ", not 257" + nothingRun},
        {{"--in-flight", "-1"}, needs + ", not -1" + nothingRun},
        {{"--in-flight", "16x"}, needs + ", not 16x" + nothingRun},
        {{"--in-flight", "4294967297"}, needs + ", not 4294967297" + nothingRun},
        {{"--in-flight", "--dry-run"}, needs + ", not the option --dry-run" + nothingRun},
        {{"--in-flight", "4", "--in-flight", "4"}, "--in-flight given twice" + nothingRun},
    };
    const std::string log = tree.Path("logs/run.log");
    tree.Dir("logs");
    for (const Case& c : cases) {
        Lines arguments = {"--log", log};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        for (const std::string& rest :
             {std::string("7"), tree.Path("trimmed"), std::string("*.log"), std::string("-MIN")})
            arguments.push_back(rest);
        SCOPED_TRACE(c.refusal);
        std::filesystem::remove(log);
        const auto result = Snipwood(arguments, {}, 2);
        EXPECT_EQ(result.err, "snipwood: " + c.refusal + "\n");
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        const Lines texts = LogTexts(FileContents(log));
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], Started(arguments, ""));
        EXPECT_EQ(texts[1], "snipwood: " + c.refusal);
        EXPECT_TRUE(std::regex_match(
            texts[2], std::regex("nothing was run; \\d+\\.\\d{3} seconds; exit code 2")))
            << texts[2];
    }
    // Its value left out at the end of the line, and the count after the age.
    const auto missing = Snipwood({"--in-flight"}, {}, 2);
    EXPECT_EQ(missing.err, "snipwood: " + needs + nothingRun + "\n");
    const auto after =
        Snipwood({"7", tree.Path("trimmed"), "*.log", "--in-flight", "1", "-MIN"}, {}, 2);
    EXPECT_EQ(after.err, "snipwood: options go in front of the age: --in-flight\n");
    EXPECT_EQ(tree.List(), (Lines{"logs/", "logs/run.log", "trimmed/", "trimmed/old.log"}));
}

// The tree every count is run on, made afresh for each run in the same
// place, so that every line of every run names the same paths. Below
// "tree/" the trimmed tree; below "outside/" what its links lead to; the
// log in "logs/". All of it belongs to nobody, who runs the program, so
// that only the rules keep a file; the one folder that its owner may not
// read ("tree/locked", while the run goes) is one the walk cannot read.
class InFlightTree {
  public:
    explicit InFlightTree(uint32_t keepNewest) : FKeepNewest(keepNewest) {}

    // Makes the tree. `Gone` and `Removed` then say what a run (not a
    // preview) deletes and removes, as relative paths of `base`.
    void Make(TempTree& base) {
        FGone.clear();
        FRemoved.clear();
        // Thirty folders of 3 to 12 old files each, one young and one that
        // no wildcard matches; in the first an old file excluded by name, the
        // newest of its old ones, which keep-newest must not count; in the
        // second a hidden one, which it must not count either.
        for (int folder = 0; folder < 30; ++folder) {
            const std::string path = "tree/many/d" + TwoDigits(folder) + "/";
            const int old = 3 + folder % 10;
            for (int file = 0; file < old; ++file)
                OldFile(base, path + "o" + TwoDigits(file) + ".log", file, file < old - OldKept(1));
            base.File(path + "young.log", NowTicks());
            OldFile(base, path + "notes.txt", 0, false);
        }
        OldFile(base, "tree/many/d00/a-keep.log", 24 * 60, false);
        OldFile(base, "tree/many/d01/.hidden.log", 24 * 60, false);
        // Three folders of hundreds, so that many calls are in flight; the
        // first keeps a hidden file, the others are left empty without
        // keep-newest.
        for (int folder = 0; folder < 3; ++folder) {
            const std::string path = "tree/big/b" + std::to_string(folder) + "/";
            for (int file = 0; file < 300; ++file)
                OldFile(base, path + "f" + ThreeDigits(file) + ".log", file,
                        file < 300 - OldKept(0));
            if (folder > 0 && FKeepNewest == 0)
                FRemoved.push_back(path);
        }
        OldFile(base, "tree/big/b0/.hidden.log", 0, false);
        // A read-only file, the oldest, kept by its mode and not among the
        // newest.
        OldFile(base, "tree/ro/fixed.log", 0, false);
        base.SetReadOnly("tree/ro/fixed.log");
        OldFile(base, "tree/ro/old1.log", 1, FKeepNewest < 2);
        OldFile(base, "tree/ro/old2.log", 2, FKeepNewest < 1);
        // An excluded folder, never entered.
        OldFile(base, "tree/keep/k1.log", 0, false);
        OldFile(base, "tree/keep/sub/k2.log", 0, false);
        // A folder the walk cannot read.
        OldFile(base, "tree/locked/l1.log", 0, false);
        OldFile(base, "tree/locked/l2.log", 0, false);
        // Links out of the tree: one to a folder, named so that the
        // wildcard matches it, never entered; one to an old file, whose
        // deletion takes the link, never its target.
        OldFile(base, "outside/target.log", 0, false);
        OldFile(base, "outside/dir/x.log", 0, false);
        OldFile(base, "outside/dir/y.log", 0, false);
        for (int file = 1; file <= 3; ++file)
            OldFile(base, "tree/links/a" + std::to_string(file) + ".log", file,
                    file <= 3 - OldKept(0));
        base.Symlink(base.Path("outside/dir"), "tree/links/outdir.log");
        base.Symlink(base.Path("outside/target.log"), "tree/links/outfile.log");
        base.SetTime("tree/links/outdir.log", Old);
        base.SetTime("tree/links/outfile.log", Old);
        FGone.push_back("tree/links/outfile.log");
        // Folders empty from the start, one inside another.
        base.Dir("tree/empty/a/b/c");
        base.Dir("tree/empty/x/y");
        for (const char* folder : {"tree/empty/a/b/c/", "tree/empty/a/b/", "tree/empty/a/",
                                   "tree/empty/x/y/", "tree/empty/x/", "tree/empty/"})
            FRemoved.push_back(folder);
        // The start folder's own: an old and a young file.
        OldFile(base, "tree/top.log", 0, FKeepNewest == 0);
        base.File("tree/young-top.log", NowTicks());
        base.Dir("logs");

        testsupport::GiveToNobody(base.Path());
    }

    // Takes the folder "tree/locked" from its owner, and gives it back, so
    // that the tree can be listed and made afresh.
    void Lock(TempTree& base) const { chmod(base.Path("tree/locked").c_str(), 0); }
    void Unlock(TempTree& base) const { chmod(base.Path("tree/locked").c_str(), 0755); }

    void Remove(TempTree& base) const {
        Unlock(base);
        for (const char* part : {"tree", "outside", "logs"})
            std::filesystem::remove_all(base.Path(part));
    }

    const Lines& Gone() const { return FGone; }
    const Lines& Removed() const { return FRemoved; }

  private:
    // How many of a folder's old matching files keep-newest keeps, when
    // `younger` matching files of the folder are newer than all of them.
    int OldKept(uint32_t younger) const {
        return FKeepNewest > younger ? static_cast<int>(FKeepNewest - younger) : 0;
    }
    // An old file, `minutes` after the oldest time, and whether a run
    // deletes it.
    void OldFile(TempTree& base, const std::string& path, int minutes, bool gone) {
        base.File(path, Old + minutes * TicksPerMinute);
        if (gone)
            FGone.push_back(path);
    }

    const uint32_t FKeepNewest;
    Lines FGone;
    Lines FRemoved;
};

// What one run gave, with what a count may change taken out: the log's
// first line (the arguments) is checked apart, and the seconds of its last
// line are left out.
struct RunOutcome {
    int exitCode = -1;
    std::string out, err;
    Lines logTexts;
    Lines treeLeft, outsideLeft;
};

Lines Under(const Lines& list, const std::string& prefix) {
    Lines under;
    for (const std::string& path : list)
        if (path.rfind(prefix, 0) == 0)
            under.push_back(path);
    return under;
}

TEST_F(InFlight, OneSixteenAnd256GiveTheSameRunLogAndTreeLeft) {
    struct Variant {
        const char* what;
        Lines options;
        uint32_t keepNewest;
        bool preview;
    } variants[] = {
        {"keep-newest 2", {"--keep-newest", "2"}, 2, false},
        {"every old file", {}, 0, false},
        {"preview", {"--dry-run", "--keep-newest", "2"}, 2, true},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.what);
        InFlightTree made(variant.keepNewest);
        RunOutcome first;
        for (const unsigned inFlight : {1u, 16u, 256u}) {
            SCOPED_TRACE("--in-flight " + std::to_string(inFlight));
            made.Make(tree);
            const Lines before = tree.List();
            made.Lock(tree);
            Lines arguments = {"--in-flight", std::to_string(inFlight),
                               "--log",       tree.Path("logs/run.log"),
                               "--exclude",   "keep",
                               "--exclude",   "*-keep.log"};
            arguments.insert(arguments.end(), variant.options.begin(), variant.options.end());
            for (const std::string& rest :
                 {std::string("7"), tree.Path("tree"), std::string("*.log"), std::string("-EMPTY"),
                  std::string("-MIN")})
                arguments.push_back(rest);
            ProgramOptions asNobody;
            asNobody.unprivileged = true;
            asNobody.deadlineSeconds = 120;
            const ProgramResult result = RunProgram(arguments, asNobody);
            made.Unlock(tree);

            RunOutcome outcome;
            outcome.exitCode = result.exitCode;
            outcome.out = result.out;
            outcome.err = result.err;
            const Lines left = tree.List();
            outcome.treeLeft = Under(left, "tree/");
            outcome.outsideLeft = Under(left, "outside/");
            const Lines texts = LogTexts(FileContents(tree.Path("logs/run.log")));
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts.front(),
                      Started(arguments,
                              std::string("; deciding by the last-write time") +
                                  (variant.keepNewest > 0 ? "; keeping the newest 2 of each folder"
                                                          : "")));
            outcome.logTexts.assign(texts.begin() + 1, texts.end());
            outcome.logTexts.back() = std::regex_replace(
                outcome.logTexts.back(), std::regex("; \\d+\\.\\d{3} seconds;"), "; seconds;");
            made.Remove(tree);

            if (inFlight == 1) {
                // The run with one call at a time, today's walk, against
                // what the tree was made for: so that the others are held to
                // a run that did right.
                first = outcome;
                EXPECT_EQ(outcome.exitCode, 1) << "the unreadable folder";
                EXPECT_EQ(outcome.err, "snipwood: cannot read folder " +
                                           tree.Folder("tree/locked") + ": Access is denied\n");
                const std::string gone = variant.preview ? "would delete " : "deleted ";
                std::set<std::string> expected;
                for (const std::string& path : made.Gone())
                    expected.insert(tree.Path(path));
                EXPECT_EQ(NamedAfter(outcome.logTexts, gone), expected);
                const std::string count =
                    std::to_string(made.Gone().size()) +
                    (variant.preview ? " files would be deleted" : " files deleted");
                EXPECT_EQ(outcome.logTexts.back(), count + "; seconds; exit code 1");
                EXPECT_EQ(LinesOf(outcome.out).back(), count);
                Lines expectedLeft = before;
                std::set<std::string> removedNamed;
                if (!variant.preview) {
                    for (const std::string& path : made.Gone())
                        std::erase(expectedLeft, path);
                    for (const std::string& folder : made.Removed()) {
                        std::erase(expectedLeft, folder);
                        removedNamed.insert(tree.Folder(folder.substr(0, folder.size() - 1)));
                    }
                }
                EXPECT_EQ(NamedAfter(outcome.logTexts, "removed folder "), removedNamed);
                EXPECT_EQ(outcome.treeLeft, Under(expectedLeft, "tree/"));
                EXPECT_EQ(outcome.outsideLeft, Under(before, "outside/"))
                    << "nothing outside the tree is touched";
                EXPECT_GT(made.Gone().size(), 1000u) << "past the list's thousand";
                continue;
            }
            EXPECT_EQ(outcome.exitCode, first.exitCode);
            EXPECT_EQ(FirstDifference(LinesOf(outcome.out), LinesOf(first.out)), "") << "output";
            EXPECT_EQ(FirstDifference(LinesOf(outcome.err), LinesOf(first.err)), "") << "errors";
            EXPECT_EQ(FirstDifference(outcome.logTexts, first.logTexts), "") << "log";
            EXPECT_EQ(FirstDifference(outcome.treeLeft, first.treeLeft), "") << "tree left";
            EXPECT_EQ(FirstDifference(outcome.outsideLeft, first.outsideLeft), "") << "outside";
        }
    }
}

// A run stopped halfway, with calls in flight or one at a time: every file
// it deleted is named in its log and every file named there is gone; what
// it had not reached is there; nothing young or unmatched is gone.
class StoppedInFlight : public testing::TestWithParam<unsigned> {
  protected:
    TempTree tree;
};

TEST_P(StoppedInFlight, DeletedExactlyWhatItsLogNames) {
    // Far more than any read-ahead holds, so that the stop comes halfway.
    constexpr int Folders = 100;
    constexpr int OldPerFolder = 100;
    Lines old, kept;
    for (int folder = 0; folder < Folders; ++folder) {
        const std::string path = "start/d" + TwoDigits(folder) + "/";
        for (int file = 0; file < OldPerFolder; ++file) {
            old.push_back(path + "f" + ThreeDigits(file) + ".log");
            tree.File(old.back(), Old + file * TicksPerMinute);
        }
        kept.push_back(path + "young.log");
        tree.File(kept.back(), NowTicks());
        kept.push_back(path + "notes.txt");
        tree.File(kept.back(), Old);
    }
    tree.Dir("logs");
    const std::string log = tree.Path("logs/run.log");
    ProgramOptions options;
    options.deadlineSeconds = 120;
    StartedProgram program({"--in-flight", std::to_string(GetParam()), "--log", log, "7",
                            tree.Path("start"), "*.log", "-MIN"},
                           options);
    // Nobody reads the program's standard output yet, so once its small
    // pipe is full the program waits in a write, halfway, until the signal
    // is in; the log shows when it has come so far.
    constexpr std::size_t Named = 10;
    const std::string deleted = "deleted ";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const Lines texts = LinesOf(FileContents(log));
        const auto named = std::count_if(texts.begin(), texts.end(), [&](const std::string& line) {
            return line.find("Z " + deleted) != std::string::npos;
        });
        if (static_cast<std::size_t>(named) >= Named)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the log shows no deletions";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    program.Signal(SIGTERM);
    const ProgramResult result = program.Finish();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");

    const Lines texts = LogTexts(FileContents(log));
    ASSERT_GE(texts.size(), 2u);
    const std::set<std::string> named = NamedAfter(texts, deleted);
    EXPECT_GE(named.size(), Named);
    EXPECT_LT(named.size(), old.size()) << "the run was not stopped";
    EXPECT_TRUE(std::regex_match(texts.back(),
                                 std::regex(std::to_string(named.size()) +
                                            " files deleted; \\d+\\.\\d{3} seconds; exit code 0")))
        << texts.back();
    for (const std::string& path : named)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)))
            << "named deleted, still there: " << path;
    std::size_t namedOld = 0;
    for (const std::string& path : old) {
        const bool there = tree.Exists(path);
        const bool isNamed = named.count(tree.Path(path)) > 0;
        EXPECT_NE(there, isNamed) << (there ? "still there, named deleted: "
                                            : "gone, not named deleted: ")
                                  << path;
        namedOld += isNamed ? 1 : 0;
    }
    EXPECT_EQ(namedOld, named.size()) << "a file named deleted that the rules did not choose";
    EXPECT_EQ(LinesOf(result.out).back(), std::to_string(named.size()) + " files deleted");
    for (const std::string& path : kept)
        EXPECT_TRUE(tree.Exists(path)) << "young or unmatched, gone: " << path;
}

INSTANTIATE_TEST_SUITE_P(Counts, StoppedInFlight, testing::Values(1u, 16u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return "InFlight" + std::to_string(info.param);
                         });

} // namespace
