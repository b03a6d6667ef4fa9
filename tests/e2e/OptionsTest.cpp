// End-to-end tests of the options in front of the age and of the error
// lines: the built program without a display, its exact standard output
// and standard error, and what is left on disk.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using testsupport::FileTicks;
using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// Fixture for the tests of what the program prints and leaves on disk. Each TEST_F gets a tree of
// its own, but the passes of a loop inside one test share it, so a pass that deletes must lay its
// files out again.
class Console : public ProgramTest {
  protected:
    // Lets the unprivileged user that runs the program reach every folder.
    void OpenUp(const Lines& folders) {
        // chmod sets the mode exactly, whereas a mode given at creation is cut by the umask. A
        // folder meant to be closed must be closed after this call, or it is opened again.
        for (const std::string& folder : folders)
            chmod(tree.Path(folder).c_str(), 0777);
    }
};

// Joins the expected standard output in the order the program prints it. The header brings its own
// line ends, while the listed lines and the report get theirs here: "H\n", {"a"} and "R" give
// "H\na\nR\n". With nothing listed, the report follows the header directly.
std::string ExpectedOutput(const std::string& header, const Lines& listed,
                           const std::string& report) {
    std::string text = header;
    for (const auto& line : listed)
        text += line + "\n";
    return text + report + "\n";
}

} // namespace

