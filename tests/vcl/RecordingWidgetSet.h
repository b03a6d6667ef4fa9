// A widgetset for tests that records what the library asks of it, one line
// per call ("ShowForm FormMain", "ListBoxSetRedraw Box 0", ...), can refuse
// list box lines, and gives forms a message target on Linux.
#pragma once

#include "vcl/WidgetSet.h"

#ifndef _WIN32
#include "posix/posix_host.h"
#endif

#include <string>
#include <vector>

namespace testvcl {

// Stands in for a real widgetset by turning the library's requests into text lines in `calls`, in
// the order they arrive. Creating a form or control also gives it a handle and destroying it sets
// that handle back to null, so the library's objects pass through their usual states with nothing
// on screen. On Linux a form's handle is a window record tied to TForm::FormWindowProc; on Windows
// it is a slot address, as for controls. Name, DesktopFont and CallsStartingWith leave no line.
class RecordingWidgetSet : public vcl::TWidgetSet {
  public:
    std::vector<std::string> calls;
    bool refuseLines = false;
    // Handles given out are the addresses of these.
    std::vector<int> handles = std::vector<int>(256);
    // Only goes up, so a handle is not given out again after its owner is destroyed. The 256 slots
    // bound the creations per instance, and `handles` must not be resized while addresses into it
    // are in use.
    int nextHandle = 0;

    const char* Name() const override { return "recording"; }

    void CreateForm(vcl::TForm* form) override {
        calls.push_back("CreateForm " + form->Name());
#ifndef _WIN32
        // Both of the form's handles name this one record, which DestroyForm later finds through
        // WindowHandle().
        HWND window = posix::CreateWindowRecord(&vcl::TForm::FormWindowProc, form);
        form->SetWindowHandle(window);
        form->SetHandle(window);
#else
        form->SetHandle(&handles[nextHandle++]);
#endif
    }
    void CreateControl(vcl::TControl* control) override {
        calls.push_back("CreateControl " + control->Name());
        control->SetHandle(&handles[nextHandle++]);
    }
    void DestroyControl(vcl::TControl* control) override {
        calls.push_back("DestroyControl " + control->Name());
        control->SetHandle(nullptr);
    }
    void DestroyForm(vcl::TForm* form) override {
        calls.push_back("DestroyForm " + form->Name());
#ifndef _WIN32
        // Must come before the handles are cleared, as the record is found through the form.
        posix::DestroyWindowRecord(form->WindowHandle());
#endif
        form->SetWindowHandle(nullptr);
        form->SetHandle(nullptr);
    }
    void CaptionChanged(vcl::TControl* control) override {
        calls.push_back("CaptionChanged " + control->Name() + " " + control->Caption());
    }
    void EnabledChanged(vcl::TControl* control) override {
        calls.push_back("EnabledChanged " + control->Name() + " " +
                        (control->Enabled() ? "1" : "0"));
    }
    void ShowForm(vcl::TForm* form) override {
        calls.push_back("ShowForm " + form->Name());
    }
    void HideForm(vcl::TForm* form) override {
        calls.push_back("HideForm " + form->Name());
    }
    bool ListBoxAdd(vcl::TListBox* box, const std::string& line) override {
        calls.push_back("ListBoxAdd " + box->Name() + " " + line);
        // The line is already recorded here, so `calls` also shows the lines that were refused.
        return !refuseLines;
    }
    void ListBoxSetRedraw(vcl::TListBox* box, bool redraw) override {
        calls.push_back("ListBoxSetRedraw " + box->Name() + " " + (redraw ? "1" : "0"));
    }
    void SetCursor(vcl::TCursor cursor) override {
        calls.push_back("SetCursor " + std::to_string(cursor));
    }
    void SetTitle(const std::string& title) override {
        calls.push_back("SetTitle " + title);
    }
    void Minimize() override {
        calls.push_back("Minimize");
    }
    vcl::TFont DesktopFont() override {
        vcl::TFont font;
        font.Name = "Desktop Sans";
        font.Height = -12;
        return font;
    }
    void MessageBox(const std::string& caption, const std::string& text) override {
        calls.push_back("MessageBox " + caption + " | " + text);
    }
    void ErrorBox(const std::string& caption, const std::string& text) override {
        calls.push_back("ErrorBox " + caption + " | " + text);
    }

    // The calls that begin with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        // rfind from position 0 can match only at the start; an empty prefix returns every call.
        for (const auto& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
};

} // namespace testvcl
