// The real program on a private X server, seen from outside: the window
// with its caption, size, place and frame hints; the run that deletes the
// old files and closes the window by itself; the closed gate that leaves
// the window to the user; the minimized start; the usage message alone;
// and exit code 0 even when the display goes away or a stop is requested.
#include "ProgramRun.h"
#include "XSession.h"
#include "XvfbServer.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace fltktest;
using testsupport::FileTicks;
using testsupport::NowTicks;
using Clock = std::chrono::steady_clock;

namespace {

const std::string Caption = "Snipwood - from Brannock, Ostholm";
const std::string UsageTitle = "Snipwood - parameters are missing!";
constexpr int ClientWidth = 547, ClientHeight = 261;
constexpr int ScreenWidth = 1024, ScreenHeight = 768;
// Button centres in client coordinates: Close at 464,224 73x25, Run at 464,192.
constexpr int CloseX = 500, CloseY = 236, RunX = 500, RunY = 204;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsDark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

class FltkWindowTest : public ::testing::Test {
  protected:
    XvfbServer server{ScreenWidth, ScreenHeight};
    XSession x{server.Display()};
    testsupport::TempTree tree;
    const int64_t OldTicks = FileTicks(2020, 1, 1);

    std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ProgramRun>(SNIPWOOD_EXE, arguments, server.Display());
    }

    WindowId MainWindow() {
        const WindowId window = x.WaitForWindow(Caption, 30);
        EXPECT_NE(window, 0u) << "the main window did not appear";
        // The frame hints come last when the window is shown: once they are
        // there, the window is where the program put it.
        if (window != 0) {
            EXPECT_FALSE(x.AtomListSoon(window, "_NET_WM_WINDOW_TYPE").empty());
        }
        return window;
    }

    void Click(WindowId window, int left, int top) {
        ASSERT_EQ(RunTool(server.Display(), "xdotool mousemove --window " + std::to_string(window) +
                                                " " + std::to_string(left) + " " +
                                                std::to_string(top) + " click 1"),
                  0);
    }

    void Key(WindowId window, const std::string& key) {
        ASSERT_EQ(RunTool(server.Display(),
                          "xdotool windowfocus --sync " + std::to_string(window) + " key " + key),
                  0);
    }

    // Waits until the window is gone (destroyed or unmapped).
    bool WaitUntilGone(WindowId window, double seconds) {
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            if (!x.Exists(window) || !x.Geometry(window).viewable)
                return true;
            Pause(10);
        }
        return false;
    }

    bool WaitUntilDeleted(const std::vector<std::string>& paths, double seconds) {
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            if (std::none_of(paths.begin(), paths.end(),
                             [this](const std::string& path) { return tree.Exists(path); }))
                return true;
            Pause(10);
        }
        return false;
    }

    // 0 when the run did what its rules asked, 2 when nothing could run.
    void ExpectEndsWith(ProgramRun& run, int exitCode, double seconds = 15) {
        ASSERT_TRUE(run.WaitForExit(seconds)) << "still running; output:\n" << run.Output();
        EXPECT_EQ(run.ExitCode(), exitCode) << run.Output();
    }
};

