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

int64_t DaysFromCivil(int y, int m, int d) {
    // Days since 1970-01-01 in the proleptic Gregorian calendar.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t UnixEpochTicks = 116444736000000000LL;

std::string Native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

} // namespace

int64_t FileTicks(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t ms = ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
    return UnixEpochTicks + ms * TicksPerMillisecond;
}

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
    return fs::temp_directory_path().string(); // NTFS keeps them all
#else
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
#endif
}

TempTree::TempTree() : TempTree(fs::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& baseFolder) {
    static int counter = 0;
    const fs::path base = baseFolder;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path candidate = base / ("snipwood-test-" + std::to_string(stamp % 1000000007) + "-" +
                                     std::to_string(++counter));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            FRoot = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempTree::~TempTree() {
    std::error_code ec;
    // Give back write permission and clear attributes so that everything can go.
    for (auto it = fs::recursive_directory_iterator(FRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
#ifdef _WIN32
        SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        if (!it->is_symlink())
            chmod(it->path().c_str(), 0700);
#endif
    }
#ifndef _WIN32
    chmod(FRoot.c_str(), 0700);
#endif
    fs::remove_all(FRoot, ec);
}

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

void TempTree::File(const std::string& relative, const std::string& content) {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void TempTree::File(const std::string& relative, int64_t lastWriteTicks) {
    File(relative, std::string());
    SetTime(relative, lastWriteTicks);
}

void TempTree::Dir(const std::string& relative) {
    fs::create_directories(Path(relative));
}

void TempTree::SetTime(const std::string& relative, int64_t ticks) {
    const std::string path = Path(relative);
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffff);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes);
    if (!ok)
        throw std::runtime_error("cannot set the time of " + path);
#else
    const int64_t sinceUnix = ticks - UnixEpochTicks;
    int64_t seconds = sinceUnix / 10000000;
    int64_t rest = sinceUnix % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = static_cast<long>(rest * 100);
    times[1] = times[0];
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + path);
#endif
}

void TempTree::SetReadOnly(const std::string& relative, bool readOnly) {
    const std::string path = Path(relative);
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(path.c_str());
    attributes =
        readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path.c_str(), attributes);
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot read " + path);
    chmod(path.c_str(), readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200));
#endif
}

void TempTree::SetSize(const std::string& relative, int64_t size) {
    fs::resize_file(Path(relative), static_cast<uintmax_t>(size));
}

bool TempTree::Exists(const std::string& relative) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(Path(relative), ec));
}

std::vector<std::string> TempTree::List() const {
    std::vector<std::string> result;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Lexical: fs::relative would resolve links and name their targets.
        std::string rel = it->path().lexically_relative(FRoot).generic_string();
        if (it->is_directory() && !it->is_symlink())
            rel += '/';
        result.push_back(rel);
    }
    std::sort(result.begin(), result.end());
    return result;
}

#ifndef _WIN32
void TempTree::Symlink(const std::string& target, const std::string& relative) {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    if (symlink(target.c_str(), Path(relative).c_str()) != 0)
        throw std::runtime_error("cannot link " + relative);
}

void TempTree::Fifo(const std::string& relative) {
    if (mkfifo(Path(relative).c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a fifo " + relative);
}
#else
void TempTree::SetAttributes(const std::string& relative, unsigned long attributes) {
    if (!SetFileAttributesA(Path(relative).c_str(), static_cast<DWORD>(attributes)))
        throw std::runtime_error("cannot set the attributes of " + relative);
}
#endif

} // namespace testsupport
