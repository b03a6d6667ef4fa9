// End-to-end tests: the built program on real temporary trees, without a
// display. Each checks what is left on disk and the exact standard output:
// the three information labels, the deleted paths, the report line.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FileTicks;
using testsupport::NowTicks;
using testsupport::TempTree;
using testsupport::TicksPerDay;
using testsupport::TicksPerMillisecond;
using Lines = std::vector<std::string>;

namespace {

const auto Report = ReportText;

class Trim : public ProgramTest {};

} // namespace

// Each file that stays misses one condition: young.log is too new, and old.txt does not match the
// mask. sub/deep.log shows that the walk goes below the start folder.
TEST_F(Trim, DeletesOldMatchingFilesOnly) {
    tree.File("old.log", Old);
    tree.File("young.log", NowTicks());
    tree.File("old.txt", Old);
    tree.File("sub/deep.log", Old);
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-MIN"});
    // A folder's own files come before those of its subfolders, so old.log precedes sub/deep.log.
    EXPECT_EQ(result.out, Report(tree.Folder(), "*.log", "older than 7 days",
                                 {tree.Path("old.log"), tree.Path("sub/deep.log")}, 2));
    EXPECT_EQ(result.err, "");
    // sub/ is empty by now but stays, as the run was not given -EMPTY.
    EXPECT_EQ(tree.List(), (Lines{"old.txt", "sub/", "young.log"}));
}

TEST_F(Trim, AFileExactlyAtTheCutOffStaysAndOneAMillisecondEarlierGoes) {
    const int64_t now = NowTicks();
    // In C++ the remainder takes the sign of the left operand, so a day is added and the remainder
    // taken again to round down on both sides of zero. With a day of 10 ticks, 23 gives 20, and -3
    // gives -10 rather than 0.
    const int64_t midnight = now - ((now % TicksPerDay) + TicksPerDay) % TicksPerDay;
    // An age in days counts back from the last midnight, not from the present moment: at noon, "3"
    // means files from before 84 hours ago, not 72.
    const int64_t cutOff = midnight - 3 * TicksPerDay;
    tree.File("at.log", cutOff);
    tree.File("before.log", cutOff - TicksPerMillisecond);
    const auto result = Snipwood({"3", tree.Path(), "*.log", "-MIN"});
    // The program reads the clock for itself. Had a new day begun before it did, its cut-off would
    // lie a day later and at.log would rightly go too, so the expectations below hold only within
    // one day.
    if (NowTicks() / TicksPerDay != now / TicksPerDay)
        GTEST_SKIP() << "midnight passed during the run";
    EXPECT_EQ(tree.List(), Lines{"at.log"});
    EXPECT_EQ(result.out,
              Report(tree.Folder(), "*.log", "older than 3 days", {tree.Path("before.log")}, 1));
}

