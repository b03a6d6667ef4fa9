// GetCommandLineA on Linux: the line built from argv, and the executable's path.
#ifndef _WIN32

#include "posix/command_line.h"
#include "posix/posix_host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Arguments = std::vector<std::string>;

// Arguments handed over, and the first of them that the line cannot carry.
struct UncarriedCase {
    // `number` is the index in `arguments`; as index 0 is the program's name, 0 is free to mean
    // that everything fits. `reasonStart` is only the beginning of the expected reason.
    Arguments arguments;
    int number;
    std::string text;
    std::string reasonStart;
};

TEST(CommandLine, QuotesEachArgument) {
    struct Case {
        Arguments arguments;
        std::string line;
    };
    // The rows fix these rules: every argument kept is quoted, double quotes inside are dropped,
    // and an argument that is empty or becomes so is left out, as "\"\"" is. Backslashes are not
    // doubled, even before the closing quote, and tabs, newlines and bytes beyond ASCII pass
    // unchanged.
    const Case cases[] = {
        {{"/usr/bin/snipwood"}, "\"/usr/bin/snipwood\""},
        {{"snipwood", "7", "/srv/logs/", "trace*.log"},
         "\"snipwood\" \"7\" \"/srv/logs/\" \"trace*.log\""},
        {{"snipwood", "3", "/srv/log files/", "*.*", "-EMPTY", "-MIN"},
         "\"snipwood\" \"3\" \"/srv/log files/\" \"*.*\" \"-EMPTY\" \"-MIN\""},
        {{"snipwood", "a\"b", "\"quoted\""}, "\"snipwood\" \"ab\" \"quoted\""},
        {{"snipwood", "", "x", "\"\"", "y"}, "\"snipwood\" \"x\" \"y\""},
        {{"snipwood", "tab\there", "new\nline", " lead"},
         "\"snipwood\" \"tab\there\" \"new\nline\" \" lead\""},
        {{"snipwood", "C:\\Tools\\", "back\\slash"},
         "\"snipwood\" \"C:\\Tools\\\" \"back\\slash\""},
        {{"snipwood", "\xE4\xF6\xFC"}, "\"snipwood\" \"\xE4\xF6\xFC\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix::CommandLineFromArguments(c.arguments), c.line) << c.line;
}

TEST(CommandLine, TellsTheFirstArgumentTheLineCannotCarry) {
    using Case = UncarriedCase;
    // Where several arguments do not fit, the earliest is told: in the row with q"x.log and a"b
    // both 3 and 4 hold a quote, and 3 is expected.
    const Case cases[] = {
        {{"snipwood", "7", "/srv/logs/", "trace*.log", "-MIN"}, 0, "", ""},
        {{"snipwood"}, 0, "", ""},
        {{"", "7"}, 0, "", ""}, // the program's own name does not count
        {{"snipwood", "7", "/srv/keep\"me/", "*.log"}, 2, "/srv/keep\"me/", "holds a double quote"},
        {{"snipwood", "7", "/srv/", "q\"x.log", "a\"b"}, 3, "q\"x.log", "holds a double quote"},
        {{"snipwood", "7", "\"\"", "*.log"}, 2, "\"\"", "holds a double quote"},
        {{"snipwood", "7", "", "/srv/", "*.log"}, 2, "", "is empty"},
        {{"snipwood", "7", "/srv/", "*.log", ""}, 4, "", "is empty"},
    };
    for (const Case& c : cases) {
        const posix::UncarriedArgument found = posix::FirstUncarriedArgument(c.arguments);
        EXPECT_EQ(found.number, c.number) << c.text;
        EXPECT_EQ(found.text, c.text) << c.text;
        // rfind from position 0 tests for a prefix. An empty prefix fits any reason, so the next
        // check adds that the reason is empty exactly when the number is 0.
        EXPECT_EQ(found.reason.rfind(c.reasonStart, 0), 0u) << found.reason;
        EXPECT_EQ(found.reason.empty(), c.number == 0) << found.reason;
    }
}

TEST(CommandLine, KeepsAFirstTokenForAnEmptyProgramName) {
    const std::string line = posix::CommandLineFromArguments({"", "7"});
    // Must stop the test on failure: on a line shorter than 4 characters, size() - 4 below would
    // wrap and substr would throw.
    ASSERT_GE(line.size(), 8u);
    EXPECT_EQ(line.front(), '"');
    // The text standing in for the missing name is left open; it only must not be an empty pair of
    // quotes.
    EXPECT_NE(line.substr(0, 2), "\"\"");
    EXPECT_EQ(line.substr(line.size() - 4), " \"7\"");
}

TEST(CommandLine, IsBuiltFromTheArgumentsHandedOver) {
    char program[] = "snipwood";
    char age[] = "7";
    char folder[] = "/srv/log files/";
    char mask[] = "say\"hi\"*.log";
    // Laid out like main's argv, with a closing null that the count of 4 leaves out.
    char* argv[] = {program, age, folder, mask, nullptr};
    // What is handed over stays in place for the rest of the process, which is why the tests that
    // need another starting state run in a fresh one.
    posix::SetCommandLineArguments(4, argv);
    EXPECT_STREQ(GetCommandLineA(), "\"snipwood\" \"7\" \"/srv/log files/\" \"sayhi*.log\"");
    // Compares the pointers, not the text: both calls must return the same buffer.
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA()) << "one line, kept";
    // The line lost the quotes of argument 3: that is told.
    EXPECT_EQ(posix::FirstUncarriedArgument().number, 3);
    // The text is the argument as it was handed over, quotes included, not the shortened form
    // found in the line.
    EXPECT_EQ(posix::FirstUncarriedArgument().text, "say\"hi\"*.log");
}

// The subset's Linux extension, each case in a fresh process of this test
// binary: it reads the arguments handed over once and keeps its answer.
TEST(CommandLine, TellsTheFirstUncarriedArgumentThroughTheSubset) {
    using Case = UncarriedCase;
    const Case cases[] = {
        {{"snipwood", "7", "/srv/", "*.log"}, 0, "", ""},
        {{"snipwood", "7", "", "*.log"}, 2, "", "is empty"},
        {{"snipwood", "7", "/srv/", "a\"b", ""}, 3, "a\"b", "holds a double quote"},
    };
    // This style runs the test binary anew for the child, where the fast style would only fork and
    // carry over arguments handed over earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        // The child reports through its exit code alone, 0 when all conditions hold. The second
        // call passes null for both outputs and must still give the same number.
        EXPECT_EXIT(
            {
                std::vector<char*> argv;
                std::vector<std::string> copies = c.arguments;
                for (std::string& argument : copies)
                    argv.push_back(argument.data());
                posix::SetCommandLineArguments(static_cast<int>(argv.size()), argv.data());
                LPCSTR text = nullptr;
                LPCSTR reason = nullptr;
                const int number = LinuxGetUncarriedArgumentA(&text, &reason);
                const bool fine = number == c.number && text == c.text &&
                                  std::string(reason).rfind(c.reasonStart, 0) == 0 &&
                                  (c.number != 0 || std::string(reason).empty()) &&
                                  LinuxGetUncarriedArgumentA(nullptr, nullptr) == c.number;
                std::exit(fine ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.number;
    }
}

TEST(CommandLine, ReadsTheProcessArgumentsWhenNoneWereHandedOver) {
    // A fresh process of this test binary, where nothing was handed over yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's real arguments include those the test framework adds, so the line is compared
    // with one built from ProcessArguments, not with a fixed text. The check on the first argument
    // ties this test to a binary named platform_tests.
    EXPECT_EXIT(
        {
            const Arguments arguments = posix::ProcessArguments();
            const bool fine =
                !arguments.empty() &&
                std::filesystem::path(arguments[0]).filename() == "platform_tests" &&
                std::string(GetCommandLineA()) == posix::CommandLineFromArguments(arguments);
            std::exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExecutablePath, NamesThisProgram) {
    const std::string path = posix::ExecutablePath();
    // An empty path ends the test here, as the checks below would say nothing useful about it.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace

#endif
