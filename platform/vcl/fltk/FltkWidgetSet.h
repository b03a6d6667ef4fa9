// The widgetset for a Linux display, over FLTK.
#pragma once

#include "../WidgetSet.h"

#include <memory>

namespace vcl {

// nullptr when no display can be opened.
std::unique_ptr<TWidgetSet> CreateFltkWidgetSet();

} // namespace vcl
