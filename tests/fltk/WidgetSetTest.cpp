// The FLTK widgetset in process, on a private Xvfb display: the list box
// that holds back its drawing during a walk and then shows every line as it
// is, labels with the underlined access letter, the tab order, clicks and
// the close box turned into posted messages, the wait cursor, the screen
// size, the placing of forms and the modal boxes.
#include "ProgramRun.h"
#include "XSession.h"
#include "XvfbServer.h"

#include "vcl/Forms.h"
#include "vcl/WidgetSet.h"
#include "FltkInspection.h"
#include "vcl/fltk/FltkWidgetSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace fltktest;
using Clock = std::chrono::steady_clock;
namespace inspect = vcl::fltk;

namespace {

// Drives one small form on the FLTK widgetset and checks it from several sides: the inspect
// functions read the widgets, an XSession reads pixels and geometry from the server, and xdotool
// sends real input. SetUp builds the form from ProbeDescription, and ShowAndWaitForDrawing shows
// it and stores the X window id that the screen reads need. Input passes through two stages,
// HandleToolkitEvents turning it into posted messages and ProcessMessages running them, and some
// tests look between the two. Waiting is done by polling with a limit, as the server works in its
// own process.
void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Red, green and blue must all lie below 0x60, so dark text counts and strong colours do not:
// 0x202020 is dark, 0xC00000 is not because of its red part.
bool IsDark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

// One server for the whole test process, started when a test first needs it.
XvfbServer& Server() {
    static XvfbServer server(1024, 768);
    // A static initialiser runs once and in order after the server's, so DISPLAY is set a single
    // time and only when the server has a display to name.
    static const bool exported = [] {
        return setenv("DISPLAY", server.Display().c_str(), 1) == 0;
    }();
    (void)exported;
    return server;
}

class TProbeForm : public vcl::TForm {
  public:
    // The names registered here tie the fields and the handler to the description, so they must
    // match its object names and its OnClick entry, and must be registered before ReadDescription
    // runs.
    explicit TProbeForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        RegisterField("LabelMarked", LabelMarked);
        RegisterField("ButtonGo", ButtonGo);
        RegisterField("ButtonStop", ButtonStop);
        RegisterField("ListBoxLines", ListBoxLines);
        RegisterHandler("GoClick", [this](vcl::TObject*) { ++goClicks; });
    }
    vcl::TLabel* LabelMarked = nullptr;
    vcl::TButton* ButtonGo = nullptr;
    vcl::TButton* ButtonStop = nullptr;
    vcl::TListBox* ListBoxLines = nullptr;
    int goClicks = 0;
};

// The tests depend on these numbers. Go covers 300 to 373 across and 130 to 155 down, so a click
// at 336, 142 hits its middle. The tab orders 0, 1, 2 belong to Stop, the list and Go, the reverse
// of the order in which they are written here.
const char* const ProbeDescription = R"(object FormProbe: TProbeForm
  Left = 40
  Top = 30
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Widgetset probe'
  ClientHeight = 200
  ClientWidth = 400
  Position = poScreenCenter
  object LabelMarked: TLabel
    Left = 8
    Top = 8
    Width = 40
    Height = 13
    Caption = 'Folder'
  end
  object ButtonGo: TButton
    Left = 300
    Top = 130
    Width = 73
    Height = 25
    Caption = '&Go'
    TabOrder = 2
    OnClick = GoClick
  end
  object ListBoxLines: TListBox
    Left = 8
    Top = 30
    Width = 280
    Height = 160
    ItemHeight = 13
    TabOrder = 1
  end
  object ButtonStop: TButton
    Left = 300
    Top = 165
    Width = 73
    Height = 25
    Caption = 'Stop'
    TabOrder = 0
  end
end
)";

class FltkWidgetSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Server() comes first because it also exports DISPLAY, which the widgetset is created
        // from.
        display = Server().Display();
        vcl::StartUp();
        auto widgetSet = vcl::CreateFltkWidgetSet();
        ASSERT_NE(widgetSet, nullptr) << "no widgetset for display " << display;
        vcl::SetWidgetSet(std::move(widgetSet));
        form = new TProbeForm(vcl::Application);
        form->ReadDescription(ProbeDescription);
    }

    void TearDown() override {
        vcl::ShutDown();
        // Some tests only look at a posted message and never dispatch it, such as the WM_CLOSE of
        // the close box. Draining the queue keeps it from the next test.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Shows the form and waits until its list box has been drawn.
    void ShowAndWaitForDrawing() {
        form->Show();
        const auto start = Clock::now();
        while (inspect::ListBoxDrawCount(form->ListBoxLines) == 0 &&
               Clock::now() - start < std::chrono::seconds(10)) {
            inspect::HandleToolkitEvents();
            Pause(5);
        }
        ASSERT_GT(inspect::ListBoxDrawCount(form->ListBoxLines), 0);
        // The id goes into a member because the ASSERT macros need a function that returns void.
        window = inspect::FormXWindow(form);
        ASSERT_NE(window, 0u);
    }

    // Handles toolkit events until a message waits in the queue.
    bool WaitForPostedMessage(MSG& msg) {
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(10)) {
            inspect::HandleToolkitEvents();
            // PM_NOREMOVE leaves the message in the queue, so a test can examine it first and then
            // let ProcessMessages dispatch that same message.
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                return true;
            Pause(5);
        }
        return false;
    }

    // Dark pixels in the list box's inner area as the screen shows it.
    long DarkPixelsInList(XSession& x) {
        // The list covers 8 to 288 across and 30 to 190 down. The area read covers 12 to 262 and
        // 34 to 184, which leaves out the frame and the strip at the right where a scroll bar
        // stands, so that dark pixels here mean text.
        const std::vector<uint32_t> pixels = x.Pixels(window, 12, 34, 250, 150);
        return std::count_if(pixels.begin(), pixels.end(), IsDark);
    }

    std::string display;
    TProbeForm* form = nullptr;
    WindowId window = 0;
};

TEST_F(FltkWidgetSetTest, ListBoxHoldsBackDrawingDuringTheWalkAndShowsAllLinesAtItsEnd) {
    ShowAndWaitForDrawing();
    XSession x(display);
    vcl::TListBoxItems* items = form->ListBoxLines->Items();
    const int drawsBefore = inspect::ListBoxDrawCount(form->ListBoxLines);

    items->BeginUpdate();
    // A thousand lines in folders of ten give 100 calls of ProcessMessages, and so 100 chances for
    // a list that is not held back to be drawn.
    for (int index = 0; index < 1000; ++index) {
        items->Add("/srv/logs/folder" + std::to_string(index / 10) + "/trace" +
                   std::to_string(index) + ".log");
        // The walk lets the application handle its messages once per folder.
        if (index % 10 == 9)
            vcl::Application->ProcessMessages();
    }
    items->Add("More files deleted than listed");
    vcl::Application->ProcessMessages();
    inspect::HandleToolkitEvents();

    EXPECT_EQ(items->Count(), 1001);
    EXPECT_EQ(inspect::ListBoxDrawCount(form->ListBoxLines), drawsBefore)
        << "the list was drawn during the walk";
    // The items already count 1001 while the widget still holds none: lines added during the
    // update wait outside the widget.
    EXPECT_EQ(inspect::ListBoxShownCount(form->ListBoxLines), 0);
    EXPECT_EQ(DarkPixelsInList(x), 0) << "lines reached the screen during the walk";

    // Resuming draws at once, with no further event handling.
    items->EndUpdate();
    // Exactly one drawing more: a redraw for each line would add a thousand or so.
    EXPECT_EQ(inspect::ListBoxDrawCount(form->ListBoxLines), drawsBefore + 1);
    ASSERT_EQ(inspect::ListBoxShownCount(form->ListBoxLines), 1001);
    for (int index = 0; index < 1001; ++index)
        ASSERT_EQ(inspect::ListBoxShownLine(form->ListBoxLines, index), items->Strings(index));
    const std::vector<std::string> drawn = inspect::ListBoxLastDrawnLines(form->ListBoxLines);
    // Only the lines in view are drawn. At 13 pixels each about twelve fit into the height of 160,
    // so ten is a cautious lower bound. Comparing them from index 0 also shows that the list still
    // stands at its top.
    ASSERT_GE(drawn.size(), 10u);
    for (std::size_t index = 0; index < drawn.size(); ++index)
        EXPECT_EQ(drawn[index], items->Strings(static_cast<int>(index)));
    EXPECT_GT(DarkPixelsInList(x), 100) << "the lines are not on the screen";
}

