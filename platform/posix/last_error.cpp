// The last-error slot of GetLastError/SetLastError, and the errno mapping
// behind it.
#include "errors.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

// Turns errno values into Windows error codes and keeps the latest code per thread. FailWithErrno
// maps an errno, stores the code and returns FALSE in one step; Fail does the same for a code
// already chosen. One switch holds the general mapping, and two variants settle what a missing
// name means before they fall back to it.
thread_local DWORD LastError = ERROR_SUCCESS;

// Whether the folder that would hold `path` exists.
bool ParentFolderExists(const char* path) {
    std::string parent(path);
    // Trailing slashes go first, so that "/a/b/" gives "/a" and not "/a/b"; a lone "/" stays
    // whole.
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos)
        return true; // relative to the current folder
    // For "/a" the slash is at 0, so one character is kept: the parent is the root, not an empty
    // path.
    parent.resize(slash == 0 ? 1 : slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// GetLastError and SetLastError, as Windows has them: one code per thread,
// left alone by a call that succeeds unless that call says otherwise.
DWORD GetLastError() {
    return LastError;
}

void SetLastError(DWORD code) {
    LastError = code;
}

namespace posix {

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
        return ERROR_BUSY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EIO:
    case ENXIO:
    case ENODEV:
        return ERROR_NOT_READY;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// ENOENT does not tell a missing file from a missing folder, so the parent is looked up. That
// lookup may change errno, but `error` is a copy.
DWORD ErrorFromErrno(int error, const char* path) {
    if (error == ENOENT && path != nullptr && !ParentFolderExists(path))
        return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

// EXDEV is named here because the general mapping would give ERROR_INVALID_FUNCTION for it.
DWORD FolderErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EXDEV:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ErrorFromErrno(error);
    }
}

BOOL FailWithErrno(int error, const char* path) {
    SetLastError(ErrorFromErrno(error, path));
    return FALSE;
}

// FALSE is 0, so functions that return a length or an id can return this result too.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

} // namespace posix
