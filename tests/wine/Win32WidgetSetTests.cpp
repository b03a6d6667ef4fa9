// The Win32 widgetset in the test's own process: the class library builds a
// form from a description over it, and the test looks at the real windows.
#include "vcl/Forms.h"
#include "vcl/WidgetSet.h"
#include "vcl/win32/Win32WidgetSet.h"

#include <gtest/gtest.h>
#include <uxtheme.h>

#include <string>

namespace {

// Builds a form from this description with real Win32 windows and compares what the class
// library's objects say with what the Win32 API reports. The fixture installs the widgetset and
// creates a TFormProbe, whose constructor connects its fields and handler to the description; the
// tests then change the objects and inspect the handles WindowOf gives. No message loop runs here,
// so tests send messages directly, call UpdateWindow or empty the queue themselves. The
// refused-line tests also put their own window procedure in front of the list box, sharing two
// file-level variables with it.
const char* const Description = R"(object FormProbe: TFormProbe
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Probe window'
  ClientHeight = 261
  ClientWidth = 547
  Color = clBtnFace
  Position = poScreenCenter
  object LabelText: TLabel
    Left = 8
    Top = 8
    Width = 40
    Height = 13
    Caption = 'Text'
  end
  object ButtonGo: TButton
    Left = 464
    Top = 224
    Width = 73
    Height = 25
    Caption = 'Go'
    TabOrder = 0
    OnClick = GoClick
  end
  object ListBoxLines: TListBox
    Left = 8
    Top = 56
    Width = 441
    Height = 177
    ItemHeight = 13
    TabOrder = 1
  end
end
)";

class TFormProbe : public vcl::TForm {
  public:
    // The description refers to these fields and to GoClick by name, so they are registered before
    // it is read.
    explicit TFormProbe(vcl::TComponent* owner) : vcl::TForm(owner) {
        RegisterField("LabelText", LabelText);
        RegisterField("ButtonGo", ButtonGo);
        RegisterField("ListBoxLines", ListBoxLines);
        RegisterHandler("GoClick", [this](vcl::TObject*) { ++Clicks; });
        ReadDescription(Description);
    }
    vcl::TLabel* LabelText = nullptr;
    vcl::TButton* ButtonGo = nullptr;
    vcl::TListBox* ListBoxLines = nullptr;
    // Counts the handler's calls, so a test can tell one click from none or two.
    int Clicks = 0;
};

HWND WindowOf(vcl::TControl* control) {
    return static_cast<HWND>(control->Handle());
}

// Handles what is waiting for any window of this thread and returns once the queue is empty,
// without waiting for more. It also swallows WM_QUIT, so a test looking for that message needs its
// own loop.
void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

