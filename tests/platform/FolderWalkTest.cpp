// The folder walk (FolderWalk.h) on real trees, through the interface alone:
// the same expectations for the Linux implementation and, under Wine, for
// the Windows one. What a listing gives, what entering a folder refuses,
// what a look reads and what a deletion or a removal will and will not take.
// Wine follows Unix symbolic links on every open, so the tests of links run
// on Linux only; mounts need root, and skip without it.
#include "FolderWalk.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include "Mounts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using testsupport::FileTicks;
using testsupport::TempTree;
using Names = std::vector<std::string>;

// A fixed time in 2001, so that the times a test expects do not depend on when it runs.
const int64_t Old = FileTicks(2001, 3, 4, 5, 6, 7);

// The walk's calls take a walk::Name, not text. Tests write names as plain strings and convert
// them here; List goes the other way with ShownName.
walk::Name N(const std::string& shown) {
    return walk::NameFromShown(shown);
}

// What a listing told of one entry, copied out so that it can be used after the callback has
// returned.
struct Listed {
    walk::EntryKind kind;
    walk::Identity identity;
    uint32_t attributes;
};

// `entries` is keyed by name, so an entry handed over twice fills one place there but raises
// `count` twice: three names with a count of 4 give a duplicate away.
struct Listing {
    DWORD result = 0;
    std::map<std::string, Listed> entries;
    int count = 0; // entries handed over, also any given twice

    // A std::map is walked in key order, so the names come out sorted by their bytes without a
    // sort.
    Names SortedNames() const {
        Names names;
        for (const auto& [name, entry] : entries)
            names.push_back(name);
        return names;
    }
    // Null for a name not listed, else a pointer into `entries` that is good only while this
    // Listing lives. Tests that use the result unchecked rely on having made that entry
    // themselves.
    const Listed* Entry(const std::string& name) const {
        const auto found = entries.find(name);
        return found == entries.end() ? nullptr : &found->second;
    }
};

// Runs ListFolder to its end and gathers what it hands over. The callback captures nothing; the
// Listing reaches it as the `context` pointer, the last argument of the call. The result is kept
// and not checked here, so that tests of refusals can use this too.
Listing List(const walk::HeldFolder& folder) {
    Listing listing;
    listing.result = walk::ListFolder(
        folder,
        [](void* context, const walk::ListedEntry& entry) {
            auto& into = *static_cast<Listing*>(context);
            // A name given again replaces the earlier entry without a word, which is why the count
            // beside it is kept.
            into.entries[walk::ShownName(entry.name)] =
                Listed{entry.kind, entry.identity, entry.attributes};
            ++into.count;
        },
        &listing);
    return listing;
}

// The start folder `path`, held; the test fails at once when it cannot be.
walk::HeldFolder Start(const std::string& path) {
    walk::HeldFolder start;
    const DWORD result = walk::OpenStart(path, start);
    // The ASSERT macros of GoogleTest need a function that returns void, so failures are recorded
    // with EXPECT and `start` is returned in either case.
    EXPECT_EQ(result, 0u) << path;
    EXPECT_TRUE(start.Held());
    return start;
}

// The subfolder `name` of `parent` as its listing gave it, entered.
walk::HeldFolder Enter(const walk::HeldFolder& parent, const std::string& name) {
    // The parent is listed anew on each call, so the identity passed on is that of the folder now
    // under the name, not one from a listing the test took earlier.
    const Listing listing = List(parent);
    const Listed* entry = listing.Entry(name);
    walk::HeldFolder child;
    // Without an entry there is no identity to enter by. The child goes back empty, so callers
    // assert Held() before they go on.
    if (entry == nullptr) {
        ADD_FAILURE() << name << " is not listed";
        return child;
    }
    EXPECT_EQ(walk::EnterFolder(parent, N(name), entry->identity, child), 0u) << name;
    return child;
}

// Signed, to compare with Old and sums of it without mixing signs. The shift binds tighter than
// the `|`, so the high half moves up first: a high half of 1 and a low half of 5 give 4294967301.
int64_t TicksOf(const FILETIME& time) {
    return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                                time.dwLowDateTime);
}

