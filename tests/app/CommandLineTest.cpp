// Tests of the command-line grammar.
#include "CommandLine.h"
#include "Seams.h"

#include <gtest/gtest.h>

using Tokens = std::vector<std::string>;

TEST(SplitCommandLine, ByTheGrammar) {
    struct Case {
        const char* line;
        Tokens expected;
    } cases[] = {
        {"prog", {"prog"}},
        {"", {}},
        {"   ", {}},
        {"prog 7 dir *.log", {"prog", "7", "dir", "*.log"}},
        {"prog\t7\r\n dir", {"prog", "7", "dir"}},
        {"\"C:\\Program Files\\s.exe\" 7", {"C:\\Program Files\\s.exe", "7"}},
        {"prog \"D:\\Archive\\log files\\\" *.*", {"prog", "D:\\Archive\\log files\\", "*.*"}},
        {"prog ab\"c d\"e", {"prog", "abc de"}},
        {"prog \"\"abc", {"prog", "abc"}},
        {"prog 7 \"\" *.*", {"prog", "7", "*.*"}},
        {"prog \"\" \"\" x", {"prog", "x"}},
        {"prog a\"\"b", {"prog", "ab"}},
        {"prog \"unclosed to the end", {"prog", "unclosed to the end"}},
        {"prog x \"", {"prog", "x", ""}},
        {"prog \" 7\"", {"prog", " 7"}},
        {"prog back\\\"slash\"", {"prog", "back\\slash"}},
        {"prog \xE9t\xE9 \x81\x5C", {"prog", "\xE9t\xE9", "\x81\x5C"}},
        {"prog \"a\tb\"", {"prog", "a\tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << "[" << c.line << "]";
}

// The program's name is dropped after the split, so a quoted argument stays whole: "a b" comes
// back as one token, and a line of the name alone gives an empty list.
TEST(CommandLineArguments, DropThePrograms) {
    testseams::SetCommandLine("prog 7 \"a b\" c");
    EXPECT_EQ(CommandLineArguments(), (Tokens{"7", "a b", "c"}));
    testseams::SetCommandLine("prog");
    EXPECT_EQ(CommandLineArguments(), Tokens{});
    testseams::SetCommandLine(nullptr);
}
