// End-to-end runs of Snipwood.exe on real temporary trees: the cut-off, the
// Windows attributes, files in use, "-EMPTY", the list's limit, drive roots,
// forward slashes, the error lines on a redirected standard error, names in
// any script and paths past MAX_PATH.
#include "SnipwoodProcess.h"
#include "TempTree.h"
#include "UnixSide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace winetest;
using testsupport::TempTree;
using testsupport::TicksPerDay;
using testsupport::TicksPerMillisecond;
using testsupport::Wide;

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
    // Runs the program to its end; "-MIN" spares the pause. Its exit code:
    // 0 when the run did what its rules asked, 1 when it met a failure, 2
    // when nothing could run.
    void RunToEnd(const std::string& arguments, const std::string& errorFile = "",
                  DWORD exitCode = 0) {
        SnipwoodProcess process(arguments, -1, errorFile);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_EQ(code, exitCode);
    }

    struct Outcome {
        std::string folderLabel, fileListLabel, report;
        ListBoxReading list;
    };
    // Runs the program with its window and reads the list once the files in
    // `deleted` are gone and it holds `listed` lines (as many as `deleted`
    // unless told: files go ahead of their lines), then the labels and the
    // report line. The padding goes into `padded`, the folder the run starts
    // from (the tree's root unless told); standard error into `errorFile`,
    // if given.
    Outcome RunAndRead(const std::string& arguments, const std::vector<std::string>& deleted,
                       const std::vector<int>& lines, const std::string& padded = "",
                       const std::string& errorFile = "", DWORD exitCode = 0, int listed = -1) {
        PadTree(padded.empty() ? tree.Path() : padded);
        Outcome outcome;
        SnipwoodProcess process(arguments, -1, errorFile);
        HWND form = process.WaitForMainForm();
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(WaitUntilGone(deleted));
            EXPECT_TRUE(WaitForListLines(ChildAt(form, 8, 72),
                                         listed < 0 ? static_cast<int>(deleted.size()) : listed));
            outcome.list = ReadListBox(ChildAt(form, 8, 72), lines);
            outcome.folderLabel = WindowText(ChildAt(form, 8, 8));
            outcome.fileListLabel = WindowText(ChildAt(form, 8, 24));
            outcome.report = WaitForTextEnding(ChildAt(form, 8, 240), " files deleted", 120000);
        }
        DWORD code = 12345;
        EXPECT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_EQ(code, exitCode);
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
    // The cut-off moves at midnight (UTC): a run that began just before it
    // would decide on the next day's. Two minutes are far more than a run.
    const int64_t untilMidnight = MidnightToday() + TicksPerDay - testsupport::NowTicks();
    if (untilMidnight < 2 * 60 * 1000 * TicksPerMillisecond)
        Sleep(static_cast<DWORD>(untilMidnight / TicksPerMillisecond) + 1000);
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

// The wildcards select by the name the user sees. The system's own search
// also matches the 8.3 short name it makes for a long one ("F~1.LOG" for
// f.logx), and a mask written as such a short name would find the long name
// behind it: neither may decide what is deleted.
TEST_F(EndToEndTest, WildcardsMatchTheLongNameOnly) {
    const Names names = {
        "a.log", "b.html", "f.logx", "g.log1", "keep.txt", "longfilename.logfile", "page.html"};
    for (const std::string& name : names)
        tree.File(name, DaysAgo(30));
    // The short name the system gave the longest name, as a mask of its own;
    // a system that makes none still has to leave the file.
    char shortPath[MAX_PATH];
    const DWORD length =
        GetShortPathNameA(tree.Path("longfilename.logfile").c_str(), shortPath, MAX_PATH);
    std::string shortName = "LONGFI~1.LOG";
    if (length > 0 && length < MAX_PATH) {
        const std::string path(shortPath, length);
        shortName = path.substr(path.find_last_of("\\/") + 1);
    }
    struct Case {
        std::string masks;
        Names deleted;
    };
    const Case cases[] = {
        {"*.log", {"a.log"}},
        {"*.htm", {}},
        {shortName, {}},
        {"LONGFI~1.LOG", {}},
        {"*.log *.htm *.htm?", {"a.log", "b.html", "page.html"}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : names)
            if (!tree.Exists(name))
                tree.File(name, DaysAgo(30));
        RunToEnd("7 " + tree.Path() + " " + c.masks + " -MIN");
        Names left;
        for (const std::string& name : names)
            if (std::find(c.deleted.begin(), c.deleted.end(), name) == c.deleted.end())
                left.push_back(name);
        EXPECT_EQ(tree.List(), left) << c.masks << " (short name " << shortName << ")";
    }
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
    // The refusal is a failure of the run.
    const Outcome outcome =
        RunAndRead("7 " + tree.Path() + " *.log", {tree.Path("a.log"), tree.Path("z.log")},
                   {0, 1, 2}, "", "", 1);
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
        RunAndRead("7 " + tree.Path() + " *.log", {tree.Path(last)}, {0, 999, 1000, 1001}, "", "",
                   0, files > 1000 ? 1001 : files);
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

// The test program makes and reads names through the 8-bit API as the
// program does, so it runs in the program's code page.
void ExpectUtf8CodePage() {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8))
        << "the test program runs without its UTF-8 manifest";
}