TEST_F(FltkWidgetSetTest, DuringTheWalkButtonsReactAndTheWindowRepaints) {
    ShowAndWaitForDrawing();
    XSession x(display);
    const inspect::TShownBounds label = inspect::ShownBounds(form->LabelMarked);
    // The label's picture from before the caption changes, to be compared with later ones.
    const std::vector<uint32_t> before = x.Pixels(window, label.left, label.top, 80, 16);

    vcl::TListBoxItems* items = form->ListBoxLines->Items();
    items->BeginUpdate();
    items->Add("/srv/logs/first.log");
    form->LabelMarked->SetCaption("Deleting");
    ASSERT_EQ(RunTool(display,
                      "xdotool mousemove --window " + std::to_string(window) + " 336 142 click 1"),
              0);
    // What the walk does at each folder, until the click has come through.
    const auto start = Clock::now();
    while (form->goClicks == 0 && Clock::now() - start < std::chrono::seconds(10)) {
        vcl::Application->ProcessMessages();
        Pause(5);
    }
    EXPECT_EQ(form->goClicks, 1);
    // One more round, because the loop may have ended in the very round that ran the click, before
    // the label was repainted.
    vcl::Application->ProcessMessages();
    // Nothing but that handling draws here; give the server a moment.
    bool repainted = false;
    // Up to 100 looks with 10 milliseconds between them, so about a second or more before the test
    // gives up.
    for (int tries = 0; tries < 100 && !repainted; ++tries) {
        repainted = x.Pixels(window, label.left, label.top, 80, 16) != before;
        Pause(10);
    }
    EXPECT_TRUE(repainted) << "the label was not repainted during the walk";
    EXPECT_EQ(DarkPixelsInList(x), 0) << "the held-back list was drawn";
    items->EndUpdate();
    // A single short line is on the screen here, hence a much lower bound than the 100 used for a
    // full list.
    EXPECT_GT(DarkPixelsInList(x), 10);
}

TEST_F(FltkWidgetSetTest, ListShowsPathsExactlyAsTheyAre) {
    // Texts FLTK's browser would otherwise read as formatting or columns.
    const std::vector<std::string> lines = {"@b/srv/bold.log",    "@C1/srv/red.log",
                                            "@./srv/dot.log",     "/srv/R&D/a&&b.log",
                                            "/srv/tab\there.log", "@@",
                                            "/srv/plain.log"};
    // The lines are added before the form is shown, so the widget's first drawing already has to
    // treat them as plain text.
    for (const std::string& line : lines)
        form->ListBoxLines->Items()->Add(line);
    ShowAndWaitForDrawing();
    // Seven lines of 13 pixels fit into the list without scrolling, so one drawing covers them all
    // and the two vectors can be compared whole.
    EXPECT_EQ(inspect::ListBoxLastDrawnLines(form->ListBoxLines), lines);
    // "@C1" would paint its line red.
    XSession x(display);
    const std::vector<uint32_t> pixels = x.Pixels(window, 12, 34, 250, 150);
    // Counts pixels with strong red and little green and blue: 0xFF0000 counts, black text does
    // not.
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(),
                            [](uint32_t pixel) {
                                return (pixel >> 16) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x60 &&
                                       (pixel & 0xFF) < 0x60;
                            }),
              0);
    // Without this, the absence of red could simply come from an empty list.
    EXPECT_GT(DarkPixelsInList(x), 100);
}

struct CaptionCase {
    const char* caption;
    const char* shown;
    // Index of the underlined letter in the shown text, counted after the marks are taken out; -1
    // for none.
    int underline;
};

void PrintTo(const CaptionCase& captionCase, std::ostream* out) {
    *out << '"' << captionCase.caption << '"';
}

