// Objects and components with ownership. The string list lives in
// StringList.cpp.
#include "Classes.h"

#include <algorithm>

namespace vcl {

void TObject::Free(TObject* object) {
    if (object == nullptr)
        return;
    object->BeforeDestruction();
    delete object;
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    // Last created first; each one leaves the list from its own destructor.
    while (!FComponents.empty()) {
        TComponent* component = FComponents.back();
        try {
            TObject::Free(component);
        } catch (...) {
            // A destruction handler failed; the component is gone all the
            // same. Nothing may leave a destructor.
        }
        if (!FComponents.empty() && FComponents.back() == component)
            FComponents.pop_back();
    }
}

void TComponent::InsertComponent(TComponent* component) {
    if (component->FOwner != nullptr)
        component->FOwner->RemoveComponent(component);
    component->FOwner = this;
    FComponents.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (it != FComponents.rend())
        FComponents.erase(std::next(it).base());
    component->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (TComponent* component : FComponents)
        if (SameText(component->Name(), name))
            return component;
    return nullptr;
}

bool TComponent::SetProperty(const std::string& name, const TPropertyValue& value) {
    // A non-visual component keeps its place on the designer's form; it has
    // no meaning at run time.
    if (value.kind != TPropertyValue::Integer)
        return false;
    if (name == "Left") {
        FDesignLeft = static_cast<int>(value.integer);
        return true;
    }
    if (name == "Top") {
        FDesignTop = static_cast<int>(value.integer);
        return true;
    }
    return false;
}

TNotifyEvent* TComponent::EventSlot(const std::string& name) {
    (void)name;
    return nullptr;
}

} // namespace vcl
