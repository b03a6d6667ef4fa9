// The escapes of a line's text: the console's form and the log's, with and
// without the backslash of a Linux name, from a table of texts; and the
// forms of this build.
#include "LineEscapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using escapes::Escaped;
using escapes::TEscapeRule;

// Checks how text is made fit for a single console or log line. Control bytes become \xHH under
// each rule, the first flag of a rule also doubles backslashes, and the second also escapes bytes
// that are not valid UTF-8. A table pins single texts, a small reader undoes the escapes to show
// that nothing was lost, and a text of all 256 byte values shows that a log line holds no raw
// control. The last test covers the two functions that choose the rule of the build.
constexpr TEscapeRule Console{true, false};         // a Linux console line
constexpr TEscapeRule Log{true, true};              // a Linux log line
// With backslashes left single, a line feed and the four typed characters \x0a come out alike, so
// the Windows forms are not put through ReadBack.
constexpr TEscapeRule WindowsConsole{false, false}; // a Windows error line
constexpr TEscapeRule WindowsLog{false, true};      // a Windows log line

struct EscapeCase {
    const char* note;
    // A std::string can hold a NUL, but such a case must give its length, as std::string("a\0b",
    // 3) does, or the text ends at the NUL.
    std::string text;
    TEscapeRule rule;
    std::string escaped;
};

TEST(LineEscapes, EscapesByTable) {
    // Bytes of a broken sequence are escaped one by one, and reading resumes at the next possible
    // lead: f0 9f e2 82 ac gives \xf0\x9f and then an intact euro sign. When adding cases, mind
    // that a \x in a C++ literal swallows all hex digits that follow it.
    const EscapeCase cases[] = {
        {"plain text", "/srv/logs/a.log", Log, "/srv/logs/a.log"},
        {"empty", "", Log, ""},
        {"a line feed", "x.log\n2026-12-17T03:15:02Z deleted payroll.log", Console,
         "x.log\\x0a2026-12-17T03:15:02Z deleted payroll.log"},
        {"a carriage return", "a\rb", Console, "a\\x0db"},
        {"a tab", "a\tb", Log, "a\\x09b"},
        {"an escape", "\x1b[2Jx", Console, "\\x1b[2Jx"},
        {"the lowest and highest control", std::string("\x01\x1f", 2), Console, "\\x01\\x1f"},
        {"a NUL", std::string("a\0b", 3), Log, "a\\x00b"},
        {"DEL", "a\x7f", Console, "a\\x7f"},
        {"a blank and ~ are no controls", " ~", Log, " ~"},
        {"a backslash on Linux", "a\\b", Console, "a\\\\b"},
        {"a backslash in a Linux log", "a\\x0a", Log, "a\\\\x0a"},
        {"a backslash on Windows", "C:\\logs\\a.log", WindowsConsole, "C:\\logs\\a.log"},
        {"a backslash in a Windows log", "C:\\logs\\a\tb", WindowsLog, "C:\\logs\\a\\x09b"},
        {"valid two bytes", "журнал", Log, "журнал"},
        {"valid three bytes", "日志 ∕etc∕shadow", Log, "日志 ∕etc∕shadow"},
        {"valid four bytes (an emoji)", "😀.log", Log, "😀.log"},
        {"the edges of the code space", "\u0080\u07ff\u0800\uffff\U00010000\U0010ffff", Log,
         "\u0080\u07ff\u0800\uffff\U00010000\U0010ffff"},
        {"the last before and first after the surrogates", "\ud7ff\ue000", Log, "\ud7ff\ue000"},
        {"a lone continuation byte", "a\x80z", Log, "a\\x80z"},
        {"continuation bytes alone", "\xbf\xbf", Log, "\\xbf\\xbf"},
        {"a sequence cut short by its end", "a\xe2\x82", Log, "a\\xe2\\x82"},
        {"a sequence cut short by ASCII", "\xe2\x82z", Log, "\\xe2\\x82z"},
        {"a sequence cut short by a new lead", "\xf0\x9f\xe2\x82\xac", Log, "\\xf0\\x9f€"},
        {"a lead byte alone at the end", "a\xc3", Log, "a\\xc3"},
        {"overlong two bytes (C0, C1)", "\xc0\xaf\xc1\xbf", Log, "\\xc0\\xaf\\xc1\\xbf"},
        {"overlong three bytes", "\xe0\x80\xaf", Log, "\\xe0\\x80\\xaf"},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", Log, "\\xf0\\x8f\\xbf\\xbf"},
        {"a high surrogate", "\xed\xa0\x80", Log, "\\xed\\xa0\\x80"},
        {"a low surrogate", "\xed\xbf\xbf", Log, "\\xed\\xbf\\xbf"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", Log, "\\xf4\\x90\\x80\\x80"},
        {"bytes F5 to FF", "\xf5\xf8\xfe\xff", Log, "\\xf5\\xf8\\xfe\\xff"},
        {"Latin-1 in a log", "caf\xe9.log", Log, "caf\\xe9.log"},
        {"Latin-1 in a Windows log", "caf\xe9", WindowsLog, "caf\\xe9"},
        {"invalid UTF-8 on the console goes as it is", "caf\xe9\x80", Console, "caf\xe9\x80"},
        {"and so on a Windows console", "caf\xe9", WindowsConsole, "caf\xe9"},
        {"a control inside a sequence", "\xe2\x82\n", Log, "\\xe2\\x82\\x0a"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Escaped(c.text, c.rule), c.escaped) << c.note;
}

// What the form is for: the text read back, \\ as a backslash and \xHH as
// its byte, gives every text as it was.
std::string ReadBack(const std::string& escaped) {
    std::string text;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '\\') {
            text += escaped[at];
        } else if (escaped[at + 1] == '\\') {
            text += '\\';
            // Steps over the second backslash, so that it cannot start an escape of its own: \\x0a
            // reads as a backslash and the letters x0a, not as a line feed.
            ++at;
        } else {
            // Expects a complete escape, as Escaped writes it: for \x0a the two digits at at + 2
            // give 10.
            text += static_cast<char>(std::stoi(escaped.substr(at + 2, 2), nullptr, 16));
            // Three here and one from the loop pass the four characters of \xHH.
            at += 3;
        }
    }
    return text;
}

