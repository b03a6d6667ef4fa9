// Tests of the path helpers: the final delimiter and the folder part, with
// the double-byte rule of Windows code pages.
#include "vcl/SysUtils.h"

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
