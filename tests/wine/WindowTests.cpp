// Window tests of Snipwood.exe: the driver starts it on raw command lines,
// reads its window and boxes as another process sees them (the help and the
// version, a preview, a refused option too), presses its buttons and closes
// it.
#include "SnipwoodProcess.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

using namespace winetest;
using testsupport::TempTree;

namespace {

constexpr DWORD ExitTimeoutMs = 30000;

int64_t DaysAgo(int days) {
    return testsupport::NowTicks() - days * testsupport::TicksPerDay;
}

// 0 when the run did what its rules asked, 2 when nothing could run.
void ExpectEndsWithCode(const SnipwoodProcess& process, DWORD exitCode) {
    DWORD code = 12345;
    ASSERT_TRUE(process.WaitForExit(ExitTimeoutMs, code)) << "the program did not end";
    EXPECT_EQ(code, exitCode);
}

// The controls of the main form, found at their places.
struct MainControls {
    HWND labelFolder, labelFileList, labelExclusions, labelDays, labelReport, buttonClose,
        buttonRun, list;
};

MainControls FindControls(HWND form) {
    return {ChildAt(form, 8, 8),     ChildAt(form, 8, 24),  ChildAt(form, 8, 40),
            ChildAt(form, 8, 56),    ChildAt(form, 8, 240), ChildAt(form, 464, 224),
            ChildAt(form, 464, 192), ChildAt(form, 8, 72)};
}

LONG Style(HWND window) {
    return GetWindowLongA(window, GWL_STYLE);
}
LONG ExStyle(HWND window) {
    return GetWindowLongA(window, GWL_EXSTYLE);
}

class WindowTest : public ::testing::Test {
  protected:
    TempTree tree;
};

// A message box once it is on the screen, and its text: its longest static
// text (the box sets itself up before it shows).
std::string ShownBoxText(HWND box) {
    const DWORD start = GetTickCount();
    while (!IsWindowVisible(box) && GetTickCount() - start < 10000)
        Sleep(20);
    EXPECT_TRUE(IsWindowVisible(box));
    std::string shown;
    while (shown.empty() && GetTickCount() - start < 10000) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (ClassOf(child) == "Static" && WindowText(child).size() > shown.size())
                shown = WindowText(child);
        Sleep(20);
    }
    return shown;
}

void ExpectMainFormNeverShown(const SnipwoodProcess& process) {
    for (HWND window : process.Windows())
        if (WindowText(window) == MainCaption) {
            EXPECT_FALSE(IsWindowVisible(window));
        }
}

void PressOk(HWND box) {
    HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
    ASSERT_NE(ok, nullptr);
    PostMessageA(ok, BM_CLICK, 0, 0);
}

// With a closed run gate the window waits for the user, whatever the reason.
struct ClosedGateCase {
    const char* arguments; // ROOT stands for the tree's folder
    const char* folderLabel;
    const char* fileListLabel;
    const char* daysLabel;
};

std::string Substituted(std::string text, const std::string& root) {
    for (auto at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at + 1))
        text.replace(at, 4, root);
    return text;
}

void PrintTo(const ClosedGateCase& test, std::ostream* out) {
    *out << test.arguments;
}

class ClosedGateTest : public WindowTest, public ::testing::WithParamInterface<ClosedGateCase> {};

