// Directory search (FindFirstFileA and friends) over one directory stream per
// search, or over the kept names of the folder's last read where they are
// what a read would find (folder_reading.h): names are matched before
// anything is asked of the file system, and only matching entries cost a
// status call. Folders are reached through the walk's held folders
// (folder_chain.h); a folder that is the root of another mount is listed as
// a mount point, as Windows lists a mounted folder.
#include "errors.h"
#include "file_look.h"
#include "file_time.h"
#include "folder_chain.h"
#include "folder_reading.h"
#include "handle_table.h"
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
    // While `stream` is read: every name it gives, to be kept once it is read
    // to its end (nullptr when the folder's names are not kept).
    std::unique_ptr<posix::FolderNames> reading;
    // Or the kept names of the folder, with a descriptor of the folder for
    // the entries' status, and the next one to look at.
    std::shared_ptr<const posix::FolderNames> kept;
    int folder = -1;
    std::size_t next = 0;
    // The pattern of a listing; a search for one named entry has none.
    std::optional<wildcard::Pattern> pattern;
    bool directoriesOnly = false;
    // The entry that the pattern names literally, already returned first.
    bool skipLiteral = false;
    std::string literalName;
    // The errno of a read the system broke off, 0 if none.
    int readError = 0;

    ~Search() {
        if (folder >= 0)
            close(folder);
    }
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

// Fills `data` for an entry named `name` (shorter than MAX_PATH) with the
// status `st` of the entry itself; `folder` and `entry` name it for the *at
// calls.
void Describe(WIN32_FIND_DATAA* data, int folder, const char* entry, const char* name,
              size_t length, const struct statx& st) {
    std::memset(data, 0, sizeof(*data));
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
        if (!IsDotOrDotDot(name) && posix::IsMountRoot(st, folder)) {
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

// Describes the entry `name` (the end of a pattern, so followed by its
// terminating zero) of the folder reached as `folder`, and gives its mode in
// `mode`. False when it is missing or of a kind that is not listed; `error`
// then holds the errno.
bool DescribeEntry(const posix::FolderAccess& folder, std::string_view name, WIN32_FIND_DATAA* data,
                   mode_t& mode, int& error) {
    // In a held folder the entry is the name itself, which ends the pattern
    // and so is followed by its zero: no copy, once for every file decided.
    std::string byPath;
    const char* entry = name.data();
    if (!folder.Held()) {
        byPath = folder.Entry(name);
        entry = byPath.c_str();
    }
    struct statx st;
    if (!StatusOf(folder.descriptor, entry, st)) {
        error = errno;
        return false;
    }
    if (!Listable(st.stx_mode) || name.size() >= MAX_PATH) {
        error = ENOENT;
        return false;
    }
    mode = st.stx_mode;
    if (folder.Held() || !(S_ISDIR(st.stx_mode) || S_ISLNK(st.stx_mode))) {
        Describe(data, folder.descriptor, entry, name.data(), name.size(), st);
        return true;
    }
    // A folder or a link by path: telling a mount or a link's target needs
    // the folder that holds it open.
    const int opened = open(folder.Self().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = errno;
        return false;
    }
    Describe(data, opened, name.data(), name.data(), name.size(), st);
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
    if (search.kept) {
        const posix::FolderNames& names = *search.kept;
        while (search.next < names.Count()) {
            const std::size_t index = search.next++;
            if (Take(search, search.folder, names.Name(index), names.Length(index),
                     names.Type(index), data))
                return true;
        }
        return false;
    }
    if (!search.stream)
        return false;
    const int dirFd = search.stream->descriptor;
    int error = 0;
    while (const struct dirent64* entry = search.stream->Next(error)) {
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        if (search.reading && !search.reading->Add(name, length, entry->d_type))
            search.reading.reset(); // too many to keep
        if (Take(search, dirFd, name, length, entry->d_type, data))
            return true;
    }
    search.stream.reset(); // at the end: give the descriptor back at once
    if (error != 0) {
        search.readError = error; // a part of the folder only: nothing is kept
        search.reading.reset();
    } else if (search.reading) {
        posix::KeepReading(std::move(search.reading));
    }
    return false;
}

// The kept names of the folder reached as `where` when they are what a read
// would find now, with a descriptor of that folder in `folder`; else nullptr.
std::shared_ptr<const posix::FolderNames> KeptNames(const posix::FolderAccess& where, int& folder) {
    if (where.Held()) {
        // The held folder is the same folder for as long as it is held: one
        // look at its stamps, and none when the kept names are another's.
        if (!posix::KeptReadingMayBeOf(where.device, where.inode))
            return nullptr;
        std::shared_ptr<const posix::FolderNames> kept = posix::KeptReading(where.descriptor, "");
        if (!kept)
            return nullptr;
        folder = fcntl(where.descriptor, F_DUPFD_CLOEXEC, 0);
        return folder < 0 ? nullptr : kept;
    }
    if (!posix::KeptReading(where.descriptor, where.Self().c_str()))
        return nullptr;
    folder = open(where.Self().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return nullptr;
    // A path may have come to name another folder since it was looked at.
    std::shared_ptr<const posix::FolderNames> kept = posix::KeptReading(folder, "");
    if (!kept) {
        close(folder);
        folder = -1;
    }
    return kept;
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
    posix::ForgetFileLook();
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
    const posix::FolderAccess where = posix::ReachFolder(folder, listing);
    if (!where.Reached())
        return FailSearch(posix::FolderErrorFromErrno(where.error));
    posix::ProbeWalk(path);

    int error = 0;
    mode_t mode = 0;
    const bool literalFound = DescribeEntry(where, name, found, mode, error);
    if (!listing) {
        if (!literalFound)
            return FailSearch(where.Held() ? posix::ErrorFromErrno(error)
                                           : posix::ErrorFromErrno(error, pattern));
        posix::NoteFileLook(where, name, mode);
        return Searches().Add(std::make_unique<Search>()); // one entry, no directory stream
    }

    auto search = std::make_unique<Search>();
    search->pattern.emplace(name);
    search->directoriesOnly = op == FindExSearchLimitToDirectories;
    search->skipLiteral = literalFound;
    if (literalFound)
        search->literalName = name;

    search->kept = KeptNames(where, search->folder);
    if (!search->kept) {
        posix::CountFolderRead();
        const int fd =
            openat(where.descriptor, where.Self().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (!literalFound)
                return FailSearch(posix::FolderErrorFromErrno(errno));
        } else {
            search->stream = std::make_unique<FolderStream>(fd);
            search->reading = posix::BeginKeptReading(fd);
        }
    }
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
    posix::ForgetFileLook();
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
