// Name matching of the directory search: the matcher itself (Linux), and the
// same rules seen through FindFirstFileA on a real folder (every platform).
#include "FindSupport.h"
#include "TempTree.h"

#ifndef _WIN32
#include "posix/wildcard.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platformtest::FindAll;
using Names = std::vector<std::string>;

#ifndef _WIN32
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
        EXPECT_EQ(posix::WildcardPattern(c.pattern).Matches(c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

TEST(Wildcard, TellsPatternsThatMatchEveryName) {
    EXPECT_TRUE(posix::MatchesEveryName("*"));
    EXPECT_TRUE(posix::MatchesEveryName("***"));
    EXPECT_TRUE(posix::MatchesEveryName("*.*"));
    EXPECT_FALSE(posix::MatchesEveryName(""));
    EXPECT_FALSE(posix::MatchesEveryName("*.txt"));
    EXPECT_FALSE(posix::MatchesEveryName("?"));
    EXPECT_FALSE(posix::MatchesEveryName("*.*.*"));
}

TEST(Wildcard, TellsWildcards) {
    EXPECT_TRUE(posix::HasWildcard("a*"));
    EXPECT_TRUE(posix::HasWildcard("?"));
    EXPECT_FALSE(posix::HasWildcard("plain.txt"));
    EXPECT_FALSE(posix::HasWildcard("[x]"));
    EXPECT_FALSE(posix::HasWildcard(""));
}
#endif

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
