// Which widgetset the platform gets when the program sets none: Win32 on
// Windows; on Linux the FLTK one where it is built in and a display opens,
// else the console one.
#include "WidgetSet.h"

#ifdef _WIN32
#include "win32/Win32WidgetSet.h"
#else
#include "console/ConsoleWidgetSet.h"
#ifdef SNIPWOOD_HAVE_FLTK
#include "fltk/FltkWidgetSet.h"
#endif
#endif

namespace vcl {

std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet() {
#ifdef _WIN32
    return CreateWin32WidgetSet();
#else
#ifdef SNIPWOOD_HAVE_FLTK
    if (auto fltk = CreateFltkWidgetSet())
        return fltk;
#endif
    return CreateConsoleWidgetSet();
#endif
}

} // namespace vcl
