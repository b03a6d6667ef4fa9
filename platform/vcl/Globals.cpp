// The library's two globals, and its module's start-up and exit work that
// makes and frees them.
#include "Forms.h"
#include "WidgetSet.h"

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

void StartUp() {
    if (Screen == nullptr)
        Screen = new TScreen(nullptr);
    if (Application == nullptr)
        Application = new TApplication(nullptr);
}

void ShutDown() {
    // The application's forms go with it, their OnDestroy first.
    TObject::Free(Application);
    Application = nullptr;
    TObject::Free(Screen);
    Screen = nullptr;
    SetWidgetSet(nullptr);
}

} // namespace vcl
