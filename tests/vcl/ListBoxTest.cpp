// The list box's item list: adding, refused lines, and suspended drawing.
#include "LibraryFixture.h"

namespace {

// Starts every test with one list box on a form and an empty call record, so the calls a test
// compares are those it caused itself.
class ListBoxItems : public testvcl::LibraryTest {
  protected:
    void SetUp() override {
        testvcl::LibraryTest::SetUp();
        form = new vcl::TForm(vcl::Application);
        form->ReadDescription("object FormList: TForm\n"
                              "  object ListBoxFiles: TListBox\n"
                              "  end\n"
                              "end\n");
        // FindComponent returns a plain component. The unchecked cast holds because the
        // description above declares this name as a TListBox.
        box = static_cast<vcl::TListBox*>(form->FindComponent("ListBoxFiles"));
        // Reading the description has already recorded the creation of the form and its list box,
        // so this must come after it.
        recorder->calls.clear();
    }
    vcl::TForm* form = nullptr;
    vcl::TListBox* box = nullptr;
};

TEST_F(ListBoxItems, AddAppendsAndTellsTheWidgetSet) {
    EXPECT_EQ(box->Items()->Add("/srv/a.log"), 0);
    EXPECT_EQ(box->Items()->Add("/srv/b.log"), 1);
    EXPECT_EQ(box->Items()->Count(), 2);
    EXPECT_EQ(box->Items()->Strings(1), "/srv/b.log");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"ListBoxAdd ListBoxFiles /srv/a.log",
                                                         "ListBoxAdd ListBoxFiles /srv/b.log"}));
}

// The exception alone is not enough: the count of 1 shows that the refused line did not stay in
// the item list either.
TEST_F(ListBoxItems, RefusedLineRaisesAndIsNotKept) {
    box->Items()->Add("kept");
    recorder->refuseLines = true;
    try {
        box->Items()->Add("refused");
        FAIL() << "no error";
    } catch (const vcl::EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Unable to insert a line");
    }
    EXPECT_EQ(box->Items()->Count(), 1);
    EXPECT_EQ(box->Items()->Strings(0), "kept");
}

// The nesting depth runs 1, 2, 1, 0. Drawing is switched off only on the step to 1 and on again
// only on the step back to 0, while the line added in between is still passed on at once.
TEST_F(ListBoxItems, NestedUpdatesSuspendAndResumeOnlyAtTheOutermost) {
    auto* items = box->Items();
    items->BeginUpdate();
    items->BeginUpdate();
    EXPECT_TRUE(items->Updating());
    items->Add("x");
    items->EndUpdate();
    EXPECT_TRUE(items->Updating());
    items->EndUpdate();
    EXPECT_FALSE(items->Updating());
    items->EndUpdate(); // one too many: no effect
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"ListBoxSetRedraw ListBoxFiles 0",
                                                         "ListBoxAdd ListBoxFiles x",
                                                         "ListBoxSetRedraw ListBoxFiles 1"}));
}

// The label has no owner or form, so nothing creates it in the widgetset until the test does so by
// hand. The caption set before that is not reported later as a change.
TEST_F(ListBoxItems, ChangesReachTheWidgetSetOnlyOnceThereIsAHandle) {
    vcl::TLabel label(nullptr);
    label.SetName("Loose");
    label.SetCaption("no handle yet");
    EXPECT_TRUE(recorder->calls.empty());
    recorder->CreateControl(&label);
    label.SetCaption("now");
    label.SetCaption("now"); // unchanged: nothing to tell
    label.SetEnabled(false);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"CreateControl Loose", "CaptionChanged Loose now",
                                        "EnabledChanged Loose 0"}));
}

} // namespace

namespace {

// Unlike a label's caption, list box calls go out even without CreateControl. The refused line
// appears in the record because the widgetset was asked, but the count stays at 1.
TEST_F(ListBoxItems, ABoxTheWidgetSetHasNotMadeStillReachesIt) {
    vcl::TListBox loose(nullptr);
    loose.SetName("Loose");
    loose.Items()->BeginUpdate();
    loose.Items()->Add("line");
    loose.Items()->EndUpdate();
    recorder->refuseLines = true;
    EXPECT_THROW(loose.Items()->Add("refused"), vcl::EOutOfResources);
    EXPECT_EQ(loose.Items()->Count(), 1);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"ListBoxSetRedraw Loose 0", "ListBoxAdd Loose line",
                                        "ListBoxSetRedraw Loose 1", "ListBoxAdd Loose refused"}));
}

} // namespace
