// The directory search on real trees: what is listed, with which attributes,
// sizes and times, and how searches fail and end.
#include "FindSupport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include "Mounts.h"
#include "posix/file_time.h"
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using platformtest::FindAll;
using platformtest::FindAllEx;
using platformtest::Found;
using platformtest::Listing;
using testsupport::FileTicks;
using testsupport::TempTree;
using Names = std::vector<std::string>;

// Searches temporary trees and compares the results with what was put there. Most checks go
// through FindAll, whose Listing tells whether the search opened, the first error if not, the
// entries, and the error that ended it. Where the raw data or the life of a handle matters, the
// tests call FindFirstFileA, FindNextFileA and FindClose themselves. Names are compared in sorted
// form, because the order of entries is not fixed except that an entry spelled exactly like the
// pattern comes first. Links, fifos, mounts and names with wildcard characters are tested only
// outside Windows.
constexpr uint64_t GiB = 1024ULL * 1024 * 1024;

TEST(FindFile, ListsFilesFoldersAndDotEntries) {
    TempTree tree;
    tree.File("a.txt", "abc");
    tree.File("b.dat");
    tree.Dir("sub");
    tree.File("sub/inner.txt"); // not listed: one folder only
    const Listing listing = FindAll(tree.Folder() + "*");
    ASSERT_TRUE(listing.opened);
    EXPECT_EQ(listing.SortedNames(), (Names{".", "..", "a.txt", "b.dat", "sub"}));
    // This error marks a listing that ran to its end, as against one cut short by a failure.
    EXPECT_EQ(listing.endError, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(listing.entries.size(), 5u) << "no entry twice";
}

TEST(FindFile, MarksFoldersAndReadOnlyFiles) {
    TempTree tree;
    tree.File("plain.txt");
    tree.File("locked.txt");
    tree.SetReadOnly("locked.txt");
    tree.Dir("folder");
    const Listing listing = FindAll(tree.Folder() + "*");
    ASSERT_TRUE(listing.opened);
    const Found* plain = listing.Entry("plain.txt");
    const Found* locked = listing.Entry("locked.txt");
    const Found* folder = listing.Entry("folder");
    ASSERT_TRUE(plain && locked && folder);
    // Only these two bits are tested, which leaves room for others that a file system may set on a
    // plain file.
    EXPECT_EQ(plain->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_NE(locked->attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(locked->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(folder->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    for (const char* dot : {".", ".."}) {
        const Found* entry = listing.Entry(dot);
        ASSERT_TRUE(entry) << dot;
        EXPECT_NE(entry->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << dot;
        // Both names begin with a dot, which on Linux otherwise marks an entry as hidden, so they
        // need an exception.
        EXPECT_EQ(entry->attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << dot;
    }
}

#ifndef _WIN32
TEST(FindFile, GivesLinuxEntriesTheirWindowsAttributes) {
    TempTree tree;
    tree.File("plain.txt");
    tree.File(".dotfile");
    tree.Dir("folder");
    tree.Dir(".dotfolder");
    tree.File("ro.txt");
    tree.SetReadOnly("ro.txt");
    tree.Dir("rofolder");
    tree.SetReadOnly("rofolder");
    tree.Symlink("plain.txt", "filelink");
    tree.Symlink("folder", "folderlink");
    tree.Symlink("missing", "dangling");
    tree.Symlink("ro.txt", "rolink");
    tree.Symlink("plain.txt", ".dotlink");
    struct Case {
        const char* name;
        DWORD attributes;
    };
    // The values are compared whole, not by single bits. FILE_ATTRIBUTE_NORMAL stands only where
    // no other attribute applies, a leading dot adds HIDDEN, and a link is a REPARSE_POINT that
    // gains DIRECTORY only when it leads to a folder.
    const Case cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_NORMAL},
        {".dotfile", FILE_ATTRIBUTE_HIDDEN},
        {"folder", FILE_ATTRIBUTE_DIRECTORY},
        {".dotfolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"ro.txt", FILE_ATTRIBUTE_READONLY},
        {"rofolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
        {"filelink", FILE_ATTRIBUTE_REPARSE_POINT},
        {"folderlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {"rolink", FILE_ATTRIBUTE_REPARSE_POINT}, // the link's own permissions
        {".dotlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN},
        {".", FILE_ATTRIBUTE_DIRECTORY},
        {"..", FILE_ATTRIBUTE_DIRECTORY},
    };
    // The pattern "*.*" also matches names without a dot, such as "folder", so it must give the 11
    // entries made above plus "." and "..", the 13 rows of the table.
    const Listing listing = FindAll(tree.Folder() + "*.*");
    ASSERT_TRUE(listing.opened);
    EXPECT_EQ(listing.entries.size(), std::size(cases));
    for (const Case& c : cases) {
        const Found* entry = listing.Entry(c.name);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->attributes, c.attributes) << c.name;
        // The same entry searched by its own name.
        const Listing single = FindAll(tree.Folder() + c.name);
        // This holds for "." and ".." as well: searched by name, each gives one entry with the
        // same attributes as in the full listing.
        ASSERT_EQ(single.entries.size(), 1u) << c.name;
        EXPECT_EQ(single.entries[0].attributes, c.attributes) << c.name;
    }
}

TEST(FindFile, DoesNotListFifos) {
    TempTree tree;
    tree.File("file.txt");
    tree.Fifo("pipe");
    EXPECT_EQ(FindAll(tree.Folder() + "*").SortedNames(), (Names{".", "..", "file.txt"}));
    const Listing byName = FindAll(tree.Folder() + "pipe");
    EXPECT_FALSE(byName.opened);
    EXPECT_EQ(byName.firstError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The pattern matches nothing but the fifo, so the search must fail at its start instead of
    // opening without an entry.
    const Listing byPattern = FindAll(tree.Folder() + "pip?");
    EXPECT_FALSE(byPattern.opened);
    EXPECT_EQ(byPattern.firstError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
#endif

TEST(FindFile, ReportsSizesOfSixtyFourBits) {
    TempTree tree;
    tree.File("small.bin", "12345");
    tree.File("huge.bin");
    // The size lies beyond 4 GiB, so it cannot be held in 32 bits.
    tree.SetSize("huge.bin", static_cast<int64_t>(5 * GiB + 7));
    tree.Dir("folder");
    const Listing listing = FindAll(tree.Folder() + "*");
    const Found* small = listing.Entry("small.bin");
    const Found* huge = listing.Entry("huge.bin");
    const Found* folder = listing.Entry("folder");
    ASSERT_TRUE(small && huge && folder);
    EXPECT_EQ(small->size, 5u);
    EXPECT_EQ(huge->size, 5 * GiB + 7);
    // A folder reports 0 even though Linux file systems commonly give a folder a size of its own.
    EXPECT_EQ(folder->size, 0u);

    WIN32_FIND_DATAA data = {};
    HANDLE search = FindFirstFileA(tree.Path("huge.bin").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The size is split at 4 GiB: 5 GiB + 7 is once 4 GiB, the high part, with GiB + 7 left over
    // for the low part.
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(GiB + 7));
    FindClose(search);
}

TEST(FindFile, ReportsLastWriteTimes) {
    TempTree tree;
    // The 789 milliseconds show whether fractions of a second survive. The time in 2038 is one
    // second past the last that a signed 32-bit Unix time can hold.
    const int64_t times[] = {FileTicks(2001, 2, 3, 4, 5, 6, 789), FileTicks(1980, 1, 1),
                             FileTicks(2038, 1, 19, 3, 14, 8), FileTicks(2100, 12, 31, 23, 59, 59)};
    // The index in the name ties each file to its time, since the listing may come in another
    // order.
    for (size_t i = 0; i < std::size(times); ++i)
        tree.File("f" + std::to_string(i), times[i]);
    const Listing listing = FindAll(tree.Folder() + "f*");
    ASSERT_EQ(listing.entries.size(), std::size(times));
    for (size_t i = 0; i < std::size(times); ++i) {
        const Found* entry = listing.Entry("f" + std::to_string(i));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->writeTicks, static_cast<uint64_t>(times[i])) << i;
    }
}

#ifndef _WIN32
TEST(FindFile, TimesALinkByItsOwnTimes) {
    TempTree tree;
    const int64_t targetTime = FileTicks(2010, 5, 5, 5, 5, 5);
    const int64_t linkTime = FileTicks(2015, 7, 7, 7, 7, 7);
    tree.File("target.txt", targetTime);
    tree.Symlink("target.txt", "link.txt");
    // The link gets a time different from its target's, so that a search which followed the link
    // would be caught by the checks below.
    tree.SetTime("link.txt", linkTime);
    const Listing listing = FindAll(tree.Folder() + "*.txt");
    ASSERT_TRUE(listing.Entry("link.txt") && listing.Entry("target.txt"));
    EXPECT_EQ(listing.Entry("link.txt")->writeTicks, static_cast<uint64_t>(linkTime));
    EXPECT_EQ(listing.Entry("link.txt")->accessTicks, static_cast<uint64_t>(linkTime));
    EXPECT_EQ(listing.Entry("target.txt")->writeTicks, static_cast<uint64_t>(targetTime));
    // A search by name must use the link's own time just as a pattern search does.
    const Listing single = FindAll(tree.Path("link.txt"));
    ASSERT_EQ(single.entries.size(), 1u);
    EXPECT_EQ(single.entries[0].writeTicks, static_cast<uint64_t>(linkTime));
}

TEST(FindFile, ConvertsUnixTimesToFileTimeTicks) {
    struct Case {
        int64_t seconds;
        int64_t nanoseconds;
        uint64_t ticks;
    };
    // A tick is 100 ns, counted from 1601, and Unix time starts 11644473600 seconds later, hence
    // 116444736000000000 ticks for 0 seconds. With 150 ns one full tick is added and 50 ns are
    // lost. A nanosecond count of -1 borrows from the seconds and so lands in the tick before.
    // Values outside the range stop at its ends instead of wrapping round.
    const Case cases[] = {
        {0, 0, 116444736000000000ULL},
        {0, 150, 116444736000000001ULL}, // below 100 ns is dropped
        {-11644473600, 0, 0},            // 1601-01-01
        {-11644473600, 999999999, 9999999},
        {-11644473601, 999999999, 0}, // the last moment of 1600
        {-11644473601, 0, 0},         // before 1601: the earliest FILETIME
        {-30000000000, 0, 0},
        {1577880000, 0, static_cast<uint64_t>(FileTicks(2020, 1, 1, 12))},
        {1577880000, -1, static_cast<uint64_t>(FileTicks(2020, 1, 1, 12)) - 1}, // normalised
        {INT64_MAX / 2, 0, 0x7FFFFFFFFFFFFFFFULL}, // past the last FILETIME
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix::TicksFromUnixTime(c.seconds, c.nanoseconds), c.ticks)
            << c.seconds << " s " << c.nanoseconds << " ns";
}

TEST(FindFile, ReportsATimeBefore1601AsTheEarliestFileTime) {
    // ext4 keeps no time before 1901; tmpfs keeps any, so try it first.
    std::string folderTemplate = "/dev/shm/snipwood-test-XXXXXX";
    // mkdtemp writes the final name into the string it is given, so the name can only be copied
    // after this call.
    if (access("/dev/shm", W_OK) != 0 || mkdtemp(folderTemplate.data()) == nullptr)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    const std::string folder = folderTemplate;
    const std::string file = folder + "/ancient.txt";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0644));
    // The first element is the access time and the second the time of the last write; both are set
    // to the same moment.
    struct timespec times[2];
    times[0].tv_sec = -12000000000; // about 1589
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A file system may store another time than the one asked for, so the value is read back, and
    // the test counts only if it was kept.
    const bool kept = st.st_mtim.tv_sec == times[1].tv_sec;
    WIN32_FIND_DATAA data = {};
    HANDLE search = FindFirstFileA(file.c_str(), &data);
    const bool found = search != INVALID_HANDLE_VALUE;
    if (found)
        FindClose(search);
    // This folder is no TempTree, so it is removed by hand, the file first because rmdir takes
    // only an empty folder. It happens before the skip and the assertion below, which both leave
    // the test at once.
    unlink(file.c_str());
    rmdir(folder.c_str());
    if (!kept)
        GTEST_SKIP() << "the file system does not keep times before 1601";
    ASSERT_TRUE(found);
    EXPECT_EQ(platformtest::Ticks(data.ftLastWriteTime), 0u);
    EXPECT_EQ(platformtest::Ticks(data.ftLastAccessTime), 0u);
}

// On Linux a file name may itself contain * or ?, and a search for it is then also a pattern. The
// entry of exactly that name has to come first, so that a caller who takes just the first result
// gets the file it named.
TEST(FindFile, ReturnsTheEntryThatThePatternNamesFirst) {
    TempTree tree;
    tree.File("a*b", FileTicks(2001, 1, 1));
    tree.File("aXb", FileTicks(2002, 2, 2));
    tree.File("ab", FileTicks(2003, 3, 3));
    tree.File("a-long-b", FileTicks(2004, 4, 4));
    tree.File("other");
    const Listing listing = FindAll(tree.Folder() + "a*b");
    ASSERT_TRUE(listing.opened);
    ASSERT_FALSE(listing.entries.empty());
    EXPECT_EQ(listing.entries[0].name, "a*b");
    // The time shows that the data belongs to "a*b" too, not only the name.
    EXPECT_EQ(listing.entries[0].writeTicks, static_cast<uint64_t>(FileTicks(2001, 1, 1)));
    // The other matches follow, "ab" among them because * also stands for no characters, and "a*b"
    // is not given a second time.
    EXPECT_EQ(listing.SortedNames(), (Names{"a*b", "a-long-b", "aXb", "ab"}));
    tree.File("q?");
    tree.File("qq");
    // The ? stands for one character, so both files match, and with only two entries the place of
    // the second is fixed as well.
    const Listing question = FindAll(tree.Folder() + "q?");
    ASSERT_EQ(question.entries.size(), 2u);
    EXPECT_EQ(question.entries[0].name, "q?");
    EXPECT_EQ(question.entries[1].name, "qq");
}

TEST(FindFile, TakesTheFolderPartLiterally) {
    TempTree tree;
    tree.File("we*rd/inside.txt");
    tree.File("weXrd/elsewhere.txt");
    tree.File("q?/mark.txt");
    // Read as a pattern, the folder part would also match "weXrd" and could bring in
    // "elsewhere.txt".
    EXPECT_EQ(FindAll(tree.Path("we*rd") + "/*.txt").SortedNames(), (Names{"inside.txt"}));
    EXPECT_EQ(FindAll(tree.Path("q?") + "/*").SortedNames(), (Names{".", "..", "mark.txt"}));
    // As a pattern "w*" would match two folders, but no folder has that literal name, so the path
    // counts as missing.
    const Listing missing = FindAll(tree.Path("w*") + "/*.txt");
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.firstError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FindFile, LimitToDirectoriesSkipsFiles) {
    TempTree tree;
    tree.File("one.txt");
    tree.File("two.txt");
    tree.Dir("sub");
    tree.Dir(".hidden");
    tree.Symlink("sub", "sublink");
    tree.Fifo("pipe");
    // Of the six entries made, the two files and the fifo drop out; "." and ".." stay, since they
    // are folders.
    const Listing listing =
        FindAllEx(tree.Folder() + "*.*", FindExInfoBasic, FindExSearchLimitToDirectories);
    ASSERT_TRUE(listing.opened);
    // Links are kept: whether they lead to a folder takes a look at them.
    EXPECT_EQ(listing.SortedNames(), (Names{".", "..", ".hidden", "sub", "sublink"}));
    for (const Found& found : listing.entries) {
        EXPECT_NE(found.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << found.name;
        // The basic information level leaves out the short alternate name.
        EXPECT_EQ(found.alternateName, "") << found.name;
    }
    EXPECT_EQ(listing.endError, static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

TEST(FindFile, RefusesATrailingDelimiter) {
    TempTree tree;
    tree.Dir("sub");
    // Everything up to the final delimiter is the folder, and the name after it is empty. With an
    // existing folder it is the name that is not found; with a missing one it is the path.
    const Listing existing = FindAll(tree.Folder("sub"));
    EXPECT_FALSE(existing.opened);
    EXPECT_EQ(existing.firstError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const Listing missing = FindAll(tree.Folder("nowhere"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.firstError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}
#endif

TEST(FindFile, SearchWithoutWildcardGivesOneEntry) {
    TempTree tree;
    tree.File("alone.txt", "x");
    // This name begins with the one searched for and must not be matched along with it.
    tree.File("alone.txt.bak");
    tree.Dir("folder");
    const Listing file = FindAll(tree.Path("alone.txt"));
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.entries.size(), 1u);
    EXPECT_EQ(file.entries[0].name, "alone.txt");
    EXPECT_EQ(file.entries[0].size, 1u);
    EXPECT_EQ(file.endError, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // Without a final delimiter or wildcard the search gives the folder itself, not what is in it.
    const Listing folder = FindAll(tree.Path("folder"));
    ASSERT_EQ(folder.entries.size(), 1u);
    EXPECT_EQ(folder.entries[0].name, "folder");
    EXPECT_NE(folder.entries[0].attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(FindFile, FailsWithTheCauseOfTheFailure) {
    TempTree tree;
    tree.File("there.txt");
    struct Case {
        std::string pattern;
        DWORD error;
    };
    // The error depends on where the path breaks off: at the last part it is ERROR_FILE_NOT_FOUND,
    // at a folder before it ERROR_PATH_NOT_FOUND, with or without a wildcard. It is a vector
    // because rows are added below outside Windows.
    std::vector<Case> cases = {
        {tree.Path("missing.txt"), ERROR_FILE_NOT_FOUND},
        {tree.Folder() + "*.none", ERROR_FILE_NOT_FOUND},
        {tree.Folder() + "missing" + testsupport::Delimiter + "file.txt", ERROR_PATH_NOT_FOUND},
        {tree.Folder() + "missing" + testsupport::Delimiter + "*.*", ERROR_PATH_NOT_FOUND},
    };
#ifndef _WIN32
    // A file where a folder should be (Windows may say ERROR_DIRECTORY).
    cases.push_back({tree.Folder() + "there.txt/*", ERROR_PATH_NOT_FOUND});
    // A plain name below a file must give the same answer as a pattern there.
    cases.push_back({tree.Folder() + "there.txt/x", ERROR_PATH_NOT_FOUND});
#endif
    for (const Case& c : cases) {
        const Listing listing = FindAll(c.pattern);
        EXPECT_FALSE(listing.opened) << c.pattern;
        EXPECT_EQ(listing.firstError, c.error) << c.pattern;
    }
    WIN32_FIND_DATAA data = {};
    // Clearing the error keeps one left by the loop above from passing for the answer of this
    // call.
    SetLastError(0);
    EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);
    const DWORD emptyError = GetLastError();
    EXPECT_TRUE(emptyError == ERROR_PATH_NOT_FOUND || emptyError == ERROR_FILE_NOT_FOUND)
        << emptyError;
}

TEST(FindFile, EndsWithNoMoreFilesAndStaysEnded) {
    TempTree tree;
    tree.File("only.txt");
    WIN32_FIND_DATAA data = {};
    HANDLE search = FindFirstFileA((tree.Folder() + "*.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "only.txt");
    SetLastError(0);
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // The error is cleared again, otherwise the value from the first call would satisfy the check
    // even if the second set none.
    SetLastError(0);
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // A search that has run to its end is still open and has to be closed like any other.
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// A handle that is no live search, on each call that takes one.
void ExpectRefused(HANDLE handle) {
    WIN32_FIND_DATAA data = {};
    SetLastError(0);
    EXPECT_FALSE(FindNextFileA(handle, &data)) << handle;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << handle;
    // Cleared between the two calls, so that each has to set the error itself.
    SetLastError(0);
    EXPECT_FALSE(FindClose(handle)) << handle;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << handle;
}

// Windows refuses the two values that no search can have; the handles that
// once were searches, or never were, follow below.
TEST(FindFile, RefusesHandlesThatNoSearchCanHave) {
    // The first value is what a failed FindFirstFileA returns, so this also covers a caller that
    // goes on without checking for failure.
    ExpectRefused(INVALID_HANDLE_VALUE);
    ExpectRefused(nullptr);
}

// Closed, closed twice, or made up: refused, and never a way into freed
// memory (the sanitizer build reads every step of this). The handle of a
// closed search is not given to a later one.
TEST(FindFile, RefusesClosedAndMadeUpHandles) {
#ifdef _WIN32
    // The skip leaves the test here, so on Windows none of the calls below are made with a dead
    // handle.
    GTEST_SKIP() << "a Windows find handle is the address of its search: once closed, or made "
                    "up, it points at memory that Windows makes no promise about";
#endif
    TempTree tree;
    tree.File("a.txt");
    // Two files are needed: opening the later search takes one, and the other is left for
    // FindNextFileA to show that this search still works after the refusals.
    tree.File("b.txt");
    WIN32_FIND_DATAA data = {};
    const std::string pattern = tree.Folder() + "*.txt";
    const HANDLE closed = FindFirstFileA(pattern.c_str(), &data);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(FindClose(closed));
    // Opened directly after the close and with the same pattern, when a handle taken from a freed
    // place would most likely come back.
    const HANDLE later = FindFirstFileA(pattern.c_str(), &data);
    ASSERT_NE(later, INVALID_HANDLE_VALUE);
    EXPECT_NE(later, closed) << "a closed search's handle was given out again";

    // This value was never returned by a search; it must be refused without being used as an
    // address.
    const HANDLE madeUp = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12345678));
    ExpectRefused(closed);
    ExpectRefused(madeUp);
    // The live search was not touched by any of it.
    EXPECT_TRUE(FindNextFileA(later, &data));
    EXPECT_TRUE(FindClose(later));
    SetLastError(0);
    EXPECT_FALSE(FindClose(later)) << "closed twice";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FindFile, ListsAFolderOfManyEntriesOnce) {
    TempTree tree;
    Names expected = {".", ".."};
    // So many entries make it likely that the system hands over the folder in several pieces,
    // where an entry could be lost or repeated at a seam.
    for (int i = 0; i < 1500; ++i) {
        // Every third file, from 0 to 1497, ends in ".log", which makes 500 of them and leaves
        // 1000 that end in ".txt".
        const std::string name = "entry" + std::to_string(i) + (i % 3 == 0 ? ".log" : ".txt");
        tree.File(name);
        expected.push_back(name);
    }
    // Sorting goes by text, not by number, so "entry10.txt" comes before "entry2.txt"; SortedNames
    // must be met in the same order.
    std::sort(expected.begin(), expected.end());
    const Listing listing = FindAll(tree.Folder() + "*.*");
    EXPECT_EQ(listing.SortedNames(), expected);
    // The dot entries do not match this pattern, so the count is that of the ".log" files alone.
    EXPECT_EQ(FindAll(tree.Folder() + "*.log").entries.size(), 500u);
}

#ifndef _WIN32
// The parameter is the kind of mount, so the test below runs once for each kind that MountKinds
// returns.
class MountedFolder : public testing::TestWithParam<testsupport::ScopedMount::Kind> {};

// Windows lists a folder where a volume is mounted as a mount point.
TEST_P(MountedFolder, IsListedAsAMountPoint) {
    TempTree tree;
    TempTree other;
    other.File("kept.log");
    tree.Dir("mnt");
    tree.Dir("plain");
    // Declared after both trees, the mount is destroyed before them, so neither tree is cleaned up
    // while it is still in place.
    testsupport::ScopedMount mount(GetParam(), tree.Path("mnt"), other.Path());
    // Mounting may not be possible where the tests run; the case is then skipped with the reason
    // instead of failing.
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Failure();
    const Listing listing = FindAll(tree.Folder() + "*.*");
    const Found* mounted = listing.Entry("mnt");
    const Found* plain = listing.Entry("plain");
    ASSERT_TRUE(mounted && plain);
    EXPECT_EQ(mounted->attributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // The attribute alone does not tell a mount point from a symbolic link, as both are reparse
    // points; the tag does.
    EXPECT_EQ(mounted->reparseTag, static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT));
    // An ordinary folder beside it must not be marked, which rules out that every folder is taken
    // for a mount point.
    EXPECT_EQ(plain->attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Searched by its own name, the folder has to show the same attributes as in the listing of
    // its parent.
    const Listing byName = FindAll(tree.Path("mnt"));
    ASSERT_EQ(byName.entries.size(), 1u);
    EXPECT_EQ(byName.entries[0].attributes, mounted->attributes);
}

INSTANTIATE_TEST_SUITE_P(TmpfsAndBind, MountedFolder, testing::ValuesIn(testsupport::MountKinds()),
                         testsupport::MountKindName);
#endif

} // namespace