// Paths in the order of the system's own caseless comparison, asked in
// UTF-16 so that no 8-bit code page stands between.
Names InSystemOrder(Names paths) {
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Wide(a).c_str(), -1,
                              Wide(b).c_str(), -1) == CSTR_LESS_THAN;
    });
    return paths;
}

Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Cyrillic, Chinese and an emoji: no single ANSI code page holds them all,
// and the emoji is in none.
TEST_F(EndToEndTest, NamesBeyondAnyAnsiCodePageAreTrimmedAndListedAsTheyAre) {
    ExpectUtf8CodePage();
    const std::string folder = "журналы";
    const Names old = {"plain.log", "журнал-1.log", "日志.log", "😀.log"};
    const Names young = {"журнал-2.log", "新日志.log", "🙂.log"};
    for (const std::string& name : old)
        tree.File(folder + "/" + name, DaysAgo(30));
    for (const std::string& name : young)
        tree.File(folder + "/" + name, DaysAgo(0));
    // A subfolder that sorts before the padding, which the list is read during.
    tree.File(folder + "/Ärchiv/старый.log", DaysAgo(30));
    tree.File(folder + "/日志.txt", DaysAgo(30));

    Names oldPaths;
    for (const std::string& name : old)
        oldPaths.push_back(tree.Path(folder + "/" + name));
    const std::string inSubfolder = tree.Path(folder + "/Ärchiv/старый.log");
    std::vector<std::string> deleted = oldPaths;
    deleted.push_back(inSubfolder);
    const Outcome outcome = RunAndRead("7 \"" + tree.Folder(folder) + "\" *.log", deleted,
                                       {0, 1, 2, 3, 4, 5}, tree.Path(folder));

    EXPECT_EQ(outcome.folderLabel, "Delete files in:   " + tree.Folder(folder) + "   matching");
    EXPECT_EQ(outcome.report, "5 files deleted");
    // The folder's files in the system's caseless order, then its subfolder.
    const Names expected = InSystemOrder(oldPaths);
    EXPECT_EQ(outcome.list.count, 5);
    for (std::size_t line = 0; line < expected.size(); ++line)
        EXPECT_EQ(outcome.list.lines[line], expected[line]) << "line " << line;
    EXPECT_EQ(outcome.list.lines[4], inSubfolder);
    EXPECT_EQ(outcome.list.lines[5], "");

    Names left = {folder + "/", folder + "/Ärchiv/", folder + "/日志.txt"};
    for (const std::string& name : young)
        left.push_back(folder + "/" + name);
    EXPECT_EQ(Left(), Sorted(left));
}

// Letters beyond ASCII match a wildcard in either case, as the system's own
// caseless matching has it; a wildcard holding a blank is shown quoted.
TEST_F(EndToEndTest, WildcardsBeyondAsciiMatchWithoutRegardToCase) {
    ExpectUtf8CodePage();
    tree.File("ЖУРНАЛ-1.LOG", DaysAgo(30));
    tree.File("Журнал-2.log", DaysAgo(30));
    tree.File("журнал-3.log", DaysAgo(0));
    tree.File("журнал.txt", DaysAgo(30));
    tree.File("other.log", DaysAgo(30));
    tree.File("日志 1.txt", DaysAgo(30));
    const Names deleted = {tree.Path("ЖУРНАЛ-1.LOG"), tree.Path("Журнал-2.log"),
                           tree.Path("日志 1.txt")};
    const Outcome outcome =
        RunAndRead("7 " + tree.Path() + " журнал*.log \"日志 *.txt\"", deleted, {0, 1, 2, 3});
    EXPECT_EQ(outcome.fileListLabel, "журнал*.log,\"日志 *.txt\"");
    EXPECT_EQ(outcome.report, "3 files deleted");
    EXPECT_EQ(outcome.list.count, 3);
    const Names expected = InSystemOrder(deleted);
    for (std::size_t line = 0; line < expected.size(); ++line)
        EXPECT_EQ(outcome.list.lines[line], expected[line]) << "line " << line;
    EXPECT_EQ(outcome.list.lines[3], "");
    EXPECT_EQ(Left(), (Names{"other.log", "журнал-3.log", "журнал.txt"}));
}

// A tree whose paths pass MAX_PATH (260 characters): the walk reaches every
// folder through its parent's handle, by one name, so the whole tree is
// trimmed and emptied, whether or not the system takes such paths through
// the 8-bit API; the paths are only put together for the list.
TEST_F(EndToEndTest, ATreeDeeperThanMaxPath) {
    std::string chain = "chain";
    std::string reachable; // the deepest level whose file's path fits in MAX_PATH
    while (tree.Path(chain).size() <= MAX_PATH + 40) {
        if (tree.Path(chain + "/mid.log").size() < MAX_PATH)
            reachable = chain;
        chain += "/level-" + std::string(40, 'x');
    }
    tree.File(chain + "/deep.log", DaysAgo(30));
    tree.File(reachable + "/mid.log", DaysAgo(30));
    tree.File("before.log", DaysAgo(30));
    tree.File("zz-after/after.log", DaysAgo(30));

    const Names deleted = {tree.Path("before.log"), tree.Path(reachable + "/mid.log"),
                           tree.Path(chain + "/deep.log"), tree.Path("zz-after/after.log")};
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    const Outcome outcome =
        RunAndRead("7 " + tree.Path() + " *.log -EMPTY", deleted, {0, 1, 2, 3, 4}, "", errors, 0);
    EXPECT_EQ(outcome.report, "4 files deleted");
    EXPECT_EQ(outcome.list.count, 4);
    for (std::size_t line = 0; line < deleted.size(); ++line)
        EXPECT_EQ(outcome.list.lines[line], deleted[line]) << "line " << line;
    EXPECT_FALSE(tree.Exists("")) << "the emptied tree should be gone";
    EXPECT_EQ(FileContents(errors), "");
}

} // namespace

