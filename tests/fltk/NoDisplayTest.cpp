// Without a display the FLTK widgetset is not made (so the console one is
// chosen), and the attempt never ends the process.
#include "vcl/fltk/FltkWidgetSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Checks that CreateFltkWidgetSet returns null when DISPLAY is unset, empty or names a server that
// is not running. The three values are parameters of one test, and the fixture puts the old
// DISPLAY back afterwards because the environment belongs to the whole process.
struct DisplayCase {
    const char* name;
    const char* display; // nullptr: unset
};

void PrintTo(const DisplayCase& displayCase, std::ostream* out) {
    *out << displayCase.name;
}

class FltkNoDisplayTest : public ::testing::TestWithParam<DisplayCase> {
  protected:
    void SetUp() override {
        const char* current = std::getenv("DISPLAY");
        // An unset variable and an empty one are different states, so a flag is kept beside the
        // text. The text is copied because a later setenv may make getenv's pointer invalid.
        saved = current != nullptr;
        if (saved)
            value = current;
    }
    void TearDown() override {
        if (saved)
            setenv("DISPLAY", value.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    bool saved = false;
    std::string value;
};

TEST_P(FltkNoDisplayTest, GivesNoWidgetSet) {
    const DisplayCase& c = GetParam();
    if (c.display == nullptr) {
        unsetenv("DISPLAY");
    } else {
        struct stat info {};
        // An X server for display :4711 keeps its socket under this path. If it exists, a server
        // may answer and the test would prove nothing, so it stops here.
        ASSERT_NE(stat("/tmp/.X11-unix/X4711", &info), 0) << "a server runs on :4711";
        setenv("DISPLAY", c.display, 1);
    }
    EXPECT_EQ(vcl::CreateFltkWidgetSet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Displays, FltkNoDisplayTest,
                         ::testing::Values(DisplayCase{"Unset", nullptr}, DisplayCase{"Empty", ""},
                                           DisplayCase{"NoServer", ":4711"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