std::string TextOf(HWND window) {
    char buffer[512] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Measures the text independently of the class library, giving the label test an expected size.
// Bit 1 of Style is taken as bold and bit 2 as italic.
SIZE TextSize(const std::string& text, const vcl::TFont& font) {
    LOGFONTA lf{};
    lf.lfHeight = font.Height;
    lf.lfCharSet = static_cast<BYTE>(font.Charset);
    lf.lfWeight = (font.Style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.Style & 2) ? 1 : 0;
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a zero.
    lstrcpynA(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
    HFONT handle = CreateFontIndirectA(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only stretches the rectangle; as it starts at (0, 0), right
    // and bottom are the width and height.
    DrawTextA(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_LEFT);
    // The font must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(handle);
    return {rect.right, rect.bottom};
}

class Win32WidgetSetTest : public ::testing::Test {
  protected:
    // The widgetset is in place before the application starts and the form is made, as the form's
    // windows come from it. If there is no window, the fatal assertion keeps the test's body from
    // running.
    void SetUp() override {
        vcl::RegisterComponentClass<TFormProbe>("TFormProbe");
        vcl::SetWidgetSet(vcl::CreateWin32WidgetSet());
        vcl::StartUp();
        vcl::Application->Initialize();
        vcl::Application->CreateForm(form);
        window = form->WindowHandle();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        vcl::ShutDown();
        // Takes what the shutdown or the test left in the queue, such as a quit message, so that
        // the next test does not find it.
        DrainQueue();
    }
    // Asked afresh at each call, through the form's owner: in these tests that window is the
    // taskbar entry.
    HWND ApplicationWindow() const { return GetWindow(window, GW_OWNER); }

    TFormProbe* form = nullptr;
    HWND window = nullptr;
};

TEST_F(Win32WidgetSetTest, FormIsATopLevelDialogOwnedByTheTaskbarEntry) {
    EXPECT_EQ(TextOf(window), "Probe window");
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle starts at (0, 0), so right and bottom are the description's ClientWidth
    // and ClientHeight, without frame and title bar.
    EXPECT_EQ(client.right, 547);
    EXPECT_EQ(client.bottom, 261);
    // Creating the form must not show it yet; that is left to Show.
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_NE(ApplicationWindow(), nullptr);
    EXPECT_EQ(TextOf(ApplicationWindow()), vcl::Application->Title());
    vcl::Application->SetTitle("Another title");
    EXPECT_EQ(TextOf(ApplicationWindow()), "Another title");

    form->Show();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowVisible(ApplicationWindow()));
    // Its Left and Top follow where it was placed.
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(form->Left(), rect.left);
    EXPECT_EQ(form->Top(), rect.top);
    // The other direction: setting the property has to move the real window.
    form->SetTop(40);
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.top, 40);
}

TEST_F(Win32WidgetSetTest, CaptionsAndEnabledStateReachTheControls) {
    // A label draws "&&" as a single '&', but the window's text must keep both characters.
    form->LabelText->SetCaption("Changed && more");
    EXPECT_EQ(TextOf(WindowOf(form->LabelText)), "Changed && more");
    form->ButtonGo->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(WindowOf(form->ButtonGo)));
    form->ButtonGo->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(WindowOf(form->ButtonGo)));
}

// Texts beyond any ANSI code page reach the controls as they are: read back
// in UTF-16, with no 8-bit code page between.
TEST_F(Win32WidgetSetTest, TextsInAnyScriptReachTheControlsAsTheyAre) {
    const std::string text = "Z:\\журналы\\日志 😀.log";
    const std::wstring wide = L"Z:\\журналы\\日志 😀.log";
    wchar_t buffer[128] = {};
    form->LabelText->SetCaption(text);
    GetWindowTextW(WindowOf(form->LabelText), buffer, 128);
    EXPECT_EQ(std::wstring(buffer), wide);
    form->ListBoxLines->Items()->Add(text);
    HWND list = WindowOf(form->ListBoxLines);
    // Both sides count UTF-16 units, in which the emoji takes two, so the length is 20. It is
    // asserted before the text is fetched because LB_GETTEXT is given no buffer size; 20 units and
    // the terminator fit in 128.
    ASSERT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), static_cast<LRESULT>(wide.size()));
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(std::wstring(buffer), wide);
    form->SetCaption(text);
    GetWindowTextW(window, buffer, 128);
    EXPECT_EQ(std::wstring(buffer), wide);
}

// The manifest asks for the common controls of version 6: the buttons are
// drawn in the visual style whenever the desktop has one.
TEST_F(Win32WidgetSetTest, ButtonsAreDrawnInTheVisualStyle) {
    // Without an active style there is no theme to find, so the test is skipped rather than
    // failed.
    if (!IsThemeActive())
        GTEST_SKIP() << "no visual style is active on this desktop";
    EXPECT_TRUE(IsAppThemed());
    EXPECT_NE(GetWindowTheme(WindowOf(form->ButtonGo)), nullptr);
}

