// The widgetset in use, and the default error line.
#include "WidgetSet.h"

#include "LineEscapes.h"

#include <cstdio>

namespace vcl {

namespace {

std::unique_ptr<TWidgetSet>& CurrentWidgetSet() {
    static std::unique_ptr<TWidgetSet> widgetSet;
    return widgetSet;
}

} // namespace

void TWidgetSet::ErrorLine(const std::string& line) {
    // One write for the line and its end, so that lines of processes that
    // share the stream do not interleave; escaped, so that no name in it
    // writes a line of its own (LineEscapes.h).
    const std::string text = escapes::EscapedForConsole(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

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

} // namespace vcl
