// End-to-end tests of the rules that choose among the old files: the time
// that decides (--time) and the newest files of each folder that stay
// whatever their age (--keep-newest), on real trees, with their exact output,
// their log and what is left on disk; and the lines that refuse them.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::NowTicks;
using testsupport::TempTree;
using testsupport::TicksPerDay;
using Lines = std::vector<std::string>;

namespace {

class SelectionRun : public ProgramTest {
  protected:
    // Sets one of a file's times to now, leaving the other as it is.
    void TouchAccess(const std::string& relative) { Touch(relative, true); }
    void TouchWrite(const std::string& relative) { Touch(relative, false); }

    // Whether the file system of the tree keeps a birth time, as the walk
    // asks for it.
    bool KeepsBirthTimes() {
        tree.File("birth-probe");
        struct statx look {};
        const bool kept =
            statx(AT_FDCWD, tree.Path("birth-probe").c_str(), 0, STATX_BTIME, &look) == 0 &&
            (look.stx_mask & STATX_BTIME) != 0;
        std::remove(tree.Path("birth-probe").c_str());
        return kept;
    }

    // Ten backups of a nightly job that stopped long ago, b01 the oldest,
    // and a host's folder of five more below them.
    void MakeBackups() {
        for (int night = 1; night <= 10; ++night)
            tree.File(Night("b", night), Old + night * TicksPerDay);
        for (int night = 1; night <= 5; ++night)
            tree.File("host/" + Night("h", night), Old + night * TicksPerDay);
    }
    static std::string Night(const std::string& prefix, int night) {
        return prefix + (night < 10 ? "0" : "") + std::to_string(night) + ".bak";
    }
    // The backups that a keep-newest 3 deletes: each folder's oldest.
    Lines OldestBackups() const {
        Lines paths;
        for (int night = 1; night <= 7; ++night)
            paths.push_back(tree.Path(Night("b", night)));
        for (int night = 1; night <= 2; ++night)
            paths.push_back(tree.Path("host/" + Night("h", night)));
        return paths;
    }
    static Lines NewestBackups() {
        return {"b08.bak",      "b09.bak",      "b10.bak",     "host/",
                "host/h03.bak", "host/h04.bak", "host/h05.bak"};
    }

  private:
    void Touch(const std::string& relative, bool access) {
        struct timespec times[2];
        times[0].tv_nsec = access ? UTIME_NOW : UTIME_OMIT;
        times[1].tv_nsec = access ? UTIME_OMIT : UTIME_NOW;
        ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(relative).c_str(), times, 0), 0) << relative;
    }
};

// A file system that keeps no birth times (a ramfs) mounted on a folder of a
// test's tree, taken down again however the test ends. It needs root.
class NoBirthTimes {
  public:
    explicit NoBirthTimes(const std::string& folder) : FFolder(folder) {
        if (mount("snipwood-test", folder.c_str(), "ramfs", 0, nullptr) == 0)
            FMounted = true;
        else
            FFailure = "cannot mount a ramfs on " + folder + ": " + std::strerror(errno);
    }
    ~NoBirthTimes() {
        if (FMounted)
            umount2(FFolder.c_str(), MNT_DETACH);
    }
    NoBirthTimes(const NoBirthTimes&) = delete;
    NoBirthTimes& operator=(const NoBirthTimes&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Failure() const { return FFailure; }

  private:
    std::string FFolder;
    bool FMounted = false;
    std::string FFailure;
};

std::string Preview(const std::string& folder, const std::string& masks, const std::string& age,
                    const Lines& listed) {
    std::string text = "Preview:   would delete files in:   " + folder + "   matching\n" + masks +
                       "\n" + age + "\n";
    for (const std::string& path : listed)
        text += path + "\n";
    return text + std::to_string(listed.size()) + " files would be deleted\n";
}

} // namespace

