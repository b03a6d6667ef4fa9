// Reading access-key marks out of captions, without a display.
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

using vcl::AccessKey;
using vcl::ParseAccessText;

// Checks ParseAccessText and AccessKey from one table, whose rows give a caption, the text left
// without its marks, the byte index of the underlined character (-1 for none) and the lower-case
// key (0 for none).
struct MarkCase {
    const char* caption;
    const char* text;
    int underline;
    char key;
};

void PrintTo(const MarkCase& markCase, std::ostream* out) {
    *out << '"' << markCase.caption << '"';
}

class FltkAccessTextTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(FltkAccessTextTest, MarksComeOutAndTheLastMarkedLetterIsTheKey) {
    const auto parsed = ParseAccessText(GetParam().caption);
    EXPECT_EQ(parsed.text, GetParam().text);
    EXPECT_EQ(parsed.underline, GetParam().underline);
    EXPECT_EQ(AccessKey(parsed), GetParam().key);
}

// In "&&&x" the first pair becomes a plain "&" and the third marks x, now at index 1. The last row
// underlines byte 5, after the five bytes of "/srv/", but has no key, as its marked letter is not
// ASCII.
INSTANTIATE_TEST_SUITE_P(
    Captions, FltkAccessTextTest,
    ::testing::Values(MarkCase{"", "", -1, 0}, MarkCase{"Run", "Run", -1, 0},
                      MarkCase{"&Run", "Run", 0, 'r'}, MarkCase{"C&lose", "Close", 1, 'l'},
                      MarkCase{"&&", "&", -1, 0}, MarkCase{"R&&D", "R&D", -1, 0},
                      MarkCase{"&&&x", "&x", 1, 'x'}, MarkCase{"a&b&c", "abc", 2, 'c'},
                      MarkCase{"tail&", "tail", -1, 0}, MarkCase{"&", "", -1, 0},
                      MarkCase{"&7 days", "7 days", 0, '7'}, MarkCase{"& x", " x", 0, 0},
                      MarkCase{"/srv/&\xc3\xa9t\xc3\xa9", "/srv/\xc3\xa9t\xc3\xa9", 5, 0}));

} // namespace
