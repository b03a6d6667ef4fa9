// Temporary trees for tests, over POSIX or Win32 as the platform has it.
#include "TempTree.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Years are counted from March, which puts the leap day at the very end of a year. For 1970-01-01
// the year becomes 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 is 0.
int64_t DaysFromCivil(int y, int m, int d) {
    // Days since 1970-01-01 in the proleptic Gregorian calendar.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and yoe 399, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year from 1 March, starting at 0: 1 March gives 0, 1 April 31, 1 January 306 and
    // 29 February 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The Unix epoch as FILETIME ticks of 100 ns: the 134774 days from 1601-01-01 to 1970-01-01.
constexpr int64_t UnixEpochTicks = 116444736000000000LL;

std::string Native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

} // namespace

// On Windows the 8-bit paths are in the ANSI code page (UTF-8: the test
// programs run in the program's code page), while the standard library reads
// narrow paths in a code page of its own. So the tree goes through wide
// paths there, which also take any length.
fs::path FsPath(const std::string& path) {
#ifdef _WIN32
    // The first call only measures, the second fills. As the length is passed explicitly, no
    // terminating null is counted and the wide string has exactly the path's characters.
    const int size = static_cast<int>(path.size());
    std::wstring wide(MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), static_cast<int>(wide.size()));
    return fs::path(wide);
#else
    return fs::path(path);
#endif
}

std::string TextOf(const fs::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    const int size = static_cast<int>(wide.size());
    std::string text(
        WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
    return text;
#else
    return path.string();
#endif
}

#ifdef _WIN32
namespace {

// The standard library's walks stop at MAX_PATH here, so the tree is made,
// listed and removed through the wide API with the "\\?\" form of its
// paths, which the system takes at any length without parsing it.
std::wstring LongPath(const std::string& path) {
    std::wstring wide = FsPath(path).native();
    // Only a full drive path takes the prefix: "C:\a" becomes "\\?\C:\a". Any other form passes
    // through unchanged. Separators must already be backslashes, since a prefixed path is not
    // normalized by the system.
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\')
        wide.insert(0, L"\\\\?\\");
    return wide;
}

void MakeFolders(const std::wstring& path) {
    // Every folder from the drive down; the ones there already stay.
    const std::size_t first = path.rfind(L"\\\\?\\", 0) == 0 ? 7 : 3;
    // The search starts past the drive's own backslash, so the drive itself is never created. For
    // "C:\a\b" the cuts are 4 and npos, which makes "C:\a" and then the whole path.
    for (std::size_t cut = path.find(L'\\', first);; cut = path.find(L'\\', cut + 1)) {
        const std::wstring folder = path.substr(0, cut);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make a folder");
        if (cut == std::wstring::npos)
            break;
    }
}

struct Entry {
    std::wstring relative; // '\\' between names
    // False for a link to a folder too, so a caller that must tell such a link from a file has to
    // ask for its attributes.
    bool folder;
};

// Everything below `root`, each folder before what it holds. Links to
// folders are listed, not entered.
void Walk(const std::wstring& root, const std::wstring& relative, std::vector<Entry>& entries) {
    WIN32_FIND_DATAW data;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that cannot be listed adds nothing and raises no error.
    if (search == INVALID_HANDLE_VALUE)
        return;
    // The folder is read to its end and the search closed before any subfolder is entered, so only
    // one search handle is open however deep the tree goes.
    std::vector<Entry> here;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                              !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        here.push_back({relative.empty() ? name : relative + L"\\" + name, isFolder});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    for (const Entry& entry : here) {
        entries.push_back(entry);
        if (entry.folder)
            Walk(root, entry.relative, entries);
    }
}

} // namespace
#endif

// The fields are taken as UTC, with no time zone applied. They are not range-checked: hour 24
// simply carries into the next day. The 64-bit day count keeps the whole sum in 64 bits.
int64_t FileTicks(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t ms = ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
    return UnixEpochTicks + ms * TicksPerMillisecond;
}

// Microseconds times 10 give ticks of 100 ns, so the last decimal digit of the result is always 0.
int64_t NowTicks() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10;
}

