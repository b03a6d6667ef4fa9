// The modal message boxes over the system's MessageBoxA: the plain one (text
// and an OK button) and the error box (the same with the stop sign).
#pragma once

#include <string>

namespace vcl::win32 {

enum class BoxIcon { Plain, Error };

// Owned by the main form while it is on the screen, else modal for the
// whole task; returns once the user has closed it.
void ShowModalBox(const std::string& caption, const std::string& text, BoxIcon icon);

} // namespace vcl::win32
