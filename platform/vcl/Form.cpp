// The form: its settings, its fields and controls, showing and closing, and
// what it does with the messages its window receives. Reading its
// description is in FormReader.cpp.
#include "FormReader.h"
#include "Forms.h"
#include "HandlerGuard.h"
#include "PropertyValues.h"
#include "WidgetSet.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace vcl {

namespace {

constexpr std::pair<const char*, TPosition> PositionNames[] = {
    {"poDesigned", TPosition::poDesigned},
    {"poDefault", TPosition::poDefault},
    {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
    {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
    {"poScreenCenter", TPosition::poScreenCenter},
};

constexpr std::pair<const char*, TBorderStyle> BorderStyleNames[] = {
    {"bsNone", TBorderStyle::bsNone},
    {"bsSingle", TBorderStyle::bsSingle},
    {"bsSizeable", TBorderStyle::bsSizeable},
    {"bsDialog", TBorderStyle::bsDialog},
    {"bsToolWindow", TBorderStyle::bsToolWindow},
    {"bsSizeToolWin", TBorderStyle::bsSizeToolWin},
};

constexpr std::pair<const char*, TBorderIcon> BorderIconNames[] = {
    {"biSystemMenu", biSystemMenu},
    {"biMinimize", biMinimize},
    {"biMaximize", biMaximize},
    {"biHelp", biHelp},
};

// Compares with exact case and leaves the result untouched when nothing matches, so a caller can
// pass a member directly and keep its old setting on failure.
template <class T, std::size_t N>
bool LookUp(const std::pair<const char*, T> (&table)[N], const std::string& name, T& result) {
    for (const auto& [entryName, entry] : table)
        if (name == entryName) {
            result = entry;
            return true;
        }
    return false;
}

} // namespace

// The base constructor has already put this form on the list of an owning form; the call below
// takes it off again. Ownership itself stays.
TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
    // A form owned by a form is a window of its own, not one of its controls.
    SetParentForm(nullptr);
}

TForm::~TForm() {
    // Set here as well as in BeforeDestruction, because a form deleted without TObject::Free never
    // runs the latter.
    FDestroying = true;
    // The controls reach back to the form as they go, so they go first.
    DestroyComponents();
    // A widgetset may have made the message target alone.
    if (TWidgetSet* widgetSet = FWindowHandle != nullptr ? WidgetSet() : HandleWidgetSet())
        widgetSet->DestroyForm(this);
    // With the handle cleared, the base destructor gets nullptr from HandleWidgetSet and does not
    // ask for this form to be destroyed again as a plain control.
    SetHandle(nullptr);
    FWindowHandle = nullptr;
    // Run and Close go by the main form pointer, so it must not outlive the form.
    if (Application != nullptr && Application->FMainForm == this)
        Application->FMainForm = nullptr;
}

void TForm::AddField(const std::string& name, const std::type_info& fieldClass,
                     std::function<bool(TComponent*)> bind) {
    // Keeping the address of the type_info is enough, since what typeid refers to lives until the
    // program ends. The bind function answers false when the component does not fit the field.
    FFields.push_back({name, &fieldClass, std::move(bind)});
}

void TForm::RegisterHandler(const std::string& name, TNotifyEvent handler) {
    FHandlers.emplace_back(name, std::move(handler));
}

// Handler names match with exact case, and of two handlers with one name the first registered
// wins. The pointer leads into FHandlers, so copy the handler before registering more, as the
// reader does.
TNotifyEvent* TForm::FindHandler(const std::string& name) {
    for (auto& [handlerName, handler] : FHandlers)
        if (handlerName == name)
            return &handler;
    return nullptr;
}

// Exact case again, although component names are compared caselessly. A field Label1 is not found
// for an object label1, and ReadDescription then reports the field as missing.
const TForm::TField* TForm::FindField(const std::string& name) const {
    for (const TField& field : FFields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// The order matters: read everything, check the fields, tell the components and then the form that
// they are loaded, and only then make the windows, so that these start from complete settings.
void TForm::ReadDescription(const std::string& description) {
    const std::set<std::string> fieldsSet = ReadFormDescription(
        this, description, [this](const std::string& name) { return FindField(name); },
        [this](const std::string& name) { return FindHandler(name); });
    // Each registered field must have been bound by the description. Stopping here keeps a form
    // with an unbound field from ever getting its windows.
    for (const TField& field : FFields)
        if (fieldsSet.count(field.name) == 0)
            throw Exception("Form description: no object named " + field.name + " for its field");

    // The count is read anew on each pass, so a Loaded that creates another component does not
    // upset the loop, and the new one gets its call too.
    for (int index = 0; index < ComponentCount(); ++index)
        Components(index)->Loaded();
    Loaded();
    CreateHandles();
}

void TForm::CreateHandles() {
    if (TWidgetSet* widgetSet = WidgetSet()) {
        // The form comes first so that its window is there when the controls are made. Without a
        // widgetset nothing is made and the form only holds state.
        widgetSet->CreateForm(this);
        for (TControl* control : FControls)
            widgetSet->CreateControl(control);
    }
}

// Works on its own copy, so the form's list keeps its order. A negative TabOrder counts as
// INT32_MAX: orders 2, -1, 0 come out as 0, 2, -1. Equal orders stay as they were, thanks to the
// stable sort.
std::vector<TControl*> InTabOrder(std::vector<TControl*> controls) {
    std::stable_sort(controls.begin(), controls.end(), [](TControl* a, TControl* b) {
        const auto order = [](TControl* control) {
            return control->TabOrder() < 0 ? INT32_MAX : control->TabOrder();
        };
        return order(a) < order(b);
    });
    return controls;
}

void TForm::AddControl(TControl* control) {
    FControls.push_back(control);
    // Controls follow the form's font.
    control->SetFont(Font());
}

void TForm::RemoveControl(TControl* control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

void TForm::SetClientSize(int width, int height) {
    if (width == FClientWidth && height == FClientHeight)
        return;
    FClientWidth = width;
    FClientHeight = height;
    if (TWidgetSet* widgetSet = HandleWidgetSet())
        widgetSet->BoundsChanged(this);
}

// Switching off only clears the flag; the fonts stay as they are.
void TForm::SetDesktopFont(bool on) {
    FDesktopFont = on;
    if (!on)
        return;
    const TFont font = WidgetSet() != nullptr ? WidgetSet()->DesktopFont() : TFont{};
    SetFont(font);
    // AddControl hands over the form's font only at the moment of joining, so controls already on
    // the form need it given here.
    for (TControl* control : FControls)
        control->SetFont(font);
}

// OnShow runs before the window appears and again on each call. If it throws, FShowing is not set
// by this call and the widgetset is not asked to show the form.
void TForm::Show() {
    if (OnShow)
        OnShow(this);
    FShowing = true;
    if (WidgetSet() != nullptr)
        WidgetSet()->ShowForm(this);
}

void TForm::Close() {
    // Closing the main form does not hide it; it posts the quit message that ends the loop in Run.
    // Another form is only hidden, not freed, and can be shown again.
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    if (!FShowing)
        return;
    FShowing = false;
    if (WidgetSet() != nullptr)
        WidgetSet()->HideForm(this);
}

bool TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_CLOSE) {
        CallGuarded([this] { Close(); });
        result = 0;
        return true;
    }
    // For a control's notice lParam is its window handle. Menu commands carry 0 there, and their
    // high word can equal BN_CLICKED, so the test for 0 tells the two apart.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        for (TControl* control : FControls) {
            if (reinterpret_cast<LPARAM>(control->Handle()) != lParam)
                continue;
            if (control->Enabled())
                CallGuarded([control] { control->Click(); });
            // A click on a disabled control is still counted as handled. Returning at once also
            // means the loop does not go on over FControls after a handler may have changed it.
            result = 0;
            return true;
        }
    }
    return false;
}

