// The whole-number conversion, rule by rule.
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Runs vcl::StrToInt over tables of texts: an Accepted row must convert to its value, and a text
// in the rejecting tables must raise EConvertError. Both print the failing text in quotes, so that
// leading and trailing blanks show. Short tests of the error message, IntToStr and UpperCase
// follow.
struct Accepted {
    const char* text;
    int32_t value;
};

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesTheValue) {
    EXPECT_EQ(vcl::StrToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The limit is on the value, not the number of digits, so leading zeros are free. 2147483648 is
// accepted with a minus only.
INSTANTIATE_TEST_SUITE_P(Decimal, StrToIntAccepts,
                         testing::Values(Accepted{"0", 0}, Accepted{"7", 7}, Accepted{"+7", 7},
                                         Accepted{"007", 7}, Accepted{"-7", -7}, Accepted{"-0", 0},
                                         Accepted{" 7", 7}, Accepted{"   -12", -12},
                                         Accepted{"12345", 12345}, Accepted{"2147483647", INT_MAX},
                                         Accepted{"-2147483648", INT_MIN},
                                         Accepted{"+2147483647", INT_MAX},
                                         Accepted{"000000000000000000002147483647", INT_MAX}));

// Hexadecimal digits give the 32-bit pattern, not a magnitude: $80000000 is INT_MIN and $FFFFFFFF
// is -1. Zeros in front do not count towards the eight digits.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, StrToIntAccepts,
    testing::Values(Accepted{"$1E", 30}, Accepted{"x1E", 30}, Accepted{"X1E", 30},
                    Accepted{"0x1E", 30}, Accepted{"0X1E", 30}, Accepted{"$1e", 30},
                    Accepted{" $1E", 30}, Accepted{"$0", 0}, Accepted{"$7FFFFFFF", INT_MAX},
                    Accepted{"$FFFFFFFF", -1}, Accepted{"$80000000", INT_MIN},
                    Accepted{"0xffffffff", -1}, Accepted{"0x000000001", 1},
                    Accepted{"$000000000FFFFFFFF", -1}, Accepted{"x00000000", 0}));

class StrToIntRejects : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntRejects, RaisesEConvertError) {
    EXPECT_THROW(vcl::StrToInt(GetParam()), vcl::EConvertError) << '"' << GetParam() << '"';
}

// Spaces may lead but not follow, a tab may do neither, a sign excludes a hexadecimal prefix, and
// a prefix needs a digit right after it.
INSTANTIATE_TEST_SUITE_P(Malformed, StrToIntRejects,
                         testing::Values("", " ", "+", "-", "$", "x", "X", "0x", "0X", " $", "-$1E",
                                         "+$1E", "-0x1E", "-x1E", "7 ", "7\t", " 7 ", "\t7", "7d",
                                         "abc", "1 2", "--7", "+-7", "$1G", "0x 1", "$ 1", "1E",
                                         "0b1", "7.0", "1,000"));

// Decimal fails one past either signed limit; hexadecimal fails once a 33rd bit is needed, as in
// $100000000.
INSTANTIATE_TEST_SUITE_P(OutOfRange, StrToIntRejects,
                         testing::Values("2147483648", "-2147483649", "99999999999999999999",
                                         "$100000000", "0x123456789", "xFFFFFFFFF"));

TEST(StrToInt, MessageNamesTheText) {
    try {
        vcl::StrToInt("abc");
        FAIL() << "no error";
    } catch (const vcl::EConvertError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

TEST(IntToStr, PlainDecimal) {
    EXPECT_EQ(vcl::IntToStr(0), "0");
    EXPECT_EQ(vcl::IntToStr(-5), "-5");
    EXPECT_EQ(vcl::IntToStr(1234567), "1234567");
    // INT64_MIN has no positive counterpart, so negating it before conversion would overflow.
    EXPECT_EQ(vcl::IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(UpperCase, OnlyAsciiLetters) {
    EXPECT_EQ(vcl::UpperCase("-min"), "-MIN");
    // The characters next to a..z and A..Z would show a range that is one too wide.
    EXPECT_EQ(vcl::UpperCase("a\xe9z{`@[~"), "A\xe9Z{`@[~");
}

} // namespace
