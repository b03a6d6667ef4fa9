// DeleteFileA and RemoveDirectoryA with the refusals Windows makes: no
// read-only file, no folder through DeleteFileA, never through a link. The
// entry is acted on in its folder as the walk holds it (folder_chain.h), so
// a folder swapped for a link since it was listed cannot lead elsewhere.
#include "errors.h"
#include "file_look.h"
#include "folder_chain.h"
#include "posix_host.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry named by a path: the folder that holds it, as reached, and its
// name for the *at calls.
struct Place {
    posix::FolderAccess folder;
    std::string entry;
};

// Splits `path` at its last '/' and reaches the folder part; no copy of the
// path is made, as this runs for every file a run deletes.
Place PlaceOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    Place place;
    if (slash == std::string_view::npos || slash + 1 == path.size()) {
        // No folder part, or nothing after it ("/"): by the path as written.
        place.folder = posix::ReachFolder("", false);
        place.entry = path;
        return place;
    }
    place.folder = posix::ReachFolder(path.substr(0, slash + 1), false);
    place.entry = place.folder.Entry(path.substr(slash + 1));
    return place;
}

// The failure of a call on an entry: a missing entry of a held folder is a
// missing file; by path the folder may be missing too.
BOOL FailAt(const Place& place, int error, const char* path) {
    return place.folder.Held() ? posix::FailWithErrno(error) : posix::FailWithErrno(error, path);
}

// Reaches the entry that `path` names and reads its own status (not a link's
// target); for a deletion (`lookJustMade`) a look made a moment ago at that
// very file stands for the read (file_look.h). False, with the last error
// set, when either fails.
bool LookAt(const char* path, Place& place, struct stat& st, bool lookJustMade) {
    if (posix::EndRequested()) {
        posix::ForgetFileLook();
        return posix::Fail(ERROR_OPERATION_ABORTED);
    }
    place = PlaceOf(path);
    // Taking the last look uses it up, whether it stands or not.
    mode_t mode = 0;
    const bool looked = lookJustMade && posix::TakeFileLook(place.folder, place.entry, mode);
    if (!place.folder.Reached())
        return posix::Fail(posix::FolderErrorFromErrno(place.folder.error));
    posix::ProbeWalk(path);
    if (looked) {
        st.st_mode = mode;
        return true;
    }
    if (lookJustMade)
        posix::CountDeletionLook();
    if (fstatat(place.folder.descriptor, place.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FailAt(place, errno, path);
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
// first; a look at the same file made a moment before in the walk (the
// decision's, file_look.h) stands for it. Either way a file made read-only
// after the look and before the unlink goes.
BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr || path[0] == '\0') {
        posix::ForgetFileLook();
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    }
    Place place;
    struct stat st;
    if (!LookAt(path, place, st, true))
        return FALSE;
    const int folder = place.folder.descriptor;
    const char* entry = place.entry.c_str();
    if (S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_ACCESS_DENIED);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder counts as a folder, as a folder link does on Windows.
        struct stat target;
        if (fstatat(folder, entry, &target, 0) == 0 && S_ISDIR(target.st_mode))
            return posix::Fail(ERROR_ACCESS_DENIED);
    } else if ((st.st_mode & S_IWUSR) == 0) {
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only
    }
    if (unlinkat(folder, entry, 0) != 0)
        return FailAt(place, errno, path);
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
    posix::ForgetFileLook();
    if (path == nullptr || path[0] == '\0')
        return posix::Fail(ERROR_PATH_NOT_FOUND);
    // rmdir("link/") would follow the link: look at, and remove, the entry
    // itself, named without its final slashes.
    std::string text(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    Place place;
    struct stat st;
    if (!LookAt(text.c_str(), place, st, false))
        return FALSE;
    if (!S_ISDIR(st.st_mode))
        return posix::Fail(ERROR_DIRECTORY); // a file, or a link (to a folder or not)
    if ((st.st_mode & S_IWUSR) == 0)
        return posix::Fail(ERROR_ACCESS_DENIED); // read-only folder
    if (unlinkat(place.folder.descriptor, place.entry.c_str(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            return posix::Fail(ERROR_DIR_NOT_EMPTY);
        return FailAt(place, error, text.c_str());
    }
    return TRUE;
}
