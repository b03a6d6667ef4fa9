// The run's log; see RunLog.h.
#include "RunLog.h"

#include "LineEscapes.h"

#include <cstdio>

namespace {

#ifdef _WIN32
const char* const LineEnd = "\r\n";
#else
const char* const LineEnd = "\n";
#endif

} // namespace

TRunLog::~TRunLog() {
    Close();
}

bool TRunLog::Open(const std::string& path, DWORD& error) {
    Close();
    // Read access for the file's last byte, write access (not append alone)
    // to cut a torn line off again: every line is written at the end as it is
    // in the writer's turn. Where the file may be written but not read, the
    // line end at the block's start is written without a look. Others may
    // read, write and delete while the run holds it. Reading the attributes
    // lets the handle tell which file it holds.
    FReadable = true;
    const auto open = [&](DWORD access) {
        return CreateFileA(path.c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    FFile = open(GENERIC_READ | GENERIC_WRITE);
    if (FFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        FReadable = false;
        FFile = open(GENERIC_WRITE | FILE_READ_ATTRIBUTES);
    }
    if (FFile == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    FOnDisk = GetFileType(FFile) == FILE_TYPE_DISK;
    FBlockStarting = true;
    // From the handle, once: the path may lead elsewhere by the time the
    // walk meets the file.
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(FFile, &information)) {
        FIdentity =
            TFileIdentity{information.dwVolumeSerialNumber,
                          (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    } else if (FOnDisk) {
        error = GetLastError();
        Close();
        return false;
    }
    FOpenedTick = GetTickCount();
    error = ERROR_SUCCESS;
    return true;
}

std::string TRunLog::LineStart() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(FFile, &size) || size.QuadPart == 0)
        return std::string();
    if (!FReadable)
        return LineEnd;
    LARGE_INTEGER last{};
    last.QuadPart = size.QuadPart - 1;
    char byte = 0;
    DWORD read = 0;
    if (!SetFilePointerEx(FFile, last, nullptr, FILE_BEGIN) ||
        !ReadFile(FFile, &byte, 1, &read, nullptr) || read != 1)
        return LineEnd;
    return byte == '\n' ? std::string() : std::string(LineEnd);
}

bool TRunLog::Write(const std::string& text, DWORD& error) {
    if (!IsOpen()) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    // The writers of a log take turns by a lock on one byte far past any end
    // it will have, which keeps nobody else from the file; in its turn a
    // writer reads the time (so that the times in a log never go back), finds
    // the end, writes there, and cuts back what did not go whole. Where the
    // lock is not granted (a file system without locks, a stop request while
    // another holds it), the line still goes to the end as it is found.
    OVERLAPPED turn{};
    turn.Offset = 0xFFFFFFFE;
    turn.OffsetHigh = 0x7FFFFFFF;
    const bool takingTurns = LockFileEx(FFile, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != FALSE;
    SYSTEMTIME now;
    GetSystemTime(&now);
    // Escaped, so that no name can write a line of its own and the file
    // stays UTF-8 (LineEscapes.h).
    std::string line = LogTime(now) + " " + escapes::EscapedForLog(Utf8Text(text)) + LineEnd;
    LARGE_INTEGER end{};
    bool placed = true;
    if (FOnDisk) {
        if (FBlockStarting)
            line.insert(0, LineStart());
        placed = GetFileSizeEx(FFile, &end) && SetFilePointerEx(FFile, end, nullptr, FILE_BEGIN);
    }
    DWORD written = 0;
    const bool whole =
        placed &&
        WriteFile(FFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    error = whole ? ERROR_SUCCESS : GetLastError();
    if (!whole && FOnDisk && placed) {
        // No part of a line stays to be read as a record of its own.
        SetFilePointerEx(FFile, end, nullptr, FILE_BEGIN);
        SetEndOfFile(FFile);
    }
    if (takingTurns)
        UnlockFileEx(FFile, 0, 1, 0, &turn);
    if (whole) {
        FBlockStarting = false;
        return true;
    }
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
