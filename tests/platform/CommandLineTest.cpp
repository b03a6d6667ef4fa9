// GetCommandLineA on Linux: the line built from argv, and the executable's path.
#ifndef _WIN32

#include "posix/command_line.h"
#include "posix/posix_host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, QuotesEachArgument) {
    struct Case {
        Arguments arguments;
        std::string line;
    };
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

TEST(CommandLine, KeepsAFirstTokenForAnEmptyProgramName) {
    const std::string line = posix::CommandLineFromArguments({"", "7"});
    ASSERT_GE(line.size(), 8u);
    EXPECT_EQ(line.front(), '"');
    EXPECT_NE(line.substr(0, 2), "\"\"");
    EXPECT_EQ(line.substr(line.size() - 4), " \"7\"");
}

TEST(CommandLine, IsBuiltFromTheArgumentsHandedOver) {
    char program[] = "snipwood";
    char age[] = "7";
    char folder[] = "/srv/log files/";
    char mask[] = "say\"hi\"*.log";
    char* argv[] = {program, age, folder, mask, nullptr};
    posix::SetCommandLineArguments(4, argv);
    EXPECT_STREQ(GetCommandLineA(), "\"snipwood\" \"7\" \"/srv/log files/\" \"sayhi*.log\"");
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA()) << "one line, kept";
}

TEST(CommandLine, ReadsTheProcessArgumentsWhenNoneWereHandedOver) {
    // A fresh process of this test binary, where nothing was handed over yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace

#endif
