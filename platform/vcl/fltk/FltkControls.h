// The FLTK widgets that stand for the class library's form and controls:
// the form's window, labels and push buttons that draw their captions with
// the access-key underline and nothing else interpreted, and a list box that
// shows its lines exactly as given and can hold back its drawing.
#pragma once

#include "../Forms.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>

#include <string>
#include <vector>

namespace vcl::fltk {

// Draws `text` in the current font and colour, its baseline placed for a
// line at `top`, with the underline of its access key.
void DrawAccessText(const TAccessText& text, int left, int top);
// Width in pixels of `text` in the current font.
int AccessTextWidth(const TAccessText& text);

class FormWindow : public Fl_Double_Window {
  public:
    FormWindow(TForm* form, int left, int top, int width, int height);
    TForm* Form() const { return FForm; }
    // Whether the toolkit may choose the place (the window manager does).
    void SetPlacedBySystem(bool bySystem) { force_position(bySystem ? 0 : 1); }
    bool PlacedBySystem() const { return force_position() == 0; }
    // FLTK cannot tell which cursor a window has, so the window keeps it.
    void ShowCursor(Fl_Cursor shape) {
        cursor(shape);
        FCursor = shape;
    }
    Fl_Cursor ShownCursor() const { return FCursor; }

  private:
    TForm* FForm;
    Fl_Cursor FCursor = FL_CURSOR_DEFAULT;
};

class LabelBox : public Fl_Box {
  public:
    LabelBox(TControl* control, int left, int top, int width, int height);
    TControl* Control() const { return FControl; }
    void SetCaption(const std::string& caption) { FText = ParseAccessText(caption); }
    const TAccessText& Text() const { return FText; }
    // The width the caption needs in the label's font.
    int TextWidth();

  protected:
    void draw() override;

  private:
    TControl* FControl;
    TAccessText FText;
};

class PushButton : public Fl_Button {
  public:
    PushButton(TControl* control, int left, int top, int width, int height);
    TControl* Control() const { return FControl; }
    void SetCaption(const std::string& caption);
    const TAccessText& Text() const { return FText; }

  protected:
    void draw() override;

  private:
    TControl* FControl;
    TAccessText FText;
};

class ListBrowser : public Fl_Hold_Browser {
  public:
    ListBrowser(TControl* control, int left, int top, int width, int height, int itemHeight);
    TControl* Control() const { return FControl; }

    void AddLine(const std::string& line);
    void ClearLines();
    // While held back, added lines wait here and the list on the screen
    // stays as it was; releasing adds them all and draws once.
    void HoldBack(bool hold);
    bool HeldBack() const { return FHeldBack; }
    int PendingLines() const { return static_cast<int>(FPending.size()); }

  protected:
    int item_height(void* item) const override;
    int item_width(void* item) const override;
    void item_draw(void* item, int left, int top, int width, int height) const override;

  private:
    TControl* FControl;
    int FItemHeight;
    bool FHeldBack = false;
    std::vector<std::string> FPending;
};

// The list box widget the widgetset makes. Defined alone in
// FltkListBoxWidget.cpp, so that a test program can link its own definition
// in its place and watch the drawing (see tests/seams/Seams.h).
ListBrowser* NewListBoxWidget(TControl* control, int left, int top, int width, int height,
                              int itemHeight);

} // namespace vcl::fltk
