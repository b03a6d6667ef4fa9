// Objects, components with ownership, and the small conversion routines of
// the class library. The string list lives in StringList.cpp.
#include "Classes.h"

#include <algorithm>
#include <limits>

namespace vcl {

void TObject::Free(TObject* object) {
    if (object == nullptr)
        return;
    object->BeforeDestruction();
    delete object;
}

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

} // namespace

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
        if (SameTextAscii(component->Name(), name))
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

namespace {

[[noreturn]] void NotAnInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t StrToInt(const std::string& text) {
    const std::size_t length = text.size();
    std::size_t pos = 0;
    while (pos < length && text[pos] == ' ')
        ++pos;
    if (pos == length)
        NotAnInteger(text);

    bool hex = false;
    if (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X') {
        hex = true;
        pos += 1;
    } else if (text[pos] == '0' && pos + 1 < length &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }

    if (hex) {
        const std::size_t first = pos;
        while (pos < length && text[pos] == '0')
            ++pos;
        uint32_t value = 0;
        int significant = 0;
        for (; pos < length; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0)
                NotAnInteger(text);
            if (++significant > 8)
                NotAnInteger(text);
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        if (pos == first)
            NotAnInteger(text);
        return static_cast<int32_t>(value);
    }

    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == length)
        NotAnInteger(text);
    // 2147483648 is only allowed as the magnitude of the most negative value.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; pos < length; ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            NotAnInteger(text);
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            NotAnInteger(text);
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string UpperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        c = AsciiUpper(c);
    return result;
}

} // namespace vcl