std::string WideTimeRangeBase() {
#ifdef _WIN32
    // Under Wine the temporary folder lies on the Linux disk, which clamps
    // file times; the Linux tmpfs, seen as Z:\dev\shm, keeps them all.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll && GetProcAddress(ntdll, "wine_get_version") &&
        GetFileAttributesA("Z:\\dev\\shm") != INVALID_FILE_ATTRIBUTES)
        return "Z:\\dev\\shm";
    return TextOf(fs::temp_directory_path()); // NTFS keeps them all
#else
    std::error_code ec;
    // The error-code overload turns a failed lookup into false instead of an exception; the empty
    // result then tells the caller that there is no such folder.
    return fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
#endif
}

TempTree::TempTree() : TempTree(TextOf(fs::temp_directory_path())) {}

TempTree::TempTree(const std::string& baseFolder) {
    // Shared by all trees of the process, so two trees made within one clock step still get
    // different names; the time stamp helps to keep separate processes apart.
    static int counter = 0;
    const fs::path base = FsPath(baseFolder);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path candidate = base / ("snipwood-test-" + std::to_string(stamp % 1000000007) + "-" +
                                     std::to_string(++counter));
        std::error_code ec;
        // This is false both for a name already taken and for an error, and either leads to
        // another try under a new name. FRoot is thus only ever a folder created here, which
        // matters because the destructor deletes everything in it. A missing base folder is not
        // made and ends in the exception below.
        if (fs::create_directory(candidate, ec)) {
            FRoot = TextOf(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempTree::~TempTree() {
#ifdef _WIN32
    // Clear the attributes so that everything can go, innermost first.
    const std::wstring root = LongPath(FRoot);
    std::vector<Entry> entries;
    Walk(root, L"", entries);
    // Walk puts each folder before its contents, so going backwards empties a folder before its
    // own removal: "a", "a\b", "a\b\c" go as c, b, a.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const std::wstring path = root + L"\\" + it->relative;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Asked afresh rather than taken from the entry's folder flag, because a link to a folder
        // is listed as no folder and yet needs RemoveDirectoryW.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveDirectoryW(path.c_str());
        else
            DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(root.c_str());
#else
    std::error_code ec;
    // Give back write permission so that everything can go.
    for (auto it = fs::recursive_directory_iterator(FRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links and would change a target outside the tree. A folder gets its
        // permissions here before the next increment enters it, so one without read permission can
        // still be walked.
        if (!it->is_symlink())
            chmod(it->path().c_str(), 0700);
    }
    // The walk yields only what lies below the root, so the root needs its own call.
    chmod(FRoot.c_str(), 0700);
    fs::remove_all(FRoot, ec);
#endif
}

// An empty name gives the root without a final delimiter; use Folder for one that has it.
std::string TempTree::Path(const std::string& relative) const {
    if (relative.empty())
        return FRoot;
    return FRoot + Delimiter + Native(relative);
}

std::string TempTree::Folder(const std::string& relative) const {
    std::string path = Path(relative);
    if (path.empty() || path.back() != Delimiter)
        path += Delimiter;
    return path;
}

// Comparing with the final delimiter included keeps similarly named neighbours out: with the root
// "/tmp/t", "/tmp/t/a/b" gives "a/b" but "/tmp/t2/a" gives "</tmp/t2/a>". The brackets make a path
// outside the tree stand out in a comparison.
std::string TempTree::Relative(const std::string& path) const {
    const std::string root = Folder();
    std::string rest =
        path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : "<" + path + ">";
    for (char& c : rest)
        if (c == Delimiter)
            c = '/';
    return rest;
}

void TempTree::File(const std::string& relative, const std::string& content) {
    const std::string path = Path(relative);
#ifdef _WIN32
    const std::wstring wide = LongPath(path);
    MakeFolders(wide.substr(0, wide.rfind(L'\\')));
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A short write counts as a failure too. The result is kept in a flag so that the handle is
    // closed before anything is thrown.
    const bool ok =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
#else
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
#endif
}

// The time must be set last, since writing the file stamps it with the current time. A file
// already there is emptied.
void TempTree::File(const std::string& relative, int64_t lastWriteTicks) {
    File(relative, std::string());
    SetTime(relative, lastWriteTicks);
}

void TempTree::Dir(const std::string& relative) {
#ifdef _WIN32
    MakeFolders(LongPath(Path(relative)));
#else
    fs::create_directories(Path(relative));
#endif
}

void TempTree::SetTime(const std::string& relative, int64_t ticks) {
    const std::string path = Path(relative);
#ifdef _WIN32
    const std::wstring wide = LongPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened, and SetTime has to work on
    // folders as well.
    HANDLE h = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffff);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    // The read-only attribute goes back on before the result is checked, so a failed time change
    // does not lose it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wide.c_str(), attributes);
    if (!ok)
        throw std::runtime_error("cannot set the time of " + path);
#else
    const int64_t sinceUnix = ticks - UnixEpochTicks;
    int64_t seconds = sinceUnix / 10000000;
    int64_t rest = sinceUnix % 10000000;
    // tv_nsec may not be negative, so times before 1970 borrow a second: one tick before the epoch
    // gives -1 s and 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = static_cast<long>(rest * 100);
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a link itself and leaves its target alone. Access and write time
    // both get the value here, while the Windows branch sets only the write time.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + path);
#endif
}

void TempTree::SetReadOnly(const std::string& relative, bool readOnly) {
    const std::string path = Path(relative);
#ifdef _WIN32
    const std::wstring wide = LongPath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    attributes =
        readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(wide.c_str(), attributes);
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot read " + path);
    // The two directions are not exact opposites: read-only takes write permission from everyone,
    // but undoing it returns it to the owner alone, so 0664 becomes 0444 and then 0644.
    chmod(path.c_str(), readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200));
#endif
}

// The file must exist, or this throws. Growing fills with zero bytes, shrinking cuts the end off.
// Resizing can change the last-write time, so call SetTime afterwards.
void TempTree::SetSize(const std::string& relative, int64_t size) {
    fs::resize_file(FsPath(Path(relative)), static_cast<uintmax_t>(size));
}

bool TempTree::Exists(const std::string& relative) const {
#ifdef _WIN32
    return GetFileAttributesW(LongPath(Path(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::error_code ec;
    // Looks at the link itself, so a link whose target is gone still exists. A lookup that fails
    // counts as not there.
    return fs::exists(fs::symlink_status(Path(relative), ec));
#endif
}

std::vector<std::string> TempTree::List() const {
    std::vector<std::string> result;
#ifdef _WIN32
    std::vector<Entry> entries;
    Walk(LongPath(FRoot), L"", entries);
    for (const Entry& entry : entries) {
        std::string relative = TextOf(fs::path(entry.relative));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        result.push_back(entry.folder ? relative + '/' : relative);
    }
#else
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Lexical: fs::relative would resolve links and name their targets.
        std::string rel = it->path().lexically_relative(FRoot).generic_string();
        // is_directory follows links, hence the second test: a link to a folder is listed without
        // the slash, as on Windows.
        if (it->is_directory() && !it->is_symlink())
            rel += '/';
        result.push_back(rel);
    }
#endif
    // Folders are read in no promised order; sorting makes lists comparable. The slash takes part
    // in it, so "a.txt" comes before "a/".
    std::sort(result.begin(), result.end());
    return result;
}

#ifndef _WIN32
// The target is stored as given and never checked, so a link may dangle, and a relative target
// counts from the link's own folder.
void TempTree::Symlink(const std::string& target, const std::string& relative) {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    if (symlink(target.c_str(), Path(relative).c_str()) != 0)
        throw std::runtime_error("cannot link " + relative);
}

// Unlike Symlink, this makes no parent folders; they must be there already.
void TempTree::Fifo(const std::string& relative) {
    if (mkfifo(Path(relative).c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a fifo " + relative);
}
#else
// Replaces the settable attributes as a whole, so pass along those that should stay.
void TempTree::SetAttributes(const std::string& relative, unsigned long attributes) {
    if (!SetFileAttributesW(LongPath(Path(relative)).c_str(), static_cast<DWORD>(attributes)))
        throw std::runtime_error("cannot set the attributes of " + relative);
}
#endif

} // namespace testsupport
