// The widgetset for a Linux display: the class library's forms and controls
// as FLTK windows and widgets, and FLTK's event loop as the source beneath
// the message queue. Toolkit callbacks never run program handlers: they post
// messages to the form's window record, and the queue's dispatch runs them.
#include "FltkWidgetSet.h"

#include "FltkControls.h"
#include "FltkDialogs.h"

#include "../../posix/posix_host.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace vcl {

namespace {

using fltk::FormWindow;
using fltk::LabelBox;
using fltk::ListBrowser;
using fltk::PushButton;

// FLTK ends the process on a fatal error (a lost display above all), and
// nothing after it runs: ours says why and ends with 1, the program's code
// for a run that ran but met a failure; the window cannot end it otherwise.
[[noreturn]] void FatalToolkitError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("Snipwood: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::fflush(stderr);
    std::_Exit(1);
}

// Xlib ends the process with exit code 1 when the display goes away.
int DisplayLost(Display* display) {
    (void)display;
    FatalToolkitError("the connection to the display was lost");
}

Fl_Font ToolkitFont(const TFont& font) {
    // One face family stands for every name: FLTK's own interface font, in
    // its bold and italic faces where the style asks.
    const bool bold = (font.Style & fsBold) != 0, italic = (font.Style & fsItalic) != 0;
    if (bold && italic)
        return FL_HELVETICA_BOLD_ITALIC;
    if (bold)
        return FL_HELVETICA_BOLD;
    if (italic)
        return FL_HELVETICA_ITALIC;
    return FL_HELVETICA;
}

Fl_Fontsize ToolkitFontSize(const TFont& font) {
    // A negative height is the character height in pixels, which is what
    // FLTK's size means; a positive one includes the internal leading.
    if (font.Height < 0)
        return static_cast<Fl_Fontsize>(-font.Height);
    if (font.Height > 0)
        return static_cast<Fl_Fontsize>(std::max(1, font.Height * 4 / 5));
    return FL_NORMAL_SIZE;
}

Fl_Color ToolkitColor(TColor color) {
    if (color == clWindowText)
        return FL_FOREGROUND_COLOR;
    if (color == clBtnFace)
        return FL_BACKGROUND_COLOR;
    if (color < 0)
        return FL_BACKGROUND_COLOR;
    // A plain colour: 0x00BBGGRR.
    const auto value = static_cast<uint32_t>(color);
    return fl_rgb_color(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool FixedSize(TBorderStyle style) {
    return style != TBorderStyle::bsSizeable && style != TBorderStyle::bsSizeToolWin;
}

class FltkWidgetSet final : public TWidgetSet, public posix::MessageSource {
  public:
    ~FltkWidgetSet() override;
    const char* Name() const override { return "fltk"; }

    void Initialize() override;
    void Finalize() override;

    void CreateForm(TForm* form) override;
    void CreateControl(TControl* control) override;
    void DestroyControl(TControl* control) override;
    void DestroyForm(TForm* form) override;

    void BoundsChanged(TControl* control) override;
    void CaptionChanged(TControl* control) override;
    void EnabledChanged(TControl* control) override;
    void FontChanged(TControl* control) override;

    void ShowForm(TForm* form) override;
    void HideForm(TForm* form) override;

    bool ListBoxAdd(TListBox* box, const std::string& line) override;
    void ListBoxClear(TListBox* box) override;
    void ListBoxSetRedraw(TListBox* box, bool redraw) override;

    void SetCursor(TCursor cursor) override;
    void SetTitle(const std::string& title) override;
    void Minimize() override;
    TFont DesktopFont() override;

    void MessageBox(const std::string& caption, const std::string& text) override;
    void ErrorBox(const std::string& caption, const std::string& text) override;

    // posix::MessageSource
    void Poll() override;
    void Wait(int timeoutMs) override;
    void Idle() override;
    int SystemMetric(int index) override;
    void Repaint(HWND window) override;

  private:
    struct FormEntry {
        std::unique_ptr<FormWindow> window;
        bool ownsRecord = false;
        std::string iconLabel;
    };

    FormEntry* EntryOf(TForm* form);
    Fl_Widget* WidgetOf(TControl* control);
    void ApplyFormBounds(TForm* form, FormWindow* window);
    void ApplyControlBounds(TControl* control, Fl_Widget* widget);
    void ApplyFont(TControl* control, Fl_Widget* widget);
    void ApplyCursor(FormWindow* window);
    void ApplyIconLabel(FormEntry& entry);
    void SortByTabOrder(TForm* form, FormWindow* window);
    void PlaceForShowing(TForm* form, FormWindow* window);

    static void CloseBoxCallback(Fl_Widget* widget, void* data);
    static void ButtonCallback(Fl_Widget* widget, void* data);

    std::map<TForm*, FormEntry> FForms;
    std::map<TControl*, Fl_Widget*> FWidgets;
    bool FMinimized = false;
    bool FInstalled = false;
    bool FWritingBack = false;
    TCursor FCursor = crDefault;
};

FltkWidgetSet::~FltkWidgetSet() {
    if (FInstalled)
        posix::SetMessageSource(nullptr);
}

// Wakes FLTK's wait when the process is asked to end; once is enough, since
// from then on nobody waits any more.
void OnEndRequest(FL_SOCKET descriptor, void*) {
    Fl::remove_fd(descriptor);
}

void FltkWidgetSet::Initialize() {
    posix::SetMessageSource(this);
    if (posix::EndRequestDescriptor() >= 0 && !posix::EndRequested())
        Fl::add_fd(posix::EndRequestDescriptor(), FL_READ, OnEndRequest);
    FInstalled = true;
}

void FltkWidgetSet::Finalize() {
    if (FInstalled) {
        posix::SetMessageSource(nullptr);
        if (posix::EndRequestDescriptor() >= 0)
            Fl::remove_fd(posix::EndRequestDescriptor());
    }
    FInstalled = false;
}

FltkWidgetSet::FormEntry* FltkWidgetSet::EntryOf(TForm* form) {
    const auto it = FForms.find(form);
    return it == FForms.end() ? nullptr : &it->second;
}

Fl_Widget* FltkWidgetSet::WidgetOf(TControl* control) {
    const auto it = FWidgets.find(control);
    return it == FWidgets.end() ? nullptr : it->second;
}

void FltkWidgetSet::CloseBoxCallback(Fl_Widget* widget, void* data) {
    // FLTK also calls this for the Escape key; a form without a Cancel
    // button does not close on Escape.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    (void)widget;
    auto* form = static_cast<TForm*>(data);
    if (form->WindowHandle() != nullptr)
        PostMessageA(form->WindowHandle(), WM_CLOSE, 0, 0);
}

void FltkWidgetSet::ButtonCallback(Fl_Widget* widget, void* data) {
    auto* control = static_cast<TControl*>(data);
    TForm* form = control->ParentForm();
    if (form == nullptr || form->WindowHandle() == nullptr)
        return;
    PostMessageA(form->WindowHandle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control->Handle()));
    (void)widget;
}

void FltkWidgetSet::CreateForm(TForm* form) {
    if (EntryOf(form) != nullptr)
        return;
    Fl_Group::current(nullptr);
    FormEntry& entry = FForms[form];
    entry.window = std::make_unique<FormWindow>(form, form->Left(), form->Top(),
                                                std::max(1, form->ClientWidth()),
                                                std::max(1, form->ClientHeight()));
    FormWindow* window = entry.window.get();
    window->copy_label(form->Caption().c_str());
    window->color(ToolkitColor(form->Color()));
    window->callback(&FltkWidgetSet::CloseBoxCallback, form);
    if (Application != nullptr && !Application->Title().empty())
        window->xclass(Application->Title().c_str());
    // poDefault: the window manager chooses the place until the program
    // moves the window itself.
    window->SetPlacedBySystem(form->Position() == TPosition::poDefault);
    ApplyFormBounds(form, window);
    ApplyIconLabel(entry);
    if (form->WindowHandle() == nullptr) {
        form->SetWindowHandle(posix::CreateWindowRecord(&TForm::FormWindowProc, form));
        entry.ownsRecord = true;
    }
    form->SetHandle(static_cast<Fl_Widget*>(window));
}

void FltkWidgetSet::CreateControl(TControl* control) {
    FormEntry* entry = EntryOf(control->ParentForm());
    if (entry == nullptr || WidgetOf(control) != nullptr)
        return;
    FormWindow* window = entry->window.get();
    Fl_Group::current(nullptr);
    Fl_Widget* widget = nullptr;
    const int left = control->Left(), top = control->Top();
    const int width = std::max(1, control->Width()), height = std::max(1, control->Height());
    if (dynamic_cast<TLabel*>(control) != nullptr) {
        auto* label = new LabelBox(control, left, top, width, height);
        label->SetCaption(control->Caption());
        widget = label;
    } else if (dynamic_cast<TButton*>(control) != nullptr) {
        auto* button = new PushButton(control, left, top, width, height);
        button->SetCaption(control->Caption());
        button->callback(&FltkWidgetSet::ButtonCallback, control);
        widget = button;
    } else if (auto* box = dynamic_cast<TListBox*>(control)) {
        auto* browser =
            fltk::NewListBoxWidget(control, left, top, width, height, box->ItemHeight());
        for (int index = 0; index < box->Items()->Count(); ++index)
            browser->AddLine(box->Items()->Strings(index));
        browser->HoldBack(box->Items()->Updating());
        widget = browser;
    } else {
        return;
    }
    window->add(widget);
    FWidgets[control] = widget;
    control->SetHandle(widget);
    ApplyFont(control, widget);
    ApplyControlBounds(control, widget);
    if (!control->Enabled())
        widget->deactivate();
    if (!control->Visible())
        widget->hide();
    SortByTabOrder(control->ParentForm(), window);
}

void FltkWidgetSet::DestroyControl(TControl* control) {
    Fl_Widget* widget = WidgetOf(control);
    FWidgets.erase(control);
    control->SetHandle(nullptr);
    if (widget == nullptr)
        return;
    if (Fl_Group* parent = widget->parent()) {
        parent->remove(widget);
        parent->redraw();
    }
    delete widget;
}

void FltkWidgetSet::DestroyForm(TForm* form) {
    const auto it = FForms.find(form);
    if (it == FForms.end())
        return;
    // Controls still listed go with their window.
    for (auto widget = FWidgets.begin(); widget != FWidgets.end();) {
        if (widget->second->window() == it->second.window.get()) {
            widget->first->SetHandle(nullptr);
            widget = FWidgets.erase(widget);
        } else {
            ++widget;
        }
    }
    it->second.window->hide();
    it->second.window.reset();
    if (it->second.ownsRecord && form->WindowHandle() != nullptr) {
        posix::DestroyWindowRecord(form->WindowHandle());
        form->SetWindowHandle(nullptr);
    }
    form->SetHandle(nullptr);
    FForms.erase(it);
    Fl::flush();
}

void FltkWidgetSet::ApplyFormBounds(TForm* form, FormWindow* window) {
    const int width = std::max(1, form->ClientWidth());
    const int height = std::max(1, form->ClientHeight());
    if (FixedSize(form->BorderStyle()))
        window->size_range(width, height, width, height);
    else
        window->size_range(1, 1);
    // A window the program moves itself goes where it is told.
    const bool moved = form->Left() != window->x() || form->Top() != window->y();
    window->resize(form->Left(), form->Top(), width, height);
    if (moved)
        window->SetPlacedBySystem(false);
}

void FltkWidgetSet::ApplyControlBounds(TControl* control, Fl_Widget* widget) {
    int width = std::max(1, control->Width());
    // A label is as wide as its caption.
    if (auto* label = dynamic_cast<LabelBox*>(widget))
        width = std::max(1, label->TextWidth());
    widget->resize(control->Left(), control->Top(), width, std::max(1, control->Height()));
    if (Fl_Window* window = widget->window())
        window->redraw();
}

void FltkWidgetSet::ApplyFont(TControl* control, Fl_Widget* widget) {
    const TFont& font = control->Font();
    widget->labelfont(ToolkitFont(font));
    widget->labelsize(ToolkitFontSize(font));
    widget->labelcolor(ToolkitColor(font.Color));
    if (auto* browser = dynamic_cast<ListBrowser*>(widget)) {
        browser->textfont(ToolkitFont(font));
        browser->textsize(ToolkitFontSize(font));
        browser->textcolor(ToolkitColor(font.Color));
    }
}

void FltkWidgetSet::ApplyCursor(FormWindow* window) {
    if (window->shown())
        window->ShowCursor(FCursor == crHourGlass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

void FltkWidgetSet::ApplyIconLabel(FormEntry& entry) {
    // The application's title names the program's entry among iconified
    // windows, as it names the taskbar entry elsewhere.
    if (Application == nullptr || Application->Title().empty())
        return;
    entry.iconLabel = Application->Title();
    entry.window->iconlabel(entry.iconLabel.c_str());
}

void FltkWidgetSet::SortByTabOrder(TForm* form, FormWindow* window) {
    // Keyboard navigation follows the child order.
    std::vector<TControl*> made;
    for (TControl* control : form->Controls())
        if (WidgetOf(control) != nullptr)
            made.push_back(control);
    int position = 0;
    for (TControl* control : InTabOrder(std::move(made))) {
        Fl_Widget* widget = WidgetOf(control);
        if (window->find(widget) != position)
            window->insert(*widget, position);
        ++position;
    }
}

void FltkWidgetSet::BoundsChanged(TControl* control) {
    if (auto* form = dynamic_cast<TForm*>(control)) {
        if (FormEntry* entry = EntryOf(form); entry != nullptr && !FWritingBack)
            ApplyFormBounds(form, entry->window.get());
        return;
    }
    if (Fl_Widget* widget = WidgetOf(control))
        ApplyControlBounds(control, widget);
}

void FltkWidgetSet::CaptionChanged(TControl* control) {
    if (auto* form = dynamic_cast<TForm*>(control)) {
        if (FormEntry* entry = EntryOf(form)) {
            entry->window->copy_label(form->Caption().c_str());
            ApplyIconLabel(*entry);
        }
        return;
    }
    Fl_Widget* widget = WidgetOf(control);
    if (auto* label = dynamic_cast<LabelBox*>(widget)) {
        label->SetCaption(control->Caption());
        ApplyControlBounds(control, label);
    } else if (auto* button = dynamic_cast<PushButton*>(widget)) {
        button->SetCaption(control->Caption());
        button->redraw();
    }
}

void FltkWidgetSet::EnabledChanged(TControl* control) {
    Fl_Widget* widget = WidgetOf(control);
    if (widget == nullptr)
        return;
    if (control->Enabled())
        widget->activate();
    else
        widget->deactivate();
    widget->redraw();
}

void FltkWidgetSet::FontChanged(TControl* control) {
    if (dynamic_cast<TForm*>(control) != nullptr)
        return; // the controls get their own notice
    if (Fl_Widget* widget = WidgetOf(control)) {
        ApplyFont(control, widget);
        ApplyControlBounds(control, widget);
    }
}

void FltkWidgetSet::PlaceForShowing(TForm* form, FormWindow* window) {
    const int width = std::max(1, form->ClientWidth());
    const int height = std::max(1, form->ClientHeight());
    int left = form->Left(), top = form->Top();
    if (form->Position() == TPosition::poScreenCenter) {
        int screenX = 0, screenY = 0, screenW = 0, screenH = 0;
        Fl::screen_xywh(screenX, screenY, screenW, screenH, 0);
        left = screenX + (screenW - width) / 2;
        top = screenY + (screenH - height) / 2;
        window->resize(left, top, width, height);
        window->SetPlacedBySystem(false);
        // The form's own Left and Top tell where it went.
        FWritingBack = true;
        form->SetBounds(left, top, form->Width(), form->Height());
        FWritingBack = false;
    } else if (form->Position() == TPosition::poDesigned) {
        window->resize(left, top, width, height);
        window->SetPlacedBySystem(false);
    }
}

void FltkWidgetSet::ShowForm(TForm* form) {
    FormEntry* entry = EntryOf(form);
    if (entry == nullptr)
        return;
    FormWindow* window = entry->window.get();
    SortByTabOrder(form, window);
    PlaceForShowing(form, window);
    if (FMinimized)
        window->iconize(); // shows it as an icon when it is not shown yet
    else
        window->show();
    // FLTK pulls a new window onto the screen; a window the program placed
    // goes exactly there, below the screen too.
    if (!window->PlacedBySystem())
        XMoveWindow(fl_display, fl_xid(window), window->x(), window->y());
    const TBorderIcons icons = form->BorderIcons();
    fltk::SetDialogFrameHints(
        fl_xid(window), form->BorderStyle() == TBorderStyle::bsDialog,
        (icons & biMinimize) != 0 && form->BorderStyle() != TBorderStyle::bsDialog,
        (icons & biMaximize) != 0 && form->BorderStyle() != TBorderStyle::bsDialog,
        !FixedSize(form->BorderStyle()));
    ApplyCursor(window);
    Fl::flush();
}

void FltkWidgetSet::HideForm(TForm* form) {
    if (FormEntry* entry = EntryOf(form)) {
        entry->window->hide();
        Fl::flush();
    }
}

bool FltkWidgetSet::ListBoxAdd(TListBox* box, const std::string& line) {
    auto* browser = dynamic_cast<ListBrowser*>(WidgetOf(box));
    if (browser == nullptr)
        return true;
    try {
        browser->AddLine(line);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void FltkWidgetSet::ListBoxClear(TListBox* box) {
    if (auto* browser = dynamic_cast<ListBrowser*>(WidgetOf(box)))
        browser->ClearLines();
}

void FltkWidgetSet::ListBoxSetRedraw(TListBox* box, bool redraw) {
    auto* browser = dynamic_cast<ListBrowser*>(WidgetOf(box));
    if (browser == nullptr)
        return;
    browser->HoldBack(!redraw);
    if (redraw) {
        Fl::flush();
        XSync(fl_display, False);
    }
}

void FltkWidgetSet::SetCursor(TCursor cursor) {
    FCursor = cursor;
    for (auto& [form, entry] : FForms)
        ApplyCursor(entry.window.get());
    Fl::flush();
}

void FltkWidgetSet::SetTitle(const std::string& title) {
    (void)title; // the application holds it already
    for (auto& [form, entry] : FForms)
        ApplyIconLabel(entry);
}

void FltkWidgetSet::Minimize() {
    FMinimized = true;
    for (auto& [form, entry] : FForms)
        if (entry.window->shown())
            entry.window->iconize();
    Fl::flush();
}

TFont FltkWidgetSet::DesktopFont() {
    TFont font;
    const char* name = Fl::get_font_name(FL_HELVETICA);
    font.Name = name != nullptr ? name : "sans";
    font.Height = -11;
    return font;
}

void FltkWidgetSet::MessageBox(const std::string& caption, const std::string& text) {
    fltk::ShowModalBox(caption, text, fltk::BoxIcon::Plain);
}

void FltkWidgetSet::ErrorBox(const std::string& caption, const std::string& text) {
    fltk::ShowModalBox(caption, text, fltk::BoxIcon::Error);
}

void FltkWidgetSet::Poll() {
    Fl::check();
}

void FltkWidgetSet::Wait(int timeoutMs) {
    if (timeoutMs < 0)
        Fl::wait();
    else
        Fl::wait(timeoutMs / 1000.0);
}

void FltkWidgetSet::Idle() {
    // With a window on the screen the user can still act; without one
    // nothing will ever come, so the program is told to end.
    for (auto& [form, entry] : FForms)
        if (entry.window->shown())
            return;
    if (Application != nullptr && Application->MainForm() != nullptr &&
        Application->MainForm()->WindowHandle() != nullptr)
        PostMessageA(Application->MainForm()->WindowHandle(), WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

int FltkWidgetSet::SystemMetric(int index) {
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_xywh(x, y, w, h, 0);
    if (index == SM_CXSCREEN)
        return w;
    if (index == SM_CYSCREEN)
        return h;
    return 0;
}

void FltkWidgetSet::Repaint(HWND window) {
    (void)window;
    Fl::flush();
    // Drawn means on the screen: wait until the server has done it.
    XSync(fl_display, False);
}

} // namespace

std::unique_ptr<TWidgetSet> CreateFltkWidgetSet() {
    // FLTK's own opening of the display ends the process when it fails, so
    // the display is opened here and handed over.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return nullptr;
    // FLTK keeps one display for the life of the process; a widgetset made
    // again later goes on with it.
    if (fl_display != nullptr)
        XCloseDisplay(display);
    else
        fl_open_display(display);
    Fl::fatal = &FatalToolkitError;
    XSetIOErrorHandler(&DisplayLost);
    return std::make_unique<FltkWidgetSet>();
}

} // namespace vcl
