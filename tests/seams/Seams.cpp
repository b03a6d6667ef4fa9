// The tests' definitions of the program's seams; see Seams.h.
#include "Seams.h"

#include "CommandLine.h"
#include "Utils.h"

#include <mutex>
#include <optional>
#include <string>

namespace testseams {

namespace {

// Keeps the settings a test can change, and defines the free functions that the program calls so
// that they read those settings. The system entries are held twice: a constant set, and a working
// copy the wrappers call through, so Reset can undo any number of replaced entries with one
// assignment. All of it is global state that lasts from one test to the next until Reset runs.
const TUtilsCalls SystemUtilsCalls = {
    ::GetTickCount, ::PeekMessageA, ::LoadLibraryA, ::GetProcAddress, ::FreeLibrary,
};
TUtilsCalls CurrentUtilsCalls = SystemUtilsCalls;

std::optional<std::string> TestLine;
WalkStepProbe TheWalkStepProbe;
WalkStepAnswer TheWalkStepAnswer;
// The walk takes its steps on several threads at once with calls in
// flight: one step at a time goes through the probe and the answer, so that
// a test's own state needs no lock of its own. Recursive, so that a probe
// may take a step of its own.
std::recursive_mutex WalkStepLock;

} // namespace

void SetCommandLine(const char* line) {
    TestLine = line != nullptr ? std::optional<std::string>(line) : std::nullopt;
}

TUtilsCalls& UtilsCalls() {
    return CurrentUtilsCalls;
}

void SetWalkStepProbe(WalkStepProbe probe) {
    const std::lock_guard<std::recursive_mutex> hold(WalkStepLock);
    TheWalkStepProbe = std::move(probe);
}

void SetWalkStepAnswer(WalkStepAnswer answer) {
    const std::lock_guard<std::recursive_mutex> hold(WalkStepLock);
    TheWalkStepAnswer = std::move(answer);
}

void Reset() {
    const std::lock_guard<std::recursive_mutex> hold(WalkStepLock);
    TestLine.reset();
    TheWalkStepProbe = nullptr;
    TheWalkStepAnswer = nullptr;
    CurrentUtilsCalls = SystemUtilsCalls;
}

} // namespace testseams

const char* ProcessCommandLine() {
    // Tests whether a line is set, not its text, so an empty line counts too. The pointer is good
    // only until the next SetCommandLine or Reset.
    return testseams::TestLine ? testseams::TestLine->c_str() : GetCommandLineA();
}

DWORD SystemTickCount() {
    return testseams::CurrentUtilsCalls.TickCount();
}

BOOL SystemPeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return testseams::CurrentUtilsCalls.PeekMessage(msg, window, first, last, remove);
}

HMODULE SystemLoadLibrary(LPCSTR name) {
    return testseams::CurrentUtilsCalls.LoadLibrary(name);
}

FARPROC SystemGetProcAddress(HMODULE module, LPCSTR name) {
    return testseams::CurrentUtilsCalls.GetProcAddress(module, name);
}

BOOL SystemFreeLibrary(HMODULE module) {
    return testseams::CurrentUtilsCalls.FreeLibrary(module);
}

DWORD BeforeWalkStep(TWalkStep step, std::string_view folder, std::string_view name) {
    const std::lock_guard<std::recursive_mutex> hold(testseams::WalkStepLock);
    if (testseams::TheWalkStepProbe)
        testseams::TheWalkStepProbe(step, folder, name);
    return testseams::TheWalkStepAnswer ? testseams::TheWalkStepAnswer(step, folder, name) : 0;
}
