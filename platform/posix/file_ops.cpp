// DeleteFileA and RemoveDirectoryA with the refusals Windows makes: no
// read-only file, no folder through DeleteFileA, never through a link. The
// entry is named by its path, as written. (The walk of a tree deletes
// through held folders instead: FolderWalk.h.)
#include "errors.h"
#include "posix_host.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the status of the entry that `path` names itself (not a link's
// target). False, with the last error set, when that fails.
bool LookAt(const char* path, struct stat& st) {
    if (posix::EndRequested())
        return posix::Fail(ERROR_OPERATION_ABORTED);
    if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return posix::FailWithErrno(errno, path);
    return true;
}

} // namespace

// DeleteFileA, as Windows answers it:
//   a plain file                       -> TRUE
//   a read-only file                   -> FALSE, ERROR_ACCESS_DENIED
//   a folder                           -> FALSE, ERROR_ACCESS_DENIED
//   a link to a file, or a broken one  -> TRUE; the link goes, never its target
//   a link to a folder                 -> FALSE, ERROR_ACCESS_DENIED (a folder)
//   a missing file                     -> FALSE, ERROR_FILE_NOT_FOUND
//   a file in a missing folder         -> FALSE, ERROR_PATH_NOT_FOUND
//   a name longer than an entry may be -> FALSE, ERROR_FILENAME_EXCED_RANGE
//   an empty path                      -> FALSE, ERROR_PATH_NOT_FOUND
//   a file in use                      -> Windows: FALSE, ERROR_SHARING_VIOLATION;
//                                         Linux keeps no such lock: deleted
//   after a request to end (Linux only) -> FALSE, ERROR_OPERATION_ABORTED
// Windows makes its read-only refusal within the deletion. Here a look comes
// first, and a file made read-only after it and before the unlink goes.
BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr || path[0] == '\0')
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (!LookAt(path, st))
        return FALSE;
    if (S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_ACCESS_DENIED);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder counts as a folder, as a folder link does on Windows.
        struct stat target;
        if (fstatat(AT_FDCWD, path, &target, 0) == 0 && S_ISDIR(target.st_mode))
            return posix::Fail(ERROR_ACCESS_DENIED);
    } else if ((st.st_mode & S_IWUSR) == 0) {
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only
    }
    if (unlinkat(AT_FDCWD, path, 0) != 0)
        return posix::FailWithErrno(errno, path);
    return TRUE;
}

// RemoveDirectoryA, as Windows answers it:
//   an empty folder, with or without a final delimiter -> TRUE
//   a folder that is not empty         -> FALSE, ERROR_DIR_NOT_EMPTY
//   a file                             -> FALSE, ERROR_DIRECTORY
//   a read-only folder                 -> FALSE, ERROR_ACCESS_DENIED (Wine
//                                         removes it)
//   a missing folder                   -> FALSE, ERROR_FILE_NOT_FOUND
//   a folder in a missing folder       -> FALSE, ERROR_PATH_NOT_FOUND
//   a name longer than an entry may be -> FALSE, ERROR_FILENAME_EXCED_RANGE
//   a link to a folder                 -> Windows removes the link itself;
//                                         here FALSE, ERROR_DIRECTORY: a
//                                         removal never goes through a link
//   after a request to end (Linux only) -> FALSE, ERROR_OPERATION_ABORTED
BOOL RemoveDirectoryA(LPCSTR path) {
    if (path == nullptr || path[0] == '\0')
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    // rmdir("link/") would follow the link: look at, and remove, the entry
    // itself, named without its final slashes.
    std::string text(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    struct stat st;
    if (!LookAt(text.c_str(), st))
        return FALSE;
    if (!S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_DIRECTORY); // a file, or a link (to a folder or not)
    if ((st.st_mode & S_IWUSR) == 0)
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only folder
    if (unlinkat(AT_FDCWD, text.c_str(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            return posix::Fail(ERROR_DIR_NOT_EMPTY);
        return posix::FailWithErrno(error, text.c_str());
    }
    return TRUE;
}
