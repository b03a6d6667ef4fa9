// The console widgetset; see ConsoleWidgetSet.h.
#include "ConsoleWidgetSet.h"

#include "LineEscapes.h"

#include <algorithm>

namespace vcl {

namespace {

// Output that cannot be written (a closed pipe, a full disk) is dropped: it
// must not cost the run anything.
void PutLine(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

} // namespace

ConsoleWidgetSet::ConsoleWidgetSet(std::FILE* out, std::FILE* err) : FOut(out), FErr(err) {}

void ConsoleWidgetSet::Initialize() {
    posix::SetMessageSource(this);
}

void ConsoleWidgetSet::Finalize() {
    posix::SetMessageSource(nullptr);
}

ConsoleWidgetSet::ControlState* ConsoleWidgetSet::StateOf(TControl* control) {
    const auto it = FControls.find(control);
    return it == FControls.end() ? nullptr : it->second.get();
}

ConsoleWidgetSet::FormState* ConsoleWidgetSet::StateOf(TForm* form) {
    const auto it = FForms.find(form);
    return it == FForms.end() ? nullptr : &it->second;
}

bool ConsoleWidgetSet::FormShown(const TForm* form) const {
    const auto it = FForms.find(const_cast<TForm*>(form));
    return it != FForms.end() && it->second.shown;
}

void ConsoleWidgetSet::WriteLine(std::FILE* stream, const std::string& line) {
    PutLine(stream, escapes::EscapedForConsole(line));
}

void ConsoleWidgetSet::WriteText(std::FILE* stream, const std::string& text) {
    // A box's text has Windows line ends; a terminal's are LF alone.
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index)
        if (!(text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n'))
            lines += text[index];
    PutLine(stream, lines);
}

void ConsoleWidgetSet::CreateForm(TForm* form) {
    HWND window = posix::CreateWindowRecord(&TForm::FormWindowProc, form);
    form->SetWindowHandle(window);
    form->SetHandle(window);
    FForms[form] = FormState{};
}

void ConsoleWidgetSet::CreateControl(TControl* control) {
    auto state = std::make_unique<ControlState>();
    control->SetHandle(state.get());
    FControls[control] = std::move(state);
}

void ConsoleWidgetSet::DestroyControl(TControl* control) {
    FControls.erase(control);
    control->SetHandle(nullptr);
}

void ConsoleWidgetSet::DestroyForm(TForm* form) {
    if (form->WindowHandle() != nullptr)
        posix::DestroyWindowRecord(form->WindowHandle());
    form->SetWindowHandle(nullptr);
    form->SetHandle(nullptr);
    FForms.erase(form);
}

void ConsoleWidgetSet::CaptionChanged(TControl* control) {
    if (dynamic_cast<TLabel*>(control) == nullptr || !FormShown(control->ParentForm()))
        return;
    if (ControlState* state = StateOf(control))
        state->captionChanged = true;
}

void ConsoleWidgetSet::ShowForm(TForm* form) {
    FormState* formState = StateOf(form);
    if (formState == nullptr)
        return;
    formState->shown = true;
    formState->closeRequested = false;

    // The header: the labels above the list box (all of them without one),
    // top to bottom; a label without text shows nothing and takes no line.
    const TListBox* box = nullptr;
    for (TControl* control : form->Controls())
        if ((box = dynamic_cast<TListBox*>(control)) != nullptr)
            break;
    std::vector<TLabel*> header;
    for (TControl* control : form->Controls())
        if (auto* label = dynamic_cast<TLabel*>(control))
            if ((box == nullptr || label->Top() < box->Top()) && !label->Caption().empty())
                header.push_back(label);
    std::stable_sort(header.begin(), header.end(),
                     [](const TLabel* a, const TLabel* b) { return a->Top() < b->Top(); });
    for (TLabel* label : header)
        WriteLine(FOut, label->Caption());

    for (TControl* control : form->Controls()) {
        ControlState* state = StateOf(control);
        if (state == nullptr)
            continue;
        state->captionChanged = false;
        if (auto* listBox = dynamic_cast<TListBox*>(control); listBox && !state->redrawSuspended)
            DrawListBox(listBox, *state);
    }
    std::fflush(FOut);
}

void ConsoleWidgetSet::HideForm(TForm* form) {
    if (FormState* state = StateOf(form))
        state->shown = false;
}

void ConsoleWidgetSet::DrawListBox(TListBox* box, ControlState& state) {
    TListBoxItems* items = box->Items();
    for (int index = state.linesDrawn; index < items->Count(); ++index)
        WriteLine(FOut, items->Strings(index));
    state.linesDrawn = items->Count();
}

bool ConsoleWidgetSet::ListBoxAdd(TListBox* box, const std::string& line) {
    // Written at once, whether or not drawing is held back: a window's list
    // holds back its painting, but a line on the console costs no repaint,
    // and a run that is stopped has its record up to its last line.
    ControlState* state = StateOf(box);
    if (state == nullptr || !FormShown(box->ParentForm()))
        return true; // drawn when the form is shown
    DrawListBox(box, *state);
    WriteLine(FOut, line);
    ++state->linesDrawn;
    std::fflush(FOut);
    return true;
}

void ConsoleWidgetSet::ListBoxClear(TListBox* box) {
    if (ControlState* state = StateOf(box))
        state->linesDrawn = 0;
}

void ConsoleWidgetSet::ListBoxSetRedraw(TListBox* box, bool redraw) {
    ControlState* state = StateOf(box);
    if (state == nullptr)
        return;
    state->redrawSuspended = !redraw;
    if (redraw && FormShown(box->ParentForm())) {
        DrawListBox(box, *state);
        std::fflush(FOut);
    }
}

void ConsoleWidgetSet::Repaint(HWND window) {
    for (auto& [form, formState] : FForms) {
        if (form->WindowHandle() != window)
            continue;
        if (!formState.shown)
            return;
        for (TControl* control : form->Controls()) {
            ControlState* state = StateOf(control);
            if (state == nullptr)
                continue;
            if (auto* label = dynamic_cast<TLabel*>(control); label && state->captionChanged) {
                WriteLine(FOut, label->Caption());
                state->captionChanged = false;
            } else if (auto* box = dynamic_cast<TListBox*>(control);
                       box && !state->redrawSuspended) {
                DrawListBox(box, *state);
            }
        }
        std::fflush(FOut);
        return;
    }
}

void ConsoleWidgetSet::MessageBox(const std::string& caption, const std::string& text) {
    WriteText(FOut, caption);
    WriteText(FOut, text);
    std::fflush(FOut);
}

void ConsoleWidgetSet::ErrorBox(const std::string& caption, const std::string& text) {
    (void)caption;
    WriteText(FErr, text);
    std::fflush(FErr);
}

void ConsoleWidgetSet::InformationBox(const std::string& caption, const std::string& text) {
    (void)caption;
    WriteText(FOut, text);
    std::fflush(FOut);
}

void ConsoleWidgetSet::ErrorLine(const std::string& line) {
    WriteLine(FErr, line);
    std::fflush(FErr);
}

void ConsoleWidgetSet::Wait(int timeoutMs) {
    // Nothing arrives from a console; only a timer, or a request to end the
    // process, can end the wait.
    if (timeoutMs > 0)
        posix::WaitUnlessEndRequested(timeoutMs);
}

void ConsoleWidgetSet::Idle() {
    // Nothing is waiting and no timer is armed: nothing can ever happen
    // again, so close the window as its user would.
    TForm* target = nullptr;
    if (Application != nullptr && Application->MainForm() != nullptr &&
        FormShown(Application->MainForm()))
        target = Application->MainForm();
    for (auto it = FForms.begin(); target == nullptr && it != FForms.end(); ++it)
        if (it->second.shown)
            target = it->first;
    if (target == nullptr) {
        PostQuitMessage(0);
        return;
    }
    FormState& state = FForms[target];
    if (state.closeRequested) {
        // It was closed once and is still there: make sure the loop ends.
        PostQuitMessage(0);
        return;
    }
    state.closeRequested = true;
    const std::string& note = target->UnattendedCloseNote();
    if (!note.empty()) {
        WriteLine(FErr, note);
        std::fflush(FErr);
    }
    PostMessageA(target->WindowHandle(), WM_CLOSE, 0, 0);
}

std::unique_ptr<TWidgetSet> CreateConsoleWidgetSet() {
    return std::make_unique<ConsoleWidgetSet>();
}

} // namespace vcl
