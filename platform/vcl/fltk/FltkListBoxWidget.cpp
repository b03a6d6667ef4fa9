// The list box widget as the program makes it; a test program links its own
// definition instead (tests/seams), which keeps this file alone.
#include "FltkControls.h"

namespace vcl::fltk {

ListBrowser* NewListBoxWidget(TControl* control, int left, int top, int width, int height,
                              int itemHeight) {
    return new ListBrowser(control, left, top, width, height, itemHeight);
}

} // namespace vcl::fltk
