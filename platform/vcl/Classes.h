// The non-visual base of the class library: objects, events, components with
// ownership, and the string list with its comma text.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TObject {
  public:
    virtual ~TObject() = default;
    // Runs BeforeDestruction, then deletes the object; nullptr is fine.
    static void Free(TObject* object);
    virtual void BeforeDestruction() {}
};

// A handler bound to an object, called with the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a form description gives a property: a number, a text, an identifier
// (an enumeration value, or a handler's name for an event) or a set.
struct TPropertyValue {
    enum Kind { Integer, String, Identifier, Set, Boolean } kind = Integer;
    int64_t integer = 0;
    std::string text;             // String and Identifier
    std::vector<std::string> set; // Set
    bool boolean = false;         // Boolean
};

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override; // frees the owned components, last created first
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(index); }
    TComponent* FindComponent(const std::string& name) const; // caseless, nullptr if none

    // Streaming from a form description. A class sets the properties it
    // knows and returns true; unknown names return false (the reader then
    // reports the description as faulty). Events come as Identifier values
    // naming a handler, which the reader resolves through the root form.
    virtual bool SetProperty(const std::string& name, const TPropertyValue& value);
    // The event slot of that name, or nullptr.
    virtual TNotifyEvent* EventSlot(const std::string& name);
    // Called once the description has set everything.
    virtual void Loaded() {}

    // Where the designer placed a non-visual component (no run-time effect).
    int DesignLeft() const { return FDesignLeft; }
    int DesignTop() const { return FDesignTop; }

  protected:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees the owned components, last created first. A class whose owned
    // components still reach back to it calls this from its own destructor,
    // while it is still whole.
    void DestroyComponents();

  private:
    TComponent* FOwner = nullptr;
    std::string FName;
    int FTag = 0;
    int FDesignLeft = 0, FDesignTop = 0;
    std::vector<TComponent*> FComponents;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A list of texts, each with an optional 64-bit value. Unsorted, it keeps
// the order added. Sorted, it orders by CompareStringA for the user's locale
// ignoring case, and with dupIgnore an item equal to a listed one is not
// added: the listed text stays, the new value replaces the listed value.
class TStringList : public TObject {
  public:
    struct Item {
        std::string text;
        int64_t value = 0;
    };

    TStringList() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int index) const { return FItems.at(index).text; }
    int64_t Values(int index) const { return FItems.at(index).value; }
    const std::vector<Item>& Items() const { return FItems; }

    // Returns the index of the item (the listed one for an ignored duplicate).
    int Add(const std::string& text, int64_t value = 0);
    // Adds all the items, in order, exactly as that many Add calls would, in
    // O(n log n) for a sorted list.
    void AddAll(std::vector<Item> items);
    void Clear() { FItems.clear(); }
    void Delete(int index);
    int IndexOf(const std::string& text) const;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    // When set, two texts that compare equal ignoring case are ordered by
    // their exact bytes, so only byte-identical texts are duplicates.
    bool CaseTieBreak() const { return FCaseTieBreak; }
    void SetCaseTieBreak(bool on) { FCaseTieBreak = on; }

    std::string CommaText() const;
    void SetCommaText(const std::string& text);

    // The sorted order in use: <0, 0, >0.
    int CompareTexts(const std::string& a, const std::string& b) const;

  private:
    int FindSorted(const std::string& text, bool& found) const;
    // Stable sort of every item, then one item for each run of equal texts
    // (the first text, the last value), as the duplicates setting asks.
    void SortAndMerge();

    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseTieBreak = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

// The order of sorted lists on raw texts, as CompareTexts gives it with the
// tie break set or not: <0, 0, >0. For lists kept outside a TStringList.
int CompareListTexts(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                     bool caseTieBreak);

// Appends to `block` the sort key of a raw text (not itself inside `block`)
// and returns its length: two texts whose keys differ, compared bytewise
// with a shorter key first where one begins the other, are in the order
// CompareListTexts gives them; texts with equal keys are equal but for the
// tie break. Appends nothing and returns 0 when the system gives no key.
std::size_t AppendListSortKey(std::string& block, const char* text, std::size_t length);

} // namespace vcl
