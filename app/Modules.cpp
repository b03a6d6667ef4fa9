// Module start-up and exit; see Modules.h.
#include "Modules.h"

#include "MBCS.h"
#include "MainForm.h"
#include "TreeScan.h"
#include "Utils.h"
#include "vcl/WidgetSet.h"

#include <iterator>

namespace {

// One table drives both directions: start-up walks it forwards, exit walks it backwards, and a
// shared counter marks how far start-up came.
struct Module {
    const char* name;
    void (*startUp)();
    void (*shutDown)();
};

const Module Modules[] = {
    {"Forms", vcl::StartUp, vcl::ShutDown},
    {"TreeScan", TreeScanStartUp, TreeScanShutDown},
    {"MBCS", MBCSStartUp, MBCSShutDown},
    {"Utils", UtilsStartUp, UtilsShutDown},
    {"MainForm", MainFormStartUp, MainFormShutDown},
};

std::size_t StartedModules = 0;

} // namespace

void StartUpModules() {
    while (StartedModules < std::size(Modules)) {
        Modules[StartedModules].startUp();
        // Counted only after startUp returns: if the third entry throws, the count stays 2 and
        // exit begins at index 1.
        ++StartedModules;
    }
}

void ShutDownModules() {
    while (StartedModules > 0) {
        // Lowered before the call, so a repeated shutdown cannot run the same entry twice.
        --StartedModules;
        Modules[StartedModules].shutDown();
    }
}

std::vector<std::string> ModuleNames() {
    std::vector<std::string> names;
    for (const Module& module : Modules)
        names.push_back(module.name);
    return names;
}