class FltkLabelCaptionTest : public FltkWidgetSetTest,
                             public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(FltkLabelCaptionTest, SingleAmpersandMarksTheNextLetter) {
    ShowAndWaitForDrawing();
    form->LabelMarked->SetCaption(GetParam().caption);
    const vcl::TAccessText shown = inspect::ShownCaption(form->LabelMarked);
    EXPECT_EQ(shown.text, GetParam().shown);
    EXPECT_EQ(shown.underline, GetParam().underline);
}

// In "a&&&b" the first two ampersands become one literal one and the third marks b, which is index
// 2 of "a&b". In "x&y&z" both marks go and the last one counts. A mark at the very end has no
// letter to underline and just disappears. In the folder caption the ampersand of "R&D" is taken
// as a mark as well, leaving "RD" with D at index 25.
INSTANTIATE_TEST_SUITE_P(
    Captions, FltkLabelCaptionTest,
    ::testing::Values(CaptionCase{"Folder", "Folder", -1}, CaptionCase{"&Folder", "Folder", 0},
                      CaptionCase{"Fol&der", "Folder", 3}, CaptionCase{"R&&D", "R&D", -1},
                      CaptionCase{"a&&&b", "a&b", 2}, CaptionCase{"x&y&z", "xyz", 2},
                      CaptionCase{"end&", "end", -1},
                      CaptionCase{"Delete files in:   /srv/R&D/   matching",
                                  "Delete files in:   /srv/RD/   matching", 25}));

TEST_F(FltkWidgetSetTest, MarkedLetterIsUnderlinedOnTheScreen) {
    ShowAndWaitForDrawing();
    XSession x(display);
    const inspect::TShownBounds bounds = inspect::ShownBounds(form->LabelMarked);
    // Sets a caption and then goes through toolkit events, posted messages and UpdateWindow before
    // reading the screen, so that no earlier picture is taken for the new one.
    auto capture = [&](const char* caption) {
        form->LabelMarked->SetCaption(caption);
        inspect::HandleToolkitEvents();
        vcl::Application->ProcessMessages();
        UpdateWindow(form->WindowHandle());
        return x.Pixels(window, bounds.left, bounds.top, 120, 16);
    };
    // All three captions show the same word, so the pictures can differ only through the mark.
    const std::vector<uint32_t> plain = capture("Folder");
    const std::vector<uint32_t> marked = capture("&Folder");
    const std::vector<uint32_t> markedLater = capture("Fol&der");
    ASSERT_EQ(plain.size(), marked.size());

    // The marked caption differs from the plain one only in one pixel row,
    // the underline, and only under the first letter.
    auto differences = [&](const std::vector<uint32_t>& other, int& firstColumn, int& lastColumn) {
        std::vector<int> rows;
        // Start values beyond any real column, so the first difference replaces both. When nothing
        // differs, the rows come back empty and lastColumn stays -1.
        firstColumn = 1 << 30;
        lastColumn = -1;
        for (std::size_t index = 0; index < plain.size(); ++index) {
            if (plain[index] == other[index])
                continue;
            // The pixels lie row after row, 120 to a row: index 1325 is row 11, column 5.
            const int row = static_cast<int>(index / 120), column = static_cast<int>(index % 120);
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
        return rows;
    };
    int first = 0, last = 0;
    const std::vector<int> rows = differences(marked, first, last);
    ASSERT_EQ(rows.size(), 1u) << "the marked caption is drawn differently, not just underlined";
    EXPECT_GE(rows.front(), 9) << "the underline lies in the text, not under it";
    // The F stands at the label's left edge, so its underline has to begin in column 0 or 1, be at
    // least four pixels wide and end by column 12.
    EXPECT_LE(first, 1);
    EXPECT_GE(last - first + 1, 4);
    EXPECT_LE(last, 12) << "more than the first letter is underlined";

    int laterFirst = 0, laterLast = 0;
    const std::vector<int> laterRows = differences(markedLater, laterFirst, laterLast);
    ASSERT_EQ(laterRows, rows);
    // The d is the fourth letter, so its underline, in the same row, has to begin to the right of
    // where the one under F ended.
    EXPECT_GT(laterFirst, last) << "the underline does not move with the mark";
}

TEST_F(FltkWidgetSetTest, LabelSizesItselfToItsCaption) {
    ShowAndWaitForDrawing();
    // Measured from the widget, not taken from the description's Width, and used as the yardstick
    // for both the longer and the shorter caption.
    const int designed = inspect::ShownBounds(form->LabelMarked).width;
    form->LabelMarked->SetCaption("Delete files in:   /srv/a/rather/long/folder/   matching");
    const int longer = inspect::ShownBounds(form->LabelMarked).width;
    EXPECT_GT(longer, 3 * designed);
    form->LabelMarked->SetCaption("F");
    EXPECT_LT(inspect::ShownBounds(form->LabelMarked).width, designed);
}

TEST_F(FltkWidgetSetTest, KeyboardFocusFollowsTheTabOrder) {
    ShowAndWaitForDrawing();
    std::vector<vcl::TControl*> focusable;
    // FocusOrder also returns labels that have a widget. They take no keyboard focus, so they are
    // left out of the comparison.
    for (vcl::TControl* control : inspect::FocusOrder(form))
        if (dynamic_cast<vcl::TLabel*>(control) == nullptr)
            focusable.push_back(control);
    const std::vector<vcl::TControl*> expected = {form->ButtonStop, form->ListBoxLines,
                                                  form->ButtonGo};
    EXPECT_EQ(focusable, expected);
}

TEST_F(FltkWidgetSetTest, ButtonClickIsPostedAndRunByTheDispatch) {
    ShowAndWaitForDrawing();
    // A real click at the middle of the Go button.
    ASSERT_EQ(RunTool(display,
                      "xdotool mousemove --window " + std::to_string(window) + " 336 142 click 1"),
              0);
    MSG msg{};
    ASSERT_TRUE(WaitForPostedMessage(msg));
    // The message has been peeked at but not dispatched, so a count of 0 shows that the click was
    // only posted.
    EXPECT_EQ(form->goClicks, 0) << "the toolkit ran the handler itself";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_COMMAND));
    // As with a Windows button, the high word of wParam holds the notification code and lParam the
    // button's handle.
    EXPECT_EQ(HIWORD(msg.wParam), BN_CLICKED);
    EXPECT_EQ(msg.hwnd, form->WindowHandle());
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(form->ButtonGo->Handle()));
    // Dispatches the message that the peek left in the queue, and only now may the handler run.
    vcl::Application->ProcessMessages();
    EXPECT_EQ(form->goClicks, 1);
}

