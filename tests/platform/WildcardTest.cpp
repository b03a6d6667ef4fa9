// Name matching: the matcher itself, which the tree scanner and the POSIX
// layer's directory search share, and the same rules seen through
// FindFirstFileA on a real folder (every platform).
#include "FindSupport.h"
#include "TempTree.h"
#include "Wildcard.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platformtest::FindAll;
using Names = std::vector<std::string>;

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcard, MatchesByTable) {
    const MatchCase cases[] = {
        {"*", "anything", true},
        {"*", "", true},
        {"*", ".", true},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".", true},
        {"*.txt", "notes.txt", true},
        {"*.txt", "NOTES.TXT", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "notestxt", false},
        {"*.txt", ".txt", true},
        {"trace*.log", "trace.log", true},
        {"trace*.log", "trace-2020-01-01.log", true},
        {"trace*.log", "atrace.log", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"ab?", "ab", false}, // '?' is exactly one character
        {"a?c", "abc", true},
        {"a?c", "a.c", true},
        {"??.log", "ab.log", true},
        {"??.log", "a.log", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*b*c", "abcabc", true},
        {"*a", "banana", true},
        {"*a", "A", true},
        {"*.log", "log", false}, // a name shorter than the tail
        {"*.log", ".LOG", true},
        {"*.log", "a.lo", false},
        {"*.log", "a.log.", false},
        {"*log", "catalog", true},
        {"*\xC4", "x\xE4", false},
        {"*ab", "aab", true},
        {"**", "x", true},
        {"*?", "", false},
        {"*?", "x", true},
        {"[ab].log", "[ab].log", true}, // no brackets
        {"[ab].log", "a.log", false},
        {"a\\b", "a\\b", true}, // no escapes
        {"a\\*", "a\\x", true},
        {"a\\*", "a*", false},
        {"\xC4*", "\xC4x", true},  // bytes above 127 are plain characters ...
        {"\xC4*", "\xE4x", false}, // ... and never folded
        {"exact", "exact", true},
        {"exact", "exactly", false},
        {"exact", "Exact", true},
        {"", "", true},
        {"", "a", false},
        {"a*b", "a*b", true},
        {"a*b", "ab", true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(wildcard::Pattern(c.pattern).Matches(c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

// Windows' rule for a final dot, asked for explicitly, so that both builds
// check it; and the plain dot that Linux keeps.
TEST(Wildcard, FinalDotsByTheSystemsRule) {
    const MatchCase windowsCases[] = {
        // The mask without its final dots, and a final '*' before them
        // takes no dot.
        {"*.", "noext", true},          {"*.", "a.log", false},
        {"*.", ".profile", false},      {"*.", "", true},
        {"*..", "noext", true},         {"notes.", "notes", true},
        {"notes.", "NOTES", true},      {"notes.", "notes.", false},
        {"notes.", "notes.txt", false}, {"n?tes.", "notes", true},
        {"*.log.", "a.log", true},      {"*.log.", "a.log.", false},
        {"a*.", "abc", true},           {"a*.", "a.bc", false},
        {"a*.", "bc", false},           {"a*b*.", "a.b.c", false},
        {"a*b*.", "a.bc", true},        {"a*.b*.", "a.x.bc", true},
        {"a*.b*.", "a.bc.x", false},    {".", "", true},
    };
    for (const MatchCase& c : windowsCases)
        EXPECT_EQ(wildcard::Pattern(c.pattern, {}, true).Matches(c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    const MatchCase plainDotCases[] = {
        {"*.", "noext", false},     {"*.", "a.", true},         {"notes.", "notes", false},
        {"notes.", "NOTES.", true}, {"*.log.", "a.log", false}, {"*.log.", "a.log.", true},
    };
    for (const MatchCase& c : plainDotCases)
        EXPECT_EQ(wildcard::Pattern(c.pattern, {}, false).Matches(c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    // Unless asked, the system's own rule.
    EXPECT_EQ(wildcard::Pattern("*.").Matches("noext"), wildcard::SystemDropsFinalDots);
    EXPECT_EQ(wildcard::Pattern("*.").Matches("a."), !wildcard::SystemDropsFinalDots);
    EXPECT_EQ(wildcard::NameMask("notes.").Matches("notes"), wildcard::SystemDropsFinalDots);
}

TEST(Wildcard, TellsPatternsThatMatchEveryName) {
    EXPECT_TRUE(wildcard::MatchesEveryName("*"));
    EXPECT_TRUE(wildcard::MatchesEveryName("***"));
    EXPECT_TRUE(wildcard::MatchesEveryName("*.*"));
    EXPECT_FALSE(wildcard::MatchesEveryName(""));
    EXPECT_FALSE(wildcard::MatchesEveryName("*.txt"));
    EXPECT_FALSE(wildcard::MatchesEveryName("?"));
    EXPECT_FALSE(wildcard::MatchesEveryName("*.*.*"));
}

TEST(Wildcard, TellsWildcards) {
    EXPECT_TRUE(wildcard::HasWildcard("a*"));
    EXPECT_TRUE(wildcard::HasWildcard("?"));
    EXPECT_FALSE(wildcard::HasWildcard("plain.txt"));
    EXPECT_FALSE(wildcard::HasWildcard("[x]"));
    EXPECT_FALSE(wildcard::HasWildcard(""));
}

// The matcher over other characters than bytes, with the fold it is given.
TEST(Wildcard, MatchesWideNamesWithTheFoldGiven) {
    const wildcard::BasicPattern<wchar_t> ascii(L"*.LOG");
    EXPECT_TRUE(ascii.Matches(L"a.log"));
    EXPECT_FALSE(ascii.Matches(L"a.logx"));
    EXPECT_TRUE(wildcard::BasicPattern<wchar_t>(L"*.", {}, true).Matches(L"noext"));
    EXPECT_FALSE(wildcard::BasicPattern<wchar_t>(L"*.", {}, true).Matches(L"a.b"));
    EXPECT_TRUE(wildcard::BasicPattern<wchar_t>(L"*.*").Matches(L"noext"));
    struct Exact {
        wchar_t operator()(wchar_t c) const { return c; }
    };
    EXPECT_FALSE((wildcard::BasicPattern<wchar_t, Exact>(L"*.LOG").Matches(L"a.log")));
    EXPECT_TRUE((wildcard::BasicPattern<wchar_t, Exact>(L"a?.LOG").Matches(L"ab.LOG")));
}

// The 8-bit names of a listing, caseless as the system has it: beyond ASCII
// on Windows (UTF-8, as the program runs), the ASCII letters alone on Linux.
TEST(Wildcard, NameMasksFoldAsTheSystemDoes) {
    const wildcard::NameMask ascii("*.log");
    EXPECT_TRUE(ascii.Matches("A.LOG"));
    EXPECT_FALSE(ascii.Matches("a.logx"));
    EXPECT_TRUE(ascii.Matches("\xd0\x96.log"));         // Ж.log
    EXPECT_FALSE(ascii.Matches("\xd0\x96.lo"));         // Ж.lo
    const wildcard::NameMask cyrillic("\xd0\xb6*.log"); // ж*.log
    EXPECT_TRUE(cyrillic.Matches("\xd0\xb6-1.LOG"));
#ifdef _WIN32
    const bool utf8 = GetACP() == CP_UTF8;
    EXPECT_EQ(cyrillic.Matches("\xd0\x96-1.log"), utf8); // Ж-1.log
    if (utf8) {
        EXPECT_TRUE(wildcard::NameMask("\xc3\xa4rchiv.").Matches("\xc3\x84RCHIV")); // ärchiv.
        EXPECT_TRUE(wildcard::NameMask("?.txt").Matches("\xc3\x84.txt"));           // one character
        EXPECT_FALSE(wildcard::NameMask("??.txt").Matches("\xc3\x84.txt"));
    }
    const wildcard::PatternW wide(L"\x0436*.log");
    EXPECT_TRUE(wide.Matches(L"\x0416-1.LOG"));
    EXPECT_FALSE(wide.Matches(L"\x0437-1.log"));
#else
    EXPECT_FALSE(cyrillic.Matches("\xd0\x96-1.log")); // bytes beyond ASCII stay as they are
    EXPECT_TRUE(wildcard::NameMask("??.txt").Matches("\xc3\x84.txt")); // a byte is a character
#endif
}

// The same rules through the directory search of a real folder.
class WildcardSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"report.TXT", "notes.txt", "noext", "[ab].log", "a.log", "data.tar.gz"})
            tree.File(name);
        tree.Dir("Sub.dir");
    }
    Names Matches(const std::string& pattern) {
        return FindAll(tree.Folder() + pattern).SortedNames();
    }
    testsupport::TempTree tree;
};

TEST_F(WildcardSearch, ListsWhatEachPatternMatches) {
    const Names everything = {".",           "..",    "Sub.dir",   "[ab].log",  "a.log",
                              "data.tar.gz", "noext", "notes.txt", "report.TXT"};
    struct Case {
        const char* pattern;
        Names expected;
    };
    const Case cases[] = {
        {"*", everything},
        {"*.*", everything},
        {"*.txt", {"notes.txt", "report.TXT"}},
        {"*.TXT", {"notes.txt", "report.TXT"}},
        {"NOTES.*", {"notes.txt"}},
        {"[ab].log", {"[ab].log"}},
        {"?.log", {"a.log"}},
        {"*.gz", {"data.tar.gz"}},
        {"*ext", {"noext"}},
        {"n*", {"noext", "notes.txt"}},
        {"sub.*", {"Sub.dir"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.pattern), c.expected) << c.pattern;
}

TEST_F(WildcardSearch, PatternWithoutFolderSearchesTheCurrentFolder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    const Names found = FindAll("*.txt").SortedNames();
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, (Names{"notes.txt", "report.TXT"}));
}

} // namespace
