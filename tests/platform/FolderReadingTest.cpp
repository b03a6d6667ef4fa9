// Listings of a folder that has not changed for a while share one read of
// it; a folder changed since, or lately, is read afresh, and a listing shows
// every entry added or removed before it began.
#include "FindSupport.h"
#include "TempTree.h"
#include "posix/folder_reading.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platformtest::FindAll;
using platformtest::FindAllEx;
using testsupport::TempTree;
using Names = std::vector<std::string>;

// A running count, which earlier tests may have raised already, so the tests compare it with a
// value taken just beforehand and not with a fixed number.
unsigned long Reads() {
    return posix::FolderReadsForTests();
}

// A tree for a whole suite, left untouched for three seconds before its
// first test, so that its folders count as settled.
class SettledTree : public testing::Test {
  protected:
    // `fill` is a plain function pointer, so the lambdas passed here capture nothing and reach the
    // tree through their argument. The wait comes after the filling, since each entry made changes
    // its folder anew.
    static void Settle(void (*fill)(TempTree& tree)) {
        Tree = std::make_unique<TempTree>();
        fill(*Tree);
        sleep(3);
    }
    // Tree is static, so without this it would outlive its suite until the program ends.
    static void TearDownTestSuite() { Tree.reset(); }

    void SetUp() override {
        if (!platformtest::KeepsFolderNames(Tree->Path()))
            GTEST_SKIP() << "folders' names are not kept on this file system";
    }

    static std::unique_ptr<TempTree> Tree;
};

std::unique_ptr<TempTree> SettledTree::Tree;

class FolderReading : public SettledTree {
  protected:
    // Each test lists folders no other test uses, so that one test's listings or changes do not
    // alter the reads another one counts.
    static void SetUpTestSuite() {
        Settle([](TempTree& tree) {
            tree.File("shared/a.log");
            tree.File("shared/b.txt");
            tree.Dir("shared/sub");
            tree.File("other/z.log");
            tree.File("changed/a.log");
            tree.File("changed/gone.log");
            for (const char* name : {"a.log", "b.log", "c.log"})
                tree.File(std::string("broken/") + name);
        });
    }
};

class FolderReadingOfMany : public SettledTree {
  protected:
    static void SetUpTestSuite() {
        Settle([](TempTree& tree) {
            tree.Dir("many");
            // `<=` makes MostNames + 1 files, numbered from 0 to MostNames: one name over the
            // limit.
            for (std::size_t index = 0; index <= posix::FolderNames::MostNames; ++index) {
                const std::string path = tree.Path("many/f" + std::to_string(index));
                const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0) << path;
                close(fd);
            }
        });
    }
};

TEST_F(FolderReading, ListingsOfASettledFolderShareOneRead) {
    const std::string folder = Tree->Folder("shared");
    const unsigned long before = Reads();
    EXPECT_EQ(FindAll(folder + "*.log").SortedNames(), (Names{"a.log"}));
    EXPECT_EQ(Reads(), before + 1);
    // `*.*` takes names without a dot as well, such as sub, and the limit to directories then
    // leaves out the two files. Pattern, level and search kind all differ from the first listing,
    // yet its read serves.
    EXPECT_EQ(
        FindAllEx(folder + "*.*", FindExInfoBasic, FindExSearchLimitToDirectories).SortedNames(),
        (Names{".", "..", "sub"}));
    EXPECT_EQ(FindAll(folder + "*.txt").SortedNames(), (Names{"b.txt"}));
    EXPECT_EQ(FindAll(folder + "*").SortedNames(), (Names{".", "..", "a.log", "b.txt", "sub"}));
    EXPECT_EQ(Reads(), before + 1);
    // Another folder has names of its own.
    EXPECT_EQ(FindAll(Tree->Folder("other") + "*.log").SortedNames(), (Names{"z.log"}));
    EXPECT_EQ(Reads(), before + 2);
}

TEST_F(FolderReading, EntriesAddedOrRemovedSinceAreSeenWhateverTheModificationTime) {
    const std::string folder = Tree->Folder("changed");
    // This listing reads the folder while it is still settled. Were that read used again below,
    // gone.log would still show and new.log would not.
    EXPECT_EQ(FindAll(folder + "*.log").SortedNames(), (Names{"a.log", "gone.log"}));
    struct stat before;
    ASSERT_EQ(stat(folder.c_str(), &before), 0);
    Tree->File("changed/new.log");
    ASSERT_EQ(std::remove(Tree->Path("changed/gone.log").c_str()), 0);
    // The folder's modification time set back as it was: its change time
    // still tells.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);

    const unsigned long reads = Reads();
    EXPECT_EQ(FindAll(folder + "*.log").SortedNames(), (Names{"a.log", "new.log"}));
    EXPECT_EQ(Reads(), reads + 1);
    // Changed just now: read every time.
    EXPECT_EQ(FindAll(folder + "*.log").SortedNames(), (Names{"a.log", "new.log"}));
    EXPECT_EQ(Reads(), reads + 2);
}

TEST_F(FolderReading, AReadBrokenOffKeepsNothing) {
    const std::string folder = Tree->Folder("broken");
    const unsigned long before = Reads();
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // Closed after one entry, before the search came to its end: names kept from it would leave
    // the next listing short.
    EXPECT_TRUE(FindClose(search));
    EXPECT_EQ(FindAll(folder + "*.log").SortedNames(), (Names{"a.log", "b.log", "c.log"}));
    // One read for the search broken off and one for the whole listing.
    EXPECT_EQ(Reads(), before + 2);
}

TEST_F(FolderReadingOfMany, AFolderOfMoreNamesThanAreKeptIsReadEveryTime) {
    const std::string folder = Tree->Folder("many");
    const unsigned long before = Reads();
    const std::size_t names = posix::FolderNames::MostNames + 1;
    EXPECT_EQ(FindAll(folder + "f*").entries.size(), names);
    // The same settled folder again: names kept from the first listing would leave the count at
    // one read.
    EXPECT_EQ(FindAll(folder + "f*").entries.size(), names);
    EXPECT_EQ(Reads(), before + 2);
}

} // namespace
