// The last-error slot, and on Linux how errno values become Win32 codes.
#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/errors.h"
#include <cerrno>
#endif

namespace {

// Checks that the last-error slot gives back the code stored last and, outside Windows, that errno
// values turn into Win32 codes. The translation is tried in two forms: from the number alone
// against a table, and with a path as well, where ENOENT splits into a missing file or a missing
// folder by what is on disk.
TEST(LastError, KeepsTheLastCodeSet) {
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), 0u);
}

#ifndef _WIN32
TEST(LastError, MapsErrnoByTable) {
    struct Case {
        int error;
        DWORD code;
    };
    // Several errno values share a code (EACCES and EPERM, EMFILE and ENFILE), so the mapping
    // cannot be run backwards.
    const Case cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EBUSY, ERROR_BUSY},
        {ENOSPC, ERROR_DISK_FULL},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EBADF, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix::ErrorFromErrno(c.error), c.code) << c.error;
}

TEST(LastError, TellsAMissingFileFromAMissingFolder) {
    testsupport::TempTree tree;
    // Has to exist as a plain file: the last check uses it as a parent that is there but is no
    // folder.
    tree.File("file.txt");
    EXPECT_EQ(posix::ErrorFromErrno(ENOENT, tree.Path("missing").c_str()),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The trailing slash does not turn the missing name into its own parent.
    EXPECT_EQ(posix::ErrorFromErrno(ENOENT, (tree.Path("missing") + "/").c_str()),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(posix::ErrorFromErrno(ENOENT, tree.Path("nowhere/missing").c_str()),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Without a slash there is no parent folder to miss.
    EXPECT_EQ(posix::ErrorFromErrno(ENOENT, "relative-name-that-is-not-here"),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(posix::ErrorFromErrno(ENOENT, tree.Path("file.txt/missing").c_str()),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}
#endif

} // namespace
