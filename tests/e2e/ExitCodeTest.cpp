// End-to-end tests of the exit code, from a table of command lines and
// trees: 0 when the run did what its rules asked (nothing to delete
// included), 1 when it ran but met a failure, 2 when nothing could run.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// Works through a table of command lines, each with a small tree of its own, and checks the exit
// code and, where the case names it, what is left on disk. A case's make function builds its tree
// and returns the arguments; the loop at the end then runs the program, gives back any folder that
// was locked, and compares the remaining paths. The cases share one TempTree but each gets a
// numbered folder in it, so what one run leaves or removes does not disturb the next.
class ExitCode : public ProgramTest {};

// One row of the table. The fields are filled by position, so a row that sets a later field has to
// spell out the ones before it, as the rows with only false and a list do.
struct Case {
    const char* what;
    // Makes the case's tree under `folder` (the tree's relative path, with
    // its final '/'), and gives the arguments.
    std::function<Lines(TempTree&, const std::string& folder)> make;
    int exitCode;
    // Needed where permission bits have to stop the program: root passes over them, and the run
    // would then end with 0 instead of 1.
    bool unprivileged = false;
    // What must be left of the case's tree afterwards; empty to leave it
    // unchecked.
    Lines left = {};
    // A folder of the case that the run may not reach, given back afterwards.
    std::string locked = "";
};

// Lets the unprivileged user that runs the program reach a folder.
void OpenUp(TempTree& tree, const std::string& folder) {
    chmod(tree.Path(folder).c_str(), 0777);
}

