// DeleteFileA and RemoveDirectoryA with the refusals Windows makes: no
// read-only file, no folder through DeleteFileA, never through a link.
#include "errors.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr || path[0] == '\0')
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (lstat(path, &st) != 0)
        return posix::FailWithErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_ACCESS_DENIED);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder counts as a folder, as a folder link does on Windows.
        struct stat target;
        if (stat(path, &target) == 0 && S_ISDIR(target.st_mode))
            return posix::Fail(ERROR_ACCESS_DENIED);
    } else if ((st.st_mode & S_IWUSR) == 0) {
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only
    }
    if (unlink(path) != 0)
        return posix::FailWithErrno(errno, path);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (path == nullptr || path[0] == '\0')
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    // rmdir("link/") would follow the link: look at, and remove, the entry
    // itself, named without its final slashes.
    std::string entry(path);
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0)
        return posix::FailWithErrno(errno, entry.c_str());
    if (!S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_DIRECTORY); // a file, or a link (to a folder or not)
    if ((st.st_mode & S_IWUSR) == 0)
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only folder
    if (rmdir(entry.c_str()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            return posix::Fail(ERROR_DIR_NOT_EMPTY);
        return posix::FailWithErrno(error, entry.c_str());
    }
    return TRUE;
}