// A file copied into a folder keeps its old last-write time but is created
// there now: by default it is old, by its creation time it is young.
TEST_F(SelectionRun, ACreationTimeDecidesWhereTheLastWriteTimeWouldDelete) {
    if (!KeepsBirthTimes())
        GTEST_SKIP() << "the file system of " << tree.Path() << " keeps no birth times";
    tree.File("copied.log", Old);
    tree.File("sub/copied.log", Old);
    const auto kept = Snipwood({"--time", "created", "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(kept.out, ReportText(tree.Folder(), "*.log", "older than 7 days (created)", {}, 0));
    EXPECT_EQ(tree.List(), (Lines{"copied.log", "sub/", "sub/copied.log"}));

    // By its creation time it is old for a cut-off in the future.
    const auto future = Snipwood({"--time", "created", "-1", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(future.err, "");
    EXPECT_EQ(future.out, ReportText(tree.Folder(), "*.log", "older than -1 days (created)",
                                     {tree.Path("copied.log"), tree.Path("sub/copied.log")}, 2));

    tree.File("copied.log", Old);
    tree.File("sub/copied.log", Old);
    const auto byDefault = Snipwood({"7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(byDefault.err, "");
    EXPECT_EQ(byDefault.out, ReportText(tree.Folder(), "*.log", "older than 7 days",
                                        {tree.Path("copied.log"), tree.Path("sub/copied.log")}, 2));
    EXPECT_EQ(tree.List(), (Lines{"sub/"}));
}

// Where the system gives no creation time, the rule cannot be applied: the
// file stays, named on an error line, and the run fails; a guess from
// another time could delete what was copied in today.
TEST_F(SelectionRun, AFileWithoutACreationTimeStaysAndIsAnError) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    tree.Dir("start");
    const NoBirthTimes ramfs(tree.Path("start"));
    if (!ramfs.Mounted())
        GTEST_SKIP() << ramfs.Failure();
    tree.File("start/old.log", Old);
    tree.File("start/sub/old.log", Old);
    const auto result =
        Snipwood({"--time", "created", "7", tree.Path("start"), "*.log", "-MIN"}, {}, 1);
    EXPECT_EQ(result.out,
              ReportText(tree.Folder("start"), "*.log", "older than 7 days (created)", {}, 0));
    const auto unread = [this](const std::string& relative) {
        return "snipwood: cannot read the creation time of " + tree.Path(relative) +
               ": the file system keeps none\n";
    };
    EXPECT_EQ(result.err, unread("start/old.log") + unread("start/sub/old.log"));
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/old.log", "start/sub/", "start/sub/old.log"}));

    // Its other times are there as ever.
    const auto byDefault = Snipwood({"7", tree.Path("start"), "*.log", "-MIN"});
    EXPECT_EQ(byDefault.err, "");
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/sub/"}));
}

// By the last-access time a file read lately stays however long ago it
// was written, and one written lately but not read since goes.
TEST_F(SelectionRun, AnAccessTimeDecidesWhenAskedFor) {
    tree.File("read.log", Old);
    TouchAccess("read.log");
    tree.File("unread.log", Old);
    TouchWrite("unread.log");
    tree.File("both.log", Old);
    const Lines all = tree.List();
    const auto preview =
        Snipwood({"--dry-run", "--time", "accessed", "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(preview.err, "");
    EXPECT_EQ(preview.out, Preview(tree.Folder(), "*.log", "older than 7 days (accessed)",
                                   {tree.Path("both.log"), tree.Path("unread.log")}));
    EXPECT_EQ(tree.List(), all);

    const auto run = Snipwood({"--time", "accessed", "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(tree.List(), Lines{"read.log"});
}

// In each folder the newest three stay, whatever their age; a subfolder is
// a folder of its own.
TEST_F(SelectionRun, TheNewestOfEachFolderStay) {
    MakeBackups();
    const auto result = Snipwood({"--keep-newest", "3", "7", tree.Path(), "*.bak", "-MIN"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ReportText(tree.Folder(), "*.bak",
                                     "older than 7 days, keeping the newest 3 of each folder",
                                     OldestBackups(), 9));
    EXPECT_EQ(tree.List(), NewestBackups());

    // The next night nothing more goes, and -EMPTY finds no folder empty.
    const auto again =
        Snipwood({"--keep-newest", "3", "7", tree.Path(), "*.bak", "-EMPTY", "-MIN"});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(tree.List(), NewestBackups());
}

TEST_F(SelectionRun, APreviewOfTheNewestListsExactlyWhatARunDeletes) {
    MakeBackups();
    const Lines all = tree.List();
    const auto preview =
        Snipwood({"--dry-run", "--keep-newest", "3", "7", tree.Path(), "*.bak", "-EMPTY", "-MIN"});
    EXPECT_EQ(preview.err, "");
    EXPECT_EQ(preview.out,
              Preview(tree.Folder(), "*.bak",
                      "older than 7 days, keeping the newest 3 of each folder", OldestBackups()));
    EXPECT_EQ(tree.List(), all);
}

TEST_F(SelectionRun, TheLogRecordsTheRulesAndExactlyTheDeleted) {
    MakeBackups();
    const TempTree logs;
    const Lines arguments = {"--log", logs.Path("run.log"), "--keep-newest", "3",
                             "7",     tree.Path(),          "*.bak",         "-MIN"};
    Snipwood(arguments);
    const Lines texts = LogTexts(FileContents(logs.Path("run.log")));
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[0], std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --log " +
                            logs.Path("run.log") + " --keep-newest 3 7 " + tree.Path() +
                            " *.bak -MIN; deciding by the last-write time; keeping the newest "
                            "3 of each folder");
    Lines deleted;
    for (const std::string& path : OldestBackups())
        deleted.push_back("deleted " + path);
    EXPECT_EQ(Lines(texts.begin() + 1, texts.end() - 1), deleted);
    EXPECT_EQ(texts.back().rfind("9 files deleted; ", 0), 0u) << texts.back();
    EXPECT_EQ(tree.List(), NewestBackups());
}

// Only the files the run may take count among the newest: a young file and
// a read-only one do, a hidden one, an excluded one and one that no
// wildcard matches do not. Equal times rank by the names' order.
TEST_F(SelectionRun, TheNewestAreCountedAmongTheFilesTheWildcardsSelect) {
    for (int night = 1; night <= 6; ++night)
        tree.File("a" + std::to_string(night) + ".bak", Old + night * TicksPerDay);
    tree.File("young.bak", NowTicks());
    tree.SetReadOnly("a6.bak");
    tree.File(".hidden.bak", Old + 20 * TicksPerDay);
    tree.File("keep.bak", Old + 20 * TicksPerDay);
    tree.File("notes.txt", Old + 20 * TicksPerDay);
    for (const char* name : {"t/c.bak", "t/a.bak", "t/d.bak", "t/b.bak"})
        tree.File(name, Old);
    const auto result = Snipwood(
        {"--exclude", "keep.bak", "--keep-newest", "3", "7", tree.Path(), "*.bak", "-MIN"});
    tree.SetReadOnly("a6.bak", false);
    EXPECT_EQ(result.err, "");
    // The exclusions have a line of their own, after the wildcards.
    EXPECT_EQ(result.out, ReportText(tree.Folder(), "*.bak\nexcept:   keep.bak",
                                     "older than 7 days, keeping the newest 3 of each folder",
                                     {tree.Path("a1.bak"), tree.Path("a2.bak"), tree.Path("a3.bak"),
                                      tree.Path("a4.bak"), tree.Path("t/d.bak")},
                                     5));
    EXPECT_EQ(tree.List(), (Lines{".hidden.bak", "a5.bak", "a6.bak", "keep.bak", "notes.txt", "t/",
                                  "t/a.bak", "t/b.bak", "t/c.bak", "young.bak"}));
}

// The count and the time are refused as the other options are: nothing
// runs, the reason on standard error, exit code 2.
TEST_F(SelectionRun, ABadCountOrTimeRunsNothing) {
    tree.File("old.bak", Old);
    const std::string countNeeds = "--keep-newest needs a whole number from 1 to 4294967295";
    const std::string timeNeeds = "--time needs modified, created or accessed";
    struct Case {
        Lines options;
        std::string refusal;
    } cases[] = {
        {{"--keep-newest", "0"}, countNeeds + ", not 0"},
        {{"--keep-newest", "-3"}, countNeeds + ", not -3"},
        {{"--keep-newest", "+3"}, countNeeds + ", not +3"},
        {{"--keep-newest", "0x3"}, countNeeds + ", not 0x3"},
        {{"--keep-newest", "3 "}, countNeeds + ", not 3 "},
        {{"--keep-newest", "4294967296"}, countNeeds + ", not 4294967296"},
        {{"--keep-newest", "--dry-run"}, countNeeds + ", not the option --dry-run"},
        {{"--keep-newest", "3", "--keep-newest", "3"}, "--keep-newest given twice"},
        {{"--time", "birth"}, timeNeeds + ", not birth"},
        {{"--time", "CREATED"}, timeNeeds + ", not CREATED"},
        {{"--time", "--keep-newest", "3"}, timeNeeds + ", not the option --keep-newest"},
        {{"--time", "created", "--time", "modified"}, "--time given twice"},
    };
    for (const Case& c : cases) {
        Lines arguments = c.options;
        for (const std::string& rest :
             {std::string("7"), tree.Path(), std::string("*.bak"), std::string("-MIN")})
            arguments.push_back(rest);
        SCOPED_TRACE(c.refusal);
        const auto result = Snipwood(arguments, {}, 2);
        EXPECT_EQ(result.err, "snipwood: " + c.refusal +
                                  ": nothing was run; snipwood --help lists the options\n");
        EXPECT_EQ(result.out, "Folder...\nFile list...\nDays\n");
    }
    // A count without its value, at the end of the line, and one after the age.
    const auto missing = Snipwood({"--keep-newest"}, {}, 2);
    EXPECT_EQ(missing.err,
              "snipwood: " + countNeeds + ": nothing was run; snipwood --help lists the options\n");
    const auto after = Snipwood({"7", tree.Path(), "*.bak", "--keep-newest", "3", "-MIN"}, {}, 2);
    EXPECT_EQ(after.err, "snipwood: options go in front of the age: --keep-newest\n");
    EXPECT_EQ(tree.List(), Lines{"old.bak"});
}
