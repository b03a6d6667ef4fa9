// The FLTK widgets of the form and its controls; see FltkControls.h.
#include "FltkControls.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

namespace vcl::fltk {

namespace {

// Plain fl_draw(text, x, y) takes the bytes as they are: no symbols, no
// format characters, no shortcut marks.
void DrawPlain(const std::string& text, int left, int baseline) {
    if (!text.empty())
        fl_draw(text.data(), static_cast<int>(text.size()), left, baseline);
}

// Measures a byte range in the current font, so callers must set the font first.
double PlainWidth(const std::string& text, std::size_t from, std::size_t length) {
    if (length == 0)
        return 0;
    return fl_width(text.data() + from, static_cast<int>(length));
}

} // namespace

void DrawAccessText(const TAccessText& text, int left, int top) {
    // The baseline lies one ascent below the top: with top 20, height 15 and descent 3 it is 32.
    const int baseline = top + fl_height() - fl_descent();
    DrawPlain(text.text, left, baseline);
    if (text.underline < 0 || text.underline >= static_cast<int>(text.text.size()))
        return;
    const auto at = static_cast<std::size_t>(text.underline);
    int letterLength = fl_utf8len1(text.text[at]);
    // A lead byte can announce more bytes than the text still holds; measuring one byte then keeps
    // the read inside the string.
    if (letterLength < 1 || at + letterLength > text.text.size())
        letterLength = 1;
    const int from = left + static_cast<int>(PlainWidth(text.text, 0, at) + 0.5);
    const int width = static_cast<int>(PlainWidth(text.text, at, letterLength) + 0.5);
    // Both ends of the line are drawn, hence the minus one: from 10 with width 7 covers pixels 10
    // to 16.
    if (width > 0)
        fl_xyline(from, baseline + 1, from + width - 1);
}

int AccessTextWidth(const TAccessText& text) {
    // Rounds up, so a fraction of a pixel does not cut the last letter: 40.2 becomes 41.
    return static_cast<int>(PlainWidth(text.text, 0, text.text.size()) + 0.999);
}

// ---- FormWindow

FormWindow::FormWindow(TForm* form, int left, int top, int width, int height)
    : Fl_Double_Window(left, top, width, height), FForm(form) {
    // The base constructor makes this window the current group; without this call, widgets created
    // later would become its children by themselves.
    end();
}

// ---- LabelBox

LabelBox::LabelBox(TControl* control, int left, int top, int width, int height)
    : Fl_Box(left, top, width, height), FControl(control) {
    box(FL_FLAT_BOX);
    color(FL_BACKGROUND_COLOR);
}

int LabelBox::TextWidth() {
    // This also runs outside draw(), when any font may be current. The label font and size must
    // already be set, as ApplyFont does before ApplyControlBounds.
    fl_font(labelfont(), labelsize());
    return AccessTextWidth(FText);
}

void LabelBox::draw() {
    draw_box();
    fl_push_clip(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    DrawAccessText(FText, x(), y());
    fl_pop_clip();
}

// ---- PushButton

PushButton::PushButton(TControl* control, int left, int top, int width, int height)
    : Fl_Button(left, top, width, height), FControl(control) {}

void PushButton::SetCaption(const std::string& caption) {
    FText = ParseAccessText(caption);
    const char key = AccessKey(FText);
    // Zero clears the shortcut of an earlier caption; "&Open" gives Alt with 'o'.
    shortcut(key != 0 ? FL_ALT | key : 0);
}

void PushButton::draw() {
    // The box, the pressed look and the focus mark come from FLTK; the
    // caption is ours (the widget has no label of its own).
    Fl_Button::draw();
    fl_font(labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    const int width = AccessTextWidth(FText);
    const int pressed = value() ? 1 : 0;
    // Centres the caption and shifts it one pixel while pressed: in a width of 75, a caption of 31
    // starts 22 pixels in. One wider than the button starts left of it and is clipped.
    const int left = x() + (w() - width) / 2 + pressed;
    const int top = y() + (h() - fl_height()) / 2 + pressed;
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    DrawAccessText(FText, left, top);
    fl_pop_clip();
}

// ---- ListBrowser

ListBrowser::ListBrowser(TControl* control, int left, int top, int width, int height,
                         int itemHeight)
    : Fl_Hold_Browser(left, top, width, height), FControl(control),
      FItemHeight(itemHeight > 0 ? itemHeight : 13) {
    // Paths show as they are: no '@' formatting, no columns.
    format_char(0);
    column_char(0);
    box(FL_DOWN_BOX);
    color(FL_BACKGROUND2_COLOR);
    has_scrollbar(Fl_Browser_::VERTICAL);
}

void ListBrowser::AddLine(const std::string& line) {
    if (FHeldBack) {
        FPending.push_back(line);
        return;
    }
    add(line.c_str());
}

void ListBrowser::ClearLines() {
    // Lines still waiting must go too, or the next release would bring them back.
    FPending.clear();
    clear();
}

void ListBrowser::HoldBack(bool hold) {
    // Holds do not nest: a second hold changes nothing, and one release ends them all.
    if (hold == FHeldBack)
        return;
    FHeldBack = hold;
    if (hold)
        return;
    for (const std::string& line : FPending)
        add(line.c_str());
    FPending.clear();
    redraw();
}

int ListBrowser::item_height(void* item) const {
    (void)item;
    // Rows keep the height given at construction, whatever the font, so a larger font gets no
    // extra room.
    return FItemHeight;
}

int ListBrowser::item_width(void* item) const {
    const char* text = item_text(item);
    fl_font(textfont(), textsize());
    return static_cast<int>(fl_width(text) + 0.999) + 6;
}

void ListBrowser::item_draw(void* item, int left, int top, int width, int height) const {
    (void)width;
    const char* text = item_text(item);
    fl_font(textfont(), textsize());
    Fl_Color colour = textcolor();
    // The contrast colour is chosen before dimming, so a selected line in an inactive list is
    // dimmed from the colour that suits the selection.
    if (item_selected(item))
        colour = fl_contrast(colour, selection_color());
    if (!active_r())
        colour = fl_inactive(colour);
    fl_color(colour);
    // Centres the line in its row: row height 13, font height 11 and descent 2 put the baseline 10
    // below the top.
    const int baseline = top + (height - fl_height()) / 2 + fl_height() - fl_descent();
    fl_draw(text, left + 2, baseline);
}

} // namespace vcl::fltk
