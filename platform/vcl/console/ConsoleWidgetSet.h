// The widgetset for a process with no display: the window is drawn as lines
// on standard output (a list's lines as they are added, each label and list
// line escaped as LineEscapes.h says), boxes go to standard output or
// standard error, and, since nobody can press a button or close the window,
// a window that nothing can happen to any more is closed as a user would
// close it.
#pragma once

#include "../WidgetSet.h"
#include "../../posix/posix_host.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace vcl {

class ConsoleWidgetSet : public TWidgetSet, public posix::MessageSource {
  public:
    // Drawing goes to `out`, the error box and notes to `err`.
    explicit ConsoleWidgetSet(std::FILE* out = stdout, std::FILE* err = stderr);

    const char* Name() const override { return "console"; }
    void Initialize() override;
    void Finalize() override;

    void CreateForm(TForm* form) override;
    void CreateControl(TControl* control) override;
    void DestroyControl(TControl* control) override;
    void DestroyForm(TForm* form) override;
    void CaptionChanged(TControl* control) override;
    void ShowForm(TForm* form) override;
    void HideForm(TForm* form) override;
    bool ListBoxAdd(TListBox* box, const std::string& line) override;
    void ListBoxClear(TListBox* box) override;
    void ListBoxSetRedraw(TListBox* box, bool redraw) override;
    void MessageBox(const std::string& caption, const std::string& text) override;
    void ErrorBox(const std::string& caption, const std::string& text) override;
    // Only the text: it is the answer on standard output, for whatever reads it.
    void InformationBox(const std::string& caption, const std::string& text) override;
    void ErrorLine(const std::string& line) override;

    // posix::MessageSource
    void Wait(int timeoutMs) override;
    void Idle() override;
    void Repaint(HWND window) override;

  private:
    struct ControlState {
        bool captionChanged = false; // a label changed while its form was shown
        bool redrawSuspended = false;
        int linesDrawn = 0; // list box lines already on the output
    };
    struct FormState {
        bool shown = false;
        bool closeRequested = false;
    };

    ControlState* StateOf(TControl* control);
    FormState* StateOf(TForm* form);
    bool FormShown(const TForm* form) const;
    void DrawListBox(TListBox* box, ControlState& state);
    // A line of the window, or of standard error, with the escapes of
    // LineEscapes.h: a name in it can write no line of its own.
    void WriteLine(std::FILE* stream, const std::string& line);
    // A box's text, the program's own (the usage, the help, a message): as
    // it is, its CR LF line ends as LF.
    void WriteText(std::FILE* stream, const std::string& text);

    std::FILE* FOut;
    std::FILE* FErr;
    std::map<TControl*, std::unique_ptr<ControlState>> FControls;
    std::map<TForm*, FormState> FForms;
};

std::unique_ptr<TWidgetSet> CreateConsoleWidgetSet();

} // namespace vcl
