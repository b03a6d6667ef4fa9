// Tests of what decides that a window whose run cannot start ends at once:
// a final -MIN, and a window station that nobody can see (read from the
// system under Wine or Windows).
#include "Unattended.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

TEST(LeftForItsUser, NotWithAFinalMinNorOnAStationNobodySees) {
    struct Case {
        Arguments arguments;
        bool visible;
        bool left;
    } cases[] = {
        {{"abc", "dir", "*.log"}, true, true},
        {{"abc", "dir", "*.log"}, false, false},
        {{"abc", "dir", "*.log", "-MIN"}, true, false},
        {{"abc", "dir", "*.log", "-min"}, true, false},
        {{"abc", "dir", "*.log", "-Min"}, false, false},
        // Read before the line is: a refused line ends as well.
        {{"--bogus", "7", "dir", "*.log", "-MIN"}, true, false},
        {{"7", "-MIN"}, true, false},
        {{"-MIN"}, true, false},
        // Only the very last argument asks for it, as a switch.
        {{"7", "dir", "*.log", "-MIN", "-EMPTY"}, true, true},
        {{"7", "dir", "-MIN", "*.log"}, true, true},
        {{"7", "dir", "*.log", "MIN"}, true, true},
        {{"7", "dir", "*.log", "/MIN"}, true, true},
        {{"7", "dir", "*.log", " -MIN"}, true, true},
        {{}, true, true},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += " [" + argument + "]";
        SCOPED_TRACE(line + (c.visible ? " visible" : " unseen"));
        EXPECT_EQ(LeftForItsUser(c.arguments, c.visible), c.left);
    }
}

#ifdef _WIN32
namespace {

bool StationVisible(HWINSTA station) {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    EXPECT_TRUE(GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed));
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace

// The interactive station is seen; one made without WSF_VISIBLE, as a
// service's, is not. Under Wine the station of a program started from a
// desktop session reads as visible, as on Windows.
TEST(WindowStationVisible, ReadsTheFlagsOfTheProcesssStation) {
    HWINSTA own = GetProcessWindowStation();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(StationVisible(own));
    EXPECT_TRUE(WindowStationVisible());

    HWINSTA unseen = CreateWindowStationW(L"SnipwoodUnseenTest", 0, WINSTA_ALL_ACCESS, nullptr);
    ASSERT_NE(unseen, nullptr) << GetLastError();
    EXPECT_FALSE(StationVisible(unseen));
    ASSERT_TRUE(SetProcessWindowStation(unseen));
    EXPECT_FALSE(WindowStationVisible());
    ASSERT_TRUE(SetProcessWindowStation(own));
    EXPECT_TRUE(WindowStationVisible());
    CloseWindowStation(unseen);
}
#endif
