// The program's main block: start the modules, make the one window, run the
// message loop, and end with exit code 0 whatever happened.
#include "MainForm.h"
#include "Modules.h"
#include "vcl/Forms.h"

#ifndef _WIN32
#include "posix/posix_host.h"
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    posix::SetCommandLineArguments(argc, argv);
    // A stop request ends the run at its next file, with its report; a
    // reader of the output that went away costs the output, not the run.
    posix::HandleEndRequests();
#else
    (void)argc;
    (void)argv;
#endif
    StartUpModules();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(FormMain);
    vcl::Application->Run();
    ShutDownModules();
    return 0;
}
