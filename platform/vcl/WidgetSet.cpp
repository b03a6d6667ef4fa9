// The widgetset in use, and the library's own start-up and exit work.
#include "WidgetSet.h"

namespace vcl {

namespace {

std::unique_ptr<TWidgetSet>& CurrentWidgetSet() {
    static std::unique_ptr<TWidgetSet> widgetSet;
    return widgetSet;
}

} // namespace

TWidgetSet* WidgetSet() {
    return CurrentWidgetSet().get();
}

void SetWidgetSet(std::unique_ptr<TWidgetSet> widgetSet) {
    auto& current = CurrentWidgetSet();
    if (current != nullptr)
        current->Finalize();
    current = std::move(widgetSet);
    if (current != nullptr)
        current->Initialize();
}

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