TEST_F(Win32WidgetSetTest, LabelsSizeThemselvesToTheirCaptionInTheDesktopFont) {
    form->SetDesktopFont(true);
    // Read after the switch to the desktop font: the same font is checked against the system's
    // setting and then used for measuring.
    const vcl::TFont font = form->LabelText->Font();
    LOGFONTA desktop{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof desktop, &desktop, 0));
    EXPECT_EQ(font.Name, desktop.lfFaceName);
    EXPECT_EQ(font.Height, desktop.lfHeight);

    // The first caption is the one the description already gave and the second is longer, so the
    // size has to be right for both, not just stay at the described 40 by 13.
    for (const std::string caption : {"Text", "A much longer caption than before"}) {
        form->LabelText->SetCaption(caption);
        const SIZE expected = TextSize(caption, font);
        RECT rect;
        GetWindowRect(WindowOf(form->LabelText), &rect);
        EXPECT_EQ(rect.right - rect.left, expected.cx) << caption;
        EXPECT_EQ(rect.bottom - rect.top, expected.cy) << caption;
        // The library's own Width must agree with the real window, or later layout would work with
        // a stale value.
        EXPECT_EQ(form->LabelText->Width(), expected.cx) << caption;
    }
}

// Pixels of a label's area that are not the form's face colour.
int InkIn(HWND label) {
    // Reads the live screen, so the label must be shown and uncovered. The rectangle and the
    // device context both use screen coordinates, and no mapping is needed.
    RECT rect;
    GetWindowRect(label, &rect);
    HDC screen = GetDC(nullptr);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (GetPixel(screen, x, y) != face)
                ++ink;
    ReleaseDC(nullptr, screen);
    return ink;
}

TEST_F(Win32WidgetSetTest, NewCaptionIsOnTheScreenAfterUpdatingTheForm) {
    form->SetDesktopFont(true);
    form->Show();
    // Lets the first paint happen, since paint messages are only handed out when the queue is
    // read.
    DrainQueue();
    HWND label = WindowOf(form->LabelText);
    EXPECT_GT(InkIn(label), 0) << "the first caption is not drawn";
    form->LabelText->SetCaption("12345 files deleted");
    // The queue is not emptied after the caption changed: the new text has to appear without a
    // message loop, as when a program is busy with long work.
    UpdateWindow(window);
    EXPECT_GT(InkIn(label), 20) << "the new caption is not drawn";
}

TEST_F(Win32WidgetSetTest, ButtonClickReachesItsHandler) {
    // BM_CLICK acts like a press and release of the mouse, so the click takes the button's usual
    // way through its parent to the handler.
    SendMessageA(WindowOf(form->ButtonGo), BM_CLICK, 0, 0);
    DrainQueue();
    EXPECT_EQ(form->Clicks, 1);
    // A disabled button must ignore the same message, leaving the count at 1.
    form->ButtonGo->SetEnabled(false);
    SendMessageA(WindowOf(form->ButtonGo), BM_CLICK, 0, 0);
    DrainQueue();
    EXPECT_EQ(form->Clicks, 1);
}

TEST_F(Win32WidgetSetTest, ListBoxKeepsTheOrderAddedAndHoldsBackItsDrawing) {
    HWND list = WindowOf(form->ListBoxLines);
    vcl::TListBoxItems* items = form->ListBoxLines->Items();
    // Added against the alphabet on purpose: a sorting list box would put "alpha" first.
    items->Add("zeta");
    items->Add("alpha");
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    char line[64] = {};
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_STREQ(line, "zeta");

    form->Show();
    // A hidden window gathers no update region, so the repaint checks below mean something only
    // when the list is visible.
    ASSERT_TRUE(IsWindowVisible(list));
    // A line added while drawing goes on asks for a repaint...
    UpdateWindow(list);
    // Clears anything still due, so the next GetUpdateRect tells of the added line alone.
    ValidateRect(list, nullptr);
    items->Add("gamma");
    // With no rectangle to fill in, the call just answers whether any part waits for a repaint.
    EXPECT_TRUE(GetUpdateRect(list, nullptr, FALSE));
    // ...but not while it is held back; resuming draws at once.
    UpdateWindow(list);
    ValidateRect(list, nullptr);
    items->BeginUpdate();
    items->Add("beta");
    EXPECT_FALSE(GetUpdateRect(list, nullptr, FALSE));
    items->EndUpdate();
    // Nothing may be left waiting after EndUpdate, as the drawing has already been done.
    EXPECT_FALSE(GetUpdateRect(list, nullptr, FALSE));
    // Holding back the drawing must not hold back the line itself: "beta" counts along with the
    // other three.
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);

    items->Clear();
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

