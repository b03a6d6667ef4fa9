// Path helpers, the file test and the error texts; see SysUtils.h.
#include "SysUtils.h"

#include "../win32.h"

namespace vcl {

namespace {

// Whether the byte at `index` begins a two-byte character (never on Linux).
bool StartsDoubleByte(const std::string& text, std::string::size_type index, unsigned codePage) {
#ifdef _WIN32
    // A lead byte at the very end of the text has no partner and counts as a one-byte character,
    // so a step of two never passes the end.
    return index + 1 < text.size() &&
           IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[index])) != FALSE;
#else
    (void)text;
    (void)index;
    (void)codePage;
    return false;
#endif
}

bool IsDelimiterCharacter(char c) {
#ifdef _WIN32
    // Wider than PathDelimiter: the colon cuts a path in ExtractFilePath, but it is no trailing
    // delimiter, so IncludeTrailingPathDelimiter turns "C:" into "C:\".
    return c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Calls `visit(index)` for the first byte of every character, from the
// start: a trail byte cannot be told from a lead byte by looking backwards.
template <class Visit>
void ForEachCharacter(const std::string& text, unsigned codePage, Visit visit) {
    std::string::size_type index = 0;
    while (index < text.size()) {
        visit(index);
        // The step is taken from the byte just visited, so the walk has to begin at index 0 and
        // skip nothing: a two-byte character followed by "a" is visited at 0 and 2.
        index += StartsDoubleByte(text, index, codePage) ? 2 : 1;
    }
}

} // namespace

bool EndsWithPathDelimiter(const std::string& text, unsigned codePage) {
    // Stays npos for an empty text, which therefore never ends with a delimiter.
    std::string::size_type last = std::string::npos;
    ForEachCharacter(text, codePage, [&](std::string::size_type index) { last = index; });
    // When the last character takes two bytes, `last` is its lead byte at size() - 2, so the
    // position test fails and the trail byte's value is not looked at.
    return last != std::string::npos && last == text.size() - 1 && text[last] == PathDelimiter;
}

std::string IncludeTrailingPathDelimiter(const std::string& text, unsigned codePage) {
    return EndsWithPathDelimiter(text, codePage) ? text : text + PathDelimiter;
}

std::string ExtractFilePath(const std::string& path, unsigned codePage) {
    std::string::size_type cut = std::string::npos;
    // Each delimiter overwrites the one before, so the last one wins.
    ForEachCharacter(path, codePage, [&](std::string::size_type index) {
        if (IsDelimiterCharacter(path[index]))
            cut = index;
    });
    // The delimiter itself is kept: for "/usr/lib" the cut is 4 and the result is the first five
    // bytes, "/usr/".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ExcludeTrailingPathDelimiter(const std::string& text, unsigned codePage) {
    // One delimiter goes, not a run of them: two at the end leave one, and a text that is just the
    // delimiter becomes empty.
    return EndsWithPathDelimiter(text, codePage) ? text.substr(0, text.size() - 1) : text;
}

bool FileExists(const std::string& path) {
    // FindFirstFileA reads * and ? as a pattern and would answer for the first entry that matches,
    // so such paths are turned away before the call.
    if (path.empty() || path.find_first_of("*?") != std::string::npos)
        return false;
    WIN32_FIND_DATAA data;
    // The search serves only to fetch the entry's attributes. A failure for whatever reason, not
    // just a missing entry, is answered with false.
    const HANDLE search = FindFirstFileA(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // The search handle must be closed on this path; `data` is our own copy and stays valid
    // afterwards.
    FindClose(search);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

#ifndef _WIN32
// The texts Windows gives for the codes our Win32 layer sets.
struct ErrorText {
    DWORD code;
    const char* text;
};
// The texts are stored without the final stop and line end, so the tidying in SysErrorMessage
// leaves them unchanged. A code with no entry here gets the "System error" form.
const ErrorText ErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully"},
    {ERROR_INVALID_FUNCTION, "Incorrect function"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_INVALID_HANDLE, "The handle is invalid"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command"},
    {ERROR_NO_MORE_FILES, "There are no more files"},
    {ERROR_WRITE_PROTECT, "The media is write protected"},
    {ERROR_NOT_READY, "The device is not ready"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process"},
    {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has "
                           "locked a portion of the file"},
    {ERROR_NOT_SUPPORTED, "The request is not supported"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long"},
    {ERROR_DISK_FULL, "There is not enough space on the disk"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found"},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty"},
    {ERROR_BUSY, "The requested resource is in use"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long"},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved"},
    {ERROR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe"},
    {ERROR_DIRECTORY, "The directory name is invalid"},
    {ERROR_CANT_ACCESS_FILE, "The file cannot be accessed by the system"},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system"},
    {ERROR_FILE_READ_ONLY, "The specified file is read only"},
};
#endif

std::string SystemText(DWORD code) {
#ifdef _WIN32
    char buffer[512];
    // Some system texts hold placeholders such as %1. No arguments are passed for them, so
    // IGNORE_INSERTS is needed to leave them as they stand. A text too long for the buffer makes
    // the call fail.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    // A failed call returns length 0, which gives an empty string without reading the unfilled
    // buffer.
    return std::string(buffer, length);
#else
    for (const ErrorText& entry : ErrorTexts)
        if (entry.code == code)
            return entry.text;
    return std::string();
#endif
}

} // namespace

std::string SysErrorMessage(uint32_t code) {
    std::string text = SystemText(code);
    // The system's texts end in a full stop and a line end, and some run
    // over two lines.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Has to follow the replacement above: "Access is denied." with its line end has by now become
    // the text, a stop and two blanks, and stops and blanks are stripped in whatever order they
    // come.
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    std::string::size_type blanks;
    // Drops one blank of the first pair and searches again, so a run of any length shrinks to one.
    // A CR LF inside the text became two blanks and ends as one.
    while ((blanks = text.find("  ")) != std::string::npos)
        text.erase(blanks, 1);
    // Empty covers both a code without a text and a text that held nothing but blanks and stops.
    return text.empty() ? "System error " + std::to_string(code) : text;
}

} // namespace vcl