TEST_F(FltkWidgetSetTest, AccessKeyClicksTheButton) {
    ShowAndWaitForDrawing();
    ASSERT_EQ(
        RunTool(display, "xdotool windowfocus --sync " + std::to_string(window) + " key alt+g"), 0);
    MSG msg{};
    ASSERT_TRUE(WaitForPostedMessage(msg));
    vcl::Application->ProcessMessages();
    EXPECT_EQ(form->goClicks, 1);
}

TEST_F(FltkWidgetSetTest, CloseBoxPostsCloseToTheForm) {
    ShowAndWaitForDrawing();
    XSession x(display);
    x.SendCloseRequest(window);
    MSG msg{};
    ASSERT_TRUE(WaitForPostedMessage(msg));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, form->WindowHandle());
}

TEST_F(FltkWidgetSetTest, WaitCursorFollowsTheScreenCursor) {
    ShowAndWaitForDrawing();
    EXPECT_FALSE(inspect::FormShowsWaitCursor(form));
    vcl::Screen->SetCursor(vcl::crHourGlass);
    // No events are handled between the change and this check, so SetCursor itself has to pass the
    // cursor on to the window.
    EXPECT_TRUE(inspect::FormShowsWaitCursor(form));
    vcl::Screen->SetCursor(vcl::crDefault);
    EXPECT_FALSE(inspect::FormShowsWaitCursor(form));
}

TEST_F(FltkWidgetSetTest, ScreenSizeIsTheDisplays) {
    EXPECT_EQ(vcl::Screen->Width(), 1024);
    EXPECT_EQ(vcl::Screen->Height(), 768);
}

