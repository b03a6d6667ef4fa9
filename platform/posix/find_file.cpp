// Directory search (FindFirstFileA and friends) over one directory stream per
// search: names are matched before anything is asked of the file system, and
// only matching entries cost a status call. Everything is named by its path,
// as written; a folder that is the root of another mount is listed as a
// mount point, as Windows lists a mounted folder. (The walk of a tree goes
// through held folders instead: FolderWalk.h.)
#include "errors.h"
#include "file_time.h"
#include "handle_table.h"
#include "mount_root.h"
#include "posix_host.h"

#include "Wildcard.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder read by getdents64 into a buffer of its own: what readdir does,
// without the status call and the two fcntl calls that fdopendir makes for
// every folder, and with a failed read told apart from the end.
struct FolderStream {
    // 32 KiB holds some thousand entries: a folder of a million costs about
    // a thousand reads.
    static constexpr std::size_t BufferSize = 32768;
    int descriptor = -1;
    std::unique_ptr<char[]> buffer;
    std::size_t at = 0;
    std::size_t end = 0;

    explicit FolderStream(int fd) : descriptor(fd), buffer(new char[BufferSize]) {}
    ~FolderStream() { close(descriptor); }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    // The next entry; nullptr at the end, or with `error` set when the
    // system broke the read off.
    const struct dirent64* Next(int& error) {
        if (at >= end) {
            const ssize_t got = getdents64(descriptor, buffer.get(), BufferSize);
            if (got <= 0) {
                error = got < 0 ? errno : 0;
                return nullptr;
            }
            at = 0;
            end = static_cast<std::size_t>(got);
        }
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
        at += entry->d_reclen;
        return entry;
    }
};

struct Search {
    std::unique_ptr<FolderStream> stream;
    // The pattern of a listing; a search for one named entry has none.
    std::optional<wildcard::Pattern> pattern;
    bool directoriesOnly = false;
    // The entry that the pattern names literally, already returned first.
    bool skipLiteral = false;
    std::string literalName;
    // The errno of a read the system broke off, 0 if none.
    int readError = 0;
};

bool Listable(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode);
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FILETIME FileTimeOf(const struct statx_timestamp& t) {
    return posix::FileTimeFromTicks(posix::TicksFromUnixTime(t.tv_sec, t.tv_nsec));
}

// The status of the entry `name` of the folder open as `folder`, the entry
// itself (not a link's target), without mounting anything.
bool StatusOf(int folder, const char* name, struct statx& st) {
    return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                 STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME,
                 &st) == 0;
}

// Whether the folder described by `st`, an entry of the folder open as
// `folder`, is the root of another mount.
bool IsMountRootIn(const struct statx& st, int folder) {
    struct statx self;
    if (statx(folder, "", AT_EMPTY_PATH, STATX_TYPE, &self) != 0)
        return false;
    return posix::IsMountRoot(st, posix::DeviceOf(self));
}

