// CompareStringA and the sort keys of LCMapStringA as the sorted lists use
// them, and the ANSI code page.
#include "win32.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/code_page.h"
#include <clocale>
#include <langinfo.h>
#endif

#include <string>

namespace {

// Checks text comparison, sort keys and the mapping of charset names to code pages. Comparison
// tables go through one helper that tries each pair with explicit lengths and, where possible, as
// terminated strings. SortKey builds keys by asking for the size and then filling a buffer, and a
// test over all pairs ties both sides together: keys compared bytewise must give the comparison's
// result. Exact byte order, key contents and code pages are checked outside Windows alone, where A
// to Z fold to lower case and other bytes count by their unsigned value.
struct CompareCase {
    std::string first;
    std::string second;
    DWORD flags;
    int expected;
};

void ExpectComparisons(const std::vector<CompareCase>& cases) {
    for (const CompareCase& c : cases) {
        // Explicit lengths let a text with a NUL inside be compared past it. A failed call returns
        // 0, which is none of the CSTR_ results, so it cannot pass for an expected order.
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

// Runs on Windows too, so it should hold only pairs on which a linguistic order and the byte order
// agree. Pairs that turn on punctuation, or on case alone without NORM_IGNORECASE, belong in the
// byte-order test further down.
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
    // Lengths may be mixed: 3 cuts the first text to abc, and -1 takes the second up to its
    // terminator, so they are equal.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abcdef", 3, "ABC", -1),
              CSTR_EQUAL);
    // A length of 4 leaves abcd, which is longer than abc and so sorts after it.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abc", -1, "abcdef", 4),
              CSTR_LESS_THAN);
    // A length of 0 is an empty text and not an error, whatever the pointer leads to.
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
    // Null is refused even with a length of 0, unlike the empty text above.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 0, "", 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The sort keys match a comparison made with the same case and code page flags, so a change here
// must be made in the pairwise test too.
constexpr DWORD KeyFlags = LCMAP_SORTKEY | NORM_IGNORECASE | LOCALE_USE_CP_ACP;

std::string SortKey(const std::string& text) {
    // A null buffer of size 0 asks for the length of the key without writing it.
    const int needed = LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
    // A failed size call gives an empty key instead of a huge allocation. The filler is not zero,
    // so a terminating zero that was not written shows up in the tests.
    std::string key(static_cast<size_t>(needed > 0 ? needed : 0), '\x7F');
    const int written = LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.data(),
                                     static_cast<int>(text.size()), key.data(), needed);
    EXPECT_EQ(written, needed) << text;
    // The key keeps its terminating zero as its last byte.
    return key;
}

// Keys compared bytewise (a shorter key first where one begins the other)
// order every pair of texts as the comparison with the same flags does, and
// are equal exactly where it finds the texts equal.
TEST(SortKeys, OrderTextsAsTheComparisonDoes) {
    // Chosen to hold texts equal but for case, texts that begin one another, punctuation whose
    // place depends on folding, digits of unequal length such as file10 and file2, and single
    // bytes above 0x7F.
    const std::vector<std::string> texts = {"a",
                                            "A",
                                            "ab",
                                            "aB",
                                            "abc",
                                            "b",
                                            "B.txt",
                                            "a.txt",
                                            "a_b",
                                            "aXb",
                                            "a-b",
                                            "a b",
                                            "a'b",
                                            "a~",
                                            "a[",
                                            "x/",
                                            "x-y/",
                                            "x.z",
                                            "X2",
                                            "xa",
                                            "file1",
                                            "file10",
                                            "file2",
                                            "FILE10",
                                            "trace-0001.log",
                                            "Trace-0001.LOG",
                                            "trace-0002.log",
                                            "trace",
                                            "0123456789abcdefXYZ",
                                            "0123456789ABCDEFxyz",
                                            "0123456789abcdefXY",
                                            "zz",
                                            "Zeta",
                                            "alpha",
                                            "\xE4rger.log",
                                            "\xC4rger.log",
                                            "\x80",
                                            "\xFF"};
    std::vector<std::string> keys;
    for (const std::string& text : texts)
        keys.push_back(SortKey(text));
    for (size_t i = 0; i < texts.size(); ++i) {
        // An assertion that ends the test, because back() on an empty key is undefined.
        ASSERT_FALSE(keys[i].empty()) << texts[i];
        EXPECT_EQ(keys[i].back(), '\0') << texts[i];
        // Covers both orders of each pair and each text against itself, so a comparison that is
        // not symmetric fails as well.
        for (size_t j = 0; j < texts.size(); ++j) {
            const int compared =
                CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | LOCALE_USE_CP_ACP,
                               texts[i].data(), static_cast<int>(texts[i].size()), texts[j].data(),
                               static_cast<int>(texts[j].size()));
            const int keyOrder = keys[i].compare(keys[j]); // bytes as unsigned char
            // compare promises just a sign, which is turned into the CSTR_ values. The keys of "a"
            // and "A" must be equal bytes, give 0 and so become CSTR_EQUAL.
            const int byKeys = keyOrder < 0   ? CSTR_LESS_THAN
                               : keyOrder > 0 ? CSTR_GREATER_THAN
                                              : CSTR_EQUAL;
            EXPECT_EQ(byKeys, compared) << "'" << texts[i] << "' vs '" << texts[j] << "'";
        }
    }
}

