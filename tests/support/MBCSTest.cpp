// Tests of the degree sign chosen by code page.
#include "MBCS.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <clocale>
#include <cwchar>
#endif

TEST(DegreeSign, ByCodePage) {
    struct Case {
        UINT codePage;
        const char* expected;
    } cases[] = {
        {1252, "\xB0"},      {932, "\x81\x8B"}, {936, "\xA1\xE3"},
        {950, "\xA2\x58"},   {949, "\xB0"}, // multi-byte, yet not one of the three
        {65001, "\xC2\xB0"}, {28591, "\xB0"},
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

// The sign chosen at start-up is what the system's own conversion of its
// code page reads as U+00B0: UTF-8 in the program's manifest on Windows, the
// user's locale on Linux.
TEST(DegreeSign, ReadsAsTheDegreeSignInTheSystemCodePage) {
    MBCSStartUp();
    const std::string sign = DegreeSign;
    MBCSShutDown();
#ifdef _WIN32
    wchar_t wide[4] = {};
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, sign.data(),
                                           static_cast<int>(sign.size()), wide, 4);
    ASSERT_EQ(length, 1) << "code page " << GetACP();
    EXPECT_EQ(wide[0], L'\u00B0');
#else
    if (GetACP() != 65001 && GetACP() != 28591 && GetACP() != 28605)
        GTEST_SKIP() << "the locale's character set (code page " << GetACP()
                     << ") is not one whose degree sign this test can read";
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, sign.data(), sign.size(), &state);
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(used, sign.size());
    EXPECT_EQ(wide, L'\u00B0');
#endif
}