TEST_F(FltkWindowTest, ShowsTheFixedDialogWindowCentredWithItsCaption) {
    auto run = Start({"7", tree.Path()});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);

    EXPECT_EQ(x.Name(window), Caption);
    const WindowGeometry geometry = x.Geometry(window);
    EXPECT_EQ(geometry.width, ClientWidth);
    EXPECT_EQ(geometry.height, ClientHeight);
    EXPECT_EQ(geometry.x, (ScreenWidth - ClientWidth) / 2);
    EXPECT_EQ(geometry.y, (ScreenHeight - ClientHeight) / 2);
    EXPECT_TRUE(geometry.viewable);
    EXPECT_FALSE(x.InitialStateIconic(window));

    // The user cannot resize it: smallest and largest size are the client size.
    const SizeHints hints = x.NormalHints(window);
    EXPECT_TRUE(hints.hasMin && hints.hasMax);
    EXPECT_EQ(hints.minWidth, ClientWidth);
    EXPECT_EQ(hints.maxWidth, ClientWidth);
    EXPECT_EQ(hints.minHeight, ClientHeight);
    EXPECT_EQ(hints.maxHeight, ClientHeight);

    // A dialog with a close box and neither a minimize nor a maximize box.
    EXPECT_EQ(x.AtomListSoon(window, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    const std::vector<std::string> protocols = x.AtomList(window, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());
    const std::vector<long> motif = x.Numbers(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    constexpr long FuncResize = 2, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32;
    constexpr long DecorMinimize = 32, DecorMaximize = 64;
    EXPECT_NE(motif[1] & FuncClose, 0);
    EXPECT_EQ(motif[1] & (FuncResize | FuncMinimize | FuncMaximize), 0);
    EXPECT_EQ(motif[2] & (DecorMinimize | DecorMaximize), 0);

    x.SendCloseRequest(window);
    ExpectEndsWith(*run, 2);
}

enum class CloseWay { CloseBox, CloseButtonClick, SpaceOnFirstFocus, TabTabSpace };

struct CloseCase {
    const char* name;
    CloseWay way;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out) {
    *out << closeCase.name;
}

class FltkClosedGateTest : public FltkWindowTest,
                           public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FltkClosedGateTest, WindowStaysUntilTheUserClosesIt) {
    tree.File("old.log", OldTicks);
    // No usable age: the gate stays closed, nothing runs.
    auto run = Start({"seven", tree.Path(), "*.log"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);

    Pause(1200);
    EXPECT_TRUE(run->Running());
    EXPECT_TRUE(x.Exists(window));
    EXPECT_TRUE(tree.Exists("old.log"));

    switch (GetParam().way) {
    case CloseWay::CloseBox:
        x.SendCloseRequest(window);
        break;
    case CloseWay::CloseButtonClick:
        Click(window, CloseX, CloseY);
        break;
    case CloseWay::SpaceOnFirstFocus:
        // Close comes first in the tab order, so it has the focus.
        Key(window, "space");
        break;
    case CloseWay::TabTabSpace:
        // Close, the list, then past the disabled Run back to Close.
        Key(window, "Tab");
        Key(window, "space");
        Pause(300);
        EXPECT_TRUE(run->Running()) << "space on the list box closed the window";
        Key(window, "Tab");
        Key(window, "space");
        break;
    }
    ExpectEndsWith(*run, 2);
    EXPECT_TRUE(tree.Exists("old.log"));
}

INSTANTIATE_TEST_SUITE_P(Ways, FltkClosedGateTest,
                         ::testing::Values(CloseCase{"CloseBox", CloseWay::CloseBox},
                                           CloseCase{"CloseButton", CloseWay::CloseButtonClick},
                                           CloseCase{"SpaceOnFirstFocus",
                                                     CloseWay::SpaceOnFirstFocus},
                                           CloseCase{"TabToCloseAgain", CloseWay::TabTabSpace}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FltkWindowTest, NeitherTheDisabledRunButtonNorEscapeDoAnything) {
    tree.File("old.log", OldTicks);
    auto run = Start({"seven", tree.Path(), "*.log"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);
    Pause(300);
    Click(window, RunX, RunY);
    // A form without a Cancel button does not close on Escape.
    Key(window, "Escape");
    Pause(1000);
    EXPECT_TRUE(run->Running());
    EXPECT_TRUE(tree.Exists("old.log"));
    x.SendCloseRequest(window);
    ExpectEndsWith(*run, 2);
}

// -MIN asks for a run that nobody attends: a window whose run cannot start
// closes by itself, also when the line was refused before its switches
// could be read, and says why on standard error.
TEST_F(FltkWindowTest, MinimizedStartWithClosedGateEndsByItself) {
    tree.File("old.log", OldTicks);
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"7", tree.Path(), "-MIN"},
         "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
         "wildcard; run Snipwood without arguments to see the usage.\n"},
        {{"seven", tree.Path(), "*.log", "-min"},
         "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
         "wildcard; run Snipwood without arguments to see the usage.\n"},
        {{"--frobnicate", "7", tree.Path(), "*.log", "-MIN"},
         "snipwood: unknown option --frobnicate: nothing was run; snipwood --help lists the "
         "options\n"},
        {{"7", tree.Path(), "*.log", "--dry-run", "-MIN"},
         "snipwood: options go in front of the age: --dry-run\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        auto run = Start(c.arguments);
        ExpectEndsWith(*run, 2);
        EXPECT_EQ(run->Output(), c.output);
    }
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(FltkWindowTest, RunDeletesTheOldFilesAndClosesAboutTwoSecondsAfterTheReport) {
    std::vector<std::string> old;
    for (int index = 1; index <= 6; ++index) {
        old.push_back("trace" + std::to_string(index) + ".log");
        old.push_back("sub/deep/part" + std::to_string(index) + ".log");
    }
    for (const std::string& path : old)
        tree.File(path, OldTicks);
    tree.File("young.log", NowTicks());
    tree.File("old.txt", OldTicks);

    auto run = Start({"7", tree.Path(), "*.log"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntilDeleted(old, 30)) << run->Output();
    const auto deleted = Clock::now();

    // Inside the pause: the finished list and the report line are painted.
    Pause(500);
    ASSERT_TRUE(x.Exists(window));
    const std::string shot = std::string(FLTK_TEST_OUTPUT_DIR) + "/finished-window.png";
    EXPECT_EQ(RunTool(server.Display(), "import -window " + std::to_string(window) + " " + shot),
              0);
    // The list shows its lines (dark text on the white box) ...
    const std::vector<uint32_t> list = x.Pixels(window, 10, 58, 437, 173);
    EXPECT_GT(std::count_if(list.begin(), list.end(), IsDark), 100);
    // ... and the report line is longer than the design-time "Report".
    const std::vector<uint32_t> report = x.Pixels(window, 8, 240, 300, 13);
    int rightmost = -1;
    for (std::size_t index = 0; index < report.size(); ++index)
        if (IsDark(report[index]))
            rightmost = std::max(rightmost, static_cast<int>(index % 300));
    EXPECT_GT(rightmost, 60) << "the report line is not on the screen";

    ASSERT_TRUE(WaitUntilGone(window, 15));
    const double shownAfterRun = SecondsSince(deleted);
    EXPECT_GE(shownAfterRun, 1.8);
    EXPECT_LE(shownAfterRun, 8.0);
    ExpectEndsWith(*run, 0);
    EXPECT_TRUE(tree.Exists("young.log"));
    EXPECT_TRUE(tree.Exists("old.txt"));
}

TEST_F(FltkWindowTest, MinimizedRunClosesRightAfterTheReport) {
    tree.File("a.log", OldTicks);
    tree.File("sub/b.log", OldTicks);
    auto run = Start({"7", tree.Path(), "*.log", "-MIN"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(x.InitialStateIconic(window));
    ASSERT_TRUE(WaitUntilDeleted({"a.log", "sub/b.log"}, 30)) << run->Output();
    const auto deleted = Clock::now();
    ASSERT_TRUE(WaitUntilGone(window, 15));
    EXPECT_LT(SecondsSince(deleted), 1.5) << "the window waited as if not minimized";
    ExpectEndsWith(*run, 0);
}

enum class DismissWay { EnterKey, EscapeKey, ClickOk, CloseBox };

struct DismissCase {
    const char* name;
    DismissWay way;
};

void PrintTo(const DismissCase& dismissCase, std::ostream* out) {
    *out << dismissCase.name;
}

class FltkUsageMessageTest : public FltkWindowTest,
                             public ::testing::WithParamInterface<DismissCase> {};

TEST_P(FltkUsageMessageTest, OnlyTheMessageBoxAppears) {
    auto run = Start({});
    const WindowId box = x.WaitForWindow(UsageTitle, 30);
    ASSERT_NE(box, 0u) << run->Output();
    EXPECT_TRUE(x.FindByName(Caption).empty()) << "the main window appeared";

    const WindowGeometry geometry = x.Geometry(box);
    EXPECT_TRUE(geometry.viewable);
    EXPECT_EQ(geometry.x, (ScreenWidth - geometry.width) / 2);
    EXPECT_EQ(geometry.y, (ScreenHeight - geometry.height) / 2);
    EXPECT_EQ(x.AtomListSoon(box, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});

    // Modal: it stays until it is dismissed.
    Pause(800);
    EXPECT_TRUE(run->Running());
    switch (GetParam().way) {
    case DismissWay::EnterKey:
        Key(box, "Return");
        break;
    case DismissWay::EscapeKey:
        Key(box, "Escape");
        break;
    case DismissWay::ClickOk:
        // The OK button sits centred at the bottom, 12 pixels up.
        Click(box, geometry.width / 2, geometry.height - 12 - 11);
        break;
    case DismissWay::CloseBox:
        x.SendCloseRequest(box);
        break;
    }
    const auto start = Clock::now();
    while (run->Running() && SecondsSince(start) < 15) {
        EXPECT_TRUE(x.FindByName(Caption).empty()) << "the main window appeared";
        Pause(20);
    }
    ExpectEndsWith(*run, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, FltkUsageMessageTest,
                         ::testing::Values(DismissCase{"EnterKey", DismissWay::EnterKey},
                                           DismissCase{"EscapeKey", DismissWay::EscapeKey},
                                           DismissCase{"ClickOk", DismissWay::ClickOk},
                                           DismissCase{"CloseBox", DismissWay::CloseBox}),
                         [](const auto& info) { return std::string(info.param.name); });

// The options in front of the age and the error lines, with a window.
const std::string HelpTitle = "Snipwood - help";
const std::string VersionTitle = "Snipwood - version";

struct OptionBoxCase {
    const char* name;
    std::vector<std::string> arguments; // ROOT stands for the tree's folder
    bool help;
};

void PrintTo(const OptionBoxCase& optionCase, std::ostream* out) {
    *out << optionCase.name;
}

class FltkOptionBoxTest : public FltkWindowTest,
                          public ::testing::WithParamInterface<OptionBoxCase> {};

TEST_P(FltkOptionBoxTest, OnlyTheBoxAppearsAndNothingRuns) {
    tree.File("old.log", OldTicks);
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
        if (argument == "ROOT")
            argument = tree.Path();
    auto run = Start(arguments);
    const WindowId box = x.WaitForWindow(GetParam().help ? HelpTitle : VersionTitle, 30);
    ASSERT_NE(box, 0u) << run->Output();
    EXPECT_TRUE(x.FindByName(Caption).empty()) << "the main window appeared";
    const WindowGeometry geometry = x.Geometry(box);
    EXPECT_TRUE(geometry.viewable);
    EXPECT_EQ(geometry.y, (ScreenHeight - geometry.height) / 2);
    if (GetParam().help) {
        // Some thirty lines of some eighty characters.
        EXPECT_GT(geometry.height, 400);
        EXPECT_GT(geometry.width, 400);
    } else {
        // One line.
        EXPECT_LT(geometry.height, 120);
    }
    Pause(500);
    EXPECT_TRUE(run->Running());
    Key(box, "Return");
    ExpectEndsWith(*run, 0);
    // The text went to the box: nothing on standard output or error.
    EXPECT_EQ(run->Output(), "");
    EXPECT_TRUE(tree.Exists("old.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, FltkOptionBoxTest,
    ::testing::Values(OptionBoxCase{"Help", {"--help"}, true}, OptionBoxCase{"H", {"-h"}, true},
                      OptionBoxCase{"HelpBeforeARun", {"--help", "7", "ROOT", "*.log"}, true},
                      OptionBoxCase{"Version", {"--version"}, false},
                      OptionBoxCase{
                          "VersionBeforeARun", {"--version", "7", "ROOT", "*.log"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FltkWindowTest, APreviewShowsTheWindowClosesByItselfAndDeletesNothing) {
    tree.File("a.log", OldTicks);
    tree.File("sub/b.log", OldTicks);
    tree.Dir("empty");
    const std::vector<std::string> before = tree.List();
    for (const char* last : {"-EMPTY", "*.log"}) {
        SCOPED_TRACE(last);
        auto run = Start({"--dry-run", "7", tree.Path(), "*.log", last});
        const WindowId window = MainWindow();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitUntilGone(window, 30)) << run->Output();
        ExpectEndsWith(*run, 0);
        EXPECT_EQ(run->Output(), "");
        EXPECT_EQ(tree.List(), before);
    }
}

TEST_F(FltkWindowTest, AnUnknownOptionLeavesTheWindowToTheUserAndIsNamedOnStandardError) {
    tree.File("old.log", OldTicks);
    auto run = Start({"--frobnicate", "7", tree.Path(), "*.log"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);
    Pause(1200);
    EXPECT_TRUE(run->Running());
    EXPECT_TRUE(tree.Exists("old.log"));
    EXPECT_EQ(run->Output(), "snipwood: unknown option --frobnicate: nothing was run; "
                             "snipwood --help lists the options\n");
    x.SendCloseRequest(window);
    ExpectEndsWith(*run, 2);
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(FltkWindowTest, AMissingFolderIsAnErrorLineWhileTheWindowRunsAsEver) {
    auto run = Start({"7", tree.Path("missing"), "*.log", "-MIN"});
    const WindowId window = MainWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntilGone(window, 30));
    ExpectEndsWith(*run, 2);
    EXPECT_EQ(run->Output(), "snipwood: no such folder: " + tree.Folder("missing") + "\n");
}

// A stop request while the program waits for its user, in the usage box or
// in a window whose gate is closed, ends it with the exit code of what it
// met: nothing could run.
TEST_F(FltkWindowTest, AStopRequestEndsAProgramThatWaitsForItsUser) {
    tree.File("old.log", OldTicks);
    struct Case {
        std::vector<std::string> arguments;
        std::string title;
    };
    const Case cases[] = {{{}, UsageTitle}, {{"seven", tree.Path(), "*.log"}, Caption}};
    for (const Case& c : cases) {
        auto run = Start(c.arguments);
        ASSERT_NE(x.WaitForWindow(c.title, 30), 0u) << run->Output();
        Pause(300);
        EXPECT_TRUE(run->Running()) << c.title;
        run->Signal(SIGTERM);
        ExpectEndsWith(*run, 2);
    }
    EXPECT_TRUE(tree.Exists("old.log"));
}

} // namespace

namespace {

// The display going away under a running program ends it at once, with the
// exit code of a failure: what it would still have met is never known.
TEST(FltkDisplayLostTest, ProgramEndsWithTheExitCodeOfAFailure) {
    XvfbServer server{ScreenWidth, ScreenHeight};
    testsupport::TempTree tree;
    ProgramRun run(SNIPWOOD_EXE, {"7", tree.Path()}, server.Display());
    {
        XSession x(server.Display());
        ASSERT_NE(x.WaitForWindow(Caption, 30), 0u);
    }
    server.Stop();
    ASSERT_TRUE(run.WaitForExit(15)) << run.Output();
    EXPECT_EQ(run.ExitCode(), 1) << run.Output();
}

} // namespace
