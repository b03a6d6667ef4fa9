// Path helpers of the class library: the platform's folder delimiter and the
// tests for a final delimiter, aware of double-byte ANSI code pages on Windows;
// whether a path names a file; and the system's text for an error code.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

#ifdef _WIN32
constexpr char PathDelimiter = '\\';
#else
constexpr char PathDelimiter = '/';
#endif

// The code page the helpers read texts in unless told otherwise: the
// system's ANSI code page (CP_ACP).
constexpr unsigned SystemCodePage = 0;

// True when the last character of `text` is the folder delimiter as a
// character of its own: in a double-byte code page a trail byte that happens
// to have the delimiter's code does not count. (On Linux the delimiter "/"
// is never a trail byte, so the code page does not matter there.)
bool EndsWithPathDelimiter(const std::string& text, unsigned codePage = SystemCodePage);

// `text` with the delimiter appended unless it already ends with one.
std::string IncludeTrailingPathDelimiter(const std::string& text,
                                         unsigned codePage = SystemCodePage);

// `text` without its final delimiter, if it has one of its own.
std::string ExcludeTrailingPathDelimiter(const std::string& text,
                                         unsigned codePage = SystemCodePage);

// The folder part of a path: up to and including its last delimiter (on
// Windows also a drive colon); empty when there is none.
std::string ExtractFilePath(const std::string& path, unsigned codePage = SystemCodePage);

// True when `path` names an entry that is not a folder (a file, or a link
// that does not lead to a folder). A path with a wildcard names no entry.
bool FileExists(const std::string& path);

// The system's text for an error code of GetLastError, in one line and
// without its final full stop ("Access is denied"); for a code the system
// has no text for, "System error " and the code.
std::string SysErrorMessage(uint32_t code);

} // namespace vcl
