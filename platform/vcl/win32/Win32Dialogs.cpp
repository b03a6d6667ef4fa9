// The modal message boxes; see Win32Dialogs.h.
#include "Win32Dialogs.h"

#include "Win32Controls.h"

namespace vcl::win32 {

// Looks for an owner, which the system disables while the box is open; without a visible main
// form, MB_TASKMODAL disables the thread's top-level windows instead.
void ShowModalBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    UINT flags = icon == BoxIcon::Error ? MB_OK | MB_ICONERROR : MB_OK;
    HWND owner = nullptr;
    if (Application && Application->MainForm())
        if (HWND main = AsWindow(Application->MainForm()->Handle()))
            if (IsWindowVisible(main))
                owner = main;
    if (!owner)
        flags |= MB_TASKMODAL;
    ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

} // namespace vcl::win32
