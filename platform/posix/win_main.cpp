// The process entry on Linux, as a Windows C runtime gives it: main() hands
// the arguments over to GetCommandLineA, takes the requests to end, and calls
// the program's WinMain with the command line after the program's own path.
// It is a library of its own that only the program links, so that the
// program's code starts at WinMain on both systems and never needs argv.
#include "command_line.h"
#include "posix_host.h"

namespace {

// The command line after its first token (the program's path) and the
// blanks behind it, as WinMain receives it.
LPSTR AfterProgramPath(LPSTR line) {
    bool quoted = false;
    while (*line != '\0' && (quoted || (*line != ' ' && *line != '\t'))) {
        if (*line == '"')
            quoted = !quoted;
        ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

} // namespace

int main(int argc, char** argv) {
    posix::SetCommandLineArguments(argc, argv);
    // A request to stop ends the run at its next file, with its report; a
    // reader of the output that went away costs the output, not the run.
    posix::HandleEndRequests();
    return WinMain(nullptr, nullptr, AfterProgramPath(GetCommandLineA()), SW_SHOWDEFAULT);
}