// 60 * 60000 milliseconds are one hour, twice the age asked for. The file must go at whatever time
// of day the test runs, so an age in minutes cannot be counted from midnight as one in days is.
TEST_F(Trim, AnAgeInMinutes) {
    tree.File("hour.log", NowTicks() - 60 * 60000 * TicksPerMillisecond);
    tree.File("now.log", NowTicks());
    const auto result = Snipwood({"30m", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(result.out,
              Report(tree.Folder(), "*.log", "older than 30 minutes", {tree.Path("hour.log")}, 1));
    EXPECT_EQ(tree.List(), Lines{"now.log"});
}

// "*.log" and "*.LOG" match the same files, yet each path is listed and counted once: four files,
// four paths. The label still shows all the masks as given, joined by commas. c.TMP goes by
// "*.tmp", so letter case does not matter in a match either.
TEST_F(Trim, SeveralMasksInCaselessOrderFolderByFolder) {
    tree.File("b.log", Old);
    tree.File("A.log", Old);
    tree.File("c.TMP", Old);
    tree.File("y/c.log", Old);
    tree.File("keep.txt", Old);
    const auto result = Snipwood({"7", tree.Path(), "*.log", "*.tmp", "*.LOG", "-MIN"});
    EXPECT_EQ(result.out, Report(tree.Folder(), "*.log,*.tmp,*.LOG", "older than 7 days",
                                 {tree.Path("A.log"), tree.Path("b.log"), tree.Path("c.TMP"),
                                  tree.Path("y/c.log")},
                                 4));
    EXPECT_EQ(tree.List(), (Lines{"keep.txt", "y/"}));
}

// .cache/old.log has a plain name, an old time and a matching mask; only the hidden folder around
// it keeps it. With -EMPTY on, the test also shows that the hidden folder itself stays.
TEST_F(Trim, HiddenAndReadOnlyFilesAndHiddenFoldersStay) {
    tree.File(".hidden.log", Old);
    tree.File(".cache/old.log", Old);
    tree.File("readonly.log", Old);
    tree.SetReadOnly("readonly.log");
    tree.File("plain.log", Old);
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.out,
              Report(tree.Folder(), "*.log", "older than 7 days", {tree.Path("plain.log")}, 1));
    EXPECT_EQ(tree.List(), (Lines{".cache/", ".cache/old.log", ".hidden.log", "readonly.log"}));
    EXPECT_EQ(result.err, ""); // kept by the rules: no error
}

// Folders go from the inside out: b must be gone before a is empty, and a before start is.
// empty-before goes as well, though this run deleted nothing in it.
TEST_F(Trim, EmptyRemovesAWholeEmptiedTreeWithItsStartFolder) {
    tree.File("start/a/b/old.log", Old);
    tree.File("start/old.log", Old);
    tree.Dir("start/empty-before");
    const auto result = Snipwood({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"});
    // Removed folders are neither listed nor counted: four of them go here, yet the report says 2,
    // for the two files.
    EXPECT_EQ(result.out, Report(tree.Folder("start"), "*.log", "older than 7 days",
                                 {tree.Path("start/old.log"), tree.Path("start/a/b/old.log")}, 2));
    EXPECT_EQ(tree.List(), Lines{});
}

// Each folder that stays holds something else: a young file, a file no mask matches, or a hidden
// file. .secret stays though it is empty, because it is hidden. The link counts as content and is
// not followed; only gone/ is emptied and removed.
TEST_F(Trim, EmptyLeavesFoldersThatKeepAnything) {
    tree.File("start/young/new.log", NowTicks());
    tree.File("start/other/readme.txt", Old);
    tree.File("start/hidden/.old.log", Old);
    tree.Dir("start/.secret");
    tree.File("start/gone/old.log", Old);
    tree.Symlink(tree.Path("start/other"), "start/link");
    Snipwood({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(
        tree.List(),
        (Lines{"start/", "start/.secret/", "start/hidden/", "start/hidden/.old.log", "start/link",
               "start/other/", "start/other/readme.txt", "start/young/", "start/young/new.log"}));
}

// Read-only folders (without u+w), the start folder among them: one that
// still holds something stays as any such folder does, and an empty one
// stays by the rules; neither is an error. As root, for whom the mode
// refuses nothing, and as nobody.
TEST_F(Trim, EmptyKeepsReadOnlyFoldersWithoutAnError) {
    // `{asNobody}` below fills the first member of ProgramOptions, so `unprivileged` must stay
    // first there. The expected exit code differs too: 1 as nobody, where one deletion is refused,
    // and 0 as root.
    for (const bool asNobody : {false, true}) {
        SCOPED_TRACE(asNobody ? "as nobody" : "as root");
        // A tree for each pass: the run as root deletes old.log, and the fixture's single tree
        // would carry such changes from one pass into the next.
        TempTree run;
        run.File("start/archive/young.log", NowTicks());
        run.File("start/archive/old.log", Old);
        run.Dir("start/sealed");
        run.File("start/young.log", NowTicks());
        // Opens the way from the tree's own folder ("") downwards, so that nobody can reach the
        // files whatever mode the tree was made with.
        for (const char* folder : {"", "start", "start/archive", "start/sealed"})
            chmod(run.Path(folder).c_str(), 0777);
        // Mode 0555 lets everyone list and enter a folder but not take entries out of it. Deleting
        // a file needs write permission on its folder, not on the file.
        for (const char* folder : {"start/archive", "start/sealed", "start"})
            chmod(run.Path(folder).c_str(), 0555);
        // As nobody the old file in the read-only folder cannot go: that
        // refusal is an error, and the folders' modes add none.
        const auto result = Snipwood({"7", run.Path("start"), "*.log", "-EMPTY", "-MIN"},
                                     {asNobody}, asNobody ? 1 : 0);
        // The owner gets write permission back before the checks, so that the tree can be cleared
        // away when `run` ends.
        for (const char* folder : {"start", "start/archive", "start/sealed"})
            chmod(run.Path(folder).c_str(), 0755);
        if (asNobody) {
            EXPECT_EQ(result.err, "snipwood: cannot delete " + run.Path("start/archive/old.log") +
                                      ": Access is denied\n");
            EXPECT_EQ(run.List(),
                      (Lines{"start/", "start/archive/", "start/archive/old.log",
                             "start/archive/young.log", "start/sealed/", "start/young.log"}));
        } else {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(run.List(), (Lines{"start/", "start/archive/", "start/archive/young.log",
                                         "start/sealed/", "start/young.log"}));
        }
    }
}

// A folder made immutable (chattr +i, as root): the deletion of an old file
// in it and the removal of an empty folder in it are refused, each an error
// line; the immutable folder itself still holds them, and its removal,
// which the system refuses before it looks whether it is empty, is none.
TEST_F(Trim, AnImmutableFolderRefusesWhatGoesFromItAndIsKeptWithoutAnError) {
    tree.File("start/sealed/old.log", Old);
    tree.Dir("start/sealed/empty");
    tree.File("start/open/old.log", Old);
    const std::string sealed = tree.Path("start/sealed");
    // The order matters: chattr is tried only as root, and its exit code then tells whether the
    // file system under the tree knows the flag. The single quotes keep the path one word for the
    // shell.
    if (geteuid() != 0 || std::system(("chattr +i '" + sealed + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no folder can be made immutable here (root and chattr +i)";
    const auto result = Snipwood({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"}, {}, 1);
    // The flag must come off before the test ends, since even root cannot remove anything from an
    // immutable folder and the tree could not be cleared away. Nothing between the two chattr
    // calls leaves the test early: Snipwood checks the exit code with EXPECT_EQ, which goes on
    // after a failure.
    std::system(("chattr -i '" + sealed + "'").c_str());
    EXPECT_EQ(result.err, "snipwood: cannot delete " + tree.Path("start/sealed/old.log") +
                              ": Access is denied\nsnipwood: cannot remove folder " +
                              tree.Folder("start/sealed/empty") + ": Access is denied\n");
    EXPECT_EQ(tree.List(),
              (Lines{"start/", "start/sealed/", "start/sealed/empty/", "start/sealed/old.log"}));
}

// start/a is emptied by this run and start/empty was empty before it; both stay.
TEST_F(Trim, WithoutEmptyNoFolderIsTouched) {
    tree.File("start/a/old.log", Old);
    tree.Dir("start/empty");
    Snipwood({"7", tree.Path("start"), "*.log", "-MIN"});
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/a/", "start/empty/"}));
}

TEST_F(Trim, LinksToFoldersAreNotFollowed) {
    TempTree outside;
    // Old and matching, so it would be deleted if the walk went through `away`. Its survival is
    // the proof that the link was not followed.
    outside.File("precious.log", Old);
    tree.Symlink(outside.Path(), "away");
    tree.Symlink(outside.Path("precious.log"), "alias.log");
    // A link just made bears the present time and would stay as too young.
    tree.SetTime("alias.log", Old); // the link's own time counts
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.out,
              Report(tree.Folder(), "*.log", "older than 7 days", {tree.Path("alias.log")}, 1));
    // Deleting alias.log took the link only; the file it points to is still there.
    EXPECT_TRUE(outside.Exists("precious.log"));
    EXPECT_EQ(tree.List(), Lines{"away"});
}

// One folder that cannot be read costs the run its exit code 0 but not the rest of its work:
// open/old.log still goes.
TEST_F(Trim, AFolderThatCannotBeReadIsPassedOver) {
    tree.File("open/old.log", Old);
    tree.File("locked/old.log", Old);
    for (const char* folder : {"", "open", "locked"})
        chmod(tree.Path(folder).c_str(), 0777);
    // Mode 0 comes after the loop, which would otherwise open the folder again. It does not hold
    // root back, hence the run as nobody below.
    chmod(tree.Path("locked").c_str(), 0);
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-MIN"}, {true}, 1);
    // The folder is opened again before tree.List, which could not see old.log in it when the
    // tests do not run as root.
    chmod(tree.Path("locked").c_str(), 0700);
    EXPECT_EQ(result.out,
              Report(tree.Folder(), "*.log", "older than 7 days", {tree.Path("open/old.log")}, 1));
    EXPECT_EQ(tree.List(), (Lines{"locked/", "locked/old.log", "open/"}));
    EXPECT_EQ(result.err,
              "snipwood: cannot read folder " + tree.Folder("locked") + ": Access is denied\n");
}

// The folder that could not be read is named once: its removal, refused as
// it holds what could not be read (and is read-only), is no second line.
TEST_F(Trim, AFolderThatCannotBeReadIsNamedOnceWithEmpty) {
    tree.File("start/open/old.log", Old);
    tree.File("start/locked/old.log", Old);
    for (const char* folder : {"", "start", "start/open", "start/locked"})
        chmod(tree.Path(folder).c_str(), 0777);
    chmod(tree.Path("start/locked").c_str(), 0);
    const auto result = Snipwood({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"}, {true}, 1);
    chmod(tree.Path("start/locked").c_str(), 0700);
    // open/ is emptied and removed, which needs the write permission given to start above. start
    // itself stays because locked is still in it.
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/locked/", "start/locked/old.log"}));
    EXPECT_EQ(result.err, "snipwood: cannot read folder " + tree.Folder("start/locked") +
                              ": Access is denied\n");
}

// The report is printed even though nothing ran, with a count of 0; exit code 2 and the error line
// tell this from a run that found nothing to delete. The folder is shown with a final '/' that the
// argument did not have.
TEST_F(Trim, AMissingFolderReportsNothingDeleted) {
    const auto result = Snipwood({"7", tree.Path("missing"), "*.log", "-EMPTY", "-MIN"}, {}, 2);
    EXPECT_EQ(result.out, Report(tree.Folder("missing"), "*.log", "older than 7 days", {}, 0));
    EXPECT_EQ(result.err, "snipwood: no such folder: " + tree.Folder("missing") + "\n");
}

TEST_F(Trim, AThousandPathsAreListedThenOneOverflowLine) {
    // One file more than the list holds. Adding 10000 gives all names the same length, so their
    // order as text is that of i; with bare numbers f10 would sort before f9. f11000 is thus the
    // last and the one left out of first1000.
    for (int i = 0; i < 1001; ++i)
        tree.File("many/f" + std::to_string(10000 + i) + ".log", Old);
    Lines first1000;
    for (int i = 0; i < 1000; ++i)
        first1000.push_back(tree.Path("many/f" + std::to_string(10000 + i) + ".log"));

    // Exactly as many files as the list holds, which must not bring the overflow line. They lie in
    // a folder of their own, so neither run touches the other's files.
    for (int i = 0; i < 1000; ++i)
        tree.File("exact/f" + std::to_string(10000 + i) + ".log", Old);
    Lines exact;
    for (int i = 0; i < 1000; ++i)
        exact.push_back(tree.Path("exact/f" + std::to_string(10000 + i) + ".log"));

    auto result = Snipwood({"7", tree.Path("exact"), "*.log", "-MIN"});
    EXPECT_EQ(result.out, Report(tree.Folder("exact"), "*.log", "older than 7 days", exact, 1000));

    // ReportText prints each entry on a line of its own, so the overflow line can be passed as if
    // it were a path. The count stays exact: 1001 files behind 1000 listed paths.
    Lines overflow = first1000;
    overflow.push_back("More files deleted than listed");
    result = Snipwood({"7", tree.Path("many"), "*.log", "-MIN"});
    EXPECT_EQ(result.out,
              Report(tree.Folder("many"), "*.log", "older than 7 days", overflow, 1001));
}

TEST_F(Trim, WithoutMinTheReportStaysForTwoSeconds) {
    tree.File("old.log", Old);
    const auto paused = Snipwood({"7", tree.Path(), "*.log"});
    // The time is taken around the whole child process, start included, so the pause gives a lower
    // bound only; a slow machine can make it longer but not shorter.
    EXPECT_GE(paused.seconds, 2.0);
    EXPECT_EQ(paused.out,
              Report(tree.Folder(), "*.log", "older than 7 days", {tree.Path("old.log")}, 1));
    const auto quick = Snipwood({"7", tree.Path(), "*.log", "-MIN"});
    // Under 1.9 seconds for the whole process leaves no room for the two-second pause.
    EXPECT_LT(quick.seconds, 1.9);
    // The first run has already deleted old.log, so this one lists nothing and counts 0.
    EXPECT_EQ(quick.out, Report(tree.Folder(), "*.log", "older than 7 days", {}, 0));
}

TEST_F(Trim, WithoutArgumentsPrintsTheUsage) {
    const auto result = Snipwood({}, {}, 2);
    // The caption line, then the usage text with the terminal's own line
    // ends, its wildcards quoted as a shell needs them.
    EXPECT_EQ(result.out, "Snipwood - parameters are missing!\n"
                          "Snipwood runs from the command line and requires three parameters:\n"
                          "\n"
                          "   <no. of daysto keep>   <folder name>   <filename wildcard>\n"
                          "\n"
                          "Note that the folder name must end in a \"/\" and that folder\n"
                          "names containing spaces must be within double quote marks.\n"
                          "\n"
                          "Examples:\n"
                          "   Snipwood   7   /srv/relay/logfiles/   'trace*.log'\n"
                          "   Snipwood   3   \"/srv/archive/log files/\"   '*.*'\n"
                          "\n"
                          "For more information, please see:\n"
                          "   https://snipwood.example.org/\n");
    // The usage goes to standard output alone. That sets a call without arguments apart from one
    // with too few, which has an error line, though both end with 2.
    EXPECT_EQ(result.err, "");
}

TEST_F(Trim, AClosedGateShowsTheDesignCaptionsAndSaysWhy) {
    tree.File("old.log", Old);
    // One argument, then two: both fall short of the three that are required.
    for (const Lines& arguments : {Lines{"7"}, Lines{"7", tree.Path()}}) {
        const auto result = Snipwood(arguments, {}, 2);
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        // rfind with position 0 can match only at the very start, so this checks a prefix without
        // searching the rest of the text.
        EXPECT_EQ(result.err.rfind("snipwood: nothing was run", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    }
    // With three arguments the folder and the masks are shown, but "abc" is no age, so the third
    // label keeps its caption "Days" and no report line follows.
    const auto result = Snipwood({"abc", tree.Path(), "*.log", "-MIN"}, {}, 2);
    EXPECT_EQ(result.out, "Delete files in:   " + tree.Folder() + "   matching\n*.log\nDays\n");
    EXPECT_NE(result.err.find("nothing was run"), std::string::npos);
    // Checked after all three runs, so none of them may have deleted the file.
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(Trim, ArgumentsWithBlanksAndQuotes) {
    tree.File("log files/old one.log", Old);
    tree.File("log files/other.log", Old);
    // execv hands over each argument as a string of its own, so no shell quoting is needed here.
    // The mask must stay one mask despite its blank, and the label shows it in double quotes to
    // tell it from two; the folder is shown without any.
    const auto result = Snipwood({"7", tree.Path("log files"), "old one.log", "-MIN"});
    EXPECT_EQ(result.out, Report(tree.Folder("log files"), "\"old one.log\"", "older than 7 days",
                                 {tree.Path("log files/old one.log")}, 1));
    EXPECT_EQ(tree.List(), (Lines{"log files/", "log files/other.log"}));
}

// Window toolkits commonly take an ampersand in a caption as the mark of an access key and do not
// show it. Here it must come out unchanged both in the folder's label and in the listed path.
TEST_F(Trim, AnAmpersandInTheFolderIsPrintedAsItIs) {
    tree.File("a&b/old.log", Old);
    const auto result = Snipwood({"7", tree.Path("a&b"), "*.log", "-MIN"});
    EXPECT_EQ(result.out, Report(tree.Folder("a&b"), "*.log", "older than 7 days",
                                 {tree.Path("a&b/old.log")}, 1));
}
