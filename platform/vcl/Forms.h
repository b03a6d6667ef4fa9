// The visual part of the class library: the application object, the screen,
// forms and the controls the program uses, and the timer. Everything that
// reaches a real window goes through the widgetset (WidgetSet.h).
#pragma once

#include "Classes.h"
#include "../win32.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace vcl {

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;

enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

using TColor = int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
// On Windows <windows.h> already defines it, with the same value.
#ifndef DEFAULT_CHARSET
constexpr int DEFAULT_CHARSET = 1;
#endif

// TFont::Style: a set of these bits.
using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11; // negative: character height in pixels
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};

// A caption with access-key marks: a single ampersand marks the next letter
// as the access key (shown underlined), two stand for one ampersand.
struct TAccessText {
    std::string text;   // what is shown, marks taken out
    int underline = -1; // byte offset in `text` of the underlined letter, -1 for none
};
// A mark at the very end marks nothing and is dropped; when several letters
// are marked, the last one is the access key.
TAccessText ParseAccessText(const std::string& caption);
// The access key in lower case (ASCII letters and digits only), 0 for none.
char AccessKey(const TAccessText& text);

class TForm;
class TWidgetSet;

class TControl : public TComponent {
  public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TForm* ParentForm() const { return FParentForm; }
    void SetParentForm(TForm* form);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order) { FTabOrder = order; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& font);

    TNotifyEvent OnClick;
    virtual void Click();

    // The widgetset's own handle (nullptr until it made one).
    void* Handle() const { return FHandle; }
    void SetHandle(void* handle) { FHandle = handle; }

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    TNotifyEvent* EventSlot(const std::string& name) override;

  protected:
    // The widgetset in use when it has made this control's handle, else
    // nullptr: changes reach the widgetset only for controls it has made.
    TWidgetSet* HandleWidgetSet() const;

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

  private:
    TForm* FParentForm = nullptr;
    std::string FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    int FTabOrder = -1;
    TFont FFont;
    void* FHandle = nullptr;
};

// A label sizes itself to its caption, whose access-key marks it shows as
// TAccessText describes.
class TLabel : public TControl {
  public:
    explicit TLabel(TComponent* AOwner);
    // The caption as the label shows it: access-key marks taken out.
    std::string ShownCaption() const;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
};

class TButton : public TControl {
  public:
    explicit TButton(TComponent* AOwner);
};

class TListBox;

// The item list of a list box. BeginUpdate suspends the drawing of the box,
// EndUpdate resumes it and redraws it at once (nesting counts).
class TListBoxItems {
  public:
    explicit TListBoxItems(TListBox* owner) : FOwner(owner) {}
    int Count() const { return static_cast<int>(FLines.size()); }
    const std::string& Strings(int index) const { return FLines.at(index); }
    // Raises EOutOfResources("Unable to insert a line") when the box refuses.
    int Add(const std::string& line);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

  private:
    TListBox* FOwner;
    std::vector<std::string> FLines;
    int FUpdateCount = 0;
};

class TListBox : public TControl {
  public:
    explicit TListBox(TComponent* AOwner);
    TListBoxItems* Items() { return &FItems; }
    int ItemHeight() const { return FItemHeight; }
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;

  private:
    TListBoxItems FItems{this};
    int FItemHeight = 13;
};

// A timer over SetTimer: ticks every Interval ms while enabled.
class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned interval);
    TNotifyEvent OnTimer;
    void Timer(); // one tick

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    TNotifyEvent* EventSlot(const std::string& name) override;
    void Loaded() override; // arms the timer once its handler is bound

  private:
    static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    UINT_PTR FTimerId = 0;
};