TEST_P(ClosedGateTest, ShowsCaptionsCentredAndWaitsForClose) {
    const ClosedGateCase& test = GetParam();
    const std::string root = tree.Path();
    tree.File("old.log", DaysAgo(30));
    SnipwoodProcess process(Substituted(test.arguments, root));
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(IsIconic(form));

    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.labelFolder, nullptr);
    ASSERT_NE(controls.labelFileList, nullptr);
    ASSERT_NE(controls.labelDays, nullptr);
    ASSERT_NE(controls.labelReport, nullptr);
    ASSERT_NE(controls.buttonClose, nullptr);
    ASSERT_NE(controls.buttonRun, nullptr);
    ASSERT_NE(controls.list, nullptr);
    EXPECT_EQ(WindowText(controls.labelFolder), Substituted(test.folderLabel, root));
    EXPECT_EQ(WindowText(controls.labelFileList), test.fileListLabel);
    EXPECT_EQ(WindowText(controls.labelDays), test.daysLabel);
    EXPECT_EQ(WindowText(controls.labelExclusions), "");
    EXPECT_EQ(WindowText(controls.labelReport), "Report");
    EXPECT_EQ(WindowText(controls.buttonClose), "Close");
    EXPECT_EQ(WindowText(controls.buttonRun), "Run");
    EXPECT_TRUE(IsWindowEnabled(controls.buttonClose));
    EXPECT_FALSE(IsWindowEnabled(controls.buttonRun));
    EXPECT_EQ(SendMessageA(controls.list, LB_GETCOUNT, 0, 0), 0);

    // Centred on the work area.
    RECT work, rect;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_TRUE(GetWindowRect(form, &rect));
    EXPECT_LE(std::abs((rect.left + rect.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((rect.top + rect.bottom) - (work.top + work.bottom)), 1);

    // Nothing starts by itself: the old file is still there a while later.
    Sleep(700);
    EXPECT_TRUE(process.Running());
    EXPECT_TRUE(tree.Exists("old.log"));

    PostMessageA(form, WM_CLOSE, 0, 0);
    ExpectEndsWithCode(process, 2);
    EXPECT_TRUE(tree.Exists("old.log"));
}

// The command line as the program gets it from CreateProcessA, split by its
// own grammar; ages that give no usable age keep the window open to be read.
INSTANTIATE_TEST_SUITE_P(
    RawLines, ClosedGateTest,
    ::testing::Values(
        ClosedGateCase{"7", "Folder...", "File list...", "Days"},
        ClosedGateCase{"7 ROOT", "Folder...", "File list...", "Days"},
        ClosedGateCase{"7 ROOT -EMPTY", "Delete files in:   ROOT\\   matching", "File list...",
                       "older than 7 days"},
        ClosedGateCase{"x ROOT *.log", "Delete files in:   ROOT\\   matching", "*.log", "Days"},
        ClosedGateCase{"0M ROOT *.log", "Delete files in:   ROOT\\   matching", "*.log",
                       "older than 0 minutes"},
        ClosedGateCase{"  -5m \t ROOT\t\t*.log  ", "Delete files in:   ROOT\\   matching", "*.log",
                       "older than -5 minutes"},
        ClosedGateCase{"\"\"x \"ROOT\"\\ *.l\"og\"", "Delete files in:   ROOT\\   matching",
                       "*.log", "Days"},
        ClosedGateCase{"x \"ROOT\\\" \"a b.log\" c.log", "Delete files in:   ROOT\\   matching",
                       "\"a b.log\",c.log", "Days"},
        ClosedGateCase{"x ROOT -min *.log -EMPTY", "Delete files in:   ROOT\\   matching",
                       "-min,*.log", "Days"},
        ClosedGateCase{"x ROOT *.log *.log \"*.tmp", "Delete files in:   ROOT\\   matching",
                       "*.log,*.log,*.tmp", "Days"},
        ClosedGateCase{"x ROOT/ *.log", "Delete files in:   ROOT/\\   matching", "*.log", "Days"},
        ClosedGateCase{"x C: *.log", "Delete files in:   C:\\   matching", "*.log", "Days"},
        ClosedGateCase{"x ROOT\\A&B *.log", "Delete files in:   ROOT\\A&B\\   matching", "*.log",
                       "Days"}));

TEST_F(WindowTest, FormHasDialogFrameClientSizeAndControls) {
    SnipwoodProcess process("7");
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);

    RECT client;
    ASSERT_TRUE(GetClientRect(form, &client));
    EXPECT_EQ(client.right - client.left, 547);
    EXPECT_EQ(client.bottom - client.top, 261);

    const LONG style = Style(form);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(ExStyle(form) & WS_EX_DLGMODALFRAME);

    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.list, nullptr);
    for (HWND label :
         {controls.labelFolder, controls.labelFileList, controls.labelDays, controls.labelReport}) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(ClassOf(label), "Static");
        // Labels take an ampersand as the mark of the access key.
        EXPECT_FALSE(Style(label) & SS_NOPREFIX);
        EXPECT_FALSE(Style(label) & WS_TABSTOP);
    }
    for (HWND button : {controls.buttonClose, controls.buttonRun}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(ClassOf(button), "Button");
        EXPECT_TRUE(Style(button) & WS_TABSTOP);
        const RECT rect = RectInParent(button);
        EXPECT_EQ(rect.right - rect.left, 73);
        EXPECT_EQ(rect.bottom - rect.top, 25);
    }
    EXPECT_EQ(ClassOf(controls.list), "ListBox");
    const LONG listStyle = Style(controls.list);
    EXPECT_FALSE(listStyle & LBS_SORT);
    EXPECT_TRUE(listStyle & LBS_NOTIFY);
    EXPECT_TRUE(listStyle & LBS_NOINTEGRALHEIGHT);
    EXPECT_TRUE(listStyle & WS_TABSTOP);
    const RECT listRect = RectInParent(controls.list);
    EXPECT_EQ(listRect.right - listRect.left, 441);
    EXPECT_EQ(listRect.bottom - listRect.top, 161);

    // The tab order is the Z order: Close, the list, Run.
    HWND first = GetWindow(form, GW_CHILD);
    EXPECT_EQ(first, controls.buttonClose);
    HWND second = GetWindow(first, GW_HWNDNEXT);
    EXPECT_EQ(second, controls.list);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), controls.buttonRun);

    // A label is as large as its caption in the desktop font.
    LOGFONTA desktop{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof desktop, &desktop, 0));
    HFONT font = CreateFontIndirectA(&desktop);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT expected{0, 0, 0, 0};
    DrawTextA(dc, "File list...", -1, &expected, DT_CALCRECT | DT_EXPANDTABS | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    const RECT labelRect = RectInParent(controls.labelFileList);
    EXPECT_EQ(labelRect.right - labelRect.left, expected.right);
    EXPECT_EQ(labelRect.bottom - labelRect.top, expected.bottom);

    // The form's face is the dialog colour, once the form has painted it.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    POINT face{300, 20};
    ClientToScreen(form, &face);
    RECT frame;
    ASSERT_TRUE(GetWindowRect(form, &frame));
    const COLORREF faceColour = GetSysColor(COLOR_BTNFACE);
    const auto faceAt = [&](const Picture& picture) {
        return picture.width > 0 ? picture.Pixel(face.x - frame.left, face.y - frame.top)
                                 : CLR_INVALID;
    };
    const Picture painted =
        WaitForPicture(form, [&](const Picture& picture) { return faceAt(picture) == faceColour; });
    EXPECT_EQ(faceAt(painted), faceColour);

    PostMessageA(form, WM_CLOSE, 0, 0);
    ExpectEndsWithCode(process, 2);
}

