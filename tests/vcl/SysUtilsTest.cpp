// Tests of the path helpers: the final delimiter and the folder part, with
// the double-byte rule of Windows code pages; the file test; the error texts.
#include "vcl/SysUtils.h"

#include "TempTree.h"
#include "win32.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* text;
    unsigned codePage;
    bool endsWithDelimiter;
    const char* folderPart;
};

void Check(const PathCase& c) {
    SCOPED_TRACE(std::string("[") + c.text + "] in " + std::to_string(c.codePage));
    EXPECT_EQ(vcl::EndsWithPathDelimiter(c.text, c.codePage), c.endsWithDelimiter);
    const std::string included = vcl::IncludeTrailingPathDelimiter(c.text, c.codePage);
    EXPECT_EQ(included,
              c.endsWithDelimiter ? std::string(c.text) : std::string(c.text) + vcl::PathDelimiter);
    EXPECT_TRUE(vcl::EndsWithPathDelimiter(included, c.codePage));
    const std::string excluded = vcl::ExcludeTrailingPathDelimiter(c.text, c.codePage);
    EXPECT_EQ(excluded, c.endsWithDelimiter ? std::string(c.text).substr(0, excluded.size())
                                            : std::string(c.text));
    EXPECT_EQ(vcl::IncludeTrailingPathDelimiter(excluded, c.codePage), included);
    EXPECT_EQ(vcl::ExtractFilePath(c.text, c.codePage), c.folderPart);
}

} // namespace

TEST(PathHelpers, FinalDelimiterAndFolderPart) {
    const PathCase cases[] = {
#ifdef _WIN32
        {"C:\\Tools\\", 1252, true, "C:\\Tools\\"},
        {"C:\\Tools", 1252, false, "C:\\"},
        {"C:", 1252, false, "C:"},
        {"C:/Tools/", 1252, false, "C:"}, // only the backslash counts
        {"", 1252, false, ""},
        {"name", 1252, false, ""},
        // 0x95 0x5C is one character in Shift-JIS: its trail byte is no backslash.
        {"C:\\\x95\x5C", 932, false, "C:\\"},
        {"C:\\\x95\x5C\\", 932, true, "C:\\\x95\x5C\\"},
        {"C:\\\x95\x5C\\file", 932, false, "C:\\\x95\x5C\\"},
        // The same bytes in a single-byte code page end in a backslash.
        {"C:\\\x95\x5C", 1252, true, "C:\\\x95\x5C"},
        // In UTF-8 every byte of a character beyond ASCII is 0x80 or more, so
        // a final 0x5C is always a backslash of its own. The system's code
        // page is UTF-8 as well when the tests run in the program's manifest.
        {"C:\\журналы\\", 65001, true, "C:\\журналы\\"},
        // 日 is three bytes: read in pairs, its last byte would take the 0x5C.
        {"C:\\日\\", 65001, true, "C:\\日\\"},
        {"C:\\журналы\\日志", 65001, false, "C:\\журналы\\"},
        {"C:\\😀", 65001, false, "C:\\"},
        {"C:\\😀\\", vcl::SystemCodePage, true, "C:\\😀\\"},
        {"C:\\журналы", vcl::SystemCodePage, false, "C:\\"},
#else
        {"/srv/tools/", 0, true, "/srv/tools/"},
        {"/srv/tools", 0, false, "/srv/"},
        {"/", 0, true, "/"},
        {"", 0, false, ""},
        {"name", 0, false, ""},
        {"C:\\Tools\\", 0, false, ""}, // a backslash is an ordinary character
        {"/srv/\xE8\xA1\xA8", 0, false, "/srv/"},
#endif
    };
    for (const auto& c : cases)
        Check(c);
}

TEST(PathHelpers, FileExistsOnlyForEntriesThatAreNoFolders) {
    testsupport::TempTree tree;
    tree.File("plain.log");
    tree.File("sub/inner.log");
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {tree.Path("plain.log"), true},  {tree.Path("sub/inner.log"), true},
        {tree.Path("sub"), false},       // a folder
        {tree.Folder("sub"), false},     // a folder, named with its delimiter
        {tree.Path("missing"), false},   // nothing there
        {tree.Path("plain.lo?"), false}, // a wildcard names no entry
        {tree.Path("p*"), false},        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::FileExists(c.path), c.exists) << c.path;
}

TEST(SysErrorMessage, OneLineWithoutTheFinalFullStop) {
    for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION,
                             ERROR_DIRECTORY, ERROR_DISK_FULL}) {
        const std::string text = vcl::SysErrorMessage(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
        EXPECT_NE(text.back(), '.') << code;
        EXPECT_NE(text.back(), ' ') << code;
        EXPECT_EQ(text.find("System error"), std::string::npos) << code;
    }
#ifndef _WIN32
    EXPECT_EQ(vcl::SysErrorMessage(ERROR_ACCESS_DENIED), "Access is denied");
    EXPECT_EQ(vcl::SysErrorMessage(ERROR_PATH_NOT_FOUND),
              "The system cannot find the path specified");
#endif
    // A code the system has no text for.
    EXPECT_EQ(vcl::SysErrorMessage(0x20001234), "System error 536875572");
}
