// End-to-end runs of Snipwood.exe on real temporary trees: the cut-off, the
// Windows attributes, files in use, "-EMPTY", the list's limit, drive roots,
// forward slashes, and the error lines on a redirected standard error.
#include "SnipwoodProcess.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace winetest;
using testsupport::TempTree;
using testsupport::TicksPerDay;
using testsupport::TicksPerMillisecond;

namespace {

constexpr int64_t TicksPerMinute = 60 * 1000 * TicksPerMillisecond;

int64_t DaysAgo(int days) {
    return testsupport::NowTicks() - days * TicksPerDay;
}
int64_t MidnightToday() {
    const int64_t now = testsupport::NowTicks();
    return now - now % TicksPerDay;
}

using Names = std::vector<std::string>;

class EndToEndTest : public ::testing::Test {
  protected:
    // Runs the program to its end; "-MIN" spares the pause.
    void RunToEnd(const std::string& arguments, const std::string& errorFile = "") {
        SnipwoodProcess process(arguments, -1, errorFile);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_EQ(code, 0u);
    }

    struct Outcome {
        std::string report;
        ListBoxReading list;
    };
    // Runs the program with its window and reads the list once the files in
    // `deleted` are gone, then the report line.
    Outcome RunAndRead(const std::string& arguments, const std::vector<std::string>& deleted,
                       const std::vector<int>& lines) {
        PadTree(tree.Path());
        Outcome outcome;
        SnipwoodProcess process(arguments);
        HWND form = process.WaitForMainForm();
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(WaitUntilGone(deleted));
            outcome.list = ReadListBox(ChildAt(form, 8, 56), lines);
            outcome.report = WaitForTextEnding(ChildAt(form, 8, 240), " files deleted", 120000);
        }
        DWORD code = 12345;
        EXPECT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_EQ(code, 0u);
        return outcome;
    }

    // What is left of the tree, without the padding folders.
    Names Left() const {
        Names left = tree.List();
        std::erase_if(left, IsPadding);
        return left;
    }

    void SetAttributes(const std::string& relative, DWORD attributes) {
        tree.SetAttributes(relative, attributes);
        // The rest of the test means nothing if the file system dropped them.
        ASSERT_EQ(GetFileAttributesA(tree.Path(relative).c_str()) & attributes, attributes)
            << relative;
    }

    std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

    TempTree tree;
};

TEST_F(EndToEndTest, DeletesMatchingFilesStrictlyBeforeTheCutOffInDays) {
    const int64_t cutOff = MidnightToday() - 7 * TicksPerDay;
    tree.File("at.log", cutOff);
    tree.File("before.log", cutOff - TicksPerMillisecond);
    tree.File("old.log", testsupport::FileTicks(2001, 5, 6, 7, 8, 9));
    tree.File("young.log", DaysAgo(0));
    tree.File("old.txt", testsupport::FileTicks(2001, 5, 6));
    tree.File("deep/er/old.LOG", DaysAgo(40));
    RunToEnd("7 " + tree.Path() + " *.log -MIN");
    EXPECT_EQ(tree.List(), (Names{"at.log", "deep/", "deep/er/", "old.txt", "young.log"}));
}

TEST_F(EndToEndTest, AgeInMinutesKeepsTheTimeOfDay) {
    const int64_t now = testsupport::NowTicks();
    tree.File("31.log", now - 31 * TicksPerMinute);
    tree.File("29.log", now - 29 * TicksPerMinute);
    RunToEnd("30m " + tree.Path() + " *.log -MIN");
    EXPECT_EQ(tree.List(), (Names{"29.log"}));
}

TEST_F(EndToEndTest, SeveralWildcardsInOneRun) {
    tree.File("a.log", DaysAgo(30));
    tree.File("b.tmp", DaysAgo(30));
    tree.File("c.txt", DaysAgo(30));
    RunToEnd("7 " + tree.Path() + " *.tmp *.log *.log -MIN");
    EXPECT_EQ(tree.List(), (Names{"c.txt"}));
}

