// The controls of the class library (label, button, list box) and their
// common base, plus the timer: state kept here, drawing left to the widgetset.
#include "Forms.h"
#include "HandlerGuard.h"
#include "PropertyValues.h"
#include "WidgetSet.h"

#include <map>

namespace vcl {

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // Only a form passed as the direct owner becomes the parent. With another owner, or nullptr,
    // the control is owned but stands on no form's list. Joining a form also gives the control
    // that form's font, so a font of its own has to be set after construction.
    if (auto* form = dynamic_cast<TForm*>(AOwner))
        SetParentForm(form);
}

TControl::~TControl() {
    // The widgetset is told while the handle and the parent form are still in place; only then is
    // the handle dropped and the form's list left. A control that never got a handle is not
    // reported at all.
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->DestroyControl(this);
    FHandle = nullptr;
    // Without this the form would keep a dangling pointer in FControls, which its message and font
    // loops walk.
    SetParentForm(nullptr);
}

// Gates the change notices of the setters. Until the control has a handle this is nullptr, so a
// setter only stores its value and CreateControl later finds the final state.
TWidgetSet* TControl::HandleWidgetSet() const {
    return FHandle != nullptr ? WidgetSet() : nullptr;
}

// Leaves the old form before joining the new one, so a control is on at most one form's list. The
// early return keeps a repeated call from adding it twice.
void TControl::SetParentForm(TForm* form) {
    if (form == FParentForm)
        return;
    if (FParentForm != nullptr)
        FParentForm->RemoveControl(this);
    FParentForm = form;
    if (FParentForm != nullptr)
        FParentForm->AddControl(this);
}

// All four values are stored before the single notice, so the widgetset sees no half-changed
// rectangle. Equal bounds send nothing.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->BoundsChanged(this);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->CaptionChanged(this);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->EnabledChanged(this);
}

void TControl::SetFont(const TFont& font) {
    FFont = font;
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->FontChanged(this);
}

// An exception from the handler passes through to the caller; TForm::HandleMessage wraps this call
// in CallGuarded for that reason.
void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

// Names are compared with exact case. A known name with a value of the wrong kind matches no
// branch, so Left = 'x' ends in false just as an unknown name does, and the reader turns that into
// an error.
bool TControl::SetProperty(const std::string& name, const TPropertyValue& value) {
    int number = 0;
    if (name == "Left" && IntegerValue(value, number)) {
        SetLeft(number);
        return true;
    }
    if (name == "Top" && IntegerValue(value, number)) {
        SetTop(number);
        return true;
    }
    if (name == "Width" && IntegerValue(value, number)) {
        SetWidth(number);
        return true;
    }
    if (name == "Height" && IntegerValue(value, number)) {
        SetHeight(number);
        return true;
    }
    if (name == "TabOrder" && IntegerValue(value, number)) {
        SetTabOrder(number);
        return true;
    }
    if (name == "Caption" && value.kind == TPropertyValue::String) {
        SetCaption(value.text);
        return true;
    }
    if (name == "Enabled" && value.kind == TPropertyValue::Boolean) {
        SetEnabled(value.boolean);
        return true;
    }
    if (name == "Visible" && value.kind == TPropertyValue::Boolean) {
        SetVisible(value.boolean);
        return true;
    }
    // The lexer delivers Font.Name as one name, and substr(5) passes on just Name. The change is
    // made to a copy, so a refused value leaves the control's font as it was.
    if (name.rfind("Font.", 0) == 0) {
        TFont font = FFont;
        if (!SetFontProperty(font, name.substr(5), value))
            return false;
        SetFont(font);
        return true;
    }
    if (name == "ParentFont" && value.kind == TPropertyValue::Boolean)
        return true;
    return false;
}

TNotifyEvent* TControl::EventSlot(const std::string& name) {
    if (name == "OnClick")
        return &OnClick;
    return TComponent::EventSlot(name);
}

// ---- TLabel, TButton

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    FWidth = 65;
    FHeight = 13;
}

std::string TLabel::ShownCaption() const {
    return ParseAccessText(Caption()).text;
}

bool TLabel::SetProperty(const std::string& name, const TPropertyValue& value) {
    // The label is sized by the widgetset; the design-time size is kept as given.
    if (name == "AutoSize" && value.kind == TPropertyValue::Boolean)
        return true;
    return TControl::SetProperty(name, value);
}

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
}

// ---- TListBox and its items

// Unlike the other controls' changes, the list's reach the widgetset whether
// or not it made the box yet: its lines and drawing state must not be lost.

