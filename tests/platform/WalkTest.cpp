// The walk's held folders on Linux: below the folder a walk starts at, every
// folder is reached through its parent's handle, never through a link and
// never into another mount, at any depth; a mounted folder is listed as a
// mount point; a folder that changed while its handle was given back is not
// reached again by its old name.
#include "DeepChain.h"
#include "FindSupport.h"
#include "Mounts.h"
#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platformtest::Delete;
using platformtest::FindAll;
using platformtest::Listing;
using platformtest::Outcome;
using platformtest::Remove;
using testsupport::DeepChain;
using testsupport::FileTicks;
using testsupport::ScopedMount;
using testsupport::TempTree;
using Names = std::vector<std::string>;

// A fixed date stamped on most of the test files; no expectation reads it back.
const int64_t Old = FileTicks(2001, 3, 4);

// A walk starts where the tree scanner starts one: with a listing.
Listing StartWalk(const std::string& folder) {
    // The folder must end in a slash, since the mask is appended directly. "*.*" takes every name,
    // dotted or not, and "." and ".." as well.
    return FindAll(folder + "*.*");
}

// Counts this process's entries in /proc/self/fd. The iterator's own descriptor is in every count,
// so it cancels out when two counts are subtracted.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Runs each test once per kind of mount. A bind mount can share the device number of the folders
// around it, so comparing device numbers alone would find a tmpfs but could miss a bind.
class MountedFolder : public testing::TestWithParam<ScopedMount::Kind> {};

