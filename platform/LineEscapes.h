// How a text is written where it leaves the program as a line: in the log,
// on the console (the window drawn as lines on standard output) and in the
// error lines on standard error. A name can hold any byte but '/' (on
// Windows the system's names hold no control character, but a command
// line's arguments can), and a name that holds a line end, a carriage
// return or a terminal's escape would otherwise write lines, or draw text,
// that read as the program's own. So:
//
// - every control character (the bytes 0x00 to 0x1F, and 0x7F) is written
//   \xHH, with two lower-case hex digits: a line feed is \x0a;
// - where a backslash can be part of a name (Linux), a backslash is written
//   \\, so that the text holds no other backslash and can be read back; on
//   Windows the backslash is the folder delimiter and stays as it is;
// - in the log, which is UTF-8, also each byte that is no part of a valid
//   UTF-8 sequence (a lone continuation byte, a sequence cut short, an
//   overlong form, a surrogate, a byte F5 to FF) is written \xHH.
//
// Everything else goes as it is, so a plain name is found in the lines as
// it is (grep -F). Valid UTF-8 beyond ASCII, emoji included, is never
// touched. The windows of a display (the FLTK and Win32 widgetsets) show
// each name in a row of its own, for a person: they show the names as they
// are.
#pragma once

#include <string>
#include <string_view>

namespace escapes {

struct TEscapeRule {
    bool backslash = false;   // a backslash is written as two
    bool invalidUtf8 = false; // a byte outside valid UTF-8 is written \xHH
};

// On Linux a backslash is a byte of a name like any other.
#ifdef _WIN32
inline constexpr bool BackslashInNames = false;
#else
inline constexpr bool BackslashInNames = true;
#endif

inline constexpr TEscapeRule ConsoleRule{BackslashInNames, false};
inline constexpr TEscapeRule LogRule{BackslashInNames, true};

// `text` with the escapes of `rule`; pure.
std::string Escaped(std::string_view text, TEscapeRule rule);

// The forms of this build: a line of the console or of standard error, and
// a line of the log (its text in UTF-8 already).
inline std::string EscapedForConsole(std::string_view text) {
    return Escaped(text, ConsoleRule);
}
inline std::string EscapedForLog(std::string_view text) {
    return Escaped(text, LogRule);
}

} // namespace escapes
