// Tests of the start folder made plain: "." components and doubled
// delimiters go on both systems; ".." is read by the letters on Windows
// only, below the roots that stay as written.
#include "StartFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string folder, plain;
};

void ExpectPlain(const Case* begin, const Case* end, unsigned codePage = 0) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(PlainFolder(c->folder, codePage), c->plain) << c->folder;
}

} // namespace

TEST(PlainFolder, DropsDotsAndDoubledDelimitersAndKeepsWhatIsPlain) {
#ifdef _WIN32
    const Case cases[] = {
        {"C:\\Tools", "C:\\Tools"},
        {"C:\\Tools\\", "C:\\Tools\\"},
        {"C:/Tools/", "C:/Tools/"}, // the delimiter written stays
        {"C:\\Tools\\.", "C:\\Tools\\"},
        {"C:\\Tools\\.\\", "C:\\Tools\\"},
        {"C:\\Tools\\\\", "C:\\Tools\\"},
        {"C:\\\\Tools\\\\\\logs", "C:\\Tools\\logs"},
        {"C:\\.\\Tools\\./logs/.", "C:\\Tools\\logs/"},
        {"C:\\Tools\\logs\\..", "C:\\Tools\\"},
        {"C:\\Tools\\logs\\..\\relay", "C:\\Tools\\relay"},
        {"C:\\Tools\\a\\b\\..\\..\\c\\", "C:\\Tools\\c\\"},
        {"C:\\..", "C:\\"},
        {"C:\\..\\..\\Tools", "C:\\Tools"},
        {"C:\\", "C:\\"},
        {"C:", "C:"},
        {"C:..\\Tools", "C:..\\Tools"}, // relative to the drive's current folder
        {"C:a\\..\\..\\b", "C:..\\b"},
        {"\\Tools\\.\\logs", "\\Tools\\logs"},
        {"\\..\\Tools", "\\Tools"},
        {"logs", "logs"},
        {".\\logs", "logs"},
        {"..\\logs\\.", "..\\logs\\"},
        {"a\\..\\..\\logs", "..\\logs"},
        {"a\\..", "."},
        {".", "."},
        {"", ""},
        // UNC shares and the \\?\ and \\.\ prefixes stay as written; ".."
        // does not climb above them.
        {"\\\\server\\share\\logs\\.", "\\\\server\\share\\logs\\"},
        {"\\\\server\\share\\..\\logs", "\\\\server\\share\\logs"},
        {"\\\\server\\\\share\\\\logs", "\\\\server\\share\\logs"},
        {"//server/share/./logs", "//server/share/logs"},
        {"\\\\?\\C:\\Tools\\.\\logs", "\\\\?\\C:\\Tools\\logs"},
        {"\\\\?\\C:\\..\\Tools", "\\\\?\\C:\\Tools"},
        {"\\\\?\\UNC\\server\\share\\..\\logs", "\\\\?\\UNC\\server\\share\\logs"},
        {"\\\\?\\unc\\server\\share\\.", "\\\\?\\unc\\server\\share\\"},
        {"\\\\.\\C:\\Tools\\\\logs", "\\\\.\\C:\\Tools\\logs"},
        {"\\\\?\\Volume{12345678-aaaa-bbbb-cccc-1234567890ab}\\..\\x",
         "\\\\?\\Volume{12345678-aaaa-bbbb-cccc-1234567890ab}\\x"},
    };
#else
    const Case cases[] = {
        {"/srv/tools", "/srv/tools"},
        {"/srv/tools/", "/srv/tools/"},
        {"/srv/tools/.", "/srv/tools/"},
        {"/srv/tools/./", "/srv/tools/"},
        {"/srv/tools//", "/srv/tools/"},
        {"//srv///tools", "/srv/tools"},
        {"/srv/./tools/./logs/.", "/srv/tools/logs/"},
        {"/.", "/"},
        {"/", "/"},
        {"logs", "logs"},
        {"./logs", "logs"},
        {".", "."},
        {"./", "."},
        {"", ""},
        // ".." is the kernel's to read: link/.. is the parent of the
        // link's target, not the folder the link is in.
        {"/srv/link/..", "/srv/link/.."},
        {"/srv/link/../logs/./", "/srv/link/../logs/"},
        {"../logs", "../logs"},
        {"/..", "/.."},
        // A backslash is part of a name here.
        {"/srv/a\\.\\b", "/srv/a\\.\\b"},
        {"/srv/.\\", "/srv/.\\"},
    };
#endif
    ExpectPlain(std::begin(cases), std::end(cases));
}

#ifdef _WIN32
// In a double-byte code page a trail byte with the code of '\' belongs to
// its character: 0x83 0x5C is a katakana letter in code page 932.
TEST(PlainFolder, ReadsDoubleByteCharactersWhole) {
    const std::string letter = "\x83\x5C";
    const Case cases[] = {
        {"C:\\" + letter + "\\.", "C:\\" + letter + "\\"},
        {"C:\\" + letter, "C:\\" + letter},
        {"C:\\" + letter + "\\..", "C:\\"},
        {"C:\\a" + letter + ".\\b", "C:\\a" + letter + ".\\b"},
        {"\\\\" + letter + "\\share\\.", "\\\\" + letter + "\\share\\"},
    };
    ExpectPlain(std::begin(cases), std::end(cases), 932);
}
#endif
