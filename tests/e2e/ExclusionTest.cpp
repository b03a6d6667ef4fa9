// End-to-end tests of --exclude PATTERN: the built program without a
// display on real trees, what is left on disk, its exact output and its log.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// Adds nothing to ProgramTest; it only gives the tests below a suite name of their own.
class Exclusion : public ProgramTest {};

// Builds the head of the expected report. The mask *.log and the 7 days are fixed in the text, so
// a test that uses it must run with both. Several patterns are passed joined by commas without
// spaces, as in "keep,*-keep.log"; lead is replaced for a preview.
std::string Header(const std::string& folder, const std::string& exclusions,
                   const std::string& lead = "Delete files in:   ") {
    return lead + folder + "   matching\n*.log\nexcept:   " + exclusions + "\nolder than 7 days\n";
}

// B-KEEP.log has to survive the lower-case pattern, so the match must ignore case, and it must
// hold in a subfolder as well as in the start folder.
TEST_F(Exclusion, AFilePatternKeepsTheFilesItNamesThoughAWildcardMatches) {
    tree.File("a.log", Old);
    tree.File("a-keep.log", Old);
    tree.File("sub/B-KEEP.log", Old);
    tree.File("sub/c.log", Old);
    const auto result = Snipwood({"--exclude", "*-keep.log", "7", tree.Path(), "*.log", "-MIN"});
    // The whole output is compared, so the order counts too: the start folder's own file comes
    // before the one in sub.
    EXPECT_EQ(result.out, Header(tree.Folder(), "*-keep.log") + tree.Path("a.log") + "\n" +
                              tree.Path("sub/c.log") + "\n2 files deleted\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(tree.List(), (Lines{"a-keep.log", "sub/", "sub/B-KEEP.log"}));
}

// The excluded name stands at two depths, directly in the start folder and under sub. Without the
// exclusion, -EMPTY would also take archive/empty.
TEST_F(Exclusion, AFolderPatternKeepsTheFolderAndAllInItAlsoWithEmpty) {
    tree.File("old.log", Old);
    tree.File("archive/old.log", Old);
    tree.Dir("archive/empty");
    tree.Dir("Archive2/empty");
    tree.File("sub/archive/deep/old.log", Old);
    tree.File("sub/other/old.log", Old);
    const auto result =
        Snipwood({"--exclude", "archive", "7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.out, Header(tree.Folder(), "archive") + tree.Path("old.log") + "\n" +
                              tree.Path("sub/other/old.log") + "\n2 files deleted\n");
    EXPECT_EQ(result.err, "");
    // Archive2 is no match; the folders that hold an excluded one stay, as
    // ones that still hold something.
    EXPECT_EQ(tree.List(),
              (Lines{"archive/", "archive/empty/", "archive/old.log", "sub/", "sub/archive/",
                     "sub/archive/deep/", "sub/archive/deep/old.log"}));
}

// The empty list at the end means that logs itself went too, once -EMPTY found nothing left in it.
TEST_F(Exclusion, APatternOfTheStartFoldersOwnNameHasNoEffect) {
    tree.File("logs/a.log", Old);
    tree.File("logs/sub/b.log", Old);
    const auto result =
        Snipwood({"--exclude", "logs", "7", tree.Path("logs"), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.out, Header(tree.Folder("logs"), "logs") + tree.Path("logs/a.log") + "\n" +
                              tree.Path("logs/sub/b.log") + "\n2 files deleted\n");
    EXPECT_EQ(tree.List(), Lines{});
}

TEST_F(Exclusion, APatternWithAFolderDelimiterIsRefusedAndNothingRuns) {
    tree.File("sub/a.log", Old);
    // The delimiter is tried in the middle, at the start and at the end. A valid pattern comes
    // first each time, so one bad pattern among good ones must be enough to refuse the line.
    for (const std::string pattern : {"sub/*.log", "/a.log", "sub/"}) {
        SCOPED_TRACE(pattern);
        const auto result = Snipwood(
            {"--exclude", "keep", "--exclude", pattern, "7", tree.Path(), "*.log", "-MIN"}, {}, 2);
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
        EXPECT_EQ(result.err,
                  "snipwood: --exclude " + pattern +
                      ": a pattern matches names within a folder and holds no folder "
                      "delimiter: nothing was run; snipwood --help lists the options\n");
    }
    EXPECT_TRUE(tree.Exists("sub/a.log"));
}

TEST_F(Exclusion, APreviewShowsTheirEffectAndTheLogRecordsThem) {
    tree.File("a.log", Old);
    tree.File("keep/b.log", Old);
    tree.File("c-keep.log", Old);
    // The log gets a tree of its own, or run.log would turn up in the list compared at the end.
    TempTree logs;
    const Lines arguments = {
        "--dry-run",  "--log", logs.Path("run.log"), "--exclude", "keep", "--exclude",
        "*-keep.log", "7",     tree.Path(),          "*.log",     "-MIN"};
    const auto result = Snipwood(arguments);
    // Each pattern holds back one file, keep/b.log and c-keep.log, which leaves a.log as the one
    // counted.
    EXPECT_EQ(result.out,
              Header(tree.Folder(), "keep,*-keep.log", "Preview:   would delete files in:   ") +
                  tree.Path("a.log") + "\n1 files would be deleted\n");
    std::ifstream in(logs.Path("run.log"));
    std::string first;
    std::getline(in, first);
    const std::string started = std::string("Snipwood ") + SNIPWOOD_TEST_VERSION +
                                " started: --dry-run --log " + logs.Path("run.log") +
                                " --exclude keep --exclude *-keep.log 7 " + tree.Path() +
                                " *.log -MIN; deciding by the last-write time";
    // A missing or short log line stops the test here, before substr could throw. The first 21
    // characters are skipped unchecked.
    ASSERT_GT(first.size(), 21u);
    EXPECT_EQ(first.substr(21), started);
    EXPECT_EQ(tree.List(), (Lines{"a.log", "c-keep.log", "keep/", "keep/b.log"}));
}

} // namespace