// Binary mode keeps Windows from translating line ends. A file that cannot be opened reads as an
// empty string, so compare with text that is not empty.
std::string Content(const std::string& path) {
    std::ifstream in(testsupport::FsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This form of std::filesystem::rename throws when it fails, which ends the test as failed; no
// result needs checking.
void Rename(const std::string& from, const std::string& to) {
    std::filesystem::rename(testsupport::FsPath(from), testsupport::FsPath(to));
}

// Wine opens and deletes an object by the path it was first opened by, where
// Windows holds the object itself: after a rename the two part.
bool UnderWine() {
#ifdef _WIN32
    // ntdll.dll is loaded in every Windows process, so asking for its handle is enough. Wine's own
    // ntdll exports wine_get_version and that of Windows does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

TEST(FolderWalk, ListsEachEntryOnceWithItsKindAndNoDotEntries) {
    TempTree tree;
    tree.File("a.log", "abc");
    tree.File("b.txt");
    tree.Dir("sub");
    tree.File("sub/inner.log"); // one folder only
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    EXPECT_EQ(listing.result, 0u);
    EXPECT_EQ(listing.SortedNames(), (Names{"a.log", "b.txt", "sub"}));
    // Compared beside the names, since a map cannot show an entry given twice.
    EXPECT_EQ(listing.count, 3);
    EXPECT_EQ(listing.Entry("a.log")->kind, walk::EntryKind::File);
    EXPECT_EQ(listing.Entry("b.txt")->kind, walk::EntryKind::File);
    EXPECT_EQ(listing.Entry("sub")->kind, walk::EntryKind::Folder);
    // The attributes must agree with the kind: the directory bit set for the folder and clear for
    // the file.
    EXPECT_NE(listing.Entry("sub")->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(listing.Entry("a.log")->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// Past the first read of any listing, and with names as long as a name can
// be, past several of the largest reads (Windows: 256 KiB, some 450 entries
// of such names; Linux: 32 KiB): every entry once, none lost between reads.
TEST(FolderWalk, ListsAFolderOfManyEntriesWhole) {
    struct Case {
        int files;
        std::size_t nameLength;
    };
    for (const Case& test : {Case{3000, 32}, Case{1500, 240}}) {
        TempTree tree;
        Names made;
        for (int index = 0; index < test.files; ++index) {
            std::string name = "file-" + std::to_string(10000 + index) + "-";
            name += std::string(test.nameLength - name.size() - 4, 'n') + ".log";
            tree.File(name);
            made.push_back(name);
        }
        std::sort(made.begin(), made.end());
        const walk::HeldFolder start = Start(tree.Path());
        const Listing listing = List(start);
        EXPECT_EQ(listing.result, 0u) << test.nameLength;
        EXPECT_EQ(listing.count, test.files) << test.nameLength;
        EXPECT_EQ(listing.SortedNames(), made) << test.nameLength;
    }
}

// Nothing to list is a success with no callback, not an error; the dot entries are not handed over
// here either.
TEST(FolderWalk, AnEmptyFolderListsNothing) {
    TempTree tree;
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    EXPECT_EQ(listing.result, 0u);
    EXPECT_EQ(listing.count, 0);
}

TEST(FolderWalk, OpensTheStartWithOrWithoutAFinalDelimiterAndRefusesWhatIsNoFolder) {
    TempTree tree;
    tree.File("file.log");
    tree.File("start/inside.log");
    EXPECT_EQ(List(Start(tree.Path("start"))).SortedNames(), Names{"inside.log"});
    EXPECT_EQ(List(Start(tree.Folder("start"))).SortedNames(), Names{"inside.log"});
    struct Case {
        std::string path;
        DWORD error;
    };
    for (const Case& refused : {
             Case{tree.Path("missing"), ERROR_PATH_NOT_FOUND},
             Case{tree.Folder("missing/deeper"), ERROR_PATH_NOT_FOUND},
             Case{tree.Path("file.log/deeper"), ERROR_PATH_NOT_FOUND},
             Case{tree.Path("file.log"), ERROR_DIRECTORY},
             Case{tree.Folder("file.log"), ERROR_DIRECTORY},
             Case{"", ERROR_PATH_NOT_FOUND},
         }) {
        walk::HeldFolder start;
        EXPECT_EQ(walk::OpenStart(refused.path, start), refused.error) << refused.path;
        EXPECT_FALSE(start.Held()) << refused.path;
    }
}

TEST(FolderWalk, OpensARelativeStartFromTheCurrentFolder) {
    TempTree tree;
    tree.File("here/inside.log");
    // The current folder belongs to the whole process, so it is noted here to be set back.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(testsupport::FsPath(tree.Path()));
    walk::HeldFolder start;
    const DWORD result = walk::OpenStart("here", start);
    // Set back before the first assertion: ASSERT_EQ leaves the test at once on failure and would
    // leave the later tests in a temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(result, 0u);
    // Listed after the current folder has changed back, so a start kept merely as the relative
    // text "here" would not be found.
    EXPECT_EQ(List(start).SortedNames(), Names{"inside.log"});
}

TEST(FolderWalk, EntersAListedFolderOfTheListedIdentity) {
    TempTree tree;
    tree.File("sub/inner.log");
    tree.Dir("other");
    const walk::HeldFolder start = Start(tree.Path());
    // Taken apart from the listing that Enter makes for itself, so the comparison below also shows
    // that two listings give a folder the same identity.
    const Listing listing = List(start);
    walk::HeldFolder sub = Enter(start, "sub");
    ASSERT_TRUE(sub.Held());
    EXPECT_EQ(sub.Id(), listing.Entry("sub")->identity);
    EXPECT_FALSE(listing.Entry("sub")->identity == listing.Entry("other")->identity);
    EXPECT_EQ(List(sub).SortedNames(), Names{"inner.log"});
    // The identity of another folder opens nothing.
    walk::HeldFolder wrong;
    // The name is right and there is such a folder, but the identity is that of its neighbour.
    // Both have to match, and a mismatch is told as a path not found.
    EXPECT_EQ(walk::EnterFolder(start, N("sub"), listing.Entry("other")->identity, wrong),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(wrong.Held());
}

// Three refusals with three codes: ERROR_DIRECTORY for something that is no folder,
// ERROR_FILE_NOT_FOUND for a name that is not there, and ERROR_PATH_NOT_FOUND for a folder of
// another identity.
TEST(FolderWalk, EnteringRefusesAFileAMissingNameAndAFolderSwappedSinceItWasListed) {
    TempTree tree;
    tree.File("file.log");
    tree.File("sub/inner.log");
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    walk::HeldFolder child;
    // The identity passed is the file's own, so it is the kind of the entry that is refused and
    // not a mismatch.
    EXPECT_EQ(walk::EnterFolder(start, N("file.log"), listing.Entry("file.log")->identity, child),
              static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(child.Held());
    // The identity belongs to a folder that does exist, in the same parent. It only confirms what
    // the name finds and is not searched for.
    EXPECT_EQ(walk::EnterFolder(start, N("missing"), listing.Entry("sub")->identity, child),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Renamed away and a new folder of the same name made in its place.
    Rename(tree.Path("sub"), tree.Path("moved"));
    tree.File("sub/impostor.log", Old);
    // The listing is older than the swap, so its identity now belongs to the folder under "moved",
    // while the name "sub" leads to the new one.
    EXPECT_EQ(walk::EnterFolder(start, N("sub"), listing.Entry("sub")->identity, child),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(child.Held());
}

TEST(FolderWalk, AHeldFolderIsTheFolderThatWasListedWhereverItsNameWent) {
    TempTree tree;
    tree.File("sub/inner.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    const walk::HeldFolder sub = Enter(start, "sub");
    ASSERT_TRUE(sub.Held());
    Rename(tree.Path("sub"), tree.Path("moved"));
    tree.File("sub/impostor.log", Old);
    EXPECT_EQ(List(sub).SortedNames(), Names{"inner.log"});
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(sub, N("inner.log"), look), 0u);
    if (UnderWine()) {
        // Wine's deletion goes by the lost path and deletes nothing, and
        // says nothing of it: the same file still there, with no deletion
        // pending, is a refusal, not a file deleted or gone.
        EXPECT_EQ(walk::DeleteLookedFile(sub, N("inner.log"), std::move(look)),
                  static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(tree.List(), (Names{"moved/", "moved/inner.log", "sub/", "sub/impostor.log"}));
        return;
    }
    EXPECT_EQ(walk::DeleteLookedFile(sub, N("inner.log"), std::move(look)), 0u);
    EXPECT_EQ(tree.List(), (Names{"moved/", "sub/", "sub/impostor.log"}));
}

TEST(FolderWalk, EveryCallTakesOneNameAndNoPath) {
    TempTree tree;
    tree.File("sub/inner.log", Old);
    tree.File("top.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    const walk::Identity sub = List(start).Entry("sub")->identity;
    const std::string delimited = std::string("sub") + testsupport::Delimiter + "inner.log";
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("sub/inner.log"), delimited}) {
        walk::HeldFolder child;
        EXPECT_EQ(walk::EnterFolder(start, N(name), sub, child),
                  static_cast<DWORD>(ERROR_INVALID_NAME))
            << name;
        walk::FileLook look;
        EXPECT_EQ(walk::LookAtFile(start, N(name), look), static_cast<DWORD>(ERROR_INVALID_NAME))
            << name;
        EXPECT_EQ(walk::RemoveFolder(start, N(name), sub), static_cast<DWORD>(ERROR_INVALID_NAME))
            << name;
    }
    // A look that is taken still deletes nothing under a path.
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("top.log"), look), 0u);
    EXPECT_EQ(walk::DeleteLookedFile(start, N(delimited), std::move(look)),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(look.Taken());
    EXPECT_EQ(tree.List(), (Names{"sub/", "sub/inner.log", "top.log"}));
}

TEST(FolderWalk, ALookReadsTheFileAfresh) {
    TempTree tree;
    // The text is exactly twelve bytes long, which the size is compared with below.
    tree.File("a.log", "twelve bytes");
    tree.SetTime("a.log", Old);
    tree.File("locked.log", Old);
    tree.SetReadOnly("locked.log");
    tree.Dir("sub");
    const walk::HeldFolder start = Start(tree.Path());
    tree.SetTime("a.log", Old + testsupport::TicksPerDay); // after the listing too
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    EXPECT_TRUE(look.Taken());
    // The start was opened while the file still had the time Old, so a time one day later shows
    // that it was read at the look.
    EXPECT_EQ(TicksOf(look.lastWrite), Old + testsupport::TicksPerDay);
    EXPECT_EQ(look.size, 12u);
    EXPECT_EQ(look.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY), 0u);
    // The same FileLook is used again without a Release: a new look takes the place of the one
    // before.
    ASSERT_EQ(walk::LookAtFile(start, N("locked.log"), look), 0u);
    EXPECT_NE(look.attributes & FILE_ATTRIBUTE_READONLY, 0u);
    // A folder is not looked at as a file, and the failed call also drops the look at locked.log
    // that `look` held until now. A failure therefore never leaves an older look that could be
    // deleted by mistake.
    EXPECT_EQ(walk::LookAtFile(start, N("sub"), look), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(look.Taken());
    EXPECT_EQ(walk::LookAtFile(start, N("missing.log"), look),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(look.Taken());
}

// Sets the last-access and last-write times of the file `path`, and on
// Windows its creation time: Linux lets no one set a birth time, which is
// the moment the file was made.
void SetTimes(const std::string& path, int64_t creation, int64_t lastAccess, int64_t lastWrite) {
#ifdef _WIN32
    const auto time = [](int64_t ticks) {
        FILETIME result;
        result.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffff);
        result.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
        return result;
    };
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME created = time(creation), accessed = time(lastAccess), written = time(lastWrite);
    EXPECT_TRUE(SetFileTime(file, &created, &accessed, &written)) << path;
    CloseHandle(file);
#else
    (void)creation;
    constexpr int64_t UnixEpochTicks = 116444736000000000LL;
    const auto time = [](int64_t ticks) {
        const int64_t sinceEpoch = ticks - UnixEpochTicks; // positive for the times used here
        return timespec{static_cast<time_t>(sinceEpoch / 10000000),
                        static_cast<long>(sinceEpoch % 10000000 * 100)};
    };
    const timespec times[2] = {time(lastAccess), time(lastWrite)};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
#endif
}

// The look reads all three times, as they were set; the file system here
// (ext4 and tmpfs on Linux, NTFS) keeps a creation time. Wine keeps none of
// its own: it gives the last-write time for it, whatever was set. A look
// moved on keeps what it read.
TEST(FolderWalk, ALookGivesTheThreeTimesAsSetAndAMovedLookKeepsThem) {
    TempTree tree;
    const int64_t before = testsupport::NowTicks();
    tree.File("a.log", "x");
    const int64_t after = testsupport::NowTicks();
    const int64_t written = testsupport::FileTicks(2020, 2, 29, 12, 30, 15, 250);
    const int64_t accessed = Old + 2 * testsupport::TicksPerDay;
    SetTimes(tree.Path("a.log"), Old, accessed, written);
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    walk::FileLook moved(std::move(look));
    walk::FileLook assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.Taken());
    EXPECT_EQ(TicksOf(assigned.lastWrite), written);
    EXPECT_EQ(TicksOf(assigned.lastAccess), accessed);
    EXPECT_TRUE(assigned.creationKnown);
#ifdef _WIN32
    (void)before;
    (void)after;
    EXPECT_EQ(TicksOf(assigned.creation), UnderWine() ? written : Old);
#else
    // The kernel stamps a file from a clock that may lag the system clock by
    // a tick of its timer.
    EXPECT_GE(TicksOf(assigned.creation), before - 1000 * testsupport::TicksPerMillisecond);
    EXPECT_LE(TicksOf(assigned.creation), after);
#endif
}

// A look tells which file it found as a handle to that file tells it
// (GetFileInformationByHandle): the same for every name of the file, a hard
// link in another folder too, and another for another file.
TEST(FolderWalk, ALookTellsTheFileAsAHandleToItDoes) {
    TempTree tree;
    tree.File("a.log", Old);
    tree.File("b.log", Old);
    tree.Dir("sub");
    std::filesystem::create_hard_link(testsupport::FsPath(tree.Path("a.log")),
                                      testsupport::FsPath(tree.Path("sub/link.log")));
    const HANDLE file =
        CreateFileA(tree.Path("a.log").c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION information{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &information));
    // Closed before the first look, since this handle shares reading alone and could stand in the
    // way of an open that asks for more.
    CloseHandle(file);
    walk::Identity fromHandle;
    fromHandle.volume = information.dwVolumeSerialNumber;
    // The two 32-bit halves of the file index make one number, the high half widened before the
    // shift: halves of 2 and 5 give 8589934597.
    fromHandle.fileLow = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;

    const walk::HeldFolder start = Start(tree.Path());
    const walk::HeldFolder sub = Enter(start, "sub");
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    EXPECT_EQ(look.Id(), fromHandle);
    // Another name in another folder, yet the same identity: it belongs to the file and not to the
    // path.
    ASSERT_EQ(walk::LookAtFile(sub, N("link.log"), look), 0u);
    EXPECT_EQ(look.Id(), fromHandle);
    ASSERT_EQ(walk::LookAtFile(start, N("b.log"), look), 0u);
    // Both files lie in one tree, so the volume agrees and the file number alone tells them apart.
    EXPECT_EQ(look.Id().volume, fromHandle.volume);
    EXPECT_NE(look.Id().fileLow, fromHandle.fileLow);
    // Releasing clears the identity too, and the failed look that follows must leave it clear.
    look.Release();
    EXPECT_EQ(look.Id(), walk::Identity{});
    EXPECT_EQ(walk::LookAtFile(start, N("missing.log"), look),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(look.Id(), walk::Identity{});
}

TEST(FolderWalk, DeletesTheLookedFileOnceAndUsesTheLookUp) {
    TempTree tree;
    tree.File("a.log", Old);
    tree.File("b.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    EXPECT_EQ(walk::DeleteLookedFile(start, N("a.log"), std::move(look)), 0u);
    EXPECT_FALSE(look.Taken());
    EXPECT_EQ(walk::DeleteLookedFile(start, N("a.log"), std::move(look)),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(tree.List(), Names{"b.log"});
}

TEST(FolderWalk, AReadOnlyFileIsRefusedAsTheLookFoundIt) {
    TempTree tree;
    tree.File("locked.log", Old);
    tree.SetReadOnly("locked.log");
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("locked.log"), look), 0u);
    EXPECT_EQ(walk::DeleteLookedFile(start, N("locked.log"), std::move(look)),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(look.Taken());
    EXPECT_TRUE(tree.Exists("locked.log"));
    tree.SetReadOnly("locked.log", false);
}

TEST(FolderWalk, AFileSwappedBetweenTheLookAndTheDeletionGoesAsTheSystemCanTell) {
    TempTree tree;
    tree.File("a.log", "looked at");
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    // The looked file goes away under another name, a new one takes its name.
    Rename(tree.Path("a.log"), tree.Path("moved.log"));
    tree.File("a.log", "new since");
    const DWORD result = walk::DeleteLookedFile(start, N("a.log"), std::move(look));
    EXPECT_FALSE(look.Taken());
#ifdef _WIN32
    if (UnderWine()) {
        // Wine opens a file again by the path it was opened by, where it
        // finds the newcomer, which the file id refuses.
        EXPECT_EQ(result, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(tree.List(), (Names{"a.log", "moved.log"}));
    } else {
        // The look's handle holds the looked file itself, whatever its name
        // now.
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(tree.List(), Names{"a.log"});
    }
    EXPECT_EQ(Content(tree.Path("a.log")), "new since");
#else
    // Linux deletes by name: what the name holds at the unlink goes.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(tree.List(), Names{"moved.log"});
    EXPECT_EQ(Content(tree.Path("moved.log")), "looked at");
#endif
}

TEST(FolderWalk, AFolderPutUnderTheNameSinceTheLookIsNotDeleted) {
    TempTree tree;
    tree.File("a.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    Rename(tree.Path("a.log"), tree.Path("moved.log"));
    tree.File("a.log/inner.log", Old);
    const DWORD result = walk::DeleteLookedFile(start, N("a.log"), std::move(look));
#ifdef _WIN32
    if (UnderWine()) {
        // Wine opens the file again by its first path, and finds a folder.
        EXPECT_NE(result, 0u);
        EXPECT_EQ(tree.List(), (Names{"a.log/", "a.log/inner.log", "moved.log"}));
    } else {
        EXPECT_EQ(result, 0u); // the looked file, wherever it is now
        EXPECT_EQ(tree.List(), (Names{"a.log/", "a.log/inner.log"}));
    }
#else
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(tree.List(), (Names{"a.log/", "a.log/inner.log", "moved.log"}));
#endif
}

TEST(FolderWalk, AFileGoneSinceTheLookIsGone) {
    TempTree tree;
    tree.File("a.log", Old);
    tree.File("b.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(start, N("a.log"), look), 0u);
    std::filesystem::remove(testsupport::FsPath(tree.Path("a.log")));
    const DWORD result = walk::DeleteLookedFile(start, N("a.log"), std::move(look));
#ifdef _WIN32
    // Deleted by another while the look's handle holds it: the deletion is
    // only pending, and the one through the handle is one more of it.
    EXPECT_TRUE(result == 0 || result == ERROR_FILE_NOT_FOUND) << result;
#else
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
#endif
    EXPECT_FALSE(look.Taken());
    EXPECT_EQ(tree.List(), Names{"b.log"});
}

TEST(FolderWalk, RemovesAnEmptiedFolderOfTheListedIdentityOnly) {
    TempTree tree;
    tree.File("full/inner.log");
    tree.Dir("empty");
    tree.Dir("swapped");
    tree.File("file.log");
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    const walk::Identity full = listing.Entry("full")->identity;
    const walk::Identity empty = listing.Entry("empty")->identity;
    const walk::Identity swapped = listing.Entry("swapped")->identity;
    // Name and identity both fit here, so what the folder holds is the one reason left to refuse
    // it.
    EXPECT_EQ(walk::RemoveFolder(start, N("full"), full), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // The folder is empty and could go, but the identity is that of "full". A mismatch is refused
    // before anything is removed.
    EXPECT_EQ(walk::RemoveFolder(start, N("empty"), full),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A file under the name gets the same code as a folder of another identity, while a missing
    // name below has a code of its own.
    EXPECT_EQ(walk::RemoveFolder(start, N("file.log"), empty),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(walk::RemoveFolder(start, N("missing"), empty),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The listed folder moves into "full" and keeps its identity; an empty one takes its name.
    // Both stay, as the last listing shows: full/moved/ and swapped/.
    Rename(tree.Path("swapped"), tree.Path("full/moved"));
    tree.Dir("swapped");
    EXPECT_EQ(walk::RemoveFolder(start, N("swapped"), swapped),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The one call in which name, identity and emptiness all fit, made last so that "empty" is
    // there for the refusals before it.
    EXPECT_EQ(walk::RemoveFolder(start, N("empty"), empty), 0u);
    EXPECT_EQ(tree.List(),
              (Names{"file.log", "full/", "full/inner.log", "full/moved/", "swapped/"}));
}

// A read-only folder stays: one that holds something is told as not empty,
// whatever its mode, and an empty one as kept for its mode; neither is
// touched. (Wine takes no read-only attribute for a folder: see
// FolderWalkWindowsTest.cpp for a read-only folder there.)
TEST(FolderWalk, AReadOnlyFolderIsToldNotEmptyBeforeItsModeIsRead) {
    TempTree tree;
    tree.File("archive/young.log");
    tree.Dir("sealed");
    tree.SetReadOnly("archive");
    tree.SetReadOnly("sealed");
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    // Skips under Wine alone, and only when the folder is listed without the read-only bit.
    // Anywhere else a missing bit lets the test go on, so that its checks decide.
    if (!(listing.Entry("sealed")->attributes & FILE_ATTRIBUTE_READONLY) &&
        (listing.Entry("sealed")->attributes & FILE_ATTRIBUTE_DIRECTORY) && UnderWine())
        GTEST_SKIP() << "Wine keeps no read-only attribute on a folder";
    // Both reasons to refuse apply to this folder. The code must name the contents, which the
    // caller may yet clear, and not the mode.
    EXPECT_EQ(walk::RemoveFolder(start, N("archive"), listing.Entry("archive")->identity),
              static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // Nothing inside, so the mode is the reason left, with a code of its own.
    EXPECT_EQ(walk::RemoveFolder(start, N("sealed"), listing.Entry("sealed")->identity),
              static_cast<DWORD>(ERROR_FILE_READ_ONLY));
    // Both are made writable again so that the tree can be cleared away: on Linux an entry cannot
    // be deleted from a folder without write permission, unless by root.
    tree.SetReadOnly("archive", false);
    tree.SetReadOnly("sealed", false);
    EXPECT_EQ(tree.List(), (Names{"archive/", "archive/young.log", "sealed/"}));
}

TEST(FolderWalk, RemovesAFolderThroughItsParentWhileTheFolderItselfIsHeld) {
    TempTree tree;
    tree.File("sub/old.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    walk::HeldFolder sub = Enter(start, "sub");
    ASSERT_TRUE(sub.Held());
    walk::FileLook look;
    ASSERT_EQ(walk::LookAtFile(sub, N("old.log"), look), 0u);
    ASSERT_EQ(walk::DeleteLookedFile(sub, N("old.log"), std::move(look)), 0u);
    const walk::Identity id = sub.Id();
    sub.Release(); // as a walk gives a finished folder back first
    EXPECT_FALSE(sub.Held());
    EXPECT_EQ(walk::RemoveFolder(start, N("sub"), id), 0u);
    EXPECT_EQ(tree.List(), Names{});
}

// A HeldFolder made by default holds nothing, and each call given one answers
// ERROR_INVALID_HANDLE. The names passed are well formed, so the code can speak only of the
// folder.
TEST(FolderWalk, AnEmptyHeldFolderReachesNothing) {
    walk::HeldFolder none;
    EXPECT_FALSE(none.Held());
    EXPECT_EQ(List(none).result, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    walk::FileLook look;
    EXPECT_EQ(walk::LookAtFile(none, N("a.log"), look), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    walk::HeldFolder child;
    EXPECT_EQ(walk::EnterFolder(none, N("sub"), walk::Identity{}, child),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FolderWalk, AHeldFolderMovesAndReleases) {
    TempTree tree;
    tree.File("inside.log");
    walk::HeldFolder first = Start(tree.Path());
    const walk::Identity id = first.Id();
    // Moving hands the folder over and leaves the source empty. Most moved-from objects are best
    // not asked anything, but for this type Held() must then be false, as the next check requires.
    walk::HeldFolder second(std::move(first));
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(second.Held());
    EXPECT_EQ(second.Id(), id);
    walk::HeldFolder third;
    // Assignment is a path of its own beside the move constructor. The listing below shows that
    // the folder still works after two moves.
    third = std::move(second);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(List(third).SortedNames(), Names{"inside.log"});
    third.Release();
    EXPECT_FALSE(third.Held());
}

#ifndef _WIN32
// Wine opens through Unix links: none of this can be shown there.

TEST(FolderWalk, ListsLinksAsLinksAndTellsThoseThatCountAsFolders) {
    TempTree tree;
    TempTree outside;
    // The targets lie in a second tree, so anything of theirs that shows in the listing of the
    // first came through a link.
    outside.File("precious.log", Old);
    tree.Symlink(outside.Path(), "away");
    tree.Symlink(outside.Path("precious.log"), "alias.log");
    tree.Symlink(tree.Path("nowhere"), "broken.log");
    tree.Fifo("pipe.log");
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    EXPECT_EQ(listing.SortedNames(), (Names{"alias.log", "away", "broken.log", "pipe.log"}));
    EXPECT_EQ(listing.Entry("away")->kind, walk::EntryKind::Link);
    // Compared whole and not bit by bit: a link to a folder has these two attributes and no
    // others. The links below, to a file and to nothing, have the reparse point alone.
    EXPECT_EQ(listing.Entry("away")->attributes,
              static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    for (const char* file : {"alias.log", "broken.log"}) {
        EXPECT_EQ(listing.Entry(file)->kind, walk::EntryKind::Link) << file;
        EXPECT_EQ(listing.Entry(file)->attributes,
                  static_cast<uint32_t>(FILE_ATTRIBUTE_REPARSE_POINT))
            << file;
    }
    // A pipe is neither file, folder nor link, even with a name that ends in .log.
    EXPECT_EQ(listing.Entry("pipe.log")->kind, walk::EntryKind::Other);
}

TEST(FolderWalk, NeverEntersOrLooksThroughALink) {
    TempTree tree;
    TempTree outside;
    outside.File("precious.log", Old);
    outside.Dir("inner");
    tree.Symlink(outside.Path(), "away");
    tree.Symlink(outside.Path("precious.log"), "alias.log");
    tree.SetTime("alias.log", Old + testsupport::TicksPerDay); // the link's own
    tree.Fifo("pipe.log");
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    walk::HeldFolder child;
    // Even with the identity of where it leads.
    const walk::HeldFolder there = Start(outside.Path());
    EXPECT_EQ(walk::EnterFolder(start, N("away"), there.Id(), child),
              static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(child.Held());
    walk::FileLook look;
    EXPECT_EQ(walk::LookAtFile(start, N("away"), look), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(walk::LookAtFile(start, N("pipe.log"), look),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A link that counts as a file is looked at, and deleted, as itself.
    ASSERT_EQ(walk::LookAtFile(start, N("alias.log"), look), 0u);
    EXPECT_EQ(TicksOf(look.lastWrite), Old + testsupport::TicksPerDay);
    EXPECT_NE(look.attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(walk::DeleteLookedFile(start, N("alias.log"), std::move(look)), 0u);
    EXPECT_EQ(walk::RemoveFolder(start, N("away"), there.Id()),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(tree.List(), (Names{"away", "pipe.log"}));
    EXPECT_EQ(outside.List(), (Names{"inner/", "precious.log"}));
}

TEST(FolderWalk, AFolderSwappedForALinkToItselfIsNotEntered) {
    TempTree tree;
    tree.File("sub/inner.log", Old);
    const walk::HeldFolder start = Start(tree.Path());
    // Taken while "sub" is still the real folder. The rename below does not change it.
    const walk::Identity sub = List(start).Entry("sub")->identity;
    Rename(tree.Path("sub"), tree.Path("moved"));
    tree.Symlink(tree.Path("moved"), "sub"); // the very folder, through a link
    walk::HeldFolder child;
    // The link leads to a folder of exactly the listed identity, so comparing identities after
    // following it would let it pass. The link has to be noticed first.
    EXPECT_EQ(walk::EnterFolder(start, N("sub"), sub, child), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(walk::RemoveFolder(start, N("sub"), sub), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(tree.Exists("moved/inner.log"));
}

TEST(FolderWalk, AStartThatIsALinkIsTheUsersChoice) {
    TempTree tree;
    TempTree outside;
    outside.File("there.log");
    tree.Symlink(outside.Path(), "link");
    // The start is the one place where a link is followed. Links met below it are listed as links
    // and not entered.
    EXPECT_EQ(List(Start(tree.Path("link"))).SortedNames(), Names{"there.log"});
}

// A start path that leads to something other than a folder names no folder;
// one that leads nowhere names a missing one.
TEST(FolderWalk, AStartThatIsALinkToAFileOrAPipeIsNoFolderAndABrokenLinkIsMissing) {
    TempTree tree;
    tree.File("file.log");
    tree.Symlink(tree.Path("file.log"), "alias");
    tree.Symlink(tree.Path("nowhere"), "broken");
    tree.Fifo("pipe");
    struct Case {
        std::string path;
        DWORD error;
    };
    for (const Case& refused : {
             Case{tree.Path("alias"), ERROR_DIRECTORY},
             Case{tree.Folder("alias"), ERROR_DIRECTORY},
             Case{tree.Path("pipe"), ERROR_DIRECTORY},
             Case{tree.Path("broken"), ERROR_PATH_NOT_FOUND},
             Case{tree.Folder("broken"), ERROR_PATH_NOT_FOUND},
         }) {
        walk::HeldFolder start;
        EXPECT_EQ(walk::OpenStart(refused.path, start), refused.error) << refused.path;
        EXPECT_FALSE(start.Held()) << refused.path;
    }
}

// File systems that keep no birth time, each mounted on "mnt" of a tree
// with the file "mnt/a.log" in it: "" once mounted, else why not.
using MountWithoutBirthTime = std::string (*)(TempTree& tree);

// ramfs keeps no birth time at all.
std::string RamfsWithoutBirthTime(TempTree& tree) {
    if (mount("snipwood-test", tree.Path("mnt").c_str(), "ramfs", 0, nullptr) != 0)
        return std::string("cannot mount a ramfs: ") + std::strerror(errno);
    tree.File("mnt/a.log", "x");
    return "";
}

// ext4 gives a birth time of 0 for an inode that never had one written, as
// a tool that fills an image may leave it (the files of some system images
// show it): made here by setting it to 0 in an image.
std::string Ext4WithABirthTimeOfZero(TempTree& tree) {
    tree.File("source/a.log", "x");
    const std::string image = tree.Path("ext4.img");
    const std::string make = "mke2fs -q -t ext4 -d '" + tree.Path("source") + "' '" + image +
                             "' 1M >/dev/null 2>&1 && debugfs -w -R 'set_inode_field a.log "
                             "crtime 0' '" +
                             image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        return "cannot make an ext4 image (mke2fs and debugfs)";
    const std::string attach =
        "mount -o loop '" + image + "' '" + tree.Path("mnt") + "' 2>/dev/null";
    if (std::system(attach.c_str()) != 0)
        return "cannot mount an image on a loop device";
    return "";
}

// Where the file system keeps no birth time the look says so rather than
// give a time; the other two times are read as ever.
TEST(FolderWalk, ALookTellsTheCreationTimeUnknownWhereNoBirthTimeIsKept) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the tests need root with CAP_SYS_ADMIN to mount a file system";
    std::string unmade; // the file systems that could not be made here, and why
    for (const MountWithoutBirthTime mountOn : {RamfsWithoutBirthTime, Ext4WithABirthTimeOfZero}) {
        TempTree tree;
        tree.Dir("mnt");
        if (const std::string failure = mountOn(tree); !failure.empty()) {
            unmade += (unmade.empty() ? "" : "; ") + failure;
            continue;
        }
        struct Unmount {
            std::string target;
            ~Unmount() { umount2(target.c_str(), MNT_DETACH); }
        } unmount{tree.Path("mnt")};
        const int64_t accessed = Old + 2 * testsupport::TicksPerDay;
        SetTimes(tree.Path("mnt/a.log"), Old, accessed, Old);
        const walk::HeldFolder inside = Start(tree.Path("mnt"));
        walk::FileLook look;
        ASSERT_EQ(walk::LookAtFile(inside, N("a.log"), look), 0u);
        EXPECT_FALSE(look.creationKnown);
        EXPECT_EQ(TicksOf(look.creation), 0);
        EXPECT_EQ(TicksOf(look.lastWrite), Old);
        EXPECT_EQ(TicksOf(look.lastAccess), accessed);
    }
    if (!unmade.empty())
        GTEST_SKIP() << unmade;
}

// Runs each test once for every kind of mount in MountKinds(); the kind comes to the test through
// GetParam().
class MountedFolderWalk : public testing::TestWithParam<testsupport::ScopedMount::Kind> {};

TEST_P(MountedFolderWalk, IsListedAsALinkThatCountsAsAFolderAndNeverEntered) {
    TempTree tree;
    TempTree other;
    other.File("kept.log", Old);
    tree.Dir("mnt");
    tree.Dir("plain");
    // Declared after both trees, so it is destroyed before them and the mount does not outlast the
    // folders it joins.
    testsupport::ScopedMount mount(GetParam(), tree.Path("mnt"), other.Path());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Failure();
    const walk::HeldFolder start = Start(tree.Path());
    const Listing listing = List(start);
    // Stops here if either entry is missing, as the checks below use both pointers without asking.
    ASSERT_TRUE(listing.Entry("mnt") && listing.Entry("plain"));
    EXPECT_EQ(listing.Entry("mnt")->kind, walk::EntryKind::Link);
    EXPECT_EQ(listing.Entry("mnt")->attributes,
              static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(listing.Entry("plain")->kind, walk::EntryKind::Folder);
    walk::HeldFolder child;
    // Refused although the identity is the one the listing itself gave for the mount point: its
    // kind decides, not a mismatch.
    EXPECT_EQ(walk::EnterFolder(start, N("mnt"), listing.Entry("mnt")->identity, child),
              static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(child.Held());
    EXPECT_EQ(walk::RemoveFolder(start, N("mnt"), listing.Entry("mnt")->identity),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(other.Exists("kept.log"));
    // A folder swapped for a mount point after it was listed is not entered.
    tree.Dir("late");
    // Listed while "late" is still a plain folder; the mount follows, so the identity is that of
    // the folder now covered.
    const walk::Identity late = List(start).Entry("late")->identity;
    testsupport::ScopedMount lateMount(GetParam(), tree.Path("late"), other.Path());
    // Asserted and not skipped: the first mount of this kind has worked, so a failure now is a
    // real one.
    ASSERT_TRUE(lateMount.Mounted());
    EXPECT_EQ(walk::EnterFolder(start, N("late"), late, child),
              static_cast<DWORD>(ERROR_DIRECTORY));
    // Started at, a mounted folder is walked.
    const walk::HeldFolder inside = Start(tree.Path("mnt"));
    // Only the result is checked, because the contents depend on the kind: a new tmpfs is empty,
    // while a bind mount shows another folder.
    EXPECT_EQ(List(inside).result, 0u);
}

INSTANTIATE_TEST_SUITE_P(TmpfsAndBind, MountedFolderWalk,
                         testing::ValuesIn(testsupport::MountKinds()), testsupport::MountKindName);

#endif

} // namespace