TEST_F(ExitCode, FollowsWhatTheRunMet) {
    const Case cases[] = {
        {"old files deleted",
         [](TempTree& t, const std::string& f) {
             // This case's list is empty, which means unchecked, so only the exit code is tested
             // here and not that the file is gone.
             t.File(f + "old.log", Old);
             return Lines{"7", t.Path(f), "*.log", "-MIN"};
         },
         0,
         false,
         {}},
        {"nothing to delete",
         [](TempTree& t, const std::string& f) {
             // Each file fails one rule only: this one matches *.log but is too new, the other is
             // old but has the wrong extension. Since both stay, -EMPTY has no folder to remove.
             t.File(f + "young.log", NowTicks());
             t.File(f + "old.txt", Old);
             return Lines{"7", t.Path(f), "*.log", "-EMPTY", "-MIN"};
         },
         0,
         false,
         {"old.txt", "young.log"}},
        {"an empty start folder removed",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             return Lines{"7", t.Path(f), "*.log", "-EMPTY", "-MIN"};
         },
         0},
        {"read-only and hidden files kept by the rules",
         [](TempTree& t, const std::string& f) {
             // Files skipped by rule are no failure, so the code stays 0 although both are old and
             // match the wildcard.
             t.File(f + "fixed.log", Old);
             t.SetReadOnly(f + "fixed.log");
             t.File(f + ".hidden.log", Old);
             return Lines{"7", t.Path(f), "*.log", "-EMPTY", "-MIN"};
         },
         0,
         false,
         {".hidden.log", "fixed.log"}},
        {"a preview",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"--dry-run", "7", t.Path(f), "*.log", "-MIN"};
         },
         0,
         false,
         {"old.log"}},
        {"help",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             return Lines{"--help"};
         },
         0},
        {"version",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             // The full set of arguments after --version must not turn it into an error.
             return Lines{"--version", "7", t.Path(f), "*"};
         },
         0},
        {"a folder that cannot be read",
         [](TempTree& t, const std::string& f) {
             t.File(f + "locked/old.log", Old);
             t.File(f + "open/old.log", Old);
             // The case's folder and open are made reachable for the unprivileged user, so locked
             // is the one obstacle and the 1 comes from it alone.
             OpenUp(t, f);
             OpenUp(t, f + "open");
             chmod(t.Path(f + "locked").c_str(), 0);
             return Lines{"7", t.Path(f), "*.log", "-MIN"};
         },
         1,
         true,
         {},
         "locked"},
        {"a deletion refused",
         [](TempTree& t, const std::string& f) {
             t.File(f + "fixed/old.log", Old);
             OpenUp(t, f);
             // Mode 0555 lets the program list the folder and find the old file, but deleting a
             // name needs write permission on the folder that holds it.
             chmod(t.Path(f + "fixed").c_str(), 0555);
             return Lines{"7", t.Path(f), "*.log", "-MIN"};
         },
         1,
         true,
         {},
         "fixed"},
        {"a removal refused",
         [](TempTree& t, const std::string& f) {
             t.Dir(f + "fixed/empty");
             OpenUp(t, f);
             // The same lock one level up: empty is itself removable, but its entry lies in fixed,
             // which cannot be written. No file is involved, so the failure comes from -EMPTY
             // alone.
             chmod(t.Path(f + "fixed").c_str(), 0555);
             return Lines{"7", t.Path(f), "*.log", "-EMPTY", "-MIN"};
         },
         1,
         true,
         {},
         "fixed"},
        {"no arguments",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             return Lines{};
         },
         2},
        {"no folder",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             return Lines{"7"};
         },
         2},
        {"no wildcard",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             // The switches follow the folder directly, and they must not be taken for the
             // wildcard that is absent.
             return Lines{"7", t.Path(f), "-EMPTY", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"no usable age",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"abc", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"a minute count of 0",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"0M", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"an unknown option",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"--force", "7", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"an exclusion with a folder delimiter",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"--exclude", "sub/*.log", "7", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"an argument the line cannot carry",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             // The empty string between the age and the folder is the argument under test; the
             // rest of the line is valid.
             return Lines{"7", "", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
        {"a missing start folder",
         [](TempTree& t, const std::string& f) {
             t.Dir(f);
             return Lines{"7", t.Path(f + "missing"), "*.log", "-EMPTY", "-MIN"};
         },
         2,
         false,
         {}},
        {"a start folder that is a file",
         [](TempTree& t, const std::string& f) {
             t.File(f + "plain.log", Old);
             // The named file is old and matches *.log, so it would be a candidate for deletion if
             // the program accepted a file as its start.
             return Lines{"7", t.Path(f + "plain.log"), "*.log", "-EMPTY", "-MIN"};
         },
         2,
         false,
         {"plain.log"}},
        {"a log that cannot be written",
         [](TempTree& t, const std::string& f) {
             t.File(f + "old.log", Old);
             return Lines{"--log", t.Path(f + "missing/run.log"), "7", t.Path(f), "*.log", "-MIN"};
         },
         2,
         false,
         {"old.log"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number goes up before use, so the folders run from case1/ onwards. The final '/'
        // also keeps case1/ from being a prefix of case10/ in the filter below.
        const std::string folder = "case" + std::to_string(++number) + "/";
        const Lines arguments = c.make(tree, folder);
        // Made anew for each case, so the unprivileged setting of one does not carry over to the
        // next.
        ProgramOptions options;
        options.unprivileged = c.unprivileged;
        // The returned result is not kept; the expected code is handed in for checking, and it is
        // the one check for a case whose list is empty.
        Snipwood(arguments, options, c.exitCode);
        // Has to come before tree.List() below, which would otherwise meet a folder its user may
        // not enter. For the unreadable folder this reopens case8/locked.
        if (!c.locked.empty())
            chmod(tree.Path(folder + c.locked).c_str(), 0700);
        if (!c.left.empty()) {
            Lines left;
            // Keeps the paths below this case's folder and cuts off its prefix, so case2/old.txt
            // is compared as old.txt. The size test drops the entry of the folder itself, which
            // would leave an empty string. The order counts in the comparison, so a row has to
            // name its files in the order of the listing.
            for (const std::string& path : tree.List())
                if (path.rfind(folder, 0) == 0 && path.size() > folder.size())
                    left.push_back(path.substr(folder.size()));
            EXPECT_EQ(left, c.left);
        }
    }
}

} // namespace
