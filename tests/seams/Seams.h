// The one way the tests reach inside the program. Each place a test must
// put in its own behaviour is a function the program defines alone in a file
// of its own (a "seam" file, below); a test program links the `testseams`
// objects, whose definitions of those functions take the place of the
// program's, so that the file with the program's own is never linked in. The
// shipped program thus holds no test code, no switch and no table for tests.
// The definitions here call the system, as the program's do, until a test
// puts in its own; a test puts everything back when it ends (Reset).
//
//   app/ProcessCommandLine.cpp     ProcessCommandLine    the command line read
//   support/UtilsSystemCalls.cpp   SystemTickCount ...   the calls of Utils
//   scanner/WalkStep.cpp           BeforeWalkStep        each step of the walk, and
//                                                        the system's answer to it
//   platform/vcl/fltk/FltkListBoxWidget.cpp
//                                  NewListBoxWidget      the list box widget
//                                                        (tests/fltk, drawing)
//
// State a test must read (the main window's run settings) it reads through
// the one inspector the class names its friend, defined in the tests alone.
#pragma once

#include "WalkStep.h"
#include "win32.h"

#include <functional>
#include <string>
#include <string_view>

namespace testseams {

// The line ProcessCommandLine gives; nullptr gives the process's own again.
void SetCommandLine(const char* line);

// The system calls of Utils; each entry starts out as the system's own.
struct TUtilsCalls {
    DWORD(WINAPI* TickCount)();
    BOOL(WINAPI* PeekMessage)(LPMSG, HWND, UINT, UINT, UINT);
    HMODULE(WINAPI* LoadLibrary)(LPCSTR);
    FARPROC(WINAPI* GetProcAddress)(HMODULE, LPCSTR);
    BOOL(WINAPI* FreeLibrary)(HMODULE);
};
TUtilsCalls& UtilsCalls();

// Called just before each step of the tree scanner's walk, with the step,
// the path of the folder it is taken in and the name it is taken on
// (WalkStep.h); nullptr for none. The walk may take its steps on worker
// threads: the probe and the answer are called for one step at a time, on
// whichever thread takes it.
using WalkStepProbe =
    std::function<void(TWalkStep step, std::string_view folder, std::string_view name)>;
void SetWalkStepProbe(WalkStepProbe probe);
// Answers for the system at each step of the walk, after the probe: a code
// other than 0 is the step's outcome, and the system is not asked
// (WalkStep.h); 0, or nullptr for none, lets the step ask the system.
using WalkStepAnswer =
    std::function<DWORD(TWalkStep step, std::string_view folder, std::string_view name)>;
void SetWalkStepAnswer(WalkStepAnswer answer);

// Everything back to the system's own.
void Reset();

} // namespace testseams