TEST_F(WindowTest, CloseButtonEndsTheProgram) {
    SnipwoodProcess process("7");
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    HWND close = FindControls(form).buttonClose;
    ASSERT_NE(close, nullptr);
    PostMessageA(close, BM_CLICK, 0, 0);
    ExpectEndsWithCode(process, 2);
}

TEST_F(WindowTest, DisabledRunButtonIgnoresAClick) {
    tree.File("old.log", DaysAgo(30));
    SnipwoodProcess process("7 " + tree.Path());
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.buttonRun, nullptr);
    SendMessageA(controls.buttonRun, BM_CLICK, 0, 0);
    Sleep(800);
    EXPECT_TRUE(process.Running());
    EXPECT_EQ(WindowText(controls.labelReport), "Report");
    PostMessageA(form, WM_CLOSE, 0, 0);
    ExpectEndsWithCode(process, 2);
    EXPECT_TRUE(tree.Exists("old.log"));
}

TEST_F(WindowTest, RunListsDeletedFilesReportsAndCloses) {
    tree.File("b.log", DaysAgo(30));
    tree.File("A.log", DaysAgo(30));
    tree.File("y/c.log", DaysAgo(30));
    tree.File("young.log", DaysAgo(0));
    tree.File("note.txt", DaysAgo(30));
    PadTree(tree.Path());
    SnipwoodProcess process("7 \"" + tree.Folder() + "\" *.log");
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.labelReport, nullptr);

    ASSERT_TRUE(WaitUntilGone({tree.Path("A.log"), tree.Path("b.log"), tree.Path("y/c.log")}));
    EXPECT_TRUE(WaitForListLines(controls.list, 3));
    const ListBoxReading list = ReadListBox(controls.list, {0, 1, 2, 3});
    EXPECT_EQ(WaitForTextEnding(controls.labelReport, " files deleted"), "3 files deleted");
    // The program now pauses with the finished window on the screen, once it
    // has drawn the report line: the caption is set before the drawing.
    const Picture picture = WaitForPicture(form, [&](const Picture& shown) {
        return InkOfChild(shown, form, controls.labelReport) > 30 &&
               InkOfChild(shown, form, controls.list) > 300;
    });
    SavePicture(picture, SNIPWOOD_PICTURE_DIR "/finished-window.bmp");
    // The report line and the list are on the screen, not only in the program.
    EXPECT_GT(InkOfChild(picture, form, controls.labelReport), 30);
    EXPECT_GT(InkOfChild(picture, form, controls.list), 300);
    EXPECT_EQ(WindowText(controls.labelFolder),
              "Delete files in:   " + tree.Folder() + "   matching");
    EXPECT_EQ(WindowText(controls.labelFileList), "*.log");
    EXPECT_EQ(WindowText(controls.labelDays), "older than 7 days");
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.lines[0], tree.Path("A.log"));
    EXPECT_EQ(list.lines[1], tree.Path("b.log"));
    EXPECT_EQ(list.lines[2], tree.Path("y/c.log"));
    EXPECT_EQ(list.lines[3], "");

    ExpectEndsWithCode(process, 0);
    std::vector<std::string> left = tree.List();
    std::erase_if(left, IsPadding);
    EXPECT_EQ(left, (std::vector<std::string>{"note.txt", "y/", "young.log"}));
}