class TForm : public TControl {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Builds the form and its components from a form description (the text
    // form of a resource, "object Name: TClass ... end"), then has the
    // widgetset make their handles. The form looks up its fields and
    // handlers by name through the two registries below.
    void ReadDescription(const std::string& description);
    // The field is set to the component of that name, which must be of the
    // field's class (or derived from it): the description that names another
    // class is refused before anything of the form runs.
    template <class T> void RegisterField(const std::string& name, T*& field) {
        static_assert(std::is_base_of_v<TComponent, T>, "a field holds a component");
        T** slot = &field;
        AddField(name, typeid(T), [slot](TComponent* component) {
            T* typed = dynamic_cast<T*>(component);
            if (typed != nullptr)
                *slot = typed;
            return typed != nullptr;
        });
    }
    void RegisterHandler(const std::string& name, TNotifyEvent handler);

    // A field of the form: the class it holds, and what sets it (false when
    // the component is not of that class).
    struct TField {
        std::string name;
        const std::type_info* fieldClass;
        std::function<bool(TComponent*)> bind;
    };

    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int width, int height);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition position) { FPosition = position; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    TColor Color() const { return FColor; }
    // Switching it on gives the form, and the controls on it, the desktop font.
    bool DesktopFont() const { return FDesktopFont; }
    void SetDesktopFont(bool on);

    // The controls placed on the form, in creation order.
    const std::vector<TControl*>& Controls() const { return FControls; }

    // Text a widgetset that nobody can interact with writes to standard
    // error when it closes the form for want of anything else to happen.
    const std::string& UnattendedCloseNote() const { return FUnattendedCloseNote; }
    void SetUnattendedCloseNote(const std::string& note) { FUnattendedCloseNote = note; }

    TNotifyEvent OnCreate, OnDestroy, OnShow;

    void Show();  // OnShow, then the widgetset places and shows it
    void Close(); // for the main form: asks the application to terminate
    bool Showing() const { return FShowing; }

    // The message target: the real window on Windows, a window record of the
    // platform layer elsewhere.
    HWND WindowHandle() const { return FWindowHandle; }
    void SetWindowHandle(HWND window) { FWindowHandle = window; }
    // Messages for the form: WM_CLOSE closes, WM_COMMAND with BN_CLICKED and
    // lParam the Handle() of a control clicks it. Returns true if handled.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The window procedure of a form whose window is only a message target
    // (a window record of the platform layer): the form is the window's
    // GWLP_USERDATA, and what it does not handle has no default to go to.
    // The Win32 widgetset's windows are real and have a procedure of its own.
    static LRESULT FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void DoCreate();
    void BeforeDestruction() override; // OnDestroy, before the components go

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    TNotifyEvent* EventSlot(const std::string& name) override;

  private:
    friend class TControl;
    void AddField(const std::string& name, const std::type_info& fieldClass,
                  std::function<bool(TComponent*)> bind);
    void AddControl(TControl* control);
    void RemoveControl(TControl* control);
    TNotifyEvent* FindHandler(const std::string& name);
    const TField* FindField(const std::string& name) const;
    // The widgetset makes the form's window and its controls' widgets.
    void CreateHandles();

    int FClientWidth = 0, FClientHeight = 0;
    TPosition FPosition = TPosition::poDesigned;
    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor FColor = clBtnFace;
    bool FDesktopFont = false;
    bool FShowing = false;
    bool FDestroying = false;
    std::string FUnattendedCloseNote;
    std::vector<TControl*> FControls;
    std::vector<TField> FFields;
    std::vector<std::pair<std::string, TNotifyEvent>> FHandlers;
    HWND FWindowHandle = nullptr;
};

class TApplication : public TComponent {
  public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Chooses the widgetset unless one was set, and makes it ready.
    void Initialize();
    // Creates a form owned by the application, stores it in `reference`
    // before its OnCreate runs; the first form created becomes the main form.
    // A form that cannot be built (a faulty description) runs none of its
    // handlers: its error goes to ShowException and the application ends.
    template <class T> void CreateForm(T*& reference) {
        T* form = nullptr;
        try {
            form = new T(this);
        } catch (const std::exception& error) {
            ShowException(error);
            Terminate();
            return;
        }
        reference = form;
        if (FMainForm == nullptr)
            FMainForm = form;
        form->DoCreate();
    }
    // Shows the main form unless told not to, then dispatches messages until
    // terminated. Errors escaping a handler go to ShowException.
    void Run();
    // Handles every waiting message; a quit message marks the application
    // as terminated.
    void ProcessMessages();
    void Minimize();
    void Terminate(); // PostQuitMessage
    bool Terminated() const { return FTerminated; }

    TForm* MainForm() const { return FMainForm; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool show) { FShowMainForm = show; }
    // Defaults to the executable's file name without its folder, cut at its
    // first full stop, every character after the first in lower case.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& title);

    // The plain message box: the text, no icon, one OK button, centred,
    // captioned with the title; returns when it is closed.
    void MessageBox(const std::string& text);
    // The standard error box: the error's message, captioned with the title.
    void ShowException(const std::exception& error);
    // The plain message box for a text the user asked for, captioned with
    // the title; a console writes only the text, as the program's answer.
    void InformationBox(const std::string& text);
    // One line on the standard error stream, where the process has one,
    // written with the escapes of LineEscapes.h; the forms do not change.
    void ErrorLine(const std::string& line);

  private:
    friend class TForm; // a form that goes stops being the main form
    bool DispatchOne(const MSG& msg);
    TForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FTerminated = false;
    std::string FTitle;
};

class TScreen : public TComponent {
  public:
    explicit TScreen(TComponent* AOwner);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    int Width() const;  // GetSystemMetrics(SM_CXSCREEN)
    int Height() const; // GetSystemMetrics(SM_CYSCREEN)

  private:
    TCursor FCursor = crDefault;
};

// The default application title for an executable at `path`: its file name
// without the folder, cut at its first full stop, every character after the
// first in lower case.
std::string TitleFromExecutable(const std::string& path);

// The two globals of the library; the program's start-up makes them and its
// exit work frees them (see StartUp/ShutDown in WidgetSet.h).
extern TApplication* Application;
extern TScreen* Screen;

// Keyboard navigation order: the controls that have a tab order by it, the
// others after them in the order given.
std::vector<TControl*> InTabOrder(std::vector<TControl*> controls);

// Registers a component class under its name for form descriptions.
using TComponentFactory = TComponent* (*)(TComponent* owner);
void RegisterComponentClass(const std::string& className, TComponentFactory factory,
                            const std::type_info& type);
// The factory registered under that name (caseless), or nullptr.
TComponentFactory FindComponentClass(const std::string& className);
// The name a class is registered under; for a class that is not, the
// compiler's name of the type.
std::string ComponentClassName(const std::type_info& type);
template <class T> void RegisterComponentClass(const std::string& className) {
    RegisterComponentClass(
        className, [](TComponent* owner) -> TComponent* { return new T(owner); }, typeid(T));
}

} // namespace vcl