TEST(LineEscapes, EveryTextReadsBackAsItWas) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // Besides all byte values, these are texts that already look escaped, a backslash right before
    // a control, and a broken sequence after a valid one. The third becomes a\\\x0ab and must
    // split into a backslash and a line feed.
    const std::string texts[] = {every, "\\x0a\\\\", "a\\\nb", "\xe2\x82\xac\xe2\x82", every + "😀"};
    for (const std::string& text : texts) {
        EXPECT_EQ(ReadBack(Escaped(text, Log)), text);
        EXPECT_EQ(ReadBack(Escaped(text, Console)), text);
    }
}

TEST(LineEscapes, ALogLineOfEveryByteHoldsNoControlAndOnlyAscii) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // In rising order no lead byte is followed by a continuation byte, so no two bytes form valid
    // UTF-8 and everything from 0x80 up must be escaped.
    const std::string line = Escaped(every, Log);
    for (const char c : line)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << int(c);
    for (const char c : line)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "no byte above 0x7f is UTF-8 alone";
}

TEST(LineEscapes, TheBuildsOwnForms) {
#ifdef _WIN32
    EXPECT_EQ(escapes::EscapedForConsole("C:\\a\nb\xe9"), "C:\\a\\x0ab\xe9");
    EXPECT_EQ(escapes::EscapedForLog("C:\\a\nb\xe9"), "C:\\a\\x0ab\\xe9");
#else
    // The input is /a, a backslash, a line feed, b and the lone byte e9; the two forms differ in
    // that last byte alone.
    EXPECT_EQ(escapes::EscapedForConsole("/a\\\nb\xe9"), "/a\\\\\\x0ab\xe9");
    EXPECT_EQ(escapes::EscapedForLog("/a\\\nb\xe9"), "/a\\\\\\x0ab\\xe9");
#endif
}

} // namespace
