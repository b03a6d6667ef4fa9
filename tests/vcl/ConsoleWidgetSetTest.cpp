// The console widgetset's exact output: the header at show, list lines as
// they are added, a changed label at repaint, the idle close with its note,
// the two boxes, the information box and the error lines.
#include "vcl/console/ConsoleWidgetSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs the library on a widget set that writes to two temporary files in place of standard output
// and standard error, and compares what they hold. Labels above the list are written when the form
// is shown, list lines as they are added, and a changed label at the next UpdateWindow. Contents
// reads a file from its start, so an expectation covers everything written since the test began.
// LabelFileList stands before LabelFolder here but lies lower, so the header's order has to come
// from Top.
const char* const Description = R"(object FormMain: TForm
  object LabelFileList: TLabel
    Left = 8
    Top = 24
    Caption = 'File list...'
  end
  object LabelFolder: TLabel
    Left = 8
    Top = 8
    Caption = 'Folder...'
  end
  object LabelDays: TLabel
    Left = 8
    Top = 40
    Caption = 'Days'
  end
  object LabelReport: TLabel
    Left = 8
    Top = 240
    Caption = 'Report'
  end
  object ButtonClose: TButton
    Top = 224
    Caption = 'Close'
  end
  object ListBoxFileList: TListBox
    Left = 8
    Top = 56
  end
end
)";

// Flushes first, so that text still in the stream's buffer is read too.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // The widget set goes on writing to the same stream, so the position is left at the end for
    // the next line to be appended.
    std::fseek(file, 0, SEEK_END);
    return text;
}

class TConsoleForm : public vcl::TForm {
  public:
    explicit TConsoleForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        ReadDescription(Description);
    }
};

class ConsoleWidgetSet : public testing::Test {
  protected:
    void SetUp() override {
        out = std::tmpfile();
        err = std::tmpfile();
        // The widget set is handed over to the library, while the two files remain the fixture's
        // to close.
        vcl::SetWidgetSet(std::make_unique<vcl::ConsoleWidgetSet>(out, err));
        vcl::StartUp();
        // CreateForm works on a pointer of the form's own class, so a local one is filled in and
        // then kept as a plain TForm.
        TConsoleForm* mainForm = nullptr;
        vcl::Application->CreateForm(mainForm);
        form = mainForm;
        // These casts are unchecked: each name must belong to a component of that class in
        // Description.
        report = static_cast<vcl::TLabel*>(form->FindComponent("LabelReport"));
        folder = static_cast<vcl::TLabel*>(form->FindComponent("LabelFolder"));
        box = static_cast<vcl::TListBox*>(form->FindComponent("ListBoxFileList"));
    }
    void TearDown() override {
        // The widget set writes to both files, so it has to be gone before they are closed.
        vcl::ShutDown();
        MSG msg;
        // The message queue outlives the library, and a quit message left in it would end the loop
        // of the next test too early.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        std::fclose(out);
        std::fclose(err);
    }

    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    vcl::TForm* form = nullptr;
    vcl::TLabel* report = nullptr;
    vcl::TLabel* folder = nullptr;
    vcl::TListBox* box = nullptr;
};

TEST_F(ConsoleWidgetSet, NothingIsDrawnBeforeTheFormIsShown) {
    folder->SetCaption("Delete files in:   /srv/   matching");
    box->Items()->Add("early");
    // Even an explicit repaint writes nothing while the form is hidden.
    UpdateWindow(form->WindowHandle());
    EXPECT_EQ(Contents(out), "");
}

TEST_F(ConsoleWidgetSet, ShowingDrawsTheLabelsAboveTheListTopToBottom) {
    // A terminal cannot underline an access letter: captions are written as
    // they are, so a path with an ampersand reads true.
    folder->SetCaption("Delete files in:   /srv/a&b&&c/   matching");
    form->Show();
    // The lines follow Top: 8, 24, 40. LabelReport has Top 240, below the list at 56, so it is not
    // part of the header.
    EXPECT_EQ(Contents(out), "Delete files in:   /srv/a&b&&c/   matching\nFile list...\nDays\n");
    EXPECT_EQ(Contents(err), "");
}

