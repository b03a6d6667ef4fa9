// The process's command line, as the program reads it; a test program links
// its own definition instead (tests/seams), which keeps this file alone.
#include "CommandLine.h"

#include "win32.h"

const char* ProcessCommandLine() {
    return GetCommandLineA();
}