LRESULT TForm::FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    LRESULT result = 0;
    // The pointer is null for messages that arrive before the window has been given its form.
    if (form != nullptr && form->HandleMessage(message, wParam, lParam, result))
        return result;
    return 0;
}

void TForm::DoCreate() {
    if (OnCreate)
        CallGuarded([this] { OnCreate(this); });
}

// TObject::Free calls this before the delete, while classes derived from the form are still whole,
// so OnDestroy can use their members. In the destructor those would already be gone.
void TForm::BeforeDestruction() {
    FDestroying = true;
    if (OnDestroy)
        CallGuarded([this] { OnDestroy(this); });
}

bool TForm::SetProperty(const std::string& name, const TPropertyValue& value) {
    int number = 0;
    if (name == "ClientWidth" && IntegerValue(value, number)) {
        SetClientSize(number, FClientHeight);
        return true;
    }
    if (name == "ClientHeight" && IntegerValue(value, number)) {
        SetClientSize(FClientWidth, number);
        return true;
    }
    // A known name with an unknown value returns false directly and does not go on to the base
    // class.
    if (name == "Position" && value.kind == TPropertyValue::Identifier)
        return LookUp(PositionNames, value.text, FPosition);
    if (name == "BorderStyle" && value.kind == TPropertyValue::Identifier)
        return LookUp(BorderStyleNames, value.text, FBorderStyle);
    if (name == "BorderIcons" && value.kind == TPropertyValue::Set) {
        // Collected apart, so an unknown member leaves FBorderIcons unchanged. An empty set gives
        // 0, which means no icons.
        TBorderIcons icons = 0;
        for (const std::string& member : value.set) {
            TBorderIcon icon{};
            if (!LookUp(BorderIconNames, member, icon))
                return false;
            icons |= icon;
        }
        FBorderIcons = icons;
        return true;
    }
    if (name == "Color")
        return ColorValue(value, FColor);
    // Design-time settings with no run-time effect here.
    if ((name == "OldCreateOrder" || name == "Scaled" || name == "AutoScroll") &&
        value.kind == TPropertyValue::Boolean)
        return true;
    if ((name == "PixelsPerInch" || name == "TextHeight") && IntegerValue(value, number))
        return true;
    return TControl::SetProperty(name, value);
}

TNotifyEvent* TForm::EventSlot(const std::string& name) {
    if (name == "OnCreate")
        return &OnCreate;
    if (name == "OnDestroy")
        return &OnDestroy;
    if (name == "OnShow")
        return &OnShow;
    return TControl::EventSlot(name);
}

} // namespace vcl
