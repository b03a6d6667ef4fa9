// The widgetset for Windows, over user32 and gdi32.
#pragma once

#include "../WidgetSet.h"

#include <memory>

namespace vcl {

std::unique_ptr<TWidgetSet> CreateWin32WidgetSet();

} // namespace vcl
