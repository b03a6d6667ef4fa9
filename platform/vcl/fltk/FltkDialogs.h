// The modal message boxes over FLTK: the plain one (text and an OK button)
// and the error box (the same with the stop sign), centred on the screen.
#pragma once

#include <string>

namespace vcl::fltk {

enum class BoxIcon { Plain, Error };

// Returns once the user has closed the box (OK, Enter, Escape or the close box).
void ShowModalBox(const std::string& caption, const std::string& text, BoxIcon icon);

// Marks a shown top-level window as a dialog for the window manager: the
// window type, and a frame with a close box but no minimize or maximize box
// unless asked for.
void SetDialogFrameHints(unsigned long xWindow, bool dialogType, bool minimizeBox, bool maximizeBox,
                         bool resizable);

} // namespace vcl::fltk
