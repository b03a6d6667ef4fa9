// The program's main block: start the modules, make the one window, run the
// message loop, and end with the exit code of what the run met (see
// TExitCode in MainForm.h). The program reads its arguments through
// GetCommandLineA, as a Windows program does; on Linux the platform's
// process entry has handed them over before this runs and taken the
// requests to end. WinMain's result is the process's exit code on both
// systems: the C runtime on Windows, our main() on Linux, end with it.
#include "MainForm.h"
#include "Modules.h"
#include "vcl/Forms.h"
#include "win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    StartUpModules();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(FormMain);
    vcl::Application->Run();
    // Read while the window still exists: the modules' exit work frees it.
    // A window that could not be made ran nothing.
    const int exitCode =
        FormMain != nullptr ? FormMain->ExitCode() : static_cast<int>(TExitCode::NothingRun);
    ShutDownModules();
    return exitCode;
}
