// An in-process main window for tests: the class library started with a
// widgetset that records what reaches it, and access to the window's
// private run settings.
#pragma once

#include "MainForm.h"
#include "vcl/WidgetSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A folder for command lines that never reach the disk, in the platform's form.
#ifdef _WIN32
inline const std::string Dir = "C:\\Tools";
inline const std::string DirSlash = "C:\\Tools\\";
#else
inline const std::string Dir = "/srv/tools";
inline const std::string DirSlash = "/srv/tools/";
#endif

struct TFormMainInspector {
    static bool RemoveEmpty(const TFormMain& f) { return f.FRemoveEmpty; }
    static const std::string& Folder(const TFormMain& f) { return f.FFolder; }
    static const vcl::TStringList* FileList(const TFormMain& f) { return f.FFileList; }
    static bool RunMinimized(const TFormMain& f) { return f.FRunMinimized; }
    static bool DryRun(const TFormMain& f) { return f.FDryRun; }
    static const std::vector<std::string>& Exclusions(const TFormMain& f) { return f.FExclusions; }
    static double CutOff(const TFormMain& f) { return f.FCutOff; }
    static TDecidingTime DecidingTime(const TFormMain& f) { return f.FDecidingTime; }
    static uint32_t KeepNewest(const TFormMain& f) { return f.FKeepNewest; }
    static unsigned InFlight(const TFormMain& f) { return f.FInFlight; }
    static int32_t DeletedCount(const TFormMain& f) { return f.FDeletedCount; }
    static uint32_t LastKeepAlive(const TFormMain& f) { return f.FLastKeepAlive; }
    static void KeepAlive(TFormMain& f) { f.KeepAlive(); }
    static void SetKeepNewest(TFormMain& f, uint32_t count) { f.FKeepNewest = count; }
    static void SetInFlight(TFormMain& f, unsigned calls) { f.FInFlight = calls; }
};

class RecordingWidgetSet : public vcl::TWidgetSet {
  public:
    const char* Name() const override { return "recording"; }
    // Controls need a handle before the library passes anything on to them.
    void CreateControl(vcl::TControl* control) override { control->SetHandle(control); }
    void MessageBox(const std::string& caption, const std::string& text) override {
        messageBoxes.push_back(caption + "|" + text);
    }
    void ErrorBox(const std::string& caption, const std::string& text) override {
        errorBoxes.push_back(caption + "|" + text);
    }
    void InformationBox(const std::string& caption, const std::string& text) override {
        informationBoxes.push_back(caption + "|" + text);
    }
    void ErrorLine(const std::string& line) override { errorLines.push_back(line); }
    void ListBoxSetRedraw(vcl::TListBox*, bool redraw) override { redraws.push_back(redraw); }
    void SetCursor(vcl::TCursor cursor) override { cursors.push_back(cursor); }
    void Minimize() override { ++minimized; }

    std::vector<std::string> messageBoxes, errorBoxes, informationBoxes, errorLines;
    std::vector<bool> redraws;
    std::vector<vcl::TCursor> cursors;
    int minimized = 0;
};

// Starts the library and the scanner's module for each test, and makes
// windows from a command line.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A window as the program makes it, after FormCreate has read `line`.
    TFormMain* MakeForm(const std::string& line);
    // Takes every message off the queue, without dispatching it.
    static void DrainQueue();

    RecordingWidgetSet* widgets = nullptr;
};
