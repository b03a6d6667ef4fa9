// Components: ownership, destruction order, names, and the streaming hooks.
#include "vcl/Classes.h"

#include <gtest/gtest.h>

namespace {

// Follows components from creation to destruction through Probe, which notes in this shared list
// when its destruction is announced and when it happens. The list outlives the single test, so
// tests that compare it clear it first. The remaining tests look at name lookup and at the
// properties a plain component accepts.
std::vector<std::string> destroyed;

class Probe : public vcl::TComponent {
  public:
    Probe(vcl::TComponent* owner, const std::string& name) : vcl::TComponent(owner) {
        SetName(name);
    }
    // The name can still be read here, as the base class part is destroyed only after this body.
    ~Probe() override { destroyed.push_back("~" + Name()); }
    void BeforeDestruction() override { destroyed.push_back("before " + Name()); }
};

TEST(Component, OwnedComponentsGoWithTheOwnerLastCreatedFirst) {
    destroyed.clear();
    auto* owner = new Probe(nullptr, "owner");
    new Probe(owner, "first");
    auto* second = new Probe(owner, "second");
    new Probe(second, "inner");
    new Probe(owner, "third");
    ASSERT_EQ(owner->ComponentCount(), 3);
    vcl::TObject::Free(owner);
    // The owner's own destructor body comes first, because the components are freed later, in the
    // base class. They go as third, second, first, and "inner" follows "~second" for the same
    // reason.
    EXPECT_EQ(destroyed, (std::vector<std::string>{
                             "before owner", "~owner", "before third", "~third", "before second",
                             "~second", "before inner", "~inner", "before first", "~first"}));
}

TEST(Component, FreeingAnOwnedComponentTakesItOffTheList) {
    destroyed.clear();
    Probe owner(nullptr, "owner");
    auto* child = new Probe(&owner, "child");
    new Probe(&owner, "other");
    vcl::TObject::Free(child);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "other");
    vcl::TObject::Free(nullptr);
}

TEST(Component, FindComponentIgnoresCase) {
    Probe owner(nullptr, "owner");
    auto* child = new Probe(&owner, "LabelDays");
    EXPECT_EQ(owner.FindComponent("labeldays"), child);
    EXPECT_EQ(owner.FindComponent("LABELDAYS"), child);
    // The whole name has to match; a mere beginning such as "LabelDay" finds nothing.
    EXPECT_EQ(owner.FindComponent("LabelDay"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(child->Owner(), &owner);
}

TEST(Component, DesignPlaceIsStoredOtherPropertiesRefused) {
    Probe component(nullptr, "TreeScanner");
    // The kind is left at its default, which SetProperty takes as a number.
    vcl::TPropertyValue number;
    number.integer = 512;
    EXPECT_TRUE(component.SetProperty("Left", number));
    number.integer = 120;
    EXPECT_TRUE(component.SetProperty("Top", number));
    EXPECT_EQ(component.DesignLeft(), 512);
    EXPECT_EQ(component.DesignTop(), 120);
    EXPECT_FALSE(component.SetProperty("Width", number));
    vcl::TPropertyValue text;
    text.kind = vcl::TPropertyValue::String;
    text.text = "8";
    // The kind decides, not the content: the text "8" is not converted to a number.
    EXPECT_FALSE(component.SetProperty("Left", text));
    EXPECT_EQ(component.EventSlot("OnClick"), nullptr);
}

} // namespace
