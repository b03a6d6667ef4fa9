// Tests of the degree sign chosen by code page.
#include "MBCS.h"

#include <gtest/gtest.h>

TEST(DegreeSign, ByCodePage) {
    struct Case {
        UINT codePage;
        const char* expected;
    } cases[] = {
        {1252, "\xB0"},    {932, "\x81\x8B"}, {936, "\xA1\xE3"},
        {950, "\xA2\x58"}, {949, "\xB0"}, // multi-byte, yet not one of the three
        {65001, "\xB0"},   {28591, "\xB0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DegreeSignForCodePage(c.codePage), c.expected) << c.codePage;
}

TEST(DegreeSign, SetAtStartUpAndClearedAtExit) {
    EXPECT_EQ(DegreeSign, "");
    MBCSStartUp();
    EXPECT_EQ(DegreeSign, DegreeSignForCodePage(GetACP()));
    MBCSShutDown();
    EXPECT_EQ(DegreeSign, "");
}
