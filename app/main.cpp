// The program's main block: start the modules, make the one window, run the
// message loop, and end with exit code 0 whatever happened. The program
// reads its arguments through GetCommandLineA, as a Windows program does;
// on Linux the platform's process entry has handed them over before this
// runs and taken the requests to end.
#include "MainForm.h"
#include "Modules.h"
#include "vcl/Forms.h"
#include "win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    StartUpModules();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(FormMain);
    vcl::Application->Run();
    ShutDownModules();
    return 0;
}
