// Comma text: writing and reading a string list, rule by rule.
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Items = std::vector<std::string>;

// Checks the comma text of TStringList with one table for writing and one for reading, then with
// lists that go through both. The tables share Case, but writing goes from its items to its text
// and reading from its text to its items. They are kept apart because the directions are not exact
// inverses: an empty item at the end is written but not read back.
Items ItemsOf(const vcl::TStringList& list) {
    Items items;
    for (int index = 0; index < list.Count(); ++index)
        items.push_back(list.Strings(index));
    return items;
}

struct Case {
    Items items;
    std::string text;
};

// GoogleTest prints a failing case through this operator; the brackets make empty and blank items
// visible.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    out << "text [" << c.text << "] items";
    for (const auto& item : c.items)
        out << " [" << item << "]";
    return out;
}

class CommaTextWriting : public testing::TestWithParam<Case> {};

TEST_P(CommaTextWriting, WritesTheText) {
    vcl::TStringList list;
    for (const auto& item : GetParam().items)
        list.Add(item);
    EXPECT_EQ(list.CommaText(), GetParam().text);
}

// A single empty item is written as two quotes, since an empty text already stands for an empty
// list. In d"e the inner quote is doubled and the whole is quoted. A null byte alone brings no
// quotes, unlike \x01, and its strings need an explicit length, as a literal would otherwise end
// there.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommaTextWriting,
    testing::Values(Case{{}, ""}, Case{{""}, "\"\""}, Case{{"a"}, "a"}, Case{{"a", "b"}, "a,b"},
                    Case{{"", ""}, ","}, Case{{"a", ""}, "a,"}, Case{{"", "a"}, ",a"},
                    Case{{"a", "", "b"}, "a,,b"}, Case{{"b c"}, "\"b c\""},
                    Case{{"d\"e"}, "\"d\"\"e\""}, Case{{"\""}, "\"\"\"\""},
                    Case{{"a,b"}, "\"a,b\""}, Case{{"\tx"}, "\"\tx\""},
                    Case{{std::string("a\x01", 2)}, std::string("\"a\x01\"", 4)},
                    Case{{std::string("a\0b", 3)}, std::string("a\0b", 3)}, Case{{"\x7f"}, "\x7f"},
                    Case{{"\xe9t\xe9", "\xa0"}, "\xe9t\xe9,\xa0"},
                    Case{{"*.log", "trace*.txt"}, "*.log,trace*.txt"},
                    Case{{"a", "b c", "d\"e"}, "a,\"b c\",\"d\"\"e\""},
                    Case{{"x y", ""}, "\"x y\","}));

class CommaTextReading : public testing::TestWithParam<Case> {};

TEST_P(CommaTextReading, ReadsTheItems) {
    vcl::TStringList list;
    // Reading has to replace what the list held, so this item must not turn up in any result.
    list.Add("left over");
    list.SetCommaText(GetParam().text);
    EXPECT_EQ(ItemsOf(list), GetParam().items);
}

// A comma ends an item, and nothing after the last comma makes no further one: ",," gives two
// empty items and "a," just one. Blanks and control characters separate items as well, but \xa0
// does not. A quote counts as an opening one only at the start of an item, so a"b stays whole. The
// split literals keep the letters a and b from being read as further digits of the hex escapes.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommaTextReading,
    testing::Values(Case{{}, ""}, Case{{}, "   "}, Case{{}, "\x01\x1f "}, Case{{"a"}, "a"},
                    Case{{"a", "b"}, "a,b"}, Case{{"a", "b"}, "  a , b  "}, Case{{"a", "b"}, "a b"},
                    Case{{"a", "b"}, "a\tb"}, Case{{"a", "", "b"}, "a,,b"}, Case{{"", "a"}, ",a"},
                    Case{{"", ""}, ",,"}, Case{{"a"}, "a,"}, Case{{"a"}, "a, "},
                    Case{{"a", ""}, "a,,"}, Case{{""}, "\"\""}, Case{{"", ""}, "\"\",\"\""},
                    Case{{"b c"}, "\"b c\""}, Case{{"d\"e"}, "\"d\"\"e\""},
                    Case{{"\""}, "\"\"\"\""}, Case{{"a,b"}, "\"a,b\""}, Case{{"a", "b"}, "\"a\"b"},
                    Case{{"a", "b"}, "\"a\" b"}, Case{{"a", "b"}, "\"a\",b"},
                    Case{{"a", "b"}, "\"a\" , b"}, Case{{"unclosed end"}, "\"unclosed end"},
                    Case{{"x\""}, "\"x\"\""}, Case{{"a\"b"}, "a\"b"},
                    Case{{"a", "b"},
                         "\x01"
                         "a\x02,\x1f"
                         "b"},
                    Case{{"\xe9", "\xa0"}, "\xe9 \xa0"}, Case{{"\xa0\xe9"}, "\xa0\xe9"},
                    Case{{"a", "b c", "d\"e"}, "a,\"b c\",\"d\"\"e\""}));

TEST(CommaText, RoundTripOfBlankAndQuote) {
    vcl::TStringList written;
    for (const char* item : {"a", "b c", "d\"e"})
        written.Add(item);
    vcl::TStringList read;
    read.SetCommaText(written.CommaText());
    EXPECT_EQ(ItemsOf(read), (Items{"a", "b c", "d\"e"}));
}

TEST(CommaText, FinalEmptyItemIsLostOnTheWayBack) {
    vcl::TStringList written;
    written.Add("a");
    written.Add("");
    vcl::TStringList read;
    // The text in between is "a,", which reads as one item.
    read.SetCommaText(written.CommaText());
    EXPECT_EQ(ItemsOf(read), (Items{"a"}));
}

TEST(CommaText, SortedListSortsAndDropsDuplicatesWhileReading) {
    vcl::TStringList list;
    list.SetSorted(true);
    list.SetCommaText("b,A,a,B,c");
    // Case is ignored and the first spelling stays: "a" is dropped after "A", and "B" after "b".
    EXPECT_EQ(ItemsOf(list), (Items{"A", "b", "c"}));
    EXPECT_EQ(list.CommaText(), "A,b,c");
}

} // namespace
