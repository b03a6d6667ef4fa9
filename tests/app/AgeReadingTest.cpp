// Tests of the reading of the age, from a table of the age's forms: the
// label it gives, the cut-off at a fixed time, and whether it opens the run
// gate.
#include "AgeReading.h"

#include <gtest/gtest.h>

namespace {

// 20 January 2020, 18:00 UTC.
constexpr TDateStamp Now = 43850.75;
constexpr TDateStamp Today = 43850.0;

struct Case {
    std::string age;
    std::string label;
    bool cutOffSet;
    TDateStamp cutOff;
    bool usable;
};

TEST(ReadAge, GivesLabelCutOffAndGateForEveryForm) {
    const Case cases[] = {
        // Days: midnight UTC at the start of today, that many days back.
        {"7", "older than 7 days", true, Today - 7, true},
        {"1", "older than 1 days", true, Today - 1, true},
        {"0", "older than 0 days", true, Today, true},
        {"-1", "older than -1 days", true, Today + 1, true},
        {"12345", "older than 12345 days", true, Today - 12345, true},
        {"+7", "older than 7 days", true, Today - 7, true},
        {"007", "older than 7 days", true, Today - 7, true},
        {" 7", "older than 7 days", true, Today - 7, true},
        {"$1E", "older than 30 days", true, Today - 30, true},
        {"x1E", "older than 30 days", true, Today - 30, true},
        {"0x1E", "older than 30 days", true, Today - 30, true},
        {"2147483647", "older than 2147483647 days", true, Today - 2147483647.0, true},
        // Formed in 64 bits: the lowest count is a midnight far ahead.
        {"-2147483648", "older than -2147483648 days", true, Today + 2147483648.0, true},
        // Minutes: now less that many minutes, above 0 only.
        {"30M", "older than 30 minutes", true, Now - 30 / 1440.0, true},
        {"30m", "older than 30 minutes", true, Now - 30 / 1440.0, true},
        {"0M", "older than 0 minutes", false, 0.0, false},
        {"-5M", "older than -5 minutes", false, 0.0, false},
        {"$1Em", "older than 30 minutes", true, Now - 30 / 1440.0, true},
        // Nothing read.
        {"-$1E", "", false, 0.0, false},
        {"2147483648", "", false, 0.0, false},
        {"M", "", false, 0.0, false},
        {"abc", "", false, 0.0, false},
        {"7d", "", false, 0.0, false},
        {"5 M", "", false, 0.0, false},
        {"7 ", "", false, 0.0, false},
        {"30MM", "", false, 0.0, false},
        {"1M2M", "", false, 0.0, false},
        {"", "", false, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("age \"" + c.age + "\"");
        const TAgeReading reading = ReadAge(c.age, Now);
        EXPECT_EQ(reading.label, c.label);
        EXPECT_EQ(reading.cutOffSet, c.cutOffSet);
        EXPECT_EQ(reading.cutOff, c.cutOff);
        EXPECT_EQ(reading.usable, c.usable);
    }
}

TEST(ReadAge, KeepsTheTimeOfDayOnlyForMinutes) {
    // 20 January 2020 at 18:00: 7 days give 13 January at 00:00, 30 minutes
    // 17:30 the same day.
    EXPECT_EQ(ReadAge("7", Now).cutOff, 43843.0);
    EXPECT_DOUBLE_EQ(ReadAge("30M", Now).cutOff, 43850.0 + 17.5 / 24);
    // Before 30 December 1899 the day is the whole part towards zero.
    EXPECT_EQ(ReadAge("0", -1.25).cutOff, -1.0);
}

} // namespace
