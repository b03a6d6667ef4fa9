// What the FLTK widgetset shows; see FltkInspection.h. The list box widgets
// the widgetset makes in a test program are these, which count their
// drawing (tests/seams/Seams.h).
#include "FltkInspection.h"

#include "vcl/WidgetSet.h"
#include "vcl/fltk/FltkControls.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstring>

namespace vcl::fltk {

namespace {

// Reads back the state of the live FLTK widgets behind the vcl controls, so that a test can
// compare what is shown with what was asked for. A query goes from the control's handle to an
// Fl_Widget and then by dynamic_cast to the widget class it needs; when that fails it answers with
// an empty value, 0 or false. Draw counts and drawn lines are there because NewListBoxWidget makes
// this subclass, which records each drawing before passing it to ListBrowser. The queries handle
// no events themselves, so pending changes show after HandleToolkitEvents.
class WatchedListBrowser : public ListBrowser {
  public:
    using ListBrowser::ListBrowser;
    int DrawCount() const { return FDrawCount; }
    const std::vector<std::string>& LastDrawnLines() const { return FDrawnLines; }

  protected:
    void draw() override {
        // Recording starts afresh before the base class draws, because that drawing calls
        // item_draw for the lines it paints. Clearing later would lose them, and not clearing
        // would mix several drawings.
        ++FDrawCount;
        FDrawnLines.clear();
        ListBrowser::draw();
    }
    void item_draw(void* item, int left, int top, int width, int height) const override {
        FDrawnLines.emplace_back(item_text(item));
        ListBrowser::item_draw(item, left, top, width, height);
    }

  private:
    int FDrawCount = 0;
    // Mutable because item_draw is const and still has to note the text of the line it draws.
    mutable std::vector<std::string> FDrawnLines;
};

// The cast from the handle is unchecked and holds only for handles the FLTK widgetset made, so the
// widgetset in use is tested first. The nullptr given for a null control or a missing handle
// passes through the callers' dynamic_casts unchanged.
Fl_Widget* WidgetOf(TControl* control) {
    if (!FltkWidgetSetActive() || control == nullptr || control->Handle() == nullptr)
        return nullptr;
    return static_cast<Fl_Widget*>(control->Handle());
}

ListBrowser* BrowserOf(TListBox* box) {
    return dynamic_cast<ListBrowser*>(WidgetOf(box));
}

WatchedListBrowser* WatchedOf(TListBox* box) {
    return dynamic_cast<WatchedListBrowser*>(WidgetOf(box));
}

} // namespace

ListBrowser* NewListBoxWidget(TControl* control, int left, int top, int width, int height,
                              int itemHeight) {
    return new WatchedListBrowser(control, left, top, width, height, itemHeight);
}

bool FltkWidgetSetActive() {
    return WidgetSet() != nullptr && std::strcmp(WidgetSet()->Name(), "fltk") == 0;
}

// A null widget fails both casts and ends in the empty result, as does a control that is neither a
// label nor a button.
TAccessText ShownCaption(TControl* control) {
    Fl_Widget* widget = WidgetOf(control);
    if (auto* label = dynamic_cast<LabelBox*>(widget))
        return label->Text();
    if (auto* button = dynamic_cast<PushButton*>(widget))
        return button->Text();
    return {};
}

TShownBounds ShownBounds(TControl* control) {
    Fl_Widget* widget = WidgetOf(control);
    if (widget == nullptr)
        return {};
    return {widget->x(), widget->y(), widget->w(), widget->h()};
}

int ListBoxShownCount(TListBox* box) {
    ListBrowser* browser = BrowserOf(box);
    return browser != nullptr ? browser->size() : 0;
}

std::string ListBoxShownLine(TListBox* box, int index) {
    ListBrowser* browser = BrowserOf(box);
    if (browser == nullptr || index < 0 || index >= browser->size())
        return {};
    const char* text = browser->text(index + 1);
    return text != nullptr ? text : "";
}

int ListBoxDrawCount(TListBox* box) {
    WatchedListBrowser* browser = WatchedOf(box);
    return browser != nullptr ? browser->DrawCount() : 0;
}

std::vector<std::string> ListBoxLastDrawnLines(TListBox* box) {
    WatchedListBrowser* browser = WatchedOf(box);
    return browser != nullptr ? browser->LastDrawnLines() : std::vector<std::string>{};
}

unsigned long FormXWindow(TForm* form) {
    auto* window = dynamic_cast<FormWindow*>(WidgetOf(form));
    // An FLTK window has an X window only while it is shown, so fl_xid is not asked before that.
    if (window == nullptr || !window->shown())
        return 0;
    return static_cast<unsigned long>(fl_xid(window));
}

std::vector<TControl*> FocusOrder(TForm* form) {
    std::vector<TControl*> order;
    auto* window = dynamic_cast<FormWindow*>(WidgetOf(form));
    if (window == nullptr)
        return order;
    // FLTK moves the keyboard focus through a group in the order of its children, so that order is
    // read and each child is traced back to the control with the same handle. Children without a
    // control are left out; labels are not filtered away.
    for (int index = 0; index < window->children(); ++index) {
        Fl_Widget* child = window->child(index);
        for (TControl* control : form->Controls())
            if (control->Handle() == static_cast<void*>(child))
                order.push_back(control);
    }
    return order;
}

bool FormShowsWaitCursor(TForm* form) {
    auto* window = dynamic_cast<FormWindow*>(WidgetOf(form));
    return window != nullptr && window->shown() && window->ShownCursor() == FL_CURSOR_WAIT;
}

void HandleToolkitEvents() {
    // The check handles what is pending without waiting for more. XSync then waits until the
    // server has carried out the drawing requests, so that another connection reading the screen
    // sees them; False keeps arriving events in the queue.
    Fl::check();
    XSync(fl_display, False);
}

} // namespace vcl::fltk
