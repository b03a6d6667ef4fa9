// The system windows of the form and its controls; see Win32Controls.h.
#include "Win32Controls.h"

#include <cstring>
#include <vector>

namespace vcl::win32 {

// Turns the class library's forms, controls, colours and fonts into the system's terms and makes
// the child windows. Nothing is kept between calls. StyleOf comes before OuterSize, because the
// thickness of the frame depends on the styles. CreateControlWindow needs the form's window as its
// parent, and StackInTabOrder runs once a new control has its handle, since it arranges only
// controls that have one.
COLORREF ToColorRef(TColor color) {
    const uint32_t value = static_cast<uint32_t>(color);
    // 0xFF000005 asks for system colour 5, while 0x000000FF is plain red, the low byte being red.
    if ((value & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(static_cast<int>(value & 0xFF));
    return value & 0x00FFFFFFu;
}

LOGFONTA ToLogFont(const TFont& font) {
    LOGFONTA lf{};
    // The sign passes through: to GDI a negative height is that of the characters, a positive one
    // that of the cell.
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
    // At most 31 characters fit; the zeroed structure supplies the terminator when a name is
    // longer.
    std::strncpy(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE - 1);
    return lf;
}

TFont FromLogFont(const LOGFONTA& lf) {
    TFont font;
    font.Name = lf.lfFaceName;
    font.Height = lf.lfHeight;
    font.Charset = lf.lfCharSet;
    // Weights from 700 up become bold, so 900 goes out again as 700 and 600 as normal.
    font.Style = (lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                 (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0);
    return font;
}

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
    // The system shows the minimize and maximize boxes only beside a system menu, so both depend
    // on it.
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

SIZE OuterSize(const TForm* form, const FormStyle& fs) {
    // A client size of 0 counts as unset, and Width or Height is used as the client size instead.
    const int clientWidth = form->ClientWidth() > 0 ? form->ClientWidth() : form->Width();
    const int clientHeight = form->ClientHeight() > 0 ? form->ClientHeight() : form->Height();
    RECT rect{0, 0, clientWidth, clientHeight};
    // The rectangle grows outwards, its left and top going negative: with a 3 pixel frame and a 20
    // pixel caption, 300 by 200 becomes -3, -23, 303, 203, thus 306 by 226.
    AdjustWindowRectEx(&rect, fs.style, FALSE, fs.exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

HWND CreateControlWindow(TControl* control, HWND parent, UINT_PTR id, HINSTANCE instance) {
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
        // LBS_NOINTEGRALHEIGHT keeps the exact height asked for instead of cutting it to whole
        // lines.
        style |= WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_HASSTRINGS | WS_TABSTOP;
        exStyle |= WS_EX_CLIENTEDGE;
    } else {
        return nullptr;
    }
    if (control->Visible())
        style |= WS_VISIBLE;
    if (!control->Enabled())
        style |= WS_DISABLED;
    HWND window =
        CreateWindowExA(exStyle, className, control->Caption().c_str(), style, control->Left(),
                        control->Top(), control->Width(), control->Height(), parent,
                        reinterpret_cast<HMENU>(id), instance, nullptr);
    if (!window)
        return nullptr;
    if (auto* box = dynamic_cast<TListBox*>(control)) {
        // Lines already in Items() are loaded here, as ListBoxAdd sends nothing while there is no
        // window.
        SendMessageA(window, LB_SETITEMHEIGHT, 0, MAKELPARAM(box->ItemHeight(), 0));
        for (int i = 0; i < box->Items()->Count(); ++i)
            SendMessageA(window, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(box->Items()->Strings(i).c_str()));
    }
    return window;
}

SIZE CaptionExtent(HWND window, HFONT font, const std::string& caption) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing. Line breaks count, and an ampersand prefix adds no
    // width, which matches the STATIC control.
    DrawTextA(dc, caption.c_str(), -1, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void StackInTabOrder(TForm* form) {
    std::vector<TControl*> made;
    for (TControl* control : form->Controls())
        if (control->Handle())
            made.push_back(control);
    // Each window goes directly behind the one before it: the first to the top, the second under
    // the first, and so on.
    HWND after = HWND_TOP;
    for (TControl* control : InTabOrder(std::move(made))) {
        SetWindowPos(AsWindow(control->Handle()), after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        after = AsWindow(control->Handle());
    }
}

} // namespace vcl::win32
