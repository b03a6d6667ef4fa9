// DeleteFileA and RemoveDirectoryA on real trees: what they remove, what they
// refuse, and the error each refusal sets.
#include "FindSupport.h"
#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

namespace {

using platformtest::Delete;
using platformtest::Outcome;
using platformtest::Remove;
using testsupport::TempTree;
using Names = std::vector<std::string>;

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
    EXPECT_FALSE(Delete("").result);
}

#ifndef _WIN32
TEST(FileDeletion, RemovesLinksNeverTheirTargets) {
    TempTree tree;
    tree.File("target.txt", "keep me");
    tree.File("readonly.txt");
    tree.SetReadOnly("readonly.txt");
    tree.Symlink("target.txt", "filelink");
    tree.Symlink("readonly.txt", "rolink");
    tree.Symlink("missing", "dangling");
    for (const char* link : {"filelink", "rolink", "dangling"})
        EXPECT_TRUE(Delete(tree.Path(link)).result) << link;
    EXPECT_EQ(tree.List(), (Names{"readonly.txt", "target.txt"}));
}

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
    tree.Dir("empty");
    tree.Symlink("empty", "link");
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
    tree.Dir("locked");
    tree.SetReadOnly("locked");
    const Outcome outcome = Remove(tree.Path("locked"));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(tree.Exists("locked"));
}
#endif

} // namespace
