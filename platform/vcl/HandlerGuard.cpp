// The guard around the program's handlers; see HandlerGuard.h.
#include "HandlerGuard.h"

#include "Forms.h"

#include <cstdio>

namespace vcl {

// Runs the call and stops what it throws; anything not derived from std::exception is reported
// under a fixed text.
void CallGuarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        // Application is null before StartUp and after ShutDown, so the text then goes to standard
        // error.
        if (Application != nullptr)
            Application->ShowException(error);
        else
            std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        const Exception unknown("An unknown error occurred");
        if (Application != nullptr)
            Application->ShowException(unknown);
        else
            std::fprintf(stderr, "%s\n", unknown.what());
    }
}

} // namespace vcl