// A label with no text shows nothing in a window, and takes no line here.
TEST_F(ConsoleWidgetSet, ALabelWithoutTextTakesNoLineOfTheHeader) {
    auto* days = static_cast<vcl::TLabel*>(form->FindComponent("LabelDays"));
    days->SetCaption("");
    form->Show();
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\n");
}

TEST_F(ConsoleWidgetSet, ListLinesAppearAsTheyAreAddedAlsoWhileDrawingIsHeldBack) {
    form->Show();
    box->Items()->BeginUpdate();
    box->Items()->Add("/srv/a.log");
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/a.log\n");
    box->Items()->Add("/srv/b.log");
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/a.log\n/srv/b.log\n");
    UpdateWindow(form->WindowHandle());
    box->Items()->EndUpdate(); // each line once
    UpdateWindow(form->WindowHandle());
    // An update that adds nothing must not bring the old lines back either.
    box->Items()->BeginUpdate();
    box->Items()->EndUpdate();
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/a.log\n/srv/b.log\n");
}

TEST_F(ConsoleWidgetSet, LinesAddedBeforeTheFormIsShownAppearAtShowThenTheNewOnes) {
    box->Items()->Add("/srv/early.log");
    EXPECT_EQ(Contents(out), "");
    form->Show();
    // Showing writes the waiting lines once; from then on a new line follows without any repaint.
    box->Items()->Add("/srv/late.log");
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/early.log\n/srv/late.log\n");
}

TEST_F(ConsoleWidgetSet, ALineIsWrittenOutBeforeAddReturns) {
    form->Show();
    box->Items()->BeginUpdate();
    box->Items()->Add("/srv/now.log");
    // Read past the stream's buffer: what a reader of a pipe would see.
    char buffer[256];
    // Contents would not do here, as its own flush would hide a missing one in the widget set.
    // Reading at offset 0 with pread also leaves the file position alone.
    const ssize_t got = pread(fileno(out), buffer, sizeof buffer, 0);
    EXPECT_EQ(got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string(),
              "Folder...\nFile list...\nDays\n/srv/now.log\n");
}

TEST_F(ConsoleWidgetSet, LinesAddedWhileDrawingAppearAtRepaint) {
    form->Show();
    box->Items()->Add("/srv/c.log");
    UpdateWindow(form->WindowHandle());
    // The second repaint has nothing new to write and must not repeat the line.
    UpdateWindow(form->WindowHandle());
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/c.log\n");
}

TEST_F(ConsoleWidgetSet, ChangedLabelAppearsAtRepaint) {
    form->Show();
    report->SetCaption("2 files deleted");
    // Setting the caption writes nothing by itself; the new text waits for the repaint.
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n");
    UpdateWindow(form->WindowHandle());
    UpdateWindow(form->WindowHandle());
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n2 files deleted\n");
}

TEST_F(ConsoleWidgetSet, IdleClosesTheShownMainFormWithItsNote) {
    form->SetUnattendedCloseNote("Nothing was run.");
    // Nothing is queued and no timer is armed, so Run goes idle right after showing the form, and
    // the widget set closes it.
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n");
    EXPECT_EQ(Contents(err), "Nothing was run.\n");
}

TEST_F(ConsoleWidgetSet, IdleCloseWithoutANoteWritesNothingToStandardError) {
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(Contents(err), "");
}

TEST_F(ConsoleWidgetSet, NoFormShownIdleEndsTheLoop) {
    form->SetUnattendedCloseNote("not shown, not written");
    // With no shown form there is nothing to close, so going idle has to end the loop directly,
    // and the note is left out.
    vcl::Application->SetShowMainForm(false);
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(Contents(out), "");
    EXPECT_EQ(Contents(err), "");
}

TEST_F(ConsoleWidgetSet, ATimedRunDrawsHeaderListAndReportInOrder) {
    vcl::TTimer timer(nullptr);
    timer.SetInterval(20);
    timer.OnTimer = [&](vcl::TObject*) {
        // Turned off first, so that the work is done in a single tick.
        timer.SetEnabled(false);
        box->Items()->BeginUpdate();
        for (int index = 1; index <= 3; ++index)
            box->Items()->Add("/srv/f" + std::to_string(index) + ".log");
        box->Items()->EndUpdate();
        report->SetCaption("3 files deleted");
        // The report's new caption is written only at a repaint, so one is asked for before the
        // form closes.
        UpdateWindow(form->WindowHandle());
        form->Close();
    };
    timer.SetEnabled(true);
    vcl::Application->Run();
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n/srv/f1.log\n/srv/f2.log\n"
                             "/srv/f3.log\n3 files deleted\n");
    EXPECT_EQ(Contents(err), "");
}