// A run so short that the program has not waited for anything since it
// began: the report line still reaches the screen before the pause.
TEST_F(WindowTest, ReportLineIsOnTheScreenDuringThePause) {
    tree.File("old.log", DaysAgo(30));
    SnipwoodProcess process("7 " + tree.Path() + " *.log");
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    HWND report = ChildAt(form, 8, 240);
    ASSERT_EQ(WaitForTextEnding(report, " files deleted"), "1 files deleted");
    const auto inked = [&](const Picture& shown) { return InkOfChild(shown, form, report) > 30; };
    EXPECT_TRUE(inked(WaitForPicture(form, inked)));
    ExpectEndsWithCode(process, 0);
}

TEST_F(WindowTest, UsageMessageWithoutArguments) {
    SnipwoodProcess process("");
    HWND box = process.WaitForWindow("Snipwood - parameters are missing!", "#32770");
    ASSERT_NE(box, nullptr);
    const std::string shown = ShownBoxText(box);
    std::istringstream lines(shown);
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);)
        read.push_back(line);
    ASSERT_EQ(read.size(), 13u);
    EXPECT_EQ(read[0], "Snipwood runs from the command line and requires three parameters:\r");
    EXPECT_EQ(read[2], "   <no. of daysto keep>   <folder name>   <filename wildcard>\r");
    EXPECT_EQ(read[4], "Note that the folder name must end in a \"\\\" and that folder\r");
    EXPECT_EQ(read[8], "   Snipwood   7   C:\\Tools\\Relay\\LogFiles\\   trace*.log\r");
    EXPECT_EQ(read[9], "   Snipwood   3   \"D:\\Archive\\log files\\\"   *.*\r");
    EXPECT_EQ(read[12].substr(0, 3), "   ");
    EXPECT_NE(read[12].back(), '\r');

    // No icon, one button.
    int buttons = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "Button")
            ++buttons;
        if (ClassOf(child) == "Static" && IsWindowVisible(child) &&
            (Style(child) & SS_TYPEMASK) == SS_ICON) {
            EXPECT_EQ(SendMessageA(child, STM_GETICON, 0, 0), 0);
        }
    }
    EXPECT_EQ(buttons, 1);

    // The main window is never shown.
    ExpectMainFormNeverShown(process);

    SavePicture(CaptureWindow(box), SNIPWOOD_PICTURE_DIR "/usage-message.bmp");
    PressOk(box);
    ExpectEndsWithCode(process, 2);
}