// The list box's real procedure, kept at file level because a window procedure receives no pointer
// to the test. It has to be set before RefusingListBox passes a message on.
WNDPROC ListBoxProc = nullptr;
LRESULT RefusedAnswer = LB_ERRSPACE;

// A list box that has run out of room.
LRESULT CALLBACK RefusingListBox(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only adding is refused. Everything else, LB_GETCOUNT included, reaches the real list box, so
    // the test can still count its lines.
    if (message == LB_ADDSTRING)
        return RefusedAnswer;
    return CallWindowProcA(ListBoxProc, window, message, wParam, lParam);
}

// Joins the form fixture with a parameter, so each refusal runs against a form of its own.
class RefusedLineTest : public Win32WidgetSetTest, public ::testing::WithParamInterface<LRESULT> {};

TEST_P(RefusedLineTest, ARefusedLineIsAnError) {
    HWND list = WindowOf(form->ListBoxLines);
    RefusedAnswer = GetParam();
    // SetWindowLongPtrA returns the procedure it replaces, which is both the one to forward to and
    // the one to put back.
    ListBoxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingListBox)));
    try {
        form->ListBoxLines->Items()->Add("one line too many");
        // Records the failure without leaving the test, so the real procedure is still put back
        // below.
        ADD_FAILURE() << "the refused line was taken";
    } catch (const vcl::EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Unable to insert a line");
    }
    // Put back before TearDown, so the list box is destroyed under its own procedure.
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListBoxProc));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

// A list box can refuse with either of these two negative answers, and both must end in the same
// exception.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedLineTest, ::testing::Values(LB_ERR, LB_ERRSPACE));

TEST_F(Win32WidgetSetTest, WaitCursorAnswersSetCursorQueries) {
    // Built as the system sends it: the hit-test code in the low word and the mouse message that
    // caused the query in the high word.
    const LPARAM query = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    vcl::Screen->SetCursor(vcl::crHourGlass);
    EXPECT_TRUE(SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), query));
    // Loading a system cursor gives the same shared handle each time, so handles can be compared
    // and need no freeing.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    // A control asks its parent first.
    HWND list = WindowOf(form->ListBoxLines);
    // Clears the cursor, or the check below would pass on the one set by the form's query.
    SetCursor(nullptr);
    SendMessageA(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(list), query);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));

    // Back at the default, the hourglass must not linger: the same query has to give the arrow.
    vcl::Screen->SetCursor(vcl::crDefault);
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), query);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(Win32WidgetSetTest, MinimizedBeforeShowingOnlyTheTaskbarEntryAppears) {
    vcl::Application->Minimize();
    form->Show();
    // Showing tells what the program asked for, not what is on the screen: it is true although the
    // window stays hidden while minimized.
    EXPECT_TRUE(form->Showing());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(ApplicationWindow()));

    // Sends what a click on the taskbar entry leads to. The form must appear without a second call
    // of Show.
    SendMessageA(ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(ApplicationWindow()));
    EXPECT_TRUE(IsWindowVisible(window));

    // Minimizing again covers the other order, with the form already on the screen.
    vcl::Application->Minimize();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(ApplicationWindow()));
}

TEST_F(Win32WidgetSetTest, ClosingTheMainFormPostsTheQuitMessage) {
    form->Show();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "the window goes only with the form";
    // The other messages are dispatched: a paint that is taken from the
    // queue but never handled stays due, and would be handed out for ever.
    MSG msg;
    bool quit = false;
    // PeekMessageA returns nonzero for WM_QUIT too, unlike GetMessage, so the message itself is
    // tested. WM_QUIT comes only after other posted messages, which is why they are worked through
    // first.
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        quit = msg.message == WM_QUIT;
        if (!quit)
            DispatchMessageA(&msg);
    }
    EXPECT_TRUE(quit);
}

} // namespace
