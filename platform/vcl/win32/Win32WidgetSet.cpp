// The Win32 widgetset: forms are real top-level windows, labels, buttons and
// list boxes are the system's STATIC, BUTTON and LISTBOX controls. An
// invisible application window carries the title and the taskbar entry and
// owns the forms, so minimizing the application hides them behind that entry.
#include "Win32WidgetSet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace vcl {

namespace {

constexpr char FormClassName[] = "SnipwoodForm";
constexpr char ApplicationClassName[] = "SnipwoodApplication";

class Win32WidgetSet;
// Window procedures have no other way back to the widgetset.
Win32WidgetSet* Current = nullptr;

HWND AsWindow(void* handle) {
    return static_cast<HWND>(handle);
}

COLORREF ToColorRef(TColor color) {
    const uint32_t value = static_cast<uint32_t>(color);
    if ((value & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(static_cast<int>(value & 0xFF));
    return value & 0x00FFFFFFu;
}

LOGFONTA ToLogFont(const TFont& font) {
    LOGFONTA lf{};
    lf.lfHeight = font.Height;
    lf.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (font.Style & fsItalic) ? 1 : 0;
    lf.lfUnderline = (font.Style & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (font.Style & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(font.Charset);
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    std::strncpy(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE - 1);
    return lf;
}

TFont FromLogFont(const LOGFONTA& lf) {
    TFont font;
    font.Name = lf.lfFaceName;
    font.Height = lf.lfHeight;
    font.Charset = lf.lfCharSet;
    font.Style = (lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                 (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0);
    return font;
}

struct FormStyle {
    DWORD style;
    DWORD exStyle;
};

FormStyle StyleOf(const TForm* form) {
    const bool defaultPlace =
        form->Position() == TPosition::poDefault || form->Position() == TPosition::poDefaultPosOnly;
    // CW_USEDEFAULT only places overlapped windows; a pop-up would go to 0, 0.
    // Children clipped: the form's background never covers a label that
    // has already drawn its new caption.
    DWORD style = (defaultPlace ? WS_OVERLAPPED : WS_POPUP) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    const TBorderIcons icons = form->BorderIcons();
    switch (form->BorderStyle()) {
    case TBorderStyle::bsNone:
        break;
    case TBorderStyle::bsDialog:
        style |= WS_CAPTION | DS_MODALFRAME;
        exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsToolWindow:
        style |= WS_CAPTION | WS_BORDER;
        break;
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin:
        style |= WS_CAPTION | WS_THICKFRAME;
        break;
    }
    if (form->BorderStyle() == TBorderStyle::bsToolWindow ||
        form->BorderStyle() == TBorderStyle::bsSizeToolWin)
        exStyle |= WS_EX_TOOLWINDOW;
    if (form->BorderStyle() != TBorderStyle::bsNone && (icons & biSystemMenu)) {
        style |= WS_SYSMENU;
        // A dialog frame offers neither a minimize nor a maximize box.
        if (form->BorderStyle() != TBorderStyle::bsDialog) {
            if (icons & biMinimize)
                style |= WS_MINIMIZEBOX;
            if (icons & biMaximize)
                style |= WS_MAXIMIZEBOX;
        }
    }
    return {style, exStyle};
}

// The window size that gives the form its client size.
SIZE OuterSize(const TForm* form, const FormStyle& fs) {
    const int clientWidth = form->ClientWidth() > 0 ? form->ClientWidth() : form->Width();
    const int clientHeight = form->ClientHeight() > 0 ? form->ClientHeight() : form->Height();
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, fs.style, FALSE, fs.exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Whether the program was asked to start with its window minimized (as
// "start /min" or a shortcut set to run minimized do).
bool StartedMinimized(WORD& showCommand) {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW))
        return false;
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

class Win32WidgetSet : public TWidgetSet {
  public:
    Win32WidgetSet() { Current = this; }
    ~Win32WidgetSet() override {
        Finalize();
        if (Current == this)
            Current = nullptr;
    }

    const char* Name() const override { return "win32"; }

    void Initialize() override {
        if (FApplicationWindow)
            return;
        FInstance = GetModuleHandleA(nullptr);
        HICON icon = LoadIconA(FInstance, MAKEINTRESOURCEA(1));
        if (!icon)
            icon = LoadIconA(nullptr, IDI_APPLICATION);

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

        FStartMinimized = StartedMinimized(FStartShowCommand);
        if (Application)
            FTitle = Application->Title();
        // No size of its own: only its taskbar entry is ever seen.
        FApplicationWindow =
            CreateWindowExA(0, ApplicationClassName, FTitle.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, FInstance, nullptr);
    }

    void Finalize() override {
        if (FApplicationWindow && IsWindow(FApplicationWindow))
            DestroyWindow(FApplicationWindow);
        FApplicationWindow = nullptr;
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

    void CreateForm(TForm* form) override {
        if (!FApplicationWindow)
            Initialize();
        // The widgetset may have come before the application object.
        if (Application && Application->Title() != FTitle)
            SetTitle(Application->Title());
        const FormStyle fs = StyleOf(form);
        const SIZE size = OuterSize(form, fs);
        int x = form->Left(), y = form->Top();
        if (form->Position() == TPosition::poDefault ||
            form->Position() == TPosition::poDefaultPosOnly)
            x = y = CW_USEDEFAULT;
        HWND window =
            CreateWindowExA(fs.exStyle, FormClassName, form->Caption().c_str(), fs.style, x, y,
                            size.cx, size.cy, FApplicationWindow, nullptr, FInstance, form);
        if (!window)
            return;
        form->SetHandle(window);
        form->SetWindowHandle(window);
        ApplyFont(form);
        SyncPosition(form);
    }

    void CreateControl(TControl* control) override {
        TForm* form = control->ParentForm();
        if (!form || !form->Handle())
            return;
        const char* className = nullptr;
        DWORD style = WS_CHILD;
        DWORD exStyle = 0;
        if (dynamic_cast<TLabel*>(control)) {
            className = "STATIC";
            // No SS_NOPREFIX: an ampersand marks the access key, as labels do.
            style |= SS_LEFT;
        } else if (dynamic_cast<TButton*>(control)) {
            className = "BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
        } else if (dynamic_cast<TListBox*>(control)) {
            className = "LISTBOX";
            style |= WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_HASSTRINGS | WS_TABSTOP;
            exStyle |= WS_EX_CLIENTEDGE;
        } else {
            return;
        }
        if (control->Visible())
            style |= WS_VISIBLE;
        if (!control->Enabled())
            style |= WS_DISABLED;
        const auto& controls = form->Controls();
        const auto position = std::find(controls.begin(), controls.end(), control);
        const auto id = static_cast<UINT_PTR>(position - controls.begin() + 1);
        HWND window = CreateWindowExA(exStyle, className, control->Caption().c_str(), style,
                                      control->Left(), control->Top(), control->Width(),
                                      control->Height(), AsWindow(form->Handle()),
                                      reinterpret_cast<HMENU>(id), FInstance, nullptr);
        if (!window)
            return;
        control->SetHandle(window);
        if (auto* box = dynamic_cast<TListBox*>(control)) {
            SendMessageA(window, LB_SETITEMHEIGHT, 0, MAKELPARAM(box->ItemHeight(), 0));
            for (int i = 0; i < box->Items()->Count(); ++i)
                SendMessageA(window, LB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(box->Items()->Strings(i).c_str()));
        }
        ApplyFont(control);
        StackInTabOrder(form);
    }

    void DestroyControl(TControl* control) override {
        HWND window = AsWindow(control->Handle());
        control->SetHandle(nullptr);
        if (window && IsWindow(window))
            DestroyWindow(window);
    }

    void DestroyForm(TForm* form) override {
        HWND window = AsWindow(form->Handle());
        // The children go with the window.
        for (TControl* control : form->Controls())
            control->SetHandle(nullptr);
        form->SetHandle(nullptr);
        form->SetWindowHandle(nullptr);
        if (window && IsWindow(window)) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }

    void BoundsChanged(TControl* control) override {
        HWND window = AsWindow(control->Handle());
        if (!window || FSyncing)
            return;
        if (auto* form = dynamic_cast<TForm*>(control)) {
            SetWindowPos(window, nullptr, form->Left(), form->Top(), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        SetWindowPos(window, nullptr, control->Left(), control->Top(), control->Width(),
                     control->Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void CaptionChanged(TControl* control) override {
        HWND window = AsWindow(control->Handle());
        if (!window)
            return;
        SetWindowTextA(window, control->Caption().c_str());
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            AutoSize(label);
            // The form repaints its labels with its own pending areas, so
            // that UpdateWindow on the form shows a new caption at once.
            InvalidateRect(window, nullptr, TRUE);
            HWND parent = GetParent(window);
            RECT rect;
            GetWindowRect(window, &rect);
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
            InvalidateRect(parent, &rect, TRUE);
        }
    }

    void EnabledChanged(TControl* control) override {
        if (HWND window = AsWindow(control->Handle()))
            EnableWindow(window, control->Enabled() ? TRUE : FALSE);
    }

    void FontChanged(TControl* control) override { ApplyFont(control); }

    void ShowForm(TForm* form) override {
        HWND window = AsWindow(form->Handle());
        if (!window)
            return;
        Place(form);
        if (Application && form == Application->MainForm()) {
            if (!FApplicationShown) {
                FApplicationShown = true;
                if (FStartMinimized)
                    FMinimized = true;
            }
            if (FMinimized) {
                // The window stays behind the taskbar entry until restored;
                // everything else, the form's timers included, goes on.
                if (!IsIconic(FApplicationWindow))
                    ShowWindow(FApplicationWindow,
                               FStartMinimized ? FStartShowCommand : SW_MINIMIZE);
                return;
            }
            ShowWindow(FApplicationWindow, SW_SHOWNOACTIVATE);
        }
        ShowWindow(window, SW_SHOWNORMAL);
        SetForegroundWindow(window);
        UpdateWindow(window);
    }

    void HideForm(TForm* form) override {
        if (HWND window = AsWindow(form->Handle()))
            ShowWindow(window, SW_HIDE);
    }

    bool ListBoxAdd(TListBox* box, const std::string& line) override {
        HWND window = AsWindow(box->Handle());
        if (!window)
            return true;
        const LRESULT index =
            SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        return index != LB_ERR && index != LB_ERRSPACE;
    }

    void ListBoxClear(TListBox* box) override {
        if (HWND window = AsWindow(box->Handle()))
            SendMessageA(window, LB_RESETCONTENT, 0, 0);
    }

    void ListBoxSetRedraw(TListBox* box, bool redraw) override {
        HWND window = AsWindow(box->Handle());
        if (!window)
            return;
        SendMessageA(window, WM_SETREDRAW, redraw ? TRUE : FALSE, 0);
        if (redraw) {
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
    }

    void SetCursor(TCursor cursor) override {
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
        if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            const LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
            SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(hit, WM_MOUSEMOVE));
        }
    }

    void SetTitle(const std::string& title) override {
        FTitle = title;
        if (FApplicationWindow)
            SetWindowTextA(FApplicationWindow, title.c_str());
    }

    void Minimize() override {
        FMinimized = true;
        if (!FApplicationWindow)
            return;
        if (Application && Application->MainForm())
            if (HWND main = AsWindow(Application->MainForm()->Handle()))
                if (IsWindowVisible(main))
                    ShowWindow(main, SW_HIDE);
        // Before the main form is first shown there is nothing on screen
        // yet; showing it will then bring up only the taskbar entry.
        if (FApplicationShown)
            ShowWindow(FApplicationWindow, SW_MINIMIZE);
    }

    TFont DesktopFont() override {
        LOGFONTA lf{};
        if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0))
            return FromLogFont(lf);
        if (GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf))
            return FromLogFont(lf);
        return TFont{};
    }

    void MessageBox(const std::string& caption, const std::string& text) override {
        ShowBox(caption, text, MB_OK);
    }

    void ErrorBox(const std::string& caption, const std::string& text) override {
        ShowBox(caption, text, MB_OK | MB_ICONERROR);
    }

    // Messages of the application window that concern the forms.
    bool ApplicationMessage(UINT message, WPARAM wParam, LRESULT& result) {
        switch (message) {
        case WM_CLOSE:
            // Closing the taskbar entry closes the main form.
            if (Application && Application->MainForm())
                Application->MainForm()->HandleMessage(WM_CLOSE, 0, 0, result);
            result = 0;
            return true;
        case WM_SYSCOMMAND:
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
        case WM_SETFOCUS:
            if (Application && Application->MainForm())
                if (HWND main = AsWindow(Application->MainForm()->Handle()))
                    if (IsWindowVisible(main))
                        SetActiveWindow(main);
            return false;
        }
        return false;
    }

    bool WaitCursorOn() const { return FCursor != crDefault; }
    HCURSOR CurrentCursor() const { return CursorHandle(FCursor); }

    HBRUSH Brush(TColor color) {
        const uint32_t value = static_cast<uint32_t>(color);
        if ((value & 0xFF000000u) == 0xFF000000u)
            return GetSysColorBrush(static_cast<int>(value & 0xFF));
        auto found = FBrushes.find(value);
        if (found != FBrushes.end())
            return found->second;
        HBRUSH brush = CreateSolidBrush(ToColorRef(color));
        FBrushes[value] = brush;
        return brush;
    }

  private:
    static HCURSOR CursorHandle(TCursor cursor) {
        switch (cursor) {
        case crHourGlass:
            return LoadCursorA(nullptr, IDC_WAIT);
        default:
            return LoadCursorA(nullptr, IDC_ARROW);
        }
    }

    void Restore() {
        FMinimized = false;
        ShowWindow(FApplicationWindow, SW_RESTORE);
        if (Application && Application->MainForm()) {
            TForm* form = Application->MainForm();
            if (HWND main = AsWindow(form->Handle()); main && form->Showing()) {
                ShowWindow(main, SW_SHOWNORMAL);
                SetForegroundWindow(main);
            }
        }
    }

    void ShowBox(const std::string& caption, const std::string& text, UINT flags) {
        HWND owner = nullptr;
        if (Application && Application->MainForm())
            if (HWND main = AsWindow(Application->MainForm()->Handle()))
                if (IsWindowVisible(main))
                    owner = main;
        if (!owner)
            flags |= MB_TASKMODAL;
        ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    }

    HFONT FontHandle(const TFont& font) {
        const auto key = std::make_tuple(font.Name, font.Height, font.Charset, font.Style);
        auto found = FFonts.find(key);
        if (found != FFonts.end())
            return found->second;
        const LOGFONTA lf = ToLogFont(font);
        HFONT handle = CreateFontIndirectA(&lf);
        if (!handle)
            handle = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        FFonts[key] = handle;
        return handle;
    }

    void ApplyFont(TControl* control) {
        HWND window = AsWindow(control->Handle());
        if (!window)
            return;
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(control->Font())),
                     TRUE);
        if (auto* label = dynamic_cast<TLabel*>(control))
            AutoSize(label);
    }

    // A label is as large as its text in its font.
    void AutoSize(TLabel* label) {
        HWND window = AsWindow(label->Handle());
        if (!window || label->Caption().empty())
            return;
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, FontHandle(label->Font()));
        RECT rect{0, 0, 0, 0};
        DrawTextA(dc, label->Caption().c_str(), -1, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_LEFT);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        SetWindowPos(window, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        FSyncing = true;
        label->SetBounds(label->Left(), label->Top(), width, height);
        FSyncing = false;
    }

    // The Z order of the children is their tab order; controls without
    // one follow in creation order.
    void StackInTabOrder(TForm* form) {
        std::vector<TControl*> made;
        for (TControl* control : form->Controls())
            if (control->Handle())
                made.push_back(control);
        HWND after = HWND_TOP;
        for (TControl* control : InTabOrder(std::move(made))) {
            SetWindowPos(AsWindow(control->Handle()), after, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            after = AsWindow(control->Handle());
        }
    }

    void Place(TForm* form) {
        HWND window = AsWindow(form->Handle());
        RECT rect;
        GetWindowRect(window, &rect);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        switch (form->Position()) {
        case TPosition::poScreenCenter: {
            RECT work;
            if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
                work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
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

    // The form's Left and Top follow where the window really is.
    void SyncPosition(TForm* form) {
        RECT rect;
        if (!GetWindowRect(AsWindow(form->Handle()), &rect))
            return;
        FSyncing = true;
        form->SetBounds(rect.left, rect.top, form->Width(), form->Height());
        FSyncing = false;
    }

    HINSTANCE FInstance = nullptr;
    HWND FApplicationWindow = nullptr;
    std::string FTitle;
    bool FApplicationShown = false;
    bool FMinimized = false;
    bool FStartMinimized = false;
    WORD FStartShowCommand = SW_SHOWMINNOACTIVE;
    bool FSyncing = false;
    TCursor FCursor = crDefault;
    std::map<std::tuple<std::string, int, int, unsigned>, HFONT> FFonts;
    std::map<uint32_t, HBRUSH> FBrushes;
};

TForm* FormOf(HWND window) {
    return reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

TControl* ControlOf(TForm* form, HWND window) {
    for (TControl* control : form->Controls())
        if (control->Handle() == window)
            return control;
    return nullptr;
}

LRESULT FormMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* form = FormOf(window);
    if (!form || !Current)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
    case WM_CLOSE:
        // The form decides; the window itself goes only with the form.
        form->HandleMessage(message, wParam, lParam, result);
        return 0;
    case WM_COMMAND:
        if (lParam != 0 && form->HandleMessage(message, wParam, lParam, result))
            return result;
        break;
    case WM_SETCURSOR:
        if (Current->WaitCursorOn()) {
            ::SetCursor(Current->CurrentCursor());
            return TRUE;
        }
        break;
    case WM_PAINT: {
        const LRESULT painted = DefWindowProcA(window, message, wParam, lParam);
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
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        TControl* control = ControlOf(form, reinterpret_cast<HWND>(lParam));
        SetTextColor(dc, ToColorRef(control ? control->Font().Color : clWindowText));
        SetBkColor(dc, ToColorRef(form->Color()));
        return reinterpret_cast<LRESULT>(Current->Brush(form->Color()));
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(Current->Brush(form->Color()));
    case WM_ACTIVATE:
        // Keep the keyboard focus on a control, as a dialog does.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(window, focus))
                if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE))
                    SetFocus(first);
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        if (Current && Current->ApplicationMessage(message, wParam, result))
            return result;
    } catch (const std::exception& error) {
        if (Application)
            Application->ShowException(error);
        return 0;
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::unique_ptr<TWidgetSet> CreateWin32WidgetSet() {
    return std::make_unique<Win32WidgetSet>();
}

} // namespace vcl
