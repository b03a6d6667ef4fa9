// Unprivileged test runs; see Privileges.h.
#ifndef _WIN32

#include "Privileges.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs a test body in a forked child that gives up root first, and carries its failure text back
// to the parent through a pipe. GiveToNobody hands over the files such a body has to change.
std::string InChildAsNobody(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0)
        return "cannot make a pipe";
    const pid_t child = fork();
    if (child < 0)
        return "cannot fork";
    if (child == 0) {
        close(report[0]);
        std::string failure;
        // The group goes first, as a process that is no longer root may not change it.
        if (geteuid() == 0 && (setgid(NobodyId) != 0 || setuid(NobodyId) != 0))
            failure = "cannot become nobody";
        else
            failure = body();
        if (!failure.empty()) {
            [[maybe_unused]] const ssize_t written =
                write(report[1], failure.data(), failure.size());
        }
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(failure.empty() ? 0 : 1);
    }
    // While the parent holds a write end, read would never report the end. Reading also comes
    // before waitpid, because a child blocked on a full pipe could not exit.
    close(report[1]);
    std::string failure;
    char buffer[512];
    ssize_t got;
    while ((got = read(report[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the child ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0 && failure.empty())
        return "the child failed without saying why";
    return failure;
}

void GiveToNobody(const std::string& path) {
    namespace fs = std::filesystem;
    [[maybe_unused]] int ignored = lchown(path.c_str(), NobodyId, NobodyId);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ignored = lchown(it->path().c_str(), NobodyId, NobodyId);
}

} // namespace testsupport

#endif
