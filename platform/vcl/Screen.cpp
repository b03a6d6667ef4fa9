// The screen: its size and the cursor the program's windows show.
#include "Forms.h"
#include "WidgetSet.h"

namespace vcl {

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

void TScreen::SetCursor(TCursor cursor) {
    FCursor = cursor;
    if (WidgetSet() != nullptr)
        WidgetSet()->SetCursor(cursor);
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

} // namespace vcl
