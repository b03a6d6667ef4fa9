// The folder walk on Windows, in what only its Windows implementation shows
// (FolderWalkTest.cpp holds what both systems share): names beyond the 8-bit
// API (past its 259 bytes, outside the code page), long names only, what a
// listing gives at once, a look that stands in no one's way, the start
// folder in each form a user writes it, names that say more than one entry,
// chains past MAX_PATH, System32 for a 32-bit program, and under Wine a
// folder swapped for a Unix link. Wine shows a Unix symbolic link as no
// reparse point and follows it, deleting through it at its target: the one
// link made here leads to an empty folder of no value, and goes from the
// Unix side.
#include "FolderWalk.h"
#include "TempTree.h"
#include "UnixSide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempTree;
using testsupport::UnderWine;

struct Listed {
    walk::Name name;
    walk::EntryKind kind;
    walk::Identity identity;
    bool detailed;
    uint32_t attributes;
    uint64_t size;
    int64_t lastWrite;
    int64_t creation;
    int64_t lastAccess;
};

int64_t TicksOf(const FILETIME& time) {
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

FILETIME TimeOf(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffff);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

void Collect(void* context, const walk::ListedEntry& entry) {
    static_cast<std::vector<Listed>*>(context)->push_back(
        {walk::Name(entry.name), entry.kind, entry.identity, entry.detailed, entry.attributes,
         entry.size, TicksOf(entry.lastWrite), TicksOf(entry.creation), TicksOf(entry.lastAccess)});
}

std::vector<Listed> ListOf(const walk::HeldFolder& folder) {
    std::vector<Listed> entries;
    EXPECT_EQ(walk::ListFolder(folder, Collect, &entries), 0u);
    return entries;
}

const Listed* Find(const std::vector<Listed>& entries, const walk::Name& name) {
    for (const Listed& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

fs::path FsOf(const std::string& path) {
    return testsupport::FsPath(path);
}

void MakeFile(const fs::path& path, const std::string& content = "") {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_TRUE(fs::exists(path)) << path;
}

// Names that the 8-bit directory search cannot hand over or cannot be given:
// each is listed by its UTF-16 name, looked at and deleted like any other.
struct NameCase {
    const char* label;
    std::wstring name;
};

class NameBeyondTheEightBitApi : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameBeyondTheEightBitApi, IsListedLookedAtAndDeleted) {
    const std::wstring& name = GetParam().name;
    TempTree tree;
    const fs::path file = FsOf(tree.Path()) / name;
    const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE && UnderWine())
        GTEST_SKIP() << "the Unix file system under Wine holds no such name (255 bytes at "
                        "most, in UTF-8): error "
                     << GetLastError();
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(made, "12345", 5, &written, nullptr);
    CloseHandle(made);
    MakeFile(FsOf(tree.Path()) / L"beside.txt");

    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const std::vector<Listed> entries = ListOf(start);
    const Listed* listed = Find(entries, name);
    ASSERT_NE(listed, nullptr) << "listed with its whole UTF-16 name";
    EXPECT_EQ(listed->kind, walk::EntryKind::File);
    EXPECT_EQ(listed->size, 5u);

    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, name, look), 0u);
    EXPECT_EQ(look.size, 5u);
    EXPECT_EQ(walk::DeleteLookedFile(start, name, std::move(look)), 0u);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(FsOf(tree.Path()) / L"beside.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    FolderWalkWindows, NameBeyondTheEightBitApi,
    ::testing::Values(
        // 200 characters, 400 bytes in UTF-8: past WIN32_FIND_DATAA's 259.
        NameCase{"PastTheFindDataOfTheEightBitApi", std::wstring(200, L'\u00E9') + L".log"},
        // 255 bytes in UTF-8, the most a Unix name holds: under Wine the
        // longest there is.
        NameCase{"TheLongestUnixName", std::wstring(85, L'\u96EA')},
        // Han, Cyrillic and Greek: no single ANSI code page holds all three.
        NameCase{"OutsideAnyOneAnsiCodePage", L"\u96EA\u0436\u03A9.log"},
        // A character beyond the Basic Multilingual Plane: a surrogate pair.
        NameCase{"BeyondTheBasicPlane", L"tree\U0001F332.log"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(FolderWalkWindows, ShownNameAndNameFromShownGoThroughTheCodePage) {
    const std::wstring name = L"caf\u00E9.txt";
    // What the program's 8-bit calls take: the code page of the process.
    const int count = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string expected(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), expected.data(),
                        count, nullptr, nullptr);
    EXPECT_EQ(walk::ShownName(name), expected);
    EXPECT_EQ(walk::NameFromShown(expected), name);
    EXPECT_EQ(walk::ShownName(L""), "");
    EXPECT_EQ(walk::NameFromShown(""), L"");
}

TEST(FolderWalkWindows, ListsLongNamesOnlyNeverTheShortOnes) {
    TempTree tree;
    const std::vector<std::wstring> names = {L"a.log",     L"f.logx",
                                             L"g.log1",    L"longfilename.logfile",
                                             L"page.html", L"Mixed Case Folder"};
    for (size_t index = 0; index + 1 < names.size(); ++index)
        MakeFile(FsOf(tree.Path()) / names[index]);
    fs::create_directory(FsOf(tree.Path()) / names.back());

    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    std::vector<std::wstring> listed;
    for (const Listed& entry : ListOf(start))
        listed.push_back(entry.name);
    std::sort(listed.begin(), listed.end());
    std::vector<std::wstring> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << "no 8.3 name (LONGFI~1.LOG) among them";
}

TEST(FolderWalkWindows, ListingGivesAttributesSizeAndTheThreeTimesWithoutAFurtherCall) {
    TempTree tree;
    tree.File("hidden.dat", "abcdefgh");
    tree.SetAttributes("hidden.dat", FILE_ATTRIBUTE_HIDDEN);
    const int64_t written = testsupport::FileTicks(2020, 2, 29, 12, 30, 15, 250);
    const int64_t created = testsupport::FileTicks(2001, 3, 4, 5, 6, 7);
    const int64_t accessed = testsupport::FileTicks(2011, 7, 8, 9, 10, 11);
    {
        const HANDLE file = CreateFileA(tree.Path("hidden.dat").c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME creation = TimeOf(created), lastAccess = TimeOf(accessed),
                       lastWrite = TimeOf(written);
        EXPECT_TRUE(SetFileTime(file, &creation, &lastAccess, &lastWrite));
        CloseHandle(file);
    }
    tree.Dir("folder");

    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const std::vector<Listed> entries = ListOf(start);
    const Listed* file = Find(entries, L"hidden.dat");
    const Listed* folder = Find(entries, L"folder");
    ASSERT_TRUE(file && folder);
    EXPECT_TRUE(file->detailed);
    EXPECT_NE(file->attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(file->size, 8u);
    EXPECT_EQ(file->lastWrite, written);
    // Wine gives the last-write time for the creation time, which it does
    // not keep.
    EXPECT_EQ(file->creation, UnderWine() ? written : created);
    EXPECT_EQ(file->lastAccess, accessed);
    EXPECT_EQ(folder->kind, walk::EntryKind::Folder);
    EXPECT_NE(folder->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(folder->identity.volume, start.Id().volume);
}

// A program that holds a file open without letting others delete it (as the
// C runtime's fopen does) does not stop the look, and is not stopped by it;
// the deletion is refused as DeleteFile refuses it.
TEST(FolderWalkWindows, ALookStandsInNoOnesWayAndTheDeletionWaitsItsTurn) {
    TempTree tree;
    tree.File("busy.log", "in use");
    const std::wstring path = (FsOf(tree.Path()) / L"busy.log").native();
    const DWORD shareButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, shareButDelete, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, L"busy.log", look), 0u);
    EXPECT_EQ(look.size, 6u);
    const HANDLE second =
        CreateFileW(path.c_str(), GENERIC_READ, shareButDelete, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE)
        << "the look lets others open the file " << GetLastError();
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
    EXPECT_EQ(walk::DeleteLookedFile(start, L"busy.log", std::move(look)),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    EXPECT_TRUE(tree.Exists("busy.log"));
}

// A program that holds a file open and shares it for deletion does not stop
// it: the deletion is accepted, and done (the name goes at once where the
// system has POSIX semantics, else with the holder's last handle).
TEST(FolderWalkWindows, AFileHeldOpenWithDeleteSharingIsDeletedAndGoesWithItsHolder) {
    TempTree tree;
    tree.File("held.log", "in use");
    const std::wstring path = (FsOf(tree.Path()) / L"held.log").native();
    const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, L"held.log", look), 0u);
    EXPECT_EQ(walk::DeleteLookedFile(start, L"held.log", std::move(look)), 0u);
    CloseHandle(holder);
    EXPECT_FALSE(tree.Exists("held.log"));
}

// The Unix path of a folder of a test's tree, quoted for the shell; "" off
// Wine.
std::string QuotedUnixPath(const std::string& path) {
    const std::string unixPath = testsupport::UnixNameOf(path);
    return unixPath.empty() ? "" : "'" + unixPath + "'";
}

// A folder made immutable on the Unix side: Wine takes the deletion of a file
// in it, and of an empty folder in it, and refuses the unlink only when the
// handle closes, saying nothing. What is still there afterwards, the same
// object, with no deletion pending and no one else holding it, was refused.
TEST(FolderWalkWindows, UnderWineADeletionRefusedWhenItsHandleClosesIsRefused) {
    TempTree tree;
    tree.File("sealed/old.log", "kept");
    tree.Dir("sealed/empty");
    const std::string sealedFolder = QuotedUnixPath(tree.Path("sealed"));
    if (sealedFolder.empty())
        GTEST_SKIP() << "no Unix side (Windows)";
    testsupport::UnixChange sealed("chattr +i " + sealedFolder, "chattr -i " + sealedFolder);
    if (!sealed.Made())
        GTEST_SKIP() << "the file system here makes no folder immutable (chattr +i)";
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const Listed* listed = Find(ListOf(start), L"sealed");
    ASSERT_NE(listed, nullptr);
    walk::HeldFolder folder;
    ASSERT_EQ(walk::EnterFolder(start, L"sealed", listed->identity, folder), 0u);
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(folder, L"old.log", look), 0u);
    EXPECT_EQ(walk::DeleteLookedFile(folder, L"old.log", std::move(look)),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const Listed* empty = Find(ListOf(folder), L"empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(walk::RemoveFolder(folder, L"empty", empty->identity),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(tree.Exists("sealed/old.log"));
    EXPECT_TRUE(tree.Exists("sealed/empty"));
}

// A read-only folder (under Wine a folder without write permission, which
// it shows as read-only): one that holds something is told as not empty
// before its mode counts, and an empty one stays, kept for its mode.
TEST(FolderWalkWindows, AReadOnlyFolderIsToldNotEmptyBeforeItsModeCounts) {
    TempTree tree;
    tree.File("archive/young.log");
    tree.Dir("sealed");
    std::vector<std::unique_ptr<testsupport::UnixChange>> changes;
    for (const char* folder : {"archive", "sealed"}) {
        if (UnderWine()) {
            const std::string unixFolder = QuotedUnixPath(tree.Path(folder));
            changes.push_back(std::make_unique<testsupport::UnixChange>("chmod 555 " + unixFolder,
                                                                        "chmod 755 " + unixFolder));
            ASSERT_TRUE(changes.back()->Made());
        } else {
            tree.SetReadOnly(folder);
        }
    }
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const std::vector<Listed> entries = ListOf(start);
    const Listed* archive = Find(entries, L"archive");
    const Listed* sealed = Find(entries, L"sealed");
    ASSERT_TRUE(archive && sealed);
    ASSERT_NE(sealed->attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(walk::RemoveFolder(start, L"archive", archive->identity),
              static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(walk::RemoveFolder(start, L"sealed", sealed->identity),
              static_cast<DWORD>(ERROR_FILE_READ_ONLY));
    EXPECT_TRUE(tree.Exists("archive/young.log"));
    EXPECT_TRUE(tree.Exists("sealed"));
    if (!UnderWine()) {
        tree.SetReadOnly("archive", false);
        tree.SetReadOnly("sealed", false);
    }
}

// The start folder as the user writes it: relative, with final delimiters,
// with forward slashes; each is the same folder as its plain absolute path.
TEST(FolderWalkWindows, OpensTheStartFolderInEachFormAUserWritesIt) {
    TempTree tree;
    tree.Dir("start");
    tree.File("start/marker.txt");
    walk::HeldFolder plain;
    ASSERT_EQ(walk::OpenStart(tree.Path("start"), plain), 0u);

    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(tree.Path().c_str()));
    std::string forward = tree.Path("start") + "/";
    for (char& c : forward)
        if (c == '\\')
            c = '/';
    for (const std::string& form :
         {std::string("start"), std::string("start\\"), std::string(".\\start\\"),
          std::string("start\\..\\start"), tree.Path("start") + "\\", tree.Path("start") + "\\\\",
          forward}) {
        walk::HeldFolder start;
        EXPECT_EQ(walk::OpenStart(form, start), 0u) << form;
        EXPECT_EQ(start.Id(), plain.Id()) << form;
        if (start.Held()) {
            EXPECT_NE(Find(ListOf(start), L"marker.txt"), nullptr) << form;
        }
    }
    SetCurrentDirectoryA(previous);
}

// A bare drive is the root of the drive, whatever the drive's current folder
// (which GetFullPathName would make of it). The test drive is shared with
// other tests, which leave a folder of this name alone.
TEST(FolderWalkWindows, ABareDriveIsTheRootOfTheDrive) {
    const char* drive = std::getenv("SNIPWOOD_TEST_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "no test drive (SNIPWOOD_TEST_DRIVE)";
    const std::string bare = drive;
    const std::string root = bare + "\\";
    const std::string belowName = "snipwood-walk-below";
    fs::create_directories(FsOf(root + belowName));

    // The drive's own current folder, which the process keeps as "=S:" in
    // its environment for "S:" and "S:name".
    const std::string driveVariable = "=" + bare;
    ASSERT_TRUE(SetEnvironmentVariableA(driveVariable.c_str(), (root + belowName).c_str()));
    char full[MAX_PATH];
    ASSERT_NE(GetFullPathNameA(bare.c_str(), MAX_PATH, full, nullptr), 0u);
    ASSERT_EQ(std::string(full), root + belowName + "\\") << "the drive's current folder is in use";

    walk::HeldFolder atRoot, atBare, below;
    ASSERT_EQ(walk::OpenStart(root, atRoot), 0u);
    ASSERT_EQ(walk::OpenStart(bare, atBare), 0u);
    ASSERT_EQ(walk::OpenStart(root + belowName, below), 0u);
    EXPECT_EQ(atBare.Id(), atRoot.Id());
    EXPECT_NE(atBare.Id(), below.Id());
    EXPECT_NE(Find(ListOf(atBare), walk::NameFromShown(belowName)), nullptr);
    SetEnvironmentVariableA(driveVariable.c_str(), nullptr);
    below.Release();
    fs::remove(FsOf(root + belowName));
}

// Under Wine: the Unix path of a Windows one in UTF-16 ("" where there is
// none, as on Windows), and a Unix program run with quoted arguments, which Wine runs
// for CreateProcess as it runs its own: the Unix side of the machine, as
// another account that makes links while the walk runs. Wine's handle of
// such a process does not wait for its end: RunUnix waits, up to a few
// seconds, until `done` says the program's work is there.
std::wstring WideUnixNameOf(const std::string& path) {
    return FsOf(testsupport::UnixNameOf(path)).native();
}

bool RunUnix(const std::wstring& program, const std::vector<std::wstring>& arguments,
             const std::function<bool()>& done) {
    std::wstring command = program;
    for (const std::wstring& argument : arguments)
        command += L" \"" + argument + L"\"";
    if (!testsupport::StartUnixProgram(command))
        return false;
    for (int tries = 0; tries < 500; ++tries) {
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

// A listed folder swapped, from the Unix side, for a symbolic link to a
// folder outside the tree. Wine follows the link on every open and shows
// no reparse point, so what keeps the walk out is the identity the listing
// gave: the folder there is not the one listed, and is neither entered nor
// removed, though it is empty.
TEST(FolderWalkWindows, UnderWineAFolderSwappedForAUnixLinkIsNotTheListedOne) {
    TempTree tree;
    TempTree outside;
    outside.Dir("empty");
    outside.File("precious.log", "kept");
    tree.Dir("sub");
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const walk::Identity listed = Find(ListOf(start), L"sub")->identity;
    ASSERT_TRUE(MoveFileW(FsOf(tree.Path("sub")).c_str(), FsOf(tree.Path("moved")).c_str()));
    const std::wstring target = WideUnixNameOf(outside.Path("empty"));
    const std::wstring link = WideUnixNameOf(tree.Path("sub"));
    if (target.empty() || link.empty() ||
        !RunUnix(L"/bin/ln", {L"-s", target, link}, [&] { return tree.Exists("sub"); }))
        GTEST_SKIP() << "no Unix link can be made here (Windows, or no /bin/ln)";
    walk::HeldFolder child;
    EXPECT_EQ(walk::EnterFolder(start, L"sub", listed, child),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(child.Held());
    EXPECT_EQ(walk::RemoveFolder(start, L"sub", listed), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(outside.List(), (std::vector<std::string>{"empty/", "precious.log"}));
    // The link goes from the Unix side too: Wine would remove what it leads to.
    EXPECT_TRUE(RunUnix(L"/bin/rm", {link}, [&] { return !tree.Exists("sub"); }));
}

// What a Windows name can say beyond one entry: a stream of a file (its
// data stream, another one, a folder's index), or a zero that would end it
// early. None is opened.
TEST(FolderWalkWindows, TakesNoStreamOfAnEntryAndNoNameCutShort) {
    TempTree tree;
    tree.Dir("sub");
    tree.File("file.txt", "data");
    walk::HeldFolder start;
    ASSERT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const walk::Identity sub = Find(ListOf(start), L"sub")->identity;
    using namespace std::string_view_literals;
    for (const walk::NameView name :
         {L"file.txt:stream"sv, L"file.txt::$DATA"sv, L"file.txt\0ignored"sv,
          L"sub:$I30:$INDEX_ALLOCATION"sv, L"sub\0"sv}) {
        walk::FileLook look;
        EXPECT_EQ(walk::LookAtFile(start, name, look), static_cast<DWORD>(ERROR_INVALID_NAME));
        walk::HeldFolder child;
        EXPECT_EQ(walk::EnterFolder(start, name, sub, child),
                  static_cast<DWORD>(ERROR_INVALID_NAME));
        EXPECT_EQ(walk::RemoveFolder(start, name, sub), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
    EXPECT_TRUE(tree.Exists("sub"));
}

// A chain far past MAX_PATH is entered, trimmed and removed level by level,
// each level opened relative to the one above.
TEST(FolderWalkWindows, EntersAndEmptiesAChainPastMaxPath) {
    TempTree tree;
    const std::wstring level = L"level-of-a-long-chain-" + std::wstring(20, L'x');
    constexpr int Depth = 30; // some 1,300 characters of path
    fs::path deepest = FsOf(tree.Path());
    for (int at = 0; at < Depth; ++at)
        deepest /= level;
    fs::create_directories(deepest);
    MakeFile(deepest / L"old.log", "x");
    ASSERT_GT(deepest.native().size(), 1000u);

    std::vector<walk::HeldFolder> chain(1);
    ASSERT_EQ(walk::OpenStart(tree.Path(), chain[0]), 0u);
    for (int at = 0; at < Depth; ++at) {
        const Listed* entry = Find(ListOf(chain.back()), level);
        ASSERT_NE(entry, nullptr) << at;
        walk::HeldFolder child;
        ASSERT_EQ(walk::EnterFolder(chain.back(), level, entry->identity, child), 0u) << at;
        chain.push_back(std::move(child));
    }
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(chain.back(), L"old.log", look), 0u);
    ASSERT_EQ(walk::DeleteLookedFile(chain.back(), L"old.log", std::move(look)), 0u);
    while (chain.size() > 1) {
        const walk::Identity identity = chain.back().Id();
        chain.pop_back();
        ASSERT_EQ(walk::RemoveFolder(chain.back(), level, identity), 0u) << chain.size();
    }
    EXPECT_TRUE(ListOf(chain[0]).empty());
}

// On 64-bit Windows a 32-bit program's System32 is SysWOW64, unless the
// redirection is off: the start folder is the one the user named, and a
// folder entered the one its listing named.
TEST(FolderWalkWindows, StartsInSystem32ItselfOn64BitWindows) {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "not a 32-bit program on 64-bit Windows";
    wchar_t windows[MAX_PATH];
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::string system32 = testsupport::TextOf(fs::path(windows) / L"System32");
    const std::string sysWow64 = testsupport::TextOf(fs::path(windows) / L"SysWOW64");
    walk::HeldFolder native, redirected;
    ASSERT_EQ(walk::OpenStart(system32, native), 0u);
    ASSERT_EQ(walk::OpenStart(sysWow64, redirected), 0u);
    EXPECT_NE(native.Id(), redirected.Id());
    // Listed in the Windows folder and entered from it, System32 is itself
    // too (redirected, it would be refused for SysWOW64's file id).
    walk::HeldFolder windowsFolder, entered;
    ASSERT_EQ(walk::OpenStart(testsupport::TextOf(fs::path(windows)), windowsFolder), 0u);
    const std::vector<Listed> entries = ListOf(windowsFolder);
    const auto listed = std::find_if(entries.begin(), entries.end(), [](const Listed& entry) {
        return CompareStringOrdinal(entry.name.c_str(), -1, L"System32", -1, TRUE) == CSTR_EQUAL;
    });
    ASSERT_NE(listed, entries.end());
    ASSERT_EQ(walk::EnterFolder(windowsFolder, listed->name, listed->identity, entered), 0u);
    EXPECT_EQ(entered.Id(), native.Id());
    // The redirection is back on for everything else: System32 by path is
    // SysWOW64 again.
    const HANDLE byPath =
        CreateFileW((fs::path(windows) / L"System32").c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(byPath, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(byPath, &info));
    CloseHandle(byPath);
    EXPECT_EQ((uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, redirected.Id().fileLow);
}

} // namespace