TEST_F(FltkWidgetSetTest, CentredFormTellsWhereItWent) {
    ShowAndWaitForDrawing();
    XSession x(display);
    const WindowGeometry geometry = x.Geometry(window);
    // The form is 400 by 200, which puts it at 312, 284. The Left and Top of the description give
    // way to poScreenCenter.
    EXPECT_EQ(geometry.x, (1024 - 400) / 2);
    EXPECT_EQ(geometry.y, (768 - 200) / 2);
    EXPECT_EQ(geometry.width, 400);
    EXPECT_EQ(geometry.height, 200);
    // The form's own properties must hold the place the window really took, not the 40 and 30 they
    // were read with.
    EXPECT_EQ(form->Left(), geometry.x);
    EXPECT_EQ(form->Top(), geometry.y);
}

TEST_F(FltkWidgetSetTest, MinimizedBeforeShowingShowsAsAnIcon) {
    // With poScreenCenter the form would be centred and the Top set next would be lost; poDefault
    // lets it stand together with the Left of 40.
    form->SetPosition(vcl::TPosition::poDefault);
    // Rows run from 0 to 767, so a Top of 768 lies just below the screen.
    form->SetTop(vcl::Screen->Height());
    vcl::Application->Minimize();
    form->Show();
    // ShowAndWaitForDrawing is not used here, since it waits for the list to be drawn, and a
    // window shown as an icon need not draw it.
    inspect::HandleToolkitEvents();
    window = inspect::FormXWindow(form);
    ASSERT_NE(window, 0u);
    XSession x(display);
    EXPECT_TRUE(x.InitialStateIconic(window));
    EXPECT_EQ(x.Geometry(window).y, 768);
    EXPECT_EQ(x.Geometry(window).x, 40);
}

// Watches for a box from a second connection, notes what it saw and closes it.
struct BoxWatcher {
    std::string display, title;
    WindowGeometry geometry;
    std::vector<std::string> type;
    bool found = false;
    std::thread thread;

    void Start() {
        // The box keeps the test's own thread busy until it is closed, so a second thread has to
        // find, measure and close it.
        thread = std::thread([this] {
            XSession x(display);
            const WindowId box = x.WaitForWindow(title, 20);
            if (box == 0)
                return;
            found = true;
            // Gives the box a moment to settle at its final place and size before it is measured.
            Pause(200);
            geometry = x.Geometry(box);
            type = x.AtomListSoon(box, "_NET_WM_WINDOW_TYPE");
            // This comes last because it ends the box; without it the call that opened the box
            // would not return and Join would not be reached.
            x.SendCloseRequest(box);
        });
    }
    // The thread writes the fields without a lock, so they may be read only after this call.
    void Join() { thread.join(); }
};

struct BoxCase {
    const char* name;
    bool error;
};

void PrintTo(const BoxCase& boxCase, std::ostream* out) {
    *out << boxCase.name;
}

class FltkModalBoxTest : public FltkWidgetSetTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(FltkModalBoxTest, CentredDialogCaptionedWithTheTitleUntilClosed) {
    vcl::Application->SetTitle("Probe title");
    BoxWatcher watcher;
    watcher.display = display;
    watcher.title = "Probe title";
    // The watcher must be running before the box opens, because the call below returns only after
    // the box is closed.
    watcher.Start();
    if (GetParam().error)
        vcl::Application->ShowException(vcl::Exception("Invalid argument to date encode."));
    else
        vcl::Application->MessageBox("Line one\r\nLine two with @ and & as they are");
    watcher.Join();
    ASSERT_TRUE(watcher.found) << "no box captioned with the title";
    EXPECT_TRUE(watcher.geometry.viewable);
    EXPECT_GT(watcher.geometry.width, 100);
    // The size depends on the text, so the expected place is worked out from the measured size: a
    // box 300 wide would stand at 362.
    EXPECT_EQ(watcher.geometry.x, (1024 - watcher.geometry.width) / 2);
    EXPECT_EQ(watcher.geometry.y, (768 - watcher.geometry.height) / 2);
    EXPECT_EQ(watcher.type, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
}

INSTANTIATE_TEST_SUITE_P(Boxes, FltkModalBoxTest,
                         ::testing::Values(BoxCase{"Message", false}, BoxCase{"Error", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