// The help and the version come in a message box, and nothing runs.
struct OptionBoxCase {
    const char* name;
    const char* arguments; // ROOT stands for the tree's folder
    bool help;
};

void PrintTo(const OptionBoxCase& test, std::ostream* out) {
    *out << test.arguments;
}

class OptionBoxTest : public WindowTest, public ::testing::WithParamInterface<OptionBoxCase> {};

TEST_P(OptionBoxTest, ShowsItsBoxAloneAndRunsNothing) {
    tree.File("old.log", DaysAgo(30));
    SnipwoodProcess process(Substituted(GetParam().arguments, tree.Path()));
    HWND box =
        process.WaitForWindow(GetParam().help ? "Snipwood - help" : "Snipwood - version", "#32770");
    ASSERT_NE(box, nullptr);
    const std::string shown = ShownBoxText(box);
    if (GetParam().help) {
        EXPECT_EQ(shown.rfind("Usage: Snipwood [option ...] age folder wildcard [wildcard ...] "
                              "[-EMPTY] [-MIN]\r\n",
                              0),
                  0u)
            << shown;
        EXPECT_NE(shown.find("   --help, -h or /?: show this help\r\n"), std::string::npos);
        EXPECT_NE(shown.find("   Snipwood 7 C:\\Tools\\Relay\\LogFiles\\ trace*.log\r\n"),
                  std::string::npos);
    } else {
        EXPECT_EQ(shown, std::string("Snipwood ") + SNIPWOOD_TEST_VERSION);
    }
    ExpectMainFormNeverShown(process);
    Sleep(300);
    EXPECT_TRUE(process.Running());
    PressOk(box);
    ExpectEndsWithCode(process, 0);
    EXPECT_TRUE(tree.Exists("old.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionBoxTest,
    ::testing::Values(OptionBoxCase{"Help", "--help", true}, OptionBoxCase{"H", "-h", true},
                      OptionBoxCase{"Slash", "/?", true},
                      OptionBoxCase{"HelpBeforeARun", "/? 7 ROOT *.log", true},
                      OptionBoxCase{"Version", "--version", false},
                      OptionBoxCase{"VersionBeforeARun", "--version 7 ROOT *.log", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, APreviewReportsWhatWouldGoAndDeletesNothing) {
    tree.File("b.log", DaysAgo(30));
    tree.File("A.log", DaysAgo(30));
    tree.File("young.log", DaysAgo(0));
    tree.Dir("empty");
    const std::vector<std::string> before = tree.List();
    SnipwoodProcess process("--dry-run 7 \"" + tree.Folder() + "\" *.log -EMPTY");
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.labelReport, nullptr);
    EXPECT_EQ(WaitForTextEnding(controls.labelReport, " would be deleted"),
              "2 files would be deleted");
    EXPECT_EQ(WindowText(controls.labelFolder),
              "Preview:   would delete files in:   " + tree.Folder() + "   matching");
    ExpectEndsWithCode(process, 0);
    EXPECT_EQ(tree.List(), before);
}

TEST_F(WindowTest, AnUnknownOptionKeepsTheGateClosedAndIsNamedOnStandardError) {
    tree.File("old.log", DaysAgo(30));
    TempTree logs;
    const std::string errors = logs.Path("errors.txt");
    SnipwoodProcess process("--frobnicate 7 " + tree.Path() + " *.log", -1, errors);
    HWND form = process.WaitForMainForm();
    ASSERT_NE(form, nullptr);
    const MainControls controls = FindControls(form);
    ASSERT_NE(controls.buttonRun, nullptr);
    EXPECT_EQ(WindowText(controls.labelFolder), "Folder...");
    EXPECT_EQ(WindowText(controls.labelDays), "Days");
    EXPECT_FALSE(IsWindowEnabled(controls.buttonRun));
    Sleep(700);
    EXPECT_TRUE(process.Running());
    EXPECT_TRUE(tree.Exists("old.log"));
    PostMessageA(form, WM_CLOSE, 0, 0);
    ExpectEndsWithCode(process, 2);
    EXPECT_EQ(FileContents(errors),
              "snipwood: unknown option --frobnicate: nothing was run; snipwood --help "
              "lists the options\r\n");
    EXPECT_TRUE(tree.Exists("old.log"));
}

// "-MIN" with nothing to run asks for a run that nobody attends: the window
// closes at once, and the reason goes to standard error, where there is one.
TEST_F(WindowTest, MinimizedClosedGateClosesAtOnce) {
    const std::string errors = tree.Path("errors.txt");
    SnipwoodProcess process("7 " + tree.Path() + " -MIN", -1, errors);
    DWORD code = 12345;
    ASSERT_TRUE(process.WaitForExit(30000, code)) << "the program waits for nobody";
    EXPECT_EQ(code, 2u);
    EXPECT_EQ(FileContents(errors),
              "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
              "wildcard; run Snipwood without arguments to see the usage.\r\n");
}

// The taskbar entry is named after the executable, whose path may be longer
// in bytes than MAX_PATH: here in a folder of Chinese characters, three bytes
// each in UTF-8, though it holds far fewer characters than MAX_PATH.
TEST_F(WindowTest, TheTaskbarEntryIsNamedAfterAnExecutablePathOfAnyLength) {
    std::string name; // 135 bytes: within what a Linux disk under Wine takes for one name
    for (int i = 0; i < 45; ++i)
        name += "日";
    const std::string folder = name + "/" + name;
    tree.Dir(folder);
    const std::string copy = tree.Path(folder + "/Snipwood-日志.exe");
    ASSERT_GT(copy.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(CopyFileA(SnipwoodPath().c_str(), copy.c_str(), FALSE)) << GetLastError();
    // Started minimized, a window whose run cannot start waits behind its
    // taskbar entry.
    SnipwoodProcess process("7 " + tree.Path(), SW_SHOWMINNOACTIVE, "", copy);
    HWND entry = process.WaitForMinimizedEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(WindowText(entry), "Snipwood-日志");
    PostMessageA(entry, WM_SYSCOMMAND, SC_CLOSE, 0);
    ExpectEndsWithCode(process, 2);
}

// Started minimized and not activated (start /min, a shortcut set to run
// minimized): the window waits behind its taskbar entry and the run goes on.
TEST_F(WindowTest, StartedMinimizedStillRuns) {
    tree.File("old.log", DaysAgo(30));
    tree.File("sub/old.log", DaysAgo(30));
    tree.File("young.log", DaysAgo(0));
    SnipwoodProcess process("7 " + tree.Path() + " *.log", SW_SHOWMINNOACTIVE);
    ExpectEndsWithCode(process, 0);
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"sub/", "young.log"}));
}

TEST_F(WindowTest, RestoringAMinimizedStartShowsTheWindow) {
    SnipwoodProcess process("7", SW_SHOWMINNOACTIVE);
    HWND entry = process.WaitForMinimizedEntry();
    ASSERT_NE(entry, nullptr);
    HWND form = process.WaitForWindow(MainCaption);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(IsWindowVisible(form));

    SendMessageA(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(entry));
    EXPECT_TRUE(IsWindowVisible(form));
    PostMessageA(form, WM_CLOSE, 0, 0);
    ExpectEndsWithCode(process, 2);
}

} // namespace
