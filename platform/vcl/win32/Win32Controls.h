// The system windows that stand for the class library's form and controls:
// the form's window style and size, the STATIC, BUTTON and LISTBOX controls,
// their Z order, colours and fonts in the system's terms, and the size of a
// label's caption.
#pragma once

#include "../Forms.h"

#include <string>

namespace vcl::win32 {

inline HWND AsWindow(void* handle) {
    return static_cast<HWND>(handle);
}

// A system colour (0xFF0000nn) or a plain 0x00BBGGRR one.
COLORREF ToColorRef(TColor color);
LOGFONTA ToLogFont(const TFont& font);
TFont FromLogFont(const LOGFONTA& lf);

struct FormStyle {
    DWORD style;
    DWORD exStyle;
};
// The window styles of the form's border style, border icons and position.
FormStyle StyleOf(const TForm* form);
// The window size that gives the form its client size.
SIZE OuterSize(const TForm* form, const FormStyle& fs);

// The system control for a label, button or list box (with its lines), a
// child of `parent` with the id `id`; nullptr for another control or when
// the system refuses it.
HWND CreateControlWindow(TControl* control, HWND parent, UINT_PTR id, HINSTANCE instance);

// The size of `caption` drawn in `font` on `window`, as a label shows it.
SIZE CaptionExtent(HWND window, HFONT font, const std::string& caption);

// The Z order of the children is their tab order (which keyboard navigation
// follows); controls without one follow in creation order.
void StackInTabOrder(TForm* form);

} // namespace vcl::win32