TEST_F(Console, HelpGoesToStandardOutputAloneAndRunsNothing) {
    tree.File("old.log", Old);
    const auto help = Snipwood({"--help"});
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // the help begins with this text, and anything put before it fails the check.
    EXPECT_EQ(help.out.rfind("Usage: snipwood [option ...] age folder wildcard [wildcard ...] "
                             "[-EMPTY] [-MIN]\n\nDeletes every file",
                             0),
              0u)
        << help.out;
    EXPECT_NE(help.out.find("\n   --dry-run: "), std::string::npos);
    const std::string lastExample =
        "   snipwood --keep-newest 3 --time created 30 '/srv/backup/db dumps/' '*.gz'\n";
    // Has to come before the subtraction below: sizes are unsigned, so a help text shorter than
    // the example would wrap round to a huge offset and substr would throw instead of failing the
    // check.
    ASSERT_GT(help.out.size(), lastExample.size());
    EXPECT_EQ(help.out.substr(help.out.size() - lastExample.size()), lastExample);
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    EXPECT_EQ(help.err, "");
    // The other spellings are held against the first output, so the text is checked in one place.
    // The second carries the arguments of a real run, and the third puts -h behind another option;
    // old.log must outlive both.
    for (const Lines& arguments :
         {Lines{"-h"}, Lines{"--help", "7", tree.Path(), "*.log"}, Lines{"--dry-run", "-h"}}) {
        const auto same = Snipwood(arguments);
        EXPECT_EQ(same.out, help.out) << arguments[0];
        EXPECT_EQ(same.err, "");
    }
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(Console, VersionIsTheNameAndTheBuildsVersion) {
    tree.File("old.log", Old);
    // The second line would match old.log with "*" if the run went ahead, so the file's survival
    // shows that --version ends the program before any deletion.
    for (const Lines& arguments : {Lines{"--version"}, Lines{"--version", "7", tree.Path(), "*"}}) {
        const auto result = Snipwood(arguments);
        EXPECT_EQ(result.out, std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + "\n");
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(Console, APreviewSaysSoFirstAndDeletesNothing) {
    tree.File("b.log", Old);
    tree.File("A.log", Old);
    tree.File("young.log", NowTicks());
    tree.File("fixed.log", Old);
    tree.SetReadOnly("fixed.log");
    tree.File("notes.txt", Old);
    tree.File("sub/deep/c.log", Old);
    tree.Dir("empty");
    // Taken once the tree is complete, so comparing with it after each preview catches a file or
    // folder that was removed as well as one that was added.
    const Lines before = tree.List();
    for (const Lines& arguments : {Lines{"--dry-run", "7", tree.Path(), "*.log", "-MIN"},
                                   Lines{"--dry-run", "7", tree.Path(), "*.log", "-EMPTY", "-MIN"},
                                   Lines{"--dry-run", "7", tree.Path(), "*.log", "-EMPTY"}}) {
        SCOPED_TRACE(arguments.back());
        const auto result = Snipwood(arguments);
        // One expected text serves all three sets of switches. Of the six files, young.log is too
        // new, fixed.log is read-only and notes.txt does not match, which leaves three. The folder
        // "empty" is neither listed nor counted, even with -EMPTY.
        EXPECT_EQ(
            result.out,
            ExpectedOutput("Preview:   would delete files in:   " + tree.Folder() +
                               "   matching\n*.log\nolder than 7 days\n",
                           {tree.Path("A.log"), tree.Path("b.log"), tree.Path("sub/deep/c.log")},
                           "3 files would be deleted"));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(tree.List(), before);
    }
    tree.SetReadOnly("fixed.log", false);
}

TEST_F(Console, AnUnknownOptionIsNamedOnStandardErrorAndNothingRuns) {
    tree.File("old.log", Old);
    for (const Lines& arguments : {Lines{"--frobnicate", "7", tree.Path(), "*.log", "-MIN"},
                                   Lines{"--dry-run", "--force", "7", tree.Path(), "*.log"}}) {
        SCOPED_TRACE(arguments[0]);
        const auto result = Snipwood(arguments, {}, 2);
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        // The refused option is the first argument, unless that is the valid --dry-run; then it is
        // the one behind it, here --force.
        const std::string option = arguments[0] == "--dry-run" ? arguments[1] : arguments[0];
        EXPECT_EQ(result.err, "snipwood: unknown option " + option +
                                  ": nothing was run; snipwood --help lists the options\n");
    }
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(Console, AMissingStartFolderIsAnErrorLineAndTheReportStays) {
    // The missing folder costs the run its success, not its report: standard output still holds
    // the header and a count of zero, and the reason goes to standard error alone.
    const auto result = Snipwood({"7", tree.Path("missing"), "*.log", "-EMPTY", "-MIN"}, {}, 2);
    EXPECT_EQ(result.out, ExpectedOutput("Delete files in:   " + tree.Folder("missing") +
                                             "   matching\n*.log\nolder than 7 days\n",
                                         {}, "0 files deleted"));
    EXPECT_EQ(result.err, "snipwood: no such folder: " + tree.Folder("missing") + "\n");
}

TEST_F(Console, AStartFolderThatIsAFileIsAnErrorLine) {
    tree.File("plain.log", Old);
    const auto result = Snipwood({"7", tree.Path("plain.log"), "*.log", "-MIN"}, {}, 2);
    // tree.Folder writes the path with a delimiter at its end, so the message shows the start
    // folder as the program spells folders, even though plain.log is a file.
    EXPECT_EQ(result.err, "snipwood: not a folder: " + tree.Folder("plain.log") + "\n");
    EXPECT_TRUE(tree.Exists("plain.log"));
}

TEST_F(Console, AFolderThatCannotBeReadIsAnErrorLineAndTheRunGoesOn) {
    tree.File("open/old.log", Old);
    tree.File("locked/old.log", Old);
    OpenUp({"", "open", "locked"});
    // Must follow OpenUp, which has just set this folder to 0777. The run needs the unprivileged
    // user too, since root reads a folder whatever its mode.
    chmod(tree.Path("locked").c_str(), 0);
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-MIN"}, {true}, 1);
    // Given back before the checks, so that the folder can be read and cleared again even when one
    // of them fails.
    chmod(tree.Path("locked").c_str(), 0700);
    EXPECT_EQ(result.out, ExpectedOutput("Delete files in:   " + tree.Folder() +
                                             "   matching\n*.log\nolder than 7 days\n",
                                         {tree.Path("open/old.log")}, "1 files deleted"));
    EXPECT_EQ(result.err,
              "snipwood: cannot read folder " + tree.Folder("locked") + ": Access is denied\n");
}

TEST_F(Console, ARefusedDeletionIsAnErrorLineWithTheReason) {
    tree.File("fixed/a.log", Old);
    tree.File("fixed/b.log", Old);
    tree.File("open/c.log", Old);
    OpenUp({"", "open"});
    // On Linux, deleting a file takes write permission on its folder, not on the file. With 0555
    // the folder can still be read and entered, so both files are found and tried, and the refusal
    // comes at the deletion itself.
    chmod(tree.Path("fixed").c_str(), 0555); // its files may not go
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-MIN"}, {true}, 1);
    chmod(tree.Path("fixed").c_str(), 0755);
    EXPECT_EQ(result.out, ExpectedOutput("Delete files in:   " + tree.Folder() +
                                             "   matching\n*.log\nolder than 7 days\n",
                                         {tree.Path("open/c.log")}, "1 files deleted"));
    // Both refusals are reported, in the order of the names, and c.log is deleted all the same:
    // one refused file does not stop the run.
    EXPECT_EQ(result.err, "snipwood: cannot delete " + tree.Path("fixed/a.log") +
                              ": Access is denied\nsnipwood: cannot delete " +
                              tree.Path("fixed/b.log") + ": Access is denied\n");
    EXPECT_EQ(tree.List(), (Lines{"fixed/", "fixed/a.log", "fixed/b.log", "open/"}));
}

TEST_F(Console, FilesKeptByTheRulesAreNoError) {
    tree.File("fixed.log", Old);
    tree.SetReadOnly("fixed.log");
    tree.File(".hidden.log", Old);
    tree.File("young.log", NowTicks());
    tree.Dir("empty");
    const auto result = Snipwood({"7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    tree.SetReadOnly("fixed.log", false);
    EXPECT_EQ(result.err, "");
    // The folder "empty" is gone, which shows that the run did its work; the three files stayed
    // for being hidden, read-only or young, and none of them caused an error line.
    EXPECT_EQ(tree.List(), (Lines{".hidden.log", "fixed.log", "young.log"}));
}

// Written after the age, an option refuses the line: taken as a wildcard it
// would delete what was meant as a preview. A file of such a name is still
// matched by a wildcard that does not spell the option.
TEST_F(Console, AnOptionAfterTheAgeRunsNothing) {
    tree.File("old.log", Old);
    tree.File("--dry-run", Old);
    // The third line has a valid option in front as well, which does not excuse the one behind the
    // age. Each line needs an argument starting with "--" at index 2 or later, because the search
    // below uses its result without testing for the end.
    const Lines lines[] = {
        {"7", tree.Path(), "*.log", "--dry-run"},
        {"7", tree.Path(), "*.log", "--dry-run", "-EMPTY", "-MIN"},
        {"--dry-run", "7", tree.Path(), "*.log", "--exclude", "old.log", "-MIN"},
        {"7", tree.Path(), "*.log", "--log", tree.Path("run.log"), "-MIN"},
        {"7", tree.Path(), "--dry-run", "*.log", "-MIN"},
        {"7", tree.Path(), "*.log", "--help"},
    };
    for (const Lines& arguments : lines) {
        std::string line;
        for (const std::string& argument : arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        const auto result = Snipwood(arguments, {}, 2);
        // Starting at index 2 skips a leading option: in the third line the search begins at the
        // folder and finds --exclude, not --dry-run. In the fifth it finds --dry-run at index 2
        // itself. -EMPTY and -MIN have one dash and are passed over.
        const std::string option =
            *std::find_if(arguments.begin() + 2, arguments.end(),
                          [](const std::string& argument) { return argument.rfind("--", 0) == 0; });
        EXPECT_EQ(result.err, "snipwood: options go in front of the age: " + option + "\n");
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        // Checked in each pass, so it also shows that the line with --log made no run.log in the
        // tree.
        EXPECT_EQ(tree.List(), (Lines{"--dry-run", "old.log"}));
    }
    // "?" stands for the first dash, so the pattern matches the file --dry-run without starting
    // with "--" itself. This comes after the loop because it deletes a file that each pass expects
    // to find.
    const auto matched = Snipwood({"7", tree.Path(), "?-dry-run", "-MIN"});
    EXPECT_EQ(matched.err, "");
    EXPECT_EQ(tree.List(), (Lines{"old.log"}));
}

// A --log whose file name was left out, an option in its place, refuses
// the line: the option is not taken as the log's name and run past.
TEST_F(Console, ALogNamedLikeAnOptionRunsNothing) {
    tree.File("old.log", Old);
    // Options with one dash and with two are both tried, and --log itself as well, since a
    // repeated --log is no file name either.
    for (const std::string option : {"--dry-run", "--exclude", "-h", "--log"}) {
        SCOPED_TRACE(option);
        const Lines arguments = {"--log", option, "7", tree.Path(), "*.log", "-MIN"};
        const auto result = Snipwood(arguments, {}, 2);
        EXPECT_EQ(result.err, "snipwood: --log needs a file name, not the option " + option +
                                  ": nothing was run; snipwood --help lists the options\n");
        EXPECT_EQ(tree.List(), Lines{"old.log"});
    }
}

// A start folder spelled with "." components or doubled delimiters is
// walked, shown and removed in its plain form.
TEST_F(Console, AStartFolderSpelledWithDotsIsMadePlain) {
    const Lines spellings[] = {{"start/."}, {"start/./"}, {"start//.//"}, {"./start"}};
    for (const Lines& spelling : spellings) {
        SCOPED_TRACE(spelling[0]);
        // Laid out anew in each pass, because -EMPTY removes sub and then the start folder itself
        // once their files are gone.
        tree.File("start/old.log", Old);
        tree.File("start/sub/old.log", Old);
        const auto result =
            Snipwood({"7", tree.Path() + "/" + spelling[0], "*.log", "-EMPTY", "-MIN"});
        EXPECT_EQ(result.err, "");
        // The four spellings share one expected text: "start//.//", for example, must be shown as
        // the plain folder, and the listed paths carry no "." or doubled delimiter either.
        EXPECT_EQ(result.out,
                  ExpectedOutput("Delete files in:   " + tree.Folder("start") +
                                     "   matching\n*.log\nolder than 7 days\n",
                                 {tree.Path("start/old.log"), tree.Path("start/sub/old.log")},
                                 "2 files deleted"));
        EXPECT_EQ(tree.List(), Lines{});
    }
    // The current folder, named as "." alone, is removed too: a removal by
    // the name "." is refused by its nature, so it goes by its full path.
    for (const char* spelling : {".", "./", ".//."}) {
        SCOPED_TRACE(spelling);
        // Creates the start folder again after the previous pass removed it; it has to exist
        // before the program can be started inside it.
        tree.File("start/old.log", Old);
        ProgramOptions inStart;
        inStart.workingFolder = tree.Path("start");
        const auto result = Snipwood({"7", spelling, "*.log", "-EMPTY", "-MIN"}, inStart);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(tree.List(), Lines{});
    }
    // One that still holds a young file stays, without an error.
    tree.File("start/young.log", NowTicks());
    // The counterpart to the removals above: a start folder that is not empty is kept, and keeping
    // it counts as no failure.
    const auto kept = Snipwood({"7", tree.Path("start") + "/.", "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/young.log"}));
}