TEST(SortKeys, TellTheLengthTheyNeedAndRefuseAShorterBuffer) {
    const std::string text = "Trace-0001.LOG";
    const std::string key = SortKey(text);
    // With -1 the terminator ends the text without counting as part of it, so the size equals that
    // of SortKey, which passes the length.
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.c_str(), -1, nullptr, 0),
              static_cast<int>(key.size()));
    // Eight spare bytes show that the call returns the length of the key and not the size of the
    // buffer.
    std::string buffer(key.size() + 8, '\x7F');
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.c_str(), -1, buffer.data(),
                           static_cast<int>(buffer.size())),
              static_cast<int>(key.size()));
    EXPECT_EQ(buffer.substr(0, key.size()), key);
    SetLastError(0);
    // One byte too few is a failure with a return of 0, not a shortened key, which could sort
    // wrongly.
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.c_str(), -1, buffer.data(),
                           static_cast<int>(key.size()) - 1),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Only the given length is read; any negative length reads up to the null.
    EXPECT_EQ(SortKey(std::string("Trace-0001.LOGxyz", text.size())), key);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, text.c_str(), -2, buffer.data(),
                           static_cast<int>(buffer.size())),
              static_cast<int>(key.size()));
}

TEST(SortKeys, RefuseBadArguments) {
    char buffer[64];
    SetLastError(0);
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, nullptr, 3, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // Unlike CompareStringA, this call refuses a text length of 0.
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, "abc", 0, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // A negative buffer size is an error, though a negative text length is not.
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, KeyFlags, "abc", 3, buffer, -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
TEST(SortKeys, HereAreTheFoldedBytesAndAZero) {
    // The literal has 12 characters; a length of 13 takes in its terminator as the zero that ends
    // the key.
    EXPECT_EQ(SortKey("Trace_01.LOG"), std::string("trace_01.log", 13));
    // Folding touches Z alone: \xC4 is no ASCII letter, and [ lies just past Z. Three bytes and
    // the zero make 4.
    EXPECT_EQ(SortKey("\xC4Z["), std::string("\xC4z[", 4));
    char key[16];
    // Without NORM_IGNORECASE the key keeps the case of the text.
    ASSERT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, "AbC", 3, key, 16), 4);
    EXPECT_EQ(std::string(key, 4), std::string("AbC", 4));
    SetLastError(0);
    // Sort keys are the one kind of mapping offered, so a call without LCMAP_SORTKEY is refused.
    EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "AbC", 3, key, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CompareStrings, UsesByteOrderBeyondLetters) {
    // With flags 0, Z (0x5A) comes before a (0x61), so Zeta is less than alpha; folded to z (0x7A)
    // it comes after. The hyphen counts as a full character too: a-b is less than ab because 0x2D
    // is below 0x62.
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
    // Of the negative lengths, -1 alone means a terminated text here, whereas the sort key call
    // takes -2 as well.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abc", -2, "abc", 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
// Every pair of bytes, at every place of a text long enough to be compared a
// word at a time and then byte by byte, ordered as the bytes folded one by one.
TEST(CompareStrings, FoldsEveryByteAtEveryPlaceAsTheBytesAlone) {
    // Returns int, so that the difference of two folded bytes can be negative.
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    // With words of eight bytes, 19 bytes make two words and three single bytes, so each position
    // in a word and in the rest gets its turn.
    for (size_t place = 0; place < 19; ++place) {
        for (int x = 1; x < 256; ++x) {
            for (int y = 1; y < 256; ++y) {
                // The other places differ in case, so they are equal only if folding works there
                // too, and the result then hangs on the one place under test.
                std::string first(19, 'q'), second(19, 'Q');
                first[place] = static_cast<char>(x);
                second[place] = static_cast<char>(y);
                // For B (66) and a (97) the folded values are 98 and 97, so the difference is 1
                // and the first text is greater, though its raw byte is smaller.
                const int difference =
                    fold(static_cast<unsigned char>(x)) - fold(static_cast<unsigned char>(y));
                const int expected = difference < 0   ? CSTR_LESS_THAN
                                     : difference > 0 ? CSTR_GREATER_THAN
                                                      : CSTR_EQUAL;
                // Stops at the first mismatch; with over 1.2 million comparisons a broken fold
                // would otherwise flood the output.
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
    // Spellings that differ in case or dashes must land on the same page, as UTF-8 and utf8 do.
    // GB2312, GBK and GB18030 share 936, while EUC-KR and CP949 stay apart. An unknown name falls
    // back to 20127, the page for ASCII.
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
    // A null locale asks for the current one without changing it. The name is copied, as later
    // setlocale calls may overwrite the returned buffer.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const UINT codePage = GetACP();
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);
    // Stays in place if the locale named by the environment is not installed and setlocale returns
    // null.
    std::string charset = "ANSI_X3.4-1968";
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        charset = nl_langinfo(CODESET);
    // The locale belongs to the whole process, so it is put back before the checks and before
    // other tests run.
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(codePage, posix::CodePageForCharset(charset)) << charset;
    // Asked again after the locale was switched and restored, the answer must be the same.
    EXPECT_EQ(GetACP(), codePage);
}
#endif

} // namespace
