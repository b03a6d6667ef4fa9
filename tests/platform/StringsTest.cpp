// CompareStringA as the sorted lists use it, and the ANSI code page.
#include "win32.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/code_page.h"
#include <clocale>
#include <langinfo.h>
#endif

#include <string>

namespace {

struct CompareCase {
    std::string first;
    std::string second;
    DWORD flags;
    int expected;
};

void ExpectComparisons(const std::vector<CompareCase>& cases) {
    for (const CompareCase& c : cases) {
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.flags, c.first.data(),
                                 static_cast<int>(c.first.size()), c.second.data(),
                                 static_cast<int>(c.second.size())),
                  c.expected)
            << "'" << c.first << "' vs '" << c.second << "' flags " << c.flags;
        // NUL-terminated, where the texts hold no NUL.
        if (c.first.find('\0') == std::string::npos && c.second.find('\0') == std::string::npos) {
            EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.flags, c.first.c_str(), -1,
                                     c.second.c_str(), -1),
                      c.expected)
                << "'" << c.first << "' vs '" << c.second << "' with -1";
        }
    }
}

TEST(CompareStrings, OrdersLettersAndDigitsIgnoringCase) {
    ExpectComparisons({
        {"abc", "abc", NORM_IGNORECASE, CSTR_EQUAL},
        {"ABC", "abc", NORM_IGNORECASE, CSTR_EQUAL},
        {"Trace.LOG", "trace.log", NORM_IGNORECASE, CSTR_EQUAL},
        {"abc", "abd", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"abd", "ABC", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"a.txt", "B.txt", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"Z", "y", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"ab", "abc", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"abc", "ab", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"", "", NORM_IGNORECASE, CSTR_EQUAL},
        {"", "a", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"file1", "file2", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"abc", "abc", 0, CSTR_EQUAL},
        {"abc", "abd", 0, CSTR_LESS_THAN},
    });
}

TEST(CompareStrings, TakesLengthsAsGiven) {
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abcdef", 3, "ABC", -1),
              CSTR_EQUAL);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abc", -1, "abcdef", 4),
              CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abc", 0, "", 0), CSTR_EQUAL);
}

TEST(CompareStrings, RefusesBadArguments) {
    SetLastError(0);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 3, "abc", 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abc", 3, nullptr, -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 0, "", 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
TEST(CompareStrings, UsesByteOrderBeyondLetters) {
    ExpectComparisons({
        // Ignoring case folds to lower case: '_' (0x5F) sorts before every letter.
        {"a_b", "aXb", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"a_b", "aXb", 0, CSTR_GREATER_THAN},
        {"a", "A", 0, CSTR_GREATER_THAN},
        {"Zeta", "alpha", 0, CSTR_LESS_THAN},
        {"Zeta", "alpha", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"a-b", "ab", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"\xE4", "\xC4", NORM_IGNORECASE, CSTR_GREATER_THAN}, // not folded
        {"\x80", "a", 0, CSTR_GREATER_THAN},                  // bytes count unsigned
        {"\x80", "a", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"[", "a", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"[", "A", 0, CSTR_GREATER_THAN},
        {std::string("a\0b", 3), std::string("a\0c", 3), 0, CSTR_LESS_THAN},
        // Long shared prefixes, with the difference in case or content far in.
        {"/srv/relay/logfiles/Trace-0001.log", "/srv/relay/logfiles/trace-0001.LOG",
         NORM_IGNORECASE, CSTR_EQUAL},
        {"/srv/relay/logfiles/Trace-0001.log", "/srv/relay/logfiles/trace-0002.log",
         NORM_IGNORECASE, CSTR_LESS_THAN},
        {"/srv/relay/logfiles/trace-0003.log", "/srv/relay/LOGFILES/TRACE-0002.log",
         NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"/srv/relay/logfiles/a_", "/srv/relay/logfiles/aB", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"/srv/relay/logfiles/trace", "/srv/relay/logfiles/trace-0001", NORM_IGNORECASE,
         CSTR_LESS_THAN},
        {"0123456789abcdefXYZ", "0123456789ABCDEFxyz", NORM_IGNORECASE, CSTR_EQUAL},
        {"0123456789abcdefXYZ", "0123456789ABCDEFxyz", 0, CSTR_GREATER_THAN},
        {std::string("a\0B", 3), std::string("a\0b", 3), NORM_IGNORECASE, CSTR_EQUAL},
        // Several differences in one word: the first one decides.
        {"aZzzzzzzzz", "Baaaaaaaaa", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"ABCDEFGx12", "abcdefgy01", NORM_IGNORECASE, CSTR_LESS_THAN},
        {"abcdefgH\xFF", "ABCDEFGh\x01", NORM_IGNORECASE, CSTR_GREATER_THAN},
    });
    SetLastError(0);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abc", -2, "abc", 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
// Every pair of bytes, at every place of a text long enough to be compared a
// word at a time and then byte by byte, ordered as the bytes folded one by one.
TEST(CompareStrings, FoldsEveryByteAtEveryPlaceAsTheBytesAlone) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    for (size_t place = 0; place < 19; ++place) {
        for (int x = 1; x < 256; ++x) {
            for (int y = 1; y < 256; ++y) {
                std::string first(19, 'q'), second(19, 'Q');
                first[place] = static_cast<char>(x);
                second[place] = static_cast<char>(y);
                const int difference =
                    fold(static_cast<unsigned char>(x)) - fold(static_cast<unsigned char>(y));
                const int expected = difference < 0   ? CSTR_LESS_THAN
                                     : difference > 0 ? CSTR_GREATER_THAN
                                                      : CSTR_EQUAL;
                ASSERT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, first.data(), 19,
                                         second.data(), 19),
                          expected)
                    << "bytes " << x << " and " << y << " at " << place;
            }
        }
    }
}
#endif

TEST(CodePage, MapsCharsetNamesByTable) {
    struct Case {
        const char* charset;
        UINT codePage;
    };
    const Case cases[] = {
        {"UTF-8", 65001},
        {"utf8", 65001},
        {"ISO-8859-1", 28591},
        {"ISO8859-1", 28591},
        {"iso88591", 28591},
        {"ISO-8859-15", 28605},
        {"ISO-8859-2", 28592},
        {"CP1252", 1252},
        {"WINDOWS-1252", 1252},
        {"windows-1251", 1251},
        {"Shift_JIS", 932},
        {"SJIS", 932},
        {"GBK", 936},
        {"GB2312", 936},
        {"GB18030", 936},
        {"BIG5", 950},
        {"Big5-HKSCS", 950},
        {"EUC-KR", 51949},
        {"CP949", 949},
        {"ANSI_X3.4-1968", 20127},
        {"ASCII", 20127},
        {"US-ASCII", 20127},
        {"EUC-JP", 20932},
        {"KOI8-R", 20866},
        {"KOI8-U", 21866},
        {"TIS-620", 874},
        {"CP437", 437},
        {"IBM850", 850},
        {"", 20127},
        {"no such charset", 20127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix::CodePageForCharset(c.charset), c.codePage) << c.charset;
}

TEST(CodePage, ComesFromTheUserLocaleAndLeavesTheProcessLocaleAlone) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const UINT codePage = GetACP();
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);
    std::string charset = "ANSI_X3.4-1968";
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        charset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(codePage, posix::CodePageForCharset(charset)) << charset;
    EXPECT_EQ(GetACP(), codePage);
}
#endif

} // namespace
