// A read-only look at what the FLTK widgetset puts on the screen, for the
// widgetset's own tests: what a caption shows, what the list box holds and
// has drawn, the focus order, the cursor. No FLTK type shows here. Built
// into the test programs only.
#pragma once

#include "vcl/Forms.h"

#include <string>
#include <vector>

namespace vcl::fltk {

// Whether the widgetset in use is the FLTK one.
bool FltkWidgetSetActive();

// The caption of a label or button as drawn, marks taken out.
TAccessText ShownCaption(TControl* control);
// The label's or button's place and size on its window.
struct TShownBounds {
    int left = 0, top = 0, width = 0, height = 0;
};
TShownBounds ShownBounds(TControl* control);

// The lines the list box widget holds (not those waiting while held back).
int ListBoxShownCount(TListBox* box);
std::string ListBoxShownLine(TListBox* box, int index);
int ListBoxDrawCount(TListBox* box);
// The texts its last drawing passed to the screen, top to bottom.
std::vector<std::string> ListBoxLastDrawnLines(TListBox* box);

// The X window of a shown form, 0 when it has none.
unsigned long FormXWindow(TForm* form);
// The form's controls in keyboard navigation order.
std::vector<TControl*> FocusOrder(TForm* form);
bool FormShowsWaitCursor(TForm* form);

// Handles waiting toolkit events and draws, without the message queue.
void HandleToolkitEvents();

} // namespace vcl::fltk
