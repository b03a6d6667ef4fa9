// Child-process runner for the end-to-end tests; see ProgramRun.h.
#include "ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texts after the times of a log's lines, each line checked for its
// whole form: a time, a blank, a text, a line end.
std::vector<std::string> LogTexts(const std::string& text) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not whole";
    std::vector<std::string> texts;
    std::istringstream rest(text);
    std::string line;
    const std::regex form("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (.*)");
    while (std::getline(rest, line)) {
        std::smatch parts;
        if (std::regex_match(line, parts, form))
            texts.push_back(parts[1]);
        else
            ADD_FAILURE() << "a line without its time: " << line;
    }
    return texts;
}

namespace {

int MakeCaptureFile(std::string& path) {
    char name[] = "/tmp/snipwood-capture-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("cannot make a capture file");
    path = name;
    return fd;
}

} // namespace

// A copy of the program, for a run as nobody: the build folder may lie where
// nobody cannot reach (a checkout under /root, mode 0700), and then the
// program in it cannot be started as nobody. The copy lies alone in a folder
// of its own that nobody may enter but not change; the project's libraries
// are linked into the program, so it needs nothing else of the build. The
// folder and the copy are removed when this ends.
class ProgramCopy {
  public:
    explicit ProgramCopy(const std::string& program) {
        namespace fs = std::filesystem;
        char name[] = "/tmp/snipwood-program-XXXXXX";
        if (mkdtemp(name) == nullptr)
            throw std::runtime_error("cannot make a folder for the program's copy");
        FFolder = name;
        FPath = FFolder + "/" + fs::path(program).filename().string();
        std::error_code failed;
        fs::copy_file(program, FPath, failed);
        if (!failed)
            fs::permissions(FPath, fs::perms(0755), failed);
        if (!failed)
            fs::permissions(FFolder, fs::perms(0755), failed);
        if (failed) {
            fs::remove_all(FFolder, failed);
            throw std::runtime_error("cannot copy " + program + " for a run as nobody");
        }
    }
    ~ProgramCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    const std::string& Path() const { return FPath; }

  private:
    std::string FFolder;
    std::string FPath;
};

namespace {

// The copy a run as nobody needs, or none: a run as root, or tests that do
// not run as root at all, start the build itself.
std::unique_ptr<ProgramCopy> CopyFor(const ProgramOptions& options) {
    if (options.unprivileged && geteuid() == 0)
        return std::make_unique<ProgramCopy>(SNIPWOOD_PROGRAM);
    return nullptr;
}

// In the child: standard streams in place, a clean signal state whatever the
// test process has, no display, the user chosen; then the program.
[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& arguments,
                             const ProgramOptions& options, int out, int err) {
    dup2(out, 1);
    dup2(err, 2);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    // Nothing else of the test's: a pipe's read end left open here would
    // keep the pipe from ever being closed for the program.
    close_range(3, ~0U, 0);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    unsetenv("DISPLAY"); // no display: the console widgetset
    unsetenv("WAYLAND_DISPLAY");
    if (options.unprivileged && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(126);
    }
    if (options.fileSizeLimit > 0) {
        const struct rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                     static_cast<rlim_t>(options.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    if (options.deadlineSeconds > 0) {
        std::signal(SIGALRM, SIG_DFL);
        alarm(options.deadlineSeconds); // kept across the exec
    }
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0)
        _exit(126);
    if (options.streamsClosed)
        close_range(0, 2, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramResult RunToTheEnd(const std::string& program, const std::vector<std::string>& arguments,
                          const ProgramOptions& options) {
    std::string outPath, errPath;
    const int errFd = MakeCaptureFile(errPath);
    int outFd = -1, reader = -1;
    if (options.output == Output::Captured) {
        outFd = MakeCaptureFile(outPath);
    } else if (options.output == Output::DevFull) {
        outFd = open("/dev/full", O_WRONLY);
    } else {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("cannot make a pipe");
        outFd = ends[1];
        reader = ends[0];
        if (options.output == Output::ClosedPipe) {
            close(reader); // gone before the program writes anything
            reader = -1;
        }
    }
    if (outFd < 0)
        throw std::runtime_error("cannot open the output");

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        StartChild(program, arguments, options, outFd, errFd);
    close(outFd);
    ProgramResult result;
    if (reader >= 0) {
        // One line, as `head -1` takes it, then the reader goes away.
        char c;
        while (read(reader, &c, 1) == 1) {
            result.out += c;
            if (c == '\n')
                break;
        }
        close(reader);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.exitCode = ExitCodeOf(status);
    close(errFd);
    if (!outPath.empty()) {
        result.out = FileContents(outPath);
        std::remove(outPath.c_str());
    }
    result.err = FileContents(errPath);
    std::remove(errPath.c_str());
    return result;
}

} // namespace

ProgramResult RunProgramBuild(const std::string& program,
                              const std::vector<std::string>& arguments) {
    return RunToTheEnd(program, arguments, {});
}

ProgramResult RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    const std::unique_ptr<ProgramCopy> copy = CopyFor(options);
    return RunToTheEnd(copy ? copy->Path() : SNIPWOOD_PROGRAM, arguments, options);
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments,
                               const ProgramOptions& options)
    : FCopy(CopyFor(options)) {
    const std::string program = FCopy ? FCopy->Path() : SNIPWOOD_PROGRAM;
    const int errFd = MakeCaptureFile(FErrPath);
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("cannot make a pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 4096); // the least a pipe holds
    FChild = fork();
    if (FChild == 0) {
        close(ends[0]);
        StartChild(program, arguments, options, ends[1], errFd);
    }
    close(ends[1]);
    close(errFd);
    FOut = ends[0];
}

StartedProgram::~StartedProgram() {
    if (FChild > 0) {
        kill(FChild, SIGKILL);
        waitpid(FChild, nullptr, 0);
    }
    if (FOut >= 0)
        close(FOut);
    std::remove(FErrPath.c_str());
}

std::string StartedProgram::ReadLine() {
    for (;;) {
        const auto end = FPending.find('\n');
        if (end != std::string::npos) {
            std::string line = FPending.substr(0, end + 1);
            FPending.erase(0, end + 1);
            return line;
        }
        char buffer[1];
        if (read(FOut, buffer, 1) != 1) {
            std::string rest = std::move(FPending);
            FPending.clear();
            return rest;
        }
        FRead.append(buffer, 1);
        FPending.append(buffer, 1);
    }
}

void StartedProgram::Signal(int signal) {
    kill(FChild, signal);
}

ProgramResult StartedProgram::Finish() {
    char buffer[4096];
    ssize_t got;
    while ((got = read(FOut, buffer, sizeof buffer)) > 0)
        FRead.append(buffer, static_cast<size_t>(got));
    close(FOut);
    FOut = -1;
    int status = 0;
    waitpid(FChild, &status, 0);
    FChild = -1;
    ProgramResult result;
    result.exitCode = ExitCodeOf(status);
    result.out = FRead;
    result.err = FileContents(FErrPath);
    return result;
}

std::string ReportText(const std::string& folder, const std::string& masks, const std::string& age,
                       const std::vector<std::string>& deleted, int count) {
    std::string text = "Delete files in:   " + folder + "   matching\n" + masks + "\n" + age + "\n";
    for (const auto& line : deleted)
        text += line + "\n";
    return text + std::to_string(count) + " files deleted\n";
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