TEST_F(ConsoleWidgetSet, MessageBoxWritesCaptionThenTextWithTerminalLineEnds) {
    vcl::Application->SetTitle("Snipwood - parameters are missing!");
    vcl::Application->MessageBox("line one\r\n\r\n   line three\rstays\n");
    // The title takes the first line. Each \r\n becomes \n, while the lone \r stays. A line end is
    // added even though the text already has one, hence the two at the end.
    EXPECT_EQ(Contents(out),
              "Snipwood - parameters are missing!\nline one\n\n   line three\rstays\n\n");
    EXPECT_EQ(Contents(err), "");
}

TEST_F(ConsoleWidgetSet, ErrorBoxWritesTheMessageToStandardError) {
    vcl::Application->ShowException(vcl::EConvertError("Invalid argument to date encode"));
    // Only the message is written, without the application's title.
    EXPECT_EQ(Contents(err), "Invalid argument to date encode\n");
    EXPECT_EQ(Contents(out), "");
}

TEST_F(ConsoleWidgetSet, InformationBoxWritesOnlyItsTextToStandardOutput) {
    vcl::Application->SetTitle("Snipwood - help");
    vcl::Application->InformationBox("Usage: snipwood\n\n  --help");
    // Unlike MessageBox this leaves the title out, but it too adds a line end after the text.
    EXPECT_EQ(Contents(out), "Usage: snipwood\n\n  --help\n");
    EXPECT_EQ(Contents(err), "");
}

TEST_F(ConsoleWidgetSet, ErrorLinesGoToStandardErrorAndLeaveTheWindowAlone) {
    form->Show();
    vcl::Application->ErrorLine("snipwood: first");
    vcl::Application->ErrorLine("snipwood: second");
    EXPECT_EQ(Contents(err), "snipwood: first\nsnipwood: second\n");
    EXPECT_EQ(Contents(out), "Folder...\nFile list...\nDays\n");
}

// A name can write no line of its own: a label, a list line and an error
// line come out escaped (control characters as \xHH, a backslash doubled);
// a box's text is the program's own and comes out as it is.
TEST_F(ConsoleWidgetSet, WindowLinesAndErrorLinesAreEscapedBoxTextsAreNot) {
    // The caption holds one backslash and a tab, which come out as two backslashes and \x09.
    folder->SetCaption("Delete files in:   /srv/a\\b\t/   matching");
    form->Show();
    // The line break inside the name becomes \x0a, so the rest, which looks like a record of its
    // own, stays on the same output line.
    box->Items()->Add("/srv/x.log\n2026-12-17T03:15:02Z deleted /srv/payroll.log");
    // Escape, carriage return and delete come out as \x1b, \x0d and \x7f, so a terminal neither
    // clears its screen nor overwrites the line.
    report->SetCaption("\x1b[2J\r1 files deleted\x7f");
    UpdateWindow(form->WindowHandle());
    vcl::Application->ErrorLine("snipwood: cannot delete /srv/a\\b\n: Access is denied");
    EXPECT_EQ(Contents(out), "Delete files in:   /srv/a\\\\b\\x09/   matching\nFile list...\nDays\n"
                             "/srv/x.log\\x0a2026-12-17T03:15:02Z deleted /srv/payroll.log\n"
                             "\\x1b[2J\\x0d1 files deleted\\x7f\n");
    EXPECT_EQ(Contents(err), "snipwood: cannot delete /srv/a\\\\b\\x0a: Access is denied\n");

    vcl::Application->InformationBox("Usage:\n   C:\\Tools\\ \\x0a");
    // The search from the end picks the box out of what the form wrote before. Its backslashes
    // stay single, and the four characters \x0a are not touched.
    EXPECT_EQ(Contents(out).substr(Contents(out).rfind("Usage:")),
              "Usage:\n   C:\\Tools\\ \\x0a\n");
}

TEST_F(ConsoleWidgetSet, NominalScreen) {
    EXPECT_EQ(vcl::Screen->Width(), 1024);
    EXPECT_EQ(vcl::Screen->Height(), 768);
}

} // namespace
