// The process entry on Linux, as a Windows C runtime gives it: main() hands
// the arguments over to GetCommandLineA, takes the requests to end, and calls
// the program's WinMain with the command line after the program's own path.
// It is a library of its own that only the program links, so that the
// program's code starts at WinMain on both systems and never needs argv.
#include "command_line.h"
#include "posix_host.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

// Standard input, output and error that the starter left closed are opened
// on /dev/null. Else the first file the program opens (the log) would take
// descriptor 2, and every error line would go into it a second time,
// without its time.
void MakeStandardStreamsWhole() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: this one, as those below it are open.
        const int null = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != descriptor)
            close(null);
    }
}

} // namespace

int main(int argc, char** argv) {
    MakeStandardStreamsWhole();
    posix::SetCommandLineArguments(argc, argv);
    // A request to stop ends the run at its next file, with its report; a
    // reader of the output that went away costs the output, not the run.
    posix::HandleEndRequests();
    return WinMain(nullptr, nullptr, AfterProgramPath(GetCommandLineA()), SW_SHOWDEFAULT);
}
