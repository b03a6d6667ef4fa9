// The program's main window in process on the FLTK widgetset, on a private
// Xvfb display: what a preview and a run put on the screen (the folder
// label, the list and the report as drawn) and what they leave on disk.
#include "XvfbServer.h"

#include "CommandLine.h"
#include "MainForm.h"
#include "Seams.h"
#include "TempTree.h"
#include "TreeScan.h"
#include "vcl/WidgetSet.h"
#include "FltkInspection.h"
#include "vcl/fltk/FltkWidgetSet.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::FileTicks;
using testsupport::TempTree;
namespace inspect = vcl::fltk;
using Lines = std::vector<std::string>;

namespace {

// One server for the whole test process: FLTK keeps its first display.
fltktest::XvfbServer& Server() {
    static fltktest::XvfbServer server(1024, 768);
    return server;
}

// Sets up the whole program for each test: display, vcl start-up, widgetset and a small tree of
// files on disk. ShowAndRun takes the main form through one run with the given arguments, after
// which the tests compare captions, list and tree with what they expect.
class FltkMainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The display has to be in the environment before CreateFltkWidgetSet, which takes no
        // display as an argument.
        ASSERT_EQ(setenv("DISPLAY", Server().Display().c_str(), 1), 0);
        vcl::StartUp();
        auto widgetSet = vcl::CreateFltkWidgetSet();
        ASSERT_NE(widgetSet, nullptr) << "no widgetset for display " << Server().Display();
        vcl::SetWidgetSet(std::move(widgetSet));
        TreeScanStartUp();
        // Made before a.log, while the tests expect a.log first, so the list's order cannot simply
        // be the order of creation.
        tree.File("b.log", FileTicks(2001, 1, 1));
        tree.File("a.log", FileTicks(2001, 1, 1));
        // The date lies in the future, so this file matches the pattern *.log but is not old
        // enough to go. It is what tells a choice by age from a choice by name alone.
        tree.File("young.log", FileTicks(2100, 1, 1));
        tree.File("sub/c.log", FileTicks(2001, 1, 1));
        tree.Dir("empty");
    }

    void TearDown() override {
        testseams::Reset();
        vcl::ShutDown();
        // Whatever is still queued is thrown away after the shutdown, so that no message for this
        // test's windows is met by the next one.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The window made from these arguments, shown and run.
    TFormMain* ShowAndRun(const std::string& arguments) {
        // The arguments have to be in place before the form is created and run, since neither call
        // is given them.
        testseams::SetCommandLine(("snipwood " + arguments).c_str());
        TFormMain* form = nullptr;
        vcl::Application->CreateForm(form);
        form->Show();
        // Calling the timer's handler directly starts the run here, with no wait for a timer to
        // fire. The events are handled afterwards so that the result is drawn before a test looks
        // at it.
        form->TimerRunTimer(nullptr);
        inspect::HandleToolkitEvents();
        return form;
    }

    static Lines Shown(TFormMain* form) {
        Lines lines;
        for (int index = 0; index < inspect::ListBoxShownCount(form->ListBoxFileList); ++index)
            lines.push_back(inspect::ListBoxShownLine(form->ListBoxFileList, index));
        return lines;
    }

    TempTree tree;
};

} // namespace

TEST_F(FltkMainWindow, APreviewShowsWhatWouldGoAndLeavesEverything) {
    // Taken once, ahead of both rounds, so the second comparison would also notice a change left
    // by the first.
    const Lines before = tree.List();
    // Both rounds expect the same captions and the same three lines: with -EMPTY the preview still
    // counts files only, and the empty folder adds no line.
    for (const std::string last : {"-MIN", "-EMPTY -MIN"}) {
        SCOPED_TRACE(last);
        TFormMain* form = ShowAndRun("--dry-run 7 \"" + tree.Path() + "\" *.log " + last);
        EXPECT_EQ(inspect::ShownCaption(form->LabelFolder).text,
                  "Preview:   would delete files in:   " + tree.Folder() + "   matching");
        EXPECT_EQ(inspect::ShownCaption(form->LabelReport).text, "3 files would be deleted");
        EXPECT_EQ(Shown(form),
                  (Lines{tree.Path("a.log"), tree.Path("b.log"), tree.Path("sub/c.log")}));
        EXPECT_EQ(tree.List(), before);
        // Each round frees its form, and the next one builds a new form from its own arguments.
        vcl::TObject::Free(form);
    }
}

TEST_F(FltkMainWindow, ARunAfterTheSameLineWithoutThePreviewDeletes) {
    TFormMain* form = ShowAndRun("7 \"" + tree.Path() + "\" *.log -EMPTY -MIN");
    EXPECT_EQ(inspect::ShownCaption(form->LabelFolder).text,
              "Delete files in:   " + tree.Folder() + "   matching");
    EXPECT_EQ(inspect::ShownCaption(form->LabelReport).text, "3 files deleted");
    EXPECT_EQ(Shown(form), (Lines{tree.Path("a.log"), tree.Path("b.log"), tree.Path("sub/c.log")}));
    // The three files from 2001 are gone and young.log is left, which also shows that the list
    // named just what was deleted.
    EXPECT_EQ(tree.List(), Lines{"young.log"});
}
