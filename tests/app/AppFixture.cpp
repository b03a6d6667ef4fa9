// The in-process main window fixture; see AppFixture.h.
#include "AppFixture.h"

#include "Seams.h"
#include "TreeScan.h"

// Starts the class library on a recording widgetset for each test, builds forms from a given
// command line, and drains leftover messages before shutdown.
void AppTest::SetUp() {
    vcl::StartUp();
    auto recording = std::make_unique<RecordingWidgetSet>();
    widgets = recording.get();
    vcl::SetWidgetSet(std::move(recording));
    vcl::Application->Initialize();
    TreeScanStartUp();
}

void AppTest::TearDown() {
    testseams::Reset();
    DrainQueue();
    vcl::ShutDown();
}

TFormMain* AppTest::MakeForm(const std::string& line) {
    // Set before CreateForm, since FormCreate reads the line while the form is made.
    testseams::SetCommandLine(line.c_str());
    TFormMain* form = nullptr;
    vcl::Application->CreateForm(form);
    return form;
}

void AppTest::DrainQueue() {
    MSG msg;
    // The null window also covers messages posted to the thread itself, WM_QUIT included.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}
