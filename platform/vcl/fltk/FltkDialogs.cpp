// The modal message boxes and the window-manager hints; see FltkDialogs.h.
#include "FltkDialogs.h"

#include "../../posix/posix_host.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xatom.h>

#include <algorithm>
#include <memory>

namespace vcl::fltk {

namespace {

// Runs a modal message box and tells the window manager how to frame a window. ShowModalBox
// unifies the line ends, measures the text, derives the layout from these constants and then runs
// FLTK's event loop until the window is hidden or the process is asked to end. The OK button and
// the close box share one callback that only hides the window, which is what ends the loop. The
// frame hints need a window id, so they are set after show().
constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int TextSize = 12;

// The box's text: line ends of any kind become '\n' and nothing else is
// interpreted ('@' and '&' show as they are).
std::string BoxText(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\r') {
            result += '\n';
            // A CR LF pair counts as one line end, so "a\r\n\r\nb" becomes "a\n\nb" and keeps its
            // one empty line.
            if (index + 1 < text.size() && text[index + 1] == '\n')
                ++index;
            continue;
        }
        result += text[index];
    }
    return result;
}

// Measure and draw must use the same font and the same symbol setting, or the text would not fit
// the area laid out for it.
class BoxTextView : public Fl_Widget {
  public:
    BoxTextView(int x, int y, int w, int h, const std::string& text)
        : Fl_Widget(x, y, w, h), FText(text) {}
    static void Measure(const std::string& text, int& width, int& height) {
        fl_font(FL_HELVETICA, TextSize);
        // fl_measure reads the width as a wrapping limit; zero means the lines break only at '\n'.
        width = 0;
        height = 0;
        fl_measure(text.c_str(), width, height, 0);
    }

  protected:
    void draw() override {
        fl_font(FL_HELVETICA, TextSize);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(FText.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE,
                static_cast<Fl_Image*>(nullptr), 0);
    }

  private:
    std::string FText;
};

// The stop sign of an error box: a red disc with a white cross.
class StopSign : public Fl_Widget {
  public:
    StopSign(int x, int y) : Fl_Widget(x, y, IconSize, IconSize) {}

  protected:
    void draw() override {
        fl_color(FL_RED);
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
        // In the 32 pixel disc the cross runs from 10 to 22 both ways.
        const int inset = 10;
        fl_line(x() + inset, y() + inset, x() + w() - inset, y() + h() - inset);
        fl_line(x() + w() - inset, y() + inset, x() + inset, y() + h() - inset);
        // The line style is shared drawing state; left at 4 it would thicken what other widgets
        // draw next.
        fl_line_style(0);
    }
};

void HideWindowOf(Fl_Widget* widget, void*) {
    // The sender is either the window itself or the button inside it. The window is only hidden
    // here, because ShowModalBox owns it and still uses it.
    Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
    if (window != nullptr)
        window->hide();
}

Atom AtomNamed(const char* name) {
    // False makes the server create the atom when it does not know the name yet.
    return XInternAtom(fl_display, name, False);
}

} // namespace

void SetDialogFrameHints(unsigned long xWindow, bool dialogType, bool minimizeBox, bool maximizeBox,
                         bool resizable) {
    if (fl_display == nullptr || xWindow == 0)
        return;
    const Window window = static_cast<Window>(xWindow);

    const Atom type =
        AtomNamed(dialogType ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    // Xlib takes format 32 data as an array of long, whatever its size, so an Atom can be passed
    // directly.
    XChangeProperty(fl_display, window, AtomNamed("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);

    // The Motif hints that most window managers read for the frame's buttons.
    enum : long {
        HintsFunctions = 1,
        HintsDecorations = 2,
        FuncResize = 2,
        FuncMove = 4,
        FuncMinimize = 8,
        FuncMaximize = 16,
        FuncClose = 32,
        DecorBorder = 2,
        DecorResize = 4,
        DecorTitle = 8,
        DecorMenu = 16,
        DecorMinimize = 32,
        DecorMaximize = 64,
    };
    // The first value says that the second and third, functions and decorations, count. With all
    // three options off they are 36 and 26; a minimize box makes them 44 and 58.
    long hints[5] = {HintsFunctions | HintsDecorations, FuncMove | FuncClose,
                     DecorBorder | DecorTitle | DecorMenu, 0, 0};
    if (minimizeBox) {
        hints[1] |= FuncMinimize;
        hints[2] |= DecorMinimize;
    }
    if (maximizeBox) {
        hints[1] |= FuncMaximize;
        hints[2] |= DecorMaximize;
    }
    if (resizable) {
        hints[1] |= FuncResize;
        hints[2] |= DecorResize;
    }
    const Atom motif = AtomNamed("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void ShowModalBox(const std::string& caption, const std::string& text, BoxIcon icon) {
    const std::string shown = BoxText(text);
    int textWidth = 0, textHeight = 0;
    BoxTextView::Measure(shown, textWidth, textHeight);
    // A short text stands level with the middle of the icon.
    const int areaHeight = std::max(textHeight, icon == BoxIcon::Plain ? 0 : IconSize);
    // Beside the icon, a text 14 high gets an area of 32 and starts at 12 + 9 = 21.
    const int textTop = Margin + (areaHeight - textHeight) / 2;

    const int textLeft = Margin + (icon == BoxIcon::Plain ? 0 : IconSize + Margin);
    // With the icon, a text 200 wide starts at 56 and gives a width of 268; a very short one gets
    // the minimum of 160.
    const int width = std::max({textLeft + textWidth + Margin, ButtonWidth + 2 * Margin, 160});
    const int height = Margin + areaHeight + Margin + ButtonHeight + Margin;

    int screenX = 0, screenY = 0, screenW = 0, screenH = 0;
    Fl::screen_xywh(screenX, screenY, screenW, screenH, 0);

    // With no current group the box becomes a top-level window. Its constructor then makes it
    // current, so the widgets created before end() become its children and are deleted with it.
    Fl_Group::current(nullptr);
    auto window = std::make_unique<Fl_Window>(screenX + (screenW - width) / 2,
                                              screenY + (screenH - height) / 2, width, height);
    window->copy_label(caption.c_str());
    if (icon == BoxIcon::Error)
        new StopSign(Margin, Margin);
    new BoxTextView(textLeft, textTop, textWidth, textHeight, shown);
    auto* ok = new Fl_Button((width - ButtonWidth) / 2, height - Margin - ButtonHeight, ButtonWidth,
                             ButtonHeight, "OK");
    ok->shortcut(FL_Enter);
    ok->callback(HideWindowOf);
    window->end();
    window->callback(HideWindowOf);
    // Equal minimum and maximum sizes keep the user from resizing the box.
    window->size_range(width, height, width, height);
    // Must come before show(), since FLTK applies the modal state when it shows the window.
    window->set_modal();
    window->show();
    SetDialogFrameHints(fl_xid(window.get()), true, false, false, false);
    ok->take_focus();
    // A request to end the process closes the box as its OK would.
    while (window->shown() && !posix::EndRequested())
        Fl::wait();
    // After an end request the window may still be shown, so it is destroyed here; the flush takes
    // it off the screen before the caller goes on.
    window.reset();
    Fl::flush();
}

} // namespace vcl::fltk
