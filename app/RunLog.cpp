// The run's log; see RunLog.h.
#include "RunLog.h"

#include <cstdio>

namespace {

#ifdef _WIN32
const char* const LineEnd = "\r\n";
#else
const char* const LineEnd = "\n";
#endif

// Whether `file` is a file on disk, which a walk could meet. Windows gives
// no identity of a device (NUL, CON); Linux gives one of every open file.
bool IsFileOnDisk(HANDLE file) {
#ifdef _WIN32
    return GetFileType(file) == FILE_TYPE_DISK;
#else
    (void)file;
    return true;
#endif
}

} // namespace

TRunLog::~TRunLog() {
    Close();
}

bool TRunLog::Open(const std::string& path, DWORD& error) {
    Close();
    // Append access and no other writing: every write lands at the end of
    // the file as it is at that moment, whoever else writes to it. Others
    // may read, append and delete while the run holds it. Reading the
    // attributes lets the handle tell which file it holds.
    FFile = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FFile == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    // From the handle, once: the path may lead elsewhere by the time the
    // walk meets the file.
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(FFile, &information)) {
        FIdentity =
            TFileIdentity{information.dwVolumeSerialNumber,
                          (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    } else if (IsFileOnDisk(FFile)) {
        error = GetLastError();
        Close();
        return false;
    }
    FOpenedTick = GetTickCount();
    error = ERROR_SUCCESS;
    return true;
}

bool TRunLog::Write(const std::string& text, DWORD& error) {
    if (!IsOpen()) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    SYSTEMTIME now;
    GetSystemTime(&now);
    const std::string line = LogTime(now) + " " + Utf8Text(text) + LineEnd;
#ifdef _WIN32
    // Windows puts each write of an append-only handle at the end in one
    // step; Wine finds the end and then writes there, so runs appending at
    // once could write over each other's lines. The writers of a log take
    // turns by a lock on one byte far past any end it will have, which keeps
    // nobody else from the file. Where the lock is not granted, the write
    // goes alone, as the system's own append.
    OVERLAPPED turn{};
    turn.Offset = 0xFFFFFFFE;
    turn.OffsetHigh = 0x7FFFFFFF;
    const bool takingTurns = LockFileEx(FFile, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != FALSE;
#endif
    DWORD written = 0;
    const bool whole =
        WriteFile(FFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    error = whole ? ERROR_SUCCESS : GetLastError();
#ifdef _WIN32
    if (takingTurns)
        UnlockFileEx(FFile, 0, 1, 0, &turn);
#endif
    if (whole)
        return true;
    if (error == ERROR_SUCCESS)
        error = ERROR_DISK_FULL;
    return false;
}

double TRunLog::ElapsedSeconds() const {
    // Unsigned: the wrap of the tick counter needs no special case.
    return static_cast<uint32_t>(GetTickCount() - FOpenedTick) / 1000.0;
}

void TRunLog::Close() {
    if (FFile != INVALID_HANDLE_VALUE)
        CloseHandle(FFile);
    FFile = INVALID_HANDLE_VALUE;
    FIdentity.reset();
}

std::string LogTime(const SYSTEMTIME& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear % 10000u,
                  time.wMonth % 100u, time.wDay % 100u, time.wHour % 100u, time.wMinute % 100u,
                  time.wSecond % 100u);
    return text;
}

std::string Utf8Text(const std::string& text) {
#ifdef _WIN32
    if (text.empty())
        return text;
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (wide <= 0)
        return text;
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, utf16.data(), wide);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return text;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
#else
    return text;
#endif
}

std::string ArgumentsText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        bool quoted = argument.empty();
        for (const char c : argument)
            if (static_cast<unsigned char>(c) <= 32)
                quoted = true;
        text += quoted ? "\"" + argument + "\"" : argument;
    }
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}