// Fills `data` for an entry named `name` (shorter than MAX_PATH) with the
// status `st` of the entry itself; `folder` and `entry` name it for the *at
// calls.
void Describe(WIN32_FIND_DATAA* data, int folder, const char* entry, const char* name,
              size_t length, const struct statx& st) {
    std::memset(data, 0, sizeof(*data));
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
        if (!IsDotOrDotDot(name) && IsMountRootIn(st, folder)) {
            attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            data->dwReserved0 = IO_REPARSE_TAG_MOUNT_POINT;
        }
    }
    if (S_ISLNK(st.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        if (fstatat(folder, entry, &target, 0) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
    } else if ((st.stx_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (name[0] == '.' && !IsDotOrDotDot(name))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    data->dwFileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    data->ftCreationTime = FileTimeOf(st.stx_ctime);
    data->ftLastAccessTime = FileTimeOf(st.stx_atime);
    data->ftLastWriteTime = FileTimeOf(st.stx_mtime);
    const uint64_t size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    std::memcpy(data->cFileName, name, length + 1);
}

// Describes the entry `name` (the end of a pattern) of the folder `folder`
// (a path ending in '/', or "" for the current folder), and gives its mode
// in `mode`. False when it is missing or of a kind that is not listed;
// `error` then holds the errno.
bool DescribeEntry(std::string_view folder, std::string_view name, WIN32_FIND_DATAA* data,
                   mode_t& mode, int& error) {
    const std::string entry = std::string(folder) + std::string(name);
    struct statx st;
    if (!StatusOf(AT_FDCWD, entry.c_str(), st)) {
        error = errno;
        return false;
    }
    if (!Listable(st.stx_mode) || name.size() >= MAX_PATH) {
        error = ENOENT;
        return false;
    }
    mode = st.stx_mode;
    if (!(S_ISDIR(st.stx_mode) || S_ISLNK(st.stx_mode))) {
        Describe(data, AT_FDCWD, entry.c_str(), std::string(name).c_str(), name.size(), st);
        return true;
    }
    // A folder or a link: telling a mount or a link's target needs the
    // folder that holds it open.
    const int opened =
        open(folder.empty() ? "." : std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = errno;
        return false;
    }
    const std::string bare(name);
    Describe(data, opened, bare.c_str(), bare.c_str(), name.size(), st);
    close(opened);
    return true;
}

// Whether the entry `name` of the folder open as `folder`, of dirent type
// `type`, is one the search lists; `data` then describes it.
bool Take(const Search& search, int folder, const char* name, size_t length, unsigned char type,
          WIN32_FIND_DATAA* data) {
    if (length >= MAX_PATH)
        return false;
    if (!search.pattern->Matches(std::string_view(name, length)))
        return false;
    if (search.skipLiteral && search.literalName == name)
        return false;
    switch (type) {
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
#ifdef DT_WHT
    case DT_WHT:
#endif
        return false;
    case DT_REG:
        if (search.directoriesOnly)
            return false;
        break;
    default:
        break;
    }
    struct statx st;
    if (!StatusOf(folder, name, st) || !Listable(st.stx_mode))
        return false; // gone since the read, or not a kind we list
    Describe(data, folder, name, name, length, st);
    return true;
}

// The next matching entry of the search; false at its end.
bool ReadNext(Search& search, WIN32_FIND_DATAA* data) {
    if (!search.stream)
        return false;
    const int dirFd = search.stream->descriptor;
    int error = 0;
    while (const struct dirent64* entry = search.stream->Next(error)) {
        const char* name = entry->d_name;
        if (Take(search, dirFd, name, std::strlen(name), entry->d_type, data))
            return true;
    }
    search.stream.reset(); // at the end: give the descriptor back at once
    search.readError = error;
    return false;
}

// The live searches; a handle is looked up here before its search is touched.
posix::HandleTable<HANDLE, Search>& Searches() {
    static posix::HandleTable<HANDLE, Search> searches(0x53000000);
    return searches;
}

HANDLE FailSearch(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// FindFirstFileExA (and FindFirstFileA), as Windows answers it:
//   no entry matches, in a folder that is there  -> ERROR_FILE_NOT_FOUND
//   the folder part is missing                   -> ERROR_PATH_NOT_FOUND
//   the folder part is a file                    -> ERROR_PATH_NOT_FOUND
//                                                   (Wine: ERROR_INVALID_NAME)
//   the pattern ends in a delimiter              -> ERROR_FILE_NOT_FOUND; here
//                                                   ERROR_PATH_NOT_FOUND when
//                                                   that folder is missing
//   an empty pattern                             -> ERROR_PATH_NOT_FOUND
//   a name longer than an entry may be           -> ERROR_FILENAME_EXCED_RANGE
//   a read-only file                             -> listed, FILE_ATTRIBUTE_READONLY
//   a name starting with '.' (not . or ..)       -> listed, FILE_ATTRIBUTE_HIDDEN
//                                                   (Linux's hidden files)
//   a link                                       -> listed as itself, with
//       FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK in dwReserved0,
//       and FILE_ATTRIBUTE_DIRECTORY when it leads to a folder; its own times
//   a folder where another file system is mounted -> listed as a mount point
//       (FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT)
//   a file in use                                -> listed like any other
//   a fifo, socket or device                     -> not listed (Windows folders
//                                                   hold none)
//   a name that does not fit cFileName           -> not listed (a Windows name
//                                                   is at most 255 characters)
//   after a request to end (Linux only)          -> ERROR_OPERATION_ABORTED
HANDLE FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                        LPVOID filter, DWORD flags) {
    (void)flags; // case sensitivity and fetch size: our matching is always caseless
    if (data == nullptr || filter != nullptr ||
        (level != FindExInfoStandard && level != FindExInfoBasic))
        return FailSearch(ERROR_INVALID_PARAMETER);
    if (op == FindExSearchLimitToDevices)
        return FailSearch(ERROR_NOT_SUPPORTED);
    if (op != FindExSearchNameMatch && op != FindExSearchLimitToDirectories)
        return FailSearch(ERROR_INVALID_PARAMETER);
    auto* found = static_cast<WIN32_FIND_DATAA*>(data);
    if (pattern == nullptr || pattern[0] == '\0')
        return FailSearch(ERROR_PATH_NOT_FOUND);

    if (posix::EndRequested())
        return FailSearch(ERROR_OPERATION_ABORTED);

    // Split in place: this runs once for every file a run looks at.
    const std::string_view path(pattern);
    const size_t slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);

    if (name.empty()) {
        // "folder/": Windows finds nothing there, or no folder at all.
        struct stat st;
        const bool isFolder = stat(std::string(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return FailSearch(isFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }

    const bool listing = wildcard::HasWildcard(name);
    int error = 0;
    mode_t mode = 0;
    if (!listing) {
        if (!DescribeEntry(folder, name, found, mode, error))
            return FailSearch(posix::ErrorFromErrno(error, pattern));
        return Searches().Add(std::make_unique<Search>()); // one entry, no directory stream
    }

    // A folder that may be searched but not read still shows the entry its
    // pattern names literally.
    const int fd = open(folder.empty() ? "." : std::string(folder).c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int openError = fd < 0 ? errno : 0;
    if (fd < 0 && openError != EACCES)
        return FailSearch(posix::FolderErrorFromErrno(openError));
    auto search = std::make_unique<Search>();
    if (fd >= 0)
        search->stream = std::make_unique<FolderStream>(fd);
    const bool literalFound = DescribeEntry(folder, name, found, mode, error);
    if (!literalFound && fd < 0)
        return FailSearch(posix::FolderErrorFromErrno(openError));
    search->pattern.emplace(name);
    search->directoriesOnly = op == FindExSearchLimitToDirectories;
    search->skipLiteral = literalFound;
    if (literalFound)
        search->literalName = name;
    if (!literalFound && !ReadNext(*search, found))
        return FailSearch(search->readError != 0 ? posix::ErrorFromErrno(search->readError)
                                                 : ERROR_FILE_NOT_FOUND);
    return Searches().Add(std::move(search));
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    return FindFirstFileExA(pattern, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
}

// FindNextFileA, as Windows answers it:
//   past the last entry, and every call after    -> FALSE, ERROR_NO_MORE_FILES
//   a read of the folder the system broke off    -> FALSE, the error it gave
//   INVALID_HANDLE_VALUE or null                 -> FALSE, ERROR_INVALID_HANDLE
//   a closed or made-up handle                   -> FALSE, ERROR_INVALID_HANDLE
//       (on Windows such a handle points at freed or foreign memory: no answer
//       is promised there; here it is looked up in the table of live searches)
//   after a request to end (Linux only)          -> FALSE, ERROR_OPERATION_ABORTED
BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    Search* search = Searches().Find(handle);
    if (search == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    if (data == nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    if (posix::EndRequested())
        return posix::Fail(ERROR_OPERATION_ABORTED);
    if (!ReadNext(*search, data))
        return posix::Fail(search->readError != 0 ? posix::ErrorFromErrno(search->readError)
                                                  : ERROR_NO_MORE_FILES);
    return TRUE;
}

// FindClose, as Windows answers it:
//   a live search                                -> TRUE; the handle is dead
//   INVALID_HANDLE_VALUE or null                 -> FALSE, ERROR_INVALID_HANDLE
//   closed already, or made up                   -> FALSE, ERROR_INVALID_HANDLE
//       (Windows promises nothing there, as for FindNextFileA)
BOOL FindClose(HANDLE handle) {
    if (Searches().Remove(handle) == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
