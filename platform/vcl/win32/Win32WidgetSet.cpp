// The Win32 widgetset: forms are real top-level windows, labels, buttons and
// list boxes are the system's STATIC, BUTTON and LISTBOX controls. An
// invisible application window carries the title and the taskbar entry and
// owns the forms, so minimizing the application hides them behind that entry.
#include "Win32WidgetSet.h"

#include "Win32Controls.h"
#include "Win32Dialogs.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace vcl {

namespace {

using win32::AsWindow;
using win32::FormStyle;
using win32::ToColorRef;

// Carries the class library's calls to system windows and brings the system's messages back to the
// forms. Initialize registers the window classes and makes the application window, which must
// exist before any form because it owns them; CreateForm calls it when needed. A window is kept as
// the handle of its form or control, and calls for one without a handle send nothing. The window
// procedures find the form in the window's user data and the widgetset in Current. Fonts and
// brushes are shared and live until Finalize.
constexpr char FormClassName[] = "SnipwoodForm";
constexpr char ApplicationClassName[] = "SnipwoodApplication";

class Win32WidgetSet;
// Window procedures have no other way back to the widgetset.
Win32WidgetSet* Current = nullptr;

// Whether the program was asked to start with its window minimized (as
// "start /min" or a shortcut set to run minimized do).
bool StartedMinimized(WORD& showCommand) {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    // Without this flag wShowWindow carries no meaning.
    if (!(info.dwFlags & STARTF_USESHOWWINDOW))
        return false;
    // Other commands, hidden or maximized ones included, count as a normal start and leave
    // showCommand at the caller's default.
    switch (info.wShowWindow) {
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        showCommand = info.wShowWindow;
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The instance made last is the one the window procedures use. It owns the application window, the
// cached fonts and the cached brushes; the windows of forms and controls are reached through their
// handles.
class Win32WidgetSet : public TWidgetSet {
  public:
    Win32WidgetSet() { Current = this; }
    ~Win32WidgetSet() override;
    const char* Name() const override { return "win32"; }

    void Initialize() override;
    void Finalize() override;

    void CreateForm(TForm* form) override;
    void CreateControl(TControl* control) override;
    void DestroyControl(TControl* control) override;
    void DestroyForm(TForm* form) override;

    void BoundsChanged(TControl* control) override;
    void CaptionChanged(TControl* control) override;
    void EnabledChanged(TControl* control) override;
    void FontChanged(TControl* control) override { ApplyFont(control); }

    void ShowForm(TForm* form) override;
    void HideForm(TForm* form) override;

    bool ListBoxAdd(TListBox* box, const std::string& line) override;
    void ListBoxClear(TListBox* box) override;
    void ListBoxSetRedraw(TListBox* box, bool redraw) override;

    void SetCursor(TCursor cursor) override;
    void SetTitle(const std::string& title) override;
    void Minimize() override;
    TFont DesktopFont() override;

    void MessageBox(const std::string& caption, const std::string& text) override;
    void ErrorBox(const std::string& caption, const std::string& text) override;

    // Messages of the application window that concern the forms.
    bool ApplicationMessage(UINT message, WPARAM wParam, LRESULT& result);

    // While this holds, the form's WM_SETCURSOR handling overrides the cursor each window would
    // choose.
    bool WaitCursorOn() const { return FCursor != crDefault; }
    HCURSOR CurrentCursor() const { return CursorHandle(FCursor); }
    // The brush stays with the widgetset or the system, so a caller must not delete it.
    HBRUSH Brush(TColor color);

  private:
    static HCURSOR CursorHandle(TCursor cursor);
    void Restore();
    HFONT FontHandle(const TFont& font);
    void ApplyFont(TControl* control);
    // A label is as large as its text in its font.
    void AutoSize(TLabel* label);
    void Place(TForm* form);
    // The form's Left and Top follow where the window really is.
    void SyncPosition(TForm* form);

    HINSTANCE FInstance = nullptr;
    HWND FApplicationWindow = nullptr;
    // Compared with the application's title in CreateForm, to catch one that was set after the
    // application window was made.
    std::string FTitle;
    // Set when the main form is first shown, even if it starts minimized, and not reset. Until
    // then Minimize leaves the application window alone.
    bool FApplicationShown = false;
    // True from Minimize, or a minimized start, until Restore; meanwhile ShowForm keeps the main
    // form off the screen.
    bool FMinimized = false;
    bool FStartMinimized = false;
    WORD FStartShowCommand = SW_SHOWMINNOACTIVE;
    // True while a window's real place or size is being written into its object. BoundsChanged
    // then returns at once, so the window is not moved in answer to its own position.
    bool FSyncing = false;
    TCursor FCursor = crDefault;
    // Keyed by name, height, charset and style. Colour is left out because it is no part of a GDI
    // font; it is set when a label is painted.
    std::map<std::tuple<std::string, int, int, unsigned>, HFONT> FFonts;
    // Plain colours only, since the system owns the brushes of its own colours.
    std::map<uint32_t, HBRUSH> FBrushes;
};

Win32WidgetSet::~Win32WidgetSet() {
    // Harmless after an earlier Finalize, which leaves null handles and empty maps behind. Current
    // must still be set here, because destroying windows sends messages to their procedures.
    Finalize();
    if (Current == this)
        Current = nullptr;
}

void Win32WidgetSet::Initialize() {
    // A second call changes nothing, so CreateForm can call this whenever the window is lacking.
    if (FApplicationWindow)
        return;
    FInstance = GetModuleHandleA(nullptr);
    // The program's own icon, resource 1, is preferred over the system's standard one.
    HICON icon = LoadIconA(FInstance, MAKEINTRESOURCEA(1));
    if (!icon)
        icon = LoadIconA(nullptr, IDI_APPLICATION);

    // No background brush is given, as WM_ERASEBKGND fills the window with the colour of its form.
    WNDCLASSA formClass{};
    formClass.style = CS_DBLCLKS;
    formClass.lpfnWndProc = FormWindowProc;
    formClass.hInstance = FInstance;
    formClass.hIcon = icon;
    formClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    formClass.lpszClassName = FormClassName;
    RegisterClassA(&formClass);

    WNDCLASSA applicationClass{};
    applicationClass.lpfnWndProc = ApplicationWindowProc;
    applicationClass.hInstance = FInstance;
    applicationClass.hIcon = icon;
    applicationClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    applicationClass.lpszClassName = ApplicationClassName;
    RegisterClassA(&applicationClass);

    // Has to be known before the first ShowForm, which decides from it whether the main form
    // appears.
    FStartMinimized = StartedMinimized(FStartShowCommand);
    if (Application)
        FTitle = Application->Title();
    // No size of its own: only its taskbar entry is ever seen.
    FApplicationWindow =
        CreateWindowExA(0, ApplicationClassName, FTitle.c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, FInstance, nullptr);
}

void Win32WidgetSet::Finalize() {
    // Owned form windows go with their owner. This comes first because controls may still be using
    // the fonts, and a class cannot be unregistered while a window of it exists.
    if (FApplicationWindow && IsWindow(FApplicationWindow))
        DestroyWindow(FApplicationWindow);
    FApplicationWindow = nullptr;
    // The stock font may be among these as a fallback; DeleteObject does no harm to stock objects.
    for (auto& entry : FFonts)
        DeleteObject(entry.second);
    FFonts.clear();
    for (auto& entry : FBrushes)
        DeleteObject(entry.second);
    FBrushes.clear();
    if (FInstance) {
        UnregisterClassA(FormClassName, FInstance);
        UnregisterClassA(ApplicationClassName, FInstance);
        FInstance = nullptr;
    }
}

void Win32WidgetSet::CreateForm(TForm* form) {
    if (!FApplicationWindow)
        Initialize();
    // The widgetset may have come before the application object.
    if (Application && Application->Title() != FTitle)
        SetTitle(Application->Title());
    const FormStyle fs = win32::StyleOf(form);
    const SIZE size = win32::OuterSize(form, fs);
    int x = form->Left(), y = form->Top();
    // The same two positions for which StyleOf chooses the overlapped style, without which
    // CW_USEDEFAULT would not place the window.
    if (form->Position() == TPosition::poDefault || form->Position() == TPosition::poDefaultPosOnly)
        x = y = CW_USEDEFAULT;
    // The form travels as the creation parameter, so FormWindowProc can attach it at WM_NCCREATE,
    // before this call returns and the handle is set.
    HWND window =
        CreateWindowExA(fs.exStyle, FormClassName, form->Caption().c_str(), fs.style, x, y, size.cx,
                        size.cy, FApplicationWindow, nullptr, FInstance, form);
    // On failure the form stays without a handle, and later calls for it or its controls do
    // nothing.
    if (!window)
        return;
    form->SetHandle(window);
    form->SetWindowHandle(window);
    ApplyFont(form);
    // Brings the place the system chose for CW_USEDEFAULT into Left and Top.
    SyncPosition(form);
}

void Win32WidgetSet::CreateControl(TControl* control) {
    TForm* form = control->ParentForm();
    // A control needs the form's window as its parent, so the form has to be created first.
    if (!form || !form->Handle())
        return;
    const auto& controls = form->Controls();
    const auto position = std::find(controls.begin(), controls.end(), control);
    // The id is the index in the form's list plus one: the first control gets 1, the third 3, and
    // 0 is not used.
    const auto id = static_cast<UINT_PTR>(position - controls.begin() + 1);
    HWND window = win32::CreateControlWindow(control, AsWindow(form->Handle()), id, FInstance);
    if (!window)
        return;
    control->SetHandle(window);
    // Needs the handle just set, and also fits a label to its text.
    ApplyFont(control);
    // A new child window does not land at its place in the tab order by itself, so the whole order
    // is laid again after each one.
    win32::StackInTabOrder(form);
}

void Win32WidgetSet::DestroyControl(TControl* control) {
    HWND window = AsWindow(control->Handle());
    // Cleared before the window goes, so that messages sent during its destruction no longer find
    // this control through ControlOf.
    control->SetHandle(nullptr);
    if (window && IsWindow(window))
        DestroyWindow(window);
}

void Win32WidgetSet::DestroyForm(TForm* form) {
    HWND window = AsWindow(form->Handle());
    // The children go with the window.
    for (TControl* control : form->Controls())
        control->SetHandle(nullptr);
    form->SetHandle(nullptr);
    form->SetWindowHandle(nullptr);
    if (window && IsWindow(window)) {
        // With the user data at 0, the messages sent by DestroyWindow get default handling and do
        // not reach the form, which may itself be going away.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

void Win32WidgetSet::BoundsChanged(TControl* control) {
    HWND window = AsWindow(control->Handle());
    if (!window || FSyncing)
        return;
    // Only the position is passed on for a form. Its window includes the frame and keeps the size
    // that OuterSize worked out.
    if (auto* form = dynamic_cast<TForm*>(control)) {
        SetWindowPos(window, nullptr, form->Left(), form->Top(), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    SetWindowPos(window, nullptr, control->Left(), control->Top(), control->Width(),
                 control->Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WidgetSet::CaptionChanged(TControl* control) {
    HWND window = AsWindow(control->Handle());
    if (!window)
        return;
    SetWindowTextA(window, control->Caption().c_str());
    if (auto* label = dynamic_cast<TLabel*>(control)) {
        // Comes before the areas are invalidated, so that the rectangle read below already has the
        // new size.
        AutoSize(label);
        // The form repaints its labels with its own pending areas, so
        // that UpdateWindow on the form shows a new caption at once.
        InvalidateRect(window, nullptr, TRUE);
        HWND parent = GetParent(window);
        RECT rect;
        GetWindowRect(window, &rect);
        // Two points, the corners of the rectangle, go from screen to parent coordinates: with the
        // parent's client area at 100, 200, a label at 110, 230 comes to 10, 30.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        InvalidateRect(parent, &rect, TRUE);
    }
}

void Win32WidgetSet::EnabledChanged(TControl* control) {
    if (HWND window = AsWindow(control->Handle()))
        EnableWindow(window, control->Enabled() ? TRUE : FALSE);
}

void Win32WidgetSet::ShowForm(TForm* form) {
    HWND window = AsWindow(form->Handle());
    if (!window)
        return;
    // Placed while still hidden on the first showing, so the window does not appear in one spot
    // and jump to another.
    Place(form);
    // The taskbar entry and the minimized state concern the main form alone; another form is shown
    // directly.
    if (Application && form == Application->MainForm()) {
        if (!FApplicationShown) {
            FApplicationShown = true;
            // A minimized start takes effect once, at the first showing. After Restore the main
            // form is shown normally.
            if (FStartMinimized)
                FMinimized = true;
        }
        if (FMinimized) {
            // The window stays behind the taskbar entry until restored;
            // everything else, the form's timers included, goes on.
            if (!IsIconic(FApplicationWindow))
                ShowWindow(FApplicationWindow, FStartMinimized ? FStartShowCommand : SW_MINIMIZE);
            return;
        }
        // Brings up the taskbar entry without taking the activation, which is meant for the form
        // below.
        ShowWindow(FApplicationWindow, SW_SHOWNOACTIVATE);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    // Paints now instead of when the message loop next runs, so the form is drawn even if the
    // program goes on working.
    UpdateWindow(window);
}

void Win32WidgetSet::HideForm(TForm* form) {
    if (HWND window = AsWindow(form->Handle()))
        ShowWindow(window, SW_HIDE);
}

bool Win32WidgetSet::ListBoxAdd(TListBox* box, const std::string& line) {
    // A list without a window is no failure: CreateControlWindow loads the lines from Items()
    // later.
    HWND window = AsWindow(box->Handle());
    if (!window)
        return true;
    const LRESULT index =
        SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // Both error codes are negative, whereas a successful add returns the index of the line, 0 or
    // more.
    return index != LB_ERR && index != LB_ERRSPACE;
}

void Win32WidgetSet::ListBoxClear(TListBox* box) {
    if (HWND window = AsWindow(box->Handle()))
        SendMessageA(window, LB_RESETCONTENT, 0, 0);
}

void Win32WidgetSet::ListBoxSetRedraw(TListBox* box, bool redraw) {
    HWND window = AsWindow(box->Handle());
    if (!window)
        return;
    // Calls are not counted: a single true turns drawing on again, however many times it was
    // turned off.
    SendMessageA(window, WM_SETREDRAW, redraw ? TRUE : FALSE, 0);
    if (redraw) {
        // Lines changed while drawing was off were not painted, so the whole list is drawn anew.
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
}

void Win32WidgetSet::SetCursor(TCursor cursor) {
    // Stored before anything is sent, because the WM_SETCURSOR handling in FormMessage reads it.
    FCursor = cursor;
    if (cursor != crDefault) {
        ::SetCursor(CursorHandle(cursor));
        return;
    }
    // Let the window under the mouse choose its own cursor again.
    POINT point;
    if (!GetCursorPos(&point))
        return;
    HWND window = WindowFromPoint(point);
    // Windows of other threads are left out; sending to one would wait until that thread answers.
    if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        // WM_SETCURSOR expects the part of the window under the mouse in its low word, which only
        // the window can tell, and the mouse message in its high word.
        const LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

void Win32WidgetSet::SetTitle(const std::string& title) {
    FTitle = title;
    if (FApplicationWindow)
        SetWindowTextA(FApplicationWindow, title.c_str());
}

void Win32WidgetSet::Minimize() {
    // Set even without an application window, so a main form shown later stays behind its taskbar
    // entry.
    FMinimized = true;
    if (!FApplicationWindow)
        return;
    // The main form's window is hidden separately here, and Restore has to show it again itself.
    if (Application && Application->MainForm())
        if (HWND main = AsWindow(Application->MainForm()->Handle()))
            if (IsWindowVisible(main))
                ShowWindow(main, SW_HIDE);
    // Before the main form is first shown there is nothing on screen
    // yet; showing it will then bring up only the taskbar entry.
    if (FApplicationShown)
        ShowWindow(FApplicationWindow, SW_MINIMIZE);
}

TFont Win32WidgetSet::DesktopFont() {
    // The font of the desktop's icon titles is tried first, then the stock system font; if neither
    // can be read, the class library's default font is returned.
    LOGFONTA lf{};
    if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0))
        return win32::FromLogFont(lf);
    if (GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf))
        return win32::FromLogFont(lf);
    return TFont{};
}

void Win32WidgetSet::MessageBox(const std::string& caption, const std::string& text) {
    win32::ShowModalBox(caption, text, win32::BoxIcon::Plain);
}

void Win32WidgetSet::ErrorBox(const std::string& caption, const std::string& text) {
    win32::ShowModalBox(caption, text, win32::BoxIcon::Error);
}

// True means the message is finished and `result` is the answer; false passes it on to
// DefWindowProc.
bool Win32WidgetSet::ApplicationMessage(UINT message, WPARAM wParam, LRESULT& result) {
    switch (message) {
    case WM_CLOSE:
        // Closing the taskbar entry closes the main form.
        if (Application && Application->MainForm())
            Application->MainForm()->HandleMessage(WM_CLOSE, 0, 0, result);
        // Answered here even without a main form, since the default handling would destroy the
        // application window and every form it owns.
        result = 0;
        return true;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off: 0xF122
        // becomes 0xF120, SC_RESTORE.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            result = 0;
            return true;
        case SC_RESTORE:
            Restore();
            result = 0;
            return true;
        }
        return false;
    // The application window has no area to work in, so activation moves on to the main form if
    // that is visible.
    case WM_SETFOCUS:
        if (Application && Application->MainForm())
            if (HWND main = AsWindow(Application->MainForm()->Handle()))
                if (IsWindowVisible(main))
                    SetActiveWindow(main);
        return false;
    }
    return false;
}

HBRUSH Win32WidgetSet::Brush(TColor color) {
    const uint32_t value = static_cast<uint32_t>(color);
    // The brush belongs to the system and must not be deleted, so it stays out of FBrushes, which
    // Finalize empties with DeleteObject.
    if ((value & 0xFF000000u) == 0xFF000000u)
        return GetSysColorBrush(static_cast<int>(value & 0xFF));
    auto found = FBrushes.find(value);
    if (found != FBrushes.end())
        return found->second;
    HBRUSH brush = CreateSolidBrush(ToColorRef(color));
    FBrushes[value] = brush;
    return brush;
}

HCURSOR Win32WidgetSet::CursorHandle(TCursor cursor) {
    // Anything but the hourglass gets the arrow. These are shared system cursors that need no
    // freeing.
    switch (cursor) {
    case crHourGlass:
        return LoadCursorA(nullptr, IDC_WAIT);
    default:
        return LoadCursorA(nullptr, IDC_ARROW);
    }
}

void Win32WidgetSet::Restore() {
    // Cleared first, so that a ShowForm call arriving from here on is no longer held back.
    FMinimized = false;
    ShowWindow(FApplicationWindow, SW_RESTORE);
    if (Application && Application->MainForm()) {
        TForm* form = Application->MainForm();
        // Showing() is asked instead of IsWindowVisible because Minimize has hidden the window
        // itself. A form that is not showing stays hidden.
        if (HWND main = AsWindow(form->Handle()); main && form->Showing()) {
            ShowWindow(main, SW_SHOWNORMAL);
            SetForegroundWindow(main);
        }
    }
}

HFONT Win32WidgetSet::FontHandle(const TFont& font) {
    // Controls with equal fonts share one handle, which must therefore not be deleted when one of
    // them changes its font.
    const auto key = std::make_tuple(font.Name, font.Height, font.Charset, font.Style);
    auto found = FFonts.find(key);
    if (found != FFonts.end())
        return found->second;
    const LOGFONTA lf = win32::ToLogFont(font);
    HFONT handle = CreateFontIndirectA(&lf);
    if (!handle)
        handle = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // The fallback is stored as well, so a font that could not be made is not tried again at each
    // use.
    FFonts[key] = handle;
    return handle;
}

void Win32WidgetSet::ApplyFont(TControl* control) {
    HWND window = AsWindow(control->Handle());
    if (!window)
        return;
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(control->Font())), TRUE);
    if (auto* label = dynamic_cast<TLabel*>(control))
        AutoSize(label);
}

void Win32WidgetSet::AutoSize(TLabel* label) {
    HWND window = AsWindow(label->Handle());
    // An empty caption leaves the label at its last size instead of shrinking it to nothing.
    if (!window || label->Caption().empty())
        return;
    const SIZE extent = win32::CaptionExtent(window, FontHandle(label->Font()), label->Caption());
    const int width = extent.cx;
    const int height = extent.cy;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window already has its new size; the flag keeps SetBounds from sending it there a second
    // time through BoundsChanged.
    FSyncing = true;
    label->SetBounds(label->Left(), label->Top(), width, height);
    FSyncing = false;
}

void Win32WidgetSet::Place(TForm* form) {
    HWND window = AsWindow(form->Handle());
    RECT rect;
    GetWindowRect(window, &rect);
    // Measured on the window, frame included, because the form's Width and Height need not match
    // its outer size.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    switch (form->Position()) {
    case TPosition::poScreenCenter: {
        RECT work;
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
            work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // The work area leaves out the taskbar and may not start at 0. In an area of 1920 by 1040
        // at 0, 0, a window of 300 by 200 goes to 810, 420. ShowForm comes here each time, so a
        // centred form returns to the middle when shown again.
        const int x = work.left + (work.right - work.left - width) / 2;
        const int y = work.top + (work.bottom - work.top - height) / 2;
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case TPosition::poDesigned:
    case TPosition::poDefaultSizeOnly:
        SetWindowPos(window, nullptr, form->Left(), form->Top(), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    default:
        // The system chose the place when the window was made.
        break;
    }
    SyncPosition(form);
}

void Win32WidgetSet::SyncPosition(TForm* form) {
    RECT rect;
    if (!GetWindowRect(AsWindow(form->Handle()), &rect))
        return;
    FSyncing = true;
    // Width and Height are passed back unchanged, as the window's rectangle includes the frame and
    // would enlarge them.
    form->SetBounds(rect.left, rect.top, form->Width(), form->Height());
    FSyncing = false;
}

TForm* FormOf(HWND window) {
    // Null for messages that arrive before WM_NCCREATE and after DestroyForm has cleared the data.
    return reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

TControl* ControlOf(TForm* form, HWND window) {
    for (TControl* control : form->Controls())
        if (control->Handle() == window)
            return control;
    // WM_CTLCOLORSTATIC then falls back on the standard window text colour.
    return nullptr;
}

LRESULT FormMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* form = FormOf(window);
    // Without a form or widgetset there is nobody to ask, so the system's handling applies.
    if (!form || !Current)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
    case WM_CLOSE:
        // The form decides; the window itself goes only with the form.
        form->HandleMessage(message, wParam, lParam, result);
        return 0;
    case WM_COMMAND:
        // A zero lParam means a menu or accelerator; controls send their window there. What the
        // form does not take goes to the default handling.
        if (lParam != 0 && form->HandleMessage(message, wParam, lParam, result))
            return result;
        break;
    case WM_SETCURSOR:
        // A child's default handling asks its parent first, and TRUE ends the search, so the wait
        // cursor also holds over labels, buttons and lists.
        if (Current->WaitCursorOn()) {
            ::SetCursor(Current->CurrentCursor());
            return TRUE;
        }
        break;
    case WM_PAINT: {
        const LRESULT painted = DefWindowProcA(window, message, wParam, lParam);
        // The children are painted right away too, instead of waiting for their own WM_PAINT from
        // the queue.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // A zero wait that no message ends: Wine hands what was drawn to the
        // display only when the thread waits, and a pause may follow.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
        return painted;
    }
    case WM_ERASEBKGND: {
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(reinterpret_cast<HDC>(wParam), &rect, Current->Brush(form->Color()));
        // Nonzero says the background is done, so it is not erased again.
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        TControl* control = ControlOf(form, reinterpret_cast<HWND>(lParam));
        SetTextColor(dc, ToColorRef(control ? control->Font().Color : clWindowText));
        // The colour behind the letters and the brush for the rest are both the form's, so a label
        // leaves no box around its text.
        SetBkColor(dc, ToColorRef(form->Color()));
        return reinterpret_cast<LRESULT>(Current->Brush(form->Color()));
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(Current->Brush(form->Color()));
    case WM_ACTIVATE:
        // Keep the keyboard focus on a control, as a dialog does.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            // A focus already on one of the form's controls is kept. Otherwise the first enabled
            // tab stop in Z order gets it, which is the order StackInTabOrder lays down.
            if (!focus || !IsChild(window, focus))
                if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE))
                    SetFocus(first);
            // The default handling would put the focus on the form's own window.
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first message to carry the creation parameter; from here on FormOf finds the form.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // No C++ exception may unwind through the system's message dispatch.
    try {
        return FormMessage(window, message, wParam, lParam);
    } catch (const std::exception& error) {
        if (Application)
            Application->ShowException(error);
    } catch (...) {
    }
    return 0;
}

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        LRESULT result = 0;
        // Current is null once the widgetset is gone, and the message then gets default handling.
        if (Current && Current->ApplicationMessage(message, wParam, result))
            return result;
    } catch (const std::exception& error) {
        if (Application)
            Application->ShowException(error);
        // Ends the message here: after a failed WM_CLOSE, the default handling would destroy the
        // application window.
        return 0;
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::unique_ptr<TWidgetSet> CreateWin32WidgetSet() {
    // No window exists yet; that is left to Initialize, or to the first CreateForm.
    return std::make_unique<Win32WidgetSet>();
}

} // namespace vcl
