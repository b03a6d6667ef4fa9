// DeleteFileA and RemoveDirectoryA on real trees: what they remove, what they
// refuse, and the error each refusal sets.
#include "FindSupport.h"
#include "TempTree.h"
#include "win32.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platformtest::Delete;
using platformtest::Outcome;
using platformtest::Remove;
using testsupport::TempTree;
using Names = std::vector<std::string>;

// The tests build a temporary tree, call Delete or Remove on it, and compare the outcome with the
// expected result and error, then usually the listing of the whole tree, so that a loss anywhere
// else in it shows too. In those listings folders end in a slash and nested entries carry their
// path. The tests in the middle first search for the file with LookAtFile, then may change the
// tree, and only then delete, to hold the deletion to what is on disk rather than to what the
// search saw.
TEST(FileDeletion, RemovesAPlainFile) {
    TempTree tree;
    tree.File("old.log", "data");
    tree.File("keep.log");
    const Outcome outcome = Delete(tree.Path("old.log"));
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(tree.List(), (Names{"keep.log"}));
}

TEST(FileDeletion, RefusesWithTheMatchingError) {
    TempTree tree;
    tree.File("readonly.log");
    tree.SetReadOnly("readonly.log");
    tree.Dir("folder");
    struct Case {
        std::string path;
        DWORD error;
    };
    // A missing name in an existing folder is told apart from a missing parent folder: the first
    // gives ERROR_FILE_NOT_FOUND, the second ERROR_PATH_NOT_FOUND.
    const Case cases[] = {
        {tree.Path("readonly.log"), ERROR_ACCESS_DENIED},
        {tree.Path("folder"), ERROR_ACCESS_DENIED},
        {tree.Path("missing.log"), ERROR_FILE_NOT_FOUND},
        {tree.Path("nowhere") + testsupport::Delimiter + "file.log", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Delete(c.path);
        EXPECT_FALSE(outcome.result) << c.path;
        EXPECT_EQ(outcome.error, c.error) << c.path;
    }
    EXPECT_EQ(tree.List(), (Names{"folder/", "readonly.log"}));
    // For an empty path only the refusal is fixed, not its error.
    EXPECT_FALSE(Delete("").result);
}

#ifndef _WIN32
TEST(FileDeletion, RemovesLinksNeverTheirTargets) {
    TempTree tree;
    tree.File("target.txt", "keep me");
    tree.File("readonly.txt");
    tree.SetReadOnly("readonly.txt");
    tree.Symlink("target.txt", "filelink");
    // The read-only state belongs to the target. A check that followed the link would wrongly
    // refuse to delete it.
    tree.Symlink("readonly.txt", "rolink");
    // Following this link finds nothing, so a check by way of the target would report a missing
    // file although the link exists.
    tree.Symlink("missing", "dangling");
    for (const char* link : {"filelink", "rolink", "dangling"})
        EXPECT_TRUE(Delete(tree.Path(link)).result) << link;
    EXPECT_EQ(tree.List(), (Names{"readonly.txt", "target.txt"}));
}

// Such a link counts as a folder for Delete, so it gets the same error as a real folder, and both
// the link and the folder's content stay.
TEST(FileDeletion, RefusesALinkToAFolder) {
    TempTree tree;
    tree.File("folder/inside.txt");
    tree.Symlink("folder", "folderlink");
    const Outcome outcome = Delete(tree.Path("folderlink"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(tree.List(), (Names{"folder/", "folder/inside.txt", "folderlink"}));
}
#endif

// Looks at one file as a run does at its decision: one search for its name,
// closed at once.
bool LookAt(const std::string& path) {
    // What was found is dropped; the caller learns only whether the search succeeded.
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// The same in a folder that a walk holds: the folder is listed first.
bool LookAtFile(const TempTree& tree, const std::string& name) {
    // The order matters: the look at the name must be the last search before the caller goes on.
    platformtest::FindAll(tree.Folder() + "*");
    return LookAt(tree.Path(name));
}

// Makes "a.log" and "b.log", looks at "a.log", then does `between`.
bool LookAtAThen(TempTree& tree, const std::function<void(TempTree&)>& between) {
    tree.File("a.log");
    tree.File("b.log");
    // On a failed look `between` does not run, and the caller's ASSERT_TRUE stops the test.
    if (!LookAtFile(tree, "a.log"))
        return false;
    between(tree);
    return true;
}

// A look at a file just before its deletion must not let a deletion through
// that a look of its own would refuse: the file made read-only since (once
// the look is no longer fresh, or after another call), another file, a
// folder put in its place.
TEST(FileDeletion, AfterALookRefusesWhatChangedSince) {
    struct Case {
        const char* name;
        std::function<void(TempTree&)> between; // after the look at "a.log"
        const char* deleted;
        Names left;
    };
    const Case cases[] = {
        {"unchanged", [](TempTree&) {}, "a.log", {"b.log"}},
        {"made read-only, the look grown old",
         [](TempTree& tree) {
             tree.SetReadOnly("a.log");
             // Without this wait of 20 milliseconds the look might still count as fresh, and for
             // the same file a refusal is only demanded once it does not.
             Sleep(20);
         },
         "a.log",
         {"a.log", "b.log"}},
        {"made read-only after another search",
         [](TempTree& tree) {
             // This search comes after the look at "a.log", so the refusal is due at once and no
             // wait is needed.
             platformtest::FindAll(tree.Folder() + "*.none"); // finds nothing
             tree.SetReadOnly("a.log");
         },
         "a.log",
         {"a.log", "b.log"}},
        {"another file, read-only",
         [](TempTree& tree) { tree.SetReadOnly("b.log"); },
         "b.log",
         {"a.log", "b.log"}},
        {"the same name in another folder, read-only",
         [](TempTree& tree) {
             // The last part of the path equals that of the file looked at, so a comparison by
             // bare name would confuse the two.
             tree.File("sub/a.log");
             tree.SetReadOnly("sub/a.log");
         },
         "sub/a.log",
         {"a.log", "b.log", "sub/", "sub/a.log"}},
        {"a folder in its place",
         [](TempTree& tree) {
             std::filesystem::remove(tree.Path("a.log"));
             tree.Dir("a.log");
         },
         "a.log",
         {"a.log/", "b.log"}},
    };
    for (const Case& c : cases) {
        // A new tree for each case keeps one case's changes out of the next.
        TempTree tree;
        ASSERT_TRUE(LookAtAThen(tree, c.between)) << c.name;
        const Outcome outcome = Delete(tree.Path(c.deleted));
        // Two files exist at the start, so a single name left means that the deletion is expected
        // to succeed: {"b.log"} has size 1, while the refused cases leave 2 or 4 entries.
        const bool goes = c.left.size() == 1;
        EXPECT_EQ(outcome.result, goes ? TRUE : FALSE) << c.name;
        if (!goes) {
            EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
        }
        EXPECT_EQ(tree.List(), c.left) << c.name;
    }
}

TEST(FileDeletion, AfterALookAtAReadOnlyFileRefusesIt) {
    TempTree tree;
    tree.File("locked.log");
    tree.SetReadOnly("locked.log");
    // The file was already read-only at the look, so here the refusal is due without any wait or
    // search in between.
    ASSERT_TRUE(LookAtFile(tree, "locked.log"));
    const Outcome outcome = Delete(tree.Path("locked.log"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(tree.List(), (Names{"locked.log"}));
}

#ifndef _WIN32
// A link put in the file's place between the look and the deletion: the
// link may go, what it leads to never does.
TEST(FileDeletion, AfterALookNeverReachesThroughALinkPutInItsPlace) {
    TempTree tree;
    tree.File("a.log");
    tree.File("folder/inside.log");
    tree.File("target.log", "keep me");
    for (const char* target : {"folder", "target.log"}) {
        ASSERT_TRUE(LookAtFile(tree, "a.log")) << target;
        std::filesystem::remove(tree.Path("a.log"));
        tree.Symlink(target, "a.log");
        // The outcome is ignored on purpose, as either answer is allowed; only the targets are
        // checked.
        Delete(tree.Path("a.log"));
        EXPECT_TRUE(tree.Exists("folder/inside.log")) << target;
        EXPECT_TRUE(tree.Exists("target.log")) << target;
        // This removes the link itself if it is still there and does nothing if it is gone; the
        // plain file made next is what the following round looks at.
        std::filesystem::remove(tree.Path("a.log"));
        tree.File("a.log");
    }
}
#endif

TEST(FolderRemoval, RemovesAnEmptyFolderWithOrWithoutFinalDelimiter) {
    TempTree tree;
    tree.Dir("plain");
    tree.Dir("slashed");
    tree.Dir("keep");
    EXPECT_TRUE(Remove(tree.Path("plain")).result);
    EXPECT_TRUE(Remove(tree.Folder("slashed")).result);
    EXPECT_EQ(tree.List(), (Names{"keep/"}));
}

TEST(FolderRemoval, RefusesWithTheMatchingError) {
    TempTree tree;
    tree.File("full/file.txt");
    tree.File("file.txt");
    struct Case {
        std::string path;
        DWORD error;
    };
    // The final delimiter must not change the answer for a full folder. A file is refused as
    // ERROR_DIRECTORY, not as access denied.
    const Case cases[] = {
        {tree.Path("full"), ERROR_DIR_NOT_EMPTY},
        {tree.Folder("full"), ERROR_DIR_NOT_EMPTY},
        {tree.Path("file.txt"), ERROR_DIRECTORY},
        {tree.Path("missing"), ERROR_FILE_NOT_FOUND},
        {tree.Path("nowhere") + testsupport::Delimiter + "sub", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Remove(c.path);
        EXPECT_FALSE(outcome.result) << c.path;
        EXPECT_EQ(outcome.error, c.error) << c.path;
    }
    EXPECT_EQ(tree.List(), (Names{"file.txt", "full/", "full/file.txt"}));
    EXPECT_FALSE(Remove("").result);
}

#ifndef _WIN32
TEST(FolderRemoval, NeverRemovesThroughALink) {
    TempTree tree;
    // The target is empty, so a removal that reached it would succeed and show in the listing.
    tree.Dir("empty");
    tree.Symlink("empty", "link");
    // On POSIX systems a final slash makes a path lead through the link to its folder, so the
    // forms with one and with several slashes need the link to be recognised too.
    for (const std::string& path :
         {tree.Path("link"), tree.Folder("link"), tree.Path("link") + "//"}) {
        const Outcome outcome = Remove(path);
        EXPECT_FALSE(outcome.result) << path;
        EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_DIRECTORY)) << path;
    }
    EXPECT_EQ(tree.List(), (Names{"empty/", "link"}));
}

TEST(FolderRemoval, RefusesAReadOnlyFolder) {
    TempTree tree;
    // The folder is empty, so its read-only state is the only ground for refusal. Linux itself
    // asks for write permission on the parent, not on the folder being removed.
    tree.Dir("locked");
    tree.SetReadOnly("locked");
    const Outcome outcome = Remove(tree.Path("locked"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(tree.Exists("locked"));
}
#endif

} // namespace
