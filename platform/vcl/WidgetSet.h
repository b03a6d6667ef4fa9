// The widgetset interface: what the class library asks of a toolkit. Every
// operation has a do-nothing default, so a new backend starts as a copy of
// the console one and grows. Backends: console (no display), fltk (a Linux
// display), win32 (Windows).
#pragma once

#include "Forms.h"

#include <memory>
#include <string>

namespace vcl {

class TWidgetSet {
  public:
    virtual ~TWidgetSet() = default;
    virtual const char* Name() const = 0;

    // Called once the widgetset is chosen, before any form exists.
    virtual void Initialize() {}
    virtual void Finalize() {}

    // A form is made once its description has been read; its controls are
    // made right after it, in creation order. A form's handle must include a
    // WindowHandle() message target (a real window, or a window record whose
    // procedure is TForm::FormWindowProc).
    virtual void CreateForm(TForm* form) { (void)form; }
    virtual void CreateControl(TControl* control) { (void)control; }
    virtual void DestroyControl(TControl* control) { (void)control; }
    virtual void DestroyForm(TForm* form) { (void)form; }

    virtual void BoundsChanged(TControl* control) { (void)control; }
    virtual void CaptionChanged(TControl* control) { (void)control; }
    virtual void EnabledChanged(TControl* control) { (void)control; }
    virtual void FontChanged(TControl* control) { (void)control; }

    // Places the form by its Position and makes it visible.
    virtual void ShowForm(TForm* form) { (void)form; }
    // Makes a form that is not the main form invisible (its Close).
    virtual void HideForm(TForm* form) { (void)form; }

    // A line added at the end of a list box. Return false to refuse it.
    virtual bool ListBoxAdd(TListBox* box, const std::string& line) {
        (void)box;
        (void)line;
        return true;
    }
    virtual void ListBoxClear(TListBox* box) { (void)box; }
    // Drawing suspended (false) or resumed (true); on resuming, draw at once.
    virtual void ListBoxSetRedraw(TListBox* box, bool redraw) {
        (void)box;
        (void)redraw;
    }

    virtual void SetCursor(TCursor cursor) { (void)cursor; }
    virtual void SetTitle(const std::string& title) { (void)title; }
    virtual void Minimize() {}
    // The font of the labels under desktop icons, or the system font.
    virtual TFont DesktopFont() { return TFont{}; }

    // Modal; return when the user has closed them.
    virtual void MessageBox(const std::string& caption, const std::string& text) {
        (void)caption;
        (void)text;
    }
    virtual void ErrorBox(const std::string& caption, const std::string& text) {
        (void)caption;
        (void)text;
    }
    // A text the user asked for (the help, the version): by default the
    // plain message box.
    virtual void InformationBox(const std::string& caption, const std::string& text) {
        MessageBox(caption, text);
    }

    // One line for the standard error stream, written with the escapes of
    // LineEscapes.h; no form changes. The default writes to the process's
    // stderr, which a Windows GUI program has only when whoever started it
    // handed one over (a redirection, a pipe).
    virtual void ErrorLine(const std::string& line);
};

// The widgetset in use (nullptr before one is chosen).
TWidgetSet* WidgetSet();
// Installs a widgetset (tests install their own); takes ownership.
void SetWidgetSet(std::unique_ptr<TWidgetSet> widgetSet);
// The platform's choice: on Windows the win32 one; on Linux the fltk one
// when it is built in and a display can be opened, else the console one.
std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet();

// Start-up and exit work of the library's own module: make and free the
// Application and Screen globals and the widgetset.
void StartUp();
void ShutDown();

} // namespace vcl