// A GUI program has a standard error only when it is handed one, as by
// 2>file in a command window; the error lines go there.
TEST_F(EndToEndTest, ErrorLinesGoToARedirectedStandardError) {
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    RunToEnd("7 " + Quoted(tree.Path("missing")) + " *.log -MIN", errors, 2);
    EXPECT_EQ(FileContents(errors), "snipwood: no such folder: " + tree.Folder("missing") + "\r\n");

    tree.File("plain.log", DaysAgo(30));
    RunToEnd("7 " + Quoted(tree.Path("plain.log")) + " *.log -MIN", errors, 2);
    EXPECT_EQ(FileContents(errors), "snipwood: not a folder: " + tree.Folder("plain.log") + "\r\n");

    tree.File("run/held.log", DaysAgo(30));
    tree.File("run/readonly.log", DaysAgo(30));
    tree.File("run/old.log", DaysAgo(30));
    SetAttributes("run/readonly.log", FILE_ATTRIBUTE_READONLY);
    HANDLE held = CreateFileA(tree.Path("run/held.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunToEnd("7 " + Quoted(tree.Path("run")) + " *.log -MIN", errors, 1);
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
    RunToEnd("7 " + Quoted(tree.Path("missing")) + " *.log -MIN", "", 2);
    RunToEnd("7 " + Quoted(tree.Path("run")) + " *.log -MIN");
    EXPECT_FALSE(tree.Exists("run/again.log"));
}

namespace {

// The exit code, the same on Windows as on Linux, from a table of command
// lines and trees. A window whose gate is closed waits for its user, who
// closes it here.
TEST_F(EndToEndTest, TheExitCodeFollowsWhatTheRunMet) {
    tree.File("old/a.log", DaysAgo(30));
    tree.File("young/a.log", DaysAgo(0));
    tree.File("kept/fixed.log", DaysAgo(30));
    SetAttributes("kept/fixed.log", FILE_ATTRIBUTE_READONLY);
    tree.File("kept/hidden.log", DaysAgo(30));
    SetAttributes("kept/hidden.log", FILE_ATTRIBUTE_HIDDEN);
    tree.File("held/in-use.log", DaysAgo(30));
    tree.File("plain.log", DaysAgo(30));
    HANDLE held = CreateFileA(tree.Path("held/in-use.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        std::string arguments;
        DWORD exitCode;
        bool waitsForItsUser;
    } cases[] = {
        {"7 " + Quoted(tree.Path("old")) + " *.log -MIN", 0, false},
        {"7 " + Quoted(tree.Path("young")) + " *.log -EMPTY -MIN", 0, false},
        {"7 " + Quoted(tree.Path("kept")) + " *.log -EMPTY -MIN", 0, false},
        {"--dry-run 7 " + Quoted(tree.Path("held")) + " *.log -MIN", 0, false},
        {"7 " + Quoted(tree.Path("held")) + " *.log -MIN", 1, false},
        {"7 " + Quoted(tree.Path("missing")) + " *.log -MIN", 2, false},
        {"7 " + Quoted(tree.Path("plain.log")) + " *.log -MIN", 2, false},
        {"abc " + Quoted(tree.Path("young")) + " *.log", 2, true},
        {"7 " + Quoted(tree.Path("young")), 2, true},
        {"--force 7 " + Quoted(tree.Path("young")) + " *.log", 2, true},
        {"--exclude sub\\*.log 7 " + Quoted(tree.Path("young")) + " *.log", 2, true},
        {"--log " + Quoted(tree.Path("missing\\run.log")) + " 7 " + Quoted(tree.Path("old")) +
             " *.log",
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        SnipwoodProcess process(c.arguments);
        if (c.waitsForItsUser) {
            HWND form = process.WaitForMainForm();
            ASSERT_NE(form, nullptr);
            PostMessageA(form, WM_CLOSE, 0, 0);
        }
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_EQ(code, c.exitCode);
    }
    CloseHandle(held);
    EXPECT_EQ(Left(), (Names{"held/", "held/in-use.log", "kept/", "kept/fixed.log",
                             "kept/hidden.log", "old/", "plain.log", "young/", "young/a.log"}));
}

// What the log's first line adds to the arguments when the options chose
// no other rules.
const std::string ByLastWrite = "; deciding by the last-write time";

std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!WholeLines(FileContents(path), lines))
        ADD_FAILURE() << "the last line is not whole: " << path;
    return lines;
}

// The text of a log line after its time, which must have the form
// 2026-12-17T03:15:00Z; "" when it has not.
std::string AfterTime(const std::string& line) {
    const std::string digits = "0123456789";
    const std::string form = "dddd-dd-ddTdd:dd:ddZ ";
    if (line.size() < form.size())
        return "";
    for (std::size_t index = 0; index < form.size(); ++index)
        if (form[index] == 'd' ? digits.find(line[index]) == std::string::npos
                               : line[index] != form[index])
            return "";
    return line.substr(form.size());
}

// The report, the seconds and the exit code.
bool IsLastLine(const std::string& text, const std::string& report, DWORD exitCode) {
    const std::string end = " seconds; exit code " + std::to_string(exitCode);
    return text.rfind(report + "; ", 0) == 0 && text.size() > report.size() + 2 + end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The log in UTF-8 with Windows line ends, every line with its UTC time:
// names beyond ASCII, a deletion refused, a folder removed.
TEST_F(EndToEndTest, TheLogRecordsTheRunInUtf8) {
    ExpectUtf8CodePage();
    tree.File("журнал/старый.log", DaysAgo(30));
    tree.File("z/held.log", DaysAgo(30));
    HANDLE held = CreateFileA(tree.Path("z/held.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TempTree logs;
    const std::string log = logs.Path("журнал.log");
    const std::string errors = logs.Path("errors.txt");
    const std::string arguments =
        "--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -EMPTY -MIN";
    RunToEnd(arguments, errors, 1);
    CloseHandle(held);

    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 5u) << FileContents(log);
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        texts.push_back(AfterTime(line));
        EXPECT_NE(texts.back(), "") << line;
    }
    for (std::size_t index = 1; index < lines.size(); ++index)
        EXPECT_GE(lines[index].substr(0, 20), lines[index - 1].substr(0, 20));
    EXPECT_EQ(texts[0], std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --log " +
                            log + " 7 " + tree.Path() + " *.log -EMPTY -MIN" + ByLastWrite);
    // z sorts before the Cyrillic name.
    const std::string error = FileContents(errors);
    ASSERT_GT(error.size(), 2u);
    EXPECT_EQ(texts[1], error.substr(0, error.size() - 2));
    EXPECT_EQ(texts[1].rfind("snipwood: cannot delete " + tree.Path("z/held.log") + ": ", 0), 0u);
    EXPECT_EQ(texts[2], "deleted " + tree.Path("журнал/старый.log"));
    EXPECT_EQ(texts[3], "removed folder " + tree.Folder("журнал"));
    EXPECT_TRUE(IsLastLine(texts[4], "1 files deleted", 1)) << texts[4];
}

// Names that Windows makes hold no control character, but an argument can:
// it is written \xHH on standard error and in the log, so that it writes no
// line of its own, while the backslash, the folder delimiter, stays as it is.
// (The system refuses such a folder's name as invalid, or finds no folder.)
TEST_F(EndToEndTest, AControlCharacterOfAnArgumentIsWrittenEscaped) {
    TempTree logs;
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    {
        SnipwoodProcess process("--log " + Quoted(log) + " 7 " + Quoted(tree.Path("no\tsuch")) +
                                    " \"a\nb*.log\" -MIN",
                                -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
        EXPECT_NE(code, 0u);
    }
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3u) << FileContents(log);
    EXPECT_EQ(AfterTime(lines[0]),
              std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --log " + log +
                  " 7 \"" + tree.Path("no\\x09such") + "\" \"a\\x0ab*.log\" -MIN" + ByLastWrite);
    const std::string error = AfterTime(lines[1]);
    EXPECT_EQ(FileContents(errors), error + "\r\n");
    EXPECT_EQ(error.rfind("snipwood: ", 0), 0u) << error;
    EXPECT_NE(error.find(" " + tree.Folder("no\\x09such")), std::string::npos) << error;
    EXPECT_EQ(error.find('\t'), std::string::npos) << error;
    EXPECT_EQ(AfterTime(lines[2]).rfind("0 files deleted; ", 0), 0u) << lines[2];
}

// The run's own log, old by a negative age as every file is then, stays
// under each of its names (a hard link in a subfolder too): the window lists
// it, and the log names it, once as kept, and the block is whole to its last
// line. A preview shows it the same.
TEST_F(EndToEndTest, ARunNeverDeletesItsOwnLog) {
    tree.File("a.log", DaysAgo(30));
    tree.File("run.log");
    // Deleted after the link is named: once it is gone, the list is whole.
    tree.File("sub/z.log", DaysAgo(30));
    ASSERT_TRUE(
        CreateHardLinkA(tree.Path("sub/link.log").c_str(), tree.Path("run.log").c_str(), nullptr));
    const std::string log = tree.Path("run.log");
    const std::string rest = " -1 " + Quoted(tree.Path()) + " *.log";
    const std::vector<std::string> kept = {"kept " + log + ": it is this run's log",
                                           "kept " + tree.Path("sub/link.log") +
                                               ": it is this run's log"};
    const auto expectBlock = [&](const std::vector<std::string>& texts, const std::string& started,
                                 const std::string& gone, const std::string& report) {
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[0], std::string("Snipwood ") + SNIPWOOD_TEST_VERSION +
                                " started: " + started + ByLastWrite);
        EXPECT_EQ(texts[1], gone + tree.Path("a.log"));
        EXPECT_EQ(texts[2], kept[0]);
        EXPECT_EQ(texts[3], kept[1]);
        EXPECT_EQ(texts[4], gone + tree.Path("sub/z.log"));
        EXPECT_TRUE(IsLastLine(texts[5], report, 0)) << texts[5];
    };
    const auto texts = [&] {
        std::vector<std::string> found;
        for (const std::string& line : LogLines(log))
            found.push_back(AfterTime(line));
        return found;
    };

    RunToEnd("--dry-run --log " + Quoted(log) + rest + " -MIN");
    expectBlock(texts(), "--dry-run --log " + log + " -1 " + tree.Path() + " *.log -MIN",
                "would delete ", "2 files would be deleted");
    EXPECT_EQ(Left(), (Names{"a.log", "run.log", "sub/", "sub/link.log", "sub/z.log"}));

    const Outcome outcome = RunAndRead("--log " + Quoted(log) + rest, {tree.Path("sub/z.log")},
                                       {0, 1, 2, 3, 4}, "", "", 0, 4);
    EXPECT_EQ(outcome.report, "2 files deleted");
    EXPECT_EQ(outcome.list.count, 4);
    EXPECT_EQ(outcome.list.lines, (std::vector<std::string>{tree.Path("a.log"), kept[0], kept[1],
                                                            tree.Path("sub/z.log"), ""}));
    EXPECT_EQ(Left(), (Names{"run.log", "sub/", "sub/link.log"}));
    const std::vector<std::string> both = texts();
    ASSERT_EQ(both.size(), 12u);
    expectBlock(std::vector<std::string>(both.begin() + 6, both.end()),
                "--log " + log + " -1 " + tree.Path() + " *.log", "deleted ", "2 files deleted");
}

// Two runs appending to one log at once: every line whole, each run's lines
// in its own order.
TEST_F(EndToEndTest, TwoRunsAppendingAtOnceNeverTearALine) {
    constexpr int Files = 400;
    TempTree second;
    for (int i = 0; i < Files; ++i) {
        tree.File("first-" + std::to_string(1000 + i) + ".log", DaysAgo(30));
        second.File("second-" + std::to_string(1000 + i) + ".log", DaysAgo(30));
    }
    TempTree logs;
    const std::string log = logs.Path("shared.log");
    {
        SnipwoodProcess one("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -MIN");
        SnipwoodProcess other("--log " + Quoted(log) + " 7 " + Quoted(second.Path()) +
                              " *.log -MIN");
        DWORD code = 12345;
        ASSERT_TRUE(one.WaitForExit(120000, code));
        EXPECT_EQ(code, 0u);
        ASSERT_TRUE(other.WaitForExit(120000, code));
        EXPECT_EQ(code, 0u);
    }
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 2 * (Files + 2u));
    int ofOne = 0, ofOther = 0, lastLines = 0;
    for (const std::string& line : lines) {
        const std::string text = AfterTime(line);
        EXPECT_NE(text, "") << line;
        if (text.rfind("deleted " + tree.Folder() + "first-", 0) == 0) {
            EXPECT_EQ(text,
                      "deleted " + tree.Path("first-" + std::to_string(1000 + ofOne) + ".log"));
            ++ofOne;
        } else if (text.rfind("deleted " + second.Folder() + "second-", 0) == 0) {
            EXPECT_EQ(text, "deleted " +
                                second.Path("second-" + std::to_string(1000 + ofOther) + ".log"));
            ++ofOther;
        } else if (IsLastLine(text, std::to_string(Files) + " files deleted", 0)) {
            ++lastLines;
        } else {
            EXPECT_EQ(
                text.rfind(std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: ", 0), 0u)
                << text;
        }
    }
    EXPECT_EQ(ofOne, Files);
    EXPECT_EQ(ofOther, Files);
    EXPECT_EQ(lastLines, 2);
}

// The Unix path of a folder of a test's tree, quoted for the shell.
std::string QuotedUnixPath(const std::string& path) {
    return "'" + testsupport::UnixNameOf(path) + "'";
}

// The paths that the "deleted" lines of a log name.
std::vector<std::string> DeletedIn(const std::string& log) {
    std::vector<std::string> deleted;
    for (const std::string& line : LogLines(log)) {
        const std::string text = AfterTime(line);
        if (text.rfind("deleted ", 0) == 0)
            deleted.push_back(text.substr(8));
    }
    return deleted;
}

// A folder made immutable on the Unix side: Wine takes each deletion and
// removal in it and refuses the unlink only when the handle closes, saying
// nothing. What stays is refused, and each refusal is an error line.
TEST_F(EndToEndTest, ADeletionOrRemovalRefusedWhenItsHandleClosesIsAnError) {
    if (!testsupport::UnderWine())
        GTEST_SKIP() << "no Unix side (Windows)";
    tree.File("sealed/old.log", DaysAgo(30));
    tree.Dir("sealed/empty");
    tree.File("open/old.log", DaysAgo(30));
    const std::string sealedFolder = QuotedUnixPath(tree.Path("sealed"));
    testsupport::UnixChange sealed("chattr +i " + sealedFolder, "chattr -i " + sealedFolder);
    if (!sealed.Made())
        GTEST_SKIP() << "the file system here makes no folder immutable (chattr +i)";
    TempTree logs;
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    RunToEnd("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -EMPTY -MIN", errors,
             1);
    const std::string written = FileContents(errors);
    const std::string deletion = "snipwood: cannot delete " + tree.Path("sealed/old.log") + ": ";
    const std::string removal =
        "snipwood: cannot remove folder " + tree.Folder("sealed/empty") + ": ";
    EXPECT_EQ(written.rfind(deletion, 0), 0u) << written;
    EXPECT_NE(written.find("\r\n" + removal), std::string::npos) << written;
    EXPECT_EQ(DeletedIn(log), Names{tree.Path("open/old.log")});
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsLastLine(AfterTime(lines.back()), "1 files deleted", 1)) << lines.back();
    EXPECT_EQ(Left(), (Names{"sealed/", "sealed/empty/", "sealed/old.log"}));
}

// A file that another program holds open, sharing it for deletion: the
// system takes the deletion, so it is done and on record; the file goes
// with the holder's last handle.
TEST_F(EndToEndTest, AFileHeldOpenWithDeleteSharingIsDeletedAndRecorded) {
    tree.File("held.log", DaysAgo(30));
    tree.File("plain.log", DaysAgo(30));
    HANDLE held = CreateFileA(tree.Path("held.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TempTree logs;
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    RunToEnd("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -MIN", errors);
    CloseHandle(held);
    EXPECT_EQ(FileContents(errors), "");
    EXPECT_EQ(DeletedIn(log), (Names{tree.Path("held.log"), tree.Path("plain.log")}));
    EXPECT_EQ(Left(), Names{});
}

// Two runs at once over the same old files: each file goes once, and every
// file that went is named in one log at least; no log names one that stayed.
// Under Wine, where a deletion is told from a refusal by looks after the
// close, another run's look at the same file that lasts past them (a run
// held up by a busy machine) can make a deletion that the other run then
// carries out read as refused: such a "cannot delete" line, with exit code
// 1, is allowed only for a file that the other log names as deleted.
TEST_F(EndToEndTest, TwoRunsOverTheSameTreeRecordEveryDeletion) {
    constexpr int Files = 3000;
    std::vector<std::string> paths;
    for (int i = 0; i < Files; ++i) {
        const std::string name = "f-" + std::to_string(10000 + i) + ".log";
        tree.File(name, DaysAgo(30));
        paths.push_back(tree.Path(name));
    }
    TempTree logs;
    const std::string firstLog = logs.Path("first.log");
    const std::string secondLog = logs.Path("second.log");
    {
        SnipwoodProcess one("--log " + Quoted(firstLog) + " 7 " + Quoted(tree.Path()) +
                            " *.log -MIN");
        SnipwoodProcess other("--log " + Quoted(secondLog) + " 7 " + Quoted(tree.Path()) +
                              " *.log -MIN");
        DWORD code = 12345;
        ASSERT_TRUE(one.WaitForExit(240000, code));
        EXPECT_LE(code, 1u);
        ASSERT_TRUE(other.WaitForExit(240000, code));
        EXPECT_LE(code, 1u);
    }
    const std::vector<std::string> first = DeletedIn(firstLog);
    const std::vector<std::string> second = DeletedIn(secondLog);
    const auto refusedIn = [](const std::string& log) {
        std::vector<std::string> refused;
        for (const std::string& line : LogLines(log)) {
            const std::string text = AfterTime(line);
            const std::string head = "snipwood: cannot delete ";
            if (text.rfind("snipwood: ", 0) != 0)
                continue;
            EXPECT_EQ(text.rfind(head, 0), 0u) << text;
            refused.push_back(text.substr(head.size(), text.rfind(": ") - head.size()));
        }
        return refused;
    };
    for (const std::string& path : refusedIn(firstLog))
        EXPECT_NE(std::find(second.begin(), second.end(), path), second.end()) << path;
    for (const std::string& path : refusedIn(secondLog))
        EXPECT_NE(std::find(first.begin(), first.end(), path), first.end()) << path;
    std::vector<std::string> named = first;
    named.insert(named.end(), second.begin(), second.end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    int unrecorded = 0, namedButThere = 0;
    for (const std::string& path : paths) {
        const bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool isNamed = std::binary_search(named.begin(), named.end(), path);
        if (!there && !isNamed && ++unrecorded <= 3)
            ADD_FAILURE() << "deleted but named in neither log: " << path;
        if (there && isNamed && ++namedButThere <= 3)
            ADD_FAILURE() << "named as deleted but still there: " << path;
    }
    EXPECT_EQ(unrecorded, 0);
    EXPECT_EQ(namedButThere, 0);
    EXPECT_EQ(Left(), Names{});
    EXPECT_EQ(named.size(), static_cast<std::size_t>(Files));
}

// -EMPTY over read-only folders (under Wine: folders without write
// permission, which it shows as read-only): one that still holds a young
// file stays, and so does an empty one, by the rules; neither is an error.
TEST_F(EndToEndTest, EmptySwitchKeepsReadOnlyFoldersWithoutAnError) {
    tree.File("archive/young.log", DaysAgo(0));
    tree.File("archive/old.log", DaysAgo(30));
    tree.Dir("sealed");
    tree.File("gone/old.log", DaysAgo(30));
    std::vector<std::unique_ptr<testsupport::UnixChange>> changes;
    for (const char* folder : {"archive", "sealed"}) {
        if (testsupport::UnderWine()) {
            const std::string unixFolder = QuotedUnixPath(tree.Path(folder));
            changes.push_back(std::make_unique<testsupport::UnixChange>("chmod 555 " + unixFolder,
                                                                        "chmod 755 " + unixFolder));
            ASSERT_TRUE(changes.back()->Made());
        } else {
            SetAttributes(folder, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
        }
    }
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    RunToEnd("7 " + Quoted(tree.Path()) + " *.log -EMPTY -MIN", errors);
    EXPECT_EQ(FileContents(errors), "");
    EXPECT_EQ(Left(), (Names{"archive/", "archive/young.log", "sealed/"}));
    if (!testsupport::UnderWine())
        for (const char* folder : {"archive", "sealed"})
            tree.SetReadOnly(folder, false);
}

// A drive letter that names no drive here, for a log on a missing drive.
std::string MissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if ((drives & (1u << (letter - 'A'))) == 0)
            return std::string(1, letter) + ":";
    return "";
}

// A line that runs nothing, with -MIN last, ends by itself with exit code 2:
// its reason on standard error and, where the line names a log that can be
// written, in that log between its first and its last line. Under the Task
// Scheduler a program that waited would keep the task running and the next
// start from coming.
TEST_F(EndToEndTest, ALineThatRunsNothingEndsByItselfWithMin) {
    tree.File("old/a.log", DaysAgo(30));
    const std::string drive = MissingDrive();
    ASSERT_NE(drive, "");
    TempTree logs;
    const std::string log = logs.Path("run.log");
    const std::string folder = Quoted(tree.Path("old"));
    const std::string lacks =
        "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
        "wildcard; run Snipwood without arguments to see the usage.";
    auto refused = [](const std::string& reason) {
        return "snipwood: " + reason + ": nothing was run; snipwood --help lists the options";
    };
    struct Case {
        std::string arguments;
        std::string errorLine; // what standard error begins with
        bool logged;
    } cases[] = {
        {"--bogus 7 " + folder + " *.log -MIN", refused("unknown option --bogus"), false},
        {"--bogus --log " + Quoted(log) + " 7 " + folder + " *.log -min",
         refused("unknown option --bogus"), true},
        {"--log " + Quoted(log) + " --exclude a\\b 7 " + folder + " *.log -MIN",
         refused("--exclude a\\b: a pattern matches names within a folder and holds no folder "
                 "delimiter"),
         true},
        {"--log " + Quoted(log) + " --log " + Quoted(logs.Path("other.log")) + " 7 " + folder +
             " *.log -MIN",
         refused("--log given twice"), true},
        {"--log " + drive + "\\missing\\run.log 7 " + folder + " *.log -MIN",
         "snipwood: cannot write the log " + drive + "\\missing\\run.log", false},
        {"--log " + Quoted(log) + " abc " + folder + " *.log -MIN", lacks, true},
        {"--log " + Quoted(log) + " 0M " + folder + " *.log -MIN", lacks, true},
        {"--log " + Quoted(log) + " 7d " + folder + " *.log -EMPTY -MIN", lacks, true},
        {"--log " + Quoted(log) + " 7 " + folder + " -MIN", lacks, true},
        {"--log " + Quoted(log) + " 7 " + folder + " *.log --dry-run -MIN",
         "snipwood: options go in front of the age: --dry-run", true},
        {"--log --dry-run 7 " + folder + " *.log -MIN",
         refused("--log needs a file name, not the option --dry-run"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        DeleteFileA(log.c_str());
        const std::string errors = logs.Path("errors.txt");
        SnipwoodProcess process(c.arguments, -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(30000, code)) << "the program waits for nobody";
        EXPECT_EQ(code, 2u);
        const std::string error = FileContents(errors);
        EXPECT_EQ(error.rfind(c.errorLine, 0), 0u) << error;
        ASSERT_GT(error.size(), 2u);
        EXPECT_EQ(error.find("\r\n"), error.size() - 2) << error;
        if (!c.logged) {
            EXPECT_EQ(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);
            continue;
        }
        const std::vector<std::string> lines = LogLines(log);
        ASSERT_EQ(lines.size(), 3u) << FileContents(log);
        EXPECT_EQ(AfterTime(lines[0]).rfind(
                      std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: ", 0),
                  0u)
            << lines[0];
        EXPECT_EQ(AfterTime(lines[1]) + "\r\n", error);
        EXPECT_TRUE(IsLastLine(AfterTime(lines[2]), "nothing was run", 2)) << lines[2];
    }
    EXPECT_EQ(GetFileAttributesA(logs.Path("other.log").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(tree.Exists("old/a.log"));
}

// A window station that nobody sees, as a service's or a task's that runs
// whether its user is logged on or not: a window whose run cannot start
// ends by itself there, also without -MIN, and says why on standard error.
TEST_F(EndToEndTest, ALineThatRunsNothingEndsByItselfWhereNobodySeesIt) {
    tree.File("old/a.log", DaysAgo(30));
    HWINSTA unseen = CreateWindowStationA("SnipwoodUnseen", 0, WINSTA_ALL_ACCESS, nullptr);
    ASSERT_NE(unseen, nullptr) << GetLastError();
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE error = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(error, INVALID_HANDLE_VALUE);
    std::string line = "\"" + SnipwoodPath() + "\" abc " + Quoted(tree.Path("old")) + " *.log";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    char desktop[] = "SnipwoodUnseen\\Default";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &info));
    CloseHandle(error);
    const bool ended = WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 12345;
    GetExitCodeProcess(info.hProcess, &code);
    if (!ended)
        TerminateProcess(info.hProcess, 99);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseWindowStation(unseen);
    EXPECT_TRUE(ended) << "the program waits for nobody";
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(FileContents(errors),
              "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
              "wildcard; run Snipwood without arguments to see the usage.\r\n");
    EXPECT_TRUE(tree.Exists("old/a.log"));
}

// A start folder spelled with "." or ".." components or doubled delimiters
// is walked and removed by its plain form, which the window shows.
TEST_F(EndToEndTest, AStartFolderSpelledWithDotsIsMadePlain) {
    for (const std::string spelling :
         {"start\\.", "start\\.\\", "start\\\\", "start\\sub\\..", "start/./sub/../"}) {
        SCOPED_TRACE(spelling);
        tree.File("start/old.log", DaysAgo(30));
        tree.File("start/sub/old.log", DaysAgo(30));
        TempTree logs;
        const std::string errors = logs.Path("errors.txt");
        RunToEnd("7 " + Quoted(tree.Folder() + spelling) + " *.log -EMPTY -MIN", errors);
        EXPECT_EQ(FileContents(errors), "");
        EXPECT_EQ(Left(), Names{});
    }
    tree.File("start/old.log", DaysAgo(30));
    tree.File("start/young.log", DaysAgo(0));
    const Outcome outcome = RunAndRead("7 " + Quoted(tree.Folder() + "start\\.") + " *.log",
                                       {tree.Path("start/old.log")}, {0}, tree.Path("start"));
    EXPECT_EQ(outcome.folderLabel, "Delete files in:   " + tree.Folder("start") + "   matching");
    ASSERT_EQ(outcome.list.lines.size(), 1u);
    EXPECT_EQ(outcome.list.lines[0], tree.Path("start/old.log"));
}

// A log that ends in a torn line (an earlier run's, or another writer's):
// the next block starts on a line of its own, and a log that ends whole gets
// no empty line.
TEST_F(EndToEndTest, ARunStartsItsLogBlockOnALineOfItsOwn) {
    TempTree logs;
    const std::string torn = "2026-12-17T03:15:00Z deleted C:\\srv";
    logs.File("run.log", torn);
    const std::string log = logs.Path("run.log");
    tree.File("old.log", DaysAgo(30));
    RunToEnd("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -MIN");
    tree.File("old.log", DaysAgo(30));
    RunToEnd("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " *.log -MIN");
    const std::string text = FileContents(log);
    ASSERT_EQ(text.compare(0, torn.size() + 2, torn + "\r\n"), 0) << text;
    std::vector<std::string> texts;
    for (const std::string& line : LogLines(logs.Path("run.log")))
        texts.push_back(AfterTime(line));
    ASSERT_EQ(texts.size(), 7u) << text;
    EXPECT_EQ(texts[0], "deleted C:\\srv");
    for (const std::size_t start : {1u, 4u}) {
        EXPECT_EQ(
            texts[start].rfind(std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: ", 0),
            0u)
            << texts[start];
        EXPECT_EQ(texts[start + 1], "deleted " + tree.Path("old.log"));
    }
}

// Exclusions on Windows: a file pattern, a folder pattern with -EMPTY, a
// pattern of the start folder's own name, caseless beyond ASCII as the
// masks; a pattern with either delimiter is refused.
TEST_F(EndToEndTest, ExclusionsKeepWhatTheyNameAndOnlyThat) {
    ExpectUtf8CodePage();
    tree.File("start/a.log", DaysAgo(30));
    tree.File("start/a-KEEP.log", DaysAgo(30));
    tree.File("start/Архив/b.log", DaysAgo(30));
    tree.Dir("start/Архив/empty");
    tree.File("start/sub/c.log", DaysAgo(30));
    tree.File("start/sub/start/d.log", DaysAgo(30));
    RunToEnd("--exclude *-keep.log --exclude АРХИВ --exclude start 7 " +
             Quoted(tree.Path("start")) + " *.log -EMPTY -MIN");
    EXPECT_EQ(Left(), Sorted({"start/", "start/a-KEEP.log", "start/sub/", "start/sub/start/",
                              "start/sub/start/d.log", "start/Архив/", "start/Архив/b.log",
                              "start/Архив/empty/"}));

    for (const std::string pattern : {"sub\\*.log", "sub/*.log"}) {
        SCOPED_TRACE(pattern);
        TempTree logs;
        const std::string errors = logs.Path("errors.txt");
        SnipwoodProcess process(
            "--exclude " + pattern + " 7 " + Quoted(tree.Path("start")) + " *.log", -1, errors);
        HWND form = process.WaitForMainForm();
        ASSERT_NE(form, nullptr);
        PostMessageA(form, WM_CLOSE, 0, 0);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(120000, code));
        EXPECT_EQ(code, 2u);
        EXPECT_EQ(FileContents(errors),
                  "snipwood: --exclude " + pattern +
                      ": a pattern matches names within a folder and holds no folder delimiter: "
                      "nothing was run; snipwood --help lists the options\r\n");
    }
    EXPECT_TRUE(tree.Exists("start/a-KEEP.log"));
}

// One of a file's times as the system gives it, in FILETIME ticks; 0 when
// it cannot be read.
enum class FileTime { Created, Accessed, Written };
int64_t TicksOf(const std::string& path, FileTime which) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    const FILETIME time = which == FileTime::Created    ? data.ftCreationTime
                          : which == FileTime::Accessed ? data.ftLastAccessTime
                                                        : data.ftLastWriteTime;
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

// Sets a file's creation or last-access time, the others left as they are.
void SetTicks(const std::string& path, FileTime which, int64_t ticks) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    const BOOL set = SetFileTime(file, which == FileTime::Created ? &time : nullptr,
                                 which == FileTime::Accessed ? &time : nullptr, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(set) << path;
}

// A file restored from an archive: its creation time set far back, its
// last-write time today. It stays by the last-write time and goes by its
// creation time; a file copied in today, written long ago, the other way
// round.
TEST_F(EndToEndTest, TheCreationTimeDecidesWhenAskedFor) {
    tree.File("restored.log", DaysAgo(0));
    SetTicks(tree.Path("restored.log"), FileTime::Created, DaysAgo(30));
    // Wine 8 keeps no creation time of its own on a Unix file system: it
    // gives the last-write time in its place and drops the one set here.
    if (TicksOf(tree.Path("restored.log"), FileTime::Created) > DaysAgo(29))
        GTEST_SKIP() << "the file system keeps no creation time set with SetFileTime";
    tree.File("copied.log", DaysAgo(30));
    if (TicksOf(tree.Path("copied.log"), FileTime::Created) < DaysAgo(1))
        GTEST_SKIP() << "the file system gives the last-write time as the creation time";
    RunToEnd("7 " + Quoted(tree.Path()) + " *.log -MIN");
    EXPECT_EQ(tree.List(), Names{"restored.log"});

    tree.File("copied.log", DaysAgo(30));
    RunToEnd("--time created 7 " + Quoted(tree.Path()) + " *.log -MIN");
    EXPECT_EQ(tree.List(), Names{"copied.log"});
}

// By the creation time as the system gives it: a file made now and written
// long ago stays where the system keeps its creation time, and goes where it
// gives the last-write time in its place (Wine 8 on a Unix file system).
// The log records the rule.
TEST_F(EndToEndTest, TheCreationTimeThatTheSystemGivesDecides) {
    tree.File("copied.log", DaysAgo(30));
    tree.File("sub/young.log", DaysAgo(0));
    const bool kept = TicksOf(tree.Path("copied.log"), FileTime::Created) > DaysAgo(1);
    TempTree logs;
    const std::string log = logs.Path("run.log");
    RunToEnd("--log " + Quoted(log) + " --time created 7 " + Quoted(tree.Path()) + " *.log -MIN");
    EXPECT_EQ(tree.List(), kept ? (Names{"copied.log", "sub/", "sub/young.log"})
                                : (Names{"sub/", "sub/young.log"}));
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), kept ? 2u : 3u) << FileContents(log);
    EXPECT_EQ(AfterTime(lines[0]), std::string("Snipwood ") + SNIPWOOD_TEST_VERSION +
                                       " started: --log " + log + " --time created 7 " +
                                       tree.Path() + " *.log -MIN; deciding by the creation time");
    if (!kept) {
        EXPECT_EQ(AfterTime(lines[1]), "deleted " + tree.Path("copied.log"));
    }
    EXPECT_TRUE(
        IsLastLine(AfterTime(lines.back()), kept ? "0 files deleted" : "1 files deleted", 0))
        << lines.back();
}

// By the last-access time a file read lately stays, however long ago it was
// written, and one not read for long goes, however new its last write.
TEST_F(EndToEndTest, TheLastAccessTimeDecidesWhenAskedFor) {
    tree.File("read.log", DaysAgo(30));
    SetTicks(tree.Path("read.log"), FileTime::Accessed, DaysAgo(0));
    tree.File("unread.log", DaysAgo(0));
    SetTicks(tree.Path("unread.log"), FileTime::Accessed, DaysAgo(30));
    ASSERT_LT(TicksOf(tree.Path("unread.log"), FileTime::Accessed), DaysAgo(29));
    RunToEnd("--time accessed 7 " + Quoted(tree.Path()) + " *.log -MIN");
    EXPECT_EQ(tree.List(), Names{"read.log"});
}

// Ten old backups and a subfolder decided on its own: the newest three of
// each stay, equal times ranked by the names' order. A preview with a log
// names exactly what the run then deletes.
TEST_F(EndToEndTest, TheNewestOfEachFolderStay) {
    for (int night = 1; night <= 10; ++night)
        tree.File("b" + std::string(night < 10 ? "0" : "") + std::to_string(night) + ".bak",
                  DaysAgo(40 - night));
    // One time for all four: they tie.
    const int64_t tied = DaysAgo(50);
    for (const char* name : {"same/c.bak", "same/a.bak", "same/d.bak", "same/b.bak"})
        tree.File(name, tied);
    const Names deleted = {"b01.bak", "b02.bak", "b03.bak", "b04.bak",
                           "b05.bak", "b06.bak", "b07.bak", "same/d.bak"};
    const Names all = tree.List();

    TempTree logs;
    const std::string log = logs.Path("preview.log");
    RunToEnd("--dry-run --log " + Quoted(log) + " --keep-newest 3 7 " + Quoted(tree.Path()) +
             " *.bak -MIN");
    EXPECT_EQ(tree.List(), all);
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), deleted.size() + 2) << FileContents(log);
    EXPECT_EQ(AfterTime(lines[0]),
              std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --dry-run --log " +
                  log + " --keep-newest 3 7 " + tree.Path() +
                  " *.bak -MIN; deciding by the last-write time; keeping the newest 3 of each "
                  "folder");
    for (std::size_t index = 0; index < deleted.size(); ++index)
        EXPECT_EQ(AfterTime(lines[index + 1]), "would delete " + tree.Path(deleted[index]));
    EXPECT_TRUE(IsLastLine(AfterTime(lines.back()), "8 files would be deleted", 0)) << lines.back();

    RunToEnd("--keep-newest 3 7 " + Quoted(tree.Path()) + " *.bak -MIN");
    EXPECT_EQ(tree.List(), (Names{"b08.bak", "b09.bak", "b10.bak", "same/", "same/a.bak",
                                  "same/b.bak", "same/c.bak"}));
}

} // namespace