// The listing of the tree's root makes "mnt" a folder below the start. From then on it is reported
// as a mount point, and every way into it or to its removal is refused.
TEST_P(MountedFolder, IsListedAsAMountPointAndNotEnteredBelowTheStart) {
    TempTree tree;
    TempTree other;
    // Written before mounting, so that the bind mount shows it under "mnt".
    other.File("kept.log", Old);
    tree.Dir("mnt");
    tree.Dir("plain");
    // Declared after both trees and so destroyed before them, while the folders it connects still
    // exist.
    ScopedMount mount(GetParam(), tree.Path("mnt"), other.Path());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Failure();
    // A new tmpfs is empty and needs its own file. It has to be written after mounting, or the
    // mount would hide it.
    if (GetParam() == ScopedMount::Kind::Tmpfs)
        tree.File("mnt/kept.log", Old);

    const Listing listing = StartWalk(tree.Folder());
    const platformtest::Found* mounted = listing.Entry("mnt");
    const platformtest::Found* plain = listing.Entry("plain");
    // Entry gives null for a name that is not listed, so the test stops here before either pointer
    // is read.
    ASSERT_TRUE(mounted && plain);
    EXPECT_EQ(mounted->attributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(mounted->reparseTag, static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT));
    EXPECT_EQ(plain->attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A search for the exact name, without a wildcard, has to agree with what the parent's listing
    // said.
    const Listing byName = FindAll(tree.Path("mnt"));
    ASSERT_EQ(byName.entries.size(), 1u);
    EXPECT_EQ(byName.entries[0].attributes, mounted->attributes);

    // The same form of pattern opens the folder in the next test, where no listing of the parent
    // came first. The earlier start decides, not the pattern.
    const Listing inside = FindAll(tree.Folder("mnt") + "*.*");
    EXPECT_FALSE(inside.opened);
    EXPECT_EQ(inside.firstError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    const Outcome deleted = Delete(tree.Path("mnt/kept.log"));
    EXPECT_FALSE(deleted.result);
    EXPECT_EQ(deleted.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(tree.Exists("mnt/kept.log"));
    EXPECT_FALSE(Remove(tree.Path("mnt")).result);
    EXPECT_TRUE(tree.Exists("mnt"));
}

// Here the first listing is of the mounted folder itself, which makes it the start. Its files and
// subfolders can then be listed, deleted and removed as in a plain folder.
TEST_P(MountedFolder, IsWalkedWhenTheWalkStartsThere) {
    TempTree tree;
    TempTree other;
    tree.Dir("mnt");
    ScopedMount mount(GetParam(), tree.Path("mnt"), other.Path());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Failure();
    // Both files are made after mounting, so they lie in the mounted file system and not in the
    // covered folder.
    tree.File("mnt/old.log", Old);
    tree.File("mnt/sub/deep.log", Old);
    EXPECT_EQ(StartWalk(tree.Folder("mnt")).SortedNames(), (Names{".", "..", "old.log", "sub"}));
    EXPECT_TRUE(Delete(tree.Path("mnt/old.log")).result);
    EXPECT_EQ(FindAll(tree.Folder("mnt/sub") + "*.log").SortedNames(), Names{"deep.log"});
    EXPECT_TRUE(Delete(tree.Path("mnt/sub/deep.log")).result);
    // Works only after deep.log is gone, since a folder must be empty to be removed.
    EXPECT_TRUE(Remove(tree.Folder("mnt/sub")).result);
    EXPECT_EQ(tree.List(), Names{"mnt/"});
}

INSTANTIATE_TEST_SUITE_P(TmpfsAndBind, MountedFolder,
                         testing::Values(ScopedMount::Kind::Tmpfs, ScopedMount::Kind::Bind),
                         [](const testing::TestParamInfo<ScopedMount::Kind>& info) {
                             return info.param == ScopedMount::Kind::Tmpfs ? "Tmpfs" : "Bind";
                         });

// The same link is tried in both roles: first as the start, where it is followed, then below a
// start at the tree's root, where it is not.
TEST(FolderWalk, NeverGoesThroughALinkBelowTheStartButStartsAtOne) {
    TempTree tree;
    TempTree outside;
    outside.File("precious.log", Old);
    outside.Dir("inner");
    tree.Symlink(outside.Path(), "link");
    // Named as the start, a link is its user's choice.
    EXPECT_EQ(StartWalk(tree.Folder("link")).SortedNames(),
              (Names{".", "..", "inner", "precious.log"}));

    // Moves the start up to the tree's root. Without this listing "link" would still be the start
    // and the patterns below would be allowed.
    StartWalk(tree.Folder());
    // Three ways through the link: listing its target, naming one file in it, and listing a folder
    // further down.
    for (const std::string& pattern : {tree.Folder("link") + "*.*", tree.Path("link/precious.log"),
                                       tree.Folder("link/inner") + "*"}) {
        const Listing listing = FindAll(pattern);
        EXPECT_FALSE(listing.opened) << pattern;
        EXPECT_EQ(listing.firstError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << pattern;
    }
    const Outcome deleted = Delete(tree.Path("link/precious.log"));
    EXPECT_FALSE(deleted.result);
    EXPECT_EQ(deleted.error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(Remove(tree.Path("link/inner")).result);
    EXPECT_EQ(outside.List(), (Names{"inner/", "precious.log"}));
}

TEST(FolderWalk, ANewListingOfTheStartSeesFoldersReplacedSinceTheLastWalk) {
    TempTree tree;
    tree.File("start/sub/before.log");
    StartWalk(tree.Folder("start"));
    // Reaches "sub" through the first start, so a handle kept from here would show before.log
    // again after the swap.
    EXPECT_EQ(FindAll(tree.Folder("start/sub") + "*.log").SortedNames(), Names{"before.log"});
    // Replaced by path, as anyone may between two walks: the start, and a folder in it.
    std::filesystem::rename(tree.Path("start"), tree.Path("was-start"));
    tree.File("start/sub/after.log");
    // The new listing must take the folder now called "start". Holding on to the renamed one would
    // make the next search find before.log.
    EXPECT_EQ(StartWalk(tree.Folder("start")).SortedNames(), (Names{".", "..", "sub"}));
    EXPECT_EQ(FindAll(tree.Folder("start/sub") + "*.log").SortedNames(), Names{"after.log"});
    // This time the start stays the same folder and only its child is swapped, so a stale handle
    // for "sub" would show after.log.
    std::filesystem::rename(tree.Path("start/sub"), tree.Path("start/was-sub"));
    tree.File("start/sub/again.log");
    StartWalk(tree.Folder("start"));
    EXPECT_EQ(FindAll(tree.Folder("start/sub") + "*.log").SortedNames(), Names{"again.log"});
}

TEST(FolderWalk, TrimsAndEmptiesAChainDeeperThanAnyPath) {
    TempTree tree;
    constexpr int Levels = 1200;
    DeepChain chain(tree.Path(), Levels, "level", Old);
    // Each level adds "level/", 6 characters, so 1200 levels give at least 7200, well over 6144.
    // No single system call could take such a path whole.
    ASSERT_GT(chain.Folder(Levels).size(), 4096u * 1.5);
    int descriptorsAtTheStart = OpenDescriptors();
    StartWalk(tree.Folder());
    int listed = 0, deleted = 0;
    for (int level = 1; level <= Levels; ++level) {
        // Goes down one level at a time, so each folder's parent has been listed just before it.
        const Listing listing = StartWalk(chain.Folder(level));
        listed += listing.Entry("file.log") != nullptr ? 1 : 0;
        deleted += Delete(chain.Folder(level) + "file.log").result ? 1 : 0;
    }
    EXPECT_EQ(listed, Levels);
    // One handle kept per level would make the difference about 1200.
    EXPECT_EQ(deleted, Levels);
    // However deep, the walk holds only a few dozen folders open.
    EXPECT_LT(OpenDescriptors() - descriptorsAtTheStart, 100);
    int removed = 0;
    // From the bottom up, because each folder holds the next one and can be removed only once that
    // is gone.
    for (int level = Levels; level >= 1; --level)
        removed += Remove(chain.Folder(level)).result ? 1 : 0;
    EXPECT_EQ(removed, Levels);
    EXPECT_EQ(chain.FoldersLeft(), 0);
    EXPECT_EQ(tree.List(), Names{});
}

enum class Change { RenamedAway, LinkToWhereItWent, NewFolderInItsPlace };

class ChangedFolder : public testing::TestWithParam<Change> {};

TEST_P(ChangedFolder, DeepInTheChainIsNotReachedAgainByItsOldName) {
    TempTree tree;
    constexpr int Levels = 1000;
    // Far above the bottom: with 950 levels below it, its handle has been given back by the time
    // the walk reaches level 1000.
    constexpr int Changed = 50;
    DeepChain chain(tree.Path(), Levels, "d", Old);
    StartWalk(tree.Folder());
    for (int level = 1; level <= Levels; ++level)
        ASSERT_TRUE(StartWalk(chain.Folder(level)).opened) << level;

    // While the walk is deep down, level 50 is changed by path.
    const std::string changed = chain.Folder(Changed);
    const std::string parent = chain.Folder(Changed - 1);
    // Takes levels 50 to 1000 along under the new name "gone"; levels 1 to 49 stay where they
    // were.
    std::filesystem::rename(changed, parent + "gone");
    // The target is relative to the link's own folder, so the old path still leads to the real
    // folders, but through a link.
    if (GetParam() == Change::LinkToWhereItWent)
        std::filesystem::create_directory_symlink("gone", parent + "d");
    if (GetParam() == Change::NewFolderInItsPlace) {
        // TempTree takes names relative to its root, so the root's part is cut off the front. The
        // newcomer gets a file.log that a walk trusting the old name would delete.
        tree.File(changed.substr(tree.Folder().size()) + "file.log", Old);
        tree.Dir(changed.substr(tree.Folder().size()) + "d");
    }

    // Climbing back, each level deletes its file: the folders still held are
    // the real ones, wherever they went; the others cannot be told from
    // impostors and are left alone; above the change all is as before.
    std::vector<bool> deleted(Levels + 1);
    // Starts at the deepest level, where the handles are still held, and climbs through the change
    // to level 1. Index 0 stays unused.
    for (int level = Levels; level >= 1; --level)
        deleted[level] = Delete(chain.Folder(level) + "file.log").result != FALSE;
    EXPECT_TRUE(deleted[Levels]);
    EXPECT_FALSE(deleted[Changed]);
    EXPECT_FALSE(deleted[Changed + 1]);
    for (int level = 1; level < Changed; ++level)
        EXPECT_TRUE(deleted[level]) << level;
    int changes = 0;
    // Counts the switches between neighbouring levels from 50 to 1000. Level 50 failed and level
    // 1000 succeeded, so a count of 1 means a single border; a gap among the held folders would
    // give 3 or more.
    for (int level = Changed; level < Levels; ++level)
        changes += deleted[level] != deleted[level + 1] ? 1 : 0;
    EXPECT_EQ(changes, 1) << "one run of held folders at the bottom, then none reached";
    // The file in the new folder must survive, which shows that the failed delete at level 50
    // touched nothing there.
    if (GetParam() == Change::NewFolderInItsPlace) {
        EXPECT_TRUE(tree.Exists(changed.substr(tree.Folder().size()) + "file.log"));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedFolder,
                         testing::Values(Change::RenamedAway, Change::LinkToWhereItWent,
                                         Change::NewFolderInItsPlace),
                         [](const testing::TestParamInfo<Change>& info) {
                             switch (info.param) {
                             case Change::RenamedAway:
                                 return "RenamedAway";
                             case Change::LinkToWhereItWent:
                                 return "LinkToWhereItWent";
                             default:
                                 return "NewFolderInItsPlace";
                             }
                         });

} // namespace
