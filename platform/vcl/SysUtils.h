// The class library's exceptions and free routines: whole numbers as text
// and back, the ASCII case folds, the platform's folder delimiter and the
// tests for a final delimiter (aware of double-byte ANSI code pages on
// Windows), whether a path names a file, and the system's text for an error
// code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Raised by a list that cannot take another line ("Unable to insert a line").
class EOutOfResources : public Exception {
  public:
    using Exception::Exception;
};

// Whole-number conversion: leading blanks (code 32) skipped, optional sign
// and decimal digits, or a hexadecimal prefix ($, x, X, 0x, 0X) and up to 8
// significant hexadecimal digits read as 32-bit two's complement; nothing
// may follow. Failure raises EConvertError.
int32_t StrToInt(const std::string& text);

// Plain decimal.
std::string IntToStr(int64_t value);

// The case folds of the library's names, keywords and titles: only the ASCII
// letters change. The C library's folds follow the process's locale, which a
// toolkit may set, and would then fold bytes of a multi-byte text.
char AsciiUpperCase(char c);
char AsciiLowerCase(char c);
std::string UpperCase(const std::string& text);
// Equal texts when the ASCII letters are folded.
bool SameText(const std::string& a, const std::string& b);
// <0, 0, >0: the order of the texts with the ASCII letters folded to upper case.
int CompareText(const std::string& a, const std::string& b);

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