int TListBoxItems::Add(const std::string& line) {
    // The widgetset goes first: when it refuses the line, the exception leaves before FLines has
    // changed, and both sides still hold the same lines.
    if (WidgetSet() != nullptr && !WidgetSet()->ListBoxAdd(FOwner, line))
        throw EOutOfResources("Unable to insert a line");
    FLines.push_back(line);
    return Count() - 1;
}

void TListBoxItems::Clear() {
    FLines.clear();
    if (WidgetSet() != nullptr)
        WidgetSet()->ListBoxClear(FOwner);
}

void TListBoxItems::BeginUpdate() {
    // Pairs may nest. In Begin, Begin, End, End the count runs 1, 2, 1, 0, and only the first and
    // the last call reach the widgetset.
    if (FUpdateCount++ == 0 && WidgetSet() != nullptr)
        WidgetSet()->ListBoxSetRedraw(FOwner, false);
}

void TListBoxItems::EndUpdate() {
    // An EndUpdate too many is ignored. Otherwise the count would go below zero and the next
    // BeginUpdate would no longer see 0 and switch redrawing off.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0 && WidgetSet() != nullptr)
        WidgetSet()->ListBoxSetRedraw(FOwner, true);
}

TListBox::TListBox(TComponent* AOwner) : TControl(AOwner) {
    FWidth = 121;
    FHeight = 97;
}

bool TListBox::SetProperty(const std::string& name, const TPropertyValue& value) {
    int number = 0;
    if (name == "ItemHeight" && IntegerValue(value, number)) {
        FItemHeight = number;
        return true;
    }
    return TControl::SetProperty(name, value);
}

// ---- TTimer

namespace {

// Which timer a SetTimer id belongs to; the timer procedure has only the id.
std::map<UINT_PTR, TTimer*>& TimersById() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    // With FEnabled false, UpdateTimer only stops: it kills the timer, erases the map entry and
    // returns before SetTimer, so no entry outlives the object.
    FEnabled = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
    // Also re-arms an enabled timer whose handler was bound after it was enabled.
    if (enabled == FEnabled && (!enabled || FTimerId != 0))
        return;
    FEnabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == FInterval)
        return;
    FInterval = interval;
    UpdateTimer();
}

void TTimer::Timer() {
    if (OnTimer)
        OnTimer(this);
}

// A description may set Enabled before it binds OnTimer, and UpdateTimer starts nothing without a
// handler. This call starts the timer once everything is set.
void TTimer::Loaded() {
    UpdateTimer();
}

// Stops a running timer, then starts a new one if the settings allow it. FTimerId is nonzero
// exactly while the map has an entry for this timer.
void TTimer::UpdateTimer() {
    if (FTimerId != 0) {
        KillTimer(nullptr, FTimerId);
        TimersById().erase(FTimerId);
        FTimerId = 0;
    }
    if (!FEnabled || FInterval == 0 || !OnTimer)
        return;
    // Without a window Windows ignores the id passed in and chooses one itself, so the returned id
    // is the one to keep.
    const UINT_PTR id = SetTimer(nullptr, 0, FInterval, &TTimer::TimerProc);
    // FTimerId is still 0 here while FEnabled stays true, so a later SetEnabled(true) gets past
    // its early return and tries again.
    if (id == 0)
        throw EOutOfResources("Not enough timers available");
    FTimerId = id;
    TimersById()[id] = this;
}

void CALLBACK TTimer::TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    (void)window;
    (void)message;
    (void)time;
    // A timer message already queued when KillTimer ran can still arrive; its id is no longer in
    // the map and it is dropped.
    const auto it = TimersById().find(id);
    if (it == TimersById().end())
        return;
    TTimer* timer = it->second;
    // The iterator is not used from here on, since the handler may stop the timer or change its
    // interval, which erases the entry.
    CallGuarded([timer] { timer->Timer(); });
}

bool TTimer::SetProperty(const std::string& name, const TPropertyValue& value) {
    if (name == "Enabled" && value.kind == TPropertyValue::Boolean) {
        SetEnabled(value.boolean);
        return true;
    }
    int number = 0;
    // A negative number, such as Interval = -1, falls through to the base class, which does not
    // know the name and returns false.
    if (name == "Interval" && IntegerValue(value, number) && number >= 0) {
        SetInterval(static_cast<unsigned>(number));
        return true;
    }
    return TComponent::SetProperty(name, value);
}

TNotifyEvent* TTimer::EventSlot(const std::string& name) {
    if (name == "OnTimer")
        return &OnTimer;
    return TComponent::EventSlot(name);
}

} // namespace vcl