TEST_F(EndToEndTest, HiddenReadOnlyAndSystemAttributes) {
    tree.File("plain.log", DaysAgo(30));
    tree.File("hidden.log", DaysAgo(30));
    tree.File("readonly.log", DaysAgo(30));
    tree.File("system.log", DaysAgo(30));
    tree.File("sysdir/inside.log", DaysAgo(30));
    tree.File("hiddendir/inside.log", DaysAgo(30));
    SetAttributes("hidden.log", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes("readonly.log", FILE_ATTRIBUTE_READONLY);
    SetAttributes("system.log", FILE_ATTRIBUTE_SYSTEM);
    SetAttributes("sysdir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes("hiddendir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

    const Outcome outcome =
        RunAndRead("7 " + Quoted(tree.Path()) + " *.log",
                   {tree.Path("plain.log"), tree.Path("system.log")}, {0, 1, 2});
    // Hidden files are not reported, hidden and system folders not entered,
    // a read-only file cannot be deleted; a system file goes like any other.
    EXPECT_EQ(outcome.report, "2 files deleted");
    EXPECT_EQ(outcome.list.count, 2);
    EXPECT_EQ(outcome.list.lines[0], tree.Path("plain.log"));
    EXPECT_EQ(outcome.list.lines[1], tree.Path("system.log"));
    EXPECT_EQ(Left(), (Names{"hidden.log", "hiddendir/", "hiddendir/inside.log", "readonly.log",
                             "sysdir/", "sysdir/inside.log"}));
}

TEST_F(EndToEndTest, FileInUseWithoutDeleteSharingIsNeitherCountedNorListed) {
    tree.File("a.log", DaysAgo(30));
    tree.File("held.log", DaysAgo(30));
    tree.File("z.log", DaysAgo(30));
    HANDLE held =
        CreateFileA(tree.Path("held.log").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome outcome = RunAndRead("7 " + tree.Path() + " *.log",
                                       {tree.Path("a.log"), tree.Path("z.log")}, {0, 1, 2});
    CloseHandle(held);
    EXPECT_EQ(outcome.report, "2 files deleted");
    EXPECT_EQ(outcome.list.count, 2);
    EXPECT_EQ(outcome.list.lines[0], tree.Path("a.log"));
    EXPECT_EQ(outcome.list.lines[1], tree.Path("z.log"));
    EXPECT_EQ(Left(), (Names{"held.log"}));
}

TEST_F(EndToEndTest, EmptySwitchRemovesTheWholeEmptiedTree) {
    tree.File("a/b/c/old.log", DaysAgo(30));
    tree.File("a/old.log", DaysAgo(30));
    tree.File("old.log", DaysAgo(30));
    tree.Dir("was-empty");
    RunToEnd("7 " + tree.Path() + " *.log -EMPTY -MIN");
    EXPECT_EQ(GetFileAttributesA(tree.Path().c_str()), INVALID_FILE_ATTRIBUTES)
        << "the starting folder should be gone";
}

TEST_F(EndToEndTest, EmptySwitchKeepsFoldersThatStillHoldSomething) {
    tree.File("young/new.log", DaysAgo(0));
    tree.File("other/old.txt", DaysAgo(30));
    tree.File("hidden/h.log", DaysAgo(30));
    SetAttributes("hidden/h.log", FILE_ATTRIBUTE_HIDDEN);
    tree.Dir("system");
    SetAttributes("system", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    tree.Dir("was-empty");
    tree.File("gone/deeper/old.log", DaysAgo(30));
    RunToEnd("7 " + tree.Path() + " *.log -EMPTY -MIN");
    EXPECT_EQ(tree.List(), (Names{"hidden/", "hidden/h.log", "other/", "other/old.txt", "system/",
                                  "young/", "young/new.log"}));
}

TEST_F(EndToEndTest, WithoutEmptySwitchNoFolderIsTouched) {
    tree.File("a/b/old.log", DaysAgo(30));
    tree.Dir("was-empty");
    RunToEnd("7 " + tree.Path() + " *.log -MIN");
    EXPECT_EQ(tree.List(), (Names{"a/", "a/b/", "was-empty/"}));
}

// The list shows the first 1000 paths, then one line for the rest.
class ListLimitTest : public EndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListLimitTest, ListsAtMostAThousandPaths) {
    const int files = GetParam();
    const int64_t old = DaysAgo(30);
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.log", i);
        tree.File(name, old);
    }
    char last[32];
    std::snprintf(last, sizeof last, "f%04d.log", files - 1);
    const Outcome outcome =
        RunAndRead("7 " + tree.Path() + " *.log", {tree.Path(last)}, {0, 999, 1000, 1001});
    EXPECT_EQ(outcome.report, std::to_string(files) + " files deleted");
    EXPECT_EQ(outcome.list.count, files > 1000 ? 1001 : files);
    EXPECT_EQ(outcome.list.lines[0], tree.Path("f0000.log"));
    EXPECT_EQ(outcome.list.lines[1], tree.Path("f0999.log"));
    EXPECT_EQ(outcome.list.lines[2], files > 1000 ? "More files deleted than listed" : "");
    EXPECT_EQ(outcome.list.lines[3], "");
    EXPECT_TRUE(Left().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, ListLimitTest, ::testing::Values(1000, 1001, 1500));

TEST_F(EndToEndTest, ForwardSlashFolder) {
    tree.File("old.log", DaysAgo(30));
    tree.File("sub/old.log", DaysAgo(30));
    tree.File("young.log", DaysAgo(0));
    std::string folder = tree.Folder();
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    RunToEnd("7 " + folder + " *.log -MIN");
    EXPECT_EQ(tree.List(), (Names{"sub/", "young.log"}));
}

// A bare drive is the root of that drive. The test script maps a spare
// drive letter to a scratch folder and names it in SNIPWOOD_TEST_DRIVE.
TEST_F(EndToEndTest, BareDriveIsItsRoot) {
    const char* drive = std::getenv("SNIPWOOD_TEST_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "no spare drive named in SNIPWOOD_TEST_DRIVE";
    const std::string root = std::string(drive) + "\\";
    ASSERT_NE(GetDriveTypeA(root.c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << root;
    const auto make = [&](const std::string& name, int64_t ticks) {
        const std::string path = root + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    };
    make("snipwood-root-old.log", DaysAgo(30));
    make("snipwood-root-young.log", DaysAgo(0));
    RunToEnd(std::string("7 ") + drive + " snipwood-root-*.log -MIN");
    EXPECT_EQ(GetFileAttributesA((root + "snipwood-root-old.log").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((root + "snipwood-root-young.log").c_str()),
              INVALID_FILE_ATTRIBUTES);
    DeleteFileA((root + "snipwood-root-young.log").c_str());
}

// On Windows a name that begins with a full stop is an ordinary name.
TEST_F(EndToEndTest, DotFileIsAnOrdinaryFile) {
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine marks Linux dot-files hidden";
    tree.File(".old.log", DaysAgo(30));
    RunToEnd("7 " + tree.Path() + " *.log -MIN");
    EXPECT_TRUE(tree.List().empty());
}

} // namespace

// A GUI program has a standard error only when it is handed one, as by
// 2>file in a command window; the error lines go there.
TEST_F(EndToEndTest, ErrorLinesGoToARedirectedStandardError) {
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    RunToEnd("7 " + Quoted(tree.Path("missing")) + " *.log -MIN", errors);
    EXPECT_EQ(FileContents(errors), "snipwood: no such folder: " + tree.Folder("missing") + "\r\n");

    tree.File("plain.log", DaysAgo(30));
    RunToEnd("7 " + Quoted(tree.Path("plain.log")) + " *.log -MIN", errors);
    EXPECT_EQ(FileContents(errors), "snipwood: not a folder: " + tree.Folder("plain.log") + "\r\n");

    tree.File("run/held.log", DaysAgo(30));
    tree.File("run/readonly.log", DaysAgo(30));
    tree.File("run/old.log", DaysAgo(30));
    SetAttributes("run/readonly.log", FILE_ATTRIBUTE_READONLY);
    HANDLE held = CreateFileA(tree.Path("run/held.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunToEnd("7 " + Quoted(tree.Path("run")) + " *.log -MIN", errors);
    CloseHandle(held);
    // The file in use, with the system's reason; the read-only one stays by
    // the rules and is no error.
    const std::string written = FileContents(errors);
    const std::string start = "snipwood: cannot delete " + tree.Path("run/held.log") + ": ";
    EXPECT_EQ(written.rfind(start, 0), 0u) << written;
    EXPECT_GT(written.size(), start.size() + 2) << "no reason";
    EXPECT_EQ(written.find("\r\n"), written.size() - 2) << written;
    EXPECT_EQ(written.find("readonly"), std::string::npos) << written;
    EXPECT_EQ(Left(), (Names{"plain.log", "run/", "run/held.log", "run/readonly.log"}));

    // Without one, the program runs as ever.
    tree.File("run/again.log", DaysAgo(30));
    RunToEnd("7 " + Quoted(tree.Path("missing")) + " *.log -MIN");
    RunToEnd("7 " + Quoted(tree.Path("run")) + " *.log -MIN");
    EXPECT_FALSE(tree.Exists("run/again.log"));
}
