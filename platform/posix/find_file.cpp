// Directory search (FindFirstFileA and friends) over one directory stream per
// search: names are matched before anything is asked of the file system, and
// only matching entries cost a status call.
#include "errors.h"
#include "file_time.h"
#include "wildcard.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t SearchMagic = 0x53574653; // marks a live search handle
constexpr DWORD ReparseTagSymlink = 0xA000000C;

struct Search {
    uint32_t magic = SearchMagic;
    DIR* dir = nullptr;
    std::string pattern;
    bool everyName = false;
    bool directoriesOnly = false;
    // The entry that the pattern names literally, already returned first.
    bool skipLiteral = false;
    std::string literalName;

    ~Search() {
        if (dir != nullptr)
            closedir(dir);
        magic = 0;
    }
};

bool Listable(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode);
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

FILETIME FileTimeOf(const struct timespec& t) {
    return posix::FileTimeFromTicks(posix::TicksFromUnixTime(t.tv_sec, t.tv_nsec));
}

// Fills `data` for an entry named `name` (shorter than MAX_PATH) with the
// status `st` of the entry itself; `linkToFolder` tells where a link points.
void Describe(WIN32_FIND_DATAA* data, const char* name, size_t length, const struct stat& st,
              bool linkToFolder) {
    std::memset(data, 0, sizeof(*data));
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (linkToFolder)
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        data->dwReserved0 = ReparseTagSymlink;
    } else if ((st.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (name[0] == '.' && !IsDotOrDotDot(name))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    data->dwFileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    data->ftCreationTime = FileTimeOf(st.st_ctim);
    data->ftLastAccessTime = FileTimeOf(st.st_atim);
    data->ftLastWriteTime = FileTimeOf(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    std::memcpy(data->cFileName, name, length + 1);
}

// Describes the entry at `path` (named `name` in its folder). False when it
// is missing or of a kind that is not listed; `error` then holds the errno.
bool DescribePath(const std::string& path, const std::string& name, WIN32_FIND_DATAA* data,
                  int& error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!Listable(st.st_mode) || name.size() >= MAX_PATH) {
        error = ENOENT;
        return false;
    }
    bool linkToFolder = false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        linkToFolder = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    Describe(data, name.c_str(), name.size(), st, linkToFolder);
    return true;
}

// The next matching entry of the directory stream; false at its end.
bool ReadNext(Search& search, WIN32_FIND_DATAA* data) {
    if (search.dir == nullptr)
        return false;
    const int dirFd = dirfd(search.dir);
    while (const struct dirent* entry = readdir(search.dir)) {
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        if (length >= MAX_PATH)
            continue;
        if (!search.everyName &&
            !posix::MatchesWildcard(search.pattern, std::string_view(name, length)))
            continue;
        if (search.skipLiteral && search.literalName == name)
            continue;
        switch (entry->d_type) {
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
#ifdef DT_WHT
        case DT_WHT:
#endif
            continue;
        case DT_REG:
            if (search.directoriesOnly)
                continue;
            break;
        default:
            break;
        }
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !Listable(st.st_mode))
            continue; // gone since the read, or not a kind we list
        bool linkToFolder = false;
        if (S_ISLNK(st.st_mode)) {
            struct stat target;
            linkToFolder = fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        Describe(data, name, length, st, linkToFolder);
        return true;
    }
    closedir(search.dir); // exhausted: give the descriptor back at once
    search.dir = nullptr;
    return false;
}

Search* SearchOf(HANDLE handle) {
    auto* search = static_cast<Search*>(handle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || search->magic != SearchMagic)
        return nullptr;
    return search;
}

HANDLE FailSearch(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

} // namespace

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

    const std::string path(pattern);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    if (name.empty()) {
        // "folder/": Windows finds nothing there, or no folder at all.
        struct stat st;
        const bool isFolder = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return FailSearch(isFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }

    int error = 0;
    const bool literalFound = DescribePath(path, name, found, error);
    if (!posix::HasWildcard(name)) {
        if (!literalFound)
            return FailSearch(posix::ErrorFromErrno(error, pattern));
        return new Search(); // one entry, no directory stream
    }

    auto* search = new Search();
    search->pattern = name;
    search->everyName = posix::MatchesEveryName(name);
    search->directoriesOnly = op == FindExSearchLimitToDirectories;
    search->skipLiteral = literalFound;
    search->literalName = name;

    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        search->dir = fdopendir(fd);
        if (search->dir == nullptr)
            close(fd);
    }
    if (search->dir == nullptr && !literalFound) {
        const int openError = errno;
        delete search;
        return FailSearch(openError == ENOENT || openError == ENOTDIR
                              ? ERROR_PATH_NOT_FOUND
                              : posix::ErrorFromErrno(openError));
    }
    if (literalFound)
        return search;
    if (!ReadNext(*search, found)) {
        delete search;
        return FailSearch(ERROR_FILE_NOT_FOUND);
    }
    return search;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    return FindFirstFileExA(pattern, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    Search* search = SearchOf(handle);
    if (search == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    if (data == nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    if (!ReadNext(*search, data))
        return posix::Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    Search* search = SearchOf(handle);
    if (search == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    delete search;
    return TRUE;
}
