// The real program under a real window manager (twm) on a private Xvfb:
// what only a window manager makes true, such as a minimized start that
// ends up as an icon and not on the screen.
#include "ProgramRun.h"
#include "XSession.h"
#include "XvfbServer.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace fltktest;
using testsupport::FileTicks;

namespace {

const std::string Caption = "Snipwood - from Brannock, Ostholm";
constexpr int NormalState = 1, IconicState = 3;

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class FltkWindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string twm = FindOnPath("twm");
        if (twm.empty())
            GTEST_SKIP() << "twm is not installed (scripts/install-deps.sh --tests installs it)";
        server = std::make_unique<XvfbServer>(1024, 768);
        x = std::make_unique<XSession>(server->Display());
        // Place new windows without asking the user.
        const std::string rc = tree.Path("twmrc");
        std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
        manager = std::make_unique<ProgramRun>(twm, std::vector<std::string>{"-f", rc},
                                               server->Display());
        // The manager is up once it has taken over the root window.
        const auto start = std::chrono::steady_clock::now();
        while (!x->WindowManagerRunning() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            Pause(20);
        ASSERT_TRUE(x->WindowManagerRunning()) << manager->Output();
    }

    std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ProgramRun>(SNIPWOOD_EXE, arguments, server->Display());
    }

    int WaitForState(WindowId window, int state) {
        const auto start = std::chrono::steady_clock::now();
        int current = x->WmState(window);
        while (current != state &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            Pause(20);
            current = x->WmState(window);
        }
        return current;
    }

    testsupport::TempTree tree;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<XSession> x;
    std::unique_ptr<ProgramRun> manager;
};

TEST_F(FltkWindowManagerTest, CentredWindowIsShownNormally) {
    auto run = Start({"7", tree.Path()});
    const WindowId window = x->WaitForWindow(Caption, 30);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(WaitForState(window, NormalState), NormalState);
    const WindowGeometry geometry = x->Geometry(window);
    EXPECT_TRUE(geometry.viewable);
    EXPECT_EQ(geometry.width, 547);
    EXPECT_EQ(geometry.height, 261);
    x->SendCloseRequest(window);
    ASSERT_TRUE(run->WaitForExit(15)) << run->Output();
    EXPECT_EQ(run->ExitCode(), 2); // the gate was closed: nothing ran
}

// A minimized start asks for a run that nobody attends: with its gate
// closed the window closes by itself under a window manager too, and nothing
// of it stays on the screen.
TEST_F(FltkWindowManagerTest, MinimizedStartWithClosedGateEndsByItself) {
    auto run = Start({"7", tree.Path(), "-MIN"});
    ASSERT_TRUE(run->WaitForExit(15)) << run->Output();
    EXPECT_EQ(run->ExitCode(), 2); // the gate was closed: nothing ran
    EXPECT_EQ(x->WaitForWindow(Caption, 0), 0u);
}

TEST_F(FltkWindowManagerTest, MinimizedRunStillRunsAndEnds) {
    tree.File("a.log", FileTicks(2020, 1, 1));
    tree.File("sub/b.log", FileTicks(2020, 1, 1));
    auto run = Start({"7", tree.Path(), "*.log", "-MIN"});
    ASSERT_TRUE(run->WaitForExit(30)) << run->Output();
    EXPECT_EQ(run->ExitCode(), 0);
    EXPECT_FALSE(tree.Exists("a.log"));
    EXPECT_FALSE(tree.Exists("sub/b.log"));
}

} // namespace
