// The start folder by its path; see StartFolderPath.h.
#include "StartFolderPath.h"

#include "vcl/SysUtils.h"

namespace {

void NoteAnEntry(void* context, const walk::ListedEntry&) {
    *static_cast<bool*>(context) = true;
}

// The path by which the start folder can be removed. A removal by a path
// whose last name is "." is refused by its nature (the folder would be
// removed from under its own entry), so the current folder, named "."
// alone, goes by its full path; the identity checks of RemoveStartFolder
// make sure that it is the folder walked.
std::string RemovablePath(const std::string& start) {
    return vcl::ExcludeTrailingPathDelimiter(start) == "." ? CurrentDirectory() : start;
}

} // namespace

// A buffer too small is answered with the size needed, and the directory may
// change between two calls, so ask until the answer fits.
std::string CurrentDirectory() {
    std::string buffer(MAX_PATH + 1, '\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// A refusal that a start folder still holding something meets first (a
// read-only one: the system refuses on the mode before it looks) is told as
// what it is, ERROR_DIR_NOT_EMPTY. A removal that the system accepted but
// did not carry out when the handle closed (Wine says nothing of it) leaves
// the same folder under the path: ERROR_ACCESS_DENIED.
DWORD RemoveStartFolder(const std::string& written, const walk::Identity& identity) {
    const std::string start = RemovablePath(written);
    if (start.empty())
        return ERROR_PATH_NOT_FOUND;
    if (!RemoveDirectoryA(start.c_str())) {
        const DWORD error = GetLastError();
        walk::HeldFolder left;
        bool holds = false;
        if (error == ERROR_ACCESS_DENIED && walk::OpenStart(start, left) == 0 &&
            left.Id() == identity && walk::ListFolder(left, NoteAnEntry, &holds) == 0 && holds)
            return ERROR_DIR_NOT_EMPTY;
        return error;
    }
    walk::HeldFolder left;
    if (walk::OpenStart(start, left) == 0 && left.Id() == identity)
        return ERROR_ACCESS_DENIED;
    return 0;
}
