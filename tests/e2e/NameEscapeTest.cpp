// End-to-end tests of how names are written where lines leave the program:
// a name that holds a line end is one line in the log and on the console,
// a name outside UTF-8 leaves the log UTF-8, and a backslash of a Linux
// name is written doubled; the error lines and the log's first line too.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <fstream>
#include <regex>
#include <sstream>

using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// Whether the C library's own UTF-8 decoder takes every byte of `text`.
bool IsUtf8(const std::string& text) {
    const char* const previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        ADD_FAILURE() << "no C.UTF-8 locale to decode with";
        return false;
    }
    std::mbstate_t state{};
    bool valid = true;
    for (std::size_t at = 0; at < text.size() && valid;) {
        wchar_t letter = 0;
        const std::size_t length =
            std::mbrtowc(&letter, text.data() + at, text.size() - at, &state);
        valid = length != static_cast<std::size_t>(-1) && length != static_cast<std::size_t>(-2);
        at += length == 0 ? 1 : length;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return valid;
}

class NameEscapes : public ProgramTest {
  protected:
    TempTree logs;
    std::string LogPath() const { return logs.Path("run.log"); }

    // The texts of the log's lines after their times; every line must have one.
    Lines LogTexts() const { return ::LogTexts(FileContents(LogPath())); }
};

TEST_F(NameEscapes, ANameWithALineEndIsOneLineInTheLogAndOnTheConsole) {
    const std::string forged = "2026-12-17T03:15:02Z deleted payroll.log";
    tree.File("start/x.log\n" + forged, Old);
    tree.File("start/payroll.log", NowTicks());
    const auto result = Snipwood({"--log", LogPath(), "7", tree.Path("start"), "*.log", "-MIN"});
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/payroll.log"}));
    const std::string written = tree.Path("start/x.log") + "\\x0a" + forged;
    EXPECT_EQ(result.out,
              ReportText(tree.Folder("start"), "*.log", "older than 7 days", {written}, 1));
    EXPECT_EQ(result.err, "");
    const Lines texts = LogTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "deleted " + written);
    EXPECT_EQ(texts[2].rfind("1 files deleted; ", 0), 0u) << texts[2];
}

TEST_F(NameEscapes, NamesOutsideUtf8LeaveTheLogUtf8AndTheConsoleAsTheyAre) {
    // Latin-1, an overlong '/', a surrogate, bytes that UTF-8 never has;
    // beside them a name in UTF-8, which stays as it is everywhere.
    const Lines names = {"caf\xe9.log", "over\xc0\xaf.log", "sur\xed\xa0\x80.log", "\xfe\xff.log",
                         "журнал-😀.log"};
    const Lines logged = {"caf\\xe9.log", "over\\xc0\\xaf.log", "sur\\xed\\xa0\\x80.log",
                          "\\xfe\\xff.log", "журнал-😀.log"};
    for (const std::string& name : names)
        tree.File(name, Old);
    const auto result = Snipwood({"--log", LogPath(), "7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(tree.List(), Lines{});
    EXPECT_TRUE(IsUtf8(FileContents(LogPath())));
    Lines deleted = LogTexts();
    ASSERT_EQ(deleted.size(), names.size() + 2);
    deleted = Lines(deleted.begin() + 1, deleted.end() - 1);
    Lines expected;
    for (const std::string& name : logged)
        expected.push_back("deleted " + tree.Path(name));
    std::sort(deleted.begin(), deleted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(deleted, expected);
    // The console shows the bytes for the terminal to read as it can.
    for (const std::string& name : names)
        EXPECT_NE(result.out.find("\n" + tree.Path(name) + "\n"), std::string::npos) << name;
}

TEST_F(NameEscapes, ABackslashOfANameIsWrittenDoubled) {
    tree.File("a\\b/back\\slash.log", Old);
    const Lines arguments = {"--log", LogPath(), "7", tree.Path("a\\b"), "*\\*.log", "-MIN"};
    const auto result = Snipwood(arguments);
    EXPECT_EQ(tree.List(), Lines{"a\\b/"});
    const std::string folder = tree.Folder("a\\\\b");
    EXPECT_EQ(result.out, ReportText(folder, "*\\\\*.log", "older than 7 days",
                                     {folder + "back\\\\slash.log"}, 1));
    const Lines texts = LogTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --log " +
                            LogPath() + " 7 " + tree.Path("a\\\\b") +
                            " *\\\\*.log -MIN; deciding by the last-write time");
    EXPECT_EQ(texts[1], "deleted " + folder + "back\\\\slash.log");
}

TEST_F(NameEscapes, ErrorLinesTheLogsFirstLineAndTheHeaderAreEscapedToo) {
    const std::string missing = tree.Path("no\nsuch\\");
    const auto result =
        Snipwood({"--log", LogPath(), "7", missing, "a\tb*.log", "*.\x1b[2J", "-MIN"}, {}, 2);
    const std::string folder = tree.Folder("no\\x0asuch\\\\");
    const std::string error = "snipwood: no such folder: " + folder;
    EXPECT_EQ(result.err, error + "\n");
    EXPECT_EQ(result.out, "Delete files in:   " + folder +
                              "   matching\n\"a\\x09b*.log\",\"*.\\x1b[2J\"\nolder than 7 days\n"
                              "0 files deleted\n");
    const Lines texts = LogTexts();
    ASSERT_EQ(texts.size(), 3u) << FileContents(LogPath());
    EXPECT_EQ(texts[0],
              std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: --log " + LogPath() +
                  " 7 \"" + tree.Path("no\\x0asuch\\\\") +
                  "\" \"a\\x09b*.log\" \"*.\\x1b[2J\" -MIN; deciding by the last-write time");
    EXPECT_EQ(texts[1], error);
}

} // namespace
